// The start-up's model loader: the load plan against fixture model files (texts by key, ranges with
// their factors, lists the file chooses, the message pools) and the default model's tables.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "model_data.h"
#include "oemdev.h"
#include "model_fixture.h"
#include "proc_state.h"
#include "texts/list_headings.h"
#include "texts/ui_texts.h"
#include "win/memory.h"
#include "win/user.h"
#include "zpd_reader.h"

namespace {

std::u16string Text(const BYTE* entry) {
    WCHAR t[49] = {};
    std::memcpy(t, entry + 48, 96);
    return t;
}
std::string Name(const BYTE* entry) { return std::string(reinterpret_cast<const char*>(entry + 4)); }
LONG Value(const BYTE* entry) {
    LONG v;
    std::memcpy(&v, entry + 36, 4);
    return v;
}

class Loader : public mt::ModelTest {
protected:
    void SetUp() override {
        mt::ModelTest::SetUp();
        ProcResetState();
        ResetLoaderTables();
        ASSERT_TRUE(AllocMessagePools());
    }
    void TearDown() override {
        FreeMessagePools();
        FreeLoaderTables();
        mt::ModelTest::TearDown();
    }
    void Run(const std::string& source) {
        mt::File file = Open(mt::Compile(source));
        ASSERT_NE(file, nullptr);
        LoadTextsFromModelFile(file.get(), nullptr);
    }
    std::u16string Pool(int kind, DWORD n) {
        WCHAR buffer[500];
        GetPoolText(kind, n, buffer, 500);
        return buffer;
    }
    std::vector<std::pair<std::string, LONG>> Entries(const char* list, DWORD occurrence = 1) {
        DWORD size = 0;
        BYTE* l = FindBuiltInList(list, occurrence, &size);
        std::vector<std::pair<std::string, LONG>> out;
        for (DWORD i = 0; l && l[size_t(i) * size + 4]; ++i)
            out.emplace_back(Name(l + size_t(i) * size), Value(l + size_t(i) * size));
        return out;
    }
};

TEST_F(Loader, DisplayTextsRangesAndMissingKeys) {
    Run(R"(key Property_0 text
  item name=VIEWPRINTER text="Printer"
  item name=ViewPaper text=""
  item name=EasySetDefaults text="Standard"
  item name=Unknown text="ignored"
end
key Dlg_EditEasySet text
  item name=EditEasy_ShowSetting text="Show"
end
key ImgShiftPOD_FrontI
  range min=-5 max=5 default=0
end
key ImgShiftMFP_FrontH
  range min=-20 max=20 default=0
end
key ImgShiftPOD_BackI
  range min=-30000000 max=30000000 default=0
end
key DivideFinish
  range min=1 max=999 default=1
end
)");
    const DispStringEntry* common = FindDispTable("Property_0");
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(std::u16string(common[0].szText), u"Printer");  // names compare without case
    EXPECT_EQ(std::u16string(common[1].szText), u"");         // an empty text leaves the built-in one
    EXPECT_EQ(std::u16string(LoaderText("EasySetDefaults")), u"Standard");
    EXPECT_EQ(std::u16string(LoaderText("EasySetUntitled")), u"Untitled");
    // Two entries of one key: only the first takes the text.
    const DispStringEntry* edit = FindDispTable("Dlg_EditEasySet");
    EXPECT_EQ(std::u16string(DispTableText(edit, "EditEasy_ShowSetting")), u"Show");
    // A table whose key is absent keeps empty texts; the others still load.
    EXPECT_EQ(DispTableText(FindDispTable("Property_1"), "PaperSize"), nullptr);

    struct Case {
        const char* key;
        BOOL loaded;
        LONG minimum, maximum;
    } const cases[] = {
        {"ImgShiftPOD_FrontI", TRUE, -500, 500},
        {"ImgShiftMFP_FrontH", TRUE, -200, 200},
        {"ImgShiftPOD_BackI", TRUE, -0x7FFFFFFF - 1, 0x7FFFFFFF},  // scaled limits clamp, never wrap
        {"DivideFinish", TRUE, 1, 999},
        {"BindShift_Front", FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        LONG lo = 0, hi = 0;
        EXPECT_EQ(GetSettingRange(c.key, &lo, &hi), c.loaded) << c.key;
        EXPECT_EQ(lo, c.minimum) << c.key;
        EXPECT_EQ(hi, c.maximum) << c.key;
    }
}

TEST_F(Loader, PoolsAreNumberedByTheDigitsOfTheName) {
    std::string longText(440, 'h');
    std::string tooLong(290, 'x');
    Run(R"(kind long_text 16
  name  str8      @0
  text  wstr_long @8
end
key MessageStr text
  item name=12 text="plain"
  item name=Msg12 text="prefixed"
  item name=NoDigits text="zero"
  item name=Msg999 text="beyond"
  item name=Msg7 text="first line\\nsecond line"
  item name=Msg20 text=")" +
        tooLong + R"("
end
key HintStr long_text
  item name=Hint307 text=")" +
        longText + R"("
  item name=Hint306 text="short hint"
end
key ToolChipStr long_text
  item name=Tip340 text="long tip\\nnext"
end
)");
    EXPECT_EQ(Pool(POOL_MESSAGE, 12), u"prefixed");  // both fill entry 12; the later wins
    EXPECT_EQ(Pool(POOL_MESSAGE, 0), u"zero");
    EXPECT_EQ(Pool(POOL_MESSAGE, 7), u"first line \nsecond line");
    EXPECT_EQ(Pool(POOL_MESSAGE, 20), std::u16string(289, u'x'));  // cut to the entry
    EXPECT_EQ(Pool(POOL_MESSAGE, 998), u"");
    EXPECT_EQ(Pool(POOL_HINT, 307), std::u16string(longText.begin(), longText.end()));
    EXPECT_EQ(Pool(POOL_HINT, 306), u"short hint");
    EXPECT_EQ(Pool(POOL_TOOLCHIP, 340), u"long tip \nnext");
    // The long text is not in the pool's entry 307.
    auto* hint = static_cast<const WCHAR*>(GlobalLock(PoolHandle(POOL_HINT)));
    EXPECT_EQ(hint[307 * MESSAGE_POOL_CHARS], 0);
    GlobalUnlock(PoolHandle(POOL_HINT));
    // Pools keep the file's own two characters.
    auto* messages = static_cast<const WCHAR*>(GlobalLock(PoolHandle(POOL_MESSAGE)));
    EXPECT_EQ(std::u16string(messages + 7 * MESSAGE_POOL_CHARS), u"first line\\nsecond line");
    GlobalUnlock(PoolHandle(POOL_MESSAGE));
    WCHAR small[6];
    EXPECT_EQ(GetPoolText(POOL_MESSAGE, 12, small, 6), 5u);
    EXPECT_EQ(std::u16string(small), u"prefi");
}

TEST_F(Loader, ListsTheFileChooses) {
    Run(R"(key EdgeType_op text
  item name=EdgeD text="D"
  item name=Unknown text="?"
  item name=EdgeB text="B"
end
key FontDownload text
  item name=BitmapDownload text="Bitmap"
end
key ChkBlankRatio_op text
  item name=ChkBlankRatio_50 text="50%"
  item name=ChkBlankRatio_75 text="75%"
end
key BindingEdge_PRN_Portrait text
  item name=ShortEdgeBottom text="a"
  item name=Other text="b"
  item name=LongEdgeLeft text="c"
  item name=ShortEdgeTop text="d"
  item name=LongEdgeRight text="e"
  item name=LongEdgeLeft2 text="f"
end
key ColorSetting text
  item name=Color_Photo text="Photos"
  item name=Color_Mine text="Mine"
end
)");
    using V = std::vector<std::pair<std::string, LONG>>;
    // Only the options it names, in its order.
    EXPECT_EQ(Entries("EdgeType_op"), (V{{"EdgeD", 2}, {"EdgeB", 0}}));
    // Without the key's flag the list keeps all its options and only takes texts.
    EXPECT_EQ(Entries("FontDownload").size(), 4u);
    DWORD size = 0;
    BYTE* fonts = FindBuiltInList("FontDownload", 1, &size);
    EXPECT_EQ(Text(fonts + 2 * size), u"Bitmap");
    EXPECT_EQ(Entries("ChkBlankRatio_op"), (V{{"ChkBlankRatio_50", 50}, {"ChkBlankRatio_75", 75}}));
    EXPECT_EQ(Entries("BindingEdge_PRN_Portrait"),
              (V{{"ShortEdgeBottom", 7}, {"LongEdgeLeft", 0}, {"ShortEdgeTop", 6}, {"LongEdgeRight", 1}}));
    EXPECT_EQ(Entries("BindingEdge_PRN_Landscape"), V{});  // cleared without its key
    EXPECT_EQ(Entries("ColorSetting"), (V{{"Color_Photo", 2}, {"Color_Mine", 0}}));
    // Profiles: without their keys the text lists keep their built-in entries, the graphics ones are empty.
    EXPECT_EQ(Entries("Text_RGBProf", 1), (V{{"Text_DeviceRGB", 0}, {"Text_sRGB", 1}}));
    EXPECT_EQ(Entries("Text_RGBProf", 2).size(), 16u);
    EXPECT_EQ(Entries("Graph_RGBProf", 1), V{});
    EXPECT_EQ(Entries("Graph_RGBProf", 2), V{});
    // A list whose key is absent keeps its names, values and built-in texts.
    BYTE* nup = FindBuiltInList("Nup", 1, &size);
    ASSERT_NE(nup, nullptr);
    EXPECT_EQ(size, 146u);
    EXPECT_EQ(Name(nup + 5 * size), "2x2");
    EXPECT_EQ(Value(nup + 5 * size), 7);
    EXPECT_EQ(Text(nup + 5 * size), u"2 x 2");
}

TEST_F(Loader, FlaggedKeyAndReversedOrder) {
    Run(R"(key FontDownload text
  flags 0x100
  item name=NativeTTDownload text="Native"
  item name=FontDownloadAuto text="Auto"
end
key EdgeType_op text
  item name=EdgeD text="D"
  item name=EdgeC text="C"
  item name=EdgeB text="B"
end
)");
    using V = std::vector<std::pair<std::string, LONG>>;
    EXPECT_EQ(Entries("FontDownload"), (V{{"NativeTTDownload", 3}, {"FontDownloadAuto", 0}}));
    EXPECT_EQ(Entries("EdgeType_op"), (V{{"EdgeD", 2}, {"EdgeC", 1}, {"EdgeB", 0}}));
}

TEST_F(Loader, SingleSettingsAndProfilesByName) {
    Run(R"(kind named_value 288
  name  char[32]  @0
  value char[256] @32
end
kind named_value_block 12
  count   count(records)     @0
  records array(named_value) @8
end
kind marvu_item 20
  name str8 @0
  flag u8   @16
end
settings RegistryKeySetting named_value_block
  Other = "not this"
  VendorName = "Example Vendor"
end
settings ConsumSetting named_value_block
  URL = "https://example.invalid/supplies"
end
key Marvu marvu_item
  item name=Marvu flag=1
end
key Img_RGBProf text
  item name=Img_AdobeRGB1998 text="Adobe RGB"
  item name=Img_Unknown text="?"
  item name=Img_BlueAdjust text="Blue"
end
key RGBProf text
  item name=First text="a"
  item name=Second text="b"
  item name=Third text="c"
end
)");
    EXPECT_EQ(std::u16string(LoaderText("VendorName")), u"Example Vendor");
    EXPECT_STREQ(LoaderAnsiText("ConsumURL"), "https://example.invalid/supplies");
    EXPECT_STREQ(LoaderAnsiText("DLFileName"), "");
    EXPECT_EQ(LoaderMarvuFlag(), 1);
    using V = std::vector<std::pair<std::string, LONG>>;
    // Values by name from the profile table, 0 for a name it lacks; the short list takes two items.
    EXPECT_EQ(Entries("Img_RGBProf", 2), (V{{"Img_AdobeRGB1998", 128}, {"Img_Unknown", 0}, {"Img_BlueAdjust", 141}}));
    EXPECT_EQ(Entries("Img_RGBProf", 1), (V{{"Img_AdobeRGB1998", 128}, {"Img_Unknown", 0}}));
    EXPECT_EQ(Entries("RGBProf"), (V{{"First", 0}, {"Second", 1}}));  // by position, as many as it holds
}

TEST_F(Loader, DriverCopyProtectWatermarksAndDestinations) {
    mt::File file = Open(mt::Compile(R"zpd(settings FeatureSetting
  CopyProtect = Driver
  Dlg_ColorSetting = TYPE3
end
kind watermark_item 80
  name       str8 @0
  title      wstr @20
  text       wstr @32
  font       wstr @44
  style      s32  @48
  size       s32  @52
  angle      s32  @60
  x          s32  @64
  y          s32  @68
  frame      s32  @72
  background u8   @76
  first_page u8   @77
  multiple   u8   @78
end
key CPDE_String text
  item name=CPDE_String3 text="Three"
  item name=CPDE_Custom text="Own text"
end
key Dlg_CopyProtectDrvEdit text
  item name=CPDE_Effect text="Effect"
end
key WM_Font text
  default F2
  item name=F1 text="Arial"
  item name=F2 text="Courier New"
end
key Watermark watermark_item
  default WM_None
  item name=WM_None title="(none)"
  item name=WM_A title="Alpha" text="ALPHA" font="Arial" style=3 size=50 angle=30 x=10 y=20 frame=2 background=1 first_page=1
end
key Text_Destination text
  item name=Text_DestAuto text="Automatic"
  item name=Other text="ignored"
end
)zpd"));
    ASSERT_NE(file, nullptr);
    mt::Model model(LoadFeatureOptionLists(file.get()));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->CopyProtect, 256);
    LoadTextsFromModelFile(file.get(), model.get());

    using V = std::vector<std::pair<std::string, LONG>>;
    // The driver-mode lists replace the copy-protect lists; the file then chooses the strings.
    EXPECT_EQ(Entries("CPE_String"), (V{{"CPDE_String3", 3}, {"CPDE_Custom", 100}}));
    EXPECT_EQ(Entries("CPE_TextSize"),
              (V{{"CPDE_TextSize_Small", 0}, {"CPDE_TextSize_Normal", 1}, {"CPDE_TextSize_Large", 3}}));
    EXPECT_EQ(Entries("CPE_CP_Color").front().first, "CPDE_Black");
    const DispStringEntry* edit = FindDispTable("Dlg_CopyProtectEdit");
    EXPECT_STREQ(edit[0].szKey, "Dlg_CopyProtectDrvEdit");
    EXPECT_EQ(std::u16string(DispTableText(edit, "CPDE_Effect")), u"Effect");
    // The watermark list, its "<None>" label, the fonts and the template.
    const WatermarkRecord& w = BuiltInWatermarkList()[0];
    EXPECT_STREQ(w.szKey, "WM_A");
    EXPECT_EQ(std::u16string(w.szWmkTitle), u"Alpha");
    EXPECT_EQ(std::u16string(w.szWmkStr), u"ALPHA");
    EXPECT_EQ(w.nStyle, 3);
    EXPECT_EQ(w.wSize, 50);
    EXPECT_EQ(w.nAngle, 30);
    EXPECT_EQ(w.ptWmkPos.x, 10);
    EXPECT_EQ(w.ptWmkPos.y, 20);
    EXPECT_EQ(w.wFrame, 2);
    EXPECT_EQ(w.bBkGrnd, 1);
    EXPECT_EQ(w.bFstPg, 1);
    EXPECT_EQ(BuiltInWatermarkList()[1].szKey[0], 0);
    EXPECT_EQ(std::u16string(LoaderText("WatermarkNone")), u"(none)");
    EXPECT_EQ(std::u16string(WatermarkFontList()[1]), u"Courier New");
    EXPECT_EQ(std::u16string(NewWatermarkTemplate()->szFontName), u"Courier New");
    EXPECT_EQ(std::u16string(LoaderText("CopyProtectFont")), u"Courier New");
    // Colour dialog type 3: the destination list holds the automatic item at its position.
    DWORD size = 0;
    BYTE* dest = FindBuiltInList("Text_Destination", 1, &size);
    EXPECT_EQ(Name(dest), "Text_DestAuto");
    EXPECT_EQ(Text(dest), u"Automatic");
    EXPECT_EQ(dest[size + 4], 0);
}

TEST_F(Loader, TextOnlyEntriesBecomeListHeadingsAndPerPageSettingsTakeTheModelLists) {
    mt::File file = Open(mt::Compile(R"(key Dlg_PerPageSetting text
  item name=PerPageListPrintType text="Print Type"
  item name=PerPageListNum text="Pages"
  item name=PerPageListStaple text=""
  item name=PerPageSettingList text="Setting List"
end
key Dlg_PaperSourceTraySetting text
  item name=MediaTypeList_Tray text="Tray"
  item name=mediatypelist_size text="Size"
end
)"));
    ASSERT_NE(file, nullptr);
    BYTE printTypes[2][240] = {};
    const DWORD size = 240;
    std::memcpy(printTypes[0], &size, 4);
    std::strcpy(reinterpret_cast<char*>(printTypes[0] + 4), "PPS_PrintSimplex");
    ModelData model{};
    model.pPerPageListPrintType = reinterpret_cast<OptionParamItem*>(printTypes);
    LoadTextsFromModelFile(file.get(), &model);

    const struct {
        LONG kind;
        const char16_t* title;  // of the list-view column
        const char16_t* name;   // in the setting list
    } rows[] = {
        {1, u"Print Type", u"Print Type"},
        {-1, u"Pages", nullptr},
        {3, u"Staple", u""},  // an empty text keeps the built-in title
        {9, u"InsertPage", u""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.kind);
        ASSERT_NE(FindPerPageColumn(r.kind), nullptr);
        EXPECT_EQ(std::u16string(FindPerPageColumn(r.kind)->szTitle), r.title);
        if (r.name) {
            EXPECT_EQ(std::u16string(FindPerPageSetting(r.kind)->szName), r.name);
        }
    }
    // The media-type list's headings (the file's item names compare without case); a table the file
    // leaves out hands on nothing.
    EXPECT_EQ(std::u16string(ListHeading("Dlg_PaperSourceTraySetting", "MediaTypeList_Tray")), u"Tray");
    EXPECT_EQ(std::u16string(ListHeading("Dlg_PaperSourceTraySetting", "MediaTypeList_Size")), u"Size");
    EXPECT_EQ(std::u16string(ListHeading("Dlg_ManageOvlForm", "OvlForm_FileNameList")), u"");
    // The settings of kinds 1, 2, 3, 11, 13, 14 and 15 take the model's list; the others keep the built-in one.
    EXPECT_EQ(FindPerPageSetting(1)->pList, printTypes[0]);
    EXPECT_EQ(FindPerPageSetting(3)->pList, nullptr);
    EXPECT_EQ(FindPerPageSetting(4)->pList, FindBuiltInList("PerPageListStapleEnd"));
    EXPECT_NE(FindPerPageSetting(4)->pList, nullptr);
    EXPECT_EQ(FindPerPageSetting(10)->pList, nullptr);
}

TEST_F(Loader, TextsCutAtACharacterBoundary) {
    // 62 letters and a character outside the basic plane: its pair would end past the 63 units.
    const std::string text = std::string(62, 'a') + "\xF0\x9F\x98\x80";
    Run("key Property_1 text\n  item name=Prop_Basic text=\"" + text + "\"\nend\n");
    const DispStringEntry* basics = FindDispTable("Property_1");
    EXPECT_EQ(std::u16string(basics[0].szText), std::u16string(62, u'a'));
}

TEST(DefaultModelTexts, EveryTableAndListIsFilled) {
    ProcResetState();
    ASSERT_TRUE(AllocMessagePools());
    LoadModelDataFromPath(mt::Wide(zt::BinDir() + "/ZELTOR_D.ZPD").c_str(), nullptr);
    ASSERT_NE(ProcModel(), nullptr);
    ASSERT_GT(DispTableCount(), 100u);
    // Control ids that several entries share on purpose: the preview button's six labels, the
    // show/hide toggle, the context menu's items.
    const std::set<std::pair<std::string, LONG>> shared = {
        {"Property_0", 1130}, {"Dlg_EditEasySet", 1914}, {"MyTab_Right_Menu", 900}};
    // The tables that the model's dialog kinds choose; the others keep empty texts. The driver-mode
    // copy-protect table is only ever copied over the edit table.
    const ModelData* m = ProcModel();
    const LONG dateType = m->DateTimePage_DlgType, adjustType = m->Dlg_ColorAdjust ? m->Dlg_ColorAdjustType : 0;
    auto chosen = [&](const std::string& name, DWORD occurrence) {
        if (name == "Dlg_CopyProtectDrvEdit") return false;
        if (name == "Dlg_CropMark") return m->CropMark == 1;
        if (name == "Dlg_DateTimePageEdit") return occurrence == (dateType == 1 ? 1u : dateType == 3 ? 2u : 3u);
        if (name == "Dlg_ColorAdjust" && occurrence <= 7)
            return adjustType != 0 && (occurrence == 1) == (adjustType == 1);
        if (name == "Dlg_CSE_CP_ColorSetting") return m->CopyProtect == 2;
        return true;
    };
    DWORD entries = 0, filled = 0;
    for (DWORD i = 0; i < DispTableCount(); ++i) {
        LPCSTR name = nullptr;
        DWORD occurrence = 0;
        const DispStringEntry* t = DispTableAt(i, &name, &occurrence);
        const std::string label = std::string(name) + "#" + std::to_string(occurrence);
        const bool loaded = chosen(name, occurrence);
        if (loaded) {
            EXPECT_NE(t[0].szText[0], 0) << label << " has no caption";
        }
        std::set<LONG> seen;
        std::set<std::string> keys;
        for (const DispStringEntry* e = t; e->nIds[0]; ++e, ++entries) {
            // A key that an earlier entry of the table has leaves this entry empty.
            const bool first = keys.insert(e->szKey).second;
            if (loaded) {
                EXPECT_EQ(e->szText[0] != 0, first) << label << " " << e->szKey;
            }
            filled += e->szText[0] != 0;
            for (int k = 0; k < DISP_STRING_IDS && e->nIds[k]; ++k) {
                if (e->nIds[k] == -1 || shared.count({name, e->nIds[k]})) continue;
                EXPECT_TRUE(seen.insert(e->nIds[k]).second) << label << " repeats " << e->nIds[k];
            }
        }
    }
    EXPECT_GT(entries, 1200u);
    EXPECT_GT(filled, 1000u);
    WCHAR text[300];
    // Entries that the pages and dialogs name, one pool after the other.
    const std::pair<int, DWORD> named[] = {{POOL_MESSAGE, 2},     {POOL_MESSAGE, 816},     {POOL_CHG_MESSAGE, 0},
                                           {POOL_CST_MESSAGE, 0}, {POOL_CST_MESSAGE, 643}, {POOL_TOOLCHIP, 340},
                                           {POOL_VIEWTIPS, 151},  {POOL_HINT, 307},        {POOL_HINT, 13}};
    for (const auto& [kind, n] : named) EXPECT_GT(GetPoolText(kind, n, text, 300), 0u) << kind << " " << n;
    // The tips the stop-icon rules fill in: one "%s" for each text they insert.
    const std::pair<DWORD, int> formats[] = {{164, 2}, {330, 1}, {331, 2}, {334, 1}, {335, 1}, {336, 1}};
    for (const auto& [n, inserts] : formats) {
        ASSERT_GT(GetPoolText(POOL_TOOLCHIP, n, text, 300), 0u) << n;
        int found = 0;
        for (const WCHAR* p = text; p[0] && p[1]; ++p) found += p[0] == u'%' && p[1] == u's';
        EXPECT_EQ(found, inserts) << n;
    }

    // The page-order texts also reach the order lists of the three sheet-side kinds.
    DWORD size = 0;
    BYTE* across = FindBuiltInList("NupStyle", 4, &size);
    ASSERT_NE(across, nullptr);
    EXPECT_EQ(Name(across + 2 * size), "UpperRight_Rows");
    EXPECT_EQ(Text(across + 2 * size), u"Upper Right, Across");
    EXPECT_EQ(Text(FindBuiltInList("NupStyle", 2) + size), u"Right to Left");

    // Single texts that the loader takes from the tables and from keys of their own.
    EXPECT_EQ(std::u16string(LoaderText("Copyright1")).substr(0, 9), u"Copyright");
    EXPECT_EQ(std::u16string(LoaderText("PageNumPreview")), u"10");
    EXPECT_EQ(std::u16string(LoaderText("DriverVersionLabel")), u"Driver Version");
    EXPECT_EQ(std::u16string(LoaderText("VendorName")), u"TAVREN HOLBEXA");

    // The Basics page's table on a dialog: its caption and controls take the model's texts; a
    // control the table does not name keeps its own.
    HWND dlg = CreateWindowExW(0, WC_DIALOG, u"template", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    for (int id : {1001, 1020, 4242})
        CreateWindowExW(0, u"Button", u"own", WS_CHILD, 0, 0, 10, 10, dlg,
                        reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
    EXPECT_TRUE(ReplaceDlgDispString(dlg, FindDispTable("Property_1")));
    auto textOf = [](HWND w) {
        WCHAR buffer[80] = {};
        GetWindowTextW(w, buffer, 80);
        return std::u16string(buffer);
    };
    EXPECT_EQ(textOf(dlg), u"Basics");
    EXPECT_EQ(textOf(GetDlgItem(dlg, 1001)), u"Paper Size:");
    EXPECT_EQ(textOf(GetDlgItem(dlg, 1020)), u"Portrait");
    EXPECT_EQ(textOf(GetDlgItem(dlg, 4242)), u"own");
    DestroyWindow(dlg);

    UnloadModelDataFile();
    FreeMessagePools();
    EXPECT_EQ(ProcModel(), nullptr);
    EXPECT_EQ(DispTableCount(), 0u);
}

}  // namespace
