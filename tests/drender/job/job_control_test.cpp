// Job and page control on device records: which jobs are held and what that does to their soft fonts,
// the copies of every EndPage, a first page that is never sent, imposed sheets closed when full and at
// the end of the job, a cancelled held job, what the job-state events set up, the removal of soft
// fonts, overlay placement, the hand-over of a job to a new record and the journalling flag of DEVINFO.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "devoption.h"
#include "document_fixture.h"
#include "drender_fixture.h"
#include "model_data.h"
#include "model_fixture.h"
#include "model_lookups.h"
#include "oemdev.h"
#include "pclxl_decoder.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "rdr_soft_fonts.h"
#include "test_root.h"
#include "user_registry.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/winddi.h"

namespace {

constexpr char16_t kPrinter[] = u"ZELTOR JOBS";
// PCL XL operator tags, then on the next line the attribute ids that are read from those
// operators.
constexpr uint8_t kBeginPage = 0x43, kEndPage = 0x44, kEndSession = 0x42, kRemoveFont = 0x55;
constexpr uint8_t kPageCopies = 0x31, kFontName = 0xA8;

// The test model with the overlay manager of kind 1, the blank-ratio check, the machine option and its
// machine list, and the account-track option.
std::string JobModel() {
    // The extra settings go in right behind the head line of the base model; if that line is
    // missing, find gives npos and replace throws std::out_of_range.
    std::string source = zt::kTestModelSource;
    const std::string head = "settings FeatureSetting\n";
    source.replace(source.find(head), head.size(),
                   head + "  Overlay_DlgType = SoftOverlay\n  ChkBlankRatio = Enable\n");
    // The order of items is part of the tests: option values are indexes, so OpMachine is
    // nOptionValue[0] with MachineA as 0, and DevAccountTrack is nOptionValue[1] with _Ena as 1.
    // The font memory entries differ in case, length and leading blanks, which the machine cases
    // depend on.
    return source + R"(
key DeviceOption text
  item name=OpMachine
  item name=DevAccountTrack
end
key OpMachine text
  item name=MachineA
  item name=MachineB
  item name=MachineC
  item name=MACHINEA-PLUS
end
key DevAccountTrack text
  item name=DevAccountTrack_Dis
  item name=DevAccountTrack_Ena
end
key MachineInfo machine_group
  item name=MachineA entries=[ {name=Speed value="60"} {name=FontMemorySize value="2048"} ]
  item name=MachineB entries=[ {name=fontmemorysizeKB value=" 8192"} ]
  item name=MachineC entries=[ {name=FontMemory value="1"} ]
end
)";
}

// A soft font of the list with that many glyph sets, as the font download leaves it.
void AddSoftFont(RDR_PDEV* pdev, const char* name, WORD sets) {
    // The list must exist already, from Rdr_NewSoftFontList or an enabled surface. A failed ASSERT
    // returns from this helper, not from the calling test.
    ASSERT_NE(pdev->pSoftFonts, nullptr);
    SoftFontRecord& r = pdev->pSoftFonts[pdev->nSoftFonts++];
    std::strncpy(r.szName, name, sizeof r.szName - 1);
    r.nGlyphSets = sets;
    // The pointer array and each glyph set are separate blocks and pass to the list; the helper
    // keeps no pointer, and they go when the driver code removes the fonts or frees the list.
    r.ppGlyphSets = static_cast<void**>(GlobalAlloc(GPTR, sets * sizeof(void*)));
    for (WORD i = 0; i < sets; ++i) r.ppGlyphSets[i] = GlobalAlloc(GPTR, 12 + 8192);
    // The record looks as if this font had just been used, so a test can see the indexes go back
    // to 0 and -1 when the fonts are removed.
    pdev->iSoftFontNext = pdev->nSoftFonts;
    pdev->iCurSoftFont = static_cast<SHORT>(pdev->nSoftFonts - 1);
    pdev->iCurGlyphSet = 0;
}

std::string ReadAll(int fd) {
    std::string out;
    char buffer[4096];
    // The descriptor's position may be anywhere, so reading starts over from the beginning; the
    // loop ends at end of file or on an error.
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    return out;
}

class JobControl : public zt::DocumentTest {
protected:
    JobControl() : DocumentTest(kPrinter) {}
    // The model is compiled once for the suite, while SetUp loads it again for each test, so a
    // test starts from freshly loaded model data.
    static void SetUpTestSuite() {
        folder_ = zt::FixtureFolder("jobctl");
        ASSERT_TRUE(zt::CompileFixture(JobModel(), folder_ / "ZELTOR_D.ZPD"));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
    void SetUp() override { ASSERT_TRUE(Rdr_LoadModelDataFrom(zt::WideFolder(folder_).c_str())); }
    void TearDown() override {
        for (RDR_PDEV* pdev : manual_) FreeManual(pdev);
        DocumentTest::TearDown();
    }

    // A record that only the job control sees: compiled default settings and a large output block whose
    // bytes stay in it.
    RDR_PDEV* Manual() {
        // GPTR zeroes the record, so just the members that must not be zero are set. pdmWork
        // points into the record itself, which therefore must not be copied to another address.
        auto* pdev = static_cast<RDR_PDEV*>(GlobalAlloc(GPTR, sizeof(RDR_PDEV)));
        pdev->wSignature = pdev->wSignature2 = RDR_PDEV_SIGNATURE;
        pdev->dwSize = sizeof(RDR_PDEV);
        pdev->pdmWork = &pdev->dmWork;
        FillCompiledOemDevDefaults(&pdev->dmWork.DevMode.OEMDev);
        FillCompiledDevOptionDefaults(&pdev->dmWork.DevModeExt.DevOption);
        pdev->cbOutCapacity = 60000;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a
        // pointer.
        EXPECT_TRUE(Rdr_AllocOutputBlock(pdev));
        Rdr_PageEndReset(pdev);
        // From here manual_ owns the record and TearDown frees it; a test must not free it too.
        manual_.push_back(pdev);
        return pdev;
    }
    static void FreeManual(RDR_PDEV* pdev) {
        Rdr_FreeSoftFontList(pdev);
        Rdr_FreeEncoderState(pdev);
        Rdr_FreeSurface(pdev);
        GlobalFree(pdev);
    }
    // Decodes the cbOutFill bytes behind the RDR_OUT_HEAD bytes at the front of the block. Nothing
    // is taken out, so a second call sees the earlier operators again.
    static zt::XlStream Gathered(RDR_PDEV* pdev) {
        return zt::DecodeXl(
            std::vector<uint8_t>(pdev->pOutBlock + RDR_OUT_HEAD, pdev->pOutBlock + RDR_OUT_HEAD + pdev->cbOutFill));
    }

    bool Page() { return StartPage() && SendPage(); }

    static std::filesystem::path folder_;
    std::vector<RDR_PDEV*> manual_;
};
std::filesystem::path JobControl::folder_;

// ---- held jobs ----

TEST_F(JobControl, WhichJobsAreHeld) {
    Install();
    struct Case {
        const char* what;
        BYTE stopBlank, blankRatio, overlay;
        SHORT formPos;
        BYTE nup, nupKind, duplex;
        bool held, fontsPerPage;
    } cases[] = {
        {"a plain job", 0, 0, 0, -1, 0, 1, 1, false, false},
        {"blank pages dropped", 1, 0, 0, -1, 0, 1, 1, true, true},
        {"the blank-ratio check alone", 0, 1, 0, -1, 0, 1, 1, true, false},
        {"an overlay without a form", 0, 0, 1, -1, 0, 1, 1, false, false},
        {"an overlay with a form", 0, 0, 1, 2, 0, 1, 1, true, true},
        {"a poster", 0, 0, 0, -1, 1, 8, 1, true, true},
        {"a booklet the driver imposes", 0, 0, 0, -1, 0, 1, 3, true, true},
        {"4-up is imposed, not held", 0, 0, 0, -1, 1, 2, 1, false, false},
    };
    // held and fontsPerPage are two answers: the blank-ratio check alone holds the job but does
    // not make its fonts per page, whereas the other held cases want both. An overlay counts once
    // a form position is given (2, not -1), and N-up holds for kind 8 but not for kind 2.
    for (const Case& c : cases) {
        RDR_PDEV* pdev = Enable();
        ASSERT_NE(pdev, nullptr) << c.what;
        OEMDEV& dm = *Rdr_OemDev(pdev);
        dm.bStopBlankPaper = c.stopBlank;
        dm.bChkBlankRatio = c.blankRatio;
        dm.bOverlay = c.overlay;
        dm.nFormListPos = c.formPos;
        dm.bCreateForm = 0;
        dm.bNup = c.nup;
        dm.nNup = c.nupKind;
        dm.nDuplex = c.duplex;
        // c refers into cases, so the address difference is the index and each case gets its own
        // job id, 0x100 to 0x107.
        pdev->dwStartDocJobId = 0x100 + static_cast<DWORD>(&c - cases);
        ASSERT_TRUE(Rdr_BeginJob(pdev));
        EXPECT_EQ(pdev->bHoldJob != 0, c.held) << c.what;
        EXPECT_EQ(pdev->bFontsPerPage != 0, c.fontsPerPage) << c.what;
        // The job store exists exactly for the held cases, and after Rdr_EndJob it is gone for
        // them too.
        EXPECT_EQ(pdev->pJobStore != nullptr, c.held) << c.what;
        Rdr_EndJob(pdev);
        EXPECT_EQ(pdev->pJobStore, nullptr) << c.what;
    }
}

TEST_F(JobControl, HeldPagesLoseTheirSoftFontsOnlyWhenFontsArePerPage) {
    Install();
    struct Case {
        const char* what;
        BYTE stopBlank, blankRatio;
        WORD fontsLeft;
    } cases[] = {{"blank pages dropped", 1, 0, 0}, {"the blank-ratio check alone", 0, 1, 1}};
    for (const Case& c : cases) {
        RDR_PDEV* pdev = Enable();
        ASSERT_NE(pdev, nullptr);
        OEMDEV& dm = *Rdr_OemDev(pdev);
        dm.bStopBlankPaper = c.stopBlank;
        dm.bChkBlankRatio = c.blankRatio;
        dm.nFontDownLoad = 0;
        pdev->dwStartDocJobId = 0x200 + c.stopBlank;
        ASSERT_TRUE(Rdr_BeginJob(pdev));
        ASSERT_TRUE(pdev->bHoldJob);
        for (int page = 0; page < 2; ++page) {
            Rdr_BeginPage(pdev);
            // With the ratio check alone the font of page 0 survives, so page 1 adds none and the
            // count stays 1. With fonts per page the list is empty again and each page brings its
            // own font.
            if (pdev->nSoftFonts == 0) AddSoftFont(pdev, "BP00000007Serif", 1);
            pdev->xl.fPageMarks = XL_MARK_TEXT;  // the page is not blank
            Rdr_EndPage(pdev);
            EXPECT_EQ(pdev->nSoftFonts, c.fontsLeft) << c.what << ", page " << page;
        }
        ASSERT_EQ(pdev->nPageSegments, 2) << c.what;
        // Fonts removed per page close the stored page with their RemoveFont.
        for (int page = 0; page < 2; ++page) {
            const PageSegment& seg = pdev->pPageSegments[page];
            std::vector<uint8_t> bytes(seg.dwLength);
            DWORD got = 0;
            ASSERT_TRUE(Rdr_StoreRead(seg.pStore, seg.dwOffset, bytes.data(), seg.dwLength, &got));
            const zt::XlStream s = zt::DecodeXl(bytes);
            ASSERT_TRUE(s.ok()) << s.error;
            // One font with one glyph set gives one RemoveFont, and it has to be the page's last
            // operator: removed earlier, text after it would lose its font.
            EXPECT_EQ(s.Count(kRemoveFont), c.fontsLeft ? 0u : 1u) << c.what << ", page " << page;
            if (c.fontsLeft == 0) {
                EXPECT_EQ(s.ops.back().code, kRemoveFont);
            }
        }
        Rdr_EndJob(pdev);
        EXPECT_EQ(pdev->pSoftFonts, nullptr) << "the job's end frees the list";
    }
}

TEST_F(JobControl, AStoredPageUsesASideOnlyWhenItEndsOne) {
    Install();
    struct Case {
        const char* what;
        BYTE nup, duplex;
        DWORD sides[5];  // after each of five pages
    } cases[] = {
        {"plain pages, one-sided: a sheet each", 0, 1, {2, 4, 6, 8, 10}},
        {"plain pages, two-sided", 0, 2, {1, 2, 3, 4, 5}},
        {"4-up, two-sided: a side per full sheet", 1, 2, {0, 0, 0, 1, 1}},
    };
    // One-sided, a page takes the front and the unused back, so five pages give 10; two-sided it
    // takes one side. On 4-up, pages 1 to 3 add nothing, page 4 completes the side and page 5
    // starts the next one, which is still open.
    for (const Case& c : cases) {
        RDR_PDEV* pdev = Enable();
        ASSERT_NE(pdev, nullptr);
        OEMDEV& dm = *Rdr_OemDev(pdev);
        dm.bStopBlankPaper = 1;
        dm.bNup = c.nup;
        dm.nNup = 2;
        dm.nDuplex = c.duplex;
        pdev->dwStartDocJobId = 0x300 + c.nup * 2 + c.duplex;
        ASSERT_TRUE(Rdr_BeginJob(pdev));
        for (int page = 0; page < 5; ++page) {
            Rdr_BeginPage(pdev);
            // Without a mark the page would count as blank, and this job drops blank pages.
            pdev->xl.fPageMarks = XL_MARK_RECTANGLE;
            Rdr_EndPage(pdev);
            EXPECT_EQ(pdev->nSideCount, c.sides[page]) << c.what << ", page " << page + 1;
        }
        EXPECT_EQ(pdev->nPageSegments, 5) << c.what;
        Rdr_EndJob(pdev);
    }
}

// ---- direct jobs through the document entry points ----

TEST_F(JobControl, EveryEndPageCarriesTheCopiesOfTheJob) {
    Install();
    struct Case {
        BYTE collate;
        WORD copies, override_;
        int64_t pageCopies;
    } cases[] = {{1, 3, 0, 1}, {0, 3, 0, 3}, {0, 3, 5, 5}, {1, 3, 5, 5}};
    // Without an override a collated job puts 1 on each page, and an uncollated one its 3 copies;
    // an override of 5 wins over both.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "collate " << +c.collate << " override " << c.override_);
        // The spooler document of the previous round must end before the next one starts on the
        // same printer.
        if (job_) EndDocPrinter(printer_);
        RDR_PDEV* pdev = EnableForJob();
        ASSERT_NE(pdev, nullptr);
        Rdr_OemDev(pdev)->bCollate = c.collate;
        Rdr_OemDev(pdev)->nCopies = c.copies;
        ASSERT_TRUE(StartDoc());
        ASSERT_TRUE(StartPage());
        // Set after StartPage and before the page is sent; both EndPage operators are then
        // expected to carry it, though it is set once.
        pdev->xl.nPageCopiesOverride = c.override_;  // set by the user-interface core during the job
        ASSERT_TRUE(SendPage());
        ASSERT_TRUE(StartPage());
        ASSERT_TRUE(SendPage());
        EXPECT_TRUE(EndDoc());
        const zt::XlStream s = SpooledOps();
        ASSERT_EQ(s.Count(kEndPage), 2u);
        for (const zt::XlOperator& op : s.ops)
            if (op.code == kEndPage) {
                EXPECT_EQ(op.Int(kPageCopies), c.pageCopies);
            }
    }
}

TEST_F(JobControl, ADirectJobEndsAFirstPageThatWasNeverSent) {
    Install();
    RDR_PDEV* pdev = EnableForJob();
    ASSERT_NE(pdev, nullptr);
    ASSERT_TRUE(StartDoc());
    ASSERT_TRUE(StartPage());
    // Leaves one operator on the open page; no SendPage follows, so EndDoc itself has to close the
    // page before the session ends.
    XL_NewPath(pdev);
    EXPECT_TRUE(EndDoc());
    const zt::XlStream s = SpooledOps();
    EXPECT_EQ(s.Count(kBeginPage), 1u);
    EXPECT_EQ(s.Count(0x85), 1u) << "what was drawn stays";
    EXPECT_EQ(s.Count(kEndPage), 1u);
    EXPECT_EQ(s.ops.back().code, kEndSession);
}

TEST_F(JobControl, AHeldJobDropsAFirstPageThatWasNeverSent) {
    Install();
    const std::string mark = "page-content-mark";
    // Both rounds write the same bytes; the difference is SendPage. Without it EndDoc must leave
    // the page's bytes out of the store, while the header segment is there in both.
    for (bool sent : {false, true}) {
        SCOPED_TRACE(sent ? "sent" : "never sent");
        if (job_) EndDocPrinter(printer_);
        RDR_PDEV* pdev = EnableForJob();
        ASSERT_NE(pdev, nullptr);
        Rdr_OemDev(pdev)->bStopBlankPaper = 1;
        ASSERT_TRUE(StartDoc());
        ASSERT_TRUE(StartPage());
        ASSERT_NE(pdev->pJobStore, nullptr);
        // The job store's file is read through a descriptor of its own, which outlives its removal.
        const std::u16string temp(pdev->pJobStore->szFileName);
        const int fd = open(zt::NarrowText(temp.c_str()).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // The raw mark goes straight to the output, and the text flag set next keeps the page from
        // being taken for blank.
        Rdr_WriteBytes(pdev, mark.data(), static_cast<DWORD>(mark.size()));
        pdev->xl.fPageMarks = XL_MARK_TEXT;
        if (sent) {
            ASSERT_TRUE(SendPage());
        }
        EndDoc();  // the replay decides what reaches the spooler
        const std::string stored = ReadAll(fd);
        close(fd);
        EXPECT_EQ(stored.find(") HP-PCL XL;") != std::string::npos, true) << "the header segment";
        EXPECT_EQ(stored.find(mark) != std::string::npos, sent);
        EXPECT_EQ(GetFileAttributesW(temp.c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST_F(JobControl, ACancelledHeldJobWritesNothingAndRemovesItsFile) {
    Install();
    RDR_PDEV* pdev = EnableForJob();
    ASSERT_NE(pdev, nullptr);
    Rdr_OemDev(pdev)->bStopBlankPaper = 1;
    ASSERT_TRUE(StartDoc());
    ASSERT_TRUE(StartPage());
    ASSERT_NE(pdev->pJobStore, nullptr);
    const std::u16string temp(pdev->pJobStore->szFileName);
    pdev->xl.fPageMarks = XL_MARK_TEXT;
    ASSERT_TRUE(SendPage());
    // The flag is set once the page is stored and before EndDoc, which then reports success,
    // spools nothing and clears both stores.
    pdev->bCancelHeldJob = 1;
    EXPECT_TRUE(EndDoc()) << "nothing was meant to be printed";
    EXPECT_EQ(Spooled(), "");
    EXPECT_EQ(GetFileAttributesW(temp.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(pdev->pJobStore, nullptr);
    EXPECT_EQ(pdev->pPageStore, nullptr);
}

TEST_F(JobControl, ImposedSheetsCloseWhenFullAndAtTheEndOfTheJob) {
    Install();
    struct Case {
        int pages;
        size_t sheets;
    } cases[] = {{1, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}};
    // nNup 2 is four cells a sheet, so the count is pages / 4 rounded up: 4 pages give 1, 5 give
    // 2, 9 give 3. The last sheet, when not full, is closed by EndDoc.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pages << " pages on 4-up");
        if (job_) EndDocPrinter(printer_);
        RDR_PDEV* pdev = EnableForJob();
        ASSERT_NE(pdev, nullptr);
        Rdr_OemDev(pdev)->bNup = 1;
        Rdr_OemDev(pdev)->nNup = 2;
        ASSERT_TRUE(StartDoc());
        for (int i = 0; i < c.pages; ++i) ASSERT_TRUE(Page());
        EXPECT_TRUE(EndDoc());
        const zt::XlStream s = SpooledOps();
        EXPECT_EQ(s.Count(kBeginPage), c.sheets);
        EXPECT_EQ(s.Count(kEndPage), c.sheets);
        EXPECT_EQ(s.ops.back().code, kEndSession);
        // The cell counter goes back to 0 even when the last sheet was part full, as after 5
        // pages, so that a following page starts at the first cell.
        EXPECT_EQ(pdev->nLogicalPage, 0);
    }
}

// ---- job-state events ----

TEST_F(JobControl, EnablingSetsUpTheDrawingState) {
    Install();
    RDR_PDEV* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    ASSERT_NE(pdev->pSoftFonts, nullptr);
    EXPECT_EQ(GlobalSize(pdev->pSoftFonts), static_cast<SIZE_T>(RDR_SOFT_FONT_LIST_SIZE));
    EXPECT_EQ(pdev->nSoftFonts, 0);
    EXPECT_EQ(pdev->iCurSoftFont, -1);
    EXPECT_EQ(pdev->nCellScaleY, 1000000);
    EXPECT_EQ(pdev->hFormFile, INVALID_HANDLE_VALUE);
    EXPECT_EQ(pdev->dwFontMemorySize, 2048u) << "the first machine is the option's default";

    // The surface event makes a fresh list, the earlier one freed with its items.
    AddSoftFont(pdev, "BP00000001Sans", 2);
    struct Machine {
        LONG value;
        DWORD fontMemory;
    } machines[] = {
        {0, 2048}, {1, 8192},  // the item's first 14 characters name it; the number may have leading blanks
        {2, 77},               // a machine without the item: unchanged
        {3, 2048},             // names compare over the shorter length: "MACHINEA-PLUS" is machine A
        {9, 77},               // no such value: unchanged
    };
    // 77 stands for untouched, so a lookup that fails can be told from one that finds a number.
    // Value 1 matches fontmemorysizeKB over 14 characters without regard to case and reads " 8192"
    // as 8192; value 2 has FontMemory, too short to match.
    for (const Machine& m : machines) {
        Rdr_DevOption(pdev)->nOptionValue[0] = m.value;
        pdev->dwFontMemorySize = 77;
        ASSERT_TRUE(Rdr_JobStateEvent(pdev, pdev->pdmWork, RDR_EVENT_ENABLE_SURFACE));
        EXPECT_EQ(pdev->dwFontMemorySize, m.fontMemory) << "option value " << m.value;
        EXPECT_EQ(pdev->nSoftFonts, 0);
    }

    struct Compression {
        BYTE mode, sampling, ratio;
        LONG compression, jpegSampling, jpegQuality;
    } modes[] = {
        {0, 0, 80, 0, 0, 0},  {1, 0, 80, -1, 0, 0}, {2, 0, 80, 1, 0, 0},  {3, 0, 80, 3, 0, 0},
        {4, 0, 80, 2, 2, 80}, {5, 1, 60, 2, 1, 60}, {5, 2, 60, 2, 0, 60}, {6, 0, 80, -1, 0, 0},
    };
    // Modes 4 and 5 give compression 2 with a sampling and a quality. In mode 5 a sampling setting
    // of 1 stays 1 and 2 becomes 0, and the ratio 60 becomes the quality; in the other modes both
    // JPEG values are 0 although the ratio is 80.
    for (const Compression& c : modes) {
        OEMDEV& dm = *Rdr_OemDev(pdev);
        dm.nCompressMode = c.mode;
        dm.nJpegSamplingRate = c.sampling;
        dm.nJpegCompressRatio = c.ratio;
        ASSERT_TRUE(Rdr_JobStateEvent(pdev, pdev->pdmWork, RDR_EVENT_ENABLE_SURFACE));
        EXPECT_EQ(pdev->nImageCompression, c.compression) << "mode " << +c.mode;
        EXPECT_EQ(pdev->nJpegSampling, c.jpegSampling) << "mode " << +c.mode << " sampling " << +c.sampling;
        EXPECT_EQ(pdev->nJpegQuality, c.jpegQuality) << "mode " << +c.mode;
    }

    // Disabling the surface frees the list; documents and pages leave the state alone.
    ASSERT_TRUE(Rdr_JobStateEvent(pdev, pdev->pdmWork, RDR_EVENT_DISABLE_SURFACE));
    EXPECT_EQ(pdev->pSoftFonts, nullptr);
    // A flag set by hand shows that the next two events leave the record as it is.
    pdev->bDiscardOutput = 1;
    ASSERT_TRUE(Rdr_JobStateEvent(pdev, pdev->pdmWork, RDR_EVENT_START_PAGE));
    ASSERT_TRUE(Rdr_JobStateEvent(pdev, pdev->pdmWork, RDR_EVENT_END_DOC));
    EXPECT_EQ(pdev->bDiscardOutput, 1u);
}

// ---- the hand-over of a job to a new record ----

TEST_F(JobControl, AHandedOverJobKeepsThePageMembersOfTheNewSettings) {
    for (bool inherit : {true, false}) {
        SCOPED_TRACE(inherit ? "the new record continues the job" : "the new record has a job of its own");
        RDR_PDEV* oldPdev = Manual();
        RDR_PDEV* newPdev = Manual();
        oldPdev->bStreamOpen = 1;
        // A job id in the new record means it has begun a job of its own; 0 lets it take over the
        // old record's job-level settings.
        newPdev->dwStartDocJobId = inherit ? 0 : 12;
        OEMDEV& o = *Rdr_OemDev(oldPdev);
        OEMDEV& n = *Rdr_OemDev(newPdev);
        o.nCopies = 4;
        o.nResoH = 600;
        o.nPaperSize = 9;
        o.nOrientation = 1;
        o.bRotate180 = 0;
        o.bWmk = 0;
        o.bCopyProtect = 1;
        n.nCopies = 1;
        n.nResoH = 300;
        n.nPaperSize = 8;
        n.nOrientation = 2;
        n.bRotate180 = 1;
        n.bWmk = 1;
        // The whole structure gets one byte pattern, and byte 100 is looked at below to see
        // whether the old record's watermark was written over it.
        std::memset(&n.WmkInfo, 0x5A, sizeof n.WmkInfo);
        Rdr_DevOption(oldPdev)->nEMFSpool = 3;
        oldPdev->adwTabLast[1] = 3;
        oldPdev->dwCpTileWidth = 64;
        oldPdev->dwCpTileHeight = 32;
        Rdr_TransferJobState(oldPdev, newPdev);
        EXPECT_EQ(newPdev->adwTabLast[1], 3u) << "the tab turn goes on";
        EXPECT_EQ(newPdev->dwCpTileWidth, 64u) << "the tile already defined in the stream is not defined again";
        EXPECT_EQ(newPdev->dwCpTileHeight, 32u);
        EXPECT_EQ(n.nCopies, inherit ? 4 : 1) << "job-level members follow the old record";
        EXPECT_EQ(n.nResoH, inherit ? 600 : 300);
        EXPECT_EQ(n.nPaperSize, 8) << "page-level members keep the new values";
        EXPECT_EQ(n.nOrientation, 2);
        EXPECT_EQ(n.bRotate180, 1) << "a model that turns pages itself";
        EXPECT_EQ(n.bWmk, 1);
        EXPECT_EQ(reinterpret_cast<const BYTE*>(&n.WmkInfo)[100], 0x5A);
        EXPECT_EQ(n.bCopyProtect, 1) << "set at print time: always taken over";
        EXPECT_EQ(Rdr_DevOption(newPdev)->nEMFSpool, 3) << "the whole DEVOPTION";
    }
}

TEST_F(JobControl, DepartmentValuesMoveOnlyWithAccountTrack) {
    for (LONG track : {0, 1}) {
        RDR_PDEV* oldPdev = Manual();
        RDR_PDEV* newPdev = Manual();
        newPdev->dwStartDocJobId = 5;  // only the escape-set members move
        OEMDEV& o = *Rdr_OemDev(oldPdev);
        OEMDEV& n = *Rdr_OemDev(newPdev);
        Rdr_DevOption(oldPdev)->nOptionValue[1] = track;  // DevAccountTrack: _Dis or _Ena
        o.szDepartmentName[0] = u'D';
        o.nDepartmentPasswordLen = 6;
        o.szExpenseCode[0] = u'7';
        o.nServerSetting = 2;
        o.bRecipientUser = 1;
        o.szRecipientUserName[0] = u'R';
        // Cleared so that a value that does not move reads as 0 or empty below, whatever the
        // compiled defaults hold.
        std::memset(n.szDepartmentName, 0, sizeof n.szDepartmentName);
        n.nDepartmentPasswordLen = 0;
        n.szExpenseCode[0] = 0;
        n.nServerSetting = 0;
        Rdr_TransferJobState(oldPdev, newPdev);
        EXPECT_EQ(n.szDepartmentName[0], track ? u'D' : 0) << "account track " << track;
        EXPECT_EQ(n.nDepartmentPasswordLen, track ? 6 : 0);
        EXPECT_EQ(n.szExpenseCode[0], track ? u'7' : 0);
        EXPECT_EQ(n.nServerSetting, track ? 2 : 0);
        EXPECT_EQ(n.bRecipientUser, 1) << "the recipient always moves";
        EXPECT_EQ(n.szRecipientUserName[0], u'R');
    }
}

TEST_F(JobControl, AChangedSetupOnAnOddSideCountsABlankSide) {
    struct Case {
        const char* what;
        DWORD sides;
        SHORT newSource;
        DWORD sidesAfter, totalAfter;
    } cases[] = {
        {"odd side, other tray", 3, 258, 4, 12},
        {"even side, other tray", 2, 258, 2, 10},
        {"odd side, same setup", 3, 257, 3, 10},
    };
    // With side 3 used and another tray, the back of the sheet stays blank: sides go from 3 to 4
    // and the total grows by the 2 copies, 10 to 12. At side 2 the sheet is complete, so nothing
    // is added.
    for (const Case& c : cases) {
        RDR_PDEV* oldPdev = Manual();
        RDR_PDEV* newPdev = Manual();
        oldPdev->bStreamOpen = 1;
        oldPdev->nSideCount = c.sides;
        oldPdev->xl.nSidesTotal = 10;
        // The flag is set in all three cases, also the one with the same tray, so it does not
        // decide the count; the comparison of the settings does.
        oldPdev->bSetupChanged = 1;
        Rdr_OemDev(oldPdev)->nCopies = 2;
        Rdr_OemDev(oldPdev)->nDefaultSource = 257;
        Rdr_OemDev(newPdev)->nDefaultSource = c.newSource;
        Rdr_TransferJobState(oldPdev, newPdev);
        EXPECT_EQ(newPdev->nSideCount, c.sidesAfter) << c.what;
        EXPECT_EQ(newPdev->xl.nSidesTotal, c.totalAfter) << c.what << ": a blank side counts the copies";
        EXPECT_EQ(newPdev->bSetupChanged, 0u) << c.what;
    }
}

TEST_F(JobControl, AChangeBetweenImposedPagesClosesASheetThatIsNotFull) {
    struct Case {
        const char* what;
        WORD logicalPages;
        bool held, closed;
    } cases[] = {
        {"one cell used", 1, false, true},
        {"a full sheet is already closed", 4, false, false},
        {"a held job starts a new sheet at replay", 1, true, false},
    };
    for (const Case& c : cases) {
        RDR_PDEV* oldPdev = Manual();
        RDR_PDEV* newPdev = Manual();
        for (RDR_PDEV* p : {oldPdev, newPdev}) {
            Rdr_OemDev(p)->bNup = 1;
            Rdr_OemDev(p)->nNup = 2;
            Rdr_OemDev(p)->nDuplex = 2;
        }
        Rdr_OemDev(newPdev)->nDefaultSource = Rdr_OemDev(oldPdev)->nDefaultSource + 1;
        oldPdev->bStreamOpen = 1;
        oldPdev->bHoldJob = c.held;
        oldPdev->nLogicalPage = c.logicalPages;
        // The page is open in all three cases; the held flag and the cell count decide whether it
        // is closed. With 4 of 4 cells used the sheet has been ended already, so another EndPage
        // would be one too many.
        oldPdev->bPageOpen = 1;
        oldPdev->xl.nSheetDuplex = 2;
        Rdr_TransferJobState(oldPdev, newPdev);
        // The EndPage belongs to the sheet the old record began, so it is looked for in the old
        // record's output block.
        const zt::XlStream written = Gathered(oldPdev);
        ASSERT_TRUE(written.ok()) << written.error;
        EXPECT_EQ(written.Count(kEndPage), c.closed ? 1u : 0u) << c.what;
        EXPECT_EQ(newPdev->nLogicalPage, 0) << c.what;
        EXPECT_EQ(newPdev->nSideCount, c.closed ? 1u : 0u) << c.what << ": the closed side is counted";
        if (c.closed) {
            EXPECT_EQ(newPdev->bPageOpen, 0u) << c.what;
        }
    }
}

// ---- the journalling flag of DEVINFO ----

TEST_F(JobControl, JournallingIsRefusedWhenTheDriverDrawsOnThePages) {
    Install();
    // The version is changed for the cases and has to be put back at the end, or tests that run
    // later would see the changed one.
    OSVERSIONINFOW was{};
    was.dwOSVersionInfoSize = sizeof was;
    ASSERT_TRUE(GetVersionExW(&was));
    WCHAR driver[MAX_PATH] = {};
    ASSERT_TRUE(Rdr_GetDriverName(printer_, driver, MAX_PATH));
    // Per-page list 3 of the printing user: an item with a user media name, list 4: an item without one.
    for (DWORD number : {3u, 4u}) {
        HKEY key = Rdr_OpenInterSheetListKey(nullptr, Rdr_VendorName(), kPrinter, driver, number);
        ASSERT_NE(key, nullptr);
        std::vector<BYTE> item(1236, 0);
        // Ten UTF-16 characters, 20 bytes, at offset 800; the zeroed item supplies the terminator
        // and, for list 4, the empty name.
        if (number == 3) std::memcpy(item.data() + 800, u"Letterhead", 20);
        const DWORD count = 1;
        ASSERT_EQ(RegSetValueExW(key, u"ISPageListNum", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, u"ISPageListData1", 0, REG_BINARY, item.data(), 1236), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    RDR_PDEV* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    struct Case {
        const char* what;
        DWORD major;
        SHORT emfSpool;
        BYTE wmk, perPage;
        SHORT list;
        bool dontJournal;
    } cases[] = {
        {"nothing drawn by the driver", 6, 0, 0, 0, 3, true},
        {"EMF spooling on", 6, 1, 0, 0, 3, false},
        {"a watermark", 6, 0, 1, 0, 3, false},
        {"per-page media", 6, 0, 0, 1, 3, false},
        {"a per-page list without media names", 6, 0, 0, 1, 4, true},
        {"a media list that is not in use", 6, 0, 0, 0, 3, true},
        {"an older system with the printer's key", 5, 0, 1, 0, 3, false},
        {"an older system, per-page media", 5, 0, 0, 1, 3, false},
    };
    // The flag is expected where EMF spooling, the watermark and per-page media are all off. A
    // per-page list counts when bUsePerPageSet is on and an item has a media name: list 3 clears
    // the flag, list 4 does not.
    for (const Case& c : cases) {
        PlatSetVersion(c.major, 1, 2600);
        OEMDEV& dm = *Rdr_OemDev(pdev);
        Rdr_DevOption(pdev)->nEMFSpool = c.emfSpool;
        dm.bWmk = c.wmk;
        dm.bCopyProtect = 0;
        dm.CoverMFP.bUsePerPageSet = c.perPage;
        dm.CoverMFP.nPerPageList = c.list;
        DEVINFO d{};
        Rdr_FillDevInfo(&d, sizeof d, pdev);
        EXPECT_EQ((d.flGraphicsCaps & GCAPS_DONTJOURNAL) != 0, c.dontJournal) << c.what;
        EXPECT_EQ(d.flGraphicsCaps & 0x11Du, 0x11Du) << c.what;
    }
    PlatSetVersion(was.dwMajorVersion, was.dwMinorVersion, was.dwBuildNumber);
}

// ---- soft fonts and overlays on a record of their own ----

class SoftFontTest : public zt::PdevTest {
protected:
    void TearDown() override {
        // The list hangs off pdev, so it is freed before the base class tears down.
        Rdr_FreeSoftFontList(pdev);
        PdevTest::TearDown();
    }
};

TEST_F(SoftFontTest, EveryGlyphSetOfEveryRecordIsRemoved) {
    ASSERT_TRUE(Rdr_NewSoftFontList(pdev));
    AddSoftFont(pdev, "BP00000011Mincho", 2);
    AddSoftFont(pdev, "BP00000012Gothic", 1);
    pdev->dwCurFontId = 44;
    std::strcpy(pdev->szCurFontName, "BP00000012Gothic");
    // One RemoveFont goes out per glyph set, in list order: two for the first record, both under
    // the same name, and one for the second. The font remembered as current must be forgotten too,
    // or later text could rely on a font the printer no longer has.
    Rdr_RemoveSoftFonts(pdev);
    const zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), (std::vector<std::string>{"RemoveFont", "RemoveFont", "RemoveFont"}));
    EXPECT_EQ(s.ops[0].Text(kFontName), "BP00000011Mincho");
    EXPECT_EQ(s.ops[1].Text(kFontName), "BP00000011Mincho");
    EXPECT_EQ(s.ops[2].Text(kFontName), "BP00000012Gothic");
    EXPECT_EQ(pdev->nSoftFonts, 0);
    EXPECT_EQ(pdev->iSoftFontNext, 0);
    EXPECT_EQ(pdev->iCurSoftFont, -1);
    EXPECT_EQ(pdev->iCurGlyphSet, -1);
    EXPECT_EQ(pdev->dwCurFontId, 0u);
    EXPECT_EQ(pdev->szCurFontName[0], 0);
    ASSERT_NE(pdev->pSoftFonts, nullptr) << "the list stays, empty";

    // A count beyond what the list holds reads no further than the list.
    pdev->nSoftFonts = 300;
    Rdr_RemoveSoftFonts(pdev);
    EXPECT_TRUE(Ops().ops.empty());
    EXPECT_EQ(pdev->nSoftFonts, 0);
}

TEST_F(SoftFontTest, APageResetRemovesBitmapFontsAndForgetsTheFont) {
    ASSERT_TRUE(Rdr_NewSoftFontList(pdev));
    struct Case {
        BYTE download;
        size_t removed;
    } cases[] = {{2, 1}, {1, 0}};
    // Kind 2 removes the font and kind 1 keeps it. The order matters for the second round: the
    // first has emptied the list, so AddSoftFont fills it again.
    for (const Case& c : cases) {
        dm().nFontDownLoad = c.download;
        if (pdev->nSoftFonts == 0) AddSoftFont(pdev, "BP00000021Sans", 1);
        pdev->dwCurFontId = 9;
        pdev->bDrawCalled = 1;
        pdev->crBrushFore = 0;
        Rdr_ResetPageState(pdev);
        EXPECT_EQ(Ops().Count(kRemoveFont), c.removed) << "download kind " << +c.download;
        EXPECT_EQ(pdev->dwCurFontId, 0u);
        EXPECT_EQ(pdev->bDrawCalled, 0u);
        EXPECT_EQ(pdev->crBrushFore, 0xFFFFFFu);
    }
    // Under N-up the character attributes become unknown so that every cell sends them again.
    dm().bNup = 1;
    dm().nNup = 2;
    Rdr_ResetPageState(pdev);
    EXPECT_EQ(pdev->xl.fCharScaleX, -1.0f);
    EXPECT_EQ(pdev->xl.nCharAngle, -1);
}

TEST_F(SoftFontTest, AnOverlayIsPlacedOnlyOnceTheReplayDefinedIt) {
    // The offsets are put into the geometry entry the overlay is placed by; 120 and 96 come back
    // as the page origin.
    PageGeometry* gdi = Rdr_Geometry(pdev, 2);
    gdi->nLeftPx = 120;
    gdi->nTopPx = 96;
    // Run before bOverlayDefined is set: a call to a stream the printer has not been given must
    // not be written.
    Rdr_ExecOverlayStream(pdev, 3);
    EXPECT_TRUE(Ops().ops.empty()) << "no overlay streams defined";
    pdev->bOverlayDefined = 1;
    struct Case {
        BYTE laying, bindingMode;
        std::vector<std::string> names;
    } cases[] = {
        {0, 0, {"PushGS", "SetPageDefaultCTM", "SetPageOrigin", "ExecStream", "PopGS"}},
        {1,
         1,
         {"PushGS", "SetPageDefaultCTM", "SetClipToPage", "SetPageOrigin", "SetPageScale", "ExecStream", "PopGS"}},
    };
    // The second case changes both settings at once and gains SetClipToPage and SetPageScale;
    // PushGS and PopGS enclose the change so that the page's own graphics state comes back.
    for (const Case& c : cases) {
        dm().nFormLaying = c.laying;
        dm().nBindingMode = c.bindingMode;
        Rdr_ExecOverlayStream(pdev, 3);
        const zt::XlStream s = Ops();
        EXPECT_EQ(s.Names(), c.names);
        // 0x75 is SetPageOrigin with its PageOrigin in 0x2A, 0x5E is ExecStream with its name in
        // 0x8B. Overlay 3 gives the name O3.
        const zt::XlOperator* origin = s.First(0x75);
        ASSERT_NE(origin, nullptr);
        EXPECT_EQ(origin->Int(0x2A, 0), 120);
        EXPECT_EQ(origin->Int(0x2A, 1), 96);
        ASSERT_NE(s.First(0x5E), nullptr);
        EXPECT_EQ(s.First(0x5E)->Text(0x8B), "O3");
    }
}

}  // namespace

TEST_F(JobControl, AnOverlayCaptureGoesToTheFormFileNotThePrinter) {
    Install();
    RDR_PDEV* pdev = EnableForJob();
    ASSERT_NE(pdev, nullptr);
    Rdr_OemDev(pdev)->bCreateForm = 1;
    ASSERT_TRUE(CreateDirectoryW(u"C:\\forms", nullptr));
    HANDLE form = CreateFileW(u"C:\\forms\\cap.zfo", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(form, INVALID_HANDLE_VALUE);
    // 16 bytes: 11 characters and zeros. The write leaves the file position behind the header,
    // where the captured page is expected to go.
    const char header[16] = "form header";
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(form, header, sizeof header, &written, nullptr));
    pdev->hFormFile = form;
    ASSERT_TRUE(StartDoc());
    ASSERT_TRUE(StartPage());
    pdev->xl.fPageMarks = XL_MARK_TEXT;
    ASSERT_TRUE(SendPage());
    EXPECT_TRUE(EndDoc());
    EXPECT_EQ(pdev->hFormFile, INVALID_HANDLE_VALUE) << "the capture takes the handle";
    EXPECT_EQ(Spooled(), "") << "a captured form is not printed";
    // Because the handle is taken over, the test does not close form; it opens the file again by
    // name for reading.
    HANDLE back = CreateFileW(u"C:\\forms\\cap.zfo", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(back, INVALID_HANDLE_VALUE);
    char bytes[64] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(back, bytes, sizeof bytes, &got, nullptr));
    CloseHandle(back);
    EXPECT_GT(got, sizeof header) << "the page follows the header";
    // The string stops at the first zero of the padded header, so the page bytes behind it are not
    // compared.
    EXPECT_EQ(std::string(bytes), "form header");
}

// ---- services the encoder asks of the job control ----

TEST_F(JobControl, PageServicesFollowTheWorkingSettings) {
    auto work = std::make_unique<DevModeWork>();
    const auto settingsOf = [&](SHORT paper, SHORT width, SHORT length, SHORT outPaper) -> const OEMDEV* {
        // One block serves every call and is cleared and filled again, so the returned pointer
        // describes the latest call's settings; an earlier one must not be relied on.
        std::memset(work.get(), 0, sizeof *work);
        OEMDEV& dm = work->DevMode.OEMDev;
        dm.nPaperSize = paper;
        dm.sizPaper = {width, length};
        dm.nOutPaperSize = outPaper;
        dm.rcMargin = {10, 20, 30, 40};
        dm.nResoH = dm.nResoV = 600;
        return &dm;
    };
    const auto expected = [&](BYTE orientation) {
        // Builds the expected value from Rdr_PageGeometry on the same block. The right and bottom
        // edges are sums, left plus printable width and top plus printable height, since the
        // result wants edges and not sizes.
        PageGeometry g;
        BYTE scratch[16];
        Rdr_PageGeometry(&g, scratch, work.get(), orientation);
        return RdrPaperGeometry{g.nPaperWidth,
                                g.nPaperHeight,
                                g.nPrintableWidth,
                                g.nPrintableHeight,
                                g.nPaperWidthPx,
                                g.nPaperHeightPx,
                                g.nLeftPx + g.nPrintableWidthPx,
                                g.nTopPx + g.nPrintableHeightPx,
                                g.nLeftPx,
                                g.nTopPx};
    };

    // The paper geometry is the page geometry's, with an output paper 357 that the model does not offer
    // printing on the model's default paper (A4).
    struct Case {
        const char* what;
        SHORT paper, width, length, outPaper;
        BYTE orientation;
        SHORT printedPaper, printedWidth, printedLength;
    } cases[] = {
        {"A4 portrait", 9, 2100, 2970, 356, 1, 9, 2100, 2970},
        {"A4 landscape", 9, 2100, 2970, 356, 2, 9, 2100, 2970},
        {"357 with an offered paper keeps it", 9, 2100, 2970, 357, 1, 9, 2100, 2970},
        {"357 with A3, not offered: default paper", 8, 2970, 4200, 357, 1, 9, 2100, 2970},
        {"357 with Letter, not offered, landscape: default paper", 1, 2159, 2794, 357, 2, 9, 2100, 2970},
        {"357 with a user size keeps it", 512, 1500, 2500, 357, 1, 512, 1500, 2500},
        {"357 with a form keeps it", 0x1003, 1800, 2600, 357, 1, 0x1003, 1800, 2600},
        {"A3 without 357 keeps it", 8, 2970, 4200, 356, 1, 8, 2970, 4200},
    };
    for (const Case& c : cases) {
        // Order matters: the expectation is computed with the printed paper in the block, then the
        // block is refilled with the paper asked for. For A3 with 357 the block first holds A4,
        // 2100 x 2970.
        settingsOf(c.printedPaper, c.printedWidth, c.printedLength, c.outPaper);
        const RdrPaperGeometry want = expected(c.orientation);
        RdrPaperGeometry got;
        std::memset(&got, 0xee, sizeof got);
        Rdr_PagePaperGeometry(&got, settingsOf(c.paper, c.width, c.length, c.outPaper), c.orientation);
        // The ten values are compared as one run of LONGs, so the members must be LONG and lie in
        // a row from paperWidth.
        const LONG* g = &got.paperWidth;
        const LONG* w = &want.paperWidth;
        for (int i = 0; i < 10; ++i) EXPECT_EQ(g[i], w[i]) << c.what << ", value " << i;
    }
    RdrPaperGeometry portrait, landscape;
    Rdr_PagePaperGeometry(&portrait, settingsOf(9, 2100, 2970, 356), 1);
    Rdr_PagePaperGeometry(&landscape, settingsOf(9, 2100, 2970, 356), 2);
    // Sizes are tenths of a millimetre: 2100 / 254 * 600 = 4960.6, cut to 4960. Landscape swaps
    // the sides, so its length in pixels is the portrait width.
    EXPECT_EQ(portrait.paperWidth, 2100);
    EXPECT_EQ(portrait.paperLength, 2970);
    EXPECT_EQ(landscape.paperWidth, 2970);
    EXPECT_EQ(landscape.paperLengthPx, portrait.paperWidthPx);
    EXPECT_EQ(portrait.paperWidthPx, 4960) << "A4 at 600 dpi";
    EXPECT_GT(portrait.printableRightPx, portrait.marginLeftPx);
    EXPECT_LE(portrait.printableRightPx, portrait.paperWidthPx);
    RdrPaperGeometry none;
    std::memset(&none, 0xee, sizeof none);
    Rdr_PagePaperGeometry(&none, nullptr, 1);
    EXPECT_EQ(none.paperWidth, 0) << "no settings, no geometry";
    EXPECT_EQ(none.marginTopPx, 0);

    // A held page is replayed with its saved settings applied to the working settings; the page's
    // parameters then are exactly the saved ones, every member included.
    RDR_PDEV* pdev = Manual();
    OEMDEV& dm = *Rdr_OemDev(pdev);
    dm.nPaperSize = 8;
    dm.sizPaper = {2970, 4200};
    dm.nOutPaperSize = 9;
    dm.nMediaType = 3;
    dm.nDefaultSource = 258;
    dm.nOrientation = 2;
    dm.nScale = 71;
    dm.nBindingUp = 12;
    dm.nDuplex = 2;
    dm.bRotate180 = 1;
    dm.bWmk = 1;
    std::strcpy(dm.WmkInfo.szKey, "WM_007");
    dm.nNumberingStartNum = 40;
    dm.nPageStampStartNum = 9;
    PageSettings saved;
    // The structure is cleared first because it is compared byte by byte below; bytes that the
    // fill does not write must be equal in all three.
    std::memset(&saved, 0, sizeof saved);
    Rdr_FillPageParams(pdev, &saved);
    EXPECT_EQ(saved.nPaperSize, 8);
    EXPECT_EQ(saved.nOrientation, 2);
    EXPECT_EQ(saved.nDuplex, 2);
    EXPECT_EQ(saved.nBindingUp, 12);
    EXPECT_STREQ(saved.WmkInfo.szKey, "WM_007");
    EXPECT_EQ(saved.nPageStampStartNum, 9);
    // Moving the settings away from the saved ones gives the replay something to prove: without
    // Rdr_ApplyPageSettings the comparison would still differ, as the check of later shows.
    FillCompiledOemDevDefaults(&dm);  // the job moved on to other settings
    PageSettings later;
    std::memset(&later, 0, sizeof later);
    Rdr_FillPageParams(pdev, &later);
    EXPECT_NE(std::memcmp(&later, &saved, 514), 0) << "the page's parameters follow the working settings";
    Rdr_ApplyPageSettings(&dm, &saved);
    PageSettings replayed;
    std::memset(&replayed, 0, sizeof replayed);
    Rdr_FillPageParams(pdev, &replayed);
    EXPECT_EQ(std::memcmp(&replayed, &saved, 514), 0) << "the replayed page takes every saved member";

    // The reduction: 100 % for a plain job; a 2-up job of A3 pages on A4 sheets fits A3 onto A4.
    FillCompiledOemDevDefaults(&dm);
    // A plain job gives 100 although the papers differ. With 2-up, A4 over A3 is 2100 / 2970 =
    // 0.707, answered as 71. 356 as output paper stands for the document's own size and brings 100
    // back.
    dm.nPaperSize = 8;
    dm.sizPaper = {2970, 4200};
    dm.nOutPaperSize = 9;
    dm.bNup = 0;
    EXPECT_EQ(Rdr_ReductionPercent(pdev), 100) << "plain job";
    dm.bNup = 1;
    dm.nNup = 2;
    EXPECT_EQ(Rdr_ReductionPercent(pdev), 71) << "2-up, A3 onto A4";
    dm.nOutPaperSize = 356;
    EXPECT_EQ(Rdr_ReductionPercent(pdev), 100) << "2-up on the document's own paper";
    EXPECT_EQ(Rdr_ReductionPercent(nullptr), 100);

    // The binding test: the model's feed answer for the page, never for a booklet.
    PageSettings page;
    std::memset(&page, 0, sizeof page);
    page.nPaperSize = 9;
    page.nOutPaperSize = 356;
    page.nBinding = 0;  // an edge the model binds on in either orientation
    // The first argument is the booklet flag: with it the answer is 0 in both orientations, and
    // with no settings at all it is 0 too.
    for (BYTE orientation : {BYTE{1}, BYTE{2}}) {
        EXPECT_EQ(Rdr_BindingTest(FALSE, orientation, &page), 1) << "orientation " << int(orientation);
        EXPECT_EQ(Rdr_BindingTest(TRUE, orientation, &page), 0) << "booklet, orientation " << int(orientation);
    }
    EXPECT_EQ(Rdr_BindingTest(FALSE, 1, nullptr), 0);
}
