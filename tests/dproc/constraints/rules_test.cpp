// The staple and punch rule tables, the direction groups of the model's finishing rows, the
// paper-size predicates, and the envelope fusing-unit check with its message boxes.
#include "engine_fixture.h"

namespace {

using ce::EngineTest;
using ce::g_boxes;

class FinishingTest : public EngineTest {
protected:
    OEMDEV Sheet(BYTE orientation, SHORT feed, BYTE binding) {
        OEMDEV o = builtInOemDev_;
        o.nOrientation = orientation;
        o.InTrayPPFValue.nPPFFeedDirection = feed;
        o.nBinding = binding;
        return o;
    }
};

TEST_F(FinishingTest, StapleRuleTableGivesTheChangeAndTheReplacement) {
    struct Case {
        BYTE orientation;
        SHORT feed;
        BYTE binding, mode;
        LONG direction, result, replacement;
    };
    const Case cases[] = {
        {1, 1, 16, 6, 16, 410, 4},                             // the table's row: replaced by mode 4
        {1, 2, 17, 7, 17, 410, 3}, {2, 1, 17, 5, 15, 410, 3},  // any mode 5 to 7 of a matching row
        {1, 1, 16, 3, 16, 0, 0},                               // a matching row, a mode the table does not concern
        {2, 1, 16, 6, 16, 0, 0},                               // no row
    };
    for (const Case& c : cases) {
        OEMDEV o = Sheet(c.orientation, c.feed, c.binding);
        o.bStaple = 1;
        o.nStapleMode = c.mode;
        LONG replacement = -1;
        EXPECT_EQ(CheckStapleModeRule(model_.get(), c.mode, c.direction, &replacement, &o, 1047), c.result)
            << int(c.orientation) << "/" << c.feed << "/" << int(c.binding) << "/" << int(c.mode);
        EXPECT_EQ(replacement, c.replacement);
    }
    // The first value of the table row is the change message of the conflict (row 4 of the table).
    OEMDEV o = Sheet(2, 2, 16);
    o.bStaple = 1;
    o.nStapleMode = 6;
    LONG first = 0, second = 0, third = 0;
    ASSERT_TRUE(FindStapleRuleRow(&o, &first, &second, &third));
    EXPECT_EQ(first, 110);
    EXPECT_EQ(second, 100);
    EXPECT_EQ(third, 4);
}

TEST_F(FinishingTest, PunchRuleTableKeepsOnlyTheModesOfTheBinding) {
    struct Case {
        BYTE mode;
        LONG result, replacement;
    };
    // Orientation 2, feed 2, binding 16: 8 is a mode of binding 16, 7 one of binding 15.
    for (const Case& c : {Case{8, 411, 8}, Case{7, 411, 0}}) {
        OEMDEV o = Sheet(2, 2, 16);
        o.bPunch = 1;
        o.nPunchNum = c.mode;
        LONG replacement = -1;
        EXPECT_EQ(CheckPunchModeRule(model_.get(), c.mode, 16, &replacement, &o, 1050), c.result);
        EXPECT_EQ(replacement, c.replacement) << int(c.mode);
    }
    OEMDEV o = Sheet(2, 2, 16);
    o.bPunch = 1;
    o.nPunchNum = 8;
    LONG first = 0, third = 0;
    ASSERT_TRUE(FindPunchRuleRow(&o, &first, nullptr, &third));
    EXPECT_EQ(first, 125);
    EXPECT_EQ(third, 9);
    o.nPunchNum = 9;
    EXPECT_FALSE(FindPunchRuleRow(&o, &first, nullptr, &third));
}

TEST_F(FinishingTest, DirectionGroupsOfTheModelRows) {
    // The model's rows carry one group per binding position at byte 240.
    FinishingItem* row = model_->pStaple;
    while (row->szName[0] && row->nValue != 5) ++row;
    ASSERT_TRUE(row->szName[0]);
    const LONG groups[3][4] = {{0, 0, 0, 0}, {1, 697, 6, 153}, {1, 698, 7, 154}};
    std::memcpy(row->reserved, groups, sizeof groups);
    EXPECT_EQ(GetStapleTableValue(model_.get(), 5, 16), 697);
    EXPECT_EQ(GetStapleTableValue(model_.get(), 5, 17), 698);
    EXPECT_EQ(GetStapleTableValue(model_.get(), 5, 14), 0);
    EXPECT_EQ(GetStapleTableValue(model_.get(), 99, 16), 0);
    // Without a table row the model row decides: the applies flag of the direction's group.
    OEMDEV o = Sheet(1, 0, 15);
    LONG replacement = -1;
    EXPECT_EQ(CheckStapleModeRule(model_.get(), 5, 16, &replacement, &o, 1047), 153);
    EXPECT_EQ(replacement, 6);
    EXPECT_EQ(CheckStapleModeRule(model_.get(), 5, 15, &replacement, &o, 1047), 0);
    EXPECT_EQ(replacement, 0);
}

TEST_F(FinishingTest, ProfilePaperRules) {
    OEMDEV o = Sheet(1, 2, 17);
    o.nOutPaperSize = 359;
    o.bStaple = 1;
    o.nStapleMode = 7;
    o.bFolding = 1;
    o.nFoldingMode = 1;
    LONG staple = 0, punch = 0, folding = 0;
    EXPECT_TRUE(LookupStapleRule(&o, &staple, &punch, &folding));
    EXPECT_EQ(staple, 153);
    EXPECT_EQ(punch, 0);
    EXPECT_EQ(folding, 153);
    LONG sFirst = 0, pFirst = 0, foldMsg = 0, centerMsg = 0, second = 0, sThird = 0, pThird = 0, foldMode = 0;
    EXPECT_TRUE(
        CheckFoldCenterStapleRule(&o, &sFirst, &pFirst, &foldMsg, &centerMsg, &second, &sThird, &pThird, &foldMode));
    EXPECT_EQ(sFirst, 111);
    EXPECT_EQ(foldMsg, 131);
    EXPECT_EQ(foldMode, 17);
    LONG binding = 0, alternative = 0;
    EXPECT_TRUE(LookupBindingRule(&o, &binding, &alternative));
    EXPECT_EQ(binding, 45);
    EXPECT_EQ(alternative, 45);
    o.nOutPaperSize = 9;
    EXPECT_FALSE(LookupStapleRule(&o, &staple, &punch, &folding));
    EXPECT_FALSE(LookupBindingRule(&o, &binding, &alternative));
}

// A custom paper record: code, width and length, and margins.
std::vector<LONG> CustomPaper(LONG code, LONG width, LONG length, LONG margin) {
    std::vector<LONG> r(CUSTOM_PAPER_RECORD_WORDS, 0);
    r[30] = code;
    r[31] = width;
    r[32] = length;
    r[35] = r[36] = r[37] = r[38] = margin;
    return r;
}

TEST_F(FinishingTest, FullBleedAndPrintPositionSizes) {
    OEMDEV o = builtInOemDev_;
    o.nPaperSize = 256;
    o.sizInUserDefPaperMM.cx = 1000;
    o.sizInUserDefPaperMM.cy = 1500;
    o.nOutPaperSize = 0x1001;
    o.nFullBleed = 1;
    const std::vector<LONG> out = CustomPaper(0x1001, 3000, 2100, 10);
    ConstraintSheet sheet = {&o, nullptr, 0, out.data(), 1};
    LONG w = 0, l = 0;
    ASSERT_TRUE(GetFullBleedPaperSize(&sheet, &w, &l, FALSE));
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(l, 1500);
    // A booklet lays two pages side by side: the paper length across, twice its width along.
    o.nDuplex = 3;
    ASSERT_TRUE(GetFullBleedPaperSize(&sheet, &w, &l, FALSE));
    EXPECT_EQ(w, 1500);
    EXPECT_EQ(l, 2000);
    ASSERT_TRUE(GetFullBleedOutputSize(&sheet, &w, &l));
    EXPECT_EQ(w, 2980);
    EXPECT_EQ(l, 2080);
    EXPECT_TRUE(IsFullBleedPaperTooSmall(&sheet) == FALSE);
    o.bLayout = 1;
    o.nLayoutMode = 7;
    o.nDuplex = 1;
    EXPECT_TRUE(IsFullBleedPaperTooSmall(&sheet));  // 2000 x 3000 on 2980 x 2080
    EXPECT_TRUE(IsFullBleedConflict(&sheet));
    // Output 358 has no size: no conflict.
    o.nOutPaperSize = 358;
    EXPECT_FALSE(IsFullBleedPaperTooSmall(&sheet));
    EXPECT_FALSE(IsOutputPaperLargerRule(&sheet));
    // Print position: 0 only when the input is smaller in both directions.
    o.nOutPaperSize = 0x1001;
    o.bLayout = 0;
    EXPECT_FALSE(IsOutputPaperLargerRule(&sheet));
    o.sizInUserDefPaperMM.cy = 2500;
    EXPECT_TRUE(IsOutputPaperLargerRule(&sheet));
    EXPECT_FALSE(GetInputPaperSize(nullptr, &w, &l));
    LONG record[CUSTOM_PAPER_RECORD_WORDS];
    EXPECT_FALSE(FindCustomPaperRecord(out.data(), 1, 0x1002, record));
    EXPECT_FALSE(FindCustomPaperRecord(nullptr, 3, 0x1001, record));
}

// ---- envelope fusing unit ----

class EnvelopeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A device-option table of one option, the fusing unit, installed or not.
        std::memset(values_, 0, sizeof values_);
        for (int i = 0; i < 2; ++i) {
            values_[i].dwSize = sizeof(OptionItem);
            std::strcpy(values_[i].szName, i == 0 ? "EnaOpEnvelopeFusingUnit" : "DisOpEnvelopeFusingUnit");
        }
        std::memset(options_, 0, sizeof options_);
        options_[0].dwSize = sizeof(DeviceOptionRow);
        std::strcpy(options_[0].szName, "OpEnvelopeFusingUnit");
        options_[0].pValues = values_;
        ProcSetRecords({model_.get(), options_, &builtInOemDev_, &builtInDevOption_, nullptr});
        o_ = builtInOemDev_;
        o_.nMediaType = 270;
        o_.nOutPaperSize = 256;
        o_.sizOutPaper.cx = 1000;
        o_.sizOutPaper.cy = 1350;
        o_.byUnitOutUserDefPaper = 0;
        o_.nOutputMethod = 1;
        o_.nDuplex = 1;
        o_.nDefaultSource = 260;
        Fitted(true);
    }
    void Fitted(bool fitted) {
        std::memset(&d_, 0, sizeof d_);
        d_.nOptionCount = 1;
        d_.nOptionValue[0] = fitted ? 0 : 1;
    }
    std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const auto& b : g_boxes) texts.push_back(Text(b));
        return texts;
    }
    OptionItem values_[3];
    DeviceOptionRow options_[2];
    OEMDEV o_;
    DEVOPTION d_;
};

TEST_F(EnvelopeTest, SizeRangeOfEnvelopes) {
    struct Case {
        SHORT width, length;
        BYTE unit;
        LONG result;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {1000, 1350, 0, 1, {}},          {2450, 3750, 0, 1, {}},         {999, 1350, 0, 2, {"Msg 451"}},
        {1000, 3751, 0, 2, {"Msg 451"}}, {999, 1350, 1, 2, {"Msg 452"}},
    };
    for (const Case& c : cases) {
        o_.sizOutPaper.cx = c.width;
        o_.sizOutPaper.cy = c.length;
        o_.byUnitOutUserDefPaper = c.unit;
        g_boxes.clear();
        EXPECT_EQ(CheckEnvelopeFusingUnitDepend(&d_, &o_, 0), c.result) << c.width << " x " << c.length;
        EXPECT_EQ(Boxes(), c.boxes) << c.width << " x " << c.length;
        for (const auto& b : g_boxes) {
            EXPECT_EQ(b.caption, u"Msg 8");
            EXPECT_EQ(b.type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
        }
    }
}

TEST_F(EnvelopeTest, FusingUnitOutputMethodDuplexAndTray) {
    struct Case {
        bool fitted;
        SHORT media;
        BYTE method, duplex;
        SHORT source;
        SHORT width;
        BYTE unit;
        LONG result;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {true, 270, 1, 1, 260, 1000, 0, 1, {}},                     // one-sided envelope from tray 4
        {true, 270, 1, 2, 260, 1000, 0, 2, {"Msg 454"}},            // two-sided
        {true, 270, 3, 1, 257, 1000, 0, 2, {"Msg 454"}},            // another tray
        {true, 1, 1, 1, 257, 1000, 0, 2, {"Msg 454"}},              // plain paper, method 1
        {true, 1, 7, 1, 257, 1000, 0, 1, {}},                       // plain paper, method 7
        {true, 270, 1, 2, 260, 999, 1, 2, {"Msg 452", "Msg 454"}},  // two boxes
        {false, 270, 1, 1, 260, 1000, 0, 2, {"Msg 453"}},           // no unit, method 1
        {false, 270, 3, 1, 260, 999, 0, 2, {"Msg 451"}},            // no unit, method 3: size only
        {false, 270, 3, 1, 260, 1000, 0, 1, {}},
        {false, 1, 1, 1, 257, 999, 0, 1, {}},  // no envelope
    };
    for (const Case& c : cases) {
        Fitted(c.fitted);
        o_.nMediaType = c.media;
        o_.nOutputMethod = c.method;
        o_.nDuplex = c.duplex;
        o_.nDefaultSource = c.source;
        o_.sizOutPaper.cx = c.width;
        o_.byUnitOutUserDefPaper = c.unit;
        g_boxes.clear();
        EXPECT_EQ(CheckEnvelopeFusingUnitDepend(&d_, &o_, 0), c.result)
            << c.fitted << " media " << c.media << " method " << int(c.method) << " duplex " << int(c.duplex);
        EXPECT_EQ(Boxes(), c.boxes) << c.fitted << " media " << c.media << " method " << int(c.method);
    }
}

TEST_F(EnvelopeTest, PageModeTestsOnlyTheSizeOfTheSourceMedia) {
    // Mode 1 reads no device settings and looks at the media of the default source.
    o_.nMediaType = 1;
    o_.nDefaultSource = 7;
    o_.PTInfoAuto.nPaperType2 = 270;
    o_.nOutputMethod = 1;
    o_.nDuplex = 2;
    o_.sizOutPaper.cx = 999;
    EXPECT_EQ(CheckEnvelopeFusingUnitDepend(nullptr, &o_, 1), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Msg 451"});
    g_boxes.clear();
    o_.sizOutPaper.cx = 1000;
    EXPECT_EQ(CheckEnvelopeFusingUnitDepend(nullptr, &o_, 1), 1);
    // Output size "as the input paper" takes the input's unit.
    o_.nOutPaperSize = 357;
    o_.nPaperSize = 256;
    o_.byUnitInUserDefPaper = 1;
    o_.sizOutPaper.cy = 1349;
    EXPECT_EQ(CheckEnvelopeFusingUnitDepend(nullptr, &o_, 1), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Msg 452"});
    EXPECT_EQ(CheckEnvelopeFusingUnitDepend(&d_, nullptr, 0), 1);
}

}  // namespace
