// The standard controls: their state, their messages and the notifications their owner gets.
#include "user_fixtures.h"

using namespace fixtures;

namespace {

// Checks the standard controls by building small dialogs, working them through messages or
// automation, and comparing both their state and what their owner heard. The Owner procedure turns
// each notification it handles into a Note in the shared g_notes; Codes then picks the WM_COMMAND
// codes of one control in order of arrival. The fixture's Dialog clears the notes after creation,
// so tests see what their own actions caused, and they clear them again between steps. What the
// fields of a Note mean depends on its message.
struct Note {
    UINT msg;
    UINT code;  // WM_COMMAND: notification; owner draw: item id
    UINT id;
    UINT extra;  // owner draw: action / item height
};
std::vector<Note> g_notes;

INT_PTR CALLBACK Owner(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        case WM_COMMAND: g_notes.push_back({m, HIWORD(w), LOWORD(w), 0}); return TRUE;
        case WM_DRAWITEM: {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
            // Action and state share one number: the action sits in the low byte and the state
            // from bit 8 up, so tests compare both at once or shift right by 8 to read the state.
            g_notes.push_back({m, d->itemID, d->CtlID, d->itemAction | (d->itemState << 8)});
            return TRUE;
        }
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            // Heights differ by item so that a mix-up shows: items 0, 1 and 2 get 16, 17 and 18,
            // and the id -1, used for a combo box's own field, gets 20.
            mi->itemHeight = mi->itemID == static_cast<UINT>(-1) ? 20 : 16 + mi->itemID;
            g_notes.push_back({m, mi->itemID, mi->CtlID, mi->itemHeight});
            return TRUE;
        }
        case WM_DELETEITEM: {
            auto* di = reinterpret_cast<DELETEITEMSTRUCT*>(l);
            g_notes.push_back({m, di->itemID, di->CtlID, static_cast<UINT>(di->itemData)});
            return TRUE;
        }
        case WM_VSCROLL:
        case WM_HSCROLL:
            g_notes.push_back({m, LOWORD(w), static_cast<UINT>(GetDlgCtrlID(reinterpret_cast<HWND>(l))), 0});
            return TRUE;
        // TRUE for WM_INITDIALOG lets the dialog manager put the focus on the first tab stop,
        // which several tests rely on when they press keys.
        default: return m == WM_INITDIALOG;
    }
}

// Keeps the order and the repeats, so a comparison against a list checks the sequence and the
// count of notifications too.
std::vector<UINT> Codes(UINT id) {
    std::vector<UINT> out;
    for (const Note& n : g_notes)
        if (n.msg == WM_COMMAND && n.id == id) out.push_back(n.code);
    return out;
}

class Controls : public ::testing::Test {
protected:
    // Creates the dialog and forgets the notes made meanwhile, such as measuring or focus
    // messages. A second call replaces dlg_, so a test that builds several dialogs destroys the
    // earlier ones itself.
    HWND Dialog(Template t) {
        bytes_ = std::make_unique<Aligned>(t.Bytes());
        dlg_ = CreateDialogIndirectParamW(nullptr, bytes_->get(), nullptr, Owner, 0);
        g_notes.clear();
        return dlg_;
    }
    void TearDown() override {
        // A test may already have destroyed its dialog, so the handle is checked first.
        if (IsWindow(dlg_)) DestroyWindow(dlg_);
    }
    static Template Base() {
        Template t(true);
        t.Dialog(DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 220, 160, u"Controls");
        return t;
    }
    std::unique_ptr<Aligned> bytes_;
    HWND dlg_ = nullptr;
};

TEST_F(Controls, ButtonsKeepTheirStateAndNotify) {
    const struct {
        DWORD kind;
        // The automatic kinds change by themselves: a check box alternates 1, 0, 1, a three-state
        // one runs 1, 2, 0, and a radio button stays at 1. The others leave the state to their
        // owner and remain 0, though they notify just the same.
        std::vector<UINT> checks;  // after each of three clicks
    } cases[] = {{BS_PUSHBUTTON, {0, 0, 0}}, {BS_CHECKBOX, {0, 0, 0}},    {BS_AUTOCHECKBOX, {1, 0, 1}},
                 {BS_AUTO3STATE, {1, 2, 0}}, {BS_RADIOBUTTON, {0, 0, 0}}, {BS_AUTORADIOBUTTON, {1, 1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        HWND dlg = Dialog(Base().Item(WS_TABSTOP | c.kind, 5, 5, 60, 14, 10, 0x80, u"B"));
        HWND b = GetDlgItem(dlg, 10);
        for (UINT expected : c.checks) {
            ASSERT_TRUE(automation::Click(b));
            EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(expected));
        }
        EXPECT_EQ(Codes(10), (std::vector<UINT>{BN_CLICKED, BN_CLICKED, BN_CLICKED}));
        EXPECT_EQ(GetFocus(), b);
        DestroyWindow(dlg);
    }
    // Radio groups: checking one unchecks the others of its group only.
    HWND dlg = Dialog(Base()
                          .Item(WS_GROUP | BS_AUTORADIOBUTTON, 5, 5, 60, 10, 1, 0x80, u"a")
                          .Item(BS_AUTORADIOBUTTON, 5, 15, 60, 10, 2, 0x80, u"b")
                          .Item(WS_GROUP | BS_AUTORADIOBUTTON, 5, 25, 60, 10, 3, 0x80, u"c")
                          .Item(BS_PUSHBUTTON | WS_DISABLED, 5, 40, 60, 14, 4, 0x80, u"off"));
    // Button 3 starts a second group with WS_GROUP. It is checked first, so the clicks on 1 and 2
    // would expose a group that reaches too far.
    CheckDlgButton(dlg, 3, BST_CHECKED);
    automation::Click(GetDlgItem(dlg, 1));
    automation::Click(GetDlgItem(dlg, 2));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 2), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 3), 1u);
    EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(dlg, 2), GWL_STYLE) & WS_TABSTOP);  // the checked one is the stop
    // A disabled button never clicks; BM_SETSTATE pushes without clicking.
    g_notes.clear();
    EXPECT_FALSE(automation::Click(GetDlgItem(dlg, 4)));
    // BM_CLICK bypasses the mouse, so it tests separately from Click that the disabled state is
    // respected.
    SendMessageW(GetDlgItem(dlg, 4), BM_CLICK, 0, 0);
    EXPECT_TRUE(Codes(4).empty());
    SendMessageW(GetDlgItem(dlg, 1), BM_SETSTATE, TRUE, 0);
    EXPECT_TRUE(SendMessageW(GetDlgItem(dlg, 1), BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_TRUE(Codes(1).empty());
}

// Compares controls that leave painting to their owner, and statics with and without SS_NOTIFY, by
// the messages that reach the dialog.
TEST_F(Controls, OwnerDrawnButtonsAndStaticsAskTheirOwnerToDraw) {
    HWND dlg = Dialog(Base()
                          .Item(BS_OWNERDRAW, 5, 5, 60, 14, 20, 0x80, u"drawn")
                          .Item(SS_OWNERDRAW, 5, 25, 60, 14, 21, 0x82, u"")
                          .Item(SS_NOTIFY, 5, 45, 60, 10, 22, 0x82, u"note")
                          .Item(0, 5, 60, 60, 10, 23, 0x82, u"quiet"));
    // RDW_UPDATENOW paints before the call returns, so the draw requests are in g_notes by the
    // time they are counted; otherwise they would wait for the message loop.
    RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    int drawn20 = 0, drawn21 = 0;
    for (const Note& n : g_notes)
        if (n.msg == WM_DRAWITEM) (n.id == 20 ? drawn20 : drawn21)++;
    EXPECT_EQ(drawn20, 1);
    EXPECT_EQ(drawn21, 1);
    g_notes.clear();
    automation::Click(GetDlgItem(dlg, 20));
    bool selectedDraw = false;
    for (const Note& n : g_notes) selectedDraw |= n.msg == WM_DRAWITEM && n.id == 20;
    RedrawWindow(dlg, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // An owner-drawn button reports gaining the focus before the click, without asking for it by a
    // style, unlike the plain kinds in the test above, whose codes are just clicks.
    EXPECT_EQ(Codes(20), (std::vector<UINT>{BN_SETFOCUS, BN_CLICKED}));
    (void)selectedDraw;
    // Statics notify only with SS_NOTIFY.
    g_notes.clear();
    automation::Click(GetDlgItem(dlg, 22));
    automation::Click(GetDlgItem(dlg, 23));
    EXPECT_EQ(Codes(22), (std::vector<UINT>{STN_CLICKED}));
    EXPECT_TRUE(Codes(23).empty());
}

// One dialog holds an edit of each kind: plain, digits, read-only, password and multi-line. The
// plain one is taken through text, selection, undo and limit in a fixed order, each step starting
// from the text the last one left.
TEST_F(Controls, EditsChangeAndNotifyWhetherTypedOrSet) {
    HWND dlg = Dialog(Base()
                          .Item(WS_TABSTOP | ES_AUTOHSCROLL, 5, 5, 80, 12, 30, 0x81, u"")
                          .Item(WS_TABSTOP | ES_NUMBER, 5, 20, 80, 12, 31, 0x81, u"")
                          .Item(WS_TABSTOP | ES_READONLY, 5, 35, 80, 12, 32, 0x81, u"fixed")
                          .Item(WS_TABSTOP | ES_PASSWORD, 5, 50, 80, 12, 33, 0x81, u"")
                          .Item(WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN, 5, 65, 80, 40, 34, 0x81, u""));
    HWND e = GetDlgItem(dlg, 30);
    // Code setting the text notifies at once: EN_UPDATE, then EN_CHANGE.
    SetWindowTextW(e, u"hello");
    EXPECT_EQ(Codes(30), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
    // Text set by code counts as the starting state, so the modified flag stays clear; the
    // replacement of the selection below sets it.
    EXPECT_EQ(SendMessageW(e, EM_GETMODIFY, 0, 0), FALSE);
    // The selection, replacing it, and the limit.
    SendMessageW(e, EM_SETSEL, 1, 3);
    DWORD a = 0, b = 0;
    SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 3u);
    // The selection runs from 1 up to but not including 3, so "el" in "hello" becomes "EE". TRUE
    // makes the change undoable, which EM_UNDO needs.
    SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"EE"));
    EXPECT_EQ(automation::TextOf(e), u"hEElo");
    EXPECT_EQ(SendMessageW(e, EM_GETMODIFY, 0, 0), TRUE);
    EXPECT_TRUE(SendMessageW(e, EM_UNDO, 0, 0));
    EXPECT_EQ(automation::TextOf(e), u"hello");
    SendMessageW(e, EM_LIMITTEXT, 7, 0);
    g_notes.clear();
    // Ten characters go in against a limit of 7: the first seven stay, the rest are dropped, and
    // EN_MAXTEXT reports it.
    automation::Type(e, u"abcdefghij", true);
    EXPECT_EQ(automation::TextOf(e), u"abcdefg");
    const auto codes = Codes(30);
    EXPECT_NE(std::find(codes.begin(), codes.end(), static_cast<UINT>(EN_MAXTEXT)), codes.end());
    EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 7);
    // Focus notifications.
    g_notes.clear();
    SetFocus(GetDlgItem(dlg, 31));
    EXPECT_EQ(Codes(30), (std::vector<UINT>{EN_KILLFOCUS}));
    EXPECT_EQ(Codes(31), (std::vector<UINT>{EN_SETFOCUS}));
    // ES_NUMBER refuses what is not a digit; read-only refuses everything.
    automation::Type(GetDlgItem(dlg, 31), u"1a2-3");
    EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, 31)), u"123");
    automation::Type(GetDlgItem(dlg, 32), u"xyz");
    EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, 32)), u"fixed");
    SendMessageW(GetDlgItem(dlg, 32), EM_SETREADONLY, FALSE, 0);
    // With read-only lifted the same typing works, and it replaces "fixed" instead of adding to
    // it.
    automation::Type(GetDlgItem(dlg, 32), u"xyz");
    EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, 32)), u"xyz");
    // A password keeps its text and shows its mask character.
    automation::Type(GetDlgItem(dlg, 33), u"secret");
    EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, 33)), u"secret");
    EXPECT_EQ(SendMessageW(GetDlgItem(dlg, 33), EM_GETPASSWORDCHAR, 0, 0), u'*');
    // Lines of a multi-line edit.
    HWND m = GetDlgItem(dlg, 34);
    // Each newline is typed as Enter, which ES_WANTRETURN lets the edit keep; the stored text has
    // a CR LF pair in its place.
    automation::Type(m, u"one\ntwo\nthree");
    EXPECT_EQ(automation::TextOf(m), u"one\r\ntwo\r\nthree");
    EXPECT_EQ(SendMessageW(m, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(m, EM_LINEINDEX, 2, 0), 10);
    // The argument is a character index, not a line number: character 10 lies in "three", whose
    // length is 5.
    EXPECT_EQ(SendMessageW(m, EM_LINELENGTH, 10, 0), 5);
    // EM_GETLINE reads the buffer's capacity from its first WORD, hence the 7. It adds no
    // terminator, so the text is taken with its returned length of 3.
    WCHAR line[8] = {7};
    EXPECT_EQ(SendMessageW(m, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 3);
    EXPECT_EQ(std::u16string(line, 3), u"two");
    EXPECT_EQ(SendMessageW(m, EM_LINEFROMCHAR, 6, 0), 1);
}

// Takes a sorted single-selection box and an extended one through inserting, finding, selecting,
// deleting and scrolling. Indexes in later steps follow from the items left by earlier ones.
TEST_F(Controls, ListBoxesKeepItemsAndSelections) {
    HWND dlg = Dialog(Base()
                          .Item(WS_TABSTOP | LBS_NOTIFY | LBS_SORT | WS_VSCROLL, 5, 5, 80, 40, 40, 0x83, u"")
                          .Item(WS_TABSTOP | LBS_EXTENDEDSEL | LBS_NOTIFY, 90, 5, 80, 40, 41, 0x83, u""));
    HWND lb = GetDlgItem(dlg, 40);
    for (const char16_t* s : {u"pear", u"Apple", u"fig"})
        SendMessageW(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(automation::ItemsOf(lb), (std::vector<std::u16string>{u"Apple", u"fig", u"pear"}));
    // LB_INSERTSTRING ignores the sort order, so the list is now Apple, kiwi, fig, pear. An index
    // past the end, such as 9, is refused and adds nothing.
    EXPECT_EQ(SendMessageW(lb, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(u"kiwi")), 1);
    EXPECT_EQ(SendMessageW(lb, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(u"x")), LB_ERR);
    SendMessageW(lb, LB_SETITEMDATA, 2, 0x99);
    EXPECT_EQ(SendMessageW(lb, LB_GETITEMDATA, 2, 0), 0x99);
    // Starting at -1 searches from the top. The match ignores case and needs just the beginning,
    // so "PE" finds "pear" at 3, while the exact search wants the whole text.
    EXPECT_EQ(SendMessageW(lb, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"PE")), 3);
    EXPECT_EQ(SendMessageW(lb, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"FIG")), 2);
    // Code selecting does not notify; a person choosing does.
    EXPECT_EQ(SendMessageW(lb, LB_SETCURSEL, 3, 0), 3);
    // A bad index returns an error and leaves the old selection, 3, in place.
    EXPECT_EQ(SendMessageW(lb, LB_SETCURSEL, 7, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 3);
    EXPECT_TRUE(Codes(40).empty());
    ASSERT_TRUE(automation::ChooseItemText(lb, u"fig"));
    EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Codes(40), (std::vector<UINT>{LBN_SELCHANGE}));  // it had the focus as the first tab stop
    g_notes.clear();
    SetFocus(GetDlgItem(dlg, 41));
    SetFocus(lb);
    EXPECT_EQ(Codes(40), (std::vector<UINT>{LBN_KILLFOCUS, LBN_SETFOCUS}));
    automation::PressKey(VK_DOWN);
    EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 3);
    // Deleting tells the owner about item data and moves the selection.
    g_notes.clear();
    // Removes "fig", which carries the data 0x99, and returns the number of items left. The
    // selection was on "pear" at 3 and follows it down to 2.
    EXPECT_EQ(SendMessageW(lb, LB_DELETESTRING, 2, 0), 3);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].msg, static_cast<UINT>(WM_DELETEITEM));
    EXPECT_EQ(g_notes[0].extra, 0x99u);
    EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageW(lb, LB_GETTEXTLEN, 9, 0), LB_ERR);
    // The top index goes only as far as the scroll range: the three items fit, so nothing scrolls.
    EXPECT_EQ(SendMessageW(lb, LB_SETTOPINDEX, 2, 0), 0);
    EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), 0);
    // The ten new items sort after "pear", giving 13 in all, so index 12 is the last one and
    // cannot come to the top of a box that shows several rows.
    for (int i = 0; i < 10; ++i) SendMessageW(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"zz"));
    SendMessageW(lb, LB_SETTOPINDEX, 12, 0);
    const LRESULT top = SendMessageW(lb, LB_GETTOPINDEX, 0, 0);
    EXPECT_GT(top, 0);
    EXPECT_LT(top, 12);  // the last item at the bottom of the box, not alone at its top
    // Index 3 is deleted ten times because the following items move up after each removal; that
    // takes out the added ones and leaves the first three.
    for (int i = 0; i < 10; ++i) SendMessageW(lb, LB_DELETESTRING, 3, 0);
    // Extended selection: a click selects one, shift extends from the anchor.
    HWND multi = GetDlgItem(dlg, 41);
    for (int i = 0; i < 5; ++i) SendMessageW(multi, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"item"));
    // LB_SETCURSEL belongs to single-selection boxes and fails here, so the selection is made as a
    // person would.
    EXPECT_EQ(SendMessageW(multi, LB_SETCURSEL, 1, 0), LB_ERR);
    // The click sets the anchor at 1. Two steps down with Shift held extend the range to 3, which
    // makes the three items 1, 2 and 3.
    automation::ChooseItem(multi, 1);
    automation::SetKey(VK_SHIFT, true);
    automation::PressKey(VK_DOWN);
    automation::PressKey(VK_DOWN);
    // The key state is shared by later input, so Shift has to be let go before anything else is
    // pressed.
    automation::SetKey(VK_SHIFT, false);
    int selected[8] = {};
    EXPECT_EQ(SendMessageW(multi, LB_GETSELCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(multi, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(selected)), 3);
    EXPECT_EQ(selected[0], 1);
    EXPECT_EQ(selected[2], 3);
}

// The rows of a list box that lie whole in it.
int ListRowsShown(HWND lb) {
    RECT client{};
    GetClientRect(lb, &client);
    int whole = 0;
    for (int i = 0, n = static_cast<int>(SendMessageW(lb, LB_GETCOUNT, 0, 0)); i < n; ++i) {
        RECT r{};
        SendMessageW(lb, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        // A row counts as 1 when it neither starts above the client area nor ends below it; one
        // cut off at the bottom adds 0.
        whole += r.top >= 0 && r.bottom <= client.bottom;
    }
    return whole;
}

// A box made with a vertical bar shows it whenever its items overflow it, from the dialog's own
// items on, after every insert and again after it was emptied (the bar going takes WS_VSCROLL from
// the live style); a box made without one never scrolls by a bar.
TEST_F(Controls, ListBoxesShowTheirBarWheneverTheItemsOverflow) {
    HWND dlg = Dialog(Base()
                          .Item(WS_TABSTOP | WS_VSCROLL, 5, 5, 80, 40, 40, 0x83, u"")
                          .Item(WS_TABSTOP, 90, 5, 80, 40, 41, 0x83, u""));
    // Reads the bar from the window's current style, not from the one it was created with, since
    // the style follows the bar as it comes and goes.
    auto shown = [](HWND lb) { return (GetWindowLongPtrW(lb, GWL_STYLE) & WS_VSCROLL) != 0; };
    auto fill = [](HWND lb, int n) {
        for (int i = 0; i < n; ++i) SendMessageW(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
    };
    // Both boxes get the same rows and differ just in WS_VSCROLL at creation, so 41 shows that
    // overflow alone brings no bar.
    for (int id : {40, 41}) {
        HWND lb = GetDlgItem(dlg, id);
        const bool bar = id == 40;
        EXPECT_FALSE(shown(lb)) << id << ": empty, nothing to scroll";
        fill(lb, 2);
        EXPECT_FALSE(shown(lb)) << id << ": two rows fit";
        fill(lb, 20);
        EXPECT_EQ(shown(lb), bar) << id << ": 22 rows overflow";
        SendMessageW(lb, LB_RESETCONTENT, 0, 0);
        EXPECT_FALSE(shown(lb)) << id << ": emptied";
        fill(lb, 22);
        EXPECT_EQ(shown(lb), bar) << id << ": filled again";
        if (!bar) continue;
        // The bar reaches the last row: its page is the rows shown, its range every row.
        SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
        ASSERT_TRUE(GetScrollInfo(lb, SB_VERT, &si));
        // The range counts from 0, so 22 rows end at 21.
        EXPECT_EQ(si.nMax, 21);
        EXPECT_GT(si.nPage, 0u);
        EXPECT_LT(si.nPage, 22u);
        SendMessageW(lb, WM_VSCROLL, SB_BOTTOM, 0);
        // At the bottom, the last page is in view: were the page 4 rows, the top index would be 22
        // - 4 = 18.
        EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), 22 - static_cast<int>(si.nPage));
    }
    // A drop-down's list, closed, has the size it drops with: its bar is the one a person will see.
    const Aligned combos(Base().Item(CBS_DROPDOWNLIST | WS_VSCROLL, 5, 5, 80, 60, 42, 0x85, u"").Bytes());
    // This dialog is made outside the fixture's Dialog, so TearDown does not know it and the test
    // destroys it at the end.
    HWND dlg2 = CreateDialogIndirectParamW(nullptr, combos.get(), nullptr, Owner, 0);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(GetDlgItem(dlg2, 42), &info));
    // Rows are added one at a time so that the step from fitting to overflowing is checked exactly
    // where it happens, whatever the row height is.
    for (int n = 1; n <= 20; ++n) {
        SendMessageW(GetDlgItem(dlg2, 42), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
        const int whole = ListRowsShown(info.hwndList);
        if (n <= 2) {
            EXPECT_EQ(whole, n) << "the dropped list holds " << n << " rows whole";
        }
        // The bar must be there precisely when some row is not whole: with all n rows whole there
        // is none, and one row cut off is enough to bring it.
        EXPECT_EQ(shown(info.hwndList), whole < n) << n << " rows, " << whole << " whole";
    }
    EXPECT_TRUE(shown(info.hwndList)) << "20 rows overflow the dropped list";
    DestroyWindow(dlg2);
}

// Checks when an owner-drawn list asks for heights and drawing, using the item-dependent heights
// that Owner hands out.
TEST_F(Controls, OwnerDrawnListsMeasureAndRedrawSelectionChanges) {
    HWND dlg = Dialog(Base()
                          .Item(LBS_OWNERDRAWFIXED | LBS_NOTIFY, 5, 5, 80, 60, 50, 0x83, u"")
                          .Item(LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, 90, 5, 80, 60, 51, 0x83, u""));
    // The fixed one was measured once while it was made (before g_notes was cleared): 16.
    HWND fixed = GetDlgItem(dlg, 50);
    EXPECT_EQ(SendMessageW(fixed, LB_GETITEMHEIGHT, 0, 0), 16);
    // Without LBS_HASSTRINGS the text pointer is stored as plain item data and never read as a
    // string, so small numbers can be added.
    for (ULONG_PTR d : {11u, 12u, 13u}) SendMessageW(fixed, LB_ADDSTRING, 0, static_cast<LPARAM>(d));
    EXPECT_EQ(SendMessageW(fixed, LB_GETITEMDATA, 1, 0), 12);  // no strings: the value is the data
    HWND variable = GetDlgItem(dlg, 51);
    for (const char16_t* s : {u"a", u"b", u"c"}) SendMessageW(variable, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    std::vector<UINT> heights;
    for (const Note& n : g_notes)
        if (n.msg == WM_MEASUREITEM && n.id == 51) heights.push_back(n.extra);
    // The variable list asks once per item as it is added, and the answers are 16 + 0, 16 + 1 and
    // 16 + 2.
    EXPECT_EQ(heights, (std::vector<UINT>{16, 17, 18}));
    RECT r{};
    SendMessageW(variable, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    // Rows are stacked by their own heights: item 2 starts at 33 and ends at 51.
    EXPECT_EQ(r.top, 16 + 17);
    EXPECT_EQ(r.bottom, 16 + 17 + 18);
    // A changed selection is redrawn at once with ODA_SELECT: the old item unselected, the new one selected.
    SendMessageW(fixed, LB_SETCURSEL, 0, 0);
    g_notes.clear();
    SendMessageW(fixed, LB_SETCURSEL, 2, 0);
    std::vector<std::pair<UINT, UINT>> draws;
    for (const Note& n : g_notes)
        if (n.msg == WM_DRAWITEM) draws.push_back({n.code, n.extra});
    // These match the way Owner packs its notes, with the state shifted by 8. Item 0 is drawn with
    // no state left, item 2 as selected.
    const UINT select = ODA_SELECT, selected = ODA_SELECT | (ODS_SELECTED << 8);
    EXPECT_EQ(draws, (std::vector<std::pair<UINT, UINT>>{{0, select}, {2, selected}}));
}

// Works through the three combo kinds in one dialog: a plain drop-down list, one with an edit, and
// one whose list stays open. The selection and the focus carry over between the steps on the
// first.
TEST_F(Controls, ComboBoxesOfEachKind) {
    HWND dlg = Dialog(Base()
                          .Item(WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 5, 5, 80, 60, 60, 0x85, u"")
                          .Item(WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL, 90, 5, 80, 60, 61, 0x85, u"")
                          .Item(WS_TABSTOP | CBS_SIMPLE, 5, 30, 80, 60, 62, 0x85, u""));
    HWND list = GetDlgItem(dlg, 60);
    for (const char16_t* s : {u"Letter", u"A4", u"Legal"})
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // Code selecting shows the item and does not notify.
    EXPECT_EQ(SendMessageW(list, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(automation::TextOf(list), u"A4");
    EXPECT_TRUE(Codes(60).empty());
    EXPECT_EQ(SendMessageW(list, CB_SETCURSEL, 5, 0), CB_ERR);
    // A person choosing from the dropped list.
    ASSERT_TRUE(automation::ChooseItemText(list, u"Legal"));
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 2);
    // A full choice opens the list, changes the selection, confirms it and closes. The cancelled
    // one below has no change and reports CBN_SELENDCANCEL in place of the confirmation.
    EXPECT_EQ(Codes(60), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    EXPECT_FALSE(SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0));
    // Keys: F4 drops, Escape cancels; with the extended UI F4 does nothing and Down drops.
    g_notes.clear();
    automation::PressKey(VK_F4);
    EXPECT_TRUE(SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0));
    automation::PressKey(VK_ESCAPE);
    EXPECT_FALSE(SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_TRUE(IsWindowVisible(dlg));  // Escape went to the list, not to the dialog
    EXPECT_EQ(Codes(60), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    SendMessageW(list, CB_SETEXTENDEDUI, TRUE, 0);
    automation::PressKey(VK_F4);
    EXPECT_FALSE(SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0));
    automation::PressKey(VK_DOWN);
    EXPECT_TRUE(SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0));
    // The list is open with "Legal", index 2, selected. Up moves to 1 and Enter accepts it, so the
    // selection survives the closing.
    automation::PressKey(VK_UP);
    automation::PressKey(VK_RETURN);
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 1);
    // Its list is a "ComboLBox".
    COMBOBOXINFO info{sizeof info, {}, {}, 0, nullptr, nullptr, nullptr};
    ASSERT_TRUE(GetComboBoxInfo(list, &info));
    EXPECT_EQ(automation::ClassOf(info.hwndList), u"ComboLBox");
    // This kind has no edit, so the item window is the combo itself; the drop-down below reports a
    // real edit there.
    EXPECT_EQ(info.hwndItem, list);
    RECT wr{};
    GetWindowRect(list, &wr);
    EXPECT_EQ(wr.bottom - wr.top, 21);  // the field's height, not the dropped one
    // A drop-down's edit: typing notifies as edit changes.
    HWND drop = GetDlgItem(dlg, 61);
    g_notes.clear();
    automation::Type(drop, u"B5");
    EXPECT_EQ(automation::TextOf(drop), u"B5");
    const auto codes = Codes(61);
    // Two characters were typed, so each of the two edit notifications arrives twice, once per
    // character.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<UINT>(CBN_EDITCHANGE)), 2);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<UINT>(CBN_EDITUPDATE)), 2);
    ASSERT_TRUE(GetComboBoxInfo(drop, &info));
    EXPECT_EQ(automation::ClassOf(info.hwndItem), u"Edit");
    // A simple combo's list is always there.
    HWND simple = GetDlgItem(dlg, 62);
    SendMessageW(simple, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));
    SendMessageW(simple, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"two"));
    ASSERT_TRUE(GetComboBoxInfo(simple, &info));
    EXPECT_TRUE(IsWindowVisible(info.hwndList));
    g_notes.clear();
    ASSERT_TRUE(automation::ChooseItem(simple, 1));
    EXPECT_EQ(automation::TextOf(simple), u"two");
    const auto simpleCodes = Codes(62);
    EXPECT_NE(std::find(simpleCodes.begin(), simpleCodes.end(), static_cast<UINT>(CBN_SELCHANGE)), simpleCodes.end());
}

// Checks that the closed field is measured apart from the items, and that drawing the field can be
// told from drawing a list row.
TEST_F(Controls, OwnerDrawnVariableCombosMeasureTheFieldAndEachItem) {
    HWND dlg = Dialog(Base().Item(CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE, 5, 5, 80, 60, 70, 0x85, u""));
    HWND combo = GetDlgItem(dlg, 70);
    // The field was measured during creation under the id -1, for which Owner answers 20. Dialog
    // has dropped that note, so just the two items show up in measured.
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 20);
    SendMessageW(combo, CB_ADDSTRING, 0, 5);
    SendMessageW(combo, CB_ADDSTRING, 0, 6);
    std::vector<UINT> measured;
    for (const Note& n : g_notes)
        if (n.msg == WM_MEASUREITEM) measured.push_back(n.code);
    EXPECT_EQ(measured, (std::vector<UINT>{0, 1}));
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    g_notes.clear();
    // The notes are cleared after the selection, so the first one comes from this repaint of the
    // closed field, which shows item 1.
    RedrawWindow(combo, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_FALSE(g_notes.empty());
    EXPECT_EQ(g_notes[0].msg, static_cast<UINT>(WM_DRAWITEM));
    EXPECT_EQ(g_notes[0].code, 1u);
    // Shifting by 8 undoes Owner's packing and leaves the state; ODS_COMBOBOXEDIT marks the field
    // as the thing being drawn.
    EXPECT_TRUE((g_notes[0].extra >> 8) & ODS_COMBOBOXEDIT);
}

TEST_F(Controls, ScrollBarsKeepTheirRangeAndTellTheirParent) {
    HWND dlg = Dialog(Base().Item(SBS_HORZ | WS_TABSTOP, 5, 5, 100, 10, 80, 0x84, u""));
    HWND sb = GetDlgItem(dlg, 80);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 200, 0};
    // The highest position is 100 - 10 + 1 = 91, so the requested 200 is cut to that, and the call
    // returns the position it really set.
    EXPECT_EQ(SetScrollInfo(sb, SB_CTL, &si, TRUE), 91);  // the position stops where the last page starts
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(sb, SB_CTL, &si));
    EXPECT_EQ(si.nMax, 100);
    EXPECT_EQ(si.nPage, 10u);
    // SetScrollPos returns the position before the change, 91, while the new one, -5, is raised to
    // the low end of the range.
    EXPECT_EQ(SetScrollPos(sb, SB_CTL, -5, FALSE), 91);
    EXPECT_EQ(GetScrollPos(sb, SB_CTL), 0);
    SetFocus(sb);
    // One key press gives two messages, the step and then its end. A horizontal bar uses the same
    // code for right as a vertical one for down.
    automation::PressKey(VK_RIGHT);
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[0].msg, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(g_notes[0].code, static_cast<UINT>(SB_LINEDOWN));
    EXPECT_EQ(g_notes[1].code, static_cast<UINT>(SB_ENDSCROLL));
    // A window's own bar shows while there is something to scroll, and takes client room.
    RECT before{};
    GetClientRect(dlg, &before);
    // A page of 10 in a range of 0 to 50 leaves something to scroll, so the bar appears and the
    // client area narrows by its width.
    SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE, 0, 50, 10, 0, 0};
    SetScrollInfo(dlg, SB_VERT, &v, TRUE);
    RECT after{};
    GetClientRect(dlg, &after);
    EXPECT_EQ(after.right, before.right - GetSystemMetrics(SM_CXVSCROLL));
}

}  // namespace
