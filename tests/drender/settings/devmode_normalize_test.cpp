// The application's standard DEVMODE fields onto the job's private settings: the binding position
// against orientation and duplex (side and top positions, the automatic one resolved by the paper's
// feed, the eight-position scheme), copies, the paper checks with the zoom, the resolution and its
// 32,767-dot limit, and the standard fields written back (dmDuplex, dmColor, dmFormName).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "devmode_normalize.h"
#include "job_settings.h"
#include "model_data.h"
#include "model_lookups.h"
#include "oemdev.h"
#include "pjl_fixture.h"
#include "user_registry.h"
#include "win/registry.h"

namespace {

// Papers: A4 and A5 without a feed flag, A3 with one, a 6,936-long banner (2,970 x 6,936 is 32,769
// dots long at 1,200 dpi) and the custom entry. Resolutions in list order: 1200 x 1200, 1200 x 600,
// 600 x 600. User paper: the first range up to 3,200 wide, the large range 3,201 to 3,302 wide.
std::string NormalizeModel(const std::string& features, const std::string& devInfo) {
    const std::string data = zt::SourceDir() + "/data/";
    return "include \"" + data + "kinds.zpds\"\n" + "settings FeatureSetting\n" + features + "\nend\n" +
           "settings DevInfo\n" + devInfo + "\nend\n" + R"(
key Copies
  range min=1 max=999 default=1
end
key PaperSize paper
  default A4
  item name=A4 text="A4" code=9 width=2100 length=2970 margins=[50 50 50 50] area_switch=1
  item name=A3 text="A3" code=8 width=2970 length=4200 margins=[50 50 50 50] area_switch=1 feed_dir=1
  item name=A5 text="A5 with a display name longer than thirty-one" code=11 width=1480 length=2100
  item name=Banner text="Banner" code=300 width=2970 length=6936
  item name=UserPaper text="Custom" code=256 width=889 length=1270 max_width=7000 max_length=13000 margins=[40 40 40 40] area_switch=1
end
key UserPaper_Width
  range min=889 max=3200 default=2100
end
key UserPaper_Length
  range min=1270 max=4880 default=2970
end
key UserLargePaper_Width
  range min=3201 max=3302 default=3302 min2=3201 max2=3302
end
key UserLargePaper_Length
  range min=1820 max=4880 default=4880 min2=1820 max2=4880
end
key Resolution resolution
  default R1200
  item name=R1200 text="1200" reso_h=1200 reso_v=1200 reso_hv=1697 bits=24
  item name=R1200x600 text="1200 x 600" reso_h=1200 reso_v=600 reso_hv=1341 bits=1
  item name=R600 text="600" reso_h=600 reso_v=600 reso_hv=848 bits=1
end
key MediaType option
  default Plain
  item name=Plain text="Plain" value=1
  item name=Heavy text="Heavy" value=4
end
key InTray option
  default InTray1
  item name=InTray1 text="Tray 1" value=257 word24=1
  item name=InTray2 text="Tray 2" value=258 word24=1
end
)";
}

class Normalize : public pt::PjlTest {
protected:
    void SetUp() override {
        PjlTest::SetUp();
        Load("", "  dmColor = DMCOLOR_COLOR");
    }
    void Load(const std::string& features, const std::string& devInfo = "") {
        while (Rdr_ModelRefCount() > 0) Rdr_ReleaseModelData();
        const std::string dir = zt::ScratchDir("normalize-model") + "/";
        pt::CompileTo(NormalizeModel(features, devInfo), dir + "model.zpds", dir + "ZELTOR_D.ZPD");
        const std::u16string wide(dir.begin(), dir.end());
        ASSERT_TRUE(Rdr_LoadModelDataFrom(wide.c_str()));
    }

    // A job on A4 portrait, one-sided, automatic binding, at 1,200 dpi, its output the original's.
    static std::unique_ptr<DevModeWork> Job() {
        auto w = std::make_unique<DevModeWork>();
        std::memset(w.get(), 0, sizeof *w);
        DEVMODEW& d = w->DevMode.dmPublic;
        d.dmSpecVersion = 0x0401;
        d.dmSize = sizeof(DEVMODEW);
        d.dmDriverExtra = DRIVERDEVMODE_EXTRA;
        OEMDEV& s = w->DevMode.OEMDev;
        FillCompiledOemDevDefaults(&s);
        s.nOrientation = 1;
        s.nPaperSize = 9;
        s.sizPaper = {2100, 2970};
        s.nOutPaperSize = 356;
        s.bScaleAuto = 0;
        s.nScale = 100;
        s.nDuplex = 1;
        s.bMusenToji = 0;
        s.nBinding = 14;
        s.bNup = 0;
        s.nNup = 0;
        s.bLayout = 0;
        s.nLayoutMode = 0;
        s.bCollate = 0;
        s.byResolution = 0;
        s.nResoH = s.nResoV = 1200;
        s.nResoHV = 1697;
        s.nBitsPixel = 24;
        return w;
    }
    static DEVMODEW App(DWORD fields) {
        DEVMODEW a;
        std::memset(&a, 0, sizeof a);
        a.dmSpecVersion = 0x0401;
        a.dmSize = sizeof(DEVMODEW);
        a.dmFields = fields;
        return a;
    }
    void Run(DevModeWork& w, const DEVMODEW* app) {
        ASSERT_TRUE(Rdr_NormalizeDevMode(&w.DevMode, app, printer, pt::kPrinterName));
    }
};

// ---- binding flips ----

TEST(BindingFlips, SideAndTopPositionsTurnWithTheOrientation) {
    struct Case {
        BYTE nup;          // nNup with bNup on; 0 for none
        LONG orientation;  // 1 portrait, 2 landscape
        BYTE before, after;
    } cases[] = {
        {0, 1, 17, 15}, {0, 1, 15, 15}, {0, 1, 16, 16}, {0, 2, 15, 17}, {0, 2, 16, 17},
        {0, 2, 17, 17}, {1, 1, 15, 17}, {1, 1, 16, 17}, {1, 2, 17, 15}, {3, 1, 17, 17},  // 2-up and 4-up turn the sheet
        {2, 1, 17, 15}, {5, 2, 15, 17},                                                  // kinds that leave it
        {6, 1, 17, 17}, {7, 1, 17, 15},                                                  // 6 changes nothing, 7 is none
        {0, 1, 14, 14}, {0, 3, 17, 17},
    };
    for (const Case& c : cases) {
        OEMDEV s{};
        s.bNup = c.nup != 0;
        s.nNup = c.nup;
        s.nBinding = c.before;
        EXPECT_EQ(Rdr_AdjustBindingForApp(&s, c.orientation), c.before != c.after)
            << int(c.nup) << "/" << c.orientation;
        EXPECT_EQ(s.nBinding, c.after) << int(c.nup) << "/" << c.orientation << "/" << int(c.before);
        s.nBinding = c.before;
        s.nOrientation = static_cast<BYTE>(c.orientation);
        Rdr_AdjustBindingForDocument(&s);
        EXPECT_EQ(s.nBinding, c.after) << "document " << int(c.nup) << "/" << c.orientation;
    }
}

// ---- duplex and binding through the application's DEVMODE ----

TEST_F(Normalize, AutomaticBindingResolvedByThePapersFeedForTwoSided) {
    struct Case {
        const char* what;
        SHORT paper;
        BYTE orientation;
        short duplex;  // the application's dmDuplex
        BYTE nup, layout;
        BYTE binding;  // the result
    } cases[] = {
        // No N-up, no combination: a long-edge flip binds at the side, a short-edge flip at the top.
        {"A4 short edge", 9, 1, 3, 0, 0, 17},
        {"A4 long edge stays automatic", 9, 1, 2, 0, 0, 14},
        {"A3 (fed the other way) long edge", 8, 1, 2, 0, 0, 15},
        {"A3 short edge stays automatic", 8, 1, 3, 0, 0, 14},
        {"A4 landscape short edge", 9, 2, 3, 0, 0, 15},
        {"A3 landscape long edge", 8, 2, 2, 0, 0, 17},
        // 2-up turns the sheet, a combination turns it back: the other rule.
        {"2-up short edge", 9, 1, 3, 1, 0, 15},
        {"combination short edge", 9, 1, 3, 0, 1, 15},
        {"2-up and combination", 9, 1, 3, 1, 1, 17},
        {"N-up kind 6", 9, 1, 3, 6, 0, 14},
    };
    for (const Case& c : cases) {
        auto w = Job();
        OEMDEV& s = w->DevMode.OEMDev;
        s.nPaperSize = c.paper;
        s.nOrientation = c.orientation;
        s.bNup = c.nup != 0;
        s.nNup = c.nup;
        s.bLayout = c.layout;
        s.nLayoutMode = 1;
        DEVMODEW app = App(DM_DUPLEX | DM_ORIENTATION);
        app.dmOrientation = c.orientation;
        app.dmDuplex = c.duplex;
        Run(*w, &app);
        EXPECT_EQ(s.nDuplex, 2) << c.what;
        EXPECT_EQ(s.nBinding, c.binding) << c.what;
    }
}

TEST_F(Normalize, FixedBindingAndOneSidedKeepThePosition) {
    for (short duplex : {1, 3}) {
        auto w = Job();
        OEMDEV& s = w->DevMode.OEMDev;
        s.nBinding = duplex == 1 ? 14 : 15;
        DEVMODEW app = App(DM_DUPLEX);
        app.dmOrientation = 1;
        app.dmDuplex = duplex;
        Run(*w, &app);
        EXPECT_EQ(s.nDuplex, duplex == 1 ? 1 : 2);
        EXPECT_EQ(s.nBinding, duplex == 1 ? 14 : 15);
    }
}

TEST_F(Normalize, EightPositionSchemeTakesThePairOfTheDuplexKind) {
    Load("  BindingEdge = 4Bind");
    struct Case {
        short duplex;
        BYTE orientation, nup, before, after;
    } cases[] = {
        {2, 1, 0, 5, 0}, {2, 1, 0, 1, 1},  // long edge, portrait: pair 0, 1
        {2, 2, 0, 0, 2}, {2, 2, 0, 3, 3},  // long edge, landscape: pair 2, 3
        {3, 1, 0, 0, 6}, {3, 1, 0, 7, 7},  // short edge, portrait: pair 6, 7
        {3, 2, 0, 6, 4}, {3, 2, 0, 5, 5},  // short edge, landscape: pair 4, 5
        {2, 1, 1, 0, 2}, {3, 2, 3, 4, 6},  // 2-up and 4-up swap portrait and landscape
        {2, 1, 6, 5, 5}, {2, 1, 8, 5, 0},  // kind 6 changes nothing, 8 counts as none
        {1, 1, 0, 5, 5},                   // one-sided: the position stays
    };
    for (const Case& c : cases) {
        auto w = Job();
        OEMDEV& s = w->DevMode.OEMDev;
        s.nOrientation = c.orientation;
        s.bNup = c.nup != 0;
        s.nNup = c.nup;
        s.nBinding = c.before;
        DEVMODEW app = App(DM_DUPLEX);
        app.dmDuplex = c.duplex;
        Run(*w, &app);
        EXPECT_EQ(s.nBinding, c.after) << c.duplex << "/" << int(c.orientation) << "/" << int(c.nup) << "/"
                                       << int(c.before);
        EXPECT_EQ(s.nDuplex, c.duplex == 1 ? 1 : 2);
    }
}

TEST_F(Normalize, DmDuplexOfEachEightPosition) {
    Load("  BindingEdge = 4Bind");
    for (BYTE position = 0; position < 8; ++position) {
        auto w = Job();
        OEMDEV& s = w->DevMode.OEMDev;
        w->DevMode.dmPublic.dmFields = DM_DUPLEX;
        s.nDuplex = 2;
        s.nBinding = position;
        ASSERT_TRUE(Rdr_UpdatePublicFields(&w->DevMode, printer, pt::kPrinterName));
        EXPECT_EQ(w->DevMode.dmPublic.dmDuplex, position < 4 ? 2 : 3) << int(position);
    }
    struct Case {
        BYTE duplex, musen;
        short expected;
    } others[] = {{1, 0, 1}, {3, 0, 2}, {4, 0, 2}, {0, 1, 1}};  // adhesive binding counts for nothing here
    for (const Case& c : others) {
        auto w = Job();
        w->DevMode.dmPublic.dmFields = DM_DUPLEX;
        w->DevMode.dmPublic.dmDuplex = 7;
        w->DevMode.OEMDev.nDuplex = c.duplex;
        w->DevMode.OEMDev.bMusenToji = c.musen;
        ASSERT_TRUE(Rdr_UpdatePublicFields(&w->DevMode, printer, pt::kPrinterName));
        EXPECT_EQ(w->DevMode.dmPublic.dmDuplex, c.expected) << int(c.duplex);
    }
}

TEST_F(Normalize, DmDuplexFromTheSettings) {
    Load("  AdhesiveBind = Enable");
    struct Case {
        BYTE duplex, musen, binding;
        DWORD fields;
        short expected;  // 7: left as it was
    } cases[] = {
        {1, 0, 15, DM_DUPLEX, 1}, {3, 0, 15, DM_DUPLEX, 2},
        {0, 1, 15, DM_DUPLEX, 2}, {2, 0, 15, DM_DUPLEX, 2},  // a side binding on a portrait sheet: long-edge flip
        {2, 0, 17, DM_DUPLEX, 3},                            // the top: short-edge flip
        {2, 0, 14, DM_DUPLEX, 2},                            // automatic on A4 portrait resolves to the side
        {0, 0, 15, DM_DUPLEX, 7},                            // no duplex setting
        {1, 0, 15, 0, 7},                                    // the record does not name dmDuplex
    };
    for (const Case& c : cases) {
        auto w = Job();
        OEMDEV& s = w->DevMode.OEMDev;
        w->DevMode.dmPublic.dmFields = c.fields;
        w->DevMode.dmPublic.dmDuplex = 7;
        s.nDuplex = c.duplex;
        s.bMusenToji = c.musen;
        s.nBinding = c.binding;
        ASSERT_TRUE(Rdr_UpdatePublicFields(&w->DevMode, printer, pt::kPrinterName));
        EXPECT_EQ(w->DevMode.dmPublic.dmDuplex, c.expected) << int(c.duplex) << "/" << int(c.binding);
    }
}

TEST_F(Normalize, BookletsAndAdhesiveBindingOfTheDriver) {
    struct Case {
        const char* what;
        const char* features;
        BYTE duplex, musen;
        short asked;
        BYTE duplexAfter, bindingAfter;
    } cases[] = {
        {"driver booklet, one-sided asked", "", 3, 0, 1, 1, 15},
        {"driver booklet, two-sided asked: flipped", "", 3, 0, 2, 3, 17},
        {"device booklet: untouched", "  BookletPrint = Driver", 4, 0, 1, 4, 15},
        {"adhesive binding, two-sided", "  AdhesiveBind = Enable", 2, 1, 3, 2, 17},
        {"adhesive binding, one-sided", "  AdhesiveBind = Enable", 2, 1, 1, 1, 15},
    };
    for (const Case& c : cases) {
        Load(c.features);
        auto w = Job();
        OEMDEV& s = w->DevMode.OEMDev;
        s.nDuplex = c.duplex;
        s.bMusenToji = c.musen;
        s.nBinding = 15;
        DEVMODEW app = App(DM_DUPLEX);
        app.dmOrientation = 2;  // the application's landscape turns the side binding to the top
        app.dmDuplex = c.asked;
        Run(*w, &app);
        EXPECT_EQ(s.nDuplex, c.duplexAfter) << c.what;
        EXPECT_EQ(s.nBinding, c.bindingAfter) << c.what;
    }
}

// The spreadsheet program's jobs keep their duplex when the user switched the rule on; a driver
// booklet then follows the document's orientation.
TEST_F(Normalize, SpreadsheetRuleUsesTheDocumentsOrientation) {
    HKEY key = nullptr;
    const std::u16string path =
        u"Software\\" + std::u16string(Rdr_VendorName()) + u"\\ZELTOR TL8810 PCL XL\\" + pt::kPrinterName;
    ASSERT_EQ(Rdr_OpenUserRegistryKey(0, TRUE, path.c_str(), &key), ERROR_SUCCESS);
    DWORD rule = 1;
    ASSERT_EQ(RegSetValueExW(key, u"ExcelJobCtrl", 0, REG_DWORD, reinterpret_cast<BYTE*>(&rule), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    auto w = Job();
    OEMDEV& s = w->DevMode.OEMDev;
    PutWide(&s.szHostModule, sizeof s.szHostModule, u"Excel.exe");
    s.nDuplex = 3;
    s.nOrientation = 2;
    s.nBinding = 15;
    DEVMODEW app = App(DM_DUPLEX);
    app.dmOrientation = 1;
    app.dmDuplex = 1;  // would turn the booklet off
    Run(*w, &app);
    EXPECT_EQ(s.nDuplex, 3);
    EXPECT_EQ(s.nBinding, 17);
}

// ---- copies, media, tray, resolution ----

TEST_F(Normalize, CopiesWithinTheModelsMaximum) {
    struct Case {
        short copies;
        BYTE collate;
        WORD expected;
    } cases[] = {{0, 0, 1}, {0, 1, 1}, {7, 0, 7}, {999, 0, 999}, {1000, 0, 1}, {1000, 1, 999}, {-5, 1, 1}};
    for (const Case& c : cases) {
        auto w = Job();
        w->DevMode.OEMDev.bCollate = c.collate;
        DEVMODEW app = App(DM_COPIES | DM_COLLATE);
        app.dmCopies = c.copies;
        app.dmCollate = 1;  // applied after the copies: the count above used the collation before it
        Run(*w, &app);
        EXPECT_EQ(w->DevMode.OEMDev.nCopies, c.expected) << c.copies << "/" << int(c.collate);
        EXPECT_EQ(w->DevMode.dmPublic.dmCopies, static_cast<short>(c.expected));
        EXPECT_EQ(w->DevMode.OEMDev.bCollate, 1);
    }
}

TEST_F(Normalize, FieldsOutsideTheModelsListsLeaveTheSettings) {
    auto w = Job();
    OEMDEV& s = w->DevMode.OEMDev;
    s.nMediaType = 1;
    s.nDefaultSource = 257;
    DEVMODEW app = App(DM_MEDIATYPE | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_ORIENTATION);
    app.dmMediaType = 9;
    app.dmDefaultSource = 999;
    app.dmPrintQuality = 700;
    app.dmYResolution = 700;
    app.dmOrientation = 3;
    Run(*w, &app);
    EXPECT_EQ(s.nMediaType, 1);
    EXPECT_EQ(s.nDefaultSource, 257);
    EXPECT_EQ(s.nResoH, 1200);
    EXPECT_EQ(s.nOrientation, 1);

    app.dmMediaType = 4;
    app.dmDefaultSource = 258;
    app.dmPrintQuality = 600;
    app.dmYResolution = 600;
    Run(*w, &app);
    EXPECT_EQ(s.nMediaType, 4);
    EXPECT_EQ(s.nDefaultSource, 258);
    EXPECT_EQ(s.nResoH, 600);
    EXPECT_EQ(s.nResoV, 600);
    EXPECT_EQ(s.nResoHV, 848);
    EXPECT_EQ(s.byResolution, 2);  // the code the job header names
    EXPECT_EQ(s.nBitsPixel, 24);   // not one of the values the application's resolution sets
    EXPECT_EQ(w->DevMode.dmPublic.dmPrintQuality, 600);
    EXPECT_EQ(w->DevMode.dmPublic.dmMediaType, 4u);
}

// An application's record is read only as far as its dmSize says it holds.
TEST_F(Normalize, ShortApplicationRecordNamesOnlyTheFieldsItHolds) {
    struct Case {
        WORD size;
        BYTE orientation;
        WORD copies;
    } cases[] = {
        {sizeof(DEVMODEW), 2, 5},
        {offsetof(DEVMODEW, dmCopies), 2, 3},      // the orientation, not the copies
        {offsetof(DEVMODEW, dmFields) + 2, 1, 3},  // not even dmFields
    };
    for (const Case& c : cases) {
        auto w = Job();
        w->DevMode.OEMDev.nCopies = 3;
        DEVMODEW app = App(DM_ORIENTATION | DM_COPIES);
        app.dmSize = c.size;
        app.dmOrientation = 2;
        app.dmCopies = 5;
        Run(*w, &app);
        EXPECT_EQ(w->DevMode.OEMDev.nOrientation, c.orientation) << c.size;
        EXPECT_EQ(w->DevMode.OEMDev.nCopies, c.copies) << c.size;
    }
}

// ---- paper ----

TEST_F(Normalize, PaperOfTheApplication) {
    struct Case {
        const char* what;
        short code, width, length;
        SHORT paper, paperWidth, paperLength, marginLeft;
    } cases[] = {
        {"table paper", 8, 0, 0, 8, 2970, 4200, 50},
        {"custom size: the application's", 256, 1500, 2500, 256, 1500, 2500, 40},
        {"unknown code", 77, 0, 0, 9, 2100, 2970, 7},
        {"spooler form without the procedure library", 0x1001, 0, 0, 9, 2100, 2970, 7},
    };
    for (const Case& c : cases) {
        auto w = Job();
        OEMDEV& s = w->DevMode.OEMDev;
        s.rcMargin.left = 7;
        DEVMODEW app = App(DM_PAPERSIZE);
        app.dmPaperSize = c.code;
        app.dmPaperWidth = c.width;
        app.dmPaperLength = c.length;
        Run(*w, &app);
        EXPECT_EQ(s.nPaperSize, c.paper) << c.what;
        EXPECT_EQ(s.sizPaper.cx, c.paperWidth) << c.what;
        EXPECT_EQ(s.sizPaper.cy, c.paperLength) << c.what;
        EXPECT_EQ(s.rcMargin.left, c.marginLeft) << c.what;
        EXPECT_EQ(w->DevMode.dmPublic.dmPaperSize, c.paper) << c.what;
        EXPECT_EQ(w->DevMode.dmPublic.dmPaperWidth, c.paperWidth) << c.what;
    }
    // The same custom code again still takes the application's size.
    auto w = Job();
    w->DevMode.OEMDev.nPaperSize = 256;
    DEVMODEW app = App(DM_PAPERSIZE);
    app.dmPaperSize = 256;
    app.dmPaperWidth = 1234;
    app.dmPaperLength = 2345;
    Run(*w, &app);
    EXPECT_EQ(w->DevMode.OEMDev.sizPaper.cx, 1234);
}

// A paper the model does not offer, printed on the original's size, goes out on the default paper,
// zoomed to fit when the job fits to the output paper.
TEST_F(Normalize, PaperChecksMoveTheOutputToTheDefaultPaper) {
    Load("  UseLargeCustomPaper = Enable");
    struct Case {
        const char* what;
        SHORT paper, width, length, outSize;
        BYTE fit;
        SHORT outAfter, outWidth, scale;
    } cases[] = {
        // 3,300 x 4,800 lies in the large range only; less the custom margins 3,220 x 4,720 against
        // A4's 2,000 x 2,870: the length gives 61 %.
        {"large custom size, fit", 256, 3300, 4800, 357, 1, 9, 2100, 61},
        {"large custom size, no fit", 256, 3300, 4800, 358, 0, 9, 2100, 100},
        {"output size of its own", 256, 3300, 4800, 356, 1, 356, 0, 100},
        {"custom size of the first range", 256, 2000, 2800, 357, 1, 357, 0, 100},
        {"table paper", 8, 2970, 4200, 357, 1, 357, 0, 100},
        {"unknown paper: no size to fit", 77, 2100, 2970, 358, 1, 9, 2100, 100},
    };
    for (const Case& c : cases) {
        auto w = Job();
        OEMDEV& s = w->DevMode.OEMDev;
        s.nPaperSize = c.paper;
        s.sizPaper = {c.width, c.length};
        s.nOutPaperSize = c.outSize;
        s.sizOutPaper = {0, 0};
        s.bScaleAuto = c.fit;
        Run(*w, nullptr);
        EXPECT_EQ(s.nOutPaperSize, c.outAfter) << c.what;
        EXPECT_EQ(s.sizOutPaper.cx, c.outWidth) << c.what;
        EXPECT_EQ(s.nScale, c.scale) << c.what;
    }
    // Without the large range the same size is a custom size like any other.
    Load("");
    auto w = Job();
    OEMDEV& s = w->DevMode.OEMDev;
    s.nPaperSize = 256;
    s.sizPaper = {3300, 4800};
    s.nOutPaperSize = 357;
    Run(*w, nullptr);
    EXPECT_EQ(s.nOutPaperSize, 357);
}

TEST_F(Normalize, FitZoomOfThePrintableAreas) {
    auto w = Job();
    OEMDEV& s = w->DevMode.OEMDev;
    // A4 less 50 on each side is 2,000 x 2,870; a user output paper of 1,080 x 1,515 less the custom
    // entry's 40 on each side is half that.
    s.nOutPaperSize = 512;
    s.sizOutPaper = {1080, 1515};
    EXPECT_TRUE(Rdr_FitZoomPercent(&s));
    EXPECT_EQ(s.nScale, 50);
    EXPECT_FALSE(Rdr_FitZoomPercent(&s));  // unchanged
    // A booklet made by the driver: its folded size, 757 x 1,080, taken whole.
    s.nDuplex = 3;
    EXPECT_TRUE(Rdr_FitZoomPercent(&s));
    EXPECT_EQ(s.nScale, 38);
    // A job paper with nothing printable gives no zoom.
    s.nPaperSize = 256;
    s.sizPaper = {80, 80};
    s.nScale = 100;
    EXPECT_FALSE(Rdr_FitZoomPercent(&s));
    EXPECT_EQ(s.nScale, 100);
}

// ---- the 16-bit dot counts of the stream ----

TEST_F(Normalize, PageLargerThan32767DotsTakesTheFirstResolutionThatFits) {
    struct Case {
        const char* what;
        SHORT paper, width, length;
        BYTE resolution;  // the code in force before
        BYTE code;        // the code after
        SHORT h, v, bits;
    } cases[] = {
        {"6,935 long: 32,764 dots", 256, 2970, 6935, 0, 0, 1200, 1200, 24},
        {"6,936 long: 32,769 dots", 256, 2970, 6936, 0, 1, 1200, 600, 1},
        {"6,936 wide", 256, 6936, 2970, 0, 2, 600, 600, 1},
        {"banner of the table", 300, 2970, 6936, 0, 1, 1200, 600, 1},
        {"fits at 600 already", 256, 2970, 6936, 2, 2, 600, 600, 24},
        {"fits nowhere", 256, 32000, 32000, 0, 0, 1200, 1200, 24},
    };
    for (const Case& c : cases) {
        auto w = Job();
        OEMDEV& s = w->DevMode.OEMDev;
        s.nPaperSize = c.paper;
        s.sizPaper = {c.width, c.length};
        s.byResolution = c.resolution;
        s.nResoH = s.nResoV = c.resolution == 2 ? 600 : 1200;
        s.nBitsPixel = 24;
        Run(*w, nullptr);
        EXPECT_EQ(s.byResolution, c.code) << c.what;
        EXPECT_EQ(s.nResoH, c.h) << c.what;
        EXPECT_EQ(s.nResoV, c.v) << c.what;
        EXPECT_EQ(s.nBitsPixel, c.bits) << c.what;
        EXPECT_EQ(w->DevMode.dmPublic.dmYResolution, c.v) << c.what;
    }
}

// ---- standard fields written back ----

TEST_F(Normalize, ColourAndFormNameWrittenBack) {
    struct Model {
        const char* devInfo;
        short color;
    } models[] = {{"  dmColor = DMCOLOR_COLOR", DMCOLOR_COLOR},
                  {"  dmColor = DMCOLOR_MONOCHROME", DMCOLOR_MONOCHROME},
                  {"", DMCOLOR_COLOR}};
    for (const Model& model : models) {
        Load("", model.devInfo);
        auto w = Job();
        ASSERT_TRUE(Rdr_UpdatePublicFields(&w->DevMode, printer, pt::kPrinterName));
        EXPECT_EQ(w->DevMode.dmPublic.dmColor, model.color) << model.devInfo;
    }
    while (Rdr_ModelRefCount() > 0) Rdr_ReleaseModelData();
    auto none = Job();
    ASSERT_TRUE(Rdr_UpdatePublicFields(&none->DevMode, printer, u"Office, second floor"));
    EXPECT_EQ(none->DevMode.dmPublic.dmColor, DMCOLOR_COLOR);
    EXPECT_EQ(std::u16string(none->DevMode.dmPublic.dmDeviceName), u"Office");
    Load("");

    struct Paper {
        SHORT code;
        const char16_t* name;  // null: left as it was
    } papers[] = {{9, u"A4"}, {11, u"A5 with a display name longer t"}, {512, nullptr}};
    for (const Paper& p : papers) {
        auto w = Job();
        PutWide(w->DevMode.dmPublic.dmFormName, sizeof w->DevMode.dmPublic.dmFormName, u"Before");
        w->DevMode.OEMDev.nPaperSize = p.code;
        ASSERT_TRUE(Rdr_UpdatePublicFields(&w->DevMode, printer, pt::kPrinterName));
        const DEVMODEW& d = w->DevMode.dmPublic;
        EXPECT_EQ(std::u16string(d.dmFormName), p.name ? p.name : u"Before") << p.code;
        EXPECT_EQ(d.dmFormName[CCHFORMNAME - 1], 0);
        EXPECT_EQ(d.dmScale, 100);
        EXPECT_EQ(d.dmTTOption, 1);
        EXPECT_EQ(d.dmICMMethod, 1u);
        EXPECT_EQ(d.dmICMIntent, 2u);
    }
}

}  // namespace
