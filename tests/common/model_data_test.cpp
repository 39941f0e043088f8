// The model-data record: its built-in values, the rules of the three setting passes, the device
// information, the paper figure, the ranges and the country.
#include <functional>

#include "model_fixture.h"
#include "win/kernel.h"

namespace {

using mt::Model;
using Getter = std::function<std::vector<LONG>(const ModelData&)>;

// The trailing underscore keeps the fixture's name apart from the ModelData record that the
// getters take.
class ModelData_ : public mt::ModelTest {};

// A file without "FeatureSetting" (and without any other key the passes read) gives the built-in
// values, and so does no file at all.
TEST_F(ModelData_, BuiltInValuesWithoutTheSettings) {
    // A group of fields with the values they should have. The getter picks the fields, so a single
    // loop can check groups of different sizes.
    struct Case {
        const char* what;
        Getter get;
        std::vector<LONG> want;
    };
    const Case cases[] = {
        {"Pattern", [](const ModelData& m) { return std::vector<LONG>{m.Pattern}; }, {1}},
        {"Separators",
         [](const ModelData& m) {
             // Switches like these start at 1, so a file has to turn them off explicitly;
             // SettingRules shows that "Off" does not do it but "DISABLE" does.
             return std::vector<LONG>{m.Separator_HostName, m.Separator_AccessNum};
         },
         {1, 1}},
        {"ChapterMaxCnt", [](const ModelData& m) { return std::vector<LONG>{m.ChapterMaxCnt}; }, {30}},
        {"PPS_LVEditLines", [](const ModelData& m) { return std::vector<LONG>{m.PPS_LVEditLines}; }, {20}},
        {"SNMP-MIBResendTime", [](const ModelData& m) { return std::vector<LONG>{m.SNMP_MIBResendTime}; }, {7}},
        {"Dlg_ColorAdjust off, kind 1",
         [](const ModelData& m) {
             // The switch and its kind are separate fields: the kind is already 1 while the switch
             // is off, and "Dlg_ColorAdjust = Enable" then turns it on without naming a kind.
             return std::vector<LONG>{m.Dlg_ColorAdjust, m.Dlg_ColorAdjustType};
         },
         {0, 1}},
        {"Zoom 25 to 400",
         [](const ModelData& m) {
             return std::vector<LONG>{m.Zoom_Min, m.Zoom_Max};
         },
         {25, 400}},
        {"kinds preset to 1",
         [](const ModelData& m) {
             return std::vector<LONG>{m.Dlg_ColorSetting, m.ImageShiftType,      m.PageNumberType, m.Dlg_MediaType,
                                      m.Dlg_EasySet,      m.SoftOverlay_DlgType, m.EntryPaperType};
         },
         {1, 1, 1, 1, 1, 1, 1}},
        {"kinds preset to 0",
         [](const ModelData& m) {
             // The preset 0 differs from the result of an unknown text: PrinterOverlay_MgrType is
             // 0 when the file says nothing, but "Bogus" makes it 1.
             return std::vector<LONG>{m.PrinterOverlay_MgrType, m.DateTimePage_DlgType, m.CustomPaperType,
                                      m.CopyProtect_DlgType, m.Watermark_DrawType};
         },
         {0, 0, 0, 0, 0}},
        {"switches on",
         [](const ModelData& m) {
             return std::vector<LONG>{m.JobRetention,
                                      m.Collate,
                                      m.AutoAcquireCustomPaper,
                                      m.MediaTypeInfo,
                                      m.VerifyAuthentic,
                                      m.PBCoverSize,
                                      m.SaveBlankPaper,
                                      m.UserAuthentication_M,
                                      m.PublicUserAuthentication,
                                      m.DPE_PN_ChapterNum,
                                      m.ColAdj_Smoothing};
         },
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"switches off",
         [](const ModelData& m) {
             return std::vector<LONG>{m.Staple,
                                      m.BookletCentering,
                                      m.PopupUserSettingDlg,
                                      m.FixUserNamePassword,
                                      m.SecurePrintModeChoice,
                                      m.CopyProtect,
                                      m.Overlay_Shared,
                                      m.UserAuthentication2};
         },
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"maps that leave their preset",
         [](const ModelData& m) {
             // Except for Rotate180 these start at 1, and an unknown text need not change that:
             // SnmpSetting stays 1 for "Bogus" and becomes 0 only through "Disable" among the
             // cases of SettingRules.
             return std::vector<LONG>{m.PPS_TabTextColor, m.Overlay_DlgType,   m.SelectColorUI,    m.SnmpSetting,
                                      m.WatermarkColor,   m.DateTimePageColor, m.OverlayInfoColor, m.Rotate180};
         },
         {1, 1, 1, 1, 1, 1, 1, 0}},
        {"fixed values",
         [](const ModelData& m) {
             return std::vector<LONG>{m.Fixed32,
                                      m.Fixed124,
                                      m.Fixed824,
                                      m.Fixed832,
                                      m.Fixed836,
                                      m.DPE_PN_ChapterNumMax,
                                      m.DPE_PN_ChapterNumMin};
         },
         {0, 1, 1, 1, 1, 100, 1}},
        {"My Tab",
         [](const ModelData& m) {
             return std::vector<LONG>{m.MyTab_Open, m.MyTab_Edit_Client, m.MyTab_OpenGiven, m.MyTab_Management};
         },
         {0, 0, 0, 0}},
        {"no lists, no device",
         [](const ModelData& m) {
             // The pointers are reduced to 0 or 1 so that they fit into the same vector as the
             // numbers.
             return std::vector<LONG>{m.pPaperSize != nullptr,
                                      m.pInTray != nullptr,
                                      m.pMachineInfo != nullptr,
                                      m.MachineInfoCount,
                                      m.PrintRatePPM,
                                      m.FigureType,
                                      m.Country,
                                      m.Copies_Max};
         },
         {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // The file is valid and not empty, but its one key is none that the passes read, so whatever
    // the getters return was built in.
    Model fromFile = Load(std::string("key Unrelated\n  range min=1 max=2 default=1\nend\n"));
    // A null file still yields a complete record; the result is not null, and callers can read the
    // built-in values from it.
    Model noFile(LoadFeatureOptionLists(nullptr));
    ASSERT_NE(noFile, nullptr);
    for (const Case& c : cases) {
        // The same expectation is applied to both records, so a preset made only when a file is
        // present would fail the second check.
        EXPECT_EQ(c.get(*fromFile), c.want) << c.what;
        EXPECT_EQ(c.get(*noFile), c.want) << c.what << " (no file)";
    }
}

// One setting text and the fields it should produce, shared by the two rule tests.
struct RuleCase {
    const char* block;  // the setting block the lines go into
    // One pair in SettingRules; in OrderDependentRules also several, separated by line breaks
    // without an indent.
    const char* lines;
    Getter get;
    // Values in the order the getter lists its fields: "PDLType = 2.1" wants {2, 1}, major before
    // minor, while "21" wants {21, 1} and "PCL3" wants {3, 0}.
    std::vector<LONG> want;
};

// Variadic, so that one getter can read several fields. The arguments must be written in terms of
// m, the lambda's parameter.
#define F(...) [](const ModelData& m) { return std::vector<LONG>{__VA_ARGS__}; }

// One value rule a case; values are compared whole and without regard to case.
TEST_F(ModelData_, SettingRules) {
    // Fields differ in how they treat a bad value. ChapterMaxCnt takes 99 but goes back to its
    // preset 30 for 100, whereas PPS_LVEditLines is held between 20 and 256: 5 gives 20 and 1000
    // gives 256. A kind such as Dlg_ColorSetting becomes 1 for TYPE07 and TYPE256, while QZPJLVer
    // turns -3 into 0 and SNMP-MIBResendTime keeps -4. A new case has to follow the rule of its
    // own field.
    const RuleCase cases[] = {
        {"FeatureSetting", "Staple = enable", F(m.Staple), {1}},
        {"FeatureSetting", "Staple = Enabled", F(m.Staple), {0}},
        {"FeatureSetting", "Separator_HostName = DISABLE", F(m.Separator_HostName), {0}},
        {"FeatureSetting", "Separator_HostName = Off", F(m.Separator_HostName), {1}},
        {"FeatureSetting", "CropMark = Bogus", F(m.CropMark), {0}},
        {"FeatureSetting", "FCover_PaperProfile = Bogus", F(m.FCover_PaperProfile), {1}},
        {"FeatureSetting", "FCover_PaperProfile = Disable", F(m.FCover_PaperProfile), {0}},
        {"FeatureSetting", "ChapterMaxCnt = 30", F(m.ChapterMaxCnt), {30}},
        {"FeatureSetting", "ChapterMaxCnt = 31", F(m.ChapterMaxCnt), {31}},
        {"FeatureSetting", "ChapterMaxCnt = 99", F(m.ChapterMaxCnt), {99}},
        {"FeatureSetting", "ChapterMaxCnt = 100", F(m.ChapterMaxCnt), {30}},
        {"FeatureSetting", "ChapterMaxCnt = \"\"", F(m.ChapterMaxCnt), {30}},
        {"FeatureSetting", "PPS_LVEditLines = 5", F(m.PPS_LVEditLines), {20}},
        {"FeatureSetting", "PPS_LVEditLines = 1000", F(m.PPS_LVEditLines), {256}},
        {"FeatureSetting", "PPS_LVEditLines = \"  +57\"", F(m.PPS_LVEditLines), {57}},
        {"FeatureSetting", "PPS_LVEditLines = -300", F(m.PPS_LVEditLines), {20}},
        {"FeatureSetting", "QZPJLVer = -3", F(m.QZPJLVer), {0}},
        {"FeatureSetting", "QZPJLVer = 4", F(m.QZPJLVer), {4}},
        {"FeatureSetting", "SNMP-MIBResendTime = -4", F(m.SNMP_MIBResendTime), {-4}},
        {"FeatureSetting", "Dlg_ColorSetting = TYPE7", F(m.Dlg_ColorSetting), {7}},
        {"FeatureSetting", "Dlg_ColorSetting = type12", F(m.Dlg_ColorSetting), {12}},
        {"FeatureSetting", "Dlg_ColorSetting = TYPE07", F(m.Dlg_ColorSetting), {1}},
        {"FeatureSetting", "Dlg_ColorSetting = TYPE256", F(m.Dlg_ColorSetting), {1}},
        {"FeatureSetting", "PrinterOverlay_MgrType = Bogus", F(m.PrinterOverlay_MgrType), {1}},
        {"FeatureSetting", "SoftOverlay_DlgType = TYPE3", F(m.SoftOverlay_DlgType), {1}},
        {"FeatureSetting", "Dlg_ColorAdjust = TYPE3", F(m.Dlg_ColorAdjust, m.Dlg_ColorAdjustType), {1, 3}},
        {"FeatureSetting", "Dlg_ColorAdjust = Enable", F(m.Dlg_ColorAdjust, m.Dlg_ColorAdjustType), {1, 1}},
        {"FeatureSetting", "Dlg_ColorAdjust = Bogus", F(m.Dlg_ColorAdjust, m.Dlg_ColorAdjustType), {0, 1}},
        {"FeatureSetting", "SeparatePagePrint = Driver", F(m.SeparatePagePrint, m.SeparatePagePrintDriver), {1, 1}},
        {"FeatureSetting", "SeparatePagePrint = Enable", F(m.SeparatePagePrint, m.SeparatePagePrintDriver), {1, 0}},
        {"FeatureSetting", "SeparatePagePrint = Disable", F(m.SeparatePagePrint, m.SeparatePagePrintDriver), {0, 0}},
        {"FeatureSetting", "BindingEdge = 4bind", F(m.BindingEdge), {1}},
        {"FeatureSetting",
         "HeaderFooterNumber = Number",
         F(m.HeaderFooterNumber_HeaderFooter, m.HeaderFooterNumber_Number),
         {0, 1}},
        {"FeatureSetting", "UserAuthentication = Enable", F(m.UserAuthentication, m.UserAuthentication2), {1, 1}},
        {"FeatureSetting", "ColorProfileSource = quorvix", F(m.ColorProfileSource), {1}},
        {"FeatureSetting", "Overlay_DlgType = PrinterOverlay", F(m.Overlay_DlgType), {0}},
        {"FeatureSetting", "Overlay_DlgType = Bogus", F(m.Overlay_DlgType), {1}},
        {"FeatureSetting", "SelectColorUI = RadioButton", F(m.SelectColorUI), {2}},
        {"FeatureSetting", "Rotate180 = Printer", F(m.Rotate180), {2}},
        {"FeatureSetting", "FixSecurePrint = TYPE3", F(m.FixSecurePrint), {3}},
        {"FeatureSetting", "FixSecurePrint = Bogus", F(m.FixSecurePrint), {0}},
        {"FeatureSetting", "PPS_TabPaperSetting = Enable", F(m.PPS_TabPaperSetting), {1}},
        {"FeatureSetting", "SnmpSetting = TYPE4", F(m.SnmpSetting), {4}},
        {"FeatureSetting", "SnmpSetting = Disable", F(m.SnmpSetting), {0}},
        {"FeatureSetting", "SnmpSetting = Bogus", F(m.SnmpSetting), {1}},
        {"FeatureSetting", "WatermarkColor = TypeMono", F(m.WatermarkColor), {2}},
        {"FeatureSetting",
         "CopyProtect_DlgType = DriverTYPE4",
         F(m.CopyProtect_DlgTypeDriver, m.CopyProtect_DlgType),
         {1, 4}},
        {"FeatureSetting",
         "CopyProtect_DlgType = TYPE5",
         F(m.CopyProtect_DlgTypeDriver, m.CopyProtect_DlgType),
         {0, 5}},
        {"FeatureSetting",
         "CopyProtect_DlgType = Bogus",
         F(m.CopyProtect_DlgTypeDriver, m.CopyProtect_DlgType),
         {0, 1}},
        {"FeatureSetting", "MyTab_Open = only", F(m.MyTab_Open, m.MyTab_OpenGiven), {2, 2}},
        {"FeatureSetting", "MyTab_Open_Client = ON", F(m.MyTab_Open_Client, m.MyTab_Open_ClientGiven), {1, 1}},
        {"FeatureSetting", "MyTab_Edit = always", F(m.MyTab_Edit), {0}},
        {"FeatureSetting", "MyTab_Management = Enable", F(m.MyTab_Management), {1}},
        {"DevInfo", "PDLType = 2.1", F(m.PDLType_Major, m.PDLType_Minor), {2, 1}},
        {"DevInfo", "PDLType = 21", F(m.PDLType_Major, m.PDLType_Minor), {21, 1}},
        {"DevInfo", "PDLType = PCL3", F(m.PDLType_Major, m.PDLType_Minor), {3, 0}},
        {"DevInfo", "PDLType = none", F(m.PDLType_Major, m.PDLType_Minor), {0, 0}},
        {"DevInfo", "PrintRateUnit = cps", F(m.PrintRateUnit), {2}},
        {"DevInfo", "PrintRateUnit = IPM", F(m.PrintRateUnit), {4}},
        {"DevInfo", "PrintRateUnit = PPM", F(m.PrintRateUnit), {1}},
        {"DevInfo", "PrintRatePPM = \" 65\"", F(m.PrintRatePPM), {65}},
        {"DevInfo", "Staple = true", F(m.DevInfo_Staple, m.Staple), {1, 0}},
        {"DevInfo", "ColorDevice = Enable", F(m.ColorDevice), {0}},
        {"DevInfo", "MachineEncryption = AES", F(m.MachineEncryption), {1}},
        {"DevInfo", "MachineEncryption = DES", F(m.MachineEncryption), {2}},
        {"DevInfo", "dmColor = DMCOLOR_MONOCHROME", F(m.dmColor), {2}},
        {"PaperSizeFigure", "FigureType = mfp", F(m.FigureType), {1}},
        {"PaperSizeFigure", "FigureType = Standard", F(m.FigureType), {0}},
    };
    // The block decides which field a name reaches: "Staple = true" in "DevInfo" sets
    // DevInfo_Staple and leaves the Staple of "FeatureSetting" at 0.
    for (const RuleCase& c : cases) {
        // Each case compiles and loads its own file, so no value can leak from one rule to the
        // next.
        Model m = Load(std::string("settings ") + c.block + "\n  " + c.lines + "\nend\n");
        EXPECT_EQ(c.get(*m), c.want) << c.block << ": " << c.lines;
    }
}

// Rules that look at fields set by the pairs read before them, in file order.
TEST_F(ModelData_, OrderDependentRules) {
    // OHP_Interleave_op takes an unknown text as 1 only if OHP_Interleave was switched on before
    // it; the other way round it stays 0. Overlay_Shared needs both dialog kinds read first.
    // "CopyProtect = TYPE2" sets Watermark_DrawType to 1, so a TYPE5 survives only when it comes
    // later. The user-name rule works in either order: GeneralSV and Engin together give 3, Engin
    // alone gives 1, and without a known target the feature itself ends up 0.
    const RuleCase cases[] = {
        {"", "OHP_Interleave = Enable\nOHP_Interleave_op = Bogus", F(m.OHP_Interleave, m.OHP_Interleave_op), {1, 1}},
        {"", "OHP_Interleave_op = Bogus\nOHP_Interleave = Enable", F(m.OHP_Interleave, m.OHP_Interleave_op), {1, 0}},
        {"", "OHP_Interleave = Enable\nOHP_Interleave_op = Disable", F(m.OHP_Interleave_op), {0}},
        {"",
         "Overlay_DlgType = SoftAndPrinter2Overlay\nSoftOverlay_DlgType = TYPE2\nOverlay_Shared = Enable",
         F(m.Overlay_Shared),
         {1}},
        {"",
         "Overlay_Shared = Enable\nOverlay_DlgType = SoftAndPrinter2Overlay\nSoftOverlay_DlgType = TYPE2",
         F(m.Overlay_Shared),
         {0}},
        {"", "Overlay_DlgType = SoftAndPrinter2Overlay\nOverlay_Shared = Enable", F(m.Overlay_Shared), {0}},
        {"", "CopyProtect = TYPE2", F(m.CopyProtect, m.Watermark_DrawType), {2, 1}},
        {"", "CopyProtect = TYPE3", F(m.CopyProtect, m.Watermark_DrawType), {0, 1}},
        {"", "CopyProtect = Driver", F(m.CopyProtect, m.Watermark_DrawType), {256, 0}},
        {"", "CopyProtect = TYPE2\nWatermark_DrawType = TYPE5", F(m.CopyProtect, m.Watermark_DrawType), {2, 5}},
        {"", "Watermark_DrawType = TYPE5\nCopyProtect = TYPE2", F(m.CopyProtect, m.Watermark_DrawType), {2, 1}},
        {"", "FixUserNamePassword = Enable", F(m.FixUserNamePassword, m.FixUserNamePasswordTargetAuth), {0, 0}},
        {"",
         "FixUserNamePassword = Enable\nFixUserNamePasswordTargetAuth = \"GeneralSV, Engin\"",
         F(m.FixUserNamePassword, m.FixUserNamePasswordTargetAuth),
         {1, 3}},
        {"",
         "FixUserNamePasswordTargetAuth = \"engin\tother\"\nFixUserNamePassword = Enable",
         F(m.FixUserNamePassword, m.FixUserNamePasswordTargetAuth),
         {1, 1}},
        {"",
         "FixUserNamePassword = Enable\nFixUserNamePasswordTargetAuth = Engine",
         F(m.FixUserNamePassword, m.FixUserNamePasswordTargetAuth),
         {0, 0}},
    };
    for (const RuleCase& c : cases) {
        // A copy, because the case holds a constant text and the line breaks are rewritten in
        // place.
        std::string lines = c.lines;
        // Indents each further pair by two spaces, like the first. Adding 3 steps over the
        // inserted line break and spaces; otherwise find would meet the same line break again and
        // the loop would not end.
        for (size_t at = 0; (at = lines.find('\n', at)) != std::string::npos; at += 3) lines.replace(at, 1, "\n  ");
        // The block name is fixed here, which is why the cases above leave theirs empty.
        Model m = Load("settings FeatureSetting\n  " + lines + "\nend\n");
        EXPECT_EQ(c.get(*m), c.want) << c.lines;
    }
}

// "Enable_JALocale" switches smoothing on only for a user in country 81.
TEST_F(ModelData_, SmoothingForTheJapaneseLocale) {
    const std::string source = "settings FeatureSetting\n  Smoothing = Enable_JALocale\nend\n";
    // The locale has to be set before Load, since the setting is decided while the record is
    // built. 0x0409 is US English and 0x0411 is Japanese, whose country code is 81.
    ASSERT_TRUE(PlatSetLocale(0x0409));
    // The model is a temporary that ends with this statement, so the plus takes the value out
    // while it is alive.
    EXPECT_EQ(+Load(source)->Smoothing, 0);
    ASSERT_TRUE(PlatSetLocale(0x0411));
    EXPECT_EQ(+Load(source)->Smoothing, 1);
    // Puts US English back, so the Japanese locale does not carry over into tests that run later.
    PlatSetLocale(0x0409);
}

TEST_F(ModelData_, Ranges) {
    // One file holds all the ranges, because they load independently of each other. The exception
    // is the pair of start-number keys, where the setting at the end decides which one is read.
    Model m = Load(std::string(R"(
key Copies
  range min=1 max=999 default=1
end
key UserPaper_Width
  range min=900 max=3200 default=2100
end
key UserLongLengthPaper_Length
  range min=0 max=0 default=0 min2=4881 max2=12000
end
key NME_StartNumber
  range min=1 max=50 default=1
end
key NME2_StartNumber
  range min=5 max=70 default=5
end
key Zoom
  range min=0 max=0 default=0
end
key PIFInsertPage
  range min=-5 max=-1 default=-1
end
key Chapter
  range min=2 max=40 default=2
end
key ColAdj_Brightness
  range min=-50 max=50 default=0
end
settings FeatureSetting
  DateTimePage_DlgType = TYPE3
end
)"));
    EXPECT_EQ(+m->Copies_Max, 999);
    EXPECT_EQ(+m->Copies_Min, 1);
    EXPECT_EQ(+m->UserPaper_Width_Min, 900);
    EXPECT_EQ(+m->UserPaper_Width_Max, 3200);
    EXPECT_EQ(+m->UserLongLengthPaper_Length_Min, 4881);  // the second limits, not the range's own
    EXPECT_EQ(+m->UserLongLengthPaper_Length_Max, 12000);
    EXPECT_EQ(+m->NME_StartNumber_Min, 5);  // the third kind of the date dialog reads the second key
    EXPECT_EQ(+m->NME_StartNumber_Max, 70);
    // A range of 0 to 0 counts as not given, so zoom keeps its built-in 25 to 400.
    EXPECT_EQ(+m->Zoom_Max, 400);
    EXPECT_EQ(+m->Zoom_Min, 25);
    // The file's -5 to -1 is not taken over: both limits are expected to be 1.
    EXPECT_EQ(+m->PIFInsertPage_Max, 1);
    EXPECT_EQ(+m->PIFInsertPage_Min, 1);
    EXPECT_EQ(+m->PIBInsertPage_Max, 0);  // absent
    EXPECT_EQ(+m->Chapter_Max, 40);
    // Negative limits are valid here, unlike those of PIFInsertPage above, so the two must not
    // share one correction.
    EXPECT_EQ(+m->ColAdj_Brightness_Min, -50);
    EXPECT_EQ(+m->ColAdj_Brightness_Max, 50);

    // The same two keys without the date dialog's setting: its kind stays at the preset 0, so the
    // first key is read and the maximum is 50 instead of 70.
    Model plain =
        Load(std::string("key NME_StartNumber\n  range min=1 max=50 default=1\nend\n"
                         "key NME2_StartNumber\n  range min=5 max=70 default=5\nend\n"));
    EXPECT_EQ(+plain->NME_StartNumber_Max, 50);
}

TEST_F(ModelData_, LoadRangeByNameAndCountry) {
    mt::File f =
        Open(mt::Compile("key Copies\n  range min=1 max=9999 default=3\nend\n"
                         "key Country country\n  item code=1033\nend\n"));
    // Filled with 7s, which neither call should leave behind, so an element that was not written
    // stands out.
    LONG range[3] = {7, 7, 7};
    // The file spells the key "Copies"; range keys are found without regard to case.
    EXPECT_TRUE(LoadRangeByName(f.get(), "copies", range));
    // The order is maximum, minimum, default, not the min, max, default of the source text.
    EXPECT_EQ(std::vector<LONG>(range, range + 3), (std::vector<LONG>{9999, 1, 3}));
    // A missing key returns FALSE and also clears all three numbers, so a caller that reuses the
    // array does not see the earlier 9999.
    EXPECT_FALSE(LoadRangeByName(f.get(), "Zoom", range));
    EXPECT_EQ(std::vector<LONG>(range, range + 3), (std::vector<LONG>{0, 0, 0}));
    // The model is loaded from the same file to check that the code of the "Country" item ends up
    // in the record; 1033 is 0x0409, US English.
    Model m(LoadFeatureOptionLists(f.get()));
    EXPECT_EQ(+m->Country, 1033);
}

// Accepts "TYPE" in either case followed directly by a number from 1 to 255, without a leading
// zero or anything before or after it. Everything else gives 0, which is no valid kind, so a
// caller can put its own fallback there; Dlg_ColorSetting turns TYPE256 into 1 that way.
TEST_F(ModelData_, ParseTypeNumber) {
    const std::pair<const char*, int> cases[] = {
        {"TYPE1", 1}, {"type255", 255}, {"TYPE256", 0}, {"TYPE0", 0},       {"TYPE01", 0},
        {"TYPE", 0},  {"TYPE2x", 0},    {" TYPE2", 0},  {"DriverTYPE2", 0}, {"", 0},
    };
    for (const auto& [text, n] : cases) EXPECT_EQ(ParseTypeNumber(text), n) << text;
}

}  // namespace
