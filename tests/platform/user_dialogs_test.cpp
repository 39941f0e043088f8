// Dialogs: templates of both layouts parsed to the right controls at the right pixel rectangles, bad
// templates refused, modal loops nested and ended from inside, unanswered dialogs cancelled, keyboard
// navigation and the dialog-item helpers.
#include "user_fixtures.h"
#include "win/memory.h"

using namespace fixtures;

namespace {

// Filtered trace: Recorder stores only WM_SETFONT, WM_INITDIALOG and WM_COMMAND, so a test can
// compare the exact order without noise from other messages. It grows across every dialog that
// uses Recorder, so clear it before creating the one to be checked.
std::vector<UINT> g_dialogMessages;
LPARAM g_initParam = 0;

// Shared procedure for modal and modeless dialogs. Returning TRUE for WM_INITDIALOG leaves the
// initial focus to the dialog manager, which the focus checks rely on. Commands are stored as
// (code, id), the reverse of reading wParam from its low word up.
INT_PTR CALLBACK Recorder(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_SETFONT || m == WM_INITDIALOG || m == WM_COMMAND) g_dialogMessages.push_back(m);
    if (m == WM_INITDIALOG) g_initParam = l;
    if (m == WM_COMMAND) {
        Commands().push_back({HIWORD(w), LOWORD(w)});
        // On a modal dialog this ends the loop with the button's id as its result. The keyboard
        // test reaches it on a modeless dialog and goes on using the controls afterwards, so there
        // it must not destroy the window.
        if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) EndDialog(h, LOWORD(w));
        return TRUE;
    }
    return m == WM_INITDIALOG ? TRUE : FALSE;
}

// A control that keeps the creation data it was given.
std::vector<BYTE> g_created;
// Copies the creation data while WM_CREATE is running, because the pointer leads into the template
// and not to storage of the control. The data starts with a WORD count that does not include
// itself: 5 followed by 1 2 3 4 5 yields five bytes. A null pointer leaves g_created empty.
LRESULT CALLBACK Keeper(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_CREATE) {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(l);
        g_created.clear();
        if (const BYTE* p = static_cast<const BYTE*>(cs->lpCreateParams)) {
            WORD n = 0;
            std::memcpy(&n, p, 2);
            g_created.assign(p + 2, p + 2 + n);
        }
    }
    return DefWindowProcW(h, m, w, l);
}

// Has to run before a dialog containing a "Keeper" item is created, since the item names its class
// by string. The result is ignored, so a repeated registration does no harm.
void RegisterKeeper() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Keeper;
    wc.lpszClassName = u"Keeper";
    RegisterClassExW(&wc);
}

// Compares without regard to case, because class names are case-insensitive and a template may
// spell them its own way, as item 105 does with BUTTON. std::tolower is applied to single code
// units, which suits the ASCII names used here.
bool SameClass(const std::u16string& a, const char16_t* b) {
    std::u16string x = a, y = b;
    for (auto& c : x) c = static_cast<char16_t>(std::tolower(c));
    for (auto& c : y) c = static_cast<char16_t>(std::tolower(c));
    return x == y;
}

// One description serves both layouts, so any difference between the two runs comes from the
// binary form alone. Items 105 and 106 give a class name instead of an ordinal. Item 106 carries
// an odd number of data bytes on purpose of position: Cancel comes after it and is found only if
// the parser realigns to a DWORD boundary.
Template Sample(bool extended) {
    Template t(extended);
    t.Dialog(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 10, 10, 200, 100, u"Sample")
        .Item(WS_TABSTOP | BS_DEFPUSHBUTTON, 7, 7, 50, 14, IDOK, 0x80, u"OK")
        .Item(WS_TABSTOP | ES_AUTOHSCROLL, 7, 30, 80, 12, 101, 0x81, u"typed")
        .Item(SS_LEFT, 100, 30, 60, 8, 102, 0x82, u"&Label")
        .Item(WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 7, 50, 80, 40, 103, 0x83, u"")
        .Item(WS_TABSTOP | CBS_DROPDOWNLIST, 100, 50, 80, 60, 104, 0x85, u"")
        .Item(WS_TABSTOP | BS_AUTOCHECKBOX, 100, 70, 80, 10, 105, 0, u"Named", u"BUTTON")
        .Item(0, 7, 92, 10, 5, 106, 0, u"", u"Keeper", {1, 2, 3, 4, 5})
        .Item(WS_TABSTOP, 140, 7, 50, 14, IDCANCEL, 0x80, u"Cancel");
    return t;
}

TEST(DialogTemplates, BothLayoutsMakeTheControlsAtTheirPixelRectangles) {
    RegisterKeeper();
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "DLGTEMPLATEEX" : "DLGTEMPLATE");
        g_dialogMessages.clear();
        g_created.clear();
        // Bytes() returns a temporary with byte alignment only; Aligned copies it into DWORD
        // storage that lives until the end of the loop pass.
        const Aligned t(Sample(extended).Bytes());
        HWND dlg = CreateDialogIndirectParamW(nullptr, t.get(), nullptr, Recorder, 1234);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(g_initParam, 1234);
        // DS_SETFONT puts WM_SETFONT ahead of WM_INITDIALOG. The exact comparison also shows that
        // filling the controls sent no WM_COMMAND to the procedure during creation.
        EXPECT_EQ(g_dialogMessages, (std::vector<UINT>{WM_SETFONT, WM_INITDIALOG}));
        EXPECT_EQ(automation::ClassOf(dlg), u"#32770");
        EXPECT_EQ(automation::TextOf(dlg), u"Sample");
        // 8-point dialog units: 6 pixels per 4 across, 13 per 8 down.
        RECT client{};
        // The template's size is that of the client area, not of the whole window: 200 units give
        // 200 * 6 / 4 = 300 pixels, and 100 units give 100 * 13 / 8 = 162.5, rounded to 163.
        GetClientRect(dlg, &client);
        EXPECT_EQ(client.right, 300);
        EXPECT_EQ(client.bottom, 163);
        RECT units{4, 8, 8, 16};
        ASSERT_TRUE(MapDialogRect(dlg, &units));
        EXPECT_EQ(units.left, 6);
        EXPECT_EQ(units.top, 13);
        // Each edge is converted and rounded by itself, not position and size. The edit spans
        // units 30 to 42 vertically: 48.75 becomes 49 and 68.25 becomes 68, so it is 19 pixels
        // high. Rounding its height of 19.5 separately would put the bottom at 69. The drop-down
        // list is the exception: its 60 units describe the opened list, while the closed control
        // is 21 pixels high.
        const struct {
            int id;
            const char16_t* cls;
            const char16_t* text;
            RECT rect;
        } items[] = {
            {IDOK, u"Button", u"OK", {11, 11, 86, 34}},       {101, u"Edit", u"typed", {11, 49, 131, 68}},
            {102, u"Static", u"&Label", {150, 49, 240, 62}},  {103, u"ListBox", u"", {11, 81, 131, 146}},
            {104, u"ComboBox", u"", {150, 81, 270, 81 + 21}}, {105, u"BUTTON", u"Named", {150, 114, 270, 130}},
            {106, u"Keeper", u"", {11, 150, 26, 158}},        {IDCANCEL, u"Button", u"Cancel", {210, 11, 285, 34}},
        };
        for (const auto& item : items) {
            HWND c = GetDlgItem(dlg, item.id);
            ASSERT_NE(c, nullptr) << item.id;
            EXPECT_TRUE(SameClass(automation::ClassOf(c), item.cls)) << item.id;
            EXPECT_EQ(automation::TextOf(c), item.text) << item.id;
            // GetDlgItem's window is measured on the screen and mapped back, so the numbers are
            // relative to the dialog's client area and do not depend on where the dialog or its
            // caption lies.
            const RECT r = ClientRectIn(c, dlg);
            EXPECT_EQ(r.left, item.rect.left) << item.id;
            EXPECT_EQ(r.top, item.rect.top) << item.id;
            EXPECT_EQ(r.right, item.rect.right) << item.id;
            EXPECT_EQ(r.bottom, item.rect.bottom) << item.id;
            if (item.id != 106) {  // a class of its own keeps no font unless it wants to
                EXPECT_EQ(SendMessageW(c, WM_GETFONT, 0, 0), SendMessageW(dlg, WM_GETFONT, 0, 0)) << item.id;
            }
        }
        EXPECT_EQ(g_created, (std::vector<BYTE>{1, 2, 3, 4, 5}));
        // Shown, the first tab stop has the focus; the default button is known to the dialog.
        EXPECT_FALSE(IsWindowVisible(dlg));  // no WS_VISIBLE in the template
        ShowWindow(dlg, SW_SHOW);
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDOK));
        EXPECT_EQ(LOWORD(SendMessageW(dlg, DM_GETDEFID, 0, 0)), IDOK);
        DestroyWindow(dlg);
    }
}

// A copy in a global block, so the dialog manager knows where the template ends.
HGLOBAL InBlock(const std::vector<BYTE>& bytes, size_t keep) {
    // GMEM_FIXED makes the handle the address of the memory, which is why it can be copied to
    // directly and later cast to a template pointer. keep must not exceed bytes.size(); a smaller
    // value cuts the template short. The caller frees the block.
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, keep);
    std::memcpy(h, bytes.data(), keep);
    return h;
}

TEST(DialogTemplates, BadTemplatesAreRefusedWithoutReadingPastThem) {
    const std::vector<BYTE> good = Sample(true).Bytes();
    std::vector<BYTE> countPastEnd = good;
    // The count follows two WORDs and three DWORDs, 4 + 12 = 16 bytes in. Only its low byte is
    // changed, from 8 items to 40, so the parser runs out of data after the real ones.
    countPastEnd[16] = 40;  // cDlgItems of the extended header
    std::vector<BYTE> classicCount = Sample(false).Bytes();
    // Here only style and extended style come first, two DWORDs, so the count is at offset 8.
    classicCount[8] = 60;  // cdit of the classic header
    std::vector<BYTE> noTerminator = Template(false).Dialog(WS_POPUP, 0, 0, 10, 10, u"Title").Bytes();
    // Without DS_SETFONT and without items the title is the last thing written, so dropping two
    // bytes removes exactly its terminator. Adding a font or an item to this template would cut
    // something else.
    noTerminator.resize(noTerminator.size() - 2);  // the title's NUL
    std::vector<BYTE> dataPastEnd =
        Template(true).Dialog(WS_POPUP, 0, 0, 10, 10, u"T").Item(0, 0, 0, 5, 5, 1, 0x82, u"s", u"", {9, 9}).Bytes();
    // The item still announces two data bytes, but only one is left in the block.
    dataPastEnd.resize(dataPastEnd.size() - 1);
    // The last row cuts inside the final item: Cancel takes 44 bytes in the extended layout, so 14
    // remain, less than its 24-byte fixed part. The row depends on Cancel being last in Sample.
    const struct {
        const char* what;
        std::vector<BYTE> bytes;
        size_t keep;
    } cases[] = {
        {"truncated header", good, 10},
        {"count past the end (EX)", countPastEnd, countPastEnd.size()},
        {"count past the end", classicCount, classicCount.size()},
        {"title without terminator", noTerminator, noTerminator.size()},
        {"creation data past the end", dataPastEnd, dataPastEnd.size()},
        {"item cut in half", good, good.size() - 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HGLOBAL block = InBlock(c.bytes, c.keep);
        // Reset for each case, so an error code left by the previous one cannot satisfy the check
        // below.
        SetLastError(0);
        EXPECT_EQ(CreateDialogIndirectParamW(nullptr, static_cast<const DLGTEMPLATE*>(block), nullptr, Recorder, 0),
                  nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        // The modal call reports failure as -1, since 0 can be a result passed to EndDialog; the
        // modeless one returns null.
        EXPECT_EQ(DialogBoxIndirectParamW(nullptr, static_cast<const DLGTEMPLATE*>(block), nullptr, Recorder, 0), -1);
        GlobalFree(block);
    }
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(999), nullptr, Recorder, 0), -1);
}

// Modal loops: A opens B when its button 100 is clicked, then ends with 77.
std::vector<std::string> g_events;
// Outer is a plain callback and cannot capture, so the inner template goes in and the inner result
// comes out through these globals. The test must fill g_inner before it opens the outer dialog.
INT_PTR g_innerResult = 0;
std::vector<BYTE> g_inner;

// Only IDCANCEL ends this dialog; its OK button does nothing here. The nested test ends it from
// the answer instead, so "B cancel" must not show up in the events.
INT_PTR CALLBACK Inner(HWND h, UINT m, WPARAM w, LPARAM) {
    if (m == WM_INITDIALOG) g_events.push_back("B init");
    if (m == WM_COMMAND && LOWORD(w) == IDCANCEL) {
        g_events.push_back("B cancel");
        EndDialog(h, IDCANCEL);
    }
    return m == WM_INITDIALOG;
}

INT_PTR CALLBACK Outer(HWND h, UINT m, WPARAM w, LPARAM) {
    if (m == WM_INITDIALOG) g_events.push_back("A init");
    if (m == WM_COMMAND && LOWORD(w) == 100) {
        const Aligned t(g_inner);
        // Blocks inside A's WM_COMMAND handler until B has ended, so B's loop runs on top of A's.
        // The local template stays alive for that whole time, and only afterwards does A end
        // itself.
        g_innerResult = DialogBoxIndirectParamW(nullptr, t.get(), h, Inner, 0);
        g_events.push_back("B returned");
        EndDialog(h, 77);
    }
    if (m == WM_COMMAND && LOWORD(w) == IDCANCEL) EndDialog(h, IDCANCEL);
    return m == WM_INITDIALOG;
}

TEST(ModalDialogs, NestedTwoDeepEndFromInside) {
    automation::ClearAnswers();
    g_events.clear();
    g_inner = Template(false)
                  .Dialog(DS_SETFONT | WS_POPUP | WS_CAPTION, 0, 0, 100, 50, u"Inner")
                  .Item(WS_TABSTOP, 5, 5, 40, 14, IDOK, 0x80, u"OK")
                  .Bytes();
    const Aligned outer(Template(true)
                            .Dialog(DS_SETFONT | WS_POPUP | WS_CAPTION, 0, 0, 150, 80, u"Outer")
                            .Item(WS_TABSTOP, 5, 5, 40, 14, 100, 0x80, u"More...")
                            .Bytes());
    HWND owner = CreateWindowExW(0, u"Logger", u"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                 nullptr);
    HWND seenOuter = nullptr;
    bool ownerDisabledInside = false;
    // Both answers are queued before the modal call, as that call does not return until A is
    // closed. They are used in order, the first for A and the second for B. The owner's state is
    // sampled in here because it is enabled again by the time the call returns.
    automation::AnswerNextDialog([&](HWND dlg) {
        seenOuter = dlg;
        ownerDisabledInside = !IsWindowEnabled(owner);
        g_events.push_back("A answered");
        // The event is recorded before the click, because the click is what makes Outer open B.
        automation::Click(automation::FindControl(dlg, 100));
    });
    automation::AnswerNextDialog([&](HWND dlg) {
        g_events.push_back("B answered");
        EXPECT_EQ(automation::TextOf(dlg), u"Inner");
        EXPECT_FALSE(IsWindowEnabled(seenOuter));  // its owner waits
        // Ends B from outside its procedure. The value 55 goes to g_innerResult, while A returns
        // its own 77, so the two results cannot be mixed up unnoticed.
        EndDialog(dlg, 55);
    });
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, outer.get(), owner, Outer, 0), 77);
    EXPECT_EQ(g_innerResult, 55);
    EXPECT_EQ(g_events, (std::vector<std::string>{"A init", "A answered", "B init", "B answered", "B returned"}));
    EXPECT_TRUE(ownerDisabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(seenOuter));
    EXPECT_EQ(automation::PendingAnswers(), 0);
    DestroyWindow(owner);
}

// Claims WM_COMMAND as handled but never calls EndDialog, so a cancel command alone cannot close a
// dialog that uses it.
INT_PTR CALLBACK Stubborn(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG || m == WM_COMMAND; }

TEST(ModalDialogs, NobodyToAnswerMeansCancelled) {
    automation::ClearAnswers();
    const Aligned t(Template(false)
                        .Dialog(WS_POPUP | WS_CAPTION, 0, 0, 100, 50, u"Alone")
                        .Item(WS_TABSTOP, 5, 5, 40, 14, IDCANCEL, 0x80, u"Cancel")
                        .Bytes());
    g_events.clear();
    Commands().clear();
    // The cancel arrives as an ordinary click command and Recorder ends the dialog itself, which
    // is why the pair is found in Commands().
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), nullptr, Recorder, 0), IDCANCEL);
    ASSERT_FALSE(Commands().empty());
    EXPECT_EQ(Commands().back(), (std::pair<UINT, UINT>{BN_CLICKED, IDCANCEL}));
    // Even a dialog that ignores Escape is closed with IDCANCEL, never left hanging.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), nullptr, Stubborn, 0), IDCANCEL);
    // An answer that does nothing is followed by the same.
    automation::AnswerNextDialog([](HWND) {});
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), nullptr, Stubborn, 0), IDCANCEL);
}

// A host that answers whatever its work opens: the queued answers first, then every other dialog, until
// it stops (or the answers are cleared).
TEST(ModalDialogs, OtherDialogsAnswerEveryDialogTheQueueLeaves) {
    automation::ClearAnswers();
    const Aligned t(Template(false)
                        .Dialog(WS_POPUP | WS_CAPTION, 0, 0, 100, 50, u"Any")
                        .Item(WS_TABSTOP, 5, 5, 40, 14, IDOK, 0x80, u"OK")
                        .Bytes());
    std::vector<std::string> seen;
    // This handler stays in place for later dialogs, whereas a queued answer is used once. It
    // refers to the local vector, so it must be removed before the test returns.
    automation::AnswerOtherDialogs([&](HWND dlg) {
        seen.push_back("other");
        EndDialog(dlg, 7);
    });
    automation::AnswerNextDialog([&](HWND dlg) {
        seen.push_back("queued");
        EndDialog(dlg, 5);
    });
    // The distinct results tell who answered: 5 is the queued answer, 7 the standing one.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), nullptr, Stubborn, 0), 5);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), nullptr, Stubborn, 0), 7);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), nullptr, Stubborn, 0), 7);
    EXPECT_EQ(seen, (std::vector<std::string>{"queued", "other", "other"}));
    automation::AnswerOtherDialogs(nullptr);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), nullptr, Stubborn, 0), IDCANCEL);
    // Cleared before a dialog opens, so it must not run; the count of 3 at the end would become 4
    // if it did.
    automation::AnswerOtherDialogs([&](HWND) { seen.push_back("after clearing"); });
    automation::ClearAnswers();
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), nullptr, Stubborn, 0), IDCANCEL);
    EXPECT_EQ(seen.size(), 3u);
}

TEST(DialogKeyboard, TabOrderDefaultButtonEnterAndEscape) {
    const Aligned t(Template(false)
                        .Dialog(DS_SETFONT | WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, u"Keys")
                        .Item(WS_TABSTOP | ES_AUTOHSCROLL, 5, 5, 50, 12, 10, 0x81, u"")
                        .Item(0, 5, 20, 50, 8, 11, 0x82, u"no stop")
                        .Item(WS_TABSTOP | WS_DISABLED, 5, 30, 50, 14, 12, 0x80, u"disabled")
                        .Item(WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 5, 45, 50, 10, 13, 0x80, u"One")
                        .Item(BS_AUTORADIOBUTTON, 5, 55, 50, 10, 14, 0x80, u"Two")
                        .Item(WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 100, 5, 50, 14, 20, 0x80, u"Go")
                        .Item(WS_TABSTOP, 100, 25, 50, 14, IDCANCEL, 0x80, u"Cancel")
                        .Bytes());
    Commands().clear();
    HWND dlg = CreateDialogIndirectParamW(nullptr, t.get(), nullptr, Recorder, 0);
    ASSERT_NE(dlg, nullptr);
    auto id = [&] { return GetDlgCtrlID(GetFocus()); };
    EXPECT_EQ(id(), 10);
    std::vector<int> order;
    // Tab follows template order and wraps. From 10 it passes 11 (no tab stop) and 12 (disabled)
    // to reach 13, then passes 14 (no tab stop) to 20, Cancel, and back to 10. The fifth press
    // repeats the first step.
    for (int i = 0; i < 5; ++i) {
        automation::PressKey(VK_TAB);
        order.push_back(id());
    }
    EXPECT_EQ(order, (std::vector<int>{13, 20, IDCANCEL, 10, 13}));
    automation::PressKey(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(id(), 10);
    // Arrows move within the radio group and check the automatic button they reach.
    automation::PressKey(VK_TAB);
    // The group runs from 13 to the control before the next WS_GROUP, which is 20, so 14 is its
    // only other member. Button 14 can be reached this way though Tab skips it.
    automation::PressKey(VK_DOWN);
    EXPECT_EQ(id(), 14);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 14), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 13), static_cast<UINT>(BST_UNCHECKED));
    // Enter clicks the default button from an edit; Escape is IDCANCEL.
    SetFocus(GetDlgItem(dlg, 10));
    // Moving through the radio buttons may have added commands; clearing them ties the next check
    // to Enter alone.
    Commands().clear();
    automation::PressKey(VK_RETURN);
    ASSERT_FALSE(Commands().empty());
    EXPECT_EQ(Commands().back(), (std::pair<UINT, UINT>{BN_CLICKED, 20}));
    // Moves the default from 20 to Cancel at run time, showing that Enter asks the dialog for its
    // current default rather than using the template's style.
    SendMessageW(dlg, DM_SETDEFID, IDCANCEL, 0);
    Commands().clear();
    automation::PressKey(VK_RETURN);
    ASSERT_FALSE(Commands().empty());
    EXPECT_EQ(Commands().front(), (std::pair<UINT, UINT>{BN_CLICKED, IDCANCEL}));
    // Typing a mnemonic-free character into the edit reaches it.
    automation::Type(GetDlgItem(dlg, 10), u"42");
    // Starts as FALSE so that only a successful conversion can turn it to TRUE.
    BOOL ok = FALSE;
    EXPECT_EQ(GetDlgItemInt(dlg, 10, &ok, FALSE), 42u);
    EXPECT_TRUE(ok);
    DestroyWindow(dlg);
}

TEST(DialogItems, IntegersTextsAndChecks) {
    const Aligned t(Template(false)
                        .Dialog(WS_POPUP, 0, 0, 100, 100, u"")
                        .Item(0, 0, 0, 50, 12, 1, 0x81, u"")
                        .Item(BS_AUTORADIOBUTTON | WS_GROUP, 0, 20, 50, 10, 2, 0x80, u"a")
                        .Item(BS_AUTORADIOBUTTON, 0, 30, 50, 10, 3, 0x80, u"b")
                        .Item(BS_AUTORADIOBUTTON, 0, 40, 50, 10, 4, 0x80, u"c")
                        .Bytes());
    HWND dlg = CreateDialogIndirectParamW(nullptr, t.get(), nullptr, Recorder, 0);
    ASSERT_NE(dlg, nullptr);
    // The rows cover the limits: surrounding spaces are accepted, a trailing letter or empty text
    // is not. 4294967295 is the largest unsigned value and one more fails; 2147483648 is one above
    // the signed maximum. A signed -45 comes back as its UINT bit pattern, 4294967251.
    const struct {
        const char16_t* text;
        BOOL isSigned;
        bool ok;
        UINT value;
    } ints[] = {{u"  123 ", FALSE, true, 123},    {u"-45", TRUE, true, static_cast<UINT>(-45)},
                {u"-45", FALSE, false, 0},        {u"12a", FALSE, false, 0},
                {u"", FALSE, false, 0},           {u"4294967295", FALSE, true, 4294967295u},
                {u"4294967296", FALSE, false, 0}, {u"2147483648", TRUE, false, 0}};
    for (const auto& c : ints) {
        SetDlgItemTextW(dlg, 1, c.text);
        // Starts as TRUE, so a failing conversion has to clear it; a value of 0 alone would not
        // tell failure from a real zero.
        BOOL ok = TRUE;
        EXPECT_EQ(GetDlgItemInt(dlg, 1, &ok, c.isSigned), c.value)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_EQ(ok != FALSE, c.ok);
    }
    // The signed flag decides the text: the same bits shown unsigned would read 4294967289.
    SetDlgItemInt(dlg, 1, static_cast<UINT>(-7), TRUE);
    EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, 1)), u"-7");
    // Takes the first and last id of the group and the one to check, so the ids must be
    // consecutive as in the template: 3 is set, 2 and 4 are cleared.
    CheckRadioButton(dlg, 2, 4, 3);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 2), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 3), 1u);
    CheckDlgButton(dlg, 4, BST_CHECKED);
    EXPECT_EQ(SendDlgItemMessageW(dlg, 4, BM_GETCHECK, 0, 0), BST_CHECKED);
    // No control has id 99, so there is nothing to send to and the result is 0.
    EXPECT_EQ(SendDlgItemMessageW(dlg, 99, BM_GETCHECK, 0, 0), 0);
    // The dialog longs: the message result a procedure sets, the user long it keeps.
    SetWindowLongPtrW(dlg, DWLP_USER, 0x55);
    EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_USER), 0x55);
    EXPECT_EQ(reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dlg, DWLP_DLGPROC)), Recorder);
    DestroyWindow(dlg);
}

}  // namespace
