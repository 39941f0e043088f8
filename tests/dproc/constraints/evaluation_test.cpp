// Evaluation of relation rows: the postfix expression with its bounded stack, media columns
// answered by the trays' entry papers (tray planes), the fixed second feature of a forcing row
// and the change filter.
#include "engine_fixture.h"
#include "constraints/constraint_work_area.h"

namespace {

using ce::EngineTest;
using ce::W;

constexpr LONG kBasics = 100;

// Plain numbers in a token list pick a column result, 1003 combines the top two values with and,
// 1004 with or, and 1017 ends the list. Any malformed list must come out FALSE instead of failing
// in some other way.
TEST(RelationExpression, TokenStringsAndMalformedOnes) {
    // Column results 1, 0, 1, 0, ...
    LONG results[24];
    // Even columns hold and odd ones do not, so columns 0 and 2 are the true operands of the cases
    // and 1 and 3 the false ones.
    for (LONG i = 0; i < 24; ++i) results[i] = (i % 2) == 0;
    struct Case {
        const char* what;
        std::vector<LONG> tokens;
        LONG columns;
        BOOL expected;
    };
    std::vector<LONG> twenty, twentyOne;
    for (int i = 0; i < 20; ++i) twenty.push_back(0);
    // Nineteen operators reduce twenty values to the single one that the end token expects: 20 -
    // 19 = 1.
    for (int i = 0; i < 19; ++i) twenty.push_back(1003);
    twenty.push_back(1017);
    // Column 0 holds, so the and of all twenty-one values would be TRUE; the expected FALSE can
    // come only from the value that no longer fits.
    for (int i = 0; i < 21; ++i) twentyOne.push_back(0);
    for (int i = 0; i < 20; ++i) twentyOne.push_back(1003);
    twentyOne.push_back(1017);
    // The malformed cases mostly use columns that hold, so a lenient evaluation would show up as
    // TRUE. "No end token" leaves 1 and 1 = 1 on the stack, for example. In "nested", 1003 joins
    // columns 0 and 2 first, then 1004 joins that 1 with the 0 of column 1.
    const Case cases[] = {
        {"one column", {0, 1017}, 2, TRUE},
        {"false column", {1, 1017}, 2, FALSE},
        {"and", {0, 1, 1003, 1017}, 2, FALSE},
        {"and of two true", {0, 2, 1003, 1017}, 3, TRUE},
        {"or", {0, 1, 1004, 1017}, 2, TRUE},
        {"or of two false", {1, 3, 1004, 1017}, 4, FALSE},
        {"nested", {1, 0, 2, 1003, 1004, 1017}, 3, TRUE},
        {"twenty values fill the stack", twenty, 1, TRUE},
        {"no end token", {0, 2, 1003}, 3, FALSE},
        {"no tokens", {}, 1, FALSE},
        {"end on an empty stack", {1017}, 1, FALSE},
        {"operator over one value", {0, 1004, 1017}, 1, FALSE},
        {"operator over none", {1003, 1017}, 1, FALSE},
        {"a column the row lacks", {0, 5, 1004, 1017}, 2, FALSE},
        {"a negative column", {-1, 1017}, 2, FALSE},
        {"twenty-one values overflow", twentyOne, 1, FALSE},
    };
    for (const Case& c : cases) {
        ConstraintDataEntry e = {};
        // The entry only points at its tokens, so this copy has to live until the evaluation
        // returns.
        std::vector<LONG> tokens = c.tokens;
        e.nValueCount = static_cast<LONG>(tokens.size());
        e.pValues = tokens.empty() ? nullptr : tokens.data();
        EXPECT_EQ(EvaluateRelationExpression(&e, results, c.columns), c.expected) << c.what;
    }
}

TEST(RelationExpression, TrayPlanesStopAtTheFirstThatHolds) {
    // Columns: 0 a tray column, 1 a plain column that holds; the row is "0 and 1".
    std::vector<LONG> tokens = {0, 1, 1003, 1017};
    ConstraintDataEntry e = {};
    e.nValueCount = 4;
    e.pValues = tokens.data();
    // Only column 0 is marked as a tray column, so column 1 keeps its entry in results whichever
    // tray bit is being tried.
    const BYTE trayColumns[2] = {1, 0};
    struct Case {
        BYTE bits;
        BOOL expected;
    };
    for (const Case& c : {Case{0, FALSE}, Case{TRAY_BIT_MAIN, TRUE}, Case{TRAY_BIT_BACK_COVER, TRUE},
                          Case{TRAY_BIT_SETTINGS, TRUE}, Case{TRAY_BIT_PERFECT_BINDING, TRUE}}) {
        // Column 0 starts out false, so a TRUE must come from the tray bits. Both arrays are set
        // up anew for each case.
        LONG results[2] = {0, 1};
        const BYTE bits[2] = {c.bits, 0};
        EXPECT_EQ(EvaluateRelationByTrayPlanes(&e, results, trayColumns, bits, 2), c.expected) << int(c.bits);
    }
    // The plain column no longer holds: every plane is tried and the last evaluation (0) counts.
    LONG results[2] = {0, 0};
    const BYTE bits[2] = {TRAY_BIT_MAIN | TRAY_BIT_SETTINGS, 0};
    EXPECT_FALSE(EvaluateRelationByTrayPlanes(&e, results, trayColumns, bits, 2));
}

// Transparencies print one-sided; the media column is answered by the trays' entry papers.
class TrayPlaneTest : public EngineTest {
protected:
    // The base set-up must come first: it loads the model whose feature table the relations and
    // the ValueOf lookups need. Both rows consist of the media column alone and differ only in the
    // operator, 1005 for equal in row 0 and 1006 for not equal in row 1.
    void SetUp() override {
        EngineTest::SetUp();
        LoadConstraints(R"(  relation 1024
    first feature=DoubleSides
    name feature=MediaType item=OHP op=1005
    values 0 1017
  end
  relation 1024
    first feature=DoubleSides
    name feature=MediaType item=OHP op=1006
    values 0 1017
  end
)");
        // The page has to be open before oem() is used, because OpenPage creates the settings that
        // oem() refers to.
        OpenPage(kBasics, {1000});
        oem().nDefaultSource = 7;
        transparency_ = ValueOf("MediaType", "OHP");
        plain_ = ValueOf("MediaType", "Plain");
    }
    // Maps 0 to the main tray, 1 to the front cover, 2 to the back cover and any other number to
    // perfect binding. The pointer leads into the page's live settings and is stale after the next
    // OpenPage.
    OemTrayEntryName* Tray(int which) {
        OemTrayEntryNameSet& s = oem().TrayEntryNameSetInfo;
        return which == 0   ? s.InTaryEntryName
               : which == 1 ? s.FCTaryEntryName
               : which == 2 ? s.BCTaryEntryName
                            : s.PBTaryEntryName;
    }
    // Reads the whole entry, changes two fields and writes it back, so the remaining fields keep
    // their values. An id of 0 stands for a tray without an entry paper.
    void SetTray(int which, SHORT id, LONG mediaType) {
        OemTrayEntryName t;
        std::memcpy(&t, Tray(which), sizeof t);
        t.nEntryNameIndex = id;
        t.nValueMediaType = static_cast<SHORT>(mediaType);
        std::memcpy(Tray(which), &t, sizeof t);
    }
    // Binds the page, then fills g_pass by hand, since the short form of EvaluateRelationRow is
    // given no page or settings. The change filter is off, so control id 0 does not matter.
    bool Holds(LONG row) {
        EXPECT_EQ(DoConstraints(TRUE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_NOTHING);
        g_pass.page = page_;
        g_pass.controlId = 0;
        g_pass.settings = &oem();
        g_pass.workArea = workArea();
        // 2 is neither TRUE nor FALSE, so a result that was never written is not taken for one
        // that holds.
        BOOL holds = 2;
        EXPECT_EQ(EvaluateRelationRow(row, FALSE, &holds), ROW_EVALUATED);
        return holds == TRUE;
    }
    LONG transparency_ = 0, plain_ = 0;
};

// In settingsMedia 0 selects the transparency and 1 plain paper. A main tray paper overrides the
// settings: with plain settings and a transparency in the tray the row holds, and the other way
// round it does not.
TEST_F(TrayPlaneTest, MainTrayEntryPaperAnswersTheMediaColumn) {
    struct Case {
        const char* what;
        LONG settingsMedia;
        SHORT mainId;
        bool mainTransparency;
        bool frontCover;
        bool frontTransparency;
        bool equalHolds;
    };
    const Case cases[] = {
        {"no entry paper: the settings decide", 0, 0, false, false, false, true},
        {"no entry paper, plain settings", 1, 0, false, false, false, false},
        {"main tray transparency over plain settings", 1, 3, true, false, false, true},
        {"main tray plain over transparency settings", 0, 3, false, false, false, false},
        {"front cover transparency", 1, 3, false, true, true, true},
        {"front cover set but not in use", 1, 3, false, false, true, false},
    };
    // Each case rewrites the settings' media, both trays and the cover switch, so nothing carries
    // over. The front cover tray is given a paper every time; only bFrontCover decides whether it
    // counts.
    for (const Case& c : cases) {
        oem().PTInfoAuto.nPaperType2 = static_cast<SHORT>(c.settingsMedia == 0 ? transparency_ : plain_);
        SetTray(0, c.mainId, c.mainTransparency ? transparency_ : plain_);
        oem().bFrontCover = c.frontCover;
        SetTray(1, 4, c.frontTransparency ? transparency_ : plain_);
        EXPECT_EQ(Holds(0), c.equalHolds) << c.what;
    }
}

TEST_F(TrayPlaneTest, TrayTestsByOperator) {
    // The tray functions are called directly here, without Holds, so the pass must be pointed at
    // the settings first.
    g_pass.settings = &oem();
    SetTray(0, 3, transparency_);
    BOOL settings = FALSE;
    EXPECT_TRUE(TestTrayEntryMediaType(page_, 3014, 1005, transparency_, &settings));
    EXPECT_FALSE(TestTrayEntryMediaType(page_, 3014, 1006, transparency_, &settings));
    EXPECT_FALSE(settings);
    // The perfect-binding tray only while perfect binding is on; an empty tray asks for the settings.
    SetTray(3, 0, 0);
    // The result is FALSE both with perfect binding off and with an empty tray; only the settings
    // flag tells the two apart.
    EXPECT_FALSE(TestTrayEntryMediaType(page_, 3017, 1005, transparency_, &settings));
    EXPECT_FALSE(settings);
    oem().bPerfectBinding = 1;
    EXPECT_FALSE(TestTrayEntryMediaType(page_, 3017, 1005, transparency_, &settings));
    EXPECT_TRUE(settings);
    // Bits: only equal and not equal; the perfect-binding tray is never asked.
    oem().bBackCover = 1;
    SetTray(2, 5, transparency_);
    // Main and back cover trays both carry the transparency, so equal sets both bits and not
    // equal, below, sets none.
    EXPECT_EQ(GetTrayMediaTypeBits(page_, 1005, transparency_, &settings), TRAY_BIT_MAIN | TRAY_BIT_BACK_COVER);
    EXPECT_EQ(GetTrayMediaTypeBits(page_, 1006, transparency_, &settings), 0);
    EXPECT_EQ(GetTrayMediaTypeBits(page_, 1009, transparency_, &settings), 0);
    // Without the entry-paper feature the trays have no media: equal never holds on a tray.
    LoadModelBytes(ModelWith("EntryPaperName = Disable"));
    EXPECT_TRUE(TestTrayEntryMediaType(page_, 3014, 1006, transparency_, &settings));
    EXPECT_FALSE(TestTrayEntryMediaType(page_, 3014, 1005, transparency_, &settings));
    // An earlier call left the flag TRUE; clearing it makes the check below depend on this call
    // alone.
    settings = FALSE;
    EXPECT_EQ(GetTrayMediaTypeBits(page_, 1005, transparency_, &settings), 0);
    EXPECT_TRUE(settings);  // ... and the column is tested on the settings
}

TEST_F(TrayPlaneTest, WithoutEntryPapersTheSettingsDecide) {
    // The order matters: loading a model drops the relation table, so the constraints are compiled
    // again after it, and the page is reopened for settings from the new defaults. The two media
    // values were looked up in the default model and are reused.
    LoadModelBytes(ModelWith("EntryPaperName = Disable"));
    LoadConstraints(
        "  relation 1024\n    first feature=DoubleSides\n"
        "    name feature=MediaType item=OHP op=1005\n    values 0 1017\n  end\n");
    OpenPage(kBasics, {1000});
    oem().nDefaultSource = 7;
    oem().PTInfoAuto.nPaperType2 = static_cast<SHORT>(transparency_);
    EXPECT_TRUE(Holds(0));
    oem().PTInfoAuto.nPaperType2 = static_cast<SHORT>(plain_);
    EXPECT_FALSE(Holds(0));
}

class RowFilterTest : public EngineTest {};

TEST_F(RowFilterTest, FixedSecondFeatureAndChangeFilter) {
    LoadConstraints(R"(  relation 1022
    first feature=DoubleSides
    second feature=MediaType item=Simplex
    name feature=Copies item=5 op=1013
    values 0 1017
  end
)");
    OpenPage(kBasics, {1011, 1000});
    oem().nCopies = 6;
    ASSERT_EQ(DoConstraints(TRUE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_NOTHING);
    BOOL holds = 2;
    // This form takes the page and control id as arguments. With the filter off the row is
    // evaluated for control id 0, and 6 copies against item 5 satisfy the column.
    ASSERT_EQ(EvaluateRelationRow(page_, 0, 0, 1, FALSE, nullptr, &holds), ROW_EVALUATED);
    EXPECT_TRUE(holds);
    // The change filter: a change of copies concerns the row, a change of the paper size does not.
    LONG first = -1;
    EXPECT_EQ(EvaluateRelationRow(page_, 1011, 0, 1, TRUE, &first, &holds), ROW_EVALUATED);
    // The filter also reports which feature tied the changed control to the row; the caller may
    // pass null when it does not need that.
    EXPECT_EQ(first, Feature("Copies"));
    EXPECT_EQ(EvaluateRelationRow(page_, 1000, 0, 1, TRUE, nullptr, &holds), ROW_NOT_CONCERNED);
    // An administrator-fixed second feature makes every column compared on the settings false.
    ConstraintWorkArea* w = WorkAreaFields(workArea());
    // OpenPage zeroed the work area, so no feature was fixed until this count is set.
    w->Fixed.dwCount = 1;
    std::memcpy(w->Fixed.szFeature[0], "MediaType", 10);
    // The fixed value sits 32 characters after its feature name in the same entry. Both copied
    // lengths include the terminator: 9 + 1 and 5 + 1.
    std::memcpy(w->Fixed.szFeature[0] + 32, "Plain", 6);
    ASSERT_EQ(EvaluateRelationRow(page_, 0, 0, 1, FALSE, nullptr, &holds), ROW_EVALUATED);
    // Copies is still 6, so the column that held above is false now only because of the fixed
    // entry.
    EXPECT_FALSE(holds);
}

}  // namespace

namespace {

class WarningTextTest : public ce::EngineTest {};

// A refusing row warns through its readable columns; one on a feature the table lacks is false.
TEST_F(WarningTextTest, UnreadableColumnsAreFalse) {
    // The expression is column 0 or column 1, and column 1 names a feature that cannot be
    // resolved. Taken as false, it leaves the decision to the paper size. The pair's 140 selects
    // the numbered text "Cst 140".
    LoadConstraints(R"(  relation 1023
    first feature=Staple_op
    second feature=Staple_op item=TwoStaplesCenter
    name feature=PaperSize item=A6 op=1005
    name feature=NoSuchFeature item=Any op=1005
    values 0 1 1004 1017
    pair 1030 140
  end
)");
    OpenPage(110, {1047});
    oem().nStapleMode = 8;
    struct Case {
        SHORT paper;
        const char* text;
    };
    // Paper 70 is the item A6, so 1 or 0 holds and the text follows its lead line; with paper 9
    // both columns are false and the text stays empty.
    for (const Case& c : {Case{70, "Cst lead:\r\nCst 140"}, Case{9, ""}}) {
        oem().nPaperSize = c.paper;
        ASSERT_EQ(DoConstraints(TRUE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_NOTHING);
        g_pass.page = page_;
        g_pass.controlId = 1047;
        WCHAR text[CONSTRAINT_TEXT_CHARS_MAX + 1] = {};
        EXPECT_EQ(BuildConstraintWarningText(text), c.text[0] ? 1 : 0);
        std::string s;
        // Narrowing each character is lossless because the fixture's pool texts are plain ASCII.
        for (const WCHAR* p = text; *p; ++p) s += static_cast<char>(*p);
        EXPECT_EQ(s, c.text) << c.paper;
        // The row evaluation itself still reports the unresolved column.
        BOOL holds = 2;
        // Expected for both papers, so a column 0 that holds does not hide the unresolved one.
        EXPECT_EQ(EvaluateRelationRow(0, FALSE, &holds), ITEM_CODE_NOT_FOUND);
    }
}

}  // namespace
