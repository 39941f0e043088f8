// The feature catalogue and the constraint feature table built from it and the model; the
// relation table resolved from constraint data, its groups and its reads.
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "framework/framework.h"
#include "base/custom_paper_block.h"
#include "constraints/constraint_work_area.h"

namespace {

using ce::EngineTest;
using ce::W;

TEST_F(EngineTest, CatalogueRowsByControlKind) {
    LONG kinds[9] = {};
    LONG rows = 0;
    for (const UIFeatureRow* r = UIFeatureCatalogue; r->szFeature[0]; ++r, ++rows) {
        ASSERT_GE(r->nKind, 1);
        ASSERT_LE(r->nKind, 8);
        ++kinds[r->nKind];
        EXPECT_EQ(r->bOutsideBound, 0) << r->szFeature;
        EXPECT_EQ(r->szOption[0] != 0, r->nKind == CONTROL_RADIO) << r->szFeature;
    }
    EXPECT_EQ(rows, UI_FEATURE_CATALOGUE_ROWS);
    const LONG expected[9] = {0, 153, 4, 48, 79, 108, 55, 16, 1};
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(kinds[k], expected[k]) << "kind " << k;
}

TEST_F(EngineTest, TableHasOneItemPerRowAndOnePerDeviceOption) {
    LONG options = 0;
    for (const DeviceOptionRow* o = table_; o && o->szName[0]; ++o) ++options;
    ASSERT_GT(options, 0);
    // The default model drops the numbering features without the number setting, and NME_Color always.
    LONG dropped = 0;
    for (const UIFeatureRow* r = UIFeatureCatalogue; r->szFeature[0]; ++r) dropped += IsFeatureUnsupported(r) ? 1 : 0;
    EXPECT_EQ(ConstraintFeatureCount(), UI_FEATURE_CATALOGUE_ROWS - 1 + options - dropped);
    EXPECT_EQ(Feature("NME_Color"), 0xFFFF);
    // A device option becomes a feature of its own with its value list, shown on control 1081.
    const LONG op = Feature("OpStaplerUnit");
    ASSERT_NE(op, 0xFFFF);
    EXPECT_EQ(ConstraintFeatureTable()[op].bDeviceOption, 1);
    EXPECT_EQ(ConstraintFeatureTable()[op].nControlId, 1081);
    EXPECT_EQ(ConstraintFeatureTable()[op].pItems, table_[4 + 1].pValues);
    EXPECT_EQ(ConstraintFeatureTable()[op].nPendingValue, -1);
}

TEST_F(EngineTest, ItemListsComeFromTheModelOrTheProgram) {
    struct Case {
        const char* feature;
        const char* item;
        LONG value;
    };
    const Case cases[] = {
        {"Orientation", "Landscape", 2},
        {"DoubleSides", "Booklet", 3},
        {"Nup_op", "4x4", 9},
        {"Staple_op", "TwoStaplesTop", 7},
        {"PerPageStaple", "TwoStaplesTop", 7},
        {"HolePunch_op", "ThreeHolesRight", 8},
        {"MediaType_Tray1", "Envelope", 12},
        {"PaperSize", "UserPaper", 256},
        {"OutPaperSize", "UsePaperProfile", 359},
        {"Staple", "StapleON", 1},
        {"WM_Color", "WM_ColorSetting", -1},
        {"CCD_DestProfMethod", "CCD_DestProfMethod_PTLink", 2},
        {"FontSubstitute", "FontSubstituteOFF", 1},
        {"ServerSetting", "Server20", 20},
    };
    for (const Case& c : cases) EXPECT_EQ(ValueOf(c.feature, c.item), c.value) << c.feature << " " << c.item;
    // Names compare without case; a missing feature or item gives none.
    EXPECT_EQ(FindConstraintFeature(u"orientation", u"LANDSCAPE"), FindConstraintFeature(u"Orientation", u"Landscape"));
    EXPECT_EQ(FindConstraintFeature(u"Orientation", u"Sideways"), nullptr);
    EXPECT_EQ(FindConstraintFeature(u"NoSuchFeature", u"On"), nullptr);
    EXPECT_EQ(Item("PaperSize").pItems, reinterpret_cast<OptionItem*>(model_->pPaperSize));
}

TEST_F(EngineTest, LookupsFindTheFirstOfSeveralItems) {
    const LONG numbering = Feature("Numbering");
    EXPECT_EQ(ConstraintFeatureTable()[numbering].nControlId, 2338);
    // Radio buttons: one item per button, the first found by name, each by its control.
    EXPECT_EQ(Feature("Orientation"), FindConstraintFeatureByControl(1020));
    EXPECT_EQ(Feature("Orientation") + 1, FindConstraintFeatureByControl(1023));
    EXPECT_EQ(FindConstraintFeatureByControl(99999), -1);
    EXPECT_EQ(FindRelationFeature(ConstraintFeatureTable(), u"Orientation", u"Landscape"), Feature("Orientation") + 1);
    EXPECT_EQ(FindRelationFeature(ConstraintFeatureTable(), u"Orientation", nullptr), Feature("Orientation"));
    EXPECT_EQ(FindRelationFeature(ConstraintFeatureTable(), u"Nothing", nullptr), -1);
    // Two identical per-page staple columns: the special index is the last.
    EXPECT_EQ(ConstraintIndices().PerPageListStaple, Feature("PerPageListStaple") + 1);
    EXPECT_EQ(ConstraintIndices().PaperSize, Feature("PaperSize"));
    EXPECT_EQ(ConstraintIndices().BindingEdge, FindConstraintFeatureByControl(1046));
    // The per-page columns are referenced; the page's own features are not.
    EXPECT_EQ(Item("PerPageListPrintType").bReferenced, 1);
    EXPECT_EQ(Item("Copies").bReferenced, 0);
    // The model shows the date/time dialog of type 3: a relation lookup moves Numbering to 2629.
    FindRelationFeature(ConstraintFeatureTable(), u"Numbering", nullptr);
    EXPECT_EQ(ConstraintFeatureTable()[numbering].nControlId, 2629);
    EXPECT_EQ(ConstraintFeatureTable()[numbering].nLabelId, 2630);
}

TEST_F(EngineTest, ModelCapabilitiesDropFeaturesAndLabels) {
    LoadModelBytes(ModelWith("HeaderFooterNumber = Number\nOHP_Interleave = Disable\nDateTimePageColor = Disable"));
    EXPECT_NE(Feature("NME_Type"), 0xFFFF);
    EXPECT_EQ(Feature("NME_Color"), 0xFFFF);
    EXPECT_EQ(Feature("DPE_DateTimeColor"), 0xFFFF);
    EXPECT_EQ(Item("OHPIntTray").nLabelId, 0);
    EXPECT_NE(Item("PaperOption1").nLabelId, 0);
}

TEST_F(EngineTest, BindingEdgeVariantFollowsTheLayout) {
    // Without four-way binding the item of control 1046 is the MFP variant with the model's list.
    EXPECT_TRUE(WideIs(ConstraintFeatureTable()[ConstraintIndices().BindingEdge].szFeature, "BindingEdge_MFP"));
    OptionItem* const mfp = model_->pBindingEdge_MFP;
    EXPECT_EQ(ConstraintFeatureTable()[ConstraintIndices().BindingEdge].pItems, mfp);
    LoadModelBytes(ModelWith("BindingEdge = 4Bind"));
    OEMDEV o = builtInOemDev_;
    o.bNup = 0;
    o.nOrientation = 2;
    ASSERT_TRUE(SelectBindingEdgeFeature(&o));
    const ConstraintFeature& edge = ConstraintFeatureTable()[ConstraintIndices().BindingEdge];
    EXPECT_TRUE(WideIs(edge.szFeature, "BindingEdge_PRN_Landscape"));
    std::vector<std::string> names;
    for (const OptionItem* i = edge.pItems; i && i->szName[0]; ++i) names.push_back(i->szName);
    EXPECT_EQ(names, (std::vector<std::string>{"LongEdgeTop", "LongEdgeBottom", "ShortEdgeLeft", "ShortEdgeRight"}));
    EXPECT_EQ(FindRelationFeature(ConstraintFeatureTable(), u"BindingEdge_PS", nullptr),
              ConstraintIndices().BindingEdge);
    o.nOrientation = 1;
    SelectBindingEdgeFeature(&o);
    EXPECT_TRUE(
        WideIs(ConstraintFeatureTable()[ConstraintIndices().BindingEdge].szFeature, "BindingEdge_PRN_Portrait"));
    EXPECT_FALSE(SelectBindingEdgeFeature(nullptr));
    EXPECT_FALSE(RenameBindingEdgeFeature("BindingEdge_Sideways"));
}

TEST_F(EngineTest, GroupsSpanTheRowsOfEachKind) {
    const char* row = "    first  feature=Staple\n    values 1017\n  end\n";
    LoadConstraints(std::string("  relation 1022\n") + row + "  relation 1022\n" + row + "  relation 1024\n" + row +
                    "  relation 1025\n" + row);
    ASSERT_EQ(ConstraintRelationCount(), 4);
    const ConstraintGroup expected[4] = {{1022, 0, 2}, {1023, 0, 0}, {1024, 2, 1}, {1025, 3, 1}};
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(ConstraintGroups()[g].nKind, expected[g].nKind);
        EXPECT_EQ(ConstraintGroups()[g].nFirst, expected[g].nFirst) << g;
        EXPECT_EQ(ConstraintGroups()[g].nCount, expected[g].nCount) << g;
    }
    // An unknown kind ends the grouping; the rows before keep their group.
    ce::Bytes bytes = mt::Compile(std::string("constraints\n  relation 1022\n") + row + "  relation 1023\n" + row +
                                  "  relation 1024\n" + row + "end\n");
    mt::Put32(bytes, mt::Get32(bytes, 4) + sizeof(ConstraintFileRecord), 1099);
    FreeConstraintData(&header_);
    LoadConstraintBytes(bytes);
    ASSERT_EQ(ConstraintRelationCount(), 3);
    EXPECT_EQ(ConstraintGroups()[0].nCount, 1);
    EXPECT_EQ(ConstraintGroups()[2].nCount, 0);
}

TEST_F(EngineTest, RowsResolveColumnsTargetsAndUserPaper) {
    LoadConstraints(R"(  relation 1023
    first  feature=PaperSize
    second feature=Staple_op item=UserPaper
    name   feature=Staple_op item=TwoStaplesTop op=1005
    name   feature=NoSuchFeature item=On op=1005
    name   op=1005
    values 0 1017
  end
  relation 1025
    first  feature=Collate
    second feature=MediaType item=Collate_On
    name   feature=Copies item=2 op=1013
    values 0 1017
  end
)");
    EXPECT_EQ(GetConstraintRelationCell(0, 0), Feature("Staple_op"));
    EXPECT_EQ(GetConstraintRelationCell(0, 1), -1);
    EXPECT_EQ(GetConstraintRelationCell(0, 2), -1);
    EXPECT_EQ(GetConstraintRelationCell(0, 3), -1);
    EXPECT_EQ(GetConstraintRelationCell(2, 0), -1);
    EXPECT_EQ(GetConstraintRelationCell(-1, 0), -1);
    EXPECT_EQ(GetConstraintRelationFeature(ConstraintFeatureTable(), FALSE, 0), Feature("PaperSize"));
    EXPECT_EQ(GetConstraintRelationFeature(ConstraintFeatureTable(), FALSE, 2), -1);
    EXPECT_EQ(ConstraintRelationTable()[0].nSecond, Feature("Staple_op"));
    // A refusing row on PaperSize whose item is UserPaper speaks of user paper without such a column.
    EXPECT_EQ(ConstraintRelationTable()[0].bUserPaper, 1);
    EXPECT_EQ(ConstraintRelationTable()[1].bUserPaper, 0);
    // A per-page row flags every feature it names.
    EXPECT_EQ(Item("Collate").bReferenced, 1);
    EXPECT_EQ(Item("Copies").bReferenced, 1);
    EXPECT_EQ(Item("MediaType").bReferenced, 1);
    // Document features are not device settings: a device sheet does not see the row.
    BindFeatureValues(nullptr, 0, ConstraintFeatureTable(), nullptr, &builtInDevOption_, nullptr, table_);
    EXPECT_EQ(GetConstraintRelationFeature(ConstraintFeatureTable(), TRUE, 0), -1);
    EXPECT_EQ(Item("DisplayConstMsg").bDeviceSetting, 1);
}

// In a custom paper dialog the paper dimensions bind to the list entry the dialog remembers; without
// one (none noted, or a line the list does not have) they fall back to the first input custom paper.
TEST_F(EngineTest, PaperDimensionsBindToTheRememberedEntry) {
    HWND page = OpenPage(210, {});
    HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, page,
                                reinterpret_cast<HMENU>(static_cast<LONG_PTR>(1547)), nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    BYTE entries[2][CUSTOM_PAPER_ENTRY_SIZE] = {};
    const LONG sizes[2][2] = {{1000, 1500}, {2000, 2500}};
    for (int i = 0; i < 2; ++i) {
        std::memcpy(entries[i] + CUSTOM_PAPER_ITEM_WIDTH, &sizes[i][0], 4);
        std::memcpy(entries[i] + CUSTOM_PAPER_ITEM_LENGTH, &sizes[i][1], 4);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Paper"));
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entries[i]));
    }
    ConstraintWorkArea* fields = WorkAreaFields(workArea());
    fields->InCustom[31] = 2100;
    fields->InCustom[32] = 2970;
    auto value = [&](const char* feature) {
        const ConstraintFeature& item = Item(feature);
        LONG v = -1;
        if (item.pValue) std::memcpy(&v, item.pValue, 4);
        return v;
    };
    struct Case {
        LONG line;               // noted line, -1 for none
        LONG width, length;      // bound values
        const void* widthField;  // where the width is bound
    } cases[] = {
        {-1, 2100, 2970, &fields->InCustom[31]},
        {1, 2000, 2500, entries[1] + CUSTOM_PAPER_ITEM_WIDTH},
        {0, 1000, 1500, entries[0] + CUSTOM_PAPER_ITEM_WIDTH},
        {2, 2100, 2970, &fields->InCustom[31]},
    };
    for (const Case& c : cases) {
        NoteRememberedListLine(pageRecord_, c.line);
        BindFeatureValues(page, 1559, ConstraintFeatureTable(), &oem(), &devOption(), workArea(), table_);
        EXPECT_EQ(value("Paper_Width"), c.width) << c.line;
        EXPECT_EQ(value("Paper_Length"), c.length) << c.line;
        EXPECT_EQ(Item("Paper_Width").pValue, c.widthField) << c.line;
        EXPECT_EQ(Item("Paper_Width").nValueKind, VALUE_KIND_I32);
        EXPECT_EQ(Item("Paper_Length").bDeviceSetting, 1);
    }
    // Bound only for a control of a dialog that has the list.
    BindFeatureValues(page, 0, ConstraintFeatureTable(), &oem(), &devOption(), workArea(), table_);
    EXPECT_EQ(Item("Paper_Width").pValue, nullptr);
    DestroyWindow(list);
    BindFeatureValues(page, 1559, ConstraintFeatureTable(), &oem(), &devOption(), workArea(), table_);
    EXPECT_EQ(Item("Paper_Length").pValue, nullptr);
}

TEST_F(EngineTest, NoRecordsNoTable) {
    EXPECT_FALSE(BuildConstraintRelationTable(0));
    EXPECT_EQ(ConstraintRelationTable(), nullptr);
    EXPECT_EQ(GetConstraintRelationFeature(ConstraintFeatureTable(), FALSE, 0), -1);
    EXPECT_EQ(GetConstraintRelationCell(0, 0), -1);
}

// What the tables hold, in bytes: each feature item (its list pointers are the model's own), the
// special indices, each relation row's columns and targets, and the groups.
std::string TableBytes() {
    std::string all;
    auto bytes = [&](const void* p, size_t n) { all.append(static_cast<const char*>(p), n); };
    const LONG features = ConstraintFeatureCount();
    for (LONG i = 0; ConstraintFeatureTable() && i <= features; ++i)
        bytes(&ConstraintFeatureTable()[i], sizeof(ConstraintFeature));
    bytes(&ConstraintIndices(), sizeof(ConstraintSpecialIndices));
    for (LONG r = 0; r < ConstraintRelationCount(); ++r) {
        const ConstraintRelationRow& row = ConstraintRelationTable()[r];
        bytes(row.pColumns, sizeof(LONG) * row.nColumns);
        for (LONG v : {row.nColumns, row.nTarget, row.nSecond, row.bUserPaper}) bytes(&v, sizeof v);
    }
    bytes(ConstraintGroups(), sizeof(ConstraintGroup) * CONSTRAINT_GROUPS);
    return all;
}

class DeferredTables : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LoadDefaultConstraints();
        eager_ = TableBytes();
        ASSERT_GT(ConstraintRelationCount(), 0);
    }
    void TearDown() override {
        ForgetDeferredConstraintTables();
        EngineTest::TearDown();
    }
    // As the attach leaves them: no tables, their build pending.
    void Defer() {
        FreeConstraintRelationTable();
        FreeConstraintFeatureTable(ConstraintFeatureTable());
        ASSERT_EQ(constraint_tables::features, nullptr);
        DeferConstraintTables(static_cast<LONG>(header_.dwRecordCount));
    }
    std::string eager_;
};

TEST_F(DeferredTables, EachReaderFindsWhatTheAttachBuilt) {
    const struct {
        const char* reader;
        bool (*read)();
    } readers[] = {
        {"the feature table", [] { return ConstraintFeatureTable() != nullptr; }},
        {"its item count", [] { return ConstraintFeatureCount() > 0; }},
        {"its special indices", [] { return ConstraintIndices().PaperSize > 0; }},
        {"the relation table", [] { return ConstraintRelationTable() != nullptr; }},
        {"its row count", [] { return ConstraintRelationCount() > 0; }},
        {"its groups", [] { return ConstraintGroups()[0].nCount > 0; }},
        {"a lookup by control", [] { return FindConstraintFeatureByControl(UIFeatureCatalogue[0].nControlId) >= 0; }},
        {"a relation cell", [] { return GetConstraintRelationCell(0, 0) != -1; }},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.reader);
        Defer();
        EXPECT_TRUE(constraint_tables::deferred.Pending());
        EXPECT_TRUE(r.read());
        EXPECT_FALSE(constraint_tables::deferred.Pending());
        EXPECT_EQ(TableBytes(), eager_);
    }
}

TEST_F(DeferredTables, ForgottenBeforeAnyReaderNothingIsBuilt) {
    Defer();
    ForgetDeferredConstraintTables();
    EXPECT_EQ(ConstraintFeatureTable(), nullptr);
    EXPECT_EQ(ConstraintRelationTable(), nullptr);
    EXPECT_EQ(ConstraintRelationCount(), 0);
}

TEST_F(DeferredTables, ThreadsReadingAtOnceBuildOnce) {
    Defer();
    constexpr int kThreads = 8;
    std::vector<ConstraintFeature*> tables(kThreads);
    std::vector<ConstraintRelationRow*> relations(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Half start at the relations, which resolve against the feature table.
            if (i % 2) relations[i] = ConstraintRelationTable();
            tables[i] = ConstraintFeatureTable();
            relations[i] = ConstraintRelationTable();
        });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(tables[i], tables[0]);  // a second build would have replaced (and leaked) the first
        EXPECT_EQ(relations[i], relations[0]);
    }
    EXPECT_EQ(TableBytes(), eager_);
}

}  // namespace
