// The hand-written change rules: their warnings after a change (collect mode, the pass refuses) and
// their item locks at the end of every pass (lock mode).
#include "engine_fixture.h"
#include "constraints/constraint_work_area.h"
#include "per_page_records.h"

namespace {

using ce::EngineTest;
using ce::g_boxes;

constexpr LONG kBasics = 100, kLayout = 101, kOverlay = 104, kPerPage = 137;

class HandRuleTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LoadDefaultConstraints();
    }
    void TearDown() override {
        OverrideConstraintPassFacts(nullptr);
        EngineTest::TearDown();
    }
    void Facts(bool connection, bool newOS, bool coreSheet, bool rawOnly = false) {
        ConstraintPassFacts f;
        f.connection = connection;
        f.newOS = newOS;
        f.coreSheet = coreSheet;
        f.rawOnly = rawOnly;
        OverrideConstraintPassFacts(&f);
    }
    // Collect mode for a change of the control: the warning text ("" when none).
    std::string Collect(LONG controlId) {
        BeginPass(controlId);
        WCHAR text[CONSTRAINT_TEXT_CHARS_MAX + 1] = {};
        const LONG added = CheckHandRules(text);
        std::string s;
        for (const WCHAR* p = text; *p; ++p) s += static_cast<char>(*p);
        EXPECT_EQ(added != 0, !s.empty());
        return s;
    }
    bool Locked(const char16_t* feature, const char16_t* item) {
        OptionItem* row = FindConstraintFeature(feature, item);
        return row && ItemDisabled(row);
    }
};

TEST_F(HandRuleTest, PosterLayoutWithoutScalingIsRefused) {
    OpenPage(kLayout, {1025});
    oem().bNup = 1;
    oem().nNup = 8;
    oem().bScaleAuto = 0;
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1025, -1, nullptr), CONSTRAINT_REFUSED);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(Text(g_boxes[0]), "Cst lead:\r\nCst 72");
    EXPECT_EQ(g_boxes[0].caption, u"Cst 0");
    // Lock mode: a refresh locks the poster layouts while scaling is off, and frees them after.
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_TRUE(Locked(u"Nup_op", u"3x3"));
    oem().bScaleAuto = 1;
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_FALSE(Locked(u"Nup_op", u"3x3"));
    EXPECT_EQ(Collect(1025), "");
}

TEST_F(HandRuleTest, BookletOnARawOnlyPrinterInAPopup) {
    OpenPage(kLayout, {1286});
    oem().nDuplex = 3;
    oem().bScaleAuto = 1;
    struct Case {
        bool rawOnly, coreSheet;
        const char* text;
        bool locked;
    };
    for (const Case& c :
         {Case{true, false, "Cst lead:\r\nCst 71", true}, Case{true, true, "", false}, Case{false, true, "", false}}) {
        Facts(false, false, c.coreSheet, c.rawOnly);
        ResetHandRuleLocks();
        EXPECT_EQ(Collect(1286), c.text) << c.rawOnly << c.coreSheet;
        EXPECT_EQ(Locked(u"DoubleSides", u"Booklet"), c.locked);
        EXPECT_EQ(Locked(u"Nup_op", u"2x2"), c.locked);
    }
}

TEST_F(HandRuleTest, HostPrintOverlayOnAConnection) {
    OpenPage(kOverlay, {3104});
    oem().nOverlay_Switch_op = 2;
    oem().bWmk = 1;
    Facts(true, true, true);
    EXPECT_EQ(Collect(3104), "Cst lead:\r\nCst 142");
    EXPECT_TRUE(Locked(u"Overlay_Switch", u"Ovl_Host_Print"));
    // A local printer keeps the host overlays.
    Facts(false, true, true);
    ItemDisabled(FindConstraintFeature(u"Overlay_Switch", u"Ovl_Host_Print")) = 0;
    EXPECT_EQ(Collect(3104), "");
    EXPECT_FALSE(Locked(u"Overlay_Switch", u"Ovl_Host_Print"));
}

TEST_F(HandRuleTest, PerPageInsertedPagesAndLargePaper) {
    OpenPage(kPerPage, {1539, 1610});
    BYTE entry[PER_PAGE_ENTRY_SIZE] = {};
    const LONG inserted = 4;
    std::memcpy(entry + PP_PRINT_TYPE, &inserted, 4);
    WorkAreaFields(workArea())->PerPage.pEditedEntry = entry;
    struct Case {
        const char16_t* range;
        const char* text;
    };
    for (const Case& c : {Case{u"1-3", "Cst lead:\r\nCst 140"}, Case{u"1", ""}, Case{u"12", "Cst lead:\r\nCst 140"}}) {
        std::memset(entry, 0, 66);
        std::memcpy(entry, c.range, std::char_traits<char16_t>::length(c.range) * 2);
        EXPECT_EQ(Collect(1610), c.text);
    }
    // A class-3 user size with the output size 357: entry 2, then 146, without the lead line.
    OpenPage(kBasics, {1040});
    model_->UserPaper_MaxWidth = 3302;
    oem().nPaperSize = 256;
    oem().sizInUserDefPaperMM.cx = 3250;
    oem().sizInUserDefPaperMM.cy = 3000;
    oem().nOutPaperSize = 357;
    EXPECT_EQ(Collect(1040), "Cst 2\r\nCst 146");
    // Lock mode: the model's two output sizes that print the paper as it is are locked for the
    // large size, and free again on A4.
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_TRUE(Locked(u"OutPaperSize", u"UsePaperSize"));
    EXPECT_TRUE(Locked(u"OutPaperSize", u"PaperSizeTwice"));
    EXPECT_FALSE(Locked(u"OutPaperSize", u"OutPaperAuto"));
    oem().nPaperSize = 9;
    EXPECT_EQ(Collect(1040), "");
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_FALSE(Locked(u"OutPaperSize", u"UsePaperSize"));
    EXPECT_FALSE(Locked(u"OutPaperSize", u"PaperSizeTwice"));
    // The model's output sizes include the linked paper, which makes the finishing rules ask first.
    EXPECT_EQ(ConstraintIndices().bPaperSizeTwice, 1);
}

TEST_F(HandRuleTest, SharedOverlayFolderAndTheOverlayChange) {
    OpenPage(kOverlay, {3104});
    oem().nOverlay_Switch_op = 4;
    struct Case {
        SHORT shared;  // overlays go to the shared folder
        DWORD state;   // 17 writable, 1 readable, 0 not reachable
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "Cst lead:\r\nCst 148"},  {1, 0, "Cst 2\r\nCst 149"},
        {0, 17, "Cst lead:\r\nCst 148"}, {1, 17, ""},  // a writable shared folder takes the overlay
        {1, 1, "Cst 2\r\nCst 149"},
    };
    for (const Case& c : cases) {
        devOption().nOverlayShared = c.shared;
        devOption().dwOverlaySharedKind = c.state;
        EXPECT_EQ(Collect(3104), c.text) << c.shared << " " << c.state;
    }
}

TEST_F(HandRuleTest, PaperProfileThatDoesNotFitTheOutputPaper) {
    OpenPage(kBasics, {3339});
    // Profiles are the model's entry papers of the second kind; the output codes 357 to 359 take
    // their size from the input paper or from the profile itself and never mismatch.
    model_->EntryPaperName = 1;
    model_->EntryPaperType = 2;
    struct Case {
        SHORT index, profilePaper;
        LONG profileWidth, profileLength;  // micrometres
        SHORT outPaper;
        bool mismatch;
    };
    const Case cases[] = {
        {1, 9, 0, 0, 1, true},   // A4 profile, Letter output
        {1, 9, 0, 0, 9, false},  // the output size is the profile's
        {0, 9, 0, 0, 1, false},  // no profile chosen
        {1, 9, 0, 0, 357, false},
        {1, 9, 0, 0, 358, false},
        {1, 1, 0, 0, 359, false},
        {1, 256, 210000, 297000, 256, false},  // the output custom size is 2100 x 2970
        {1, 256, 210049, 297000, 256, false},  // rounded to 0.1 mm
        {1, 256, 210050, 297000, 256, true},
        {1, 256, 210000, 297000, 9, true},  // a custom-size profile on a standard output paper
    };
    for (const Case& c : cases) {
        oem().InTrayPPFValue.nPPFIndex = c.index;
        oem().InTrayPPFValue.nPPFPaper = c.profilePaper;
        oem().InTrayPPFValue.szPPFPaperSize = {c.profileWidth, c.profileLength};
        oem().nOutPaperSize = c.outPaper;
        oem().sizOutUserDefPaperMM = {2100, 2970};
        EXPECT_EQ(IsPaperProfileMismatch(&oem(), &oem().InTrayPPFValue) != FALSE, c.mismatch)
            << c.index << " " << c.profilePaper << " " << c.outPaper;
    }
    // 357 still counts as a profile in use.
    oem().InTrayPPFValue = {};
    oem().InTrayPPFValue.nPPFIndex = 1;
    oem().nOutPaperSize = 357;
    EXPECT_TRUE(IsCustomPaperProfileUsed(&oem()));
    // Choosing that profile is refused; the same settings from another control say nothing.
    oem().InTrayPPFValue.nPPFPaper = 9;
    oem().nOutPaperSize = 1;
    EXPECT_EQ(Collect(3339), "Cst lead:\r\nCst 150");
    EXPECT_EQ(Collect(1000), "");
    model_->EntryPaperType = 1;
    EXPECT_EQ(Collect(3339), "");
}

}  // namespace
