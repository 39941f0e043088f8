// Window geometry, visibility, enabling, focus and activation, with the messages each change sends.
#include <algorithm>

#include "user_internal.h"

using namespace user;

namespace {

// Stored rectangles of child windows are relative to the parent's client area, those of other
// windows to the screen. A child at 10,20 whose parent's client area starts at 100,130 is
// therefore reported at 110,150. An unknown window gives an empty rectangle.
RECT WindowRectOnScreen(HWND h) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = Find(h);
    if (!w) return RECT{};
    RECT r = w->rect;
    if ((w->style & WS_CHILD) && w->parent) {
        POINT o = ClientOrigin(w->parent);
        OffsetRect(&r, o.x, o.y);
    }
    return r;
}

// Declared ahead because SetWindowPos uses it before its definition.
bool SiblingsOf(HWND h, std::vector<HWND>*& out);

}  // namespace

WINPLAT_API BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    if (!FindOrFail(hWnd) || !lpRect) return FALSE;
    *lpRect = WindowRectOnScreen(hWnd);
    return TRUE;
}

WINPLAT_API BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w || !lpRect) return FALSE;
    // The client size is the outer size less the frame insets. A window 20 high with 30 of top
    // inset would come out at -10, so both sizes are held at zero or more.
    const LONG cx = w->rect.right - w->rect.left - w->inset.left - w->inset.right;
    const LONG cy = w->rect.bottom - w->rect.top - w->inset.top - w->inset.bottom;
    *lpRect = RECT{0, 0, std::max<LONG>(cx, 0), std::max<LONG>(cy, 0)};
    return TRUE;
}

WINPLAT_API BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* p) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w || !p) return FALSE;
    p->flags = 0;
    // The state is read from the style bits, with minimised tested first.
    p->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                 : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                            : SW_SHOWNORMAL;
    p->ptMinPosition = POINT{-1, -1};
    p->ptMaxPosition = POINT{-1, -1};
    // ShowWindow changes only style bits when it minimises or maximises, so the stored rectangle
    // is not replaced by that.
    p->rcNormalPosition = w->rect;
    return TRUE;
}

// Shifts points from one window's client coordinates to another's; a null handle stands for the
// screen. With origins 100,50 and 30,20 the shift is 70,30, so the point 5,5 becomes 75,35.
WINPLAT_API int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
    if ((hWndFrom && !FindOrFail(hWndFrom)) || (hWndTo && !FindOrFail(hWndTo))) return 0;
    const POINT from = hWndFrom ? ClientOrigin(hWndFrom) : POINT{0, 0};
    const POINT to = hWndTo ? ClientOrigin(hWndTo) : POINT{0, 0};
    const LONG dx = from.x - to.x, dy = from.y - to.y;
    for (UINT i = 0; lpPoints && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    // A shift of 0,0 returns 0, just as a failure does. Clearing the last error lets the caller
    // tell them apart.
    SetLastError(ERROR_SUCCESS);
    // The horizontal shift is in the low word and the vertical one in the high word, each cut to
    // 16 bits; callers read them back as signed shorts.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

WINPLAT_API BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT p) {
    if (!FindOrFail(hWnd) || !p) return FALSE;
    const POINT o = ClientOrigin(hWnd);
    p->x += o.x;
    p->y += o.y;
    return TRUE;
}

WINPLAT_API BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT p) {
    if (!FindOrFail(hWnd) || !p) return FALSE;
    const POINT o = ClientOrigin(hWnd);
    p->x -= o.x;
    p->y -= o.y;
    return TRUE;
}

// Turns a wanted client rectangle into the window rectangle around it. With a frame of 8 on the
// left, right and bottom and 30 on top, 0,0,200,100 becomes -8,-30,208,108.
WINPLAT_API BOOL WINAPI AdjustWindowRectEx(LPRECT r, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
    if (!r) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECT f = FrameFor(dwStyle, dwExStyle, bMenu != FALSE);
    r->left -= f.left;
    r->top -= f.top;
    r->right += f.right;
    r->bottom += f.bottom;
    return TRUE;
}

WINPLAT_API BOOL WINAPI AdjustWindowRect(LPRECT r, DWORD dwStyle, BOOL bMenu) {
    return AdjustWindowRectEx(r, dwStyle, bMenu, 0);
}

// The central path for moving, sizing, restacking, showing and hiding; MoveWindow, ShowWindow,
// BringWindowToTop and the deferred calls all use it. It lets the window amend the request,
// applies it under the lock, then reports the outcome and invalidates what has to be repainted.
WINPLAT_API BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
    // A copy of the request that the window procedure may edit during WM_WINDOWPOSCHANGING; the
    // position, size, order and flags applied later come from it.
    WINDOWPOS pos{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
    RECT before{};
    bool wasVisible = false;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Window* w = FindOrFail(hWnd);
        if (!w) return FALSE;
        before = w->rect;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        // The ignored values are replaced by the current ones, so the rectangle can be assigned in
        // one go below whichever flags are set, and the handler sees real numbers.
        if (uFlags & SWP_NOMOVE) {
            pos.x = before.left;
            pos.y = before.top;
        }
        if (uFlags & SWP_NOSIZE) {
            pos.cx = before.right - before.left;
            pos.cy = before.bottom - before.top;
        }
    }
    // The lock is released before this call because the window procedure can run any code,
    // including calls that change or destroy this window.
    if (!(uFlags & SWP_NOSENDCHANGING)) Deliver(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        // Looked up again because the handler may have destroyed the window; the pointer from the
        // first block must not be reused.
        Window* w = Find(hWnd);
        if (!w) return FALSE;
        // A negative width or height is stored as zero.
        w->rect = RECT{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
        if (!(pos.flags & SWP_NOZORDER)) {
            std::vector<HWND>* sib = nullptr;
            if (SiblingsOf(hWnd, sib)) {
                HWND after = pos.hwndInsertAfter;
                // Taken out before the new place is searched for, since erasing invalidates
                // iterators and the window must not be listed twice.
                std::erase(*sib, hWnd);
                if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
                if (after == HWND_NOTOPMOST) w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
                // The front of the list is the top of the stacking order.
                if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
                    sib->insert(sib->begin(), hWnd);
                } else if (after == HWND_BOTTOM) {
                    sib->push_back(hWnd);
                } else {
                    auto it = std::find(sib->begin(), sib->end(), after);
                    // Inserts just below the given sibling: moving C after A in A, B, C first
                    // leaves A, B and then gives A, C, B. A handle that is not among the siblings
                    // puts the window on top.
                    sib->insert(it == sib->end() ? sib->begin() : it + 1, hWnd);
                }
            }
        }
        if (pos.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
        if (pos.flags & SWP_HIDEWINDOW) w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
    if (pos.flags & SWP_FRAMECHANGED) {
        SetFrame(hWnd);
        RECT r = WindowRectOnScreen(hWnd);
        Deliver(hWnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&r));
    }
    const bool moved = pos.x != before.left || pos.y != before.top;
    const bool sized = pos.cx != before.right - before.left || pos.cy != before.bottom - before.top;
    // The flags are corrected to what really happened, so a WM_WINDOWPOSCHANGED handler can rely
    // on them. Moving a window to where it already is reports both SWP_NOMOVE and SWP_NOSIZE.
    if (!moved) pos.flags |= SWP_NOMOVE;
    if (!sized) pos.flags |= SWP_NOSIZE;
    Deliver(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (!(uFlags & SWP_NOREDRAW)) {
        const bool visibleNow = IsWindowVisible(hWnd);
        if (visibleNow && (moved || sized || !wasVisible || (uFlags & SWP_FRAMECHANGED)))
            InvalidateRect(hWnd, nullptr, TRUE);
        HWND parent = GetAncestor(hWnd, GA_PARENT);
        // A child that moves or shrinks uncovers part of its parent, which then has to paint that
        // area.
        if ((moved || sized || wasVisible != visibleNow) && (Style(hWnd) & WS_CHILD) && IsWindow(parent))
            InvalidateRect(parent, nullptr, TRUE);
    }
    return TRUE;
}

namespace {

// Points out at the list that holds this window's stacking order: the parent's children for a
// child window, otherwise the top-level list. It points into shared data, so the caller must hold
// the lock for as long as it uses the list.
bool SiblingsOf(HWND h, std::vector<HWND>*& out) {
    Window* w = Find(h);
    if (!w) return false;
    if ((w->style & WS_CHILD) && Find(w->parent)) {
        out = &Find(w->parent)->children;
        return true;
    }
    out = &TopLevelList();
    return true;
}

}  // namespace

WINPLAT_API BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

namespace {
// The object behind an HDWP. BeginDeferWindowPos allocates it, and either EndDeferWindowPos or a
// failing DeferWindowPos frees it.
struct DeferList {
    std::vector<WINDOWPOS> moves;
};
}  // namespace

WINPLAT_API HDWP WINAPI BeginDeferWindowPos(int nNumWindows) {
    // The count is only checked for being negative; the list grows as needed, so a low estimate
    // does no harm.
    if (nNumWindows < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return reinterpret_cast<HDWP>(new DeferList());
}

WINPLAT_API HDWP WINAPI DeferWindowPos(HDWP info, HWND hWnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    if (!info) {
        SetLastError(ERROR_INVALID_DWP_HANDLE);
        return nullptr;
    }
    auto* list = reinterpret_cast<DeferList*>(info);
    if (!IsWindow(hWnd)) {
        // An invalid window ends the whole batch: the list is freed here, so the caller must drop
        // the old handle and not pass it to EndDeferWindowPos.
        delete list;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    list->moves.push_back(WINDOWPOS{hWnd, after, x, y, cx, cy, flags});
    return info;
}

WINPLAT_API BOOL WINAPI EndDeferWindowPos(HDWP info) {
    if (!info) {
        SetLastError(ERROR_INVALID_DWP_HANDLE);
        return FALSE;
    }
    auto* list = reinterpret_cast<DeferList*>(info);
    // The moves run one by one in the order they were added, each sending its own messages.
    // Results are ignored, so a window destroyed on the way does not stop the rest.
    for (const WINDOWPOS& p : list->moves) SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags);
    delete list;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------------
// Visibility and enabling.

WINPLAT_API BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    bool wasVisible = false, child = false;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Window* w = FindOrFail(hWnd);
        if (!w) return FALSE;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        child = (w->style & WS_CHILD) != 0;
        // Only the state bits change here. Minimised and maximised exclude each other, so setting
        // one clears the other.
        switch (nCmdShow) {
            case SW_MINIMIZE:
            case SW_SHOWMINIMIZED:
            case SW_SHOWMINNOACTIVE: w->style = (w->style | WS_MINIMIZE) & ~static_cast<DWORD>(WS_MAXIMIZE); break;
            case SW_SHOWMAXIMIZED: w->style = (w->style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE); break;
            case SW_RESTORE:
            case SW_SHOWNORMAL: w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE); break;
            default: break;
        }
    }
    if (nCmdShow == SW_HIDE) {
        if (!wasVisible) return FALSE;
        Deliver(hWnd, WM_SHOWWINDOW, FALSE, 0);
        // The zeros are not used as a position or size, because SWP_NOMOVE and SWP_NOSIZE make
        // SetWindowPos fill in the current values.
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        HWND focus = GetFocus();
        if (focus && (focus == hWnd || IsChild(hWnd, focus))) {
            // A hidden window cannot keep the focus: it goes to the parent, or nowhere for a top-level window.
            SetFocus(child ? GetAncestor(hWnd, GA_PARENT) : nullptr);
        }
        // A hidden top-level window also gives up activation, to its owner if that is visible and
        // enabled, otherwise to no window.
        if (!child && GetActiveWindow() == hWnd) {
            HWND owner = GetWindow(hWnd, GW_OWNER);
            SetActiveWindow(IsWindowVisible(owner) && IsWindowEnabled(owner) ? owner : nullptr);
        }
        return TRUE;
    }
    // A window that is already visible gets no second WM_SHOWWINDOW.
    if (!wasVisible) {
        Deliver(hWnd, WM_SHOWWINDOW, TRUE, 0);
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const bool activate = nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE && nCmdShow != SW_SHOWMINNOACTIVE &&
                          nCmdShow != SW_MINIMIZE;
    // IsWindow is asked again because the messages sent above may have destroyed the window. Child
    // windows are never activated from here.
    if (!child && activate && IsWindow(hWnd) && GetActiveWindow() != hWnd) SetActiveWindow(hWnd);
    // The result is the earlier visibility, not success: showing a hidden window returns FALSE.
    return wasVisible ? TRUE : FALSE;
}

WINPLAT_API BOOL WINAPI IsWindowVisible(HWND hWnd) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = Find(hWnd);
    if (!w) return FALSE;
    // Each window up the chain of parents must have WS_VISIBLE, so a button with the bit set
    // inside a hidden panel counts as invisible. The walk stops after the first window that is not
    // a child.
    for (; w; w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr)
        if (!(w->style & WS_VISIBLE)) return FALSE;
    return TRUE;
}

WINPLAT_API BOOL WINAPI IsIconic(HWND hWnd) { return (Style(hWnd) & WS_MINIMIZE) ? TRUE : FALSE; }
WINPLAT_API BOOL WINAPI IsZoomed(HWND hWnd) { return (Style(hWnd) & WS_MAXIMIZE) ? TRUE : FALSE; }

// Returns whether the window was disabled before the call, so FALSE is also the normal answer when
// disabling an enabled window.
WINPLAT_API BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    bool wasDisabled = false;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Window* w = FindOrFail(hWnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // Nothing to change means no message and no repaint. Enabling an enabled window compares
        // false with !TRUE, finds them equal and returns FALSE.
        if (wasDisabled == !bEnable) return wasDisabled;
        if (bEnable)
            w->style &= ~static_cast<DWORD>(WS_DISABLED);
        else
            w->style |= WS_DISABLED;
    }
    if (!bEnable) {
        HWND focus = GetFocus();
        // Keyboard input must not stay in a disabled window or its children. This waits until the
        // lock is released because SetFocus sends messages.
        if (focus && (focus == hWnd || IsChild(hWnd, focus))) SetFocus(nullptr);
    }
    Deliver(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    InvalidateRect(hWnd, nullptr, TRUE);
    return wasDisabled;
}

WINPLAT_API BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = Find(hWnd);
    // Looks at the window's own bit only; SetFocus walks up the parents itself.
    return w && !(w->style & WS_DISABLED);
}

// ---------------------------------------------------------------------------------------------------
// Focus and activation: one focus and one active window for the process.

WINPLAT_API HWND WINAPI GetFocus(void) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return FocusRef();
}

WINPLAT_API HWND WINAPI GetActiveWindow(void) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return ActiveRef();
}

// Switches activation in a fixed order: the shared handle changes first, then the old window is
// told, a focus outside the new window is dropped, and the new window is raised and told. Messages
// go out without the lock. Returns the previously active window.
WINPLAT_API HWND WINAPI SetActiveWindow(HWND hWnd) {
    if (hWnd && !FindOrFail(hWnd)) return nullptr;
    // Only top-level windows are active, so a child stands for its root.
    if (hWnd) hWnd = GetAncestor(hWnd, GA_ROOT);
    HWND old = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        old = ActiveRef();
        // Activating the active window sends nothing, which also stops handlers that activate it
        // again from looping.
        if (old == hWnd) return old;
        ActiveRef() = hWnd;
    }
    if (IsWindow(old)) {
        Deliver(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(hWnd));
        // The high word of the parameter tells whether the window is minimised.
        Deliver(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(hWnd));
    }
    HWND focus = GetFocus();
    if (focus && (!hWnd || (focus != hWnd && !IsChild(hWnd, focus)))) {
        {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            // Cleared before WM_KILLFOCUS goes out, so a handler that calls GetFocus no longer
            // sees the old window.
            FocusRef() = nullptr;
        }
        if (IsWindow(focus)) Deliver(focus, WM_KILLFOCUS, 0, 0);
    }
    // The handlers called above may have destroyed the new window, so it is checked once more
    // before it is put in the list.
    if (hWnd && IsWindow(hWnd)) {
        {
            // The newly active window comes to the top of the top-level windows.
            std::lock_guard<std::recursive_mutex> guard(Lock());
            auto& list = TopLevelList();
            std::erase(list, hWnd);
            list.insert(list.begin(), hWnd);
        }
        Deliver(hWnd, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
        Deliver(hWnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(hWnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
    }
    return old;
}

// Moves the keyboard focus and returns the window that had it. Null takes the focus away from
// every window. A null result can also mean a refusal or that nothing had the focus.
WINPLAT_API HWND WINAPI SetFocus(HWND hWnd) {
    if (hWnd && !FindOrFail(hWnd)) return nullptr;
    if (hWnd) {
        // A disabled window, or one inside a disabled parent, takes no keyboard input.
        for (HWND a = hWnd; a; a = (Style(a) & WS_CHILD) ? Parent(a) : nullptr)
            if (!IsWindowEnabled(a)) return nullptr;
        HWND root = GetAncestor(hWnd, GA_ROOT);
        // Activation comes first: SetActiveWindow already clears a focus outside the new root and
        // sends its WM_KILLFOCUS, so that window is not told a second time below.
        if (GetActiveWindow() != root) SetActiveWindow(root);
    }
    HWND old = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        old = FocusRef();
        if (old == hWnd) return old;
        FocusRef() = hWnd;
    }
    if (IsWindow(old)) Deliver(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus elsewhere; WM_SETFOCUS is sent only if
    // this window still holds it.
    if (hWnd && GetFocus() == hWnd) Deliver(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

WINPLAT_API BOOL WINAPI SetForegroundWindow(HWND hWnd) {
    if (!FindOrFail(hWnd)) return FALSE;
    // The result is not passed on because it is the previously active window, which may well be
    // null on success.
    SetActiveWindow(hWnd);
    return TRUE;
}

// The foreground window and the active window are one and the same here.
WINPLAT_API HWND WINAPI GetForegroundWindow(void) { return GetActiveWindow(); }

WINPLAT_API BOOL WINAPI BringWindowToTop(HWND hWnd) {
    // Only changes the stacking order; activation is left as it was.
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

WINPLAT_API HWND WINAPI SetCapture(HWND hWnd) {
    if (hWnd && !FindOrFail(hWnd)) return nullptr;
    HWND old = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        old = CaptureRef();
        CaptureRef() = hWnd;
    }
    // Sent after the handle has changed and the lock is released, so the loser sees the new owner
    // in GetCapture. Capturing again for the same window sends nothing.
    if (old && old != hWnd && IsWindow(old)) Deliver(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return old;
}

WINPLAT_API HWND WINAPI GetCapture(void) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return CaptureRef();
}

WINPLAT_API BOOL WINAPI ReleaseCapture(void) {
    HWND old = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        old = CaptureRef();
        CaptureRef() = nullptr;
    }
    // The capture is already cleared at this point, so a handler may call SetCapture again without
    // this call undoing it.
    if (IsWindow(old)) Deliver(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

WINPLAT_API BOOL WINAPI LockWindowUpdate(HWND) { return TRUE; }
