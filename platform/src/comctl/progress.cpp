// PROGRESS_CLASS: a bar over a range, set, moved by a delta or stepped (starting over past the end),
// in blocks or smooth (PBS_SMOOTH), across or upwards (PBS_VERTICAL), in the bar and back colours asked.
#include <algorithm>

#include "comctl_internal.h"

using namespace user;

namespace comctl {
namespace {

// Holds one progress bar's state per window and turns PBM_ messages into changes to it.
// ProgressProc takes each message, looks the state up through Of, and routes position changes to
// MoveTo and range changes to SetRange, while stepping does its own wrapping. Setters don't draw:
// they invalidate the window, and Paint later works the bar out from the stored fields. Everything
// relies on low <= pos <= high, which SetRange, MoveTo and the stepping code each restore before
// they return.
struct Progress : Control {
    int low = 0, high = 100, pos = 0, step = 10;
    COLORREF bar = CLR_DEFAULT, back = CLR_DEFAULT;
};

// The class is checked before the state is read, so a handle of another class gives null, and
// callers answer a default for that.
Progress* Of(HWND h) { return IsClass(h, PROGRESS_CLASSW) ? State<Progress>(h) : nullptr; }

// Moves to the position (clamped) and answers the one before.
LRESULT MoveTo(HWND h, long long pos) {
    Progress* p = Of(h);
    if (!p) return 0;
    const int before = p->pos;
    // The position arrives in 64 bits, so a sum too large for an int is clamped rather than
    // wrapped. In 0..100, position 90 moved by 20 is stored as 100 and 90 is answered.
    p->pos = static_cast<int>(std::clamp<long long>(pos, p->low, p->high));
    if (p->pos != before) InvalidateRect(h, nullptr, TRUE);
    return before;
}

LRESULT SetRange(HWND h, int low, int high) {
    Progress* p = Of(h);
    if (!p) return 0;
    // The old limits are packed as two 16-bit halves, so a limit of 70000 comes back as 4464;
    // PBM_GETRANGE gives the full values.
    const LRESULT before = MAKELONG(static_cast<WORD>(p->low), static_cast<WORD>(p->high));
    p->low = low;
    // std::clamp needs low <= high, so a reversed range collapses: 10 to 5 becomes 10 to 10.
    p->high = std::max(low, high);
    p->pos = std::clamp(p->pos, p->low, p->high);
    InvalidateRect(h, nullptr, TRUE);
    return before;
}

void Paint(HWND h) {
    PaintScope paint(h);
    HDC dc = paint.dc();
    Progress* p = Of(h);
    if (!dc || !p) return;
    RECT r = ClientRectOf(h);
    HBRUSH back = ColorBrush(p->back, COLOR_BTNFACE);
    // WM_ERASEBKGND paints nothing here, so the whole client area has to be filled before the bar.
    FillRect(dc, &r, back);
    DeleteObject(back);
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    InflateRect(&r, -1, -1);
    const bool vert = (Style(h) & PBS_VERTICAL) != 0;
    const int length = vert ? r.bottom - r.top : r.right - r.left;
    if (length <= 0 || p->high == p->low) return;  // an empty range shows no bar
    const long long span = static_cast<long long>(p->high) - p->low;
    // The product is taken in 64 bits so wide ranges don't overflow. Position 25 in 0..100 over
    // 200 pixels fills 50.
    const int filled = static_cast<int>((static_cast<long long>(p->pos) - p->low) * length / span);
    HBRUSH bar = ColorBrush(p->bar, COLOR_HIGHLIGHT);
    if (Style(h) & PBS_SMOOTH) {
        RECT f =
            vert ? RECT{r.left, r.bottom - filled, r.right, r.bottom} : RECT{r.left, r.top, r.left + filled, r.bottom};
        FillRect(dc, &f, bar);
    } else {
        // Blocks two thirds as long as the bar is thick, two pixels apart; a block shows once its start is reached.
        const int thick = vert ? r.right - r.left : r.bottom - r.top;
        // A thickness of 15 gives blocks of 10 that start 12 apart, so 25 filled pixels show
        // three, at 0, 12 and 24. The minimum of 2 keeps very thin bars visible.
        const int block = std::max(2, thick * 2 / 3), gap = 2;
        for (int at = 0; at < filled; at += block + gap) {
            const int end = std::min(at + block, length);
            RECT f = vert ? RECT{r.left, r.bottom - end, r.right, r.bottom - at}
                          : RECT{r.left + at, r.top, r.left + end, r.bottom};
            FillRect(dc, &f, bar);
        }
    }
    DeleteObject(bar);
}

}  // namespace

LRESULT CALLBACK ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: State<Progress>(h); return 0;
        // The casts through short keep the sign, so a word of 0xFFFF is a limit of -1.
        case PBM_SETRANGE: return SetRange(h, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        case PBM_SETRANGE32: return SetRange(h, static_cast<int>(wp), static_cast<int>(lp));
        case PBM_GETRANGE: {
            Progress* p = Of(h);
            if (!p) return 0;
            if (auto* range = reinterpret_cast<PBRANGE*>(lp)) *range = PBRANGE{p->low, p->high};
            return wp ? p->low : p->high;
        }
        case PBM_SETPOS: return MoveTo(h, static_cast<int>(wp));
        case PBM_DELTAPOS: {
            Progress* p = Of(h);
            return p ? MoveTo(h, static_cast<long long>(p->pos) + static_cast<int>(wp)) : 0;
        }
        case PBM_GETPOS: {
            Progress* p = Of(h);
            return p ? p->pos : 0;
        }
        case PBM_SETSTEP: {
            Progress* p = Of(h);
            if (!p) return 0;
            const int before = p->step;
            p->step = static_cast<int>(wp);
            return before;
        }
        case PBM_GETSTEP: {
            Progress* p = Of(h);
            return p ? p->step : 0;
        }
        case PBM_STEPIT: {
            Progress* p = Of(h);
            if (!p) return 0;
            // Past either end the bar starts over from the other one.
            const long long span = static_cast<long long>(p->high) - p->low;
            // In 0..100, 95 plus 10 gives 105 and wraps to 5; 5 minus 10 gives -5 and wraps to 95.
            // Landing exactly on a limit stays there.
            long long next = static_cast<long long>(p->pos) + p->step;
            // An empty range is handled first because the remainders below divide by the span.
            if (span == 0)
                next = p->low;
            else if (next > p->high)
                next = p->low + (next - p->high) % span;
            else if (next < p->low)
                next = p->high - (p->low - next) % span;
            const int before = p->pos;
            p->pos = static_cast<int>(next);
            InvalidateRect(h, nullptr, TRUE);
            return before;
        }
        case PBM_SETBARCOLOR:
        case PBM_SETBKCOLOR: {
            Progress* p = Of(h);
            if (!p) return static_cast<LRESULT>(CLR_DEFAULT);
            COLORREF& field = msg == PBM_SETBARCOLOR ? p->bar : p->back;
            const COLORREF before = field;
            field = static_cast<COLORREF>(lp);
            InvalidateRect(h, nullptr, TRUE);
            return static_cast<LRESULT>(before);
        }
        case PBM_GETBARCOLOR:
        case PBM_GETBKCOLOR: {
            Progress* p = Of(h);
            return p ? static_cast<LRESULT>(msg == PBM_GETBARCOLOR ? p->bar : p->back)
                     : static_cast<LRESULT>(CLR_DEFAULT);
        }
        // Claiming the erase as done leaves the background to Paint.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: Paint(h); return 0;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace comctl
