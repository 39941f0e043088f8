// Automation and what waits for a person: message boxes and popup menus answered or dismissed, finding
// controls, right clicks and F1 reaching the dialog, help calls noted, menus from templates, icons.
#include "user_fixtures.h"
#include "win/gdi.h"

using namespace fixtures;

namespace {

// Drives the user interface layer without a person, through the automation helpers, and checks
// what the window calls return. Answers for boxes and menus are queued before the call that would
// wait, because that call takes its answer while it runs; with nothing queued, it returns as if
// dismissed. The queue, the key state and the noted help calls outlive a single call, so tests
// clear or reset them where leftovers would matter. Dialog messages are caught by HelpOwner in
// globals that the test reads afterwards.
TEST(MessageBoxes, AnsweredByAutomationOrClosed) {
    automation::ClearAnswers();
    const struct {
        UINT type;
        int answer;  // 0: nobody answers
        int result;
    } cases[] = {{MB_YESNO | MB_ICONQUESTION, IDYES, IDYES},
                 {MB_YESNO, IDOK, IDNO},  // a button the box does not have counts as closing it
                 {MB_OKCANCEL, IDOK, IDOK},
                 {MB_YESNOCANCEL, 0, IDCANCEL},
                 {MB_OK | MB_ICONWARNING, 0, IDOK}};
    // The watcher hears every box, answered or closed, with the button it gave.
    struct Seen {
        std::u16string caption, text;
        int result;
        bool answered;
    };
    std::vector<Seen> watched;
    automation::WatchMessageBoxes(
        [&](const std::u16string& caption, const std::u16string& text, UINT, int result, bool answered) {
            watched.push_back({caption, text, result, answered});
        });
    for (const auto& c : cases) {
        // A row with answer 0 queues nothing, so the box has to close itself: the result is then
        // IDCANCEL for a box with Cancel and IDOK for one with just OK.
        if (c.answer) automation::AnswerNextMessageBox(c.answer);
        EXPECT_EQ(MessageBoxW(nullptr, u"Question?", u"Title", c.type), c.result) << c.type;
        ASSERT_FALSE(watched.empty());
        EXPECT_EQ(watched.back().caption, u"Title");
        EXPECT_EQ(watched.back().text, u"Question?");
        EXPECT_EQ(watched.back().result, c.result) << c.type;
        EXPECT_EQ(watched.back().answered, c.answer != 0) << c.type;
    }
    EXPECT_EQ(watched.size(), std::size(cases));
    // The watcher holds a reference to the local vector, so it must be removed before the vector
    // goes out of scope; the box shown below is no longer recorded.
    automation::WatchMessageBoxes(nullptr);
    std::u16string seen;
    UINT seenType = 0;
    // An answer may also be a function, which sees the text, caption and type and picks the
    // button. It runs inside the MessageBoxIndirectW call below and fills seen and seenType.
    automation::AnswerNextMessageBox([&](const std::u16string& text, const std::u16string& caption, UINT type) {
        seen = text + u"|" + caption;
        seenType = type;
        return IDNO;
    });
    MSGBOXPARAMSW p{sizeof p, nullptr, nullptr, u"Replace?", u"Files", MB_YESNO | MB_DEFBUTTON2, nullptr,
                    0,        nullptr, 0};
    EXPECT_EQ(MessageBoxIndirectW(&p), IDNO);
    EXPECT_EQ(seen, u"Replace?|Files");
    EXPECT_EQ(seenType, static_cast<UINT>(MB_YESNO | MB_DEFBUTTON2));
    // A structure size that matches no known layout makes the call fail with 0 instead of showing
    // a box.
    p.cbSize = 3;
    EXPECT_EQ(MessageBoxIndirectW(&p), 0);
    EXPECT_EQ(automation::PendingAnswers(), 0);
}

// Builds one popup with a nested one and tracks it repeatedly, then edits its items. The order
// matters: the later checks rely on the ids and positions left by the earlier edits.
TEST(Menus, PopupsAnsweredByTextAndItemsKeepTheirState) {
    automation::ClearAnswers();
    RegisterLogger();
    HWND owner = CreateWindowExW(0, u"Logger", u"Owner", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 10, u"&Open");
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 11, u"&Delete\tDel");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 20, u"Deep");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More");
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetSubMenu(menu, 3), sub);
    EXPECT_EQ(GetMenuItemID(menu, 0), 10u);

    const struct {
        const char16_t* answer;
        UINT result;
    } picks[] = {{u"Open", 10}, {u"Deep", 20}, {u"Delete", 0} /* grayed */, {u"Nothing", 0}, {nullptr, 0}};
    // The answer is matched against the label without its ampersand, so "Open" finds "&Open", and
    // the search goes into submenus, so "Deep" gives 20. A grayed item, an unknown text and no
    // answer give 0 alike.
    for (const auto& p : picks) {
        if (p.answer) automation::AnswerNextMenu(p.answer);
        EXPECT_EQ(static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, 5, 5, 0, owner, nullptr)), p.result);
    }
    // Without TPM_RETURNCMD the choice is posted to the owner.
    Log().clear();
    automation::AnswerNextMenu(u"open");
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 5, 5, 0, owner, nullptr));
    // The command is posted, not sent, so it sits in the queue until Pump dispatches it. Finding
    // none here proves the difference.
    EXPECT_TRUE(Messages({WM_COMMAND}, owner).empty());
    automation::Pump();
    ASSERT_EQ(Messages({WM_COMMAND}, owner).size(), 1u);
    EXPECT_EQ(Messages({WM_INITMENUPOPUP}, owner).size(), 1u);

    // Both calls return the state before the change: item 11 was grayed and item 20 unchecked.
    // Item 20 lives in the submenu, so lookup by command must descend from the parent menu.
    EXPECT_EQ(EnableMenuItem(menu, 11, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(CheckMenuItem(menu, 20, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_TRUE(GetMenuState(menu, 20, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(ModifyMenuW(menu, 10, MF_BYCOMMAND | MF_STRING, 12, u"Open &new"));
    WCHAR text[32];
    // The stored text keeps its ampersand, so "Open &new" counts 9 characters.
    EXPECT_EQ(GetMenuStringW(menu, 12, text, 32, MF_BYCOMMAND), 9);
    // Position 3 is the "More" popup: Open, Delete and the separator hold 0 to 2, and the modified
    // item kept its place.
    EXPECT_TRUE(DeleteMenu(menu, 3, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(sub));  // deleting a popup item destroys its menu
    EXPECT_EQ(EnableMenuItem(menu, 999, MF_GRAYED), -1);
    DestroyMenu(menu);
    DestroyWindow(owner);
}

TEST(Menus, TemplatesOfBothLayoutsAndBadOnesRefused) {
    // Standard: POPUP "File" { MENUITEM "Open" 100, MENUITEM SEPARATOR, MENUITEM "Exit" 101 }
    std::vector<WORD> standard = {0,      0,   MF_POPUP | MF_END,
                                  'F',    'i', 'l',
                                  'e',    0,   0,
                                  100,    'O', 'p',
                                  'e',    'n', 0,
                                  0,      0,   0,
                                  MF_END, 101, 'E',
                                  'x',    'i', 't',
                                  0};
    HMENU m = LoadMenuIndirectW(standard.data());
    ASSERT_NE(m, nullptr);
    HMENU file = GetSubMenu(m, 0);
    ASSERT_NE(file, nullptr);
    // The run of three zero WORDs after "Open" is flags, id and empty text, which reads as a
    // separator. MF_END on "Exit" closes the popup, and on "File" the bar.
    EXPECT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuItemID(file, 2), 101u);
    EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
    DestroyMenu(m);
    // Extended: one item "Go" id 7, the last.
    std::vector<WORD> extended = {1,   4,   0, 0, /* type */ 0, 0, /* state */ 0, 0, /* id */ 7, 0, /* info */ 0x80,
                                  'G', 'o', 0};
    // The offset of 4 bytes counts from just after the offset word, so it skips the two help id
    // WORDs and the item begins at the fifth WORD.
    m = LoadMenuIndirectW(extended.data());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetMenuItemID(m, 0), 7u);
    DestroyMenu(m);
    EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(4242)), nullptr);
}

std::vector<Logged> g_seen;
HELPINFO g_help{};
INT_PTR CALLBACK HelpOwner(HWND, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_CONTEXTMENU || m == WM_HELP) g_seen.push_back({nullptr, m, w, l});
    // The structure is copied because the sender's pointer is good just while the message is
    // handled, and the test looks at it later.
    if (m == WM_HELP) g_help = *reinterpret_cast<HELPINFO*>(l);
    return m == WM_INITDIALOG || m == WM_HELP || m == WM_CONTEXTMENU;
}

// The dialog holds an edit, 300, and a label, 301, which are found by text, id, class and path,
// then used as targets for a right click and F1.
TEST(Automation, FindsControlsAndPassesRightClicksAndF1ToTheDialog) {
    const Aligned t(
        Template(false)
            .Dialog(DS_SETFONT | DS_CONTEXTHELP | WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 150, 80, u"Help")
            .Item(WS_TABSTOP | ES_AUTOHSCROLL, 5, 5, 60, 12, 300, 0x81, u"")
            .Item(0, 5, 20, 60, 8, 301, 0x82, u"Label")
            .Bytes());
    HWND dlg = CreateDialogIndirectParamW(nullptr, t.get(), nullptr, HelpOwner, 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(GetWindowLongPtrW(dlg, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
    EXPECT_EQ(automation::FindTopLevel(u"help"), dlg);
    EXPECT_EQ(automation::FindControl(dlg, automation::kAnyId, u"label"), GetDlgItem(dlg, 301));
    EXPECT_EQ(automation::FindControl(dlg, 300, nullptr, u"Edit"), GetDlgItem(dlg, 300));
    EXPECT_EQ(automation::FindByPath(dlg, {301}), GetDlgItem(dlg, 301));
    // A path walks down one id per level, so this looks for a child 1 inside the label, which has
    // none.
    EXPECT_EQ(automation::FindByPath(dlg, {301, 1}), nullptr);
    const auto listed = automation::ListControls(dlg);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, 300);
    EXPECT_EQ(listed[0].className, u"Edit");
    g_seen.clear();
    automation::RightClick(GetDlgItem(dlg, 300));
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].msg, static_cast<UINT>(WM_CONTEXTMENU));
    // The message reaches the dialog, but its wParam names the control that was clicked.
    EXPECT_EQ(reinterpret_cast<HWND>(g_seen[0].wp), GetDlgItem(dlg, 300));
    // F1 goes to the focused window, so the edit needs the focus for its id to show up in the
    // HELPINFO.
    SetFocus(GetDlgItem(dlg, 300));
    automation::PressKey(VK_F1);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_help.cbSize, sizeof(HELPINFO));
    EXPECT_EQ(g_help.iContextType, HELPINFO_WINDOW);
    EXPECT_EQ(g_help.iCtrlId, 300);
    EXPECT_EQ(g_help.hItemHandle, GetDlgItem(dlg, 300));
    DestroyWindow(dlg);
}

TEST(Help, CallsAreNotedWithTheirTopicPairs) {
    PlatResetHelpCalls();
    EXPECT_FALSE(PlatLastHelpCall(nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0));
    // The list holds pairs of control id and topic, ended by a zero pair: 1001 goes with 5001,
    // 1002 with -1. Index 3 is therefore the topic of the second control.
    const DWORD ids[] = {1001, 5001, 1002, static_cast<DWORD>(-1), 0, 0};
    EXPECT_TRUE(WinHelpW(nullptr, u"ZELTOR__.HLP", HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(ids)));
    int which = -1;
    WCHAR file[32];
    UINT command = 0;
    DWORD pairs[8];
    ASSERT_TRUE(PlatLastHelpCall(&which, file, 32, &command, nullptr, pairs, 8));
    EXPECT_EQ(which, 0);
    EXPECT_EQ(std::u16string(file), u"ZELTOR__.HLP");
    EXPECT_EQ(command, static_cast<UINT>(HELP_WM_HELP));
    EXPECT_EQ(pairs[0], 1001u);
    EXPECT_EQ(pairs[3], static_cast<DWORD>(-1));
    EXPECT_EQ(pairs[4], 0u);
    EXPECT_NE(HtmlHelpW(nullptr, u"ZELTOR__.CHM", HH_HELP_CONTEXT, 42), nullptr);
    ULONG_PTR data = 0;
    // Outputs the caller does not want may be null. The first value tells the help systems apart:
    // 0 for WinHelpW, 1 for HtmlHelpW.
    ASSERT_TRUE(PlatLastHelpCall(&which, nullptr, 0, &command, &data, nullptr, 0));
    EXPECT_EQ(which, 1);
    EXPECT_EQ(command, static_cast<UINT>(HH_HELP_CONTEXT));
    EXPECT_EQ(data, 42u);
    EXPECT_EQ(HtmlHelpW(nullptr, u"ZELTOR__.CHM", HH_CLOSE_ALL, 0), nullptr);
}

TEST(Icons, SystemIconsAndCursorsAreThereAtTheirSizes) {
    for (LPCWSTR id : {IDI_WARNING, IDI_INFORMATION, IDI_ERROR, IDI_QUESTION, IDI_APPLICATION}) {
        HICON icon = LoadIconW(nullptr, id);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(LoadIconW(nullptr, id), icon);  // shared
        ICONINFO ii{};
        ASSERT_TRUE(GetIconInfo(icon, &ii));
        BITMAP bm{};
        ASSERT_TRUE(GetObjectW(ii.hbmColor, sizeof bm, &bm));
        EXPECT_EQ(bm.bmWidth, 32);
        // GetIconInfo creates new bitmaps for the caller, so both must be deleted on each turn,
        // while the shared icon itself is not destroyed.
        DeleteObject(ii.hbmColor);
        DeleteObject(ii.hbmMask);
    }
    // Loaded without LR_SHARED, this icon belongs to the caller, which is why it is destroyed
    // below.
    HANDLE small = LoadImageW(nullptr, IDI_WARNING, IMAGE_ICON, 16, 16, 0);
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(static_cast<HICON>(small), &ii));
    BITMAP bm{};
    GetObjectW(ii.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 16);
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    EXPECT_TRUE(DestroyIcon(static_cast<HICON>(small)));
    EXPECT_NE(LoadCursorW(nullptr, IDC_WAIT), nullptr);
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    SetCursor(wait);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(LoadIconW(nullptr, nullptr), nullptr);
}

TEST(Automation, KeyAndMouseStateAsAPersonLeavesIt) {
    automation::SetKey(VK_LSHIFT, true);
    // Holding the left key must also show as the general VK_SHIFT; the top bit marks a key that is
    // down, which makes the signed result negative.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetAsyncKeyState(VK_LSHIFT), 0);
    BYTE keys[256];
    GetKeyboardState(keys);
    EXPECT_TRUE(keys[VK_LSHIFT] & 0x80);
    automation::SetKey(VK_LSHIFT, false);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    automation::MoveMouse(120, 45);
    POINT p{};
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 120);
    // The position is packed with x in the low word and y in the high one: 45 * 65536 + 120 =
    // 2949240.
    EXPECT_EQ(GetMessagePos(), static_cast<DWORD>(MAKELONG(120, 45)));
}

}  // namespace
