// The constraint pass over a page of controls: its result codes, the one refusal box, the forced
// values and their confirmation, marks, hints and fixed settings; the evaluation of relation rows.
#include "engine_fixture.h"

#include <cstring>
#include <vector>

#include "device/devconfig.h"
#include "constraints/constraint_work_area.h"

namespace {

using ce::EngineTest;
using ce::g_answers;
using ce::g_boxes;
using ce::W;

// Runs the constraint pass on a page of controls and reads its effect back from the settings
// record, the feature table, the controls and the recorded message boxes. A test loads relation
// rows, opens a page, writes settings and then calls DoConstraints, with control 0 for a refresh
// or a control id for a change by the user. Answers to a question must be queued in g_answers
// before the pass that asks, and g_boxes is emptied where a later pass is to be judged alone. The
// evaluation tests run the pass in its bind-only form and then call EvaluateRelationRow
// themselves. The feature table and option lists are shared state, so several tests put back what
// they changed.
constexpr LONG kBasics = 100, kLayout = 101, kFinish = 110;

// The saddle stitch (Staple_op 8) is refused on A6 and postcards: refresh the page on A6, then
// choose the saddle stitch.
class RefusalTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LoadDefaultConstraints();
    }
    // Makes two passes and returns the result of the second. The refresh runs with mode 3, so the
    // refused item gets locked while the current setting is still an allowed one.
    LONG ChooseSaddleStitchOnA6() {
        OpenPage(kFinish, {1026, 1047, 1050});
        oem().nPaperSize = 70;
        oem().nStapleMode = 3;
        EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE);
        // The refresh disabled the refused item in the list.
        EXPECT_EQ(ItemDisabled(FindConstraintFeature(u"Staple_op", u"TwoStaplesCenter")), 1);
        // The rule locks the one refused item and leaves its neighbours in the list free.
        EXPECT_EQ(ItemDisabled(FindConstraintFeature(u"Staple_op", u"TwoStaplesTop")), 0);
        // Emptied so that the caller counts just the boxes of the change that follows.
        g_boxes.clear();
        // The value goes straight into the settings, past the disabled list item, because the pass
        // judges the stored setting and not what the control offers.
        oem().nStapleMode = 8;
        return DoConstraints(FALSE, page_, nullptr, 1047, -1, nullptr);
    }
};

TEST_F(RefusalTest, ResultCodesOfThePass) {
    // No page context: nothing is done.
    HWND bare = CreateWindowExW(0, WC_DIALOG, u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // This window has no page record attached, so even a real control id leads to no rule and the
    // result is the same as for a null window.
    EXPECT_EQ(DoConstraints(FALSE, bare, nullptr, 1047, -1, nullptr), CONSTRAINT_NOTHING);
    EXPECT_EQ(DoConstraints(FALSE, nullptr, nullptr, 0, -1, nullptr), CONSTRAINT_NOTHING);
    DestroyWindow(bare);
    OpenPage(kFinish, {1047});
    // Bind only: values bound, no rule run.
    EXPECT_EQ(DoConstraints(TRUE, page_, nullptr, 1047, -1, nullptr), CONSTRAINT_NOTHING);
    // Binding gives the feature a pointer to its value; loading through that pointer must return
    // the staple mode of the settings.
    EXPECT_NE(Item("Staple_op").pValue, nullptr);
    EXPECT_EQ(LoadFeatureValue(Item("Staple_op").pValue, Feature("Staple_op")), oem().nStapleMode);
    // A refresh and an allowed change run to the end without a box.
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1047, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_TRUE(g_boxes.empty());
    // Refused: 101 after one warning box; nothing is forced.
    EXPECT_EQ(ChooseSaddleStitchOnA6(), CONSTRAINT_REFUSED);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(Text(g_boxes[0]), "Cst lead:\r\nCst 870");
    EXPECT_EQ(g_boxes[0].caption, u"Cst 0");
    // A refusal leaves nothing to choose, so the box has just an OK button, unlike the Yes/No box
    // of a forced value.
    EXPECT_EQ(g_boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
}

TEST_F(RefusalTest, AllowedOnALargerPaper) {
    OpenPage(kFinish, {1047});
    // On A4 the saddle stitch is already set during the refresh. The item must stay free there,
    // and the change pass must end without a refusal.
    oem().nPaperSize = 9;
    oem().nStapleMode = 8;
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_EQ(ItemDisabled(FindConstraintFeature(u"Staple_op", u"TwoStaplesCenter")), 0);
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1047, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(EngineTest, OneRefusalBoxWithItsLeadLineOnce) {
    // Three refusing rows of one item, two of them with the same message.
    LoadConstraints(R"(  relation 1023
    first  feature=Staple_op
    second feature=PaperSize item=TwoStaplesCenter
    name   feature=PaperSize item=A6 op=1005
    values 0 1017
    pair   1030 140
  end
  relation 1023
    first  feature=Staple_op
    second feature=PaperSize item=TwoStaplesCenter
    name   feature=PaperSize item=A6 op=1005
    values 0 1017
    pair   1030 153
    pair   1030 140
  end
  relation 1023
    first  feature=Staple_op
    second feature=Collate item=TwoStaplesCenter
    name   feature=Collate item=Collate_On op=1006
    values 0 1017
    pair   1030 154
  end
)");
    OpenPage(kFinish, {1047});
    oem().nPaperSize = 70;
    // With collating on, the third row's test for "not equal" (1006) fails, so its message 154
    // must stay out of the box.
    oem().bCollate = 1;
    ASSERT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE);
    // The mode changes after the refresh, so the refusal comes from the change pass alone.
    oem().nStapleMode = 8;
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1047, -1, nullptr), CONSTRAINT_REFUSED);
    ASSERT_EQ(g_boxes.size(), 1u);
    // Message 140 is named by two rows that hold but appears once, at its first place, ahead of
    // 153. The lead line is not repeated for the second row either.
    EXPECT_EQ(Text(g_boxes[0]), "Cst lead:\r\nCst 140\r\nCst 153");
}

// Transparencies print one-sided: the media change forces DoubleSides after the user agreed.
class ForcedValueTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LoadDefaultConstraints();
        OpenPage(kBasics, {1003, 1000});
        // Source 7 is the automatic tray, which is why the media type below goes into PTInfoAuto.
        oem().nDefaultSource = 7;
        // Two-sided printing is the setting the transparency rule has to change to 1.
        oem().nDuplex = 2;
        // The media value is looked up by item name, so the test follows the number the model's
        // list gives it.
        oem().PTInfoAuto.nPaperType2 = static_cast<SHORT>(ValueOf("MediaType", "OHP"));
    }
};

TEST_F(ForcedValueTest, YesWritesTheForcedValue) {
    g_answers.push_back(IDYES);
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1003, -1, nullptr), CONSTRAINT_DONE);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(Text(g_boxes[0]), "Chg lead:\r\nChg 850");
    EXPECT_EQ(g_boxes[0].caption, u"Chg 0");
    // The type is masked because icon and default-button flags may share the value with the button
    // set.
    EXPECT_EQ(g_boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(oem().nDuplex, 1);
    // A value of -1 means nothing is pending; once written, the forced value must not linger for
    // the next pass.
    EXPECT_EQ(Item("DoubleSides").nPendingValue, -1);
    // A second pass finds nothing to force and asks nothing.
    g_boxes.clear();
    // The duplex setting is already 1, so the same rule has nothing left to change.
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1003, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_TRUE(g_boxes.empty());
}

// Checks which entry a combo box shows when a forced value fits more than one of its items: the
// last one that is not disabled, or no new selection when each of them is disabled.
TEST_F(ForcedValueTest, TheDoubleSidesComboTakesTheLastItemThatMayBeChosen) {
    // Two entries of the item list carry the one-sided value; the combo shows both.
    OptionItem* simplex = FindConstraintFeature(u"DoubleSides", u"Simplex");
    OptionItem* second = FindConstraintFeature(u"DoubleSides", u"Booklet_Noreduction");
    OptionItem* duplex = FindConstraintFeature(u"DoubleSides", u"Duplex");
    ASSERT_TRUE(simplex && second && duplex);
    // Kept for the end of the test, because the next line changes a row of the option list itself.
    const LONG secondValue = second->nValue;
    second->nValue = simplex->nValue;
    // For a child window the menu argument carries the control id, so the combo box gets the id
    // the feature table names for DoubleSides.
    HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 50, 80, page_,
                                 reinterpret_cast<HMENU>(static_cast<LONG_PTR>(Item("DoubleSides").nControlId)),
                                 nullptr, nullptr);
    // The combo order is simplex 0, duplex 1, second 2. Each entry carries its option row as item
    // data, which links the entry to a value and a disabled flag.
    for (OptionItem* item : {simplex, duplex, second}) {
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"item"));
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item));
    }
    struct Case {
        LONG secondDisabled, simplexDisabled;
        LRESULT shown;
    };
    // With both free the later match, 2, is shown; with the second disabled it falls back to 0;
    // with both disabled the selection stays at the 1 set before the pass.
    for (const Case& c : {Case{0, 0, 2}, Case{1, 0, 0}, Case{1, 1, 1}}) {
        // Starting on the duplex entry makes an untouched selection distinguishable from both
        // one-sided entries.
        SendMessageW(combo, CB_SETCURSEL, 1, 0);
        oem().nDuplex = 2;
        ItemDisabled(second) = c.secondDisabled;
        ItemDisabled(simplex) = c.simplexDisabled;
        g_answers.push_back(IDYES);
        EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1003, -1, nullptr), CONSTRAINT_DONE);
        // The value is written even when no item may show it.
        EXPECT_EQ(oem().nDuplex, 1);
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), c.shown) << c.secondDisabled << c.simplexDisabled;
        EXPECT_EQ(Item("DoubleSides").nPendingValue, -1);
    }
    // Puts the option rows back as they were, so neither the disabled flags nor the doubled value
    // outlives the test.
    ItemDisabled(second) = ItemDisabled(simplex) = 0;
    second->nValue = secondValue;
}

// Applies a pending value directly, outside a whole pass, to separate two results: whether the
// setting was written and whether the control could show it.
TEST_F(ForcedValueTest, APendingValueIsShownByControlKind) {
    // The bind-only pass has to come first, because it gives the Copies feature the value pointer
    // that the store needs.
    ASSERT_EQ(DoConstraints(TRUE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_NOTHING);
    // ApplyPendingFeatureValue is called here without DoConstraints around it, so the page and
    // item of the pass are filled in by hand.
    g_pass.page = page_;
    g_pass.item = -1;
    const LONG copies = Feature("Copies");
    ConstraintFeature& f = ConstraintFeatureTable()[copies];
    ASSERT_NE(f.pValue, nullptr);
    CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, page_,
                    reinterpret_cast<HMENU>(static_cast<LONG_PTR>(f.nControlId)), nullptr, nullptr);
    // The loop overwrites the kind in the shared table; the original is put back after it.
    const LONG kind = f.nKind;
    struct Case {
        LONG kind, pending;
        LONG handled;
    };
    // A kind it cannot show still gets the value written, but reports it unhandled; nothing pending
    // is handled at once.
    for (const Case& c : {Case{CONTROL_BUTTON, 7, 0}, Case{CONTROL_CHECK, 1, 1}, Case{CONTROL_BUTTON, -1, 1}}) {
        // 3 differs from each pending value, so a write shows: pending 7 gives 7, pending 1 gives
        // 1, and -1 leaves 3.
        oem().nCopies = 3;
        f.nKind = c.kind;
        f.nPendingValue = c.pending;
        // Starts at 1 so that the expected 0 proves the call cleared it, even when nothing was
        // pending.
        LONG forced = 1;
        EXPECT_EQ(ApplyPendingFeatureValue(copies, &forced), c.handled) << c.kind << " " << c.pending;
        EXPECT_EQ(oem().nCopies, c.pending == -1 ? 3 : c.pending);
        EXPECT_EQ(f.nPendingValue, -1);
        EXPECT_EQ(forced, 0);
    }
    f.nKind = kind;
}

TEST_F(ForcedValueTest, NoKeepsTheSettings) {
    g_answers.push_back(IDNO);
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1003, -1, nullptr), CONSTRAINT_DECLINED);
    EXPECT_EQ(oem().nDuplex, 2);
    // The scan covers the whole table, since a declined pass must drop its pending values wherever
    // they are. A value left behind could still be written by a later pass after the user said no.
    for (LONG i = 0; i < ConstraintFeatureCount(); ++i) ASSERT_EQ(ConstraintFeatureTable()[i].nPendingValue, -1);
}

TEST_F(ForcedValueTest, ARefreshForcesWithoutAsking) {
    // Control 0: no warning, no refusal and no confirmation.
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_TRUE(g_boxes.empty());
    // No answer was queued in this test: the value changes although nobody was asked.
    EXPECT_EQ(oem().nDuplex, 1);
}

TEST_F(ForcedValueTest, ADeviceSheetLeavesDocumentSettingsAlone) {
    OpenPage(kBasics, {1003}, SHEET_MODE_DEVICE);
    oem().nDuplex = 2;
    oem().PTInfoAuto.nPaperType2 = static_cast<SHORT>(ValueOf("MediaType", "OHP"));
    // The settings break the transparency rule, yet the pass reports a normal end: on a device
    // sheet the conflict is neither asked about nor corrected.
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1003, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(oem().nDuplex, 2);
}

// Covers the choice between two media types while the dialog is open: the one being edited and the
// one stored in the settings. Whether duplex ends as 1 or 2 tells which of them the rule saw.
TEST_F(ForcedValueTest, TheDefaultPaperDialogEvaluatesTheTrayItEdits) {
    const SHORT transparency = static_cast<SHORT>(ValueOf("MediaType", "OHP"));
    const SHORT plain = static_cast<SHORT>(ValueOf("MediaType", "Plain"));
    struct Case {
        LONG control;
        LONG editedSource;     // the default source is the automatic tray, 7
        SHORT edited, stored;  // the dialog's media type, the settings' one
        SHORT entryPaper;      // the main tray's entry paper
        BYTE duplexAfter;      // 1: the transparency rule forced one-sided printing
        const char* box;
    };
    const Case cases[] = {
        {0, 7, transparency, plain, 0, 1, ""},  // a refresh takes the edited media
        {0, 3, plain, transparency, 0, 2, ""},
        {1003, 7, plain, transparency, 0, 1, "Chg lead:\r\nChg 850"},  // the same tray: the settings' media
        {1003, 3, plain, transparency, 0, 2, ""},                      // another tray: the edited media
        {1003, 7, plain, transparency, 4, 2, ""},                      // an entry paper: the edited media too
        {1006, 7, transparency, transparency, 0, 2, ""},               // the source itself forces nothing
    };
    for (const Case& c : cases) {
        OpenPage(kBasics, {1003});
        // This flag of the work area tells the pass that the dialog is open. It is set for each
        // case after the page has been opened again.
        WorkAreaFields(workArea())->bDefaultPaperDialog = 1;
        ConstraintTrayEdit = {1, c.editedSource, c.edited, 0, 0};
        oem().nDefaultSource = 7;
        oem().nDuplex = 2;
        oem().PTInfoAuto.nPaperType2 = c.stored;
        OemTrayEntryName main = {};
        // The third and fifth cases differ only in this index. With 0 the stored transparency is
        // evaluated and forces duplex to 1; with 4 the edited plain paper is evaluated and duplex
        // stays 2.
        main.nEntryNameIndex = c.entryPaper;
        std::memcpy(oem().TrayEntryNameSetInfo.InTaryEntryName, &main, sizeof main);
        g_boxes.clear();
        // An answer is queued for each case although just one of them asks. It is cleared after
        // the pass, so an unused answer cannot reach the next case.
        g_answers.push_back(IDYES);
        DoConstraints(FALSE, page_, nullptr, c.control, -1, nullptr);
        g_answers.clear();
        EXPECT_EQ(oem().nDuplex, c.duplexAfter) << c.control << " " << c.editedSource << " " << c.entryPaper;
        EXPECT_EQ(g_boxes.empty() ? "" : Text(g_boxes[0]), c.box) << c.control << " " << c.editedSource;
        // The settings keep their own media whatever was evaluated.
        const SHORT storedAfter = oem().PTInfoAuto.nPaperType2;
        EXPECT_EQ(storedAfter, c.stored);
    }
    // The edited tray is a global, so it is emptied before other tests run.
    ConstraintTrayEdit = {};
}

// Forces two settings in one refresh and checks that the controls follow: the duplex combo box
// moves from entry 0 to the Simplex entry at 1, and the N-up check box loses its tick.
TEST_F(ForcedValueTest, ForcedValuesShowInTheirControls) {
    OpenPage(kLayout, {});
    // A combo box of the duplex items (their option rows as item data) and the N-up check box.
    HWND duplex = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 50, 80, page_,
                                  reinterpret_cast<HMENU>(1286), nullptr, nullptr);
    for (const char16_t* name : {u"Duplex", u"Simplex", u"Booklet"}) {
        const LRESULT i = SendMessageW(duplex, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        SendMessageW(duplex, CB_SETITEMDATA, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(FindConstraintFeature(u"DoubleSides", name)));
    }
    // Duplex is selected to match the stored value 2, so a selection of 1 afterwards can only come
    // from the pass.
    SendMessageW(duplex, CB_SETCURSEL, 0, 0);
    HWND nup = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 50, 10, page_,
                               reinterpret_cast<HMENU>(1779), nullptr, nullptr);
    SendMessageW(nup, BM_SETCHECK, BST_CHECKED, 0);
    oem().nDefaultSource = 7;
    oem().nDuplex = 2;
    oem().PTInfoAuto.nPaperType2 = static_cast<SHORT>(ValueOf("MediaType", "OHP"));
    // N-up printing together with bLayout breaks a second rule, which switches bNup off in the
    // same pass as the duplex change.
    oem().bLayout = 1;
    oem().bNup = 1;
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_EQ(oem().nDuplex, 1);
    EXPECT_EQ(oem().bNup, 0);
    EXPECT_EQ(automation::StateOf(duplex).selection, 1);
    EXPECT_EQ(automation::StateOf(nup).check, static_cast<UINT>(BST_UNCHECKED));
}

// No relation rows are loaded here. The bind-only call then leaves the value pointer null, and a
// change pass still counts as done.
TEST_F(EngineTest, WithoutRelationsNothingIsBoundOrChecked) {
    OpenPage(kFinish, {1047});
    EXPECT_EQ(DoConstraints(TRUE, page_, nullptr, 1047, -1, nullptr), CONSTRAINT_NOTHING);
    EXPECT_EQ(Item("Staple_op").pValue, nullptr);
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1047, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_TRUE(g_boxes.empty());
}

// A pending per-page change makes the pass put one question for the whole change. Yes writes the
// value left pending and No drops it, and each answer has its own result code.
TEST_F(EngineTest, PerPageChangesWaitForTheUsersAnswer) {
    LoadDefaultConstraints();
    struct Case {
        int answer;
        LONG result;
        BYTE staple;
        LONG declined;
    };
    for (const Case& c :
         {Case{IDNO, CONSTRAINT_PERPAGE_DECLINED, 1, 1}, Case{IDYES, CONSTRAINT_PERPAGE_CONFIRMED, 0, 0}}) {
        g_boxes.clear();
        // Assigning replaces the queue, so each case starts with exactly one answer.
        g_answers = {c.answer};
        OpenPage(137, {1539});
        // The work area is fetched after OpenPage in each round, so the flags below land in that
        // of the page just opened.
        ConstraintWorkArea* w = WorkAreaFields(workArea());
        w->bPerPageEntries = w->bPerPageEntryForced = w->bPerPageChangePending = 1;
        w->nPerPageMessages = 1;
        w->PerPageMessages[0] = 163;
        oem().bStaple = 1;
        // The per-page rows left the document's staple switch pending.
        ConstraintFeatureTable()[Feature("Staple")].nPendingValue = 0;
        EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1539, -1, nullptr), c.result);
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(Text(g_boxes[0]), "Chg 147\r\nChg 163");
        EXPECT_EQ(g_boxes[0].caption, u"Chg 0");
        EXPECT_EQ(oem().bStaple, c.staple);
        EXPECT_EQ(w->bPerPageDeclined, c.declined);
        // The pending value is reset by hand, so the second case cannot inherit anything from the
        // first.
        ConstraintFeatureTable()[Feature("Staple")].nPendingValue = -1;
    }
    // Without a pending per-page change the list control runs an ordinary pass.
    g_boxes.clear();
    OpenPage(137, {1539});
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1539, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_TRUE(g_boxes.empty());
}

// The staple is taken away while the stapler is not installed.
constexpr const char* kStaplerRule = R"(  relation 1022
    first  feature=Staple
    second feature=OpStaplerUnit item=StapleOFF
    name   feature=OpStaplerUnit item=DisOpStaplerUnit op=1005
    values 0 1017
    pair   1029 164
  end
)";

TEST_F(EngineTest, AnItemOfTheDeviceOptionListNamesItsOption) {
    LoadConstraints(kStaplerRule);
    // Positions are looked up by name. They index the stored option values, while the pass is
    // given the option's own nNumber as its item, so the two must not be mixed up.
    const LONG stapler = OptionPosition("OpStaplerUnit"), hdd = OptionPosition("OpHDD");
    ASSERT_GE(stapler, 0);
    ASSERT_GE(hdd, 0);
    struct Case {
        LONG item;
        BYTE staple;
    };
    // The change of the stapler's value concerns the row; that of another option does not.
    for (const Case& c : {Case{table_[hdd].nNumber, 1}, Case{table_[stapler].nNumber, 0}}) {
        // The stapler counts as missing in both cases, so the rule's condition holds each time;
        // the item passed with control 1081 decides whether the row is looked at.
        OpenPage(156, {1081});
        devOption().nOptionValue[stapler] = 1;  // DisOpStaplerUnit
        oem().bStaple = 1;
        g_answers = {IDYES};
        EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1081, c.item, nullptr), CONSTRAINT_DONE);
        // For the hard disk's number the staple stays 1; for the stapler's number it is forced to
        // 0.
        EXPECT_EQ(oem().bStaple, c.staple) << "item " << c.item;
    }
}

// What an acquisition reports reaches the constraints: a stapler the device has lifts the rule that
// takes the staple away, one it lacks brings the rule in.
TEST_F(EngineTest, TheAcquiredOptionsDecideTheRulesOnMissingOptions) {
    // Joins two steps: ApplyAcquiredOptions turns the reported names into stored option values,
    // and the next pass reads those values. Stored 1 with OpStaplerUnit1 reported lifts the rule
    // and keeps the staple; stored 0 with DisOpStaplerUnit reported brings the rule in and removes
    // it.
    LoadConstraints(kStaplerRule);
    const LONG stapler = OptionPosition("OpStaplerUnit");
    ASSERT_GE(stapler, 0);
    // The option table ends with an empty name; the count sizes the query so that it lists each
    // option.
    LONG count = 0;
    while (table_[count].szName[0]) ++count;
    struct Case {
        LONG before;           // the stored value: 0 installed, 1 not installed
        const char* reported;  // the value the device reported
        BOOL changed;          // the acquisition changed the stored options
        BYTE staple;           // the staple after the pass
    };
    // Nothing reported leaves the stored value as it was.
    for (const Case& c : {Case{1, "OpStaplerUnit1", TRUE, 1}, Case{0, "DisOpStaplerUnit", TRUE, 0},
                          Case{1, "", FALSE, 0}, Case{0, "", FALSE, 1}}) {
        OpenPage(156, {1081});
        devOption().nOptionValue[stapler] = c.before;
        std::vector<MibOptionItem> items(static_cast<size_t>(count));
        // The vector starts zeroed, so after this loop each option has a name and an empty value.
        // The next line then makes the stapler the single option that can report something.
        for (LONG i = 0; i < count; ++i) std::strncpy(items[i].szOptionName, table_[i].szName, 31);
        std::strncpy(items[stapler].szValueName, c.reported, 31);
        DeviceOptionQuery q{};
        q.nOptionCount = static_cast<DWORD>(count);
        // The query just points at the vector's storage, so the vector has to outlive the call.
        q.pOptions = items.data();
        // The result tells whether a stored option changed. With an empty report it is FALSE, and
        // the value written before decides the rule: 1 takes the staple away, 0 keeps it.
        EXPECT_EQ(ApplyAcquiredOptions(nullptr, pageRecord_, &q), c.changed) << c.reported;
        oem().bStaple = 1;
        g_answers = {IDYES};
        EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1081, table_[stapler].nNumber, nullptr), CONSTRAINT_DONE);
        EXPECT_EQ(oem().bStaple, c.staple) << c.reported;
    }
}

// Follows a mark through its life: a refresh sets it and disables the control, helper calls
// respect it, and the pass after the condition has gone lifts it again.
TEST_F(EngineTest, MarksDisableTheTargetWhileTheRowHolds) {
    LoadDefaultConstraints();
    OpenPage(kLayout, {1779, 1296});
    oem().bLayout = 1;
    oem().bNup = 0;
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_FALSE(Enabled(1779));
    EXPECT_EQ(Item("Nup").bMarked, 1);
    EXPECT_EQ(IsControlRestricted(kLayout, 1779, ConstraintFeatureTable()), 1);
    // Dialog id 0 finds the restricted control as well, without the caller naming its dialog.
    EXPECT_EQ(IsControlRestricted(0, 1779, ConstraintFeatureTable()), 1);
    // A request to enable cannot override the mark; the returned 0 is the state the control really
    // has.
    EXPECT_EQ(EnableByConstraint(page_, kLayout, 1779, ConstraintFeatureTable(), TRUE), 0);
    oem().bLayout = 0;
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1296, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_TRUE(Enabled(1779));
    EXPECT_EQ(IsControlRestricted(kLayout, 1779, ConstraintFeatureTable()), 0);
    // Without a mark the caller's wish decides, so FALSE disables the control and returns 0, and
    // TRUE below enables it and returns 1.
    EXPECT_EQ(EnableByConstraint(page_, kLayout, 1779, ConstraintFeatureTable(), FALSE), 0);
    EXPECT_FALSE(Enabled(1779));
    EXPECT_EQ(EnableByConstraint(page_, kLayout, 1779, ConstraintFeatureTable(), TRUE), 1);
    EXPECT_TRUE(Enabled(1779));
}

TEST_F(EngineTest, HintValuesGoToTheDialogsOfTheFirstFeature) {
    LoadDefaultConstraints();
    OpenPage(kFinish, {1047, 1053});
    oem().nStapleMode = 5;
    oem().nFoldingMode = static_cast<BYTE>(ValueOf("Folding_op", "Fold_BiFold"));
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE);
    const ConstraintHintRow* finish = nullptr;
    // The hint table ends with a row whose dialog id is 0.
    for (const ConstraintHintRow* h = ConstraintHintTable; h->nDialogId; ++h)
        if (h->nDialogId == kFinish) finish = h;
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->bInUse, 1);
    // Staple mode 5 and the bi-fold together make two hint rows hold, and the dialog's row
    // collects both numbers in order.
    EXPECT_EQ(std::vector<LONG>(finish->Values, finish->Values + finish->nCount), (std::vector<LONG>{895, 896}));
    // With the staple mode back at 0 the next refresh must empty the row, otherwise the dialog
    // would keep showing hints that no longer apply.
    oem().nStapleMode = 0;
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_EQ(finish->bInUse, 0);
    EXPECT_EQ(finish->nCount, 0);
}

TEST_F(EngineTest, FixedSettingsAreForcedAndLocked) {
    LoadDefaultConstraints();
    OpenPage(kFinish, {1047, 1050});
    ConstraintWorkArea* w = WorkAreaFields(workArea());
    w->Fixed.dwCount = 2;
    // One entry holds two strings in the same buffer: the feature name at the start and the item
    // name from character 32 on.
    std::strcpy(w->Fixed.szFeature[0], "Staple_op");
    // The item is written in lower case on purpose: names are matched without regard to case, so
    // this still finds the item with value 5.
    std::strcpy(w->Fixed.szFeature[0] + 32, "twostaplesleft");
    // An item the list does not have changes nothing and locks nothing.
    std::strcpy(w->Fixed.szFeature[1], "HolePunch_op");
    std::strcpy(w->Fixed.szFeature[1] + 32, "NineHoles");
    oem().nStapleMode = 0;
    oem().nPunchNum = 0;
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_EQ(oem().nStapleMode, 5);
    // The unknown item name leaves the punch setting alone, and the feature gets no mark that
    // would disable its control.
    EXPECT_EQ(oem().nPunchNum, 0);
    EXPECT_EQ(Item("Staple_op").bMarked, 1);
    EXPECT_FALSE(Enabled(1047));
    EXPECT_EQ(Item("HolePunch_op").bMarked, 0);
    EXPECT_TRUE(Enabled(1050));
    // A change pass keeps the lock but does not force again.
    oem().nStapleMode = 0;
    // Only the refresh wrote the fixed value. Here the stored 0 survives, while the control stays
    // disabled through the kept mark.
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1047, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_EQ(oem().nStapleMode, 0);
    EXPECT_FALSE(Enabled(1047));
}

TEST_F(EngineTest, AFixedRadioItemLocksItsButton) {
    LoadDefaultConstraints();
    OpenPage(kBasics, {1020, 1023, 1063});
    ConstraintWorkArea* w = WorkAreaFields(workArea());
    w->Fixed.dwCount = 1;
    std::strcpy(w->Fixed.szFeature[0], "Orientation");
    std::strcpy(w->Fixed.szFeature[0] + 32, "Landscape");
    // Starts as portrait, so the 2 after the refresh shows that the fixed landscape item was
    // really written.
    oem().nOrientation = 1;
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_EQ(oem().nOrientation, 2);
    // For radio buttons the lock falls on the button of the fixed item; its neighbour 1020 stays
    // enabled.
    EXPECT_FALSE(Enabled(1023));
    EXPECT_TRUE(Enabled(1020));
    EXPECT_FALSE(Enabled(1063));  // the related control goes with the button
}

TEST_F(EngineTest, LockFlagsOfItems) {
    // The result follows the resulting lock: TRUE after locking, FALSE after unlocking, and FALSE
    // too for an item name that is not found, as at the end of the test.
    EXPECT_TRUE(SetFeatureLockFlag(u"Ovl_Pages", u"Ovl_EvenPage", TRUE));
    EXPECT_EQ(ItemDisabled(FindConstraintFeature(u"Ovl_Pages", u"Ovl_EvenPage")), 1);
    EXPECT_FALSE(SetFeatureLockFlag(u"Ovl_Pages", u"Ovl_EvenPage", FALSE));
    EXPECT_EQ(ItemDisabled(FindConstraintFeature(u"Ovl_Pages", u"Ovl_EvenPage")), 0);
    // An item a refusing row disabled stays disabled.
    OptionItem* item = FindConstraintFeature(u"Ovl_Pages", u"Ovl_OddPage");
    ItemDisabled(item) = 1;
    // Listing the item among the marked ones records that a refusing row locked it, and this is
    // what makes the unlock call below leave the flag at 1.
    ConstraintMarkedItems().Add(item);
    SetFeatureLockFlag(u"Ovl_Pages", u"Ovl_OddPage", FALSE);
    EXPECT_EQ(ItemDisabled(item), 1);
    EXPECT_FALSE(SetFeatureLockFlag(u"Ovl_Pages", u"Ovl_Never", TRUE));
}

// ---- evaluation of rows ----

class EvaluationTest : public EngineTest {
protected:
    // Binds the values of the page's settings without running the rules.
    void Bind() { ASSERT_EQ(DoConstraints(TRUE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_NOTHING); }
    // Rows are numbered in the order they were loaded. The result code tells whether the row could
    // be resolved, and holds is meaningful only with ROW_EVALUATED.
    LONG Evaluate(LONG row, BOOL* holds) { return EvaluateRelationRow(row, FALSE, holds); }
};

TEST_F(EvaluationTest, OperatorsCompareTheStoredValue) {
    std::string rows;
    // One row is built for each operator against the item 5, so row r belongs to expected[r].
    for (int op : {1005, 1006, 1009, 1010, 1011, 1012, 1013, 1014, 1007})
        rows += "  relation 1024\n    first feature=Copies\n    name feature=Copies item=5 op=" + std::to_string(op) +
                "\n    values 0 1017\n  end\n";
    LoadConstraints(rows);
    OpenPage(kBasics, {1011});
    struct Case {
        WORD copies;
        bool expected[9];  // 1005 1006 1009 1010 1011 1012 1013 1014 other
    };
    // The table shows the meaning of each code. 1005 is equal, 1006 not equal, 1009 less and 1010
    // greater; 1011 and 1012 both act as "at most", 1013 and 1014 both as "at least". 1007 is no
    // comparison here and never holds.
    const Case cases[] = {
        {3, {false, true, true, false, true, true, false, false, false}},
        {5, {true, false, false, false, true, true, true, true, false}},
        {7, {false, true, false, true, false, false, true, true, false}},
    };
    for (const Case& c : cases) {
        oem().nCopies = c.copies;
        Bind();
        for (LONG r = 0; r < 9; ++r) {
            // Starts at 2, neither TRUE nor FALSE, so a row expected not to hold also fails the
            // test if the evaluation leaves the result unwritten.
            BOOL holds = 2;
            ASSERT_EQ(Evaluate(r, &holds), ROW_EVALUATED);
            EXPECT_EQ(holds != FALSE, c.expected[r]) << "copies " << c.copies << " row " << r;
        }
    }
}

TEST_F(EvaluationTest, AndOrTokensAndBadExpressions) {
    // The values line is in postfix order: numbers are columns of the row, here 0 for the staple
    // and 1 for collating, 1003 joins two results with "and", 1004 with "or", and 1017 ends the
    // expression.
    const std::string head =
        "  relation 1024\n    first feature=Staple\n    name feature=Staple item=StapleON op=1005\n"
        "    name feature=Collate item=Collate_On op=1005\n    values ";
    // Rows 0 and 1 are well formed. Of the broken ones, the last two are an expression with no
    // value at all and a long run of values that no operator joins.
    LoadConstraints(head + "0 1 1003 1017\n  end\n" + head + "0 1 1004 1017\n  end\n" + head +
                    "0 1 1003\n  end\n" +              // no end token
                    head + "0 1003 1017\n  end\n" +    // one value under the operator
                    head + "0 5 1004 1017\n  end\n" +  // a column the row does not have
                    head + "1017\n  end\n" + head + "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1017\n  end\n");
    OpenPage(kFinish, {1026});
    for (int staple = 0; staple < 2; ++staple)
        for (int collate = 0; collate < 2; ++collate) {
            oem().bStaple = static_cast<BYTE>(staple);
            oem().bCollate = static_cast<BYTE>(collate);
            Bind();
            BOOL andHolds = 2, orHolds = 2;
            ASSERT_EQ(Evaluate(0, &andHolds), ROW_EVALUATED);
            ASSERT_EQ(Evaluate(1, &orHolds), ROW_EVALUATED);
            EXPECT_EQ(andHolds != FALSE, staple && collate);
            EXPECT_EQ(orHolds != FALSE, staple || collate);
            // A malformed expression still counts as evaluated but does not hold, whatever the
            // settings are, even with both columns true. A damaged row thus has no effect instead
            // of forcing or refusing something.
            for (LONG r = 2; r < 7; ++r) {
                BOOL holds = 2;
                ASSERT_EQ(Evaluate(r, &holds), ROW_EVALUATED) << r;
                EXPECT_FALSE(holds) << "row " << r;
            }
        }
}

// A row with a name that cannot be resolved is reported by the result code, in contrast to a
// malformed expression, which evaluates to false.
TEST_F(EvaluationTest, UnresolvedColumnsAreReported) {
    LoadConstraints(R"(  relation 1024
    first feature=Staple
    name feature=NoSuchFeature item=On op=1005
    values 0 1017
  end
  relation 1024
    first feature=Staple
    name feature=Staple item=StapleSideways op=1005
    values 0 1017
  end
  relation 1024
    first feature=Staple
    name feature=PerPageEdit item=Any op=1005
    values 0 1017
  end
)");
    // Unknown features and items, and items of a feature without a list, stop the row.
    OpenPage(kFinish, {1026});
    Bind();
    BOOL holds = 2;
    EXPECT_EQ(Evaluate(0, &holds), ITEM_CODE_NOT_FOUND);
    EXPECT_EQ(Evaluate(1, &holds), ITEM_CODE_NOT_FOUND);
    EXPECT_EQ(Evaluate(2, &holds), ITEM_CODE_NOT_FOUND);
    // The result is left untouched on this path, so a caller has to look at the code before using
    // it.
    EXPECT_EQ(holds, 2);
    // Just three rows are loaded; an index past the last one gives the same code instead of
    // reading beyond the table.
    EXPECT_EQ(Evaluate(3, &holds), ITEM_CODE_NOT_FOUND);
}

TEST_F(EvaluationTest, UserPaperClassesAndDimensions) {
    LoadDefaultConstraints();
    OpenPage(kFinish, {1026});
    // The row that refuses stapling small custom sizes: user paper, and width at most 100 mm or
    // length under 148 mm.
    LONG row = -1;
    // The decoded relation table and the raw rows share their index: the first tells that a user
    // paper is involved, the second gives the kind. The last match is taken.
    for (LONG r = 0; r < ConstraintRelationCount(); ++r)
        if (ConstraintRelationTable()[r].bUserPaper && ConstraintData.pRows[r].dwKind == CONSTRAINT_KIND_REFUSE)
            row = r;
    ASSERT_GE(row, 0);
    struct Case {
        SHORT paper, width, length;
        bool holds;
    };
    // Sizes are in tenths of a millimetre. 1001 x 1480 just misses both limits, 1200 x 1479 holds
    // through its length alone, and paper 9 never holds because it is no user paper, however small
    // the stored custom size is.
    const Case cases[] = {
        {256, 1000, 2000, true}, {256, 1001, 1480, false}, {256, 1200, 1479, true}, {9, 1000, 1000, false}};
    for (const Case& c : cases) {
        oem().nPaperSize = c.paper;
        oem().sizInUserDefPaperMM.cx = c.width;
        oem().sizInUserDefPaperMM.cy = c.length;
        Bind();
        BOOL holds = 2;
        ASSERT_EQ(Evaluate(row, &holds), ROW_EVALUATED);
        EXPECT_EQ(holds != FALSE, c.holds) << c.paper << " " << c.width << " x " << c.length;
    }
}

// Checks where the dimension columns read their numbers for a custom paper from the list. The
// stored user size and the paper's own size are chosen so that only the latter makes the row hold.
TEST_F(EvaluationTest, CustomPapersTakeASecondPassOverTheirOwnSize) {
    LoadDefaultConstraints();
    LONG row = -1;
    for (LONG r = 0; r < ConstraintRelationCount(); ++r)
        if (ConstraintRelationTable()[r].bUserPaper && ConstraintData.pRows[r].dwKind == CONSTRAINT_KIND_REFUSE)
            row = r;
    ASSERT_GE(row, 0);
    // A custom paper 0x1001 of 100 x 200 mm in the paper list and in the session's custom papers.
    PaperSizeRecord* paper = model_->pPaperSize;
    while (paper->szName[0] && paper->nValue != 70) ++paper;
    // Makes sure the search stopped on a real record and not on the empty one that ends the list,
    // which must not be overwritten.
    ASSERT_TRUE(paper->szName[0]);
    paper->nValue = 0x1001;
    paper->nWidth = 1000;
    paper->nLength = 2000;
    OpenPage(kFinish, {1026});
    ConstraintWorkArea* w = WorkAreaFields(workArea());
    w->nInCustomCount = 1;
    // Three neighbouring slots describe one custom paper: its number, width and length, with the
    // same values as in the paper list above.
    w->InCustom[30] = 0x1001;
    w->InCustom[31] = 1000;
    w->InCustom[32] = 2000;
    oem().nPaperSize = 0x1001;
    // The user size is 210 x 297 mm, well above both limits, so reading it by mistake gives false.
    oem().sizInUserDefPaperMM.cx = 2100;
    oem().sizInUserDefPaperMM.cy = 2970;
    struct Case {
        LONG loaded;
        bool holds;
    };
    // Without the custom papers in the lists the dimension columns read the user size (A4 here);
    // with them, the second pass reads the custom paper's own width.
    for (const Case& c : {Case{0, false}, Case{1, true}}) {
        w->bCustomPapersLoaded = c.loaded;
        Bind();
        BOOL holds = 2;
        ASSERT_EQ(Evaluate(row, &holds), ROW_EVALUATED);
        EXPECT_EQ(holds != FALSE, c.holds) << "custom papers loaded " << c.loaded;
    }
    const LONG width = Feature("UserPaper_Width"), length = Feature("UserPaper_Length");
    // The custom paper is 1000 x 2000, so width 1000 is at most 1000 but not less than 1000, and
    // length 2000 is greater than 1999. Code 1007, and a feature that is no paper dimension, give
    // false.
    EXPECT_TRUE(CompareCustomPaperDimension(ConstraintFeatureTable(), width, 1000, 1011));
    EXPECT_FALSE(CompareCustomPaperDimension(ConstraintFeatureTable(), width, 1000, 1009));
    EXPECT_TRUE(CompareCustomPaperDimension(ConstraintFeatureTable(), length, 1999, 1010));
    EXPECT_FALSE(CompareCustomPaperDimension(ConstraintFeatureTable(), length, 2000, 1007));
    EXPECT_FALSE(CompareCustomPaperDimension(ConstraintFeatureTable(), Feature("Copies"), 1, 1005));
    oem().nPaperSize = 256;
    // The comparison that held for paper 0x1001 fails once paper 256 is chosen, since the size of
    // the listed custom paper no longer applies.
    EXPECT_FALSE(CompareCustomPaperDimension(ConstraintFeatureTable(), width, 1000, 1011));
    LONG custom = 0;
    oem().sizInUserDefPaperMM.cx = 1000;
    EXPECT_TRUE(MatchUserPaperClass(workArea(), model_.get(), u"PaperSize", ITEM_CODE_USER, &oem(), &custom));
    EXPECT_EQ(custom, 0);
    oem().nPaperSize = 0x1001;
    EXPECT_TRUE(MatchUserPaperClass(workArea(), model_.get(), u"PaperSize", ITEM_CODE_USER, &oem(), &custom));
    // The out value separates the two ways to match the user class: 0 for the plain user size 256,
    // 1 for a listed custom paper.
    EXPECT_EQ(custom, 1);
    // A match depends on the class asked for as well: the same paper is no large user paper. The
    // last call shows that the class has no meaning for a feature other than PaperSize.
    EXPECT_FALSE(MatchUserPaperClass(workArea(), model_.get(), u"PaperSize", ITEM_CODE_USER_LARGE, &oem(), &custom));
    EXPECT_FALSE(MatchUserPaperClass(workArea(), model_.get(), u"Copies", ITEM_CODE_USER, &oem(), &custom));
}

// Guards the shipped rule data as a whole: a misspelt feature or item name in any row shows up as
// a negative target or cell, or as a row that does not evaluate.
TEST_F(EvaluationTest, EveryRowOfTheDefaultDataEvaluates) {
    LoadDefaultConstraints();
    OpenPage(kBasics, {});
    Bind();
    for (LONG r = 0; r < ConstraintRelationCount(); ++r) {
        EXPECT_GE(ConstraintRelationTable()[r].nTarget, 0) << "row " << r;
        for (LONG c = 0; c < ConstraintRelationTable()[r].nColumns; ++c)
            EXPECT_GE(GetConstraintRelationCell(r, c), 0) << r;
        BOOL holds = 2;
        EXPECT_EQ(Evaluate(r, &holds), ROW_EVALUATED) << "row " << r;
        // A remaining 2 would mean the row was reported as evaluated without a result being
        // written.
        EXPECT_NE(holds, 2) << "row " << r;
    }
    // Every kind and every action is present.
    std::set<DWORD> kinds;
    std::set<LONG> actions;
    for (LONG r = 0; r < ConstraintRelationCount(); ++r) {
        kinds.insert(ConstraintData.pRows[r].dwKind);
        for (int a = 0; a < ConstraintData.pRows[r].byPairCount; ++a)
            actions.insert(ConstraintData.pRows[r].pPairs[a].nFirst);
    }
    // Comparing whole sets catches both a kind that has disappeared from the data and one the
    // engine's list here does not know.
    EXPECT_EQ(kinds, (std::set<DWORD>{1022, 1023, 1024, 1025}));
    EXPECT_EQ(actions, (std::set<LONG>{1028, 1029, 1030, 1031, 1032}));
}

// ---- item codes and values ----

TEST_F(EngineTest, ItemCodes) {
    const LONG staple = Feature("Staple_op"), copies = Feature("Copies"), paper = Feature("PaperSize");
    struct Case {
        LONG feature;
        const char16_t* text;
        LONG code;
    };
    // For a feature with a list the code is the item's place in it, found without regard to case,
    // and 0xFFFF means no such item. Paper sizes have extra names with reserved codes. For Copies
    // the text is read as a number, and a decimal point drops out, so 21.5 becomes 215.
    const Case cases[] = {
        {staple, u"TwoStaplesTop", 5},
        {staple, u"twostaplestop", 5},
        {staple, u"NoSuch", 0xFFFF},
        {paper, u"DefaultPaper", 0xFFEF},
        {paper, u"UserPaper", 0xFFEE},
        {paper, u"UserLongLengthPaper", 0xFFED},
        {paper, u"UserLargePaper", 0xFFEC},
        {copies, u"12", 12},
        {copies, u"-3", -3},
        {copies, u"21.5", 215},
        {Feature("PerPageEdit"), u"On", 0xFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseConstraintItemCode(c.text, c.feature), c.code) << std::string(c.text, c.text + 6);
    EXPECT_EQ(ParseConstraintItemCode(u"On", -1), 0xFFFF);
    // Code and value are different things: the item at place 5 stores the value 7. Place 99 is
    // outside the list and has no value, while for Copies the code is itself the value.
    EXPECT_EQ(GetFeatureItemValue(staple, 5), 7);
    EXPECT_EQ(GetFeatureItemValue(staple, 99), ITEM_VALUE_NONE);
    EXPECT_EQ(GetFeatureItemValue(copies, 12), 12);
    // The user-paper code stands for a class of sizes, so there is no single value to return for
    // it.
    EXPECT_EQ(GetFeatureItemValue(paper, 0xFFEE), ITEM_VALUE_NONE);
    EXPECT_EQ(GetFeatureItemValue(paper, 0xFFFD), ITEM_VALUE_NONE);
    // The default-paper code is resolved through the built-in settings and therefore yields a real
    // paper size.
    EXPECT_EQ(GetFeatureItemValue(paper, 0xFFEF), builtInOemDev_.nPaperSize);
    // A feature without an item list gets its own answer, distinct from a list that lacks the
    // code.
    EXPECT_EQ(GetFeatureItemValue(Feature("PerPageEdit"), 0), ITEM_VALUE_NO_LIST);
}

TEST_F(EngineTest, TypedLoadsAndStores) {
    const LONG copies = Feature("Copies");
    ConstraintFeature& f = ConstraintFeatureTable()[copies];
    BYTE field[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    struct Case {
        LONG kind, stored, loaded;
        BYTE bytes[4];
    };
    // The 0xAA filler shows how many bytes a store touches. Storing 0x1FF as an unsigned byte
    // keeps 0xFF and leaves three bytes alone; 0xFF in a signed byte loads as -1. The read-only
    // kind ignores the store but loads all four filler bytes, and the unknown kind 11 does neither
    // and loads 0.
    const Case cases[] = {
        {VALUE_KIND_U8, 0x1FF, 0xFF, {0xFF, 0xAA, 0xAA, 0xAA}},
        {VALUE_KIND_I8, 0xFF, -1, {0xFF, 0xAA, 0xAA, 0xAA}},
        {VALUE_KIND_I16, 0xFFFF, -1, {0xFF, 0xFF, 0xAA, 0xAA}},
        {VALUE_KIND_U16, -1, 0xFFFF, {0xFF, 0xFF, 0xAA, 0xAA}},
        {VALUE_KIND_I32, -2, -2, {0xFE, 0xFF, 0xFF, 0xFF}},
        {VALUE_KIND_READ_ONLY, 7, -1431655766, {0xAA, 0xAA, 0xAA, 0xAA}},
        {11, 7, 0, {0xAA, 0xAA, 0xAA, 0xAA}},
    };
    for (const Case& c : cases) {
        std::memset(field, 0xAA, sizeof field);
        f.nValueKind = c.kind;
        StoreFeatureValue(copies, field, c.stored);
        EXPECT_EQ(std::memcmp(field, c.bytes, 4), 0) << "kind " << c.kind;
        EXPECT_EQ(LoadFeatureValue(field, copies), c.loaded) << "kind " << c.kind;
    }
    // A feature that was never bound has a null pointer: loading it gives 0, and storing to it
    // does nothing.
    EXPECT_EQ(LoadFeatureValue(nullptr, copies), 0);
    StoreFeatureValue(copies, nullptr, 1);
}

TEST_F(EngineTest, NewlineEscapes) {
    // The replacement happens in place. A backslash and an n become a space and a line feed, two
    // characters for two, so the text never grows. Of two backslashes before an n the first stays
    // as text, and a lone backslash at the end is kept.
    WCHAR text[] = u"one\\ntwo\\n\\\\n\\";
    ExpandNewlineEscapes(text);
    EXPECT_EQ(std::u16string(text), u"one \ntwo \n\\ \n\\");
    ExpandNewlineEscapes(nullptr);
}

}  // namespace
