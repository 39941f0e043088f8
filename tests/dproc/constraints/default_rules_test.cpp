// The default model's relation rules against the model's own features and texts, and some of them
// through a pass of the engine, each refusal or question showing its own message from the model's pools.
#include "engine_fixture.h"

#include "texts/ui_texts.h"

namespace {

using ce::EngineTest;
using ce::g_answers;
using ce::g_boxes;
using ce::W;

constexpr LONG kFinish = 110, kQuality = 105;

// The default model and its constraint data, with the message pools the start-up loads from it.
class DefaultRules : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LoadDefaultConstraints();
        ASSERT_TRUE(AllocMessagePools());
        mt::File f = Open(DefaultModelBytes());
        ASSERT_NE(f, nullptr);
        const char* const keys[POOL_COUNT] = {"MessageStr",  "ChgMessageStr", "CstMessageStr",
                                              "ToolChipStr", "ViewTipsStr",   "HintStr"};
        for (int pool = 0; pool < POOL_COUNT; ++pool) {
            ASSERT_TRUE(LoadMessagePool(f.get(), keys[pool], pool)) << keys[pool];
            std::fill(pools_[pool].begin(), pools_[pool].end(), 0);
            for (DWORD n = 0; n < MESSAGE_POOL_ENTRIES; ++n)
                GetPoolText(pool, n, &pools_[pool][static_cast<size_t>(n) * MESSAGE_POOL_CHARS], MESSAGE_POOL_CHARS);
            ProcSetMessagePool(pool, pools_[pool].data());
        }
    }
    void TearDown() override {
        FreeMessagePools();
        EngineTest::TearDown();
    }
    std::u16string PoolEntry(int pool, LONG n) { return &pools_[pool][static_cast<size_t>(n) * MESSAGE_POOL_CHARS]; }
    // The box a refusal shows: the lead line, then the relation's message on a line of its own.
    std::u16string Refusal(LONG n) { return PoolEntry(POOL_CST_MESSAGE, 1) + u"\r\n" + PoolEntry(POOL_CST_MESSAGE, n); }
    // The question of a forced change: the lead line, then the relation's message on a line of its own.
    std::u16string Question(LONG n) {
        return PoolEntry(POOL_CHG_MESSAGE, 1) + u"\r\n" + PoolEntry(POOL_CHG_MESSAGE, n);
    }

public:
    // What the table of changes below reaches.
    using EngineTest::oem;
    using EngineTest::ValueOf;
    // The document's paper (the automatic selection's) weighs as the model's weight item.
    void Weigh(const char* item) { oem().PTInfoAuto.nPaperWeight = static_cast<SHORT>(ValueOf("MediaWeight", item)); }
    using Box = std::u16string (DefaultRules::*)(LONG);
    static constexpr Box kRefusal = &DefaultRules::Refusal;
    static constexpr Box kQuestion = &DefaultRules::Question;
};

std::string Narrow(const WCHAR* s) {
    std::string out;
    for (; *s; ++s) out += static_cast<char>(*s);
    return out;
}

// Numeric columns compare the settings with a number, not with an item of a list.
bool NumericFeature(const WCHAR* feature) { return IsUserPaperFeatureName(feature) != FALSE; }

TEST_F(DefaultRules, EveryRelationNamesTheModelsFeaturesItemsAndTexts) {
    const LONG rows = static_cast<LONG>(header_.dwRecordCount);
    ASSERT_GT(rows, 40);
    // The action of each message pair and the pool its number is an entry of.
    const std::pair<LONG, int> kMessagePools[] = {
        {1029, POOL_CHG_MESSAGE}, {1030, POOL_CST_MESSAGE}, {1031, POOL_TOOLCHIP}, {1032, POOL_HINT}};
    std::set<DWORD> kinds;
    for (LONG r = 0; r < rows; ++r) {
        const ConstraintDataEntry& e = ConstraintData.pRows[r];
        const std::string label = "relation " + std::to_string(r) + " (" + Narrow(e.FirstText.szFeature) + ")";
        kinds.insert(e.dwKind);
        ASSERT_GE(e.dwKind, 1022u) << label;
        ASSERT_LE(e.dwKind, 1025u) << label;
        // The item it forces or refuses and the feature that moves it (the targets and columns resolve:
        // the evaluation tests look at those).
        if (e.SecondText.szItem[0]) {
            EXPECT_NE(FindConstraintFeature(e.FirstText.szFeature, e.SecondText.szItem), nullptr)
                << label << " item " << Narrow(e.SecondText.szItem);
        } else {
            EXPECT_TRUE(e.dwKind == 1024 || e.byPairCount == 1) << label << " forces or refuses no item";
        }
        if (e.SecondText.szFeature[0]) {
            EXPECT_GE(FindFeatureIndexByName(e.SecondText.szFeature), 0) << label;
        }
        // Each condition column: a feature of the table and, unless it compares a number, its item.
        ASSERT_GT(e.byNameCount, 0) << label;
        for (LONG c = 0; c < e.byNameCount; ++c) {
            const ConstraintText& column = e.pNames[c];
            if (!NumericFeature(column.szFeature)) {
                EXPECT_NE(FindConstraintFeature(column.szFeature, column.szItem), nullptr)
                    << label << " column " << Narrow(column.szFeature) << " " << Narrow(column.szItem);
            }
        }
        // The expression uses every column and ends; each message is a text of its pool.
        ASSERT_GT(e.nValueCount, 0) << label;
        EXPECT_EQ(e.pValues[e.nValueCount - 1], 1017) << label;
        bool message = false;
        for (LONG p = 0; p < e.byPairCount; ++p) {
            const ConstraintPair& pair = e.pPairs[p];
            EXPECT_GE(pair.nFirst, 1028) << label;
            EXPECT_LE(pair.nFirst, 1032) << label;
            for (const auto& [action, pool] : kMessagePools) {
                if (pair.nFirst != action) continue;
                message = true;
                ASSERT_GT(pair.nSecond, 1) << label;
                ASSERT_LT(pair.nSecond, MESSAGE_POOL_ENTRIES) << label;
                EXPECT_FALSE(PoolEntry(pool, pair.nSecond).empty()) << label << " message " << pair.nSecond;
            }
        }
        // A forced change or a refusal always tells the user why.
        if (e.dwKind != 1025) {
            EXPECT_TRUE(message) << label;
        }
    }
    EXPECT_EQ(kinds, (std::set<DWORD>{1022, 1023, 1024, 1025}));
}

TEST_F(DefaultRules, ChangesRefusedOrMadeWithTheirOwnMessages) {
    struct Change {
        const char* what;
        LONG page;
        LONG controls[2];
        void (*before)(DefaultRules&);
        LONG control;
        void (*change)(DefaultRules&);
        LONG result;
        DefaultRules::Box box;
        LONG message;
        bool (*after)(DefaultRules&);
    };
    const Change kChanges[] = {
        {"ring binding on A5 is refused",
         kFinish,
         {3479, 1026},
         [](DefaultRules& t) { t.oem().nPaperSize = static_cast<SHORT>(t.ValueOf("PaperSize", "A5")); },
         3479,
         [](DefaultRules& t) { t.oem().bRingBinding = 1; },
         CONSTRAINT_REFUSED,
         DefaultRules::kRefusal,
         880,
         nullptr},
        {"1200 dpi with Two Colors is refused",
         kQuality,
         {1833, 1013},
         [](DefaultRules& t) { t.oem().nColorMode = static_cast<BYTE>(t.ValueOf("SelectColor", "2Color")); },
         1013,
         [](DefaultRules& t) { t.oem().byResolution = static_cast<BYTE>(t.ValueOf("Resolution", "Reso1200")); },
         CONSTRAINT_REFUSED,
         DefaultRules::kRefusal,
         891,
         nullptr},
        {"stapling moves the output to the stacker",
         kFinish,
         {1026, 1179},
         [](DefaultRules& t) {
             t.oem().nOutBin = static_cast<SHORT>(t.ValueOf("OutputTray", "OutTrayCentre"));
             t.oem().bCollate = static_cast<BYTE>(t.ValueOf("Collate", "Collate_On"));  // only the tray moves
         },
         1026,
         [](DefaultRules& t) { t.oem().bStaple = 1; },
         CONSTRAINT_DONE,
         DefaultRules::kQuestion,
         864,
         [](DefaultRules& t) { return t.oem().nOutBin == t.ValueOf("OutputTray", "OutTrayFinisherStacker"); }},
        // The paper weights by the classes the device reports: the stapler's and the folder's limits.
        {"stapling paper of 301-350 g/m2 is refused",
         kFinish,
         {1026, 1037},
         [](DefaultRules& t) { t.Weigh("Weight301_350"); },
         1026,
         [](DefaultRules& t) { t.oem().bStaple = 1; },
         CONSTRAINT_REFUSED,
         DefaultRules::kRefusal,
         893,
         nullptr},
        {"paper of 245-300 g/m2 is stapled",
         kFinish,
         {1026, 1037},
         [](DefaultRules& t) {
             t.Weigh("Weight245_300");
             t.oem().bCollate = static_cast<BYTE>(t.ValueOf("Collate", "Collate_On"));  // no question about sets
         },
         1026,
         [](DefaultRules& t) { t.oem().bStaple = 1; },
         CONSTRAINT_DONE,
         nullptr,
         0,
         [](DefaultRules& t) { return t.oem().bStaple == 1; }},
        {"folding paper of 245-300 g/m2 is refused",
         kFinish,
         {1026, 1037},
         [](DefaultRules& t) { t.Weigh("Weight245_300"); },
         1037,
         [](DefaultRules& t) { t.oem().bFolding = 1; },
         CONSTRAINT_REFUSED,
         DefaultRules::kRefusal,
         894,
         nullptr},
        {"paper of 210-244 g/m2 is folded",
         kFinish,
         {1026, 1037},
         [](DefaultRules& t) { t.Weigh("Weight210_244"); },
         1037,
         [](DefaultRules& t) { t.oem().bFolding = 1; },
         CONSTRAINT_DONE,
         nullptr,
         0,
         [](DefaultRules& t) { return t.oem().bFolding == 1; }},
    };
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.what);
        OpenPage(c.page, {c.controls[0], c.controls[1]});
        c.before(*this);
        ASSERT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE);
        g_boxes.clear();
        g_answers.clear();
        c.change(*this);
        EXPECT_EQ(DoConstraintsCore(FALSE, page_, nullptr, static_cast<WORD>(c.control), -1, nullptr, 0), c.result);
        EXPECT_EQ(g_boxes.size(), c.box ? 1u : 0u) << (g_boxes.empty() ? std::string() : Text(g_boxes[0]));
        if (c.box && !g_boxes.empty()) {
            EXPECT_EQ(g_boxes[0].text, (this->*c.box)(c.message));
        }
        if (c.after) {
            EXPECT_TRUE(c.after(*this));
        }
    }
}

}  // namespace

namespace {

// The colour choices of the model carry the colour modes the settings and the print path know:
// 1 prints grey, 2 two colours, 0 and 3 colour.
TEST_F(DefaultRules, ColourChoicesCarryTheSettingsColourModes) {
    const std::pair<const char*, LONG> kModes[] = {{"Auto", 0}, {"Grayscale", 1}, {"2Color", 2}, {"FullColor", 3}};
    for (const auto& [item, mode] : kModes) EXPECT_EQ(ValueOf("SelectColor", item), mode) << item;
}

}  // namespace
