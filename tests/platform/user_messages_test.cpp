// Windows and messages: the order of what creation, showing, focus and destruction send; subclassing
// chains; posted messages and the queue; re-entrant sends; timers on the headless clock; properties,
// the window tree and geometry.
#include <algorithm>

#include "user_fixtures.h"

using namespace fixtures;

namespace {

// Drives the window manager without a screen and checks what it sends, returns and leaves behind.
// Most tests create windows of the class Logger through Make, clear the shared log, take one
// action and compare the messages logged for one window with an exact list. The log and the
// globals g_previous and g_ticks outlive a single test, so they are emptied or set just before the
// step being measured. Tests that need particular return values register a class with their own
// procedure instead. The list here is a filter for Messages: results come in log order, not in the
// order given here.
const std::vector<UINT> kLifecycle = {WM_GETMINMAXINFO, WM_NCCREATE,   WM_NCCALCSIZE,   WM_CREATE,     WM_SIZE,
                                      WM_MOVE,          WM_SHOWWINDOW, WM_PARENTNOTIFY, WM_DESTROY,    WM_NCDESTROY,
                                      WM_ACTIVATE,      WM_SETFOCUS,   WM_KILLFOCUS,    WM_NCACTIVATE, WM_ENABLE};

// Gives a test an empty log and removes the windows it leaves behind, so that a later test does
// not find strange windows taking part in activation or broadcasts.
class Msgs : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterLogger();
        Log().clear();
    }
    void TearDown() override {
        // Parents stand before their children in made_, so destroying a parent has usually taken
        // the children already. The IsWindow check skips those, the windows a test destroyed
        // itself, and null handles from a failed creation.
        for (HWND h : made_)
            if (IsWindow(h)) DestroyWindow(h);
    }
    // The id travels in the menu argument, which for a child window is its control id; the default
    // 0 gives a top-level window no menu. The fixed place and size matter to the geometry test,
    // which computes with 10 and 20.
    HWND Make(DWORD style, HWND parent = nullptr, int id = 0) {
        HWND h = CreateWindowExW(0, u"Logger", u"w", style, 10, 20, 200, 100, parent,
                                 reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
        // Recorded before the caller checks it, so a null handle can end up in the list.
        made_.push_back(h);
        return h;
    }
    std::vector<HWND> made_;
};

TEST_F(Msgs, CreationSendsItsMessagesInOrder) {
    const struct {
        DWORD style;
        std::vector<UINT> expected;
    } cases[] = {
        {WS_POPUP, {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}},
        {WS_POPUP | WS_VISIBLE,
         {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_NCACTIVATE,
          WM_ACTIVATE, WM_SETFOCUS}},
    };
    // A hidden popup stops at WM_MOVE; a visible one goes on to be shown, activated and focused.
    // Destroying the window before the next round keeps it from being the active window when the
    // next one appears.
    for (const auto& c : cases) {
        Log().clear();
        HWND h = Make(c.style);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(Messages(kLifecycle, h), c.expected) << std::hex << c.style;
        DestroyWindow(h);
    }
    // A child tells its parent.
    HWND parent = Make(WS_POPUP);
    Log().clear();
    HWND child = Make(WS_CHILD | WS_VISIBLE, parent, 7);
    // A child gets no WM_GETMINMAXINFO and, though visible, takes neither activation nor focus.
    EXPECT_EQ(Messages(kLifecycle, child),
              (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}));
    // The assertion also guards Log().back() below. The notice must be the last entry of the whole
    // log, so it comes after the child's own WM_SHOWWINDOW; its low word holds the event and its
    // high word the child's id.
    ASSERT_EQ(Messages({WM_PARENTNOTIFY}, parent).size(), 1u);
    EXPECT_EQ(Log().back().msg, static_cast<UINT>(WM_PARENTNOTIFY));
    EXPECT_EQ(LOWORD(Log().back().wp), WM_CREATE);
    EXPECT_EQ(HIWORD(Log().back().wp), 7);
}

TEST_F(Msgs, DestructionReachesChildrenAfterTheParentAndNcDestroyChildrenFirst) {
    HWND parent = Make(WS_POPUP);
    HWND a = Make(WS_CHILD, parent, 1);
    HWND a1 = Make(WS_CHILD, a, 11);
    HWND b = Make(WS_CHILD, parent, 2);
    Log().clear();
    ASSERT_TRUE(DestroyWindow(parent));
    // Messages reports one window at a time, so the log is walked directly to get the order across
    // windows.
    std::vector<std::pair<HWND, UINT>> seen;
    for (const auto& l : Log())
        if (l.msg == WM_DESTROY || l.msg == WM_NCDESTROY) seen.push_back({l.hwnd, l.msg});
    // WM_DESTROY goes down the tree, a window before its children: parent, a, a1, b. WM_NCDESTROY
    // comes back up, children before their window: a1, a, b, parent. A procedure can therefore
    // still reach its children during WM_DESTROY.
    const std::vector<std::pair<HWND, UINT>> expected = {{parent, WM_DESTROY}, {a, WM_DESTROY},       {a1, WM_DESTROY},
                                                         {b, WM_DESTROY},      {a1, WM_NCDESTROY},    {a, WM_NCDESTROY},
                                                         {b, WM_NCDESTROY},    {parent, WM_NCDESTROY}};
    EXPECT_EQ(seen, expected);
    for (HWND h : {parent, a, a1, b}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(Msgs, FocusAndActivationMoveWithTheirMessages) {
    HWND top = Make(WS_POPUP | WS_VISIBLE);
    HWND one = Make(WS_CHILD | WS_VISIBLE, top, 1);
    HWND two = Make(WS_CHILD | WS_VISIBLE, top, 2);
    // Sets a known starting focus before the log is cleared, so that the next call has a window to
    // take it from.
    SetFocus(one);
    Log().clear();
    EXPECT_EQ(SetFocus(two), one);
    // The whole log is counted, not a filtered part: moving the focus inside one top-level window
    // must send no activation messages to either child or to the top window.
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0].hwnd, one);
    EXPECT_EQ(Log()[0].msg, static_cast<UINT>(WM_KILLFOCUS));
    // WM_KILLFOCUS names the window that gains the focus in its wParam.
    EXPECT_EQ(reinterpret_cast<HWND>(Log()[0].wp), two);
    EXPECT_EQ(Log()[1].hwnd, two);
    EXPECT_EQ(Log()[1].msg, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(GetFocus(), two);
    EXPECT_EQ(GetActiveWindow(), top);

    // Disabling the focus takes it away; a disabled window cannot take it.
    Log().clear();
    // EnableWindow returns whether the window was disabled before, not whether the call worked, so
    // disabling an enabled window gives FALSE.
    EXPECT_FALSE(EnableWindow(two, FALSE));
    EXPECT_EQ(GetFocus(), nullptr);
    // The focus is lost before the window hears that it was disabled.
    EXPECT_EQ(Messages(kLifecycle, two), (std::vector<UINT>{WM_KILLFOCUS, WM_ENABLE}));
    EXPECT_EQ(SetFocus(two), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(EnableWindow(two, TRUE));  // it was disabled

    // Another top-level window takes activation; the first hears it is inactive.
    HWND other = Make(WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(GetActiveWindow(), other);
    // Focusing a child of an inactive top-level window activates that window first, which takes
    // activation from the other one.
    SetFocus(one);
    EXPECT_EQ(GetActiveWindow(), top);
    bool sawInactive = false;
    // The log still holds everything since the focus was disabled, so the entry is searched for by
    // window and state rather than by position.
    for (const auto& l : Log())
        if (l.hwnd == other && l.msg == WM_ACTIVATE && LOWORD(l.wp) == WA_INACTIVE) sawInactive = true;
    EXPECT_TRUE(sawInactive);

    // Hiding the focus moves it to the parent.
    ShowWindow(one, SW_HIDE);
    EXPECT_EQ(GetFocus(), top);
    EXPECT_FALSE(IsWindowVisible(one));
    EXPECT_TRUE(ShowWindow(top, SW_SHOW));  // it was visible
}

// Three procedures chained by subclassing: each adds its mark and calls the one it replaced.
WNDPROC g_previous[3];
// Appends the digit 1 to the inner result, so the decimal digits record the order in which the
// procedures return. Messages other than WM_USER pass unchanged. The slot g_previous[0] must be
// filled before the window receives its next message.
LRESULT CALLBACK Sub0(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) return CallWindowProcW(g_previous[0], h, m, w, l) * 10 + 1;
    return CallWindowProcW(g_previous[0], h, m, w, l);
}
// Works as Sub0 does, with the digit 2 and slot 1.
LRESULT CALLBACK Sub1(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) return CallWindowProcW(g_previous[1], h, m, w, l) * 10 + 2;
    return CallWindowProcW(g_previous[1], h, m, w, l);
}
// The end of the chain: 9 is the first digit, to which the subclass procedures append theirs.
LRESULT CALLBACK Base(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) return 9;
    return DefWindowProcW(h, m, w, l);
}

TEST_F(Msgs, SubclassingChainsProceduresAndUnwinds) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Base;
    wc.lpszClassName = u"SubclassBase";
    RegisterClassExW(&wc);
    HWND h = CreateWindowExW(0, u"SubclassBase", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The window is destroyed in TearDown with Sub0 still installed, so the saved procedures have
    // to outlive the test body; that is why they are globals.
    made_.push_back(h);
    EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 9);
    // SetWindowLongPtrW hands back the procedure it replaces, which is the link the new one needs
    // to call on.
    g_previous[0] = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Sub0)));
    EXPECT_EQ(g_previous[0], Base);
    g_previous[1] = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Sub1)));
    // Sub1 calls Sub0, which calls Base: 9, then 9 * 10 + 1 = 91, then 91 * 10 + 2 = 912.
    EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 912);  // the newest runs first and returns last
    // Puts back what Sub1 replaced, which is Sub0, so one layer comes off and the result falls to
    // 91.
    SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous[1]));
    EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 91);
    // The class keeps its own procedure.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetClassLongPtrW(h, GCLP_WNDPROC)), Base);
    // Texts still work through the chain, and the standard controls subclass the same way.
    EXPECT_TRUE(SetWindowTextW(h, u"chained"));
    EXPECT_EQ(automation::TextOf(h), u"chained");
}

// For WM_USER the procedure sends to itself with w - 1 until w is 0, so the result proves that a
// nested send finishes before the outer one goes on. w = 2 gives 2 + (1 + 1) = 4.
LRESULT CALLBACK Reentrant(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) return w == 0 ? 1 : static_cast<LRESULT>(w) + SendMessageW(h, WM_USER, w - 1, 0);
    if (m == WM_USER + 1) {
        DestroyWindow(h);  // a procedure may destroy its own window and still return
        // The answer 42 means the handle was already dead while the procedure was still running; 0
        // would mean it still counted as a window.
        return IsWindow(h) ? 0 : 42;
    }
    return DefWindowProcW(h, m, w, l);
}

TEST_F(Msgs, SendsAreSynchronousReentrantAndSurviveSelfDestruction) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Reentrant;
    wc.lpszClassName = u"Reentrant";
    RegisterClassExW(&wc);
    HWND h = CreateWindowExW(0, u"Reentrant", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The last 1 is the answer for w = 0, so the sum is 16.
    EXPECT_EQ(SendMessageW(h, WM_USER, 5, 0), 5 + 4 + 3 + 2 + 1 + 1);
    EXPECT_EQ(SendMessageW(h, WM_USER + 1, 0, 0), 42);
    EXPECT_FALSE(IsWindow(h));
    // A live window would answer 1 to this message, so 0 shows that the procedure was not run.
    EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Msgs, PostedMessagesWaitInTheQueueInOrder) {
    HWND a = Make(WS_POPUP);
    HWND b = Make(WS_POPUP);
    // Message number and wParam differ for each post, so a mix-up of order or window shows in
    // either value.
    PostMessageW(a, WM_USER + 1, 1, 0);
    PostMessageW(b, WM_USER + 2, 2, 0);
    PostMessageW(a, WM_USER + 3, 3, 0);
    MSG m{};
    // A filter by window and range leaves the rest queued.
    ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
    // The peek passes over WM_USER + 1, which is older but outside the range, and PM_NOREMOVE
    // leaves the message found in place. The loop below therefore still collects both.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 3u);
    Log().clear();
    std::vector<UINT> got;
    // The range keeps other waiting messages, such as paints, out of the list; the loop ends when
    // no message in the range is left.
    while (PeekMessageW(&m, nullptr, WM_USER, WM_USER + 100, PM_REMOVE)) {
        got.push_back(m.message);
        DispatchMessageW(&m);
    }
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 3}));
    EXPECT_EQ(Messages({WM_USER + 1, WM_USER + 3}, a), got);
    // A loop with nothing left ends; PostQuitMessage ends it with the code.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    // An empty queue makes GetMessageW return FALSE here instead of waiting, so a loop in a
    // headless test cannot hang.
    EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
    PostMessageW(a, WM_USER + 4, 0, 0);
    // The quit does not overtake what is already posted: WM_USER + 4 comes first with TRUE, then
    // WM_QUIT with FALSE and the exit code 3 in wParam.
    PostQuitMessage(3);
    EXPECT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 4));
    EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x4), WM_USER, 0, 0));
}

TEST_F(Msgs, BroadcastsReachEveryTopLevelWindow) {
    HWND a = Make(WS_POPUP);
    HWND b = Make(WS_POPUP);
    HWND child = Make(WS_CHILD, a, 1);
    Log().clear();
    DWORD_PTR result = 1;
    EXPECT_EQ(SendMessageTimeoutW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, 0, SMTO_ABORTIFHUNG, 5000, &result), 1);
    EXPECT_EQ(Messages({WM_DEVMODECHANGE}, a).size(), 1u);
    EXPECT_EQ(Messages({WM_DEVMODECHANGE}, b).size(), 1u);
    // A broadcast goes to top-level windows; passing it on to children is not the sender's work.
    EXPECT_TRUE(Messages({WM_DEVMODECHANGE}, child).empty());
    // The message is logged without a pump in between, because a notify to a window of the same
    // thread runs its procedure before returning.
    EXPECT_TRUE(SendNotifyMessageW(a, WM_USER + 9, 0, 0));
    EXPECT_EQ(Messages({WM_USER + 9}, a).size(), 1u);
}

std::vector<std::pair<UINT_PTR, DWORD>> g_ticks;
// Keeps the timer's id and the clock value it was called with, so tests can check both who ticked
// and when.
void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD time) { g_ticks.push_back({id, time}); }

TEST_F(Msgs, TimersFollowTheTestClock) {
    HWND h = Make(WS_POPUP);
    g_ticks.clear();
    const DWORD start = automation::Clock();
    // Timer 5 calls Tick, so it leaves no WM_TIMER in the log; timer 6 has no procedure and
    // arrives as WM_TIMER. The two are counted separately for that reason.
    EXPECT_EQ(SetTimer(h, 5, 100, Tick), 5u);
    EXPECT_EQ(SetTimer(h, 6, 250, nullptr), 6u);
    EXPECT_EQ(automation::RunDueTimers(), 0);  // nothing is due before time moves
    Log().clear();
    automation::AdvanceClock(500);
    // One large step still runs the timer at each due time: 100, 200, 300, 400 and 500. The times
    // passed to Tick are those due times, not the end of the step.
    EXPECT_EQ(g_ticks.size(), 5u);
    EXPECT_EQ(g_ticks.front().second, start + 100);
    EXPECT_EQ(g_ticks.back().second, start + 500);
    EXPECT_EQ(Messages({WM_TIMER}, h).size(), 2u);  // at 250 and 500
    // A thread timer gets its own id; killing a timer stops it.
    const UINT_PTR thread = SetTimer(nullptr, 0, 50, Tick);
    EXPECT_NE(thread, 0u);
    EXPECT_TRUE(KillTimer(h, 5));
    // The second kill finds no such timer and fails.
    EXPECT_FALSE(KillTimer(h, 5));
    g_ticks.clear();
    automation::AdvanceClock(100);
    // The thread timer ticks twice in 100 ms at a period of 50. Timer 5 would have added a third
    // entry had it survived.
    EXPECT_EQ(g_ticks.size(), 2u);
    EXPECT_EQ(g_ticks.front().first, thread);
    KillTimer(nullptr, thread);
    // Due timers come through the queue as well, once each.
    automation::AdvanceClock(249);
    // The clock now stands at start + 849: timer 6 ran at 750 and is next due at 1000, so no tick
    // is waiting for the loop below.
    Log().clear();
    MSG m{};
    int timers = 0;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message == WM_TIMER) ++timers, DispatchMessageW(&m);
    EXPECT_EQ(timers, 0);  // AdvanceClock already ran it when due
    // Destroying the window ends its timers.
    DestroyWindow(h);
    // The step to start + 1849 passes 1000, 1250, 1500 and 1750, where timer 6 would have logged
    // WM_TIMER.
    automation::AdvanceClock(1000);
    EXPECT_TRUE(Messages({WM_TIMER}, h).empty());
}

TEST_F(Msgs, PropertiesTreeAndGeometry) {
    HWND top = CreateWindowExW(0, u"Logger", u"Top", WS_POPUP | WS_CAPTION, 100, 50, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
    made_.push_back(top);
    HWND a = Make(WS_CHILD, top, 1);
    HWND b = Make(WS_CHILD, top, 2);
    // The parent given here is a child window. A popup cannot be owned by a child, so ownership
    // moves up to the top-level window, as the checks below expect.
    HWND owned = CreateWindowExW(0, u"Logger", u"Owned", WS_POPUP, 0, 0, 10, 10, a, nullptr, nullptr, nullptr);
    made_.push_back(owned);

    // The value 7 is a mere marker, never used as a handle. Names are matched without regard to
    // case, hence the three spellings.
    EXPECT_TRUE(SetPropW(a, u"Key", reinterpret_cast<HANDLE>(7)));
    EXPECT_EQ(GetPropW(a, u"KEY"), reinterpret_cast<HANDLE>(7));
    EXPECT_EQ(RemovePropW(a, u"key"), reinterpret_cast<HANDLE>(7));
    EXPECT_EQ(GetPropW(a, u"Key"), nullptr);

    // Siblings stand in creation order, the first one made on top.
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    EXPECT_EQ(GetAncestor(b, GA_ROOT), top);
    EXPECT_EQ(GetParent(owned), top);  // owned by the child's top-level window
    EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
    EXPECT_TRUE(IsChild(top, b));
    EXPECT_FALSE(IsChild(top, owned));
    EXPECT_EQ(FindWindowW(u"logger", u"top"), top);
    WCHAR cls[16];
    EXPECT_EQ(GetClassNameW(b, cls, 16), 6);
    EXPECT_EQ(std::u16string(cls), u"Logger");
    int count = 0;
    // The counter's address travels through the LPARAM, since a callback of this type cannot
    // capture. Returning TRUE continues the enumeration; the owned popup is not a descendant and
    // is not counted.
    EnumChildWindows(
        top,
        [](HWND, LPARAM p) -> BOOL {
            ++*reinterpret_cast<int*>(p);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    EXPECT_EQ(count, 2);

    // A caption and a dialog frame: 3 pixels each side and 19 above.
    RECT client{}, window{};
    GetClientRect(top, &client);
    GetWindowRect(top, &window);
    EXPECT_EQ(window.left, 100);
    EXPECT_EQ(client.right, 300 - 6);
    EXPECT_EQ(client.bottom, 200 - 6 - 19);
    // Goes the other way, from a client size of 294 by 175 back to the outer width of 300.
    RECT adjusted{0, 0, client.right, client.bottom};
    AdjustWindowRectEx(&adjusted, WS_POPUP | WS_CAPTION, FALSE, 0);
    EXPECT_EQ(adjusted.right - adjusted.left, 300);
    POINT p{0, 0};
    ClientToScreen(a, &p);
    // Window origin, plus frame and caption, plus the child's place from Make: 113 across and 92
    // down.
    EXPECT_EQ(p.x, 100 + 3 + 10);
    EXPECT_EQ(p.y, 50 + 3 + 19 + 20);
    POINT q{5, 5};
    MapWindowPoints(a, b, &q, 1);
    // Both children were made at the same place, so mapping between them changes nothing.
    EXPECT_EQ(q.x, 5);
    Log().clear();
    EXPECT_TRUE(MoveWindow(a, 30, 40, 50, 60, FALSE));
    // Place and size both change, and the move is told first, the reverse of the order at
    // creation.
    EXPECT_EQ(Messages(kLifecycle, a), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
    RECT moved{};
    GetWindowRect(a, &moved);
    EXPECT_EQ(moved.right - moved.left, 50);
    // With SWP_NOMOVE and SWP_NOSIZE the zeros are ignored and just the stacking order changes.
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), b);
}

TEST_F(Msgs, PaintingFollowsTheUpdateRegion) {
    HWND top = Make(WS_POPUP | WS_VISIBLE);
    HWND child = Make(WS_CHILD | WS_VISIBLE, top, 3);
    MSG m{};
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);  // paint what creation left
    RECT r{};
    EXPECT_FALSE(GetUpdateRect(top, &r, FALSE));
    const RECT part{5, 6, 20, 30};
    InvalidateRect(top, &part, TRUE);
    ASSERT_TRUE(GetUpdateRect(top, &r, FALSE));
    EXPECT_TRUE(EqualRect(&r, &part));
    // The queue offers WM_PAINT for it; dispatching paints once and validates.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    EXPECT_EQ(m.hwnd, top);
    Log().clear();
    // UpdateWindow sends WM_PAINT straight to the procedure, without taking it from the queue. The
    // erase follows inside the paint because the rectangle was invalidated with TRUE.
    EXPECT_TRUE(UpdateWindow(top));
    EXPECT_EQ(Messages({WM_PAINT, WM_ERASEBKGND}, top), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_FALSE(GetUpdateRect(top, nullptr, FALSE));
    Log().clear();
    // With an empty update region there is nothing to paint, so no message is sent.
    UpdateWindow(top);
    EXPECT_TRUE(Messages({WM_PAINT}, top).empty());
    // A null rectangle means the whole client area, here invalidated and validated again, so no
    // window has a paint pending.
    InvalidateRect(child, nullptr, FALSE);
    ValidateRect(child, nullptr);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // Scrolling the client moves the children with it.
    RECT before{}, after{};
    GetWindowRect(child, &before);
    ScrollWindowEx(top, 0, -15, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE);
    GetWindowRect(child, &after);
    // A negative distance scrolls upwards; the strip uncovered by it becomes part of the update
    // region.
    EXPECT_EQ(after.top, before.top - 15);
    EXPECT_TRUE(GetUpdateRect(top, nullptr, FALSE));
}

}  // namespace
