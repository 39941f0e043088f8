// Messages: sent ones run the procedure at once; posted ones wait in the queue of the thread that owns
// the window. Timers run on the headless clock, which moves only when a test or host advances it.
// DefWindowProcW gives every window the default behaviour.
#include <algorithm>
#include <deque>

#include "user_internal.h"
#include "screen_gdi.h"

using namespace user;

namespace {

// One State, guarded by Lock(), holds the queues, timers, clock, key table and cursor. Posting
// stamps a message and files it under the receiving thread; PeekMessageW looks there first, then
// for a pending quit, a window to paint and a due timer. GetMessageW is that same search with
// removal, and DispatchMessageW passes the result to Deliver or to a timer procedure. Functions
// here close their own lock scope before calling window or timer procedures, since those may call
// back in and change the timers, queues and windows.
struct Queue {
    std::deque<MSG> posted;
    // A flag and not a queued message, so messages posted before or after the quit request can
    // still come out ahead of it.
    bool quit = false;
    int quitCode = 0;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    // The clock value at which it fires next. A timer stays in the list after firing, with this
    // moved on.
    DWORD due;
    // The thread that set it; that thread's message loop is the one that sees it.
    DWORD thread;
};

struct State {
    // Indexing creates a queue on first use, so no thread has to be registered.
    std::map<DWORD, Queue> queues;
    std::vector<Timer> timers;
    UINT_PTR nextTimerId = 0x7F00;
    DWORD clock = 0;
    // Bit 0x80 means the key is down, and bit 0x01 flips with each press.
    BYTE keys[256] = {};
    POINT cursor{0, 0};
    DWORD messagePos = 0;
    DWORD messageTime = 0;
    // Registered message numbers start at 0xC000, above the ranges for system and private window
    // messages.
    UINT nextMessage = 0xC000;
    HCURSOR currentCursor = nullptr;
};

State& S() {
    static State* s = new State();
    return *s;
}

// A depth and not a flag: a procedure may send again, and the inner return must not end the outer
// send.
thread_local int t_inSend = 0;

// A window filter also accepts the window's descendants. A range of 0 to 0 accepts every message.
bool Matches(const MSG& m, HWND filter, UINT lo, UINT hi) {
    if (filter && m.hwnd != filter && !IsDescendant(filter, m.hwnd)) return false;
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

bool InRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

// Records the clock and cursor at the moment the message is made, so a posted one keeps them
// however long it waits.
void Stamp(MSG& m) {
    m.time = S().clock;
    m.pt = S().cursor;
}

// A window of this thread that needs painting (and lies under the filter).
HWND FindPaint(HWND filter) {
    // Walks the window tree with its own stack and takes the lock afresh for each window.
    std::vector<HWND> stack = filter ? std::vector<HWND>{filter} : TopLevelWindows();
    while (!stack.empty()) {
        HWND h = stack.back();
        stack.pop_back();
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Window* w = Find(h);
        // Skipping a hidden window, or one of another thread, skips all its children too, since
        // they are pushed only further down.
        if (!w || !(w->style & WS_VISIBLE) || w->thread != CurrentThread()) continue;
        if (w->hasUpdate) return h;
        // Pushed in reverse so that the first child is popped first. A parent is tested before its
        // children.
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

// Picks the longest overdue timer of this thread under the filter; on a tie the one earlier in the
// list wins.
bool DueTimer(HWND filter, MSG& out, bool remove) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Timer* best = nullptr;
    for (Timer& t : S().timers) {
        if (t.thread != CurrentThread() || t.due > S().clock) continue;
        if (filter && t.hwnd != filter && !IsDescendant(filter, t.hwnd)) continue;
        if (!best || t.due < best->due) best = &t;
    }
    if (!best) return false;
    out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), S().clock, S().cursor};
    // Counted from now, not from the missed time: a 100 ms timer due at 200 and read at 350 is
    // next due at 450, and the missed ticks merge into one. A mere peek leaves it due.
    if (remove) best->due = S().clock + best->elapse;
    return true;
}

// Callers pass a copy, because the procedure may add or kill timers and so move the list's
// elements.
void DispatchTimer(const Timer& t) {
    MSG m{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), 0, {}};
    Stamp(m);
    // Going through DispatchMessageW means a timer procedure runs only if its timer still exists.
    DispatchMessageW(&m);
}

}  // namespace

namespace user {

DWORD Now() {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return S().clock;
}

// Time passes in steps to each timer's due time, so a timer of 100 ms fires ten times in a second.
void AdvanceClock(DWORD ms) {
    DWORD target;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        // Fixed once at the start, so time used up by the steps below is not added again.
        target = S().clock + ms;
    }
    // From 0, advancing 250 with a 100 ms timer fires it at 100 and 200 and leaves it due at 300.
    // The list is searched again on every pass, so a timer set by a callback can fire in the same
    // call. The count bounds the loop.
    for (int guardCount = 0; guardCount < 1000000; ++guardCount) {
        Timer next{};
        {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            Timer* best = nullptr;
            for (Timer& t : S().timers)
                if (t.due <= target && (!best || t.due < best->due)) best = &t;
            if (!best) break;
            // A timer that is already overdue fires at the present time; the clock is not set back
            // for it.
            if (best->due > S().clock) S().clock = best->due;
            // Rearmed before its procedure runs, so that a kill or a new interval made there has
            // the last word.
            best->due = S().clock + best->elapse;
            next = *best;
        }
        DispatchTimer(next);
    }
    std::lock_guard<std::recursive_mutex> guard(Lock());
    // The rest of the time, after the last timer that fired, still has to pass.
    S().clock = target;
}

// Fires what is due without moving the clock, optionally just for one window and its descendants,
// and returns how many timers it collected.
int RunDueTimers(HWND onlyFor) {
    std::vector<Timer> due;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        for (Timer& t : S().timers) {
            if (t.due > S().clock) continue;
            if (onlyFor && t.hwnd != onlyFor && !IsDescendant(onlyFor, t.hwnd)) continue;
            // Rearming here, during collection, means each timer fires at most once per call.
            t.due = S().clock + t.elapse;
            due.push_back(t);
        }
    }
    // Runs over the copies after the lock is released, since callbacks may change the real list.
    for (const Timer& t : due) DispatchTimer(t);
    return static_cast<int>(due.size());
}

void KillTimersOf(HWND h) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    std::erase_if(S().timers, [h](const Timer& t) { return t.hwnd == h; });
}

void SetKeyDown(int vk, bool down) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (vk < 0 || vk > 255) return;
    BYTE& k = S().keys[vk];
    // Must come before the down bit is set. A repeated down without an up between them is
    // auto-repeat and does not toggle again.
    if (down && !(k & 0x80)) k ^= 1;  // each press toggles
    k = static_cast<BYTE>(down ? (k | 0x80) : (k & ~0x80));
    // The common key is down while either side is: releasing left Shift with right Shift still
    // held leaves VK_SHIFT down.
    auto pair = [&](int left, int right, int both) {
        const bool any = (S().keys[left] & 0x80) || (S().keys[right] & 0x80);
        S().keys[both] = static_cast<BYTE>(any ? (S().keys[both] | 0x80) : (S().keys[both] & ~0x80));
    };
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) pair(VK_LSHIFT, VK_RSHIFT, VK_SHIFT);
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) pair(VK_LCONTROL, VK_RCONTROL, VK_CONTROL);
    if (vk == VK_LMENU || vk == VK_RMENU) pair(VK_LMENU, VK_RMENU, VK_MENU);
    // A press given by the common code is credited to the left key, so code that asks for a side
    // sees it too.
    if (vk == VK_SHIFT) S().keys[VK_LSHIFT] = static_cast<BYTE>(down ? 0x80 : 0);
    if (vk == VK_CONTROL) S().keys[VK_LCONTROL] = static_cast<BYTE>(down ? 0x80 : 0);
    if (vk == VK_MENU) S().keys[VK_LMENU] = static_cast<BYTE>(down ? 0x80 : 0);
}

bool KeyDown(int vk) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return vk >= 0 && vk < 256 && (S().keys[vk] & 0x80);
}

void SetMessagePos(POINT pt) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    S().cursor = pt;
    // Packs x into the low word and y into the high one. A coordinate of -1 is kept as 0xFFFF,
    // which reads back as -1 when taken as signed 16 bits.
    S().messagePos = static_cast<DWORD>(MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
}

}  // namespace user

// ---------------------------------------------------------------------------------------------------
// Sending.

WINPLAT_API LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (!lpPrevWndFunc) return 0;
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

WINPLAT_API LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        // Each handle is tested again just before delivery, because an earlier window's procedure
        // may have destroyed it.
        for (HWND h : TopLevelWindows())
            if (IsWindow(h)) Deliver(h, Msg, wParam, lParam);
        return 0;
    }
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Raised only around this delivery, so InSendMessage is true for as long as the procedure
    // runs.
    ++t_inSend;
    const LRESULT r = Deliver(hWnd, Msg, wParam, lParam);
    --t_inSend;
    return r;
}

WINPLAT_API LRESULT WINAPI SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT, UINT,
                                               PDWORD_PTR lpdwResult) {
    if (hWnd != HWND_BROADCAST && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Delivery happens on the spot, so the timeout and its flags play no part. The return value
    // says only that it was sent; the procedure's answer goes through the pointer.
    const LRESULT r = SendMessageW(hWnd, Msg, wParam, lParam);
    if (lpdwResult) *lpdwResult = static_cast<DWORD_PTR>(r);
    return 1;
}

WINPLAT_API BOOL WINAPI SendNotifyMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd != HWND_BROADCAST && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    SendMessageW(hWnd, Msg, wParam, lParam);
    return TRUE;
}

WINPLAT_API BOOL WINAPI SendMessageCallbackW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, SENDASYNCPROC cb,
                                             ULONG_PTR dwData) {
    if (hWnd != HWND_BROADCAST && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const LRESULT r = SendMessageW(hWnd, Msg, wParam, lParam);
    // The callback runs before this function returns. For a broadcast it is called once, with
    // result 0.
    if (cb) cb(hWnd, Msg, dwData, r);
    return TRUE;
}

WINPLAT_API long WINAPI BroadcastSystemMessageW(DWORD flags, LPDWORD, UINT Msg, WPARAM wParam, LPARAM lParam) {
    for (HWND h : TopLevelWindows()) {
        if (!IsWindow(h)) continue;
        // Posting takes precedence, and a posted message cannot answer a query.
        if (flags & BSF_POSTMESSAGE) {
            PostMessageW(h, Msg, wParam, lParam);
            continue;
        }
        const LRESULT r = SendMessageW(h, Msg, wParam, lParam);
        // The first refusal ends the broadcast, so windows later in the list never get the
        // message.
        if ((flags & BSF_QUERY) && r == BROADCAST_QUERY_DENY) return 0;
    }
    return 1;
}

WINPLAT_API BOOL WINAPI InSendMessage(void) { return t_inSend > 0; }
WINPLAT_API BOOL WINAPI ReplyMessage(LRESULT) { return FALSE; }

WINPLAT_API UINT WINAPI RegisterWindowMessageW(LPCWSTR lpString) {
    if (!lpString || !*lpString) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(Lock());
    std::u16string name = Text(lpString);
    // Names match without regard to case, but only ASCII letters are folded. The limit also keeps
    // the argument of tolower within its valid range.
    for (auto& c : name)
        if (c < 0x80) c = static_cast<char16_t>(std::tolower(c));
    auto& map = RegisteredMessages();
    auto it = map.find(name);
    // The same name gives the same number to every caller, which is how separate parts of a
    // program agree on a message.
    if (it != map.end()) return it->second;
    const UINT id = S().nextMessage++;
    map.emplace(name, id);
    return id;
}

// ---------------------------------------------------------------------------------------------------
// Posting and the queue.

WINPLAT_API BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    // Each top-level window gets a message of its own, in the queue of its own thread.
    if (hWnd == HWND_BROADCAST) {
        for (HWND h : TopLevelWindows()) PostMessageW(h, Msg, wParam, lParam);
        return TRUE;
    }
    std::lock_guard<std::recursive_mutex> guard(Lock());
    // Without a window, the message goes to the calling thread and carries a null handle.
    DWORD thread = CurrentThread();
    if (hWnd) {
        Window* w = FindOrFail(hWnd);
        if (!w) return FALSE;
        thread = w->thread;
    }
    MSG m{hWnd, Msg, wParam, lParam, 0, {}};
    Stamp(m);
    S().queues[thread].posted.push_back(m);
    return TRUE;
}

WINPLAT_API BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (idThread == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MSG m{nullptr, Msg, wParam, lParam, 0, {}};
    Stamp(m);
    // The queue is created if needed, so messages can be left for a thread before it first looks
    // for any.
    S().queues[idThread].posted.push_back(m);
    return TRUE;
}

WINPLAT_API void WINAPI PostQuitMessage(int nExitCode) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Queue& q = S().queues[CurrentThread()];
    // Calling this again before the loop sees it only replaces the exit code.
    q.quit = true;
    q.quitCode = nExitCode;
}

WINPLAT_API BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT lo, UINT hi, UINT wRemoveMsg) {
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool remove = (wRemoveMsg & PM_REMOVE) != 0;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        // Takes the oldest match, not simply the front, so messages outside the filter stay queued
        // in their order.
        Queue& q = S().queues[CurrentThread()];
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            if (!Matches(*it, hWnd, lo, hi)) continue;
            *lpMsg = *it;
            // The message is already copied out, and the loop ends here, so the invalid iterator
            // is not used again.
            if (remove) q.posted.erase(it);
            S().messagePos =
                static_cast<DWORD>(MAKELONG(static_cast<WORD>(lpMsg->pt.x), static_cast<WORD>(lpMsg->pt.y)));
            S().messageTime = lpMsg->time;
            return TRUE;
        }
        // Reached only when no posted message matches. The window filter does not hold a quit
        // back, but the message range can.
        if (q.quit && InRange(WM_QUIT, lo, hi)) {
            *lpMsg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, S().clock, S().cursor};
            if (remove) q.quit = false;
            return TRUE;
        }
    }
    if (InRange(WM_PAINT, lo, hi)) {
        // WM_PAINT is not removed even if asked: it comes back until the window's update mark is
        // cleared, which DispatchMessageW does at the latest.
        if (HWND p = FindPaint(hWnd)) {
            *lpMsg = MSG{p, WM_PAINT, 0, 0, 0, {}};
            Stamp(*lpMsg);
            return TRUE;
        }
    }
    // Timers come last, so posted messages and painting go ahead of them.
    if (InRange(WM_TIMER, lo, hi) && DueTimer(hWnd, *lpMsg, remove)) return TRUE;
    return FALSE;
}

WINPLAT_API BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT lo, UINT hi) {
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // Errors give -1, which is non-zero, so a loop that tests only for zero does not stop on
        // it.
        return -1;
    }
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    if (PeekMessageW(lpMsg, hWnd, lo, hi, PM_REMOVE)) return lpMsg->message == WM_QUIT ? FALSE : TRUE;
    // Nothing can arrive any more: the loop ends as if asked to quit.
    *lpMsg = MSG{nullptr, WM_QUIT, 0, 0, Now(), {}};
    return FALSE;
}

WINPLAT_API BOOL WINAPI WaitMessage(void) { return TRUE; }

WINPLAT_API LRESULT WINAPI DispatchMessageW(const MSG* m) {
    if (!m) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // For a timer message, a non-zero lParam is the timer procedure, which is called in place of
    // the window's.
    if (m->message == WM_TIMER && m->lParam) {
        // Only a timer this thread set may run its procedure.
        bool known = false;
        {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            for (const Timer& t : S().timers)
                if (t.hwnd == m->hwnd && t.id == m->wParam && reinterpret_cast<LPARAM>(t.proc) == m->lParam)
                    known = true;
        }
        // A timer killed after its message was read is dropped here without an error.
        if (!known) return 0;
        reinterpret_cast<TIMERPROC>(m->lParam)(m->hwnd, WM_TIMER, m->wParam, m->time);
        return 0;
    }
    // Thread messages have no window to go to; the loop that reads them has to handle them itself.
    if (!m->hwnd) return 0;
    if (!IsWindow(m->hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const LRESULT r = Deliver(m->hwnd, m->message, m->wParam, m->lParam);
    if (m->message == WM_PAINT) {
        // A procedure that does not validate would get WM_PAINT for ever.
        std::lock_guard<std::recursive_mutex> guard(Lock());
        // Looked up afresh, since the procedure may have destroyed its window while painting.
        if (Window* w = Find(m->hwnd)) w->hasUpdate = false;
    }
    return r;
}

// Makes characters from key-down messages for letters, digits, a few control keys and the number
// pad. Only Shift is considered, and only for letters.
WINPLAT_API BOOL WINAPI TranslateMessage(const MSG* m) {
    if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return FALSE;
    const UINT vk = static_cast<UINT>(m->wParam);
    WCHAR ch = 0;
    const bool shift = KeyDown(VK_SHIFT);
    // Letter key codes equal the capitals, and the small letter is 32 higher: 65 is 'A' and 97 is
    // 'a'. On the number pad, 0x65 gives '5'.
    if (vk >= 'A' && vk <= 'Z')
        ch = static_cast<WCHAR>(shift ? vk : vk + 32);
    else if (vk >= '0' && vk <= '9')
        ch = static_cast<WCHAR>(vk);
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_TAB || vk == VK_BACK || vk == VK_ESCAPE)
        ch = static_cast<WCHAR>(vk);
    else if (vk >= 0x60 && vk <= 0x69)
        ch = static_cast<WCHAR>('0' + vk - 0x60);
    if (!ch) return FALSE;
    // Goes to the back of the queue, so the key-down is dispatched first in a usual loop. A system
    // key yields WM_SYSCHAR.
    PostMessageW(m->hwnd, m->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, m->lParam);
    return TRUE;
}

WINPLAT_API int WINAPI TranslateAcceleratorW(HWND, HACCEL, LPMSG) { return 0; }

WINPLAT_API DWORD WINAPI GetMessagePos(void) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return S().messagePos;
}

WINPLAT_API LONG WINAPI GetMessageTime(void) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return static_cast<LONG>(S().messageTime);
}

// ---------------------------------------------------------------------------------------------------
// Timers.

WINPLAT_API UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (hWnd && !FindOrFail(hWnd)) return 0;
    // Besides matching the platform's limits, this keeps the interval above zero; otherwise
    // AdvanceClock would find the same timer due again without getting any further.
    uElapse = std::clamp<UINT>(uElapse, USER_TIMER_MINIMUM, 0x7FFFFFFF);
    UINT_PTR id = nIDEvent;
    if (!hWnd) {
        // A thread timer gets an id of its own unless it names one it already has.
        bool existing = false;
        for (const Timer& t : S().timers)
            if (!t.hwnd && t.id == nIDEvent && nIDEvent) existing = true;
        // The caller must keep the returned id, since the one passed in is replaced.
        if (!existing) id = S().nextTimerId++;
    }
    // Setting a timer that exists changes it in place and starts its interval anew.
    for (Timer& t : S().timers)
        if (t.hwnd == hWnd && t.id == id) {
            t.elapse = uElapse;
            t.proc = lpTimerFunc;
            t.due = S().clock + uElapse;
            // A window timer may have id 0, but a result of 0 means failure, so 1 is returned for
            // it. The timer itself keeps id 0 in its messages and for KillTimer.
            return hWnd ? (id ? id : 1) : id;
        }
    S().timers.push_back(Timer{hWnd, id, uElapse, lpTimerFunc, S().clock + uElapse, CurrentThread()});
    return hWnd ? (id ? id : 1) : id;
}

WINPLAT_API BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    auto& timers = S().timers;
    const size_t before = timers.size();
    std::erase_if(timers, [&](const Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
    // Its WM_TIMER messages already queued go too.
    for (auto& [thread, q] : S().queues)
        std::erase_if(q.posted,
                      [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == hWnd && m.wParam == uIDEvent; });
    // The unchanged size shows that nothing was removed; the queues are swept in either case.
    if (timers.size() == before) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------------
// Keyboard and mouse state.

WINPLAT_API SHORT WINAPI GetKeyState(int nVirtKey) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (nVirtKey < 0 || nVirtKey > 255) return 0;
    const BYTE k = S().keys[nVirtKey];
    // The down state is the sign bit, so callers can test for a negative value. The lowest bit is
    // the toggle.
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

WINPLAT_API SHORT WINAPI GetAsyncKeyState(int vKey) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (vKey < 0 || vKey > 255) return 0;
    // Reads the same table as GetKeyState but leaves the toggle out.
    return static_cast<SHORT>((S().keys[vKey] & 0x80) ? 0x8000 : 0);
}

WINPLAT_API BOOL WINAPI GetKeyboardState(PBYTE lpKeyState) {
    if (!lpKeyState) return FALSE;
    std::lock_guard<std::recursive_mutex> guard(Lock());
    std::copy(std::begin(S().keys), std::end(S().keys), lpKeyState);
    return TRUE;
}

WINPLAT_API BOOL WINAPI SetKeyboardState(LPBYTE lpKeyState) {
    if (!lpKeyState) return FALSE;
    std::lock_guard<std::recursive_mutex> guard(Lock());
    // Needs 256 readable bytes. They are taken as given: the common and the left and right
    // modifier entries are not brought into line as SetKeyDown does.
    std::copy(lpKeyState, lpKeyState + 256, S().keys);
    return TRUE;
}

WINPLAT_API BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
    if (!lpPoint) return FALSE;
    std::lock_guard<std::recursive_mutex> guard(Lock());
    *lpPoint = S().cursor;
    return TRUE;
}

WINPLAT_API BOOL WINAPI SetCursorPos(int X, int Y) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    S().cursor = POINT{X, Y};
    return TRUE;
}

WINPLAT_API UINT WINAPI GetDoubleClickTime(void) { return 500; }
WINPLAT_API BOOL WINAPI MessageBeep(UINT) { return TRUE; }

WINPLAT_API HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    HCURSOR old = S().currentCursor;
    S().currentCursor = hCursor;
    return old;
}

WINPLAT_API HCURSOR WINAPI GetCursor(void) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return S().currentCursor;
}

WINPLAT_API int WINAPI ShowCursor(BOOL bShow) {
    // Starts at 0, so the first hide returns -1, and it takes as many shows to undo a number of
    // hides.
    static int count = 0;
    std::lock_guard<std::recursive_mutex> guard(Lock());
    count += bShow ? 1 : -1;
    return count;
}

// ---------------------------------------------------------------------------------------------------
// The default procedure.

namespace {

// A top-level window gives null, so forwarding stops there and does not go on to an owner.
HWND ParentForForward(HWND h) { return (Style(h) & WS_CHILD) ? Parent(h) : nullptr; }

}  // namespace

WINPLAT_API LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    switch (Msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            std::lock_guard<std::recursive_mutex> guard(Lock());
            Window* w = Find(hWnd);
            if (!w) return FALSE;
            // A name can be a small resource number in place of a pointer and must not be read as
            // text then.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = Text(cs->lpszName);
            // Returning FALSE here would tell the creating code to give up on the window.
            return TRUE;
        }
        case WM_SETTEXT: {
            {
                std::lock_guard<std::recursive_mutex> guard(Lock());
                Window* w = Find(hWnd);
                if (!w) return FALSE;
                w->text = Text(reinterpret_cast<LPCWSTR>(lParam));
            }
            // Done after the lock scope so that the new text is painted.
            InvalidateRect(hWnd, nullptr, TRUE);
            return TRUE;
        }
        case WM_GETTEXT: {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            Window* w = Find(hWnd);
            if (!w) return 0;
            return CopyText(w->text, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
        }
        case WM_GETTEXTLENGTH: {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            Window* w = Find(hWnd);
            return w ? static_cast<LRESULT>(w->text.size()) : 0;
        }
        case WM_CLOSE: DestroyWindow(hWnd); return 0;
        case WM_SYSCOMMAND:
            // The low four bits of the command are for the system's own use and have to be masked
            // off before comparing.
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageW(hWnd, WM_CLOSE, 0, 0);
            return 0;
        case WM_ERASEBKGND: {
            HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(hWnd, GCLP_HBRBACKGROUND));
            // With no class brush nothing is painted, and 0 reports that the background was not
            // erased.
            if (!brush) return 0;
            // A class may store a system colour number plus one in place of a brush. COLOR_WINDOW
            // is 5 and stored as 6, so one is taken off again; the added one keeps colour 0 apart
            // from no brush.
            if (reinterpret_cast<ULONG_PTR>(brush) <= COLOR_MENUBAR + 1)
                brush = GetSysColorBrush(static_cast<int>(reinterpret_cast<ULONG_PTR>(brush)) - 1);
            RECT r = ClientRectOf(hWnd);
            FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps{};
            // The begin and end pair is what clears the update region, even though nothing is
            // drawn.
            BeginPaint(hWnd, &ps);
            EndPaint(hWnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT: return 0;
        // WM_MOVE and WM_SIZE come from here, so a procedure that handles this message without
        // passing it on does not get them.
        case WM_WINDOWPOSCHANGED: {
            auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            if (!pos) return 0;
            if (!(pos->flags & SWP_NOMOVE)) {
                POINT o = ClientOrigin(hWnd);
                // A child's position is given relative to its parent's client area: origins at
                // (130, 90) and (100, 50) give (30, 40). Other windows report screen coordinates.
                if (HWND p = ParentForForward(hWnd)) {
                    POINT po = ClientOrigin(p);
                    o.x -= po.x;
                    o.y -= po.y;
                }
                SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
            }
            if (!(pos->flags & SWP_NOSIZE)) {
                RECT c = ClientRectOf(hWnd);
                // The client rectangle starts at 0, 0, so its right and bottom are the width and
                // height.
                SendMessageW(hWnd, WM_SIZE,
                             IsIconic(hWnd)   ? SIZE_MINIMIZED
                             : IsZoomed(hWnd) ? SIZE_MAXIMIZED
                                              : SIZE_RESTORED,
                             MAKELPARAM(c.right, c.bottom));
            }
            return 0;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hWnd)) {
                HWND focus = GetFocus();
                // Focus already on a control inside the window is left there; otherwise the window
                // takes it itself.
                if (!focus || (focus != hWnd && !IsChild(hWnd, focus))) SetFocus(hWnd);
            }
            return 0;
        case WM_NCACTIVATE: return TRUE;
        case WM_MOUSEACTIVATE: return 1;  // MA_ACTIVATE
        case WM_NOTIFYFORMAT: return 2;   // NFR_UNICODE
        case WM_SETREDRAW: {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            if (Window* w = Find(hWnd)) w->redraw = wParam != 0;
            return 0;
        }
        case WM_GETICON: {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            Window* w = Find(hWnd);
            return w ? reinterpret_cast<LRESULT>(wParam ? w->iconBig : w->iconSmall) : 0;
        }
        case WM_SETICON: {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            Window* w = Find(hWnd);
            if (!w) return 0;
            // A reference, so the lines below exchange the chosen icon and return the former one
            // to the caller.
            HICON& slot = wParam ? w->iconBig : w->iconSmall;
            HICON old = slot;
            slot = reinterpret_cast<HICON>(lParam);
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_NCHITTEST: {
            // The coordinates are signed, since screen positions can be negative.
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            RECT wr{};
            GetWindowRect(hWnd, &wr);
            if (!PtInRect(&wr, pt)) return HTNOWHERE;
            POINT c = pt;
            ScreenToClient(hWnd, &c);
            RECT cr = ClientRectOf(hWnd);
            if (PtInRect(&cr, c)) return HTCLIENT;
            // WS_CAPTION consists of two bits, and one of them alone means just a border, hence
            // the full comparison. The title bar lies above the client area: with a height of 20
            // it covers y from -20 to -1.
            if ((Style(hWnd) & WS_CAPTION) == WS_CAPTION && c.y < 0 && c.y >= -GetSystemMetrics(SM_CYCAPTION))
                return HTCAPTION;
            return HTBORDER;
        }
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            // Edit and list controls get the window colour and the rest the button face. The text
            // background and the returned brush must agree, or text would stand in boxes of
            // another colour.
            const bool window = Msg == WM_CTLCOLOREDIT || Msg == WM_CTLCOLORLISTBOX;
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
        }
        case WM_KEYDOWN:
            if (wParam == VK_F1) {
                // The F1 key becomes a help request that names this window and the cursor
                // position.
                HELPINFO hi{sizeof(HELPINFO), HELPINFO_WINDOW, static_cast<int>(Id(hWnd)), hWnd, 0, {}};
                GetCursorPos(&hi.MousePos);
                SendMessageW(hWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
            }
            return 0;
        case WM_HELP:
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            // Passed from child to parent until some procedure handles it or a window that is not
            // a child is reached.
            if (HWND p = ParentForForward(hWnd)) return SendMessageW(p, Msg, wParam, lParam);
            return 0;
        case WM_CONTEXTMENU:
            if (HWND p = ParentForForward(hWnd)) return SendMessageW(p, Msg, wParam, lParam);
            return 0;
        case WM_RBUTTONUP: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Button messages use client coordinates, but WM_CONTEXTMENU expects screen
            // coordinates.
            ClientToScreen(hWnd, &pt);
            SendMessageW(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(pt.x, pt.y));
            return 0;
        }
        case WM_CANCELMODE:
            // Capture held by another window is left alone.
            if (GetCapture() == hWnd) ReleaseCapture();
            return 0;
        case WM_GETMINMAXINFO:
        case WM_NCCALCSIZE:
        case WM_SETCURSOR:
        case WM_GETDLGCODE:
        case WM_QUERYUISTATE:
        default: return 0;
    }
}
