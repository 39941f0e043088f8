// Scroll bars: the standard bars of a window (SB_HORZ, SB_VERT) and the SCROLLBAR control (SB_CTL), with
// the same range, page and position rules.
#include <algorithm>

#include "controls.h"
#include "win/strings.h"

using namespace user;

namespace {

// Keeps scroll state in the Window record and turns input on scroll-bar controls into messages for
// their parent. Range, page and position changes meet in SetInfo, which updates and clamps the
// state under the shared lock, then shows or hides a standard bar and repaints after its guard has
// ended. For SB_CTL the public setters send SBM_ messages, which ScrollBarProc answers from the
// horizontal state, whatever the control's direction. Keys and clicks do not move the position
// here; the parent has to set it in answer to WM_HSCROLL or WM_VSCROLL.
ScrollState* Bar(Window& w, int bar) {
    switch (bar) {
        case SB_HORZ: return &w.hscroll;
        case SB_VERT: return &w.vscroll;
        case SB_CTL: return &w.hscroll;  // a scroll-bar control keeps its one bar here
        default: return nullptr;
    }
}

// The highest position still leaves a full page in view: with range 0 to 99 and page 10 it is 99 -
// 9 = 90. Pages 0 and 1 both allow s.max itself. The result is never below s.min, which std::clamp
// in Clamp relies on.
int MaxPos(const ScrollState& s) {
    const int span = s.page ? static_cast<int>(s.page) - 1 : 0;
    return std::max(s.min, s.max - span);
}

// The page is cut first because MaxPos depends on it: range 0 to 99 with page 200 becomes page
// 100, which leaves 0 as the only position.
void Clamp(ScrollState& s) {
    if (s.page > static_cast<UINT>(s.max - s.min + 1)) s.page = static_cast<UINT>(std::max(0, s.max - s.min + 1));
    s.pos = std::clamp(s.pos, s.min, MaxPos(s));
}

bool Vertical(HWND h) { return (Style(h) & SBS_VERT) != 0; }

// Returns the position after clamping, which can differ from the one asked for. Failure gives 0,
// which is also a valid position.
int SetInfo(HWND h, int bar, const SCROLLINFO* si, BOOL redraw) {
    // The size 4 bytes shorter is the structure without its last member, nTrackPos, which is not
    // read here.
    if (!si || (si->cbSize != sizeof(SCROLLINFO) && si->cbSize != sizeof(SCROLLINFO) - 4)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int pos = 0;
    bool showChange = false, show = false;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Window* w = FindOrFail(h);
        if (!w) return 0;
        ScrollState* s = Bar(*w, bar);
        if (!s) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (si->fMask & SIF_RANGE) {
            s->min = si->nMin;
            // A maximum below the minimum collapses to a range of one value: 10 to 5 becomes 10 to
            // 10.
            s->max = std::max(si->nMin, si->nMax);
        }
        if (si->fMask & SIF_PAGE) s->page = si->nPage;
        if (si->fMask & SIF_POS) s->pos = si->nPos;
        // Needed even when the position was not set, since a new range or page can strand the old
        // one: position 90 moves to 40 when the range shrinks to 0 to 49 with page 10.
        Clamp(*s);
        pos = s->pos;
        if (bar != SB_CTL) {
            // A window's bar shows only while there is something to scroll, unless it stays disabled.
            const bool needed = s->max - s->min + 1 > static_cast<int>(s->page) && s->max > s->min;
            show = needed || (si->fMask & SIF_DISABLENOSCROLL);
            const DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
            showChange = ((w->style & bit) != 0) != show;
        }
    }
    // Runs outside the guarded block because ShowScrollBar sends WM_SIZE, and the window procedure
    // should not run under a lock taken here.
    if (showChange) ShowScrollBar(h, bar, show);
    if (redraw) InvalidateRect(h, nullptr, TRUE);
    return pos;
}

}  // namespace

// The control gets a message instead of a direct state change, so its own window procedure decides
// what happens.
WINPLAT_API int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
    if (nBar == SB_CTL)
        return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)));
    return SetInfo(hwnd, nBar, lpsi, redraw);
}

WINPLAT_API BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO si) {
    // SBM_GETPOS comes through here by way of GetScrollPos and ends in SBM_GETSCROLLINFO, which
    // reads the state directly, so the chain stops there.
    if (nBar == SB_CTL && IsClass(hwnd, u"ScrollBar"))
        return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(si)));
    if (!si) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    ScrollState* s = Bar(*w, nBar);
    if (!s) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (si->fMask & SIF_RANGE) {
        si->nMin = s->min;
        si->nMax = s->max;
    }
    if (si->fMask & SIF_PAGE) si->nPage = s->page;
    if (si->fMask & SIF_POS) si->nPos = s->pos;
    if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s->trackPos;
    return TRUE;
}

WINPLAT_API int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
    SCROLLINFO old{sizeof old, SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(hWnd, nBar, &old);
    // Only SIF_POS is set, so the zero range and page in this structure are ignored.
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, nPos, 0};
    SetScrollInfo(hWnd, nBar, &si, bRedraw);
    // The old position was read before the change; it stays 0 if that read failed.
    return old.nPos;
}

WINPLAT_API int WINAPI GetScrollPos(HWND hWnd, int nBar) {
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hWnd, nBar, &si) ? si.nPos : 0;
}

WINPLAT_API BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
    SCROLLINFO si{sizeof si, SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    SetScrollInfo(hWnd, nBar, &si, bRedraw);
    // SetScrollInfo returns a position, which cannot signal success, so the result only says
    // whether the window exists.
    return IsWindow(hWnd);
}

WINPLAT_API BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hWnd, nBar, &si)) return FALSE;
    if (lpMinPos) *lpMinPos = si.nMin;
    if (lpMaxPos) *lpMaxPos = si.nMax;
    return TRUE;
}

// For SB_CTL the control window itself is shown or hidden. For standard bars the style bits change
// first and the frame is then recalculated.
WINPLAT_API BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
    if (wBar == SB_CTL) {
        ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Window* w = FindOrFail(hWnd);
        if (!w) return FALSE;
        DWORD bits = 0;
        if (wBar == SB_HORZ || wBar == SB_BOTH) bits |= WS_HSCROLL;
        if (wBar == SB_VERT || wBar == SB_BOTH) bits |= WS_VSCROLL;
        if (!bits) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const DWORD before = w->style;
        w->style = bShow ? (w->style | bits) : (w->style & ~bits);
        // With no change there is no WM_SIZE. This also ends the loop when a WM_SIZE handler sets
        // scroll information again and the bar already has the right state.
        if (before == w->style) return TRUE;
    }
    // The client area changes with the frame.
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RECT c = ClientRectOf(hWnd);
    // The outer size stays the same, so the window is told its new client size here and can lay
    // itself out again.
    SendMessageW(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
    return TRUE;
}

WINPLAT_API BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
    if (wSBflags == SB_CTL) return static_cast<BOOL>(SendMessageW(hWnd, SBM_ENABLE_ARROWS, wArrows, 0));
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    if (!w) return FALSE;
    if (wSBflags == SB_HORZ || wSBflags == SB_BOTH) w->hscroll.disabled = wArrows;
    if (wSBflags == SB_VERT || wSBflags == SB_BOTH) w->vscroll.disabled = wArrows;
    return TRUE;
}

namespace user {

namespace {

// The bar's handle goes along as lParam so that a parent with several bars can tell them apart.
// Without a parent nothing is sent.
void Scroll(HWND h, UINT code, int pos = 0) {
    HWND parent = GetParent(h);
    if (!parent) return;
    SendMessageW(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(h));
}

void PaintBar(HWND h) {
    PaintScope paint(h);
    HDC dc = paint.dc();
    if (!dc) return;
    RECT r = ClientRectOf(h);
    ScrollState s;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        // The state is copied under the lock so that the drawing below works on one consistent set
        // of values without holding it.
        if (Window* w = Find(h)) s = w->hscroll;
    }
    const bool vert = Vertical(h);
    // Each arrow takes at most half the bar so the two cannot overlap: a vertical bar 20 high gets
    // two arrows of 10 and no track.
    const int arrow = vert ? std::min<int>(GetSystemMetrics(SM_CYVSCROLL), r.bottom / 2)
                           : std::min<int>(GetSystemMetrics(SM_CXHSCROLL), r.right / 2);
    const UINT inactive = IsWindowEnabled(h) ? 0 : DFCS_INACTIVE;
    RECT a = vert ? RECT{0, 0, r.right, arrow} : RECT{0, 0, arrow, r.bottom};
    RECT b = vert ? RECT{0, r.bottom - arrow, r.right, r.bottom} : RECT{r.right - arrow, 0, r.right, r.bottom};
    RECT track = vert ? RECT{0, arrow, r.right, r.bottom - arrow} : RECT{arrow, 0, r.right - arrow, r.bottom};
    HBRUSH brush = ControlColor(h, dc, WM_CTLCOLORSCROLLBAR);
    FillRect(dc, &track, brush ? brush : GetSysColorBrush(COLOR_SCROLLBAR));
    DrawFrameControl(dc, &a, DFC_SCROLL, (vert ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
    DrawFrameControl(dc, &b, DFC_SCROLL, (vert ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
    const int length = vert ? track.bottom - track.top : track.right - track.left;
    const int range = s.max - s.min + 1;
    // Past this point the range is a valid divisor and length is at least 8, as the clamp of the
    // thumb to 8..length requires. A disabled bar shows no thumb.
    if (range <= 0 || !IsWindowEnabled(h) || length < 8) return;
    // The thumb covers the page's share of the track: track 100, range 0 to 99 and page 10 give a
    // thumb of 10 and a travel of 90.
    int thumb = s.page ? MulDiv(length, static_cast<int>(s.page), range) : GetSystemMetrics(SM_CXHTHUMB);
    thumb = std::clamp(thumb, 8, length);
    const int travel = length - thumb;
    const int span = MaxPos(s) - s.min;
    // Scaling by the reachable span, not the whole range, brings the thumb to the very end at the
    // last position: with the numbers above, position 45 gives offset 45 and position 90 gives 90.
    // A span of 0 must not reach MulDiv as a divisor.
    const int offset = span > 0 ? MulDiv(travel, s.pos - s.min, span) : 0;
    RECT t = vert ? RECT{0, track.top + offset, r.right, track.top + offset + thumb}
                  : RECT{track.left + offset, 0, track.left + offset + thumb, r.bottom};
    FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
}

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case SBM_SETPOS: {
            SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, static_cast<int>(wp), 0};
            SCROLLINFO old{sizeof old, SIF_POS, 0, 0, 0, 0, 0};
            SendMessageW(h, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&old));
            SetInfo(h, SB_CTL, &si, static_cast<BOOL>(lp));
            return old.nPos;
        }
        case SBM_GETPOS: return GetScrollPos(h, SB_CTL);
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW: {
            SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(wp), static_cast<int>(lp), 0, 0, 0};
            // Read before SetInfo, because the new range may clamp the position and the caller
            // gets the previous one.
            const int before = GetScrollPos(h, SB_CTL);
            SetInfo(h, SB_CTL, &si, msg == SBM_SETRANGEREDRAW);
            return before;
        }
        case SBM_GETRANGE: {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            Window* w = Find(h);
            if (!w) return 0;
            if (wp) *reinterpret_cast<int*>(wp) = w->hscroll.min;
            if (lp) *reinterpret_cast<int*>(lp) = w->hscroll.max;
            return 0;
        }
        case SBM_SETSCROLLINFO:
            // Calls SetInfo directly: SetScrollInfo with SB_CTL would send this same message again
            // without end.
            return SetInfo(h, SB_CTL, reinterpret_cast<const SCROLLINFO*>(lp), static_cast<BOOL>(wp));
        case SBM_GETSCROLLINFO: {
            auto* si = reinterpret_cast<SCROLLINFO*>(lp);
            if (!si) return FALSE;
            std::lock_guard<std::recursive_mutex> guard(Lock());
            Window* w = Find(h);
            if (!w) return FALSE;
            if (si->fMask & SIF_RANGE) {
                si->nMin = w->hscroll.min;
                si->nMax = w->hscroll.max;
            }
            if (si->fMask & SIF_PAGE) si->nPage = w->hscroll.page;
            if (si->fMask & SIF_POS) si->nPos = w->hscroll.pos;
            if (si->fMask & SIF_TRACKPOS) si->nTrackPos = w->hscroll.trackPos;
            return TRUE;
        }
        case SBM_ENABLE_ARROWS: {
            std::lock_guard<std::recursive_mutex> guard(Lock());
            if (Window* w = Find(h)) w->hscroll.disabled = static_cast<UINT>(wp);
            return TRUE;
        }
        // Keeps a dialog from using the arrow keys to move the focus, so they arrive below as
        // WM_KEYDOWN.
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_KEYDOWN:
            switch (wp) {
                case VK_LEFT:
                case VK_UP: Scroll(h, SB_LINEUP); break;
                case VK_RIGHT:
                case VK_DOWN: Scroll(h, SB_LINEDOWN); break;
                case VK_PRIOR: Scroll(h, SB_PAGEUP); break;
                case VK_NEXT: Scroll(h, SB_PAGEDOWN); break;
                case VK_HOME: Scroll(h, SB_TOP); break;
                case VK_END: Scroll(h, SB_BOTTOM); break;
                default: return 0;
            }
            // Each recognised key ends with SB_ENDSCROLL; other keys have returned before this and
            // send nothing.
            Scroll(h, SB_ENDSCROLL);
            return 0;
        case WM_LBUTTONDOWN: {
            const RECT r = ClientRectOf(h);
            const int at = Vertical(h) ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp);
            const int length = Vertical(h) ? r.bottom : r.right;
            const int arrow = Vertical(h) ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL);
            // On a bar 134 long with arrows of 17, clicks at 0 to 16 go a line up and from 117 a
            // line down; 17 to 66 pages up and 67 to 116 pages down. The middle of the bar
            // decides, not the thumb.
            if (at < arrow)
                Scroll(h, SB_LINEUP);
            else if (at >= length - arrow)
                Scroll(h, SB_LINEDOWN);
            else
                Scroll(h, at < length / 2 ? SB_PAGEUP : SB_PAGEDOWN);
            Scroll(h, SB_ENDSCROLL);
            return 0;
        }
        // PaintBar draws a disabled bar with inactive arrows and no thumb, so the look must be
        // renewed.
        case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: PaintBar(h); return 0;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace user
