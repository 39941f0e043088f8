// The installed-options side of the defaults: the default DEVOPTION, the device-option table (its
// 64-option cap and its value filters), the media-type lists with the weight texts, and the
// printer's fixed features ("DD-FixSetting").
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#include <memory>

#include "device_options.h"
#include "media_lists.h"
#include "model_data.h"
#include "model_fixture.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/user.h"

namespace {

using mt::Bytes;

// A null pointer becomes "(null)" while an empty text stays "", so an expectation can tell the two
// apart and a missing text fails readably instead of being dereferenced.
std::string Text(const WCHAR* s) { return s != nullptr ? mt::Narrow(s) : "(null)"; }

// A row's text by copy (the rows are packed).
std::string RowText(const OptionItem& row) {
    // The 96 bytes copied below are 48 two-byte characters; the 49th element stays zero, so a text
    // that fills its field still ends.
    WCHAR text[49] = {};
    // The address is worked out in bytes because a WCHAR pointer into a packed row may be
    // misaligned, and memcpy has no alignment requirement.
    std::memcpy(text, reinterpret_cast<const BYTE*>(&row) + offsetof(OptionItem, szText), 96);
    return mt::Narrow(text);
}

// The walk stops at the first row with a zero dwSize or an empty name. A null list gives an empty
// vector too, so a test that expects {} accepts both a null list and one without rows.
std::vector<std::string> Names(const OptionItem* rows) {
    std::vector<std::string> names;
    for (; rows != nullptr && rows->dwSize != 0 && rows->szName[0] != 0; ++rows) names.emplace_back(rows->szName);
    return names;
}

// Fixture that compiles a source text into a feature file and takes it through the model lists,
// the default DEVOPTION and the device-option table. Each step needs the results of the ones
// before it.
class DeviceOptions : public mt::ModelTest {
protected:
    // The default DEVOPTION and the table of source, handed to check while the model is alive.
    void Build(const std::string& source,
               const std::function<void(const DEVOPTION&, const DeviceOptionRow*, const ModelData&)>& check,
               LPCSTR locale = nullptr) {
        mt::File f = Open(mt::Compile(source));
        // A fatal assertion in here returns from Build alone: check is not run, and the calling
        // test goes on with its next case.
        ASSERT_NE(f, nullptr);
        mt::Model m(LoadFeatureOptionLists(f.get()));
        ASSERT_NE(m, nullptr);
        auto d = std::make_unique<DEVOPTION>();
        // The compiled values go in first because the next call replaces them selectively. In
        // DefaultDevOption the colour item None has the value 0, and the record is expected to
        // keep 257.
        FillCompiledDevOptionDefaults(d.get());
        BuildDefaultDevOption(d.get(), f.get(), m.get(), locale);
        // The record is passed for writing: this call stores the option count and each default
        // index in it, so it has to follow the two calls that fill the record as a whole.
        DeviceOptionRow* table = BuildDeviceOptionTable(f.get(), m.get(), d.get());
        // The check borrows the record, the table and the model, and must not keep pointers to
        // them, since the table is freed on the next line. An ASSERT that fails inside the check
        // leaves only the check, so the table is freed all the same.
        check(*d, table, *m);
        FreeDeviceOptionTable(table);
    }
    // Writes the value key of one option. OptionKey("OpFirst", {"X", "Y"}, "Y") gives a key with
    // "default Y" and the items X and Y, whose texts are "X text" and "Y text"; ValueFilters
    // relies on that text pattern.
    static std::string OptionKey(const std::string& name, const std::vector<std::string>& values,
                                 const std::string& def) {
        std::string s = "key " + name + " text\n";
        // An empty def leaves the default line out altogether, which is how the "no default item"
        // case comes about; index 0 is expected there.
        if (!def.empty()) s += "  default " + def + "\n";
        for (const std::string& v : values) s += "  item name=" + v + " text=\"" + v + " text\"\n";
        return s + "end\n";
    }
};

// Declares the dev_option kind with its name and text fields. Each source with a "DeviceOption"
// key starts with it, since that key is written in this kind.
const char* const kOptionKind = "kind dev_option 28\n  name str8 @0\n  text wstr @8\nend\n";

// Seventy options build seventy rows, but the record holds the count and default indices of the
// first 64 only.
TEST_F(DeviceOptions, SixtyFourOptionCap) {
    // The first key only lists the options. The values of each one come from a separate key that
    // bears the option's name, added in the second loop.
    std::string source = std::string(kOptionKind) + "key DeviceOption dev_option\n";
    for (int i = 0; i < 70; ++i)
        source += "  item name=Op" + std::to_string(i) + " text=\"Option " + std::to_string(i) + "\"\n";
    source += "end\n";
    // The defaults rotate through the three values: option 3 defaults to A3 (index 0), option 4 to
    // B4 (index 1) and option 5 to C5 (index 2). An index stored in a neighbour's slot therefore
    // shows up as a mismatch.
    for (int i = 0; i < 70; ++i)
        source += OptionKey("Op" + std::to_string(i),
                            {"A" + std::to_string(i), "B" + std::to_string(i), "C" + std::to_string(i)},
                            (i % 3 == 0   ? "A"
                             : i % 3 == 1 ? "B"
                                          : "C") +
                                std::to_string(i));
    Build(source, [](const DEVOPTION& d, const DeviceOptionRow* table, const ModelData&) {
        ASSERT_NE(table, nullptr);
        // The table carries no count; a row with an empty name ends it.
        int rows = 0;
        while (table[rows].szName[0] != 0) ++rows;
        EXPECT_EQ(rows, 70);
        EXPECT_EQ(table[69].dwSize, sizeof(DeviceOptionRow));
        // Row numbers start at zero, so the last of seventy rows has number 69, and it still has
        // its text and its values although the record has no slot for it.
        EXPECT_EQ(table[69].nNumber, 69);
        EXPECT_EQ(Text(table[69].szText), "Option 69");
        EXPECT_EQ(Names(table[69].pValues), (std::vector<std::string>{"A69", "B69", "C69"}));
        EXPECT_EQ(+d.nOptionCount, DEVOPTION_OPTION_MAX);
        // Slot i has to hold i % 3, the position of the default set up above; slot 63, the last
        // one, expects 0 for A63.
        for (int i = 0; i < DEVOPTION_OPTION_MAX; ++i) EXPECT_EQ(+d.nOptionValue[i], i % 3) << i;
    });
}

// The values a model does not offer are left out, and the default index counts the values kept.
TEST_F(DeviceOptions, ValueFilters) {
    // One option under test with the values the file lists and those that should survive. As
    // defaultIndex counts within kept, DevUserAuthentic_Engin is 1 when the interim value is
    // dropped and 2 when it stays.
    struct Case {
        const char* what;
        // A line put into the "FeatureSetting" block; when empty, the block holds just the filler
        // pair "x = y".
        const char* features;
        const char* option;
        std::vector<std::string> values;
        const char* def;
        // Empty means that the option keeps its row in the table but offers no values.
        std::vector<std::string> kept;
        LONG defaultIndex;
    };
    const std::vector<std::string> auth = {"DevUserAuthentic_Dis", "DevUserAuthentic_InterSV",
                                           "DevUserAuthentic_Engin"};
    const std::vector<std::string> secure = {"DisOpFixSecurePrint", "EnaOpFixSecurePrint"};
    // The filters depend on the option as well as the value: DevUserAuthentic_InterSV is dropped
    // from DevUserAuthentication but kept in OpOther. "FixSecurePrint = Enable" empties the list
    // of OpFixSecurePrint, and its index is then 0 although the file's default is the second
    // value; TYPE2 keeps both values and index 1.
    const Case cases[] = {
        {"interim server without the model's interim setting",
         "",
         "DevUserAuthentication",
         auth,
         "DevUserAuthentic_Engin",
         {"DevUserAuthentic_Dis", "DevUserAuthentic_Engin"},
         1},
        {"interim server with it", "InterimAuthenticSetting = Enable", "DevUserAuthentication", auth,
         "DevUserAuthentic_Engin", auth, 2},
        {"the interim value of another option stays",
         "",
         "OpOther",
         {"A", "DevUserAuthentic_InterSV"},
         "DevUserAuthentic_InterSV",
         {"A", "DevUserAuthentic_InterSV"},
         1},
        {"secure print of the first kind",
         "FixSecurePrint = Enable",
         "OpFixSecurePrint",
         secure,
         "EnaOpFixSecurePrint",
         {},
         0},
        {"secure print of the second kind", "FixSecurePrint = TYPE2", "OpFixSecurePrint", secure, "EnaOpFixSecurePrint",
         secure, 1},
        {"no default item", "", "OpOther", {"A", "B"}, "", {"A", "B"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // OpFirst takes row 0 with its default Y at index 1, and the option under test takes row
        // 1. A filter that touched the wrong row or slot would disturb the known values of the
        // first.
        const std::string source = std::string(kOptionKind) + "settings FeatureSetting\n  x = y\n  " + c.features +
                                   "\nend\nkey DeviceOption dev_option\n  item name=OpFirst\n  item name=" + c.option +
                                   "\nend\n" + OptionKey("OpFirst", {"X", "Y"}, "Y") +
                                   OptionKey(c.option, c.values, c.def);
        Build(source, [&](const DEVOPTION& d, const DeviceOptionRow* table, const ModelData&) {
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(Names(table[1].pValues), c.kept);
            // The kept values are renumbered from zero without gaps: with the interim value
            // dropped, DevUserAuthentic_Engin is third in the file but has nValue 1.
            for (size_t i = 0; i < c.kept.size(); ++i) {
                // The unary plus makes a plain value. EXPECT_EQ takes its arguments by reference,
                // and a reference cannot bind to a field of a packed row.
                EXPECT_EQ(+table[1].pValues[i].nValue, static_cast<LONG>(i));
                EXPECT_EQ(+table[1].pValues[i].wMarker, OPTION_ITEM_MARKER);
                EXPECT_EQ(RowText(table[1].pValues[i]), c.kept[i] + " text");
            }
            // Two options counted, index 1 for the Y of OpFirst, then the index of the option
            // under test. As one vector, a mismatch prints all three together.
            EXPECT_EQ((std::vector<LONG>{d.nOptionCount, d.nOptionValue[0], d.nOptionValue[1]}),
                      (std::vector<LONG>{2, 1, c.defaultIndex}));
        });
    }
}

// An option whose value key is missing leaves no table and no options in the record, whatever the
// record held; so does a missing "DeviceOption".
TEST_F(DeviceOptions, NoTableWithoutEveryValueList) {
    // The first source gives OpA a complete list and OpMissing none, which must cost the whole
    // table and not just one row. The second has the kind declaration but no "DeviceOption" key.
    for (const std::string& source :
         {std::string(kOptionKind) + "key DeviceOption dev_option\n  item name=OpA\n  item name=OpMissing\nend\n" +
              OptionKey("OpA", {"A1", "A2"}, "A2"),
          std::string(kOptionKind)}) {
        mt::File f = Open(mt::Compile(source));
        mt::Model m(LoadFeatureOptionLists(f.get()));
        auto d = std::make_unique<DEVOPTION>();
        FillCompiledDevOptionDefaults(d.get());
        // Values from an earlier use are planted here, so the zeros expected below show that the
        // failing call clears the record itself.
        d->nOptionCount = 5;
        d->nOptionValue[0] = 3;
        EXPECT_EQ(BuildDeviceOptionTable(f.get(), m.get(), d.get()), nullptr);
        EXPECT_EQ((std::vector<LONG>{d->nOptionCount, d->nOptionValue[0]}), (std::vector<LONG>{0, 0}));
    }
}

// The default DEVOPTION: paper and media of every tray row (a value of 0 keeps the compiled one) and
// the device settings the model's features decide.
TEST_F(DeviceOptions, DefaultDevOption) {
    // A4 and Coated are the defaults although Letter and Plain are there too, so a wrong choice
    // shows as 1 instead of 9 or 7. The unit WeightUnit_Lb_Cvrxl500 has no value of its own; the
    // expected 8 is its place in the compiled unit table.
    const std::string papers =
        "key PaperSize paper\n  default A4\n  item name=A4 code=9\n  item name=Letter code=1\nend\n"
        "key MediaType option\n  default Coated\n  item name=Plain value=1\n  item name=Coated value=7\nend\n"
        "key MediaColor short_option\n  default None\n  item name=None value=0\nend\n"
        "key MediaType_WeightUnitDev short_option\n  default WeightUnit_Lb_Cvrxl500\n"
        "  item name=WeightUnit_Lb_Cvrxl500\nend\n";
    // Writes a key with a single item that is also its default, so the value passed in is the one
    // the file asks for.
    auto setting = [](const char* key, int value) {
        return std::string("key ") + key + " short_option\n  default V\n  item name=V value=" + std::to_string(value) +
               "\nend\n";
    };
    // Apart from AutoAcquisition the file asks for 1 everywhere. A 0 for secure print, shared
    // overlays, user name or password therefore comes from the model's features and not from the
    // file, while EMFSpool is expected to pass without any feature.
    const std::string settings = setting("FixSecurePrint", 1) + setting("Overlay_Shared", 1) +
                                 setting("ChkFixUserName", 1) + setting("ChkFixPassword", 1) +
                                 setting("AutoAcquisition", 0) + setting("EMFSpool", 1);
    struct Case {
        const char* what;
        std::string features;
        LPCSTR locale;
        std::vector<LONG> want;  // paper, type, colour, weight unit, auto, EMF, fix secure, shared, user, password
    };
    // The first case is the baseline and each other one changes just what its feature or locale
    // decides. The locale name "Letter" replaces paper 9 by 1, and "FixSecurePrint = TYPE2" leaves
    // the flag at 0 where Enable sets it.
    const Case cases[] = {
        {"no features", "", nullptr, {9, 7, 257, 8, 0, 1, 0, 0, 0, 0}},
        {"locale paper", "", "Letter", {1, 7, 257, 8, 0, 1, 0, 0, 0, 0}},
        {"secure print of the first kind", "FixSecurePrint = Enable", nullptr, {9, 7, 257, 8, 0, 1, 1, 0, 0, 0}},
        {"secure print of the second kind", "FixSecurePrint = TYPE2", nullptr, {9, 7, 257, 8, 0, 1, 0, 0, 0, 0}},
        {"shared overlays",
         "Overlay_DlgType = SoftAndPrinter2Overlay\n  SoftOverlay_DlgType = TYPE2\n  Overlay_Shared = Enable",
         nullptr,
         {9, 7, 257, 8, 0, 1, 0, 1, 0, 0}},
        {"fixed user name and password",
         "FixUserNamePassword = Enable\n  FixUserNamePasswordTargetAuth = Engin",
         nullptr,
         {9, 7, 257, 8, 0, 1, 0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Features of several lines bring their own line breaks and indents, so they can go into
        // the block as they are.
        Build(
            papers + settings + "settings FeatureSetting\n  " + c.features + "\n  x = y\nend\n",
            [&](const DEVOPTION& d, const DeviceOptionRow*, const ModelData&) {
                // Paper, type and colour are read from three different trays, 11, 0 and 3, so
                // filling the first row alone would not pass.
                EXPECT_EQ(
                    (std::vector<LONG>{d.TrayInfo[11].nPaperSize, d.TrayInfo[0].nPaperType, d.TrayInfo[3].nPaperColor,
                                       d.byWeightUnitDev, d.nAutoAcquisition, d.nEMFSpool, d.nFixSecurePrint,
                                       d.nOverlayShared, d.nChkFixUserName, d.nChkFixPassword}),
                    c.want);
                EXPECT_EQ(+d.TrayInfo[0].nPaperDir, 1);
                EXPECT_EQ(+d.TrayInfo[0].nEntryNameIndex, -2);
            },
            c.locale);
    }
}

// ---- media-type lists and weight texts ----

TEST_F(DeviceOptions, MediaTypeLists) {
    // UsePaperSize and OutPaperAuto are entries of "PaperSize" that must not reach the size list,
    // while B5, which has no text, must. Landscape stands before Portrait to show that the file's
    // order does not decide that of the orientations.
    const std::string source =
        "key PaperSize paper\n  default A4\n  item name=A4 text=\"A4 paper\" code=9\n"
        "  item name=UsePaperSize text=\"Same\" code=300\n  item name=OutPaperAuto code=301\n  item name=B5 "
        "code=13\nend\n"
        "key MediaType option\n  default Plain\n  item name=Plain text=\"Plain\" value=1\nend\n"
        "key MediaColor short_option\n  default White\n  item name=White text=\"White\" value=1\nend\n"
        "key MediaPrePunched short_option\n  default NoHoles\n  item name=NoHoles text=\"None\" value=0\nend\n"
        "key MediaTypeList_Size text\n  item name=MediaTypeList_Size_Unknown text=\"Other size\"\nend\n"
        "key MediaTypeList_Orient text\n  item name=MediaTypeList_Landscape text=\"Landscape\"\n"
        "  item name=MediaTypeList_Portrait text=\"Portrait\"\nend\n"
        "key MediaTypeList_Hole text\n  item name=MediaTypeList_Hole_Unknown text=\"Other holes\"\nend\n";
    mt::File f = Open(mt::Compile(source));
    mt::Model m(LoadFeatureOptionLists(f.get()));
    MediaTypeLists* lists = BuildMediaTypeLists(f.get(), m.get());
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(Names(lists->pSizes), (std::vector<std::string>{"A4", "B5", "MediaTypeList_Size_Unknown"}));
    // A real size keeps its code, 9 for A4, while the catch-all row at the end has -1. The
    // catch-all row of the hole list has 255 instead, as checked further down.
    EXPECT_EQ((std::vector<LONG>{lists->pSizes[0].nValue, lists->pSizes[2].nValue, lists->pSizes[0].wMarker}),
              (std::vector<LONG>{9, -1, OPTION_ITEM_MARKER}));
    EXPECT_EQ(RowText(lists->pSizes[0]), "A4 paper");
    EXPECT_EQ(RowText(lists->pSizes[2]), "Other size");
    // The orientations in their fixed order, only those the file gives a text.
    EXPECT_EQ(Names(lists->pOrientations),
              (std::vector<std::string>{"MediaTypeList_Portrait", "MediaTypeList_Landscape"}));
    EXPECT_EQ((std::vector<LONG>{lists->pOrientations[0].nValue, lists->pOrientations[1].nValue}),
              (std::vector<LONG>{1, 2}));
    // A list without the text of its catch-all row has none.
    EXPECT_EQ(Names(lists->pTypes), (std::vector<std::string>{"Plain"}));
    // The source has no "MediaWeight" key; Names accepts either a null or an empty list here.
    EXPECT_EQ(Names(lists->pWeights), std::vector<std::string>{});
    EXPECT_EQ(Names(lists->pHoles), (std::vector<std::string>{"NoHoles", "MediaTypeList_Hole_Unknown"}));
    EXPECT_EQ(+lists->pHoles[1].nValue, 255);
    FreeMediaTypeLists(lists);
}

TEST_F(DeviceOptions, WeightTexts) {
    // Unit texts are found by the class name joined to the unit's suffix: W1 and _Lb_Bondx500 give
    // W1_Lb_Bondx500. The lower-case names are decoys that must not match.
    const std::string source =
        "settings FeatureSetting\n  MediaType_WeightUnit = Enable\nend\n"
        "key MediaWeight short_option\n  default W1\n  item name=W1 text=\"Light\" value=1\n  item name=W2 "
        "text=\"Heavy\" value=2\nend\n"
        "key MediaWeight_by_Unit text\n  item name=W1_Lb_Bondx500 text=\"20 lb\"\n  item name=w1_g_m2 text=\"wrong "
        "case\"\n"
        "  item name=W2_g_m2 text=\"200 gsm\"\nend\n"
        "key MediaType_WeightUnitDev short_option\n  default WeightUnit_g_m2\n  item name=WeightUnit_g_m2\n"
        "  item name=WeightUnit_Lb_Bondx500\nend\n"
        "key MediaType_WeightUnit text\n  item name=WeightUnitTxt_g_m2 text=\"g/m2\"\n"
        "  item name=weightunittxt_lb_bondx500 text=\"wrong case\"\nend\n";
    mt::File f = Open(mt::Compile(source));
    mt::Model m(LoadFeatureOptionLists(f.get()));
    // The records belong to the model, so the unit texts loaded into them below are read back
    // through the same model and need it alive.
    MediaWeightRecord* w = m->pMediaWeight;
    ASSERT_NE(w, nullptr);
    // Has to run before the lookups by unit, which otherwise have just the plain class texts to
    // return.
    EXPECT_TRUE(LoadWeightTextsByUnit(f.get(), "MediaWeight_by_Unit", w));
    // Unit 5 is Lb_Bondx500 and unit 0 is g_m2, the same numbers that index the compiled unit
    // table below.
    EXPECT_EQ(Text(GetIndexedTextEntry(m.get(), &w[0], 5)), "20 lb");
    EXPECT_EQ(Text(GetIndexedTextEntry(m.get(), &w[0], 0)), "Light")
        << "a unit without its own text (names match with case)";
    EXPECT_EQ(Text(GetIndexedTextEntry(m.get(), &w[1], 0)), "200 gsm");
    // A number without a unit falls back to the class's plain text, just like a unit that has no
    // text of its own.
    EXPECT_EQ(Text(GetIndexedTextEntry(m.get(), &w[1], 11)), "Heavy") << "no such unit";
    EXPECT_FALSE(LoadWeightTextsByUnit(f.get(), "NoSuchKey", w));

    WeightUnitEntry units[WEIGHT_UNIT_COUNT];
    FillCompiledWeightUnitTable(units);
    // One row holds two names for its unit: one finds it among the device's units, the other finds
    // its text in the file.
    EXPECT_STREQ(units[8].szUnitKey, "WeightUnit_Lb_Cvrxl500");
    EXPECT_STREQ(units[8].szTextKey, "WeightUnitTxt_Lb_Cvrxl500");
    EXPECT_TRUE(LoadWeightUnitTexts(f.get(), "MediaType_WeightUnit", units));
    EXPECT_EQ(Text(units[0].szText), "g/m2");
    // Text would turn a null into "(null)", so this expects an empty text for a unit the file does
    // not name in the right case.
    EXPECT_EQ(Text(units[5].szText), "") << "names match with case";

    // The unit's text in the dialog's unit control.
    HWND dialog = CreateWindowExW(0, u"#32770", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    // For a WS_CHILD window the menu argument is the control's id. SetWeightUnitText is handed
    // just the dialog, so the control has to be reachable by this id. The text "before" shows
    // whether it was touched.
    ASSERT_NE(CreateWindowExW(0, u"STATIC", u"before", WS_CHILD, 0, 0, 10, 10, dialog,
                              reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(IDC_WEIGHT_UNIT_TEXT)), nullptr, nullptr),
              nullptr);
    const OptionItem* deviceUnits = m->pMediaType_WeightUnitDev;
    // Reads the control afresh on each call, so the same expression serves before and after the
    // text changes.
    auto shown = [&] {
        WCHAR text[64] = {};
        GetDlgItemTextW(dialog, IDC_WEIGHT_UNIT_TEXT, text, 64);
        return mt::Narrow(text);
    };
    // Unit 7 is not among the two units of "MediaType_WeightUnitDev", so the control keeps its
    // text. This has to come before the call for unit 0, which overwrites "before".
    SetWeightUnitText(dialog, 7, 0, deviceUnits, m.get(), units);
    EXPECT_EQ(shown(), "before") << "a unit the list does not offer";
    SetWeightUnitText(dialog, 0, 0, deviceUnits, m.get(), units);
    EXPECT_EQ(shown(), "g/m2");
    // Destroying the dialog destroys its child control as well.
    DestroyWindow(dialog);

    EXPECT_EQ(WeightUnitNumber("WeightUnit_Lb_Tagx500"), 10);
    EXPECT_EQ(WeightUnitNumber("weightunit_g_m2"), -1);
}

// The shipped weight classes in each unit the model offers: every class reads in the unit, and in
// pounds the classes follow each other without sharing a pound, each pound one whose weight rounds
// into the class's g/m2.
TEST_F(DeviceOptions, TheShippedWeightClassesReadInEveryUnit) {
    // Uses the shipped file instead of a compiled source, so a change to its weight texts can
    // break this test without any change in the code.
    mt::File f = Open(ReadFile(zt::BinDir() + "/ZELTOR_D.ZPD"));
    ASSERT_NE(f, nullptr);
    mt::Model m(LoadFeatureOptionLists(f.get()));
    ASSERT_NE(m, nullptr);
    MediaWeightRecord* w = m->pMediaWeight;
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(LoadWeightTextsByUnit(f.get(), "MediaWeight_by_Unit", w));
    // The number selects the unit's text, and the factor turns its pounds into g/m2: 20 lb Bond is
    // 20 x 3.76 = 75.2, which rounds to 75. The factor 1.0 lets g/m2 itself go through the same
    // checks.
    struct Unit {
        BYTE number;
        const char* text;
        double gramsPerPound;
    } units[] = {{0, "g/m2", 1.0}, {5, "lb Bond", 3.76}, {8, "lb Cover", 2.708}, {9, "lb Index", 1.808}};
    // "lo-hi unit" as its two numbers, else {0, -1}.
    const auto range = [](const std::string& text, const std::string& unit) {
        // "16-20 lb Bond" gives 16, 20 and the tail "lb Bond". All three parts must be read and
        // the unit must match exactly; the width 15 leaves room for the terminating zero in tail.
        int lo = 0, hi = 0;
        char tail[16] = {};
        if (std::sscanf(text.c_str(), "%d-%d %15[^\n]", &lo, &hi, tail) != 3 || unit != tail) return std::pair{0, -1};
        return std::pair{lo, hi};
    };
    size_t rows = 0;
    while (w[rows].szName[0] != 0) ++rows;
    // Stops here unless there are ten classes, so the loops below cannot pass merely because the
    // list is empty.
    ASSERT_EQ(rows, 10u);
    for (const Unit& u : units) {
        // Starts again for each unit, since the classes follow one another only within the same
        // unit.
        int previous = 0;
        for (size_t r = 0; r < rows; ++r) {
            // A class without a text in this unit yields its plain text. If that is not of the
            // form "lo-hi unit", range returns {0, -1} and the ASSERT_LE below stops the test.
            const std::string text = Text(GetIndexedTextEntry(m.get(), &w[r], u.number));
            SCOPED_TRACE(std::string(u.text) + ": " + text);
            const auto [lo, hi] = range(text, u.text);
            // The g/m2 text of the same class is the reference for every unit, so both texts have
            // to come from the same row.
            const auto [grams, gramsHi] = range(Text(GetIndexedTextEntry(m.get(), &w[r], 0)), "g/m2");
            ASSERT_LE(lo, hi);
            // Checking the two ends is enough: rounding keeps the order, so the pounds between
            // them fall within the same g/m2 limits.
            EXPECT_GE(std::lround(lo * u.gramsPerPound), grams);
            EXPECT_LE(std::lround(hi * u.gramsPerPound), gramsHi);
            if (r > 0) {
                // A class ending at 20 must be followed by one starting at 21, which rules out
                // both gaps and overlaps.
                EXPECT_EQ(lo, previous + 1);
            }
            previous = hi;
        }
    }
}

// ---- fixed features ----

class FixSettings : public zt::MachineTest {
protected:
    // Installs a printer and opens it for the tests, which write its stored data through this
    // handle and read it back.
    void SetUp() override {
        std::u16string folder = mt::Wide(root_.path());
        ASSERT_TRUE(PlatInstallPrinter(u"Office", u"ZELTOR TL8810", folder.c_str(), u"FILE:", nullptr));
        // Storing printer data needs more than the default access, so the handle is opened with
        // full rights.
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        // OpenPrinterW takes a pointer to non-const text, hence a local array and not a literal.
        WCHAR name[] = u"Office";
        ASSERT_TRUE(OpenPrinterW(name, &printer_, &defaults));
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp has failed, and then the handle may still
        // be null.
        if (printer_ != nullptr) ClosePrinter(printer_);
    }
    void Store(const Bytes& value) {
        WCHAR name[] = u"DD-FixSetting";
        // SetPrinterDataW returns an error code and not a BOOL, so success is ERROR_SUCCESS, which
        // is zero. The const_cast is there for its non-const parameter; the data is input only.
        ASSERT_EQ(SetPrinterDataW(printer_, name, REG_BINARY, const_cast<BYTE*>(value.data()),
                                  static_cast<DWORD>(value.size())),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    // A block naming features, padded or cut to size bytes.
    static Bytes Block(DWORD count, const std::vector<std::string>& names, size_t size) {
        // The block is filled at its full size and cut or padded last, so the copies stay inside
        // it whatever size is asked for. The layout is a 4-byte count and seven names of 64 bytes:
        // 4 + 7 x 64 = 452. Callers must keep to seven names of at most 64 characters.
        Bytes b(FIX_SETTING_SIZE, 0);
        std::memcpy(b.data(), &count, 4);
        // No terminator is copied: a shorter name is followed by the zeros of the block, and one
        // of 64 characters fills its slot without any.
        for (size_t i = 0; i < names.size(); ++i) std::memcpy(&b[4 + 64 * i], names[i].data(), names[i].size());
        b.resize(size, 0);
        return b;
    }
    HANDLE printer_ = nullptr;
};

// Only a value of exactly 452 bytes is a list; any other size, or none, fixes nothing.
TEST_F(FixSettings, SizeOfTheValue) {
    FixSetting fix;
    EXPECT_FALSE(ReadFixSetting(printer_, &fix)) << "no value";
    EXPECT_EQ(fix.dwCount, 0u);
    // The same record serves all sizes, and the order matters: 453 comes right after the accepted
    // 452, so the expected count of 0 shows that a refused value clears what was read before.
    for (size_t size : {size_t(451), size_t(452), size_t(453), size_t(4)}) {
        SCOPED_TRACE(size);
        Store(Block(1, {"OutputMethod"}, size));
        const BOOL ok = ReadFixSetting(printer_, &fix);
        EXPECT_EQ(ok, size == FIX_SETTING_SIZE);
        EXPECT_EQ(fix.dwCount, size == FIX_SETTING_SIZE ? 1u : 0u);
        // The stored name is "OutputMethod", so the accepted case also relies on the comparison
        // ignoring case.
        EXPECT_EQ(IsFixedFeature(&fix, "outputmethod"), size == FIX_SETTING_SIZE);
    }
    EXPECT_FALSE(ReadFixSetting(nullptr, &fix));
}

// The names are compared without case and only the first count of them (at most seven) count; a
// name that fills its 64 bytes is compared as far as it goes.
TEST_F(FixSettings, Names) {
    const std::string full64(64, 'F');
    // The count claims 99 names where seven fit. The 64-character name lies in the last slot and
    // ends with the block, so a comparison that looked for a terminating zero would run past the
    // names.
    Store(Block(99, {"Staple", "A", "B", "C", "D", "E", full64}, FIX_SETTING_SIZE));
    FixSetting fix;
    ASSERT_TRUE(ReadFixSetting(printer_, &fix));
    EXPECT_TRUE(IsFixedFeature(&fix, "STAPLE"));
    EXPECT_TRUE(IsFixedFeature(&fix, full64.c_str()));
    // A mere beginning of a stored name is no match, and neither is the empty name below.
    EXPECT_FALSE(IsFixedFeature(&fix, "Stapl"));
    EXPECT_FALSE(IsFixedFeature(&fix, ""));
    // The text of "A" is still in the second slot; lowering the count alone must hide it.
    fix.dwCount = 1;
    EXPECT_FALSE(IsFixedFeature(&fix, "A"));
    EXPECT_FALSE(IsFixedFeature(nullptr, "Staple"));
}

// Secure print is fixed when the model fixes it and either the device option or the DEVOPTION's own
// flag says so, unless the printer's fixed features name the output method.
TEST(SecurePrintFixed, ModelOptionFlagAndFixedOutputMethod) {
    OptionItem values[3] = {};
    // All three rows get a size, so it is the empty name of the third that ends this list.
    for (OptionItem& v : values) v.dwSize = sizeof(OptionItem);
    std::strcpy(values[0].szName, "DisOpFixSecurePrint");
    std::strcpy(values[1].szName, "EnaOpFixSecurePrint");
    // OpFixSecurePrint is in row 1, which ties it to nOptionValue[1] in the loop below. The third
    // row stays empty and ends the table.
    DeviceOptionRow table[3] = {};
    std::strcpy(table[0].szName, "OpStaplerUnit");
    std::strcpy(table[1].szName, "OpFixSecurePrint");
    table[1].pValues = values;
    FixSetting outputFixed{};
    outputFixed.dwCount = 1;
    std::strcpy(outputFixed.szFeature[0], "outputmethod");
    FixSetting stapleFixed{};
    stapleFixed.dwCount = 1;
    std::strcpy(stapleFixed.szFeature[0], "Staple");
    const struct {
        LONG modelKind;
        LONG optionIndex;  // of OpFixSecurePrint
        BYTE flag;         // nFixSecurePrint
        const FixSetting* fix;
        BOOL fixed;
    } cases[] = {
        {1, 1, 0, nullptr, TRUE},      {2, 0, 1, nullptr, TRUE},       {1, 0, 0, nullptr, FALSE},
        {0, 1, 1, nullptr, FALSE},     {3, 1, 1, nullptr, FALSE},      {1, 5, 0, nullptr, FALSE},
        {1, -1, 0, nullptr, FALSE},    {1, 1, 0, &outputFixed, FALSE}, {2, 0, 1, &outputFixed, FALSE},
        {1, 1, 0, &stapleFixed, TRUE},
    };
    auto model = std::make_unique<ModelData>();
    for (const auto& c : cases) {
        // A BYTE would be printed as a character, so the flag is converted to int.
        SCOPED_TRACE(testing::Message() << c.modelKind << " " << c.optionIndex << " " << int(c.flag));
        model->FixSecurePrint = c.modelKind;
        // A fresh zeroed record for each case, so no index or flag carries over from the one
        // before.
        DEVOPTION d{};
        d.nOptionValue[1] = c.optionIndex;
        d.nFixSecurePrint = c.flag;
        EXPECT_EQ(IsSecurePrintFixed(model.get(), &d, table, c.fix), c.fixed);
    }
    DEVOPTION d{};
    d.nFixSecurePrint = 1;
    model->FixSecurePrint = 1;
    EXPECT_EQ(SelectedDeviceOption(table, &d, "opfixsecureprint"), nullptr);  // names compare with case
    // Index 0 selects the first value, and the result points into the table's own list rather than
    // to a copy.
    EXPECT_EQ(SelectedDeviceOption(table, &d, "OpFixSecurePrint"), &values[0]);
    EXPECT_TRUE(IsSecurePrintFixed(model.get(), &d, nullptr, nullptr));  // the flag alone, without a table
    EXPECT_FALSE(IsSecurePrintFixed(nullptr, &d, table, nullptr));
}

// A value chosen by name: option names compare with case, value names without; an option or value the
// table lacks (or an option past the first 64) selects nothing and leaves the choice as it was.
TEST(DeviceOptionChoice, SelectsByNameOrLeavesTheChoice) {
    // The rows left without a name end the lists: the fourth of memory and the third of hdd.
    OptionItem memory[4] = {}, hdd[3] = {};
    for (OptionItem* list : {memory, hdd})
        for (int i = 0; i < 3; ++i) list[i].dwSize = sizeof(OptionItem);
    std::strcpy(memory[0].szName, "256MB");
    std::strcpy(memory[1].szName, "512MB");
    std::strcpy(memory[2].szName, "1024MB");
    std::strcpy(hdd[0].szName, "EnaOpHDD");
    std::strcpy(hdd[1].szName, "DisOpHDD");
    // With a cap of 64 this makes 66 rows: 65 options and a zeroed one that ends the table.
    std::vector<DeviceOptionRow> table(DEVOPTION_OPTION_MAX + 2);
    // At first every option shares the hdd list. Rows 0, 1 and the last are then renamed, and row
    // 1 also gets the memory list.
    for (int i = 0; i < DEVOPTION_OPTION_MAX + 1; ++i) {
        std::snprintf(table[i].szName, sizeof table[i].szName, "Op%d", i);
        table[i].pValues = hdd;
    }
    std::strcpy(table[0].szName, "OpHDD");
    std::strcpy(table[1].szName, "OpMemory");
    table[1].pValues = memory;
    std::strcpy(table[DEVOPTION_OPTION_MAX].szName, "OpLate");  // the 65th: beyond the record
    const struct {
        const char* option;
        const char* value;
        BOOL selected;
        // Both indices as they should stand after the case, including what earlier cases have
        // chosen.
        LONG memoryIndex, hddIndex;
    } cases[] = {
        {"OpMemory", "512MB", TRUE, 1, 0},   {"OpMemory", "1024mb", TRUE, 2, 0}, {"OpHDD", "DisOpHDD", TRUE, 2, 1},
        {"OpMemory", "2048MB", FALSE, 2, 1}, {"opmemory", "512MB", FALSE, 2, 1}, {"OpLate", "EnaOpHDD", FALSE, 2, 1},
        {"OpMemory", "", FALSE, 2, 1},
    };
    // One record runs through all cases, so their order matters: "1024mb" sets the memory index to
    // 2, and the refused choices after it must leave it there. OpLate is refused although its list
    // has the value, because row 64 has no slot in the record.
    DEVOPTION d{};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.option << " = " << c.value);
        EXPECT_EQ(SelectDeviceOptionValue(table.data(), &d, c.option, c.value), c.selected);
        EXPECT_EQ(d.nOptionValue[1], c.memoryIndex);
        EXPECT_EQ(d.nOptionValue[0], c.hddIndex);
    }
    // Slots 2 to 63 belong to options that no case names, so they must still be zero.
    for (LONG i = 2; i < DEVOPTION_OPTION_MAX; ++i) EXPECT_EQ(d.nOptionValue[i], 0) << i;
    // Here -1 means that no value matches; 0 would not do, as it is the index of the first value.
    EXPECT_EQ(DeviceOptionValueIndex(&table[1], nullptr), -1);
    EXPECT_FALSE(SelectDeviceOptionValue(nullptr, &d, "OpMemory", "512MB"));
}

}  // namespace
