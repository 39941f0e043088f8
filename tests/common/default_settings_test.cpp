// The built-in default settings: the OEMDEV image completed from small fixture models (papers,
// output paper, inch conversions, watermark colour, option lists of the user interface, covers,
// binding, copy protection, trays), the font substitution rows with and without the font-resource
// library, damaged files, and the library's own built-in settings from the default model.
#include <functional>
#include <type_traits>

#include "builtin_settings.h"
#include "default_settings.h"
#include "device_options.h"
#include "model_fixture.h"
#include "settings_records.h"
#include "win/codepage.h"
#include "win/kernel.h"
#include "win/modules.h"

namespace {

using mt::Bytes;

// A UTF-16 field of a packed record, by copy.
std::string WideAt(const void* rec, size_t offset, size_t chars) {
    // One zero unit more than the field holds terminates the text even when the field is full.
    std::vector<WCHAR> copy(chars + 1, 0);
    std::memcpy(copy.data(), static_cast<const BYTE*>(rec) + offset, chars * sizeof(WCHAR));
    return mt::Narrow(copy.data());
}
// The length comes from the member's own type, so it follows a change of the record. The const and
// reference parts of the record's type are stripped because offsetof needs the plain struct; the
// member may be a nested path such as WmkInfo.szWmkTitle.
#define WIDE(rec, member)                                                                      \
    WideAt(&(rec), offsetof(std::remove_cv_t<std::remove_reference_t<decltype(rec)>>, member), \
           sizeof((rec).member) / sizeof(WCHAR))

// Two papers, a colour device; each case adds what it is about.
const char* const kBase = R"(
settings DevInfo
  ColorDevice = TRUE
end
key PaperSize paper
  default A4
  item name=A4 text="A4" code=9 width=2100 length=2970 margins=[40 41 42 43]
  item name=Letter text="Letter" code=1 width=2159 length=2794 margins=[42 42 42 42]
end
)";

// An output paper whose size the fixture sets.
const char* const kOutPaperKind = R"(
kind out_paper_sized 324 default-required
  name   str8 @0
  text   wstr @8
  code   s32  @16
  width  s32  @24
  length s32  @28
  text2  wstr @308
end
)";

// The offsets place the fields inside an 80-byte record and have to match where the settings code
// reads them; a field moved here would arrive in the wrong member of WmkInfo.
const char* const kWatermarkKind = R"(
kind wm_item 80
  name  str8 @0
  title wstr @20
  text  wstr @32
  font  wstr @44
  style s32  @48
  size  s32  @52
  color u32  @56
  angle s32  @60
  x     s32  @64
  y     s32  @68
  frame s32  @72
end
)";

// Fixture that turns a small model source into finished defaults. Build compiles the source, opens
// it, loads the option lists, lays the compiled defaults down and then lets the model override
// them. The check runs inside Build because the defaults can point into the model's lists, as
// pBackCoverModes does, so no pointer from them may be kept after it returns.
class DefaultSettings : public mt::ModelTest {
protected:
    using Check = std::function<void(const BuiltInDefaults&, const ModelData&)>;

    // Builds the defaults of base + source and hands them to check while the model is alive.
    void Build(const std::string& source, const Check& check, LPCSTR locale = nullptr, BOOL full = TRUE,
               HMODULE module = nullptr, LPCWSTR fontLibrary = nullptr, bool colourDevice = true) {
        std::string base = kBase;
        // The replacement is made before the case's source is appended, so the first TRUE found is
        // the one of ColorDevice in kBase.
        if (!colourDevice) base.replace(base.find("TRUE"), 4, "FALSE");
        mt::File f = Open(mt::Compile(base + source));
        ASSERT_NE(f, nullptr);
        // The file is declared before the model and is therefore closed after the model has been
        // released.
        mt::Model m(LoadFeatureOptionLists(f.get()));
        ASSERT_NE(m, nullptr);
        auto d = std::make_unique<BuiltInDefaults>();
        // The compiled values have to go in first: whatever the model does not name keeps them,
        // such as the built-in font rows when no library is given. Filling them later would wipe
        // out what the model set.
        FillCompiledDefaults(d.get());
        BuildDefaultSettings(d.get(), f.get(), m.get(), full, locale, module, fontLibrary);
        // Checked for every case before its own check, so a field written after the checksum was
        // computed fails here whichever case wrote it.
        EXPECT_TRUE(OEMDevChecksumMatches(&d->OemDev));
        check(*d, *m);
    }
};

// The cases the defaults are known by, each from a fixture of its own.
TEST_F(DefaultSettings, FieldsFromFixtureModels) {
    // The locale is passed on as a paper name that can replace the model's default paper. The
    // checks get everything through their parameters and capture nothing.
    struct Case {
        const char* what;
        std::string source;
        LPCSTR locale;
        Check check;
    };
    const Case cases[] = {
        {"file's default paper", "", nullptr,
         [](const BuiltInDefaults& d, const ModelData&) {
             // The margins of the A4 item are listed as left, top, right, bottom, and the four
             // different numbers 40 to 43 would show a mix-up.
             const OEMDEV& o = d.OemDev;
             EXPECT_EQ((std::vector<LONG>{o.nPaperSize, o.sizPaper.cx, o.sizPaper.cy, o.rcMargin.left, o.rcMargin.top,
                                          o.rcMargin.right, o.rcMargin.bottom}),
                       (std::vector<LONG>{9, 2100, 2970, 40, 41, 42, 43}));
             // The custom sizes always follow the document paper.
             EXPECT_EQ((std::vector<LONG>{o.sizInUserDefPaperMM.cx, o.sizOutUserDefPaperMM.cy, o.sizServerPaper.cx}),
                       (std::vector<LONG>{2100, 2970, 2100}));
         }},
        {"locale paper, case-blind", "", "letter",
         [](const BuiltInDefaults& d, const ModelData&) {
             // "letter" finds the item named Letter and its code 1. In the next case "B9" matches
             // no item, so the model's default A4 with code 9 stands.
             EXPECT_EQ((std::vector<LONG>{d.OemDev.nPaperSize, d.OemDev.sizPaper.cx}), (std::vector<LONG>{1, 2159}));
         }},
        {"locale paper the model lacks", "", "B9",
         [](const BuiltInDefaults& d, const ModelData&) { EXPECT_EQ(+d.OemDev.nPaperSize, 9); }},
        {"output paper 357 takes the paper's size",
         std::string(kOutPaperKind) + "key OutPaperSize out_paper_sized\n  default NoZoom\n"
                                      "  item name=NoZoom code=357 width=1000 length=1000\nend\n",
         nullptr,
         [](const BuiltInDefaults& d, const ModelData&) {
             // Code 357 makes the item's own 1000 x 1000 irrelevant; the document paper's 2100 x
             // 2970 is used instead.
             EXPECT_EQ((std::vector<LONG>{d.OemDev.nOutPaperSize, d.OemDev.sizOutPaper.cx, d.OemDev.sizOutPaper.cy}),
                       (std::vector<LONG>{357, 2100, 2970}));
         }},
        {"another output paper takes its own size",
         std::string(kOutPaperKind) + "key OutPaperSize out_paper_sized\n  default OutA3\n"
                                      "  item name=OutA3 code=8 width=2970 length=4200\nend\n",
         nullptr,
         [](const BuiltInDefaults& d, const ModelData&) {
             // With code 8 the item's own width and length are kept, although the document paper
             // is still A4.
             EXPECT_EQ((std::vector<LONG>{d.OemDev.nOutPaperSize, d.OemDev.sizOutPaper.cx, d.OemDev.sizOutPaper.cy}),
                       (std::vector<LONG>{8, 2970, 4200}));
         }},
        {"custom size in thousandths of an inch on MFP figures", "settings PaperSizeFigure\n  FigureType = MFP\nend\n",
         nullptr,
         [](const BuiltInDefaults& d, const ModelData&) {
             // Sizes are in 0.1 mm, so 2100 is 210 mm: 210 / 25.4 = 8.2677 inches, stored as 8268
             // thousandths. The length gives 297 / 25.4 = 11.6929, stored as 11693. The per-page
             // block uses the same unit.
             EXPECT_EQ((std::vector<LONG>{d.OemDev.sizInUserDefPaperIN.cx, d.OemDev.sizOutUserDefPaperIN.cy,
                                          d.PerPage.nUserPaperWidthIN}),
                       (std::vector<LONG>{8268, 11693, 8268}));
         }},
        {"custom size in hundredths of an inch otherwise", "", nullptr,
         [](const BuiltInDefaults& d, const ModelData&) {
             // The same paper in hundredths: 826.77 rounds up to 827 and 1169.29 down to 1169.
             // Code that reads these fields has to know the figure type, since the number alone
             // does not tell the unit.
             EXPECT_EQ((std::vector<LONG>{d.OemDev.sizInUserDefPaperIN.cx, d.OemDev.sizInUserDefPaperIN.cy}),
                       (std::vector<LONG>{827, 1169}));
         }},
        {"image shift in 0.1 mm with its inch twin",
         "key ImgShiftPOD_FrontH\n  range min=-30 max=30 default=5\nend\n"
         "key ImgShiftPOD_BackV\n  range min=-30 max=30 default=-3\nend\n"
         "key ImgShiftPOD_FrontI\n  range min=-5 max=5 default=2\nend\n",
         nullptr,
         [](const BuiltInDefaults& d, const ModelData&) {
             // The ranges are in whole millimetres: 5 becomes 50 tenths and 5 / 25.4 = 0.19685
             // inch, stored as 197 thousandths, and 2 becomes 20 and 79. For -3 the exact value is
             // -118.11; the expected -117 is what adding one half and cutting toward zero gives,
             // -118.11 + 0.5 = -117.61. These twins are in thousandths even though this model sets
             // no MFP figure type.
             const OEMDEV& o = d.OemDev;
             EXPECT_EQ((std::vector<LONG>{o.ImgShiftFronSide.nX, o.ImgShiftFronSide.nX_Inch, o.ImgShiftBackSide.nY,
                                          o.ImgShiftBackSide.nY_Inch, o.ImgShiftFronSide.nInterval2,
                                          o.ImgShiftFronSide.nInterval2_Inch}),
                       (std::vector<LONG>{50, 197, -30, -117, 20, 79}));
         }},
        {"ranges, option values and tray codes",
         "key Copies\n  range min=1 max=999 default=3\nend\n"
         "key BindShift_Front\n  range min=0 max=30 default=2\nend\n"
         "key BindShift_Back\n  range min=0 max=30 default=2\nend\n"
         "key InTray option\n  default InTray2\n  item name=InTray1 value=257 word24=1\n"
         "  item name=InTray2 value=258 word24=1\nend\n"
         "key FCoverTray text\n  default FCover_Tray3\n  item name=FCover_Tray3\nend\n"
         "key StapleWidth short_option\n  default W2\n  item name=W1 value=1\n  item name=W2 value=7\nend\n",
         nullptr,
         [](const BuiltInDefaults& d, const ModelData&) {
             // The binding shift of 2 mm is 0.0787 inch, stored as 8 hundredths, and bBindingSame
             // is 1 because front and back are both 2. The cover tray item states no value, so 259
             // comes from the name FCover_Tray3. The staple width is the item's value 7, not its
             // position 1.
             const OEMDEV& o = d.OemDev;
             EXPECT_EQ((std::vector<LONG>{o.nCopies, o.nBindingUp, o.nBindingUp_Inch, o.bBindingSame, o.nDefaultSource,
                                          o.nFrontCoverTray, o.nStapleWidth}),
                       (std::vector<LONG>{3, 2, 8, 1, 258, 259, 7}));
         }},
        {"\"Graphics\" named Graph_MatchImage",
         "key Graphics text\n  default Graph_MatchImage\n  item name=Graph_MatchText\n  item "
         "name=Graph_MatchImage\nend\n",
         nullptr, [](const BuiltInDefaults& d, const ModelData&) { EXPECT_EQ(+d.OemDev.nColorGraphics, 1); }},
        {"\"Graphics\" named anything else",
         "key Graphics text\n  default Graph_Other\n  item name=Graph_Other\n  item name=Graph_MatchImage\nend\n",
         nullptr, [](const BuiltInDefaults& d, const ModelData&) { EXPECT_EQ(+d.OemDev.nColorGraphics, 0); }},
        {"resolution by position, 0 bits per pixel read as 24",
         "key Resolution resolution\n  default R2\n  item name=R1 reso_h=600 reso_v=600 bits=24\n"
         "  item name=R2 reso_h=1200 reso_v=2400 reso_hv=2683 bits=0\nend\n",
         nullptr,
         [](const BuiltInDefaults& d, const ModelData&) {
             // byResolution is the zero-based position of the default item, so R2 gives 1. The
             // remaining numbers are copied from the item, except that its 0 bits become 24.
             const OEMDEV& o = d.OemDev;
             EXPECT_EQ((std::vector<LONG>{o.byResolution, o.nResoH, o.nResoV, o.nResoHV, o.nBitsPixel}),
                       (std::vector<LONG>{1, 1200, 2400, 2683, 24}));
         }},
        {"paper types per source skip the automatic source",
         "key InTray option\n  default InTrayAuto\n  item name=InTrayAuto value=7 word24=1\n"
         "  item name=InTray1 value=257 word24=1\n  item name=InTray2 value=258 word24=1\nend\n"
         "key MediaType option\n  default Heavy\n  item name=Plain value=1\n  item name=Heavy value=4\nend\n",
         nullptr,
         [](const BuiltInDefaults& d, const ModelData&) {
             OemPaperTypeInfo rows[3];
             // The rows are copied out by offset instead of through a pointer to the member, so
             // the packed record needs no alignment.
             std::memcpy(rows, reinterpret_cast<const BYTE*>(&d.OemDev) + offsetof(OEMDEV, PTInfoEach), sizeof(rows));
             EXPECT_STREQ(rows[0].szKey, "InTray1");
             EXPECT_STREQ(rows[1].szKey, "InTray2");
             EXPECT_STREQ(rows[2].szKey, "");
             // InTrayAuto comes first in the key but takes no row; its paper type goes to
             // PTInfoAuto. Both real trays get 4, the value of the default type Heavy. The third
             // row is unused and shows it by an empty key, while its nPaperType2 holds 256, not 0.
             EXPECT_EQ((std::vector<LONG>{rows[0].nValue, rows[1].nValue, rows[0].nPaperType2, rows[1].nPaperType2,
                                          rows[2].nPaperType2, d.OemDev.PTInfoAuto.nPaperType2}),
                       (std::vector<LONG>{257, 258, 4, 4, 256, 4}));
         }},
        {"binding edge of the printer's own kind",
         "settings FeatureSetting\n  BindingEdge = 4Bind\nend\n"
         "key BindingEdge_PRN_Portrait text\n  default ShortEdgeTop\n  item name=LongEdgeLeft\n"
         "  item name=ShortEdgeTop\nend\n"
         "key BindingEdge_PRN_Landscape text\n  default ShortEdgeRight\n  item name=ShortEdgeRight\nend\n",
         nullptr, [](const BuiltInDefaults& d, const ModelData&) { EXPECT_EQ(+d.OemDev.nBinding, 6); }},
        {"binding edge of the device's positions",
         "key BindingEdge_MFP text\n  default RightBinding\n  item name=AutoBinding\n  item name=RightBinding\nend\n"
         "key BindShift_Back\n  range min=0 max=30 default=4\nend\n",
         nullptr,
         [](const BuiltInDefaults& d, const ModelData&) {
             // RightBinding maps to 16 by its name; its position in the key is 1. The back shift
             // of 4 has no matching front key in this fixture, so the two sides do not count as
             // the same.
             EXPECT_EQ((std::vector<LONG>{d.OemDev.nBinding, d.OemDev.bBindingSame}), (std::vector<LONG>{16, 0}));
         }},
        {"covers the driver prints use the compiled cover modes",
         "settings FeatureSetting\n  FCoverPrint = Driver\nend\n"
         "key FCover text\n  default Print_FCover_PJL\n  item name=Blank_FCover_PJL\n  item "
         "name=Print_FCover_PJL\nend\n"
         "key BCover text\n  default Print_BCover_PJL\n  item name=Print_BCover_PJL\nend\n",
         nullptr,
         [](const BuiltInDefaults& d, const ModelData& m) {
             // Print_BCover_PJL is the only item of its key, at position 0, and still gives 5, so
             // the back cover mode is not a list position.
             EXPECT_EQ((std::vector<LONG>{d.OemDev.nFrontCoverMode, d.OemDev.nBackCoverMode}),
                       (std::vector<LONG>{1, 5}));
             // The name has no _PJL ending, which tells the compiled list from the fixture's,
             // where the first item is Blank_FCover_PJL.
             EXPECT_STREQ(d.pFrontCoverModes[0].szName, "Blank_FCover");
             // Only FCoverPrint is set to Driver, so the back cover keeps the model's list. The
             // pointers are compared, not the contents: the defaults borrow the list and are valid
             // only as long as the model.
             const OptionItem* modelList = m.pBCover;
             EXPECT_EQ(d.pBackCoverModes, modelList);
         }},
        {"copy-protect string registered in the device",
         "settings FeatureSetting\n  CopyProtect_DlgType = TYPE3\nend\n"
         "key CPE_StringTYPE3_op text\n  default CPE_MachineSetting3\n  item name=CPE_DRAFT\n"
         "  item name=CPE_MachineSetting3\nend\n",
         nullptr,
         [](const BuiltInDefaults& d, const ModelData&) {
             // The number at the end of CPE_MachineSetting3 becomes the record stamp 3, and stamp
             // type 1 marks a string held by the device. The fixed stamp then stays at 1.
             EXPECT_EQ((std::vector<LONG>{d.OemDev.nStampType, d.OemDev.nRecordStamp, d.OemDev.nFixedStamp}),
                       (std::vector<LONG>{1, 3, 1}));
         }},
        {"copy-protect string of the fixed stamps",
         "settings FeatureSetting\n  CopyProtect_DlgType = TYPE3\nend\n"
         "key CPE_StringTYPE3_op text\n  default CPE_DRAFT\n  item name=CPE_DRAFT\nend\n",
         nullptr,
         [](const BuiltInDefaults& d, const ModelData&) {
             // A name of the fixed set gives stamp type 0 and its own number: CPE_DRAFT is 6,
             // although it is the key's only item.
             EXPECT_EQ((std::vector<LONG>{d.OemDev.nStampType, d.OemDev.nFixedStamp}), (std::vector<LONG>{0, 6}));
         }},
        {"driver-drawn copy protection reads only its own keys",
         "settings FeatureSetting\n  CopyProtect = Driver\nend\n"
         "key CPDE_String text\n  default CPDE_Custom\n  item name=CPDE_String1\n  item name=CPDE_Custom\nend\n"
         "key HFE_HeaderPosition text\n  default HFE_HeaderRight\n  item name=HFE_HeaderRight\nend\n",
         nullptr,
         [](const BuiltInDefaults& d, const ModelData&) {
             // Both numbers come from the names: CPDE_Custom is 100 although it stands second, and
             // HFE_HeaderRight is 2 although it is the only item.
             EXPECT_EQ((std::vector<LONG>{d.OemDev.nFixedStamp, d.OemDev.nHFE_HeaderPos}), (std::vector<LONG>{100, 2}));
         }},
    };
    // The trace adds the case's text to a failure, since the checks share these few lines and a
    // line number alone would not tell which fixture failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build(c.source, c.check, c.locale);
    }
}

// The watermark: the default item's record, and the grey of "WM_TextDensity" on models that print
// watermarks in grey.
TEST_F(DefaultSettings, WatermarkColour) {
    // WM_Red stands second, after WM_None, so the list position expected below is 1 and cannot be
    // confused with a zero left over in the field.
    const std::string watermarks = std::string(kWatermarkKind) +
                                   "key Watermark wm_item\n  default WM_Red\n  item name=WM_None title=\"<None>\"\n"
                                   "  item name=WM_Red title=\"Red\" text=\"SECRET\" font=\"Arial\" style=3 size=60 "
                                   "color=0x0000FF angle=-45 x=10 y=20 frame=2\nend\n";
    // The range is wider than 0 to 255 on purpose of the cases: it lets 300 and -5 through the
    // compiler, so the limiting has to happen while the colour is computed.
    auto density = [](int d) {
        return "key WM_TextDensity\n  range min=-10 max=300 default=" + std::to_string(d) + "\nend\n";
    };
    const std::string mono = "settings FeatureSetting\n  WatermarkColor = TypeMono\nend\n";
    struct Case {
        const char* what;
        bool colourDevice;
        std::string source;
        LONG colour;
    };
    // Grey is 255 minus the density, repeated in the three colour bytes: 100 gives 155, which is
    // 0x9B. At 300 the result is held at 0 and at -5 it is held at 255. Without a density key the
    // middle grey 0x80 is used. A model prints grey either because WatermarkColor is TypeMono or
    // because the device has no colour; only the first case keeps the item's own colour.
    const Case cases[] = {
        {"colour device, colour watermarks", true, watermarks + density(100), 0x0000FF},
        {"colour device, grey watermarks", true, watermarks + density(100) + mono, 0x9B9B9B},
        {"grey watermarks without a density", true, watermarks + mono, 0x808080},
        {"monochrome device, density above 255 is black", false, watermarks + density(300), 0},
        {"monochrome device, negative density is white", false, watermarks + density(-5), 0xFFFFFF},
        {"monochrome device without a density", false, watermarks, 0x808080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build(
            c.source,
            [&](const BuiltInDefaults& d, const ModelData&) {
                const OEMDEV& o = d.OemDev;
                // The unary plus makes a value of the field. EXPECT_EQ takes its arguments by
                // reference, and a reference to a field of the packed record might not be aligned.
                EXPECT_EQ(+o.WmkInfo.crColor, c.colour);
                EXPECT_EQ(+o.wWmkListPos, 1);
                // Title, string and font are three separate texts in the record, each given a
                // different word so that swapped fields would show.
                EXPECT_EQ(WIDE(o, WmkInfo.szWmkTitle), "Red");
                EXPECT_EQ(WIDE(o, WmkInfo.szWmkStr), "SECRET");
                EXPECT_EQ(WIDE(o, WmkInfo.szFontName), "Arial");
                EXPECT_EQ((std::vector<LONG>{o.WmkInfo.nStyle, o.WmkInfo.wSize, o.WmkInfo.nAngle, o.WmkInfo.ptWmkPos.x,
                                             o.WmkInfo.ptWmkPos.y, o.WmkInfo.wFrame}),
                          (std::vector<LONG>{3, 60, -45, 10, 20, 2}));
            },
            nullptr, TRUE, nullptr, nullptr, c.colourDevice);
    }
}

// Defaults named in the option lists of the user interface: which of the key's items the list keeps
// decides whether the default stands.
TEST_F(DefaultSettings, OptionListsOfTheUserInterface) {
    // The getter picks the fields a case is about and returns them as numbers, so cases with one,
    // two or four results share one comparison.
    struct Case {
        const char* what;
        std::string source;
        BOOL full;
        std::function<std::vector<LONG>(const OEMDEV&)> get;
        std::vector<LONG> want;
    };
    // Writes a key block in which an item's text equals its name. The extra lines go before the
    // default, where the flags line of the font cases belongs.
    auto key = [](const char* name, const char* def, std::initializer_list<const char*> items, const char* extra = "") {
        std::string s = std::string("key ") + name + " text\n" + extra + "  default " + def + "\n";
        for (const char* item : items) s += std::string("  item name=") + item + " text=\"" + item + "\"\n";
        return s + "end\n";
    };
    const auto rgb = [](const OEMDEV& o) { return std::vector<LONG>{o.nCommonRGBColor}; };
    const auto fonts = [](const OEMDEV& o) { return std::vector<LONG>{o.nFontDownLoad}; };
    // Color_Web gives 5 and ChkBlankRatio_50 gives 50, so these follow the name and not the place
    // in the key. P3 stands at position 2 but expects 1, while P1 gives its position 0. With flags
    // 0x100 the font list is taken from the model, and NativeTTDownload, standing fifth, is not
    // reached, so 1 remains; without the flag the same key gives 3.
    const Case cases[] = {
        {"by name",
         key("ColorSetting", "Color_Web", {"Color_Mine", "Color_Web"}),
         TRUE,
         [](const OEMDEV& o) { return std::vector<LONG>{o.nColorMatch}; },
         {5}},
        {"by position, past the list's room", key("RGBProf", "P3", {"P1", "P2", "P3"}), TRUE, rgb, {1}},
        {"by position, first", key("RGBProf", "P1", {"P1", "P2", "P3"}), TRUE, rgb, {0}},
        {"fixed names skip the others",
         key("ChkBlankRatio_op", "ChkBlankRatio_50", {"Other", "ChkBlankRatio_50", "ChkBlankRatio_75"}),
         TRUE,
         [](const OEMDEV& o) { return std::vector<LONG>{o.nChkBlankRatio}; },
         {50}},
        {"pure black into all four copies",
         key("ColAdj_PureBlack", "OT_PureBlack_ON", {"OT_Auto", "OT_PureBlack_ON"}),
         TRUE,
         [](const OEMDEV& o) {
             // The one key sets the general adjustment and those for text, photo and the second
             // other type; a reader of any of these four has to find the same value.
             return std::vector<LONG>{
                 o.ColorAdjustMFP.OthersAll.nPureBlack, o.ColorAdjustMFP.EachText.Others.nPureBlack,
                 o.ColorAdjustMFP.EachPhoto.Others.nPureBlack, o.ColorAdjustMFP.EachEtcType2.Others.nPureBlack};
         },
         {2, 2, 2, 2}},
        {"from data: only as many items as built-in options are visited",
         key("FontDownload", "NativeTTDownload", {"A", "B", "C", "D", "NativeTTDownload"}, "  flags 0x100\n"),
         TRUE,
         fonts,
         {1}},
        {"without the flag the built-in list stands",
         key("FontDownload", "NativeTTDownload", {"A", "B", "C", "D", "NativeTTDownload"}),
         TRUE,
         fonts,
         {3}},
        {"font keys are read only with the full lists",
         key("FontDownload", "BitmapDownload", {"BitmapDownload"}),
         FALSE,
         fonts,
         {1}},
        {"full profile list",
         key("Text_RGBProf", "Text_AdobeRGB1998", {"Text_DeviceRGB", "Text_sRGB", "Text_AdobeRGB1998"}),
         TRUE,
         [](const OEMDEV& o) {
             // The comparison becomes 1 or 0, so the profile's number and its name are checked in
             // one vector. Here the name keeps its Text_ prefix.
             return std::vector<LONG>{o.nCharRGBColor, WIDE(o, CharRGBSc.szProfileName) == "Text_AdobeRGB1998"};
         },
         {128, 1}},
        {"reduced profile list keeps the first two",
         key("Text_RGBProf", "Text_AdobeRGB1998", {"Text_DeviceRGB", "Text_sRGB", "Text_AdobeRGB1998"}),
         FALSE,
         [](const OEMDEV& o) {
             // The default is the third item, which the reduced list does not hold, so number 1
             // stands, together with the name sRGB without the prefix.
             return std::vector<LONG>{o.nCharRGBColor, WIDE(o, CharRGBSc.szProfileName) == "sRGB"};
         },
         {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case is captured by reference, which is fine because Build calls the check before it
        // returns.
        Build(
            c.source, [&](const BuiltInDefaults& d, const ModelData&) { EXPECT_EQ(c.get(d.OemDev), c.want); }, nullptr,
            c.full);
    }
}

// A locale measuring in U.S. units shows the custom sizes in inches.
TEST_F(DefaultSettings, UnitsOfTheLocale) {
    // 0x0409 is English (United States) and 0x0407 German (Germany), one locale on each side of
    // the unit choice.
    for (LCID locale : {LCID(0x0409), LCID(0x0407)}) {
        // The locale is not part of the fixture: it stays set for whatever runs next, which is why
        // the test puts the U.S. one back at the end.
        ASSERT_TRUE(PlatSetLocale(locale));
        const LONG us = locale == 0x0409;
        EXPECT_EQ(IsUSMeasureLocale(), us);
        Build("key PB_UserPaper_Width\n  range min=100 max=3000 default=1820\nend\n",
              [&](const BuiltInDefaults& d, const ModelData&) {
                  // Only the unit flags follow the locale. The millimetre and inch sizes are both
                  // filled in either way: 1820 tenths are 182 / 25.4 = 7.165 inches, stored as 717
                  // hundredths.
                  EXPECT_EQ((std::vector<LONG>{d.OemDev.byPB_UserPaperUnit, d.PerPage.byUserPaperUnit,
                                               d.OemDev.sizPB_UserPaperMM.cx, d.OemDev.sizPB_UserPaperIN.cx}),
                            (std::vector<LONG>{us, us, 1820, 717}));
              });
    }
    ASSERT_TRUE(PlatSetLocale(0x0409));
}

// ---- the font substitution table ----

class FontSubstitution : public DefaultSettings {
protected:
    // When the library does not load, the fatal failure skips the test body but TearDown still
    // runs, so TearDown has to test the handle for null.
    void SetUp() override {
        library_ = LoadLibraryW(mt::Wide(zt::BinDir() + "/ZELTOR_F.DLL").c_str());
        ASSERT_NE(library_, nullptr) << "build/bin/ZELTOR_F.DLL";
    }
    void TearDown() override {
        if (library_ != nullptr) FreeLibrary(library_);
    }
    // The device fonts the library lists, by their ANSI names, with their font numbers.
    std::vector<std::pair<std::string, WORD>> DeviceFonts() {
        auto init = reinterpret_cast<BOOL(WINAPI*)(DWORD)>(GetProcAddress(library_, "InitXLFontData"));
        auto count = reinterpret_cast<WORD(WINAPI*)()>(GetProcAddress(library_, "GetXLFontCount"));
        auto data = reinterpret_cast<BOOL(WINAPI*)(WORD, WORD*, LPVOID, DWORD, WORD*)>(
            GetProcAddress(library_, "GetXLFontData"));
        auto term = reinterpret_cast<BOOL(WINAPI*)(DWORD)>(GetProcAddress(library_, "TermXLFontData"));
        std::vector<std::pair<std::string, WORD>> fonts;
        // An empty list stands for a library that could not start; the caller's demand for at
        // least 30 fonts then reports it.
        if (init == nullptr || !init(0)) return fonts;
        for (WORD i = 0; i < count(); ++i) {
            WORD number = 0;
            WCHAR name[64] = {};
            data(i, &number, name, 64, nullptr);
            char ansi[64] = {};
            // The names are turned into ANSI because the substitution rows store them as char
            // fields. The buffer is zeroed and its last byte is held back as terminator.
            WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, sizeof(ansi) - 1, nullptr, nullptr);
            fonts.emplace_back(ansi, number);
        }
        term(0);
        return fonts;
    }
    // A row has 32 bytes for the TrueType name and 32 for the device name, so both have to be
    // short. The pairs are written in their given order, and that order decides which rows are
    // kept once the table is full.
    static std::string SubList(const std::vector<std::pair<std::string, std::string>>& rows) {
        std::string s = "kind sub_row 64\n  tt char[32] @0\n  dev char[32] @32\nend\nkey XLFontSubList sub_row\n";
        for (const auto& [tt, dev] : rows) s += "  item tt=\"" + tt + "\" dev=\"" + dev + "\"\n";
        return s + "end\n";
    }
    HMODULE library_ = nullptr;
};

// Thirty items whose device fonts all exist fill the 27 rows; a device font the library lacks drops
// its item; the rows carry the library's font numbers and the byte sums of the TrueType names.
TEST_F(FontSubstitution, RowsFromTheLibrary) {
    const auto fonts = DeviceFonts();
    ASSERT_GE(fonts.size(), 30u);
    std::vector<std::pair<std::string, std::string>> rows;
    // The item without a device font comes first, so if it were kept it would push the later rows
    // down by one, and row 0 would not be Face 0.
    rows.emplace_back("Missing Face", "No Such Device Font");
    for (size_t i = 0; i < 30; ++i) {
        // Device names compare without case.
        std::string device = fonts[i].first;
        // Only the third name is upper-cased. The cast to unsigned char is needed because toupper
        // is undefined for negative char values.
        if (i == 2)
            for (char& ch : device) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        rows.emplace_back("Face " + std::to_string(i), device);
    }
    Build(
        SubList(rows),
        [&](const BuiltInDefaults& d, const ModelData&) {
            const OEMDEV& o = d.OemDev;
            // Thirty-one items go in, one is dropped for its device and 27 fit, so Face 0 to Face
            // 26 remain and Face 27 to Face 29 find no room. This is fatal because the loop below
            // relies on the count.
            ASSERT_EQ(+o.SubFontEntryNum, OEMDEV_SUBFONT_MAX);
            for (size_t r = 0; r < OEMDEV_SUBFONT_MAX; ++r) {
                SCOPED_TRACE(r);
                const std::string tt = "Face " + std::to_string(r);
                EXPECT_STREQ(o.SubTTFontName[r], tt.c_str());
                EXPECT_EQ(o.bySubPrnFontIndex[r], fonts[r].second);
                // For "Face 0" the sum is 70 + 97 + 99 + 101 + 32 + 48 = 447. The bytes are added
                // as unsigned, so characters above 127 would not lower it.
                LONG sum = 0;
                for (char ch : tt) sum += static_cast<unsigned char>(ch);
                EXPECT_EQ(+o.SubTTFontNameNumber[r], sum);
            }
        },
        nullptr, TRUE, library_, FONT_LIBRARY_FILE_NAME);
}

// Without the library the nine built-in rows stay; with it but without the list the table is empty.
TEST_F(FontSubstitution, WithoutTheLibraryOrTheList) {
    struct Case {
        const char* what;
        bool library;
        LPCWSTR file;
        WORD rows;
    };
    // The first three cases fail to reach the font data, by a null module, a file name that is not
    // there and a file lacking the functions, and each leaves the compiled rows alone. In the last
    // one the library works and the model has no list, which empties the table: an absent library
    // and an absent list are not the same thing.
    const Case cases[] = {
        {"library in another folder", false, FONT_LIBRARY_FILE_NAME, OEMDEV_BUILTIN_SUBFONT_COUNT},
        {"no library of that name", true, u"ZELTOR_Q.DLL", OEMDEV_BUILTIN_SUBFONT_COUNT},
        {"a library without the exports", true, u"ZELTOR_R.DLL", OEMDEV_BUILTIN_SUBFONT_COUNT},
        {"library without \"XLFontSubList\"", true, FONT_LIBRARY_FILE_NAME, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build(
            "",
            [&](const BuiltInDefaults& d, const ModelData&) {
                EXPECT_EQ(+d.OemDev.SubFontEntryNum, c.rows);
                if (c.rows != 0) {
                    EXPECT_STREQ(d.OemDev.SubTTFontName[1], "Courier New");
                    // Index 8 is the last of the nine rows, so the far end of the built-in table
                    // is checked as well.
                    EXPECT_EQ(d.OemDev.bySubPrnFontIndex[8], 32);
                } else {
                    // The count alone would not show stale text; the first name has to be cleared
                    // too.
                    EXPECT_EQ(d.OemDev.SubTTFontName[0][0], 0);
                }
            },
            nullptr, TRUE, c.library ? library_ : nullptr, c.file);
    }
}

// ---- damaged files and the default model ----

// A truncated or corrupted model file builds defaults that still pass their checks, and no build
// reads or writes outside what holds it (the sanitizer build checks that).
TEST_F(DefaultSettings, DamagedModelFiles) {
    const Bytes full = ReadFile(zt::BinDir() + "/ZELTOR_D.ZPD");
    // The size makes sure that the cuts at 8 and 64 bytes really shorten the file and that the
    // overwriting below changes many bytes.
    ASSERT_GT(full.size(), 1000u);
    std::vector<Bytes> files;
    for (size_t cut : {size_t(8), size_t(64), full.size() / 3, full.size() / 2, full.size() - 1})
        files.emplace_back(full.begin(), full.begin() + cut);
    for (uint8_t pattern : {uint8_t(0xFF), uint8_t(0x00), uint8_t(0x5A)}) {
        Bytes bad = full;
        // The first 8 bytes are left as they are. The step of 29 is odd, so the hits move through
        // every position within a four- or eight-byte field instead of striking the same one each
        // time.
        for (size_t at = 8; at < bad.size(); at += 29) bad[at] = pattern;
        files.push_back(bad);
    }
    for (const Bytes& bytes : files) {
        mt::File f = Open(bytes);
        // Opening and loading are expected to succeed even for the 8-byte file, so the damage has
        // to be handled by the code that reads the lists, not by refusing the file.
        ASSERT_NE(f, nullptr);
        mt::Model m(LoadFeatureOptionLists(f.get()));
        ASSERT_NE(m, nullptr);
        auto d = std::make_unique<BuiltInDefaults>();
        FillCompiledDefaults(d.get());
        BuildDefaultSettings(d.get(), f.get(), m.get(), TRUE, "A4", nullptr, nullptr);
        EXPECT_TRUE(OEMDevChecksumMatches(&d->OemDev));
        EXPECT_EQ(std::memcmp(d->OemDev.dwSignature, "RADO", 4), 0);
        auto o = std::make_unique<DEVOPTION>();
        // The options are built in the same order as the settings: compiled values first, then the
        // model's. The table takes the finished options as input and is freed at once, since only
        // its building is under test.
        FillCompiledDevOptionDefaults(o.get());
        BuildDefaultDevOption(o.get(), f.get(), m.get(), nullptr);
        FreeDeviceOptionTable(BuildDeviceOptionTable(f.get(), m.get(), o.get()));
        // Checked last, so the bound holds after both the options and their table were built from
        // damaged data.
        EXPECT_LE(o->nOptionCount, DEVOPTION_OPTION_MAX);
    }
}

// The library's built-in settings from the default model: built once, then only read; a default
// DriverDevMode and DEVMODEEXT made from them pass their checks.
TEST_F(DefaultSettings, BuiltInSettingsOfTheDefaultModel) {
    // Before start-up the compiled images stand.
    auto compiled = std::make_unique<OEMDEV>();
    // This copy is kept to the end, where it shows that releasing the settings brings the compiled
    // image back.
    FillCompiledOemDevDefaults(compiled.get());
    EXPECT_EQ(std::memcmp(GetBuiltInOemDev(), compiled.get(), sizeof(OEMDEV)), 0);
    EXPECT_EQ(GetDeviceOptionTable(), nullptr);

    mt::File f(ZpdOpen(mt::Wide(zt::BinDir() + "/ZELTOR_D.ZPD").c_str()));
    ASSERT_NE(f, nullptr);
    mt::Model m(LoadFeatureOptionLists(f.get()));
    ASSERT_NE(m, nullptr);
    HMODULE fonts = LoadLibraryW(mt::Wide(zt::BinDir() + "/ZELTOR_F.DLL").c_str());
    ASSERT_NE(fonts, nullptr);
    // The settings are held by the library, outside this test, and installing succeeds only while
    // none are installed; an earlier test that left them in place would make this fail.
    ASSERT_TRUE(InstallBuiltInSettings(f.get(), m.get(), TRUE, nullptr, fonts, FONT_LIBRARY_FILE_NAME));

    const OEMDEV* o = GetBuiltInOemDev();
    EXPECT_TRUE(OEMDevChecksumMatches(o));
    // These numbers come from the data of the default model and have to be brought up to date
    // together with it.
    EXPECT_EQ((std::vector<LONG>{o->nPaperSize, o->sizPaper.cx, o->nOutPaperSize, o->nMediaType, o->nCopies, o->nResoH,
                                 o->nColorMatch, o->nCharRGBColor, o->nCoverTray}),
              (std::vector<LONG>{9, 2100, 356, 1, 1, 1200, 0, 1, 31}));
    // Ten rows are one more than the built-in table has, so they were made from the model's list
    // and the font library.
    EXPECT_EQ(+o->SubFontEntryNum, 10);
    EXPECT_STREQ(o->SubTTFontName[0], "Arial");

    const DEVOPTION* dev = GetBuiltInDevOption();
    EXPECT_EQ(+dev->nOptionCount, 17);
    EXPECT_EQ(
        (std::vector<LONG>{dev->TrayInfo[0].nPaperSize, dev->TrayInfo[11].nPaperType, dev->TrayInfo[5].nPaperWeight,
                           dev->nAutoAcquisition, dev->nOutputMethodPreserve, dev->byWeightUnitDev}),
        (std::vector<LONG>{9, 1, 4, 1, 1, 0}));
    // The table has its rows in the order of the options: with 17 options the last index is 16.
    const DeviceOptionRow* table = GetDeviceOptionTable();
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table[13].szName, "OpFixSecurePrint");
    // An empty first name is how a row says that it has no values to choose from.
    EXPECT_EQ(table[13].pValues[0].szName[0], 0) << "secure print cannot be forced on this model";
    EXPECT_STREQ(table[14].pValues[3].szName, "DevUserAuthentic_InterSV");
    EXPECT_STREQ(table[16].szName, "OpMachine") << "the machine, whose web-service version the model gives";
    ASSERT_NE(GetMediaTypeLists(), nullptr);

    // A second start-up changes nothing.
    const OEMDEV* first = o;
    // Different arguments are passed on purpose: a reduced list and "Letter" would change the
    // settings if they were taken. The call returns false, and both the pointer and the paper stay
    // as they were.
    EXPECT_FALSE(InstallBuiltInSettings(f.get(), m.get(), FALSE, "Letter", nullptr, nullptr));
    EXPECT_EQ(GetBuiltInOemDev(), first);
    EXPECT_EQ(+GetBuiltInOemDev()->nPaperSize, 9);

    // The default DEVMODE of the driver and its printer-wide block.
    auto dm = std::make_unique<DriverDevMode>();
    // The block is zeroed before the few fields are set, so whatever is not named here has a
    // defined value.
    std::memset(dm.get(), 0, sizeof(*dm));
    dm->dmPublic.dmSize = sizeof(DEVMODEW);
    // In a DEVMODEW, dmSize covers the public part and dmDriverExtra the driver's private bytes
    // after it; the two together give the size of the block.
    dm->dmPublic.dmDriverExtra = DRIVERDEVMODE_EXTRA;
    // A plain byte copy is enough: size and checksum travel inside the OEMDEV, so the copy passes
    // the same checks without being computed again.
    std::memcpy(&dm->OEMDev, GetBuiltInOemDev(), sizeof(OEMDEV));
    dm->dwMarker = DRIVERDEVMODE_MARKER;
    EXPECT_TRUE(OEMDevChecksumMatches(&dm->OEMDev));
    EXPECT_EQ(dm->OEMDev.dwSize, static_cast<DWORD>(OEMDEV_SIZE));
    auto ext = std::make_unique<DEVMODEEXT>();
    std::memset(ext.get(), 0, sizeof(*ext));
    FillCompiledHalftoneHeader(&ext->HTInfo);
    std::memcpy(&ext->DevOption, GetBuiltInDevOption(), sizeof(DEVOPTION));
    EXPECT_EQ(+ext->DevOption.nOptionCount, 17);
    // Any change of the copy shows in its checksum.
    dm->OEMDev.nCopies = 2;
    // The copy count was 1 and is now 2 with the old checksum still in place. Code that edits an
    // OEMDEV therefore has to renew the checksum afterwards.
    EXPECT_FALSE(OEMDevChecksumMatches(&dm->OEMDev));

    // Without this the installed settings would outlast the test. The pointers fetched from the
    // getters above are not used after it, and the model and the font library are let go only
    // later.
    ReleaseBuiltInSettings();
    EXPECT_EQ(std::memcmp(GetBuiltInOemDev(), compiled.get(), sizeof(OEMDEV)), 0);
    FreeLibrary(fonts);
}

}  // namespace
