// Paper and finishing changes on the default model: the change lines for staple, punch, poster and
// tray changes and the forced values the pass writes after the user agreed.
#include "engine_fixture.h"

namespace {

using ce::EngineTest;
using ce::g_answers;
using ce::g_boxes;

constexpr LONG kBasics = 100, kLayout = 101;

class PaperChangeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LoadDefaultConstraints();
    }
    void TearDown() override {
        FreeConstraintForcedList(list_);
        EngineTest::TearDown();
    }
    // Binds the page and runs the rules for a change of the control.
    std::string Change(LONG controlId) {
        BeginPass(controlId);
        g_pass.messages = TRUE;
        ClearPendingValues();
        FreeConstraintForcedList(list_);
        list_ = nullptr;
        std::fill(std::begin(text_), std::end(text_), 0);
        applied_ = FALSE;
        result_ = CheckPaperFinishingChanges(text_, &list_, &applied_);
        std::string s;
        for (const WCHAR* p = text_; *p; ++p) s += static_cast<char>(*p);
        return s;
    }
    // The forced entries as "control=value".
    std::vector<std::string> Entries() {
        std::vector<std::string> out;
        for (const ForcedValueEntry* e = list_; e && e->nControlId; ++e)
            out.push_back(std::to_string(e->nControlId) + "=" + std::to_string(e->nValue));
        return out;
    }
    WCHAR text_[CONSTRAINT_TEXT_CHARS_MAX + 1] = {};
    ForcedValueEntry* list_ = nullptr;
    BOOL applied_ = FALSE;
    LONG result_ = 0;
};

TEST_F(PaperChangeTest, StapleModeTheNewBindingCannotTake) {
    OpenPage(kLayout, {1046});
    // Portrait, binding on the right (16): two staples on the right go, one staple top right stays.
    oem().nOrientation = 1;
    oem().InTrayPPFValue.nPPFFeedDirection = 1;
    oem().nBinding = 16;
    oem().bStaple = 1;
    oem().nStapleMode = 6;
    SetGroup(model_->pStaple, 6, 16, 4);
    EXPECT_EQ(Change(1046), "Chg lead:\r\nChg 410");
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"1047=4", "1026=0"}));
    EXPECT_TRUE(applied_);
    // A mode the binding takes: nothing.
    oem().nStapleMode = 3;
    EXPECT_EQ(Change(1046), "");
    EXPECT_EQ(list_, nullptr);
    EXPECT_EQ(result_, 0);
}

TEST_F(PaperChangeTest, PunchModeTheNewBindingCannotTake) {
    OpenPage(kLayout, {1046});
    oem().nOrientation = 2;
    oem().InTrayPPFValue.nPPFFeedDirection = 2;
    oem().nBinding = 16;
    oem().bPunch = 1;
    oem().nPunchNum = 8;
    SetGroup(model_->pHolePunch, 8, 16, 5);
    EXPECT_EQ(Change(1046), "Chg lead:\r\nChg 411");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"1050=8", "1029=0"}));
    // Punching off: the mode is still forced, but nothing is said.
    oem().bPunch = 0;
    EXPECT_EQ(Change(1046), "");
}

TEST_F(PaperChangeTest, PosterLayoutsAndTheZoom) {
    OpenPage(kBasics, {1227, 1779});
    oem().bNup = 1;
    oem().nNup = 8;
    oem().bScaleAuto = 0;
    EXPECT_EQ(Change(1227), "Chg lead:\r\nChg 73");
    EXPECT_EQ(Entries(), std::vector<std::string>{"1779=0"});
    EXPECT_EQ(Change(1779), "Chg lead:\r\nChg 74");
    EXPECT_EQ(Entries(), std::vector<std::string>{"1025=1"});
    // Scaled to fit, or not a poster: nothing.
    oem().bScaleAuto = 1;
    EXPECT_EQ(Change(1227), "");
    oem().bScaleAuto = 0;
    oem().nNup = 2;
    EXPECT_EQ(Change(1779), "");
}

TEST_F(PaperChangeTest, EnvelopeEntryPaperOnAnotherTray) {
    OpenPage(kBasics, {1006});
    OemTrayEntryName main = {};
    main.nEntryNameIndex = 5;
    main.nValueMediaType = 270;
    std::memcpy(oem().TrayEntryNameSetInfo.InTaryEntryName, &main, sizeof main);
    // The fourth tray takes envelopes; another tray does not: the entry paper goes.
    oem().nDefaultSource = 261;
    EXPECT_EQ(Change(1006), "Chg lead:\r\nChg 640");
    EXPECT_EQ(Entries(), std::vector<std::string>{"3014=0"});
    oem().nDefaultSource = 260;
    EXPECT_EQ(Change(1006), "");
    // Through the pass: the user agrees and the entry paper is cleared.
    oem().nDefaultSource = 261;
    g_answers.push_back(IDYES);
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1006, -1, nullptr), CONSTRAINT_DONE);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(Text(g_boxes[0]), "Chg lead:\r\nChg 640");
    OemTrayEntryName after;
    std::memcpy(&after, oem().TrayEntryNameSetInfo.InTaryEntryName, sizeof after);
    EXPECT_EQ(after.nEntryNameIndex, 0);
    EXPECT_EQ(after.nValueMediaType, 0);
}

TEST_F(PaperChangeTest, OutputPaperAgainstTheSourcesPaperProfile) {
    OpenPage(kBasics, {1040, 3339});
    struct Case {
        LONG entryType;  // the model's entry-paper type
        SHORT profile, outPaper;
        const char* text;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {2, 3, 357, "Chg lead:\r\nChg 175", {"3339=0"}},  // the profile's own size
        {2, 3, 1, "Chg lead:\r\nChg 175", {"3339=0"}},    // Letter on an A4 profile
        {2, 3, 9, "", {}},
        {2, 0, 357, "", {}},  // no profile chosen
        {1, 3, 357, "", {}},
    };
    for (const Case& c : cases) {
        model_->EntryPaperType = c.entryType;
        oem().InTrayPPFValue.nPPFIndex = c.profile;
        oem().InTrayPPFValue.nPPFPaper = 9;
        oem().nPaperSize = 9;
        oem().nOutPaperSize = c.outPaper;
        EXPECT_EQ(Change(1040), c.text) << c.entryType << " " << c.profile << " " << c.outPaper;
        EXPECT_EQ(Entries(), c.entries) << c.entryType << " " << c.profile << " " << c.outPaper;
    }
}

TEST_F(PaperChangeTest, MessagesOffAppliesWithoutAsking) {
    OpenPage(kBasics, {1227});
    oem().bNup = 1;
    oem().nNup = 9;
    oem().bScaleAuto = 0;
    EXPECT_EQ(DoConstraints(TRUE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_NOTHING);
    devOption().nDisplayConstMsg = 0;
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1227, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(oem().bNup, 0);
}

TEST_F(PaperChangeTest, ConnectionSpoolingLinesCountNothing) {
    // Switching EMF spooling on for a connection before NT 6 explains but forces nothing.
    ConstraintPassFacts f;
    f.connection = f.coreSheet = TRUE;
    OverrideConstraintPassFacts(&f);
    OpenPage(kBasics, {2266});
    devOption().nEMFSpool = 1;
    EXPECT_EQ(Change(2266), "Chg lead:\r\nChg 163\r\nChg 164\r\nChg 154");
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(list_, nullptr);
    OverrideConstraintPassFacts(nullptr);
}

}  // namespace
