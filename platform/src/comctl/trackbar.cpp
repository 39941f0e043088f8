// TRACKBAR_CLASS: a thumb on a channel over a range, with ticks, a selection range, line and page steps by
// key and by clicks on the channel, dragging the thumb, and WM_HSCROLL / WM_VSCROLL (TB_* codes) to the
// parent for each move.
#include <algorithm>
#include <set>

#include "comctl_internal.h"

using namespace user;

namespace comctl {
namespace {

// Odd on purpose of the arithmetic in Layout: 11 / 2 is 5, so the thumb covers five pixels on each
// side of the pixel that stands for its value.
constexpr int kThumbWidth = 11;  // along the channel
constexpr int kMargin = 8;       // from each end of the control to the ends of the thumb's travel
constexpr int kChannel = 4;      // thickness of the channel
constexpr int kTick = 4;         // length of a tick mark

// Range and SetPos keep min <= pos <= max, and the layout relies on it. The struct is also copied
// as a scratch value in Paint, which moves pos in the copy to ask Layout where another value would
// lie.
struct TrackBar : Control {
    int min = 0, max = 100, pos = 0;
    int line = 1;
    // Read it through PageOf, which resolves the -1. TBM_SETPAGESIZE stores nothing below 0, so
    // once a size is set that message cannot bring the automatic page back.
    int page = -1;  // -1: a fifth of the range
    int freq = 1;
    // Ticks placed one by one with TBM_SETTIC. A range change leaves them here; TickPositions
    // skips those outside the current range, so they show again if the range widens.
    std::set<int> tics;
    // Equal ends mean that no selection is drawn. The values are kept in order but not held to the
    // range; Paint clamps them when it draws.
    int selStart = 0, selEnd = 0;
    bool dragging = false;
};

// The class check comes first so that the state of some other kind of window is never read as a
// TrackBar. Callers fetch the pointer again after sending messages, since a handler may have
// destroyed the control.
TrackBar* Of(HWND h) { return IsClass(h, TRACKBAR_CLASSW) ? State<TrackBar>(h) : nullptr; }
bool Vertical(HWND h) { return (Style(h) & TBS_VERT) != 0; }
// The default for 0..100 is 20; for 0..3 the division gives 0 and the page becomes 1. A page
// explicitly set to 0 stays 0.
int PageOf(const TrackBar& t) { return t.page >= 0 ? t.page : std::max(1, (t.max - t.min) / 5); }

// Both rectangles are in client coordinates and already turned for a vertical bar. The two numbers
// are measured across the channel in either orientation, which is what the tick drawing needs.
struct Geometry {
    RECT channel;
    RECT thumb;
    int across;  // where the thumb starts across the channel
    int thumbLength;
};

// Horizontal layout first; a vertical bar is the same turned.
Geometry Layout(HWND h, const TrackBar& t) {
    const RECT c = ClientRectOf(h);
    const bool vert = Vertical(h);
    const int along = vert ? c.bottom : c.right;
    const int cross = vert ? c.right : c.bottom;
    const DWORD style = Style(h);
    // Leaves room for a tick and a two-pixel gap on both sides: 30 pixels across give 30 - 12 =
    // 18. The clamp keeps the thumb between 8 and 21 however thin or thick the control is.
    const int thumbLength = std::clamp(cross - 2 * (kTick + 2), 8, 21);
    int across = 0;
    if (style & (TBS_BOTH | TBS_NOTICKS))
        across = (cross - thumbLength) / 2;
    else if (style & TBS_TOP)
        across = cross - thumbLength - 2;  // ticks above (left): the thumb sits low
    else
        across = 2;
    across = std::max(0, across);
    // These are the pixels of the thumb's centre at min and at max. A control 200 long gives 8 and
    // 191; one too short for both margins collapses the travel to the first pixel instead of
    // running backwards.
    const int first = kMargin, last = std::max(first, along - kMargin - 1);
    const int span = t.max - t.min;
    // The product is taken in 64 bits because a wide range times the travel can exceed an int. In
    // a control 200 long, position 50 of 0..100 lands at 8 + 50 * 183 / 100 = 99. An empty range
    // would divide by zero, so it pins the thumb to the start.
    const int at =
        span > 0 ? first + static_cast<int>(static_cast<long long>(t.pos - t.min) * (last - first) / span) : first;
    const int mid = across + thumbLength / 2;
    // The channel reaches half a thumb beyond the travel at both ends, so the thumb at min or max
    // ends flush with it: 3 to 197 in a control 200 long.
    RECT channel{first - kThumbWidth / 2, mid - kChannel / 2, last + kThumbWidth / 2 + 1,
                 mid - kChannel / 2 + kChannel};
    RECT thumb{at - kThumbWidth / 2, across, at - kThumbWidth / 2 + kThumbWidth, across + thumbLength};
    if (vert) {
        // Swapping x with y in each corner turns the horizontal result into the vertical one, with
        // the minimum at the top.
        channel = RECT{channel.top, channel.left, channel.bottom, channel.right};
        thumb = RECT{thumb.top, thumb.left, thumb.bottom, thumb.right};
    }
    return Geometry{channel, thumb, across, thumbLength};
}

// The position under a point on the channel's axis.
int PositionAt(HWND h, const TrackBar& t, POINT pt) {
    const RECT c = ClientRectOf(h);
    const int along = Vertical(h) ? c.bottom : c.right;
    // The inverse of the mapping in Layout. Here the travel is at least one pixel, since its
    // length is a divisor below.
    const int first = kMargin, last = std::max(first + 1, along - kMargin - 1);
    const int v = Vertical(h) ? pt.y : pt.x;
    const long long span = t.max - t.min;
    // Doubling both sides and adding the travel length rounds to the nearest value. With travel
    // 8..191 over 0..100, a point at 99 gives (91 * 100 * 2 + 183) / 366 = 50, the value Layout
    // draws there.
    const long long p =
        t.min + ((static_cast<long long>(v - first) * span * 2 + (last - first)) / (2 * (last - first)));
    // While the mouse is captured, points beyond the ends of the control arrive too; they count as
    // min or max.
    return static_cast<int>(std::clamp<long long>(p, t.min, t.max));
}

void Scroll(HWND h, UINT code, int pos) {
    HWND parent = GetParent(h);
    if (!parent) return;
    // The two thumb codes carry the position, cut to 16 bits: 70000 arrives as 4464. For the other
    // codes the word is zero, so a parent has to ask with TBM_GETPOS, which also gives the full
    // value.
    const WORD high = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? static_cast<WORD>(pos) : 0;
    SendMessageW(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, high), reinterpret_cast<LPARAM>(h));
}

// Changes the state without telling the parent, so a TBM_SETPOS from the program raises no scroll
// message. Moves made by the user send theirs separately through Scroll.
void SetPos(HWND h, int pos, bool redraw) {
    TrackBar* t = Of(h);
    if (!t) return;
    const int next = std::clamp(pos, t->min, std::max(t->min, t->max));
    if (next == t->pos) return;
    t->pos = next;
    if (redraw) InvalidateRect(h, nullptr, TRUE);
}

// A move the person made: the new position, then the code and the end of the move.
void UserMove(HWND h, UINT code, int pos) {
    // Callers pass the raw sum of position and step, which may lie past an end; SetPos clamps it.
    // The parent is told even when the position stays put, as with an arrow key at the end of the
    // range.
    SetPos(h, pos, true);
    TrackBar* t = Of(h);
    if (!t) return;
    Scroll(h, code, t->pos);
    Scroll(h, TB_ENDTRACK, t->pos);
}

// A max below min collapses the range to min. The position is pulled inside at once, because
// Layout does not clamp it; the selection and the single ticks are left as they were.
void Range(HWND h, int min, int max, bool redraw) {
    TrackBar* t = Of(h);
    if (!t) return;
    t->min = min;
    t->max = std::max(min, max);
    t->pos = std::clamp(t->pos, t->min, t->max);
    if (redraw) InvalidateRect(h, nullptr, TRUE);
}

// Paint and TBM_GETNUMTICS share this list, so the count matches what is drawn. It is not sorted:
// 0..10 with automatic ticks at a frequency of 3 and a single tick at 5 gives 0, 3, 6, 9, 5, 10.
std::vector<int> TickPositions(HWND h, const TrackBar& t) {
    std::vector<int> out;
    if (Style(h) & TBS_NOTICKS) return out;
    out.push_back(t.min);
    if ((Style(h) & TBS_AUTOTICKS) && t.freq > 0)
        for (long long v = static_cast<long long>(t.min) + t.freq; v < t.max; v += t.freq)
            out.push_back(static_cast<int>(v));
    // Values at either end are left out because the ends are added separately, and values that an
    // automatic tick already covers are dropped, so none is counted twice.
    for (int v : t.tics)
        if (v > t.min && v < t.max && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    // A range of one value has a single tick, already added as the minimum.
    if (t.max != t.min) out.push_back(t.max);
    return out;
}

void Paint(HWND h) {
    PaintScope paint(h);
    HDC dc = paint.dc();
    TrackBar* t = Of(h);
    if (!dc || !t) return;
    RECT c = ClientRectOf(h);
    HBRUSH back = ControlColor(h, dc, WM_CTLCOLORSTATIC);
    // WM_ERASEBKGND does nothing for this class, so the whole background has to be filled here.
    // The parent may supply the brush; the button face colour stands in when there is none.
    FillRect(dc, &c, back ? back : GetSysColorBrush(COLOR_BTNFACE));
    const Geometry g = Layout(h, *t);
    RECT channel = g.channel;
    FillRect(dc, &channel, GetSysColorBrush(COLOR_WINDOW));
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
    const bool vert = Vertical(h);
    const DWORD style = Style(h);
    if ((style & TBS_ENABLESELRANGE) && t->selEnd > t->selStart) {
        // A copy, so that trying out other positions does not disturb the real one. Using Layout
        // for both ends keeps the band aligned with where the thumb would stand.
        TrackBar s = *t;
        s.pos = std::clamp(t->selStart, t->min, t->max);
        const RECT a = Layout(h, s).thumb;
        s.pos = std::clamp(t->selEnd, t->min, t->max);
        const RECT b = Layout(h, s).thumb;
        // The band runs from thumb centre to thumb centre and stays one pixel inside the channel
        // on its long sides, clear of the sunken edge.
        RECT sel = vert ? RECT{channel.left + 1, (a.top + a.bottom) / 2, channel.right - 1, (b.top + b.bottom) / 2}
                        : RECT{(a.left + a.right) / 2, channel.top + 1, (b.left + b.right) / 2, channel.bottom - 1};
        FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    // Ticks on the side (or sides) the style names.
    HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
    for (int v : TickPositions(h, *t)) {
        TrackBar s = *t;
        s.pos = v;
        // A tick goes at the centre of the thumb laid out for its value, so thumb and tick line up
        // exactly when the position is reached.
        const RECT th = Layout(h, s).thumb;
        const int mid = vert ? (th.top + th.bottom) / 2 : (th.left + th.right) / 2;
        auto mark = [&](int from) {
            RECT m = vert ? RECT{from, mid, from + kTick, mid + 1} : RECT{mid, from, mid + 1, from + kTick};
            FillRect(dc, &m, ink);
        };
        // Both marks stop one pixel short of the thumb: lo covers the kTick pixels before that
        // gap, hi starts just after the gap on the far side.
        const int lo = g.across - kTick - 1, hi = g.across + g.thumbLength + 1;
        if ((style & TBS_BOTH) || (style & TBS_TOP)) mark(lo);
        if ((style & TBS_BOTH) || !(style & TBS_TOP)) mark(hi);
    }
    // Drawn after the channel, selection and ticks so that it covers them.
    if (!(style & TBS_NOTHUMB)) {
        RECT th = g.thumb;
        FillRect(dc, &th, GetSysColorBrush(t->dragging ? COLOR_3DLIGHT : COLOR_BTNFACE));
        DrawEdge(dc, &th, EDGE_RAISED, BF_RECT);
    }
    if (GetFocus() == h) {
        RECT f = c;
        DrawFocusRect(dc, &f);
    }
}

}  // namespace

LRESULT CALLBACK TrackBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: State<TrackBar>(h); return 0;
        case TBM_GETPOS: {
            TrackBar* t = Of(h);
            return t ? t->pos : 0;
        }
        case TBM_GETRANGEMIN: {
            TrackBar* t = Of(h);
            return t ? t->min : 0;
        }
        case TBM_GETRANGEMAX: {
            TrackBar* t = Of(h);
            return t ? t->max : 0;
        }
        case TBM_SETPOS: SetPos(h, static_cast<int>(lp), wp != 0); return 0;
        // The casts through short keep the sign of each half, so a low word of 0xFFFB means -5.
        // Ends that do not fit in 16 bits need the two separate messages below.
        case TBM_SETRANGE: Range(h, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)), wp != 0); return 0;
        case TBM_SETRANGEMIN:
        case TBM_SETRANGEMAX: {
            TrackBar* t = Of(h);
            if (!t) return 0;
            // Moving one end past the other takes the other along: with 0..100, a new minimum of
            // 150 gives 150..150, and a new maximum of -10 gives -10..-10.
            if (msg == TBM_SETRANGEMIN)
                Range(h, static_cast<int>(lp), std::max(t->max, static_cast<int>(lp)), wp != 0);
            else
                Range(h, std::min(t->min, static_cast<int>(lp)), static_cast<int>(lp), wp != 0);
            return 0;
        }
        case TBM_SETTICFREQ: {
            TrackBar* t = Of(h);
            if (t) t->freq = std::max(1, static_cast<int>(wp));
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case TBM_SETTIC: {
            TrackBar* t = Of(h);
            const int v = static_cast<int>(lp);
            if (!t || v < t->min || v > t->max) return FALSE;
            t->tics.insert(v);
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        case TBM_CLEARTICS: {
            TrackBar* t = Of(h);
            if (t) t->tics.clear();
            if (wp) InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case TBM_GETNUMTICS: {
            TrackBar* t = Of(h);
            return t ? static_cast<LRESULT>(TickPositions(h, *t).size()) : 0;
        }
        case TBM_SETPAGESIZE:
        case TBM_SETLINESIZE: {
            TrackBar* t = Of(h);
            if (!t) return 0;
            int& field = msg == TBM_SETPAGESIZE ? t->page : t->line;
            // Taken before the store below, and through PageOf, so the caller gets the page in
            // effect, such as 20, and not the -1 marker.
            const int before = msg == TBM_SETPAGESIZE ? PageOf(*t) : t->line;
            field = std::max(0, static_cast<int>(lp));
            return before;
        }
        case TBM_GETPAGESIZE: {
            TrackBar* t = Of(h);
            return t ? PageOf(*t) : 0;
        }
        case TBM_GETLINESIZE: {
            TrackBar* t = Of(h);
            return t ? t->line : 0;
        }
        case TBM_GETTHUMBRECT:
        case TBM_GETCHANNELRECT: {
            TrackBar* t = Of(h);
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!t || !r) return 0;
            const Geometry g = Layout(h, *t);
            *r = msg == TBM_GETTHUMBRECT ? g.thumb : g.channel;
            return 0;
        }
        case TBM_SETSEL:
        case TBM_SETSELSTART:
        case TBM_SETSELEND: {
            TrackBar* t = Of(h);
            if (!t) return 0;
            if (msg == TBM_SETSEL)
                t->selStart = static_cast<short>(LOWORD(lp)), t->selEnd = static_cast<short>(HIWORD(lp));
            else
                (msg == TBM_SETSELSTART ? t->selStart : t->selEnd) = static_cast<int>(lp);
            // Keeps start <= end, which the drawing test in Paint depends on: a start of 60 with
            // an end of 20 is stored as 20..60.
            if (t->selEnd < t->selStart) std::swap(t->selStart, t->selEnd);
            if (wp) InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case TBM_GETSELSTART:
        case TBM_GETSELEND: {
            TrackBar* t = Of(h);
            return t ? (msg == TBM_GETSELSTART ? t->selStart : t->selEnd) : 0;
        }
        case TBM_CLEARSEL: {
            TrackBar* t = Of(h);
            if (t) t->selStart = t->selEnd = 0;
            if (wp) InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        // Without this a dialog would use the arrow keys to move the focus between controls, and
        // they would not reach WM_KEYDOWN.
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_KEYDOWN: {
            TrackBar* t = Of(h);
            if (!t) return 0;
            // Left and up go towards the minimum unless TBS_DOWNISLEFT turns the vertical keys round.
            const bool flip = (Style(h) & TBS_DOWNISLEFT) != 0;
            switch (wp) {
                case VK_LEFT: UserMove(h, TB_LINEUP, t->pos - t->line); break;
                case VK_RIGHT: UserMove(h, TB_LINEDOWN, t->pos + t->line); break;
                case VK_UP:
                    flip ? UserMove(h, TB_LINEDOWN, t->pos + t->line) : UserMove(h, TB_LINEUP, t->pos - t->line);
                    break;
                case VK_DOWN:
                    flip ? UserMove(h, TB_LINEUP, t->pos - t->line) : UserMove(h, TB_LINEDOWN, t->pos + t->line);
                    break;
                case VK_PRIOR: UserMove(h, TB_PAGEUP, t->pos - PageOf(*t)); break;
                case VK_NEXT: UserMove(h, TB_PAGEDOWN, t->pos + PageOf(*t)); break;
                case VK_HOME: UserMove(h, TB_TOP, t->min); break;
                case VK_END: UserMove(h, TB_BOTTOM, t->max); break;
                default: return DefWindowProcW(h, msg, wp, lp);
            }
            return 0;
        }
        case WM_LBUTTONDOWN: {
            TrackBar* t = Of(h);
            if (!t || !IsWindowEnabled(h)) return 0;
            if (GetFocus() != h) SetFocus(h);
            const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            const Geometry g = Layout(h, *t);
            if (PtInRect(&g.thumb, pt)) {
                t->dragging = true;
                // Capture keeps the moves and the button release coming here when the pointer
                // leaves the control. Nothing is sent to the parent until the value changes or the
                // drag ends.
                SetCapture(h);
                InvalidateRect(h, nullptr, TRUE);
                return 0;
            }
            // A click beside the thumb moves one page towards the click.
            const bool before = Vertical(h) ? pt.y < g.thumb.top : pt.x < g.thumb.left;
            // One full page per press, wherever the click fell: from 50 with a page of 20, a click
            // at 55 goes to 70.
            UserMove(h, before ? TB_PAGEUP : TB_PAGEDOWN, before ? t->pos - PageOf(*t) : t->pos + PageOf(*t));
            return 0;
        }
        case WM_MOUSEMOVE: {
            TrackBar* t = Of(h);
            if (!t || !t->dragging) return 0;
            const int at = PositionAt(h, *t, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            // Several pixels can map to one value; the parent hears only of a change in value, not
            // of each mouse move.
            if (at != t->pos) {
                SetPos(h, at, true);
                Scroll(h, TB_THUMBTRACK, at);
            }
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED: {
            TrackBar* t = Of(h);
            if (!t || !t->dragging) return 0;
            // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED back into this case.
            // The nested call then finds no drag and returns, so the closing codes go out once.
            // Losing the capture in another way ends the drag the same way, at the current
            // position.
            t->dragging = false;
            if (msg == WM_LBUTTONUP) ReleaseCapture();
            InvalidateRect(h, nullptr, TRUE);
            if ((t = Of(h))) {
                Scroll(h, TB_THUMBPOSITION, t->pos);
                Scroll(h, TB_ENDTRACK, t->pos);
            }
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
        // Claims the erase as done, since Paint covers the whole client area; erasing first would
        // only add flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: Paint(h); return 0;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

// As a person drags the thumb: the thumb follows to the value, then is let go there.
bool MoveTrackBar(HWND h, int position) {
    TrackBar* t = Of(h);
    // A value outside the range is refused instead of clamped, and nothing is sent to the parent.
    if (!t || position < t->min || position > t->max) return false;
    if (GetFocus() != h) SetFocus(h);
    t->dragging = true;
    // When the thumb is already there no tracking code is sent, but the two closing codes below
    // still are.
    if (position != t->pos) {
        SetPos(h, position, true);
        Scroll(h, TB_THUMBTRACK, position);
    }
    if (!(t = Of(h))) return false;
    t->dragging = false;
    InvalidateRect(h, nullptr, TRUE);
    Scroll(h, TB_THUMBPOSITION, position);
    Scroll(h, TB_ENDTRACK, position);
    // The parent may have moved the thumb or destroyed the control while handling the codes, so
    // success is judged by the state afterwards.
    return (t = Of(h)) && t->pos == position;
}

}  // namespace comctl
