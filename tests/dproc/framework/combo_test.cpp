// Combo behaviour on a real dialog: the extended interface on every combo, Esc on an open list and a
// click elsewhere while it is open both bring back the selection it had when it opened.
#include <gtest/gtest.h>

#include <memory>

#include "dproc_fixture.h"
#include "framework/work_area.h"
#include "sheet_session.h"
#include "framework/framework.h"
#include "user_fixtures.h"
#include "win/automation.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {

// ComboBehaviourProc sees each message first, but its result is dropped. Only WM_INITDIALOG is
// reported as handled, so the dialog manager still does its default work for the rest and sets the
// first focus itself.
INT_PTR CALLBACK ComboDialogProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    ComboBehaviourProc(dlg, message, wp, lp);
    return message == WM_INITDIALOG;
}

class ComboTest : public zt::MachineTest {
protected:
    void SetUp() override {
        // The font goes in before the dialog is created, because a DS_SETFONT template takes its
        // dialog units, and so the size of its controls, from a font.
        ASSERT_TRUE(PlatInstallFont(u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
        fixtures::Template t(false);
        t.Dialog(DS_SETFONT | WS_POPUP | WS_VISIBLE, 0, 0, 200, 120, u"Combos")
            .Item(CBS_DROPDOWNLIST | WS_TABSTOP, 10, 10, 100, 80, 1000, 0x85, u"")
            .Item(CBS_SIMPLE | WS_TABSTOP, 10, 30, 100, 40, 1001, 0x85, u"")
            .Item(BS_PUSHBUTTON | WS_TABSTOP, 120, 10, 50, 14, 2000, 0x80, u"Other");
        // Dialog templates must be DWORD-aligned in memory, so the bytes go through an aligned
        // holder that outlives the create call.
        const fixtures::Aligned bytes(t.Bytes());
        dlg_ = CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, ComboDialogProc, 0);
        ASSERT_NE(dlg_, nullptr);
        combo_ = GetDlgItem(dlg_, 1000);
        for (const char16_t* item : {u"Plain", u"Thick", u"Recycled"})
            SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        // Item 0 is the selection the cancel tests expect to get back.
        SendMessageW(combo_, CB_SETCURSEL, 0, 0);
    }
    // gtest calls TearDown even after a failed assertion in SetUp, so the dialog may still be null
    // here.
    void TearDown() override {
        if (dlg_) DestroyWindow(dlg_);
    }
    LONG Selection() { return static_cast<LONG>(SendMessageW(combo_, CB_GETCURSEL, 0, 0)); }
    HWND dlg_ = nullptr, combo_ = nullptr;
};

TEST_F(ComboTest, ExtendedInterfaceOnEveryCombo) {
    // Nothing in the fixture sends CB_SETEXTENDEDUI and a combo starts without it, so the flag has
    // to come from the dialog procedure. The simple combo 1001 is checked as well as the drop-down
    // one.
    EXPECT_TRUE(SendMessageW(combo_, CB_GETEXTENDEDUI, 0, 0));
    EXPECT_TRUE(SendDlgItemMessageW(dlg_, 1001, CB_GETEXTENDEDUI, 0, 0));
}

TEST_F(ComboTest, CancelledListKeepsItsSelection) {
    // Simulated keys need the combo to hold the focus.
    SetFocus(combo_);
    SendMessageW(combo_, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(SendMessageW(combo_, CB_GETDROPPEDSTATE, 0, 0));
    // Two Down keys move the choice from item 0 to item 2, so a list that merely closed on Esc
    // would leave 2 instead of 0.
    automation::PressKey(VK_DOWN);
    automation::PressKey(VK_DOWN);
    automation::PressKey(VK_ESCAPE);
    automation::Pump();
    EXPECT_FALSE(SendMessageW(combo_, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Selection(), 0);
}

TEST_F(ComboTest, CommandElsewhereClosesTheListAndRestores) {
    SendMessageW(combo_, CB_SHOWDROPDOWN, TRUE, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the dialog is not told of the move from 0 to 2; the
    // command below must still bring back 0.
    SendMessageW(combo_, CB_SETCURSEL, 2, 0);  // hovered while open
    // The other button's command arrives while the list is open.
    SendMessageW(dlg_, WM_COMMAND, MAKEWPARAM(2000, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg_, 2000)));
    automation::Pump();
    EXPECT_FALSE(SendMessageW(combo_, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Selection(), 0);
    // A choice confirmed with Enter stays.
    SetFocus(combo_);
    SendMessageW(combo_, CB_SHOWDROPDOWN, TRUE, 0);
    // The selection is back at 0, so one Down gives 1, and Enter must keep it where Esc would
    // return to 0.
    automation::PressKey(VK_DOWN);
    automation::PressKey(VK_RETURN);
    automation::Pump();
    EXPECT_EQ(Selection(), 1);
    EXPECT_EQ(ComboItemTipWindow(), nullptr);  // no restricted items: no tip
}

// Keeps the page pointer in DWLP_USER for the tip code. It does not call ComboBehaviourProc, so a
// changed window procedure on a combo here comes from the list tips alone.
INT_PTR CALLBACK SessionDialogProc(HWND dlg, UINT message, WPARAM, LPARAM lp) {
    if (message == WM_INITDIALOG) SetWindowLongPtrW(dlg, DWLP_USER, lp);
    return message == WM_INITDIALOG;
}

TEST_F(ComboTest, OptInListTipsTakeTheirTableAndGiveTheProceduresBack) {
    dt::PageRecord page;
    // Declared after the page, so it is destroyed before the page it was attached to.
    const auto session = dt::AttachSession(page);
    fixtures::Template t(false);
    t.Dialog(DS_SETFONT | WS_POPUP | WS_VISIBLE, 0, 0, 200, 120, u"Tips")
        .Item(CBS_DROPDOWNLIST | WS_TABSTOP, 10, 10, 40, 80, 1350, 0x85, u"")
        .Item(CBS_DROPDOWNLIST | WS_TABSTOP, 10, 40, 40, 80, 1000, 0x85, u"");
    const fixtures::Aligned bytes(t.Bytes());
    HWND dlg = CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, SessionDialogProc,
                                          reinterpret_cast<LPARAM>(&page.page));
    ASSERT_NE(dlg, nullptr);
    HWND combo = GetDlgItem(dlg, 1350);
    // Kept to prove both the subclassing and, after ClearControlTips, its exact undoing.
    const LONG_PTR original = GetWindowLongPtrW(combo, GWLP_WNDPROC);
    ResetComboTipState(page);
    // The last argument is the table's capacity. With room for one combo, 1350 takes the only
    // place and 1000, though a real combo of this dialog, is refused.
    ASSERT_TRUE(BeginComboListTips(page, dlg, 1));
    EXPECT_TRUE(AddComboListTip(page, dlg, 1350));
    EXPECT_FALSE(AddComboListTip(page, dlg, 1000));  // the table is full
    EXPECT_FALSE(AddComboListTip(page, dlg, 4242));  // no such control
    EXPECT_NE(GetWindowLongPtrW(combo, GWLP_WNDPROC), original);
    // The subclassed combo still works, and its open list gets the shared tip window.
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A paper name far too long for this narrow list"));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 1);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    // Sent by hand with the list's handle in lParam, as a combo gets it when its list is about to
    // paint; this is the moment the tip window is expected to exist.
    SendMessageW(combo, WM_CTLCOLORLISTBOX, 0, reinterpret_cast<LPARAM>(info.hwndList));
    const FrameworkWorkArea* w = FrameworkArea(page);
    ASSERT_NE(w, nullptr);
    // The unary plus passes a copy of the field's value, so the macro binds no reference to the
    // field itself.
    EXPECT_NE(+w->hComboTip, nullptr);
    // Has to run while the dialog still exists, since the old procedure is put back into a live
    // combo. The work area must outlive the call too, as w is read again below.
    ClearControlTips(FrameworkArea(page), dlg);
    EXPECT_EQ(GetWindowLongPtrW(combo, GWLP_WNDPROC), original);
    EXPECT_EQ(+w->hComboTip, nullptr);
    EXPECT_EQ(+w->hComboTipTable, nullptr);
    DestroyWindow(dlg);
}

}  // namespace
