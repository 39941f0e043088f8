// The session and page operators: BeginSession, BeginPage with the command file's BeginPage groups
// and the model's option lists, EndPage with its counters, PopGS.
#include <cstring>
#include <filesystem>
#include <functional>

#include "command_file.h"
#include "drender_fixture.h"
#include "model_fixture.h"
#include "model_lookups.h"
#include "rdr_helpers.h"

namespace {

using Names = std::vector<std::string>;

// The entries cover the forms a value can take: a plain number, an enumeration name, a VDU text
// that becomes its own operator, and a pair. In a pair the first value is for normal printing and
// the second for full-bleed, so A3 gives 2 or 185.
const char* const kCommands = R"(
section BeginPage
  group BP_InTray
    InTray1 = "4"
    InTray2 = "eLowerCassette"
    PITray1 = "VDU/194_1001/248_38/"
  end
  group BP_OutPaperSize
    A4 = "eA4Paper"
    A3 = "2,185"
    Letter = "eLetterPaper,190"
    A4TAB = "2"
    LetterTAB = "0"
  end
  group BP_MediaType
    Plain = "Plain"
    Bond = "12"
  end
  group BP_DoubleSides
    LongEdge = "1"
  end
end
)";

// The model data is compiled and loaded once for the suite, while the command tables are loaded
// anew for each test. A test may therefore free or use up the tables without harm to the next one.
class BeginPageTest : public zt::PdevTest {
protected:
    // Both sources have to be compiled into the folder first, since the model data and later the
    // command file are loaded from there.
    static void SetUpTestSuite() {
        folder_ = zt::FixtureFolder("beginpage");
        ASSERT_TRUE(zt::CompileFixture(zt::kTestModelSource, folder_ / "ZELTOR_D.ZPD"));
        ASSERT_TRUE(zt::CompileFixture(kCommands, folder_ / "ZELTOR_M.ZPD"));
        ASSERT_TRUE(Rdr_LoadModelDataFrom(zt::WideFolder(folder_).c_str()));
    }
    static void TearDownTestSuite() {
        Rdr_ReleaseModelData();
        std::filesystem::remove_all(folder_);
    }
    // The command tables belong to pdev, so they are loaded after the base set-up and freed before
    // the base tear-down.
    void SetUp() override {
        PdevTest::SetUp();
        ASSERT_TRUE(Pjl_LoadCommandFileFrom(pdev, zt::WidePath(folder_ / "ZELTOR_M.ZPD").c_str()));
    }
    // WithoutCommandTablesDefaultsAreWritten has already freed the tables when this runs, so the
    // free function has to accept a second call on the same pdev.
    void TearDown() override {
        Pjl_FreeCommandTables(pdev);
        PdevTest::TearDown();
    }

    // Fields that are not passed stay zero, bRotate180 among them. With 356 as output paper the
    // media size follows the input paper: 9 writes 2 and 1 writes 0. Trays 257 and 258 lead to
    // InTray1 and InTray2, which write 4 and 5.
    static XlPageParams Page(SHORT paper, SHORT out, SHORT media, SHORT tray, BYTE orientation, BYTE duplex) {
        XlPageParams p{};
        p.nPaperSize = paper;
        p.nOutPaperSize = out;
        p.nMediaType = media;
        p.nDefaultSource = tray;
        p.nOrientation = orientation;
        p.nDuplex = duplex;
        return p;
    }
    // A job's first page: nothing of the previous pages is known.
    void NewJob() {
        // BeginPage leaves out tray, media type and duplex mode when they match what these fields
        // remember. Zero matches none of the values used here, so the next page writes them again.
        pdev->xl.nSheetSource = pdev->xl.nSheetMediaType = 0;
        pdev->xl.nLastDuplex = 0;
    }

    // Static because the suite-level functions use it without a fixture object.
    static std::filesystem::path folder_;
};
std::filesystem::path BeginPageTest::folder_;

TEST_F(BeginPageTest, SessionAttributes) {
    // The two resolutions differ so that a swapped pair would be noticed.
    pdev->dwResoH = 1200;
    pdev->dwResoV = 600;
    XL_BeginSession(pdev);
    const zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), Names{"BeginSession"});
    EXPECT_EQ(s.ops[0].Find(XL_ATTR_UNITS_PER_MEASURE)->value.ints, (std::vector<int64_t>{1200, 600}));
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_MEASURE), 0);
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_ERROR_REPORT), 2);
}

TEST_F(BeginPageTest, FirstPageAttributesFromTheCommandFile) {
    // Orientation is 0 for portrait and 1 for landscape, and a rotated page adds 2. Duplex 2
    // writes 1 in portrait but 0 in landscape. Media type 3 yields no attribute at all, while the
    // unknown tray 999 falls back to source 1. Tray 1001 has a VDU text, so its source goes out in
    // a VendorUnique operator before BeginPage and is missing from BeginPage itself.
    struct Case {
        const char* what;
        XlPageParams page;
        SHORT fullBleed;
        BYTE rotate;
        int64_t source;  // -1: not written
        int64_t orientation;
        int64_t size;       // -1: not written
        const char* media;  // nullptr: not written
        int duplexAttr;     // 0 none, else the attribute
        int64_t duplex;
        bool vendorUnique;
    } cases[] = {
        {"A4 plain tray 1", Page(9, 356, 1, 257, 1, 1), 0, 0, 4, 0, 2, "Plain", XL_ATTR_SIMPLEX_PAGE_MODE, 0, false},
        {"A3 landscape duplex", Page(8, 356, 3, 258, 2, 2), 0, 0, 5, 1, 2, nullptr, XL_ATTR_DUPLEX_PAGE_MODE, 0, false},
        {"A3 full-bleed", Page(8, 356, 1, 258, 1, 2), 1, 0, 5, 0, 185, "Plain", XL_ATTR_DUPLEX_PAGE_MODE, 1, false},
        {"Letter full-bleed name", Page(1, 356, 1, 257, 1, 1), 1, 0, 4, 0, 190, "Plain", XL_ATTR_SIMPLEX_PAGE_MODE, 0,
         false},
        {"Letter plain", Page(1, 356, 1, 257, 1, 1), 0, 0, 4, 0, 0, "Plain", XL_ATTR_SIMPLEX_PAGE_MODE, 0, false},
        {"unknown tray", Page(9, 356, 1, 999, 1, 1), 0, 0, 1, 0, 2, "Plain", XL_ATTR_SIMPLEX_PAGE_MODE, 0, false},
        {"vendor-unique tray", Page(9, 356, 1, 1001, 1, 1), 0, 0, -1, 0, 2, "Plain", XL_ATTR_SIMPLEX_PAGE_MODE, 0,
         true},
        {"rotated portrait", Page(9, 356, 1, 257, 1, 1), 0, 1, 4, 2, 2, "Plain", XL_ATTR_SIMPLEX_PAGE_MODE, 0, false},
        {"rotated landscape", Page(9, 356, 1, 257, 2, 1), 0, 1, 4, 3, 2, "Plain", XL_ATTR_SIMPLEX_PAGE_MODE, 0, false},
    };
    for (Case& c : cases) {
        // Several rows share tray 257 and media type 1. Without forgetting the previous page, the
        // later rows would lack those attributes.
        NewJob();
        // Full-bleed is read from the working settings and not from the page parameters, so it is
        // set here for every row, also back to 0.
        dm().nFullBleed = c.fullBleed;
        c.page.bRotate180 = c.rotate;
        ASSERT_TRUE(XL_BeginPage(pdev, &c.page)) << c.what;
        const zt::XlStream s = Ops();
        ASSERT_EQ(s.Names(), c.vendorUnique ? (Names{"VendorUnique", "BeginPage"}) : Names{"BeginPage"}) << c.what;
        const zt::XlOperator& bp = s.ops.back();
        // Int gives -999999 for an attribute that is absent, so the rows with -1 check that
        // nothing was written. Text gives an empty string in the same case.
        EXPECT_EQ(bp.Int(XL_ATTR_MEDIA_SOURCE), c.source < 0 ? -999999 : c.source) << c.what;
        EXPECT_EQ(bp.Int(XL_ATTR_ORIENTATION), c.orientation) << c.what;
        EXPECT_EQ(bp.Int(XL_ATTR_MEDIA_SIZE), c.size < 0 ? -999999 : c.size) << c.what;
        EXPECT_EQ(bp.Text(XL_ATTR_MEDIA_TYPE), c.media ? c.media : "") << c.what;
        if (c.duplexAttr) {
            EXPECT_EQ(bp.Int(static_cast<uint8_t>(c.duplexAttr)), c.duplex) << c.what;
        }
        if (c.vendorUnique) {
            // The text VDU/194_1001/248_38/ writes 1001 as a 32-bit value and then attribute id
            // 38, which is the media source.
            EXPECT_EQ(s.ops[0].Int(XL_ATTR_MEDIA_SOURCE), 1001) << "the command file's own attribute";
        }
    }
}

// A user size, custom paper or spooler form has no enumerated media size an interpreter knows: the
// page carries its own size in 0.1 mm, so it prints at that size and not on Letter.
TEST_F(BeginPageTest, CustomPapersCarryTheirOwnSize) {
    // The custom papers come in through the output paper while the input stays A4: number 12 is
    // 523 and number 30 is 541, each 511 above its number. The size in inches is 8.5 by 11, or
    // 2159 by 2794 tenths of a millimetre. It equals Letter and must still be written as a custom
    // size.
    const struct {
        const char* what;
        SHORT paper, out;
        SHORT width, length;  // the output paper's size, 0.1 mm
    } cases[] = {
        {"user size", 256, 356, 2100, 3000},     {"user size in inches", 256, 356, 2159, 2794},
        {"custom paper 12", 9, 523, 1800, 2500}, {"custom paper 30", 9, 541, 3000, 4500},
        {"a form", 0x1005, 356, 1480, 2100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NewJob();
        dm().nPaperSize = c.paper;
        dm().nOutPaperSize = c.out;
        // All four size fields get the same value, so the expected result is the same whichever
        // field a kind of paper takes its size from.
        dm().sizPaper = OemSize16{c.width, c.length};
        dm().sizOutPaper = OemSize16{c.width, c.length};
        dm().sizInUserDefPaperMM = OemSize16{c.width, c.length};
        dm().sizOutUserDefPaperMM = OemSize16{c.width, c.length};
        XlPageParams page = Page(c.paper, c.out, 1, 257, 1, 1);
        ASSERT_TRUE(XL_BeginPage(pdev, &page));
        const zt::XlStream s = Ops();
        ASSERT_EQ(s.Names(), Names{"BeginPage"});
        const zt::XlOperator& bp = s.ops[0];
        // An enumerated size and a custom size exclude each other on a page.
        EXPECT_FALSE(bp.Has(XL_ATTR_MEDIA_SIZE));
        ASSERT_TRUE(bp.Has(XL_ATTR_CUSTOM_MEDIA_SIZE));
        EXPECT_EQ(bp.Find(XL_ATTR_CUSTOM_MEDIA_SIZE)->value.ints, (std::vector<int64_t>{c.width, c.length}));
        EXPECT_EQ(bp.Int(XL_ATTR_CUSTOM_MEDIA_SIZE_UNITS), 2);  // tenths of a millimetre
        EXPECT_EQ(bp.Int(XL_ATTR_ORIENTATION), 0);
    }
}

TEST_F(BeginPageTest, UnchangedTrayMediaAndDuplexAreNotRepeated) {
    XlPageParams page = Page(9, 356, 1, 257, 1, 2);
    XL_BeginPage(pdev, &page);
    // Ending a page must keep the remembered tray, media type and duplex mode, or the second
    // BeginPage would repeat them.
    XL_EndPage(pdev, 1);
    XL_BeginPage(pdev, &page);
    zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), (Names{"BeginPage", "EndPage", "BeginPage"}));
    EXPECT_TRUE(s.ops[0].Has(XL_ATTR_MEDIA_SOURCE));
    EXPECT_TRUE(s.ops[0].Has(XL_ATTR_MEDIA_TYPE));
    EXPECT_TRUE(s.ops[0].Has(XL_ATTR_DUPLEX_PAGE_MODE));
    for (uint8_t absent : {XL_ATTR_MEDIA_SOURCE, XL_ATTR_MEDIA_TYPE, XL_ATTR_DUPLEX_PAGE_MODE})
        EXPECT_FALSE(s.ops[2].Has(absent)) << int(absent);
    // Orientation and media size are not subject to this saving and are written for each page.
    EXPECT_TRUE(s.ops[2].Has(XL_ATTR_ORIENTATION));
    EXPECT_TRUE(s.ops[2].Has(XL_ATTR_MEDIA_SIZE));

    // A page reset does not forget them either; a new tray and one-sided printing are written.
    Rdr_PageEndReset(pdev);
    // Only the tray and duplex mode change. The media type is still remembered across the reset
    // and therefore stays out.
    page.nDefaultSource = 258;
    page.nDuplex = 1;
    XL_BeginPage(pdev, &page);
    s = Ops();
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_MEDIA_SOURCE), 5);
    EXPECT_FALSE(s.ops[0].Has(XL_ATTR_MEDIA_TYPE));
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_SIMPLEX_PAGE_MODE), 0);
}

TEST_F(BeginPageTest, OutputPaperNotOfferedFallsBackToTheDefaultPaper) {
    // With 357 the paper has to be one the model offers for output. Letter is not, so the page
    // gets A4, which is written as 2.
    dm().nOutPaperSize = 357;
    XlPageParams page = Page(1, 357, 1, 257, 1, 1);  // Letter is not an output paper of the model
    XL_BeginPage(pdev, &page);
    EXPECT_EQ(Ops().ops[0].Int(XL_ATTR_MEDIA_SIZE), 2);
    // The page parameters still hold 357. Changing the working setting alone is enough to let
    // Letter through, which is written as 0.
    dm().nOutPaperSize = 356;
    NewJob();
    XL_BeginPage(pdev, &page);
    EXPECT_EQ(Ops().ops[0].Int(XL_ATTR_MEDIA_SIZE), 0);
}

TEST_F(BeginPageTest, ImposedJobsKeepTheFirstOrientation) {
    dm().bNup = 1;
    dm().nNup = 2;
    XlPageParams page = Page(9, 356, 1, 257, 2, 1);
    XL_BeginPage(pdev, &page);
    // On its own this portrait page would write 0. In a 2-up job it keeps the 1 of the landscape
    // page before it.
    page.nOrientation = 1;
    XL_BeginPage(pdev, &page);
    const zt::XlStream s = Ops();
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_ORIENTATION), 1);
    EXPECT_EQ(s.ops[1].Int(XL_ATTR_ORIENTATION), 1);
}

TEST_F(BeginPageTest, WithoutCommandTablesDefaultsAreWritten) {
    // Tray 258 would otherwise write 5 and duplex 2 its duplex mode. Without the tables the source
    // becomes 1 and the media size 50, and the attributes for media type and duplex are left out
    // instead of being guessed.
    Pjl_FreeCommandTables(pdev);
    XlPageParams page = Page(9, 356, 3, 258, 1, 2);
    XL_BeginPage(pdev, &page);
    const zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), Names{"BeginPage"});
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_MEDIA_SOURCE), 1);
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_MEDIA_SIZE), 50);
    EXPECT_FALSE(s.ops[0].Has(XL_ATTR_MEDIA_TYPE));
    EXPECT_FALSE(s.ops[0].Has(XL_ATTR_DUPLEX_PAGE_MODE));
}

// A table paper without an entry has no media size to write: the page is not begun and the job stops
// instead of writing a stream the printer rejects. A scale that is not positive the same.
TEST_F(BeginPageTest, ValuesTheStreamCannotCarryStopTheJob) {
    struct Case {
        const char* what;
        std::function<BOOL(RDR_PDEV*)> write;
    };
    // The rows share one signature so that page and scale calls run through the same checks. In
    // the last row the X scale is valid, which shows that one bad axis is enough.
    const Case cases[] = {
        {"a paper the command file has no entry for",
         [](RDR_PDEV* p) {
             XlPageParams page = Page(77, 356, 1, 257, 1, 1);
             return XL_BeginPage(p, &page);
         }},
        {"an output paper the command file has no entry for",
         [](RDR_PDEV* p) {
             // The input paper 9 has an entry, so the failure comes from the output paper alone.
             XlPageParams page = Page(9, 12, 1, 257, 1, 1);
             return XL_BeginPage(p, &page);
         }},
        {"a negative scale", [](RDR_PDEV* p) { return XL_SetPageScale(p, -10000, -10000); }},
        {"a zero scale", [](RDR_PDEV* p) { return XL_SetPageScale(p, 1000000, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stop flag stays set once raised. It is cleared here so that a row cannot pass on the
        // flag of the row before it.
        pdev->fJobState = 0;
        NewJob();
        EXPECT_FALSE(c.write(pdev));
        EXPECT_TRUE(pdev->fJobState & RDR_JOB_OUTPUT_STOPPED);
        EXPECT_TRUE(Ops().ops.empty());
    }
}

TEST_F(BeginPageTest, StartPageTakesTheWorkingSettings) {
    // No XlPageParams is built here: XL_StartPage fills in the page from these settings. The
    // results are those the tables give for a landscape A3 page from tray 258.
    dm().nPaperSize = 8;
    dm().nOutPaperSize = 356;
    dm().nMediaType = 1;
    dm().nDefaultSource = 258;
    dm().nOrientation = 2;
    dm().nDuplex = 1;
    ASSERT_TRUE(XL_StartPage(pdev));
    const zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), Names{"BeginPage"});
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_MEDIA_SOURCE), 5);
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_ORIENTATION), 1);
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_MEDIA_SIZE), 2);
    EXPECT_EQ(s.ops[0].Text(XL_ATTR_MEDIA_TYPE), "Plain");
}

TEST_F(BeginPageTest, EndPageCountersAndCopies) {
    // The rows run on one counter, so their order matters. A one-sided page starts on a new sheet:
    // from an even count it adds 2, from an odd count 3, the extra one closing the open sheet. The
    // total grows by the same step times the copies. In the last row 13 + 3 = 16 sides, and 19 + 3
    // * 2 = 25 in total.
    struct Step {
        BYTE duplex;
        DWORD twoSided;
        WORD copies;
        DWORD sides;
        DWORD total;
    } steps[] = {
        {1, 0, 2, 2, 4},   {1, 0, 2, 4, 8},   {1, 0, 2, 6, 12},   // three one-sided pages, two copies
        {2, 0, 1, 7, 13},                                         // a side of its own
        {2, 1, 1, 8, 14},  {2, 1, 1, 10, 16},                     // two-sided sheets: 1 on odd, 2 on even
        {1, 0, 1, 12, 18}, {2, 0, 1, 13, 19}, {1, 0, 2, 16, 25},  // one-sided: 2 on even, 3 on odd
    };
    for (const Step& st : steps) {
        XlPageParams page = Page(9, 356, 1, 257, 1, st.duplex);
        XL_BeginPage(pdev, &page);
        // EndPage reads this flag to tell a two-sided sheet from a side of its own. With duplex 2
        // and the flag set, 7 goes to 8 and 8 to 10; with the flag clear, 6 goes to 7.
        pdev->bSetupChanged = st.twoSided;
        XL_EndPage(pdev, st.copies);
        EXPECT_EQ(pdev->nSideCount, st.sides);
        EXPECT_EQ(pdev->xl.nSidesTotal, st.total);
        if (st.sides == 6) {
            // Three one-sided pages in two copies use six sheets. That matches the total of 12
            // sides, two to a sheet, and not the side count of 6, which leaves out the copies.
            EXPECT_EQ(Rdr_SheetCount(pdev), 6u);
        }
    }
    const zt::XlStream s = Ops();
    EXPECT_EQ(s.First(XL_OP_END_PAGE)->Int(XL_ATTR_PAGE_COPIES), 2);
    // A non-zero override wins over the copies passed to EndPage, so 5 is written and not 2.
    pdev->xl.nPageCopiesOverride = 5;
    XL_EndPage(pdev, 2);
    EXPECT_EQ(Ops().ops[0].Int(XL_ATTR_PAGE_COPIES), 5);
}

TEST_F(BeginPageTest, PopGSForgetsTheCaches) {
    const BYTE red[] = {255, 0, 0};
    XL_SetPenSource(pdev, red, FALSE);
    XL_SetPenWidth(pdev, 10);
    // The printer returns to its earlier graphics state here. If the remembered pen survived, the
    // two calls that follow would be dropped as unchanged and the printer would draw with the
    // wrong pen.
    XL_PopGS(pdev);
    XL_SetPenSource(pdev, red, FALSE);
    XL_SetPenWidth(pdev, 10);
    EXPECT_EQ(Ops().Names(), (Names{"SetPenSource", "SetPenWidth", "PopGS", "SetPenSource", "SetPenWidth"}));
}

}  // namespace
