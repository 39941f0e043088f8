// Track bars: range, position and sizes, ticks, the thumb's place, keys, clicks and drags with their
// scroll codes, and the automation mover.
#include "comctl_fixtures.h"

using namespace comctl_fixtures;

namespace {

// These tests send messages to a track bar and check its position, its rectangles and the scroll
// messages its parent hears. The helpers create a bar and read its position and thumb, while the
// parent's shared log is reduced to pairs of code and position. That log keeps growing, so a test
// clears it just before the action it wants to examine. Positions set by message stay silent;
// keys, clicks, drags and the automation mover report to the parent.
class TrackBars : public ParentTest {
protected:
    HWND Bar(DWORD style, int w = 208, int h = 30) { return Child(TRACKBAR_CLASSW, style, 10, 10, w, h, 30); }
    static int Pos(HWND t) { return static_cast<int>(SendMessageW(t, TBM_GETPOS, 0, 0)); }
    static RECT Thumb(HWND t) {
        RECT r{};
        SendMessageW(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // (code, position) of the scroll messages heard.
    static std::vector<std::pair<UINT, int>> Scrolls(UINT msg = WM_HSCROLL) {
        // Filtering by message also separates the directions: a horizontal bar's codes never show
        // up when WM_VSCROLL is asked for.
        std::vector<std::pair<UINT, int>> out;
        for (const Heard& h : Log())
            if (h.msg == msg) out.emplace_back(h.code, h.value);
        return out;
    }
};

TEST_F(TrackBars, RangePositionAndSteps) {
    HWND t = Bar(TBS_AUTOTICKS);
    EXPECT_EQ(SendMessageW(t, TBM_GETRANGEMAX, 0, 0), 100);
    // The limits are signed 16-bit words, minimum in the low one, so -20 goes through a WORD and
    // must come back negative.
    SendMessageW(t, TBM_SETRANGE, TRUE, MAKELPARAM(static_cast<WORD>(-20), 20));
    EXPECT_EQ(SendMessageW(t, TBM_GETRANGEMIN, 0, 0), -20);
    EXPECT_EQ(SendMessageW(t, TBM_GETRANGEMAX, 0, 0), 20);
    const struct { int set, kept; } positions[] = {{5, 5}, {21, 20}, {-50, -20}};
    for (const auto& p : positions) {
        SendMessageW(t, TBM_SETPOS, TRUE, p.set);
        EXPECT_EQ(Pos(t), p.kept);
    }
    // The range is now -20 to 0, and the position of -20 still lies inside it, so it stays.
    SendMessageW(t, TBM_SETRANGEMAX, TRUE, 0);
    EXPECT_EQ(Pos(t), -20);
    SendMessageW(t, TBM_SETRANGEMIN, TRUE, 10);  // past the maximum: the maximum follows
    EXPECT_EQ(SendMessageW(t, TBM_GETRANGEMAX, 0, 0), 10);
    // The range has shrunk to the single value 10, which lifts the position from -20.
    EXPECT_EQ(Pos(t), 10);
    EXPECT_TRUE(Log().empty());  // setting by message tells nobody
    SendMessageW(t, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
    EXPECT_EQ(SendMessageW(t, TBM_GETPAGESIZE, 0, 0), 20);  // a fifth of the range unless set
    // The size setters return the old value: 20 from the range of 100, and a line size of 1 below.
    EXPECT_EQ(SendMessageW(t, TBM_SETPAGESIZE, 0, 25), 20);
    EXPECT_EQ(SendMessageW(t, TBM_SETLINESIZE, 0, 3), 1);
    SendMessageW(t, TBM_SETTICFREQ, 10, 0);
    // Ticks at 0, 10 and so on up to 100 make 11 with both ends counted. The single tick at 55
    // adds a twelfth, while 500 is outside the range and is refused.
    EXPECT_EQ(SendMessageW(t, TBM_GETNUMTICS, 0, 0), 11);
    EXPECT_TRUE(SendMessageW(t, TBM_SETTIC, 0, 55));
    EXPECT_FALSE(SendMessageW(t, TBM_SETTIC, 0, 500));
    EXPECT_EQ(SendMessageW(t, TBM_GETNUMTICS, 0, 0), 12);
    // The selection is given back to front, and the control puts the ends in order.
    SendMessageW(t, TBM_SETSEL, FALSE, MAKELPARAM(30, 10));
    EXPECT_EQ(SendMessageW(t, TBM_GETSELSTART, 0, 0), 10);
    EXPECT_EQ(SendMessageW(t, TBM_GETSELEND, 0, 0), 30);
}

TEST_F(TrackBars, TheThumbMovesAlongTheChannel) {
    const struct {
        DWORD style;
        int w, h;
    } cases[] = {{0, 208, 30}, {TBS_VERT, 30, 208}, {TBS_BOTH | TBS_VERT, 40, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        HWND t = Bar(c.style, c.w, c.h);
        const bool vert = c.style & TBS_VERT;
        RECT channel{};
        SendMessageW(t, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        // A new bar stands at 0 in the default range up to 100, so this is the thumb at the start
        // of its travel.
        const RECT first = Thumb(t);
        SendMessageW(t, TBM_SETPOS, TRUE, 100);
        const RECT last = Thumb(t);
        SendMessageW(t, TBM_SETPOS, TRUE, 50);
        const RECT mid = Thumb(t);
        auto centre = [vert](RECT r) { return vert ? (r.top + r.bottom) / 2 : (r.left + r.right) / 2; };
        // The thumb keeps its size, stays inside the control and over the channel, and moves evenly.
        EXPECT_EQ(first.right - first.left, last.right - last.left);
        EXPECT_GT(centre(last), centre(first));
        // Pixel positions are whole numbers, so the middle may be off by one from rounding.
        EXPECT_NEAR(centre(mid), (centre(first) + centre(last)) / 2, 1);
        EXPECT_GE(vert ? first.top : first.left, 0);
        EXPECT_LE(vert ? last.bottom : last.right, vert ? c.h : c.w);
        EXPECT_LE(vert ? channel.top : channel.left, vert ? first.top : first.left);
        EXPECT_GE(vert ? channel.bottom : channel.right, vert ? last.bottom : last.right);
        DestroyWindow(t);
    }
}

TEST_F(TrackBars, KeysAndClicksMoveAndTellTheParent) {
    HWND t = Bar(0);
    SendMessageW(t, TBM_SETPAGESIZE, 0, 10);
    SendMessageW(t, TBM_SETLINESIZE, 0, 2);
    SendMessageW(t, TBM_SETPOS, TRUE, 50);
    // The rows run in order and each starts where the last one ended: 50, 52, 50 and so on. The
    // last row presses left at 0, where nothing moves but the parent is still told.
    const struct {
        UINT vk;
        UINT code;
        int pos;
    } keys[] = {{VK_RIGHT, TB_LINEDOWN, 52}, {VK_LEFT, TB_LINEUP, 50},   {VK_DOWN, TB_LINEDOWN, 52},
                {VK_UP, TB_LINEUP, 50},      {VK_NEXT, TB_PAGEDOWN, 60}, {VK_PRIOR, TB_PAGEUP, 50},
                {VK_END, TB_BOTTOM, 100},    {VK_HOME, TB_TOP, 0},       {VK_LEFT, TB_LINEUP, 0}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.vk);
        Log().clear();
        SendMessageW(t, WM_KEYDOWN, k.vk, 1);
        EXPECT_EQ(Pos(t), k.pos);
        // Key codes are sent with position 0; only the two thumb codes carry the real one. The
        // parent has to ask the bar for the rest.
        EXPECT_EQ(Scrolls(), (std::vector<std::pair<UINT, int>>{{k.code, 0}, {TB_ENDTRACK, 0}}));
    }
    // A click beside the thumb moves a page towards the click.
    SendMessageW(t, TBM_SETPOS, TRUE, 50);
    const RECT th = Thumb(t);
    Log().clear();
    // The point is 30 pixels past the thumb's right edge, on the channel, so the page of 10 takes
    // 50 to 60.
    SendMessageW(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(th.right + 30, (th.top + th.bottom) / 2));
    SendMessageW(t, WM_LBUTTONUP, 0, MAKELPARAM(th.right + 30, (th.top + th.bottom) / 2));
    EXPECT_EQ(Pos(t), 60);
    EXPECT_EQ(Scrolls().front().first, static_cast<UINT>(TB_PAGEDOWN));
    // Dragging the thumb tracks, then lets go with the position.
    const RECT now = Thumb(t);
    const int y = (now.top + now.bottom) / 2;
    Log().clear();
    SendMessageW(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((now.left + now.right) / 2, y));
    SendMessageW(t, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, y));  // the start of the travel
    // Far beyond the bar's right end, so the position must stop at the maximum of 100.
    SendMessageW(t, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2000, y));
    SendMessageW(t, WM_LBUTTONUP, 0, MAKELPARAM(2000, y));
    EXPECT_EQ(Pos(t), 100);
    EXPECT_EQ(Scrolls(), (std::vector<std::pair<UINT, int>>{
                             {TB_THUMBTRACK, 0}, {TB_THUMBTRACK, 100}, {TB_THUMBPOSITION, 100}, {TB_ENDTRACK, 0}}));
    // A vertical bar speaks WM_VSCROLL.
    HWND v = Bar(TBS_VERT, 30, 120);
    Log().clear();
    SendMessageW(v, WM_KEYDOWN, VK_DOWN, 1);
    // The line step and the closing TB_ENDTRACK.
    EXPECT_EQ(Scrolls(WM_VSCROLL).size(), 2u);
}

TEST_F(TrackBars, AutomationDragsToAValue) {
    HWND t = Bar(0);
    SendMessageW(t, TBM_SETRANGE, FALSE, MAKELPARAM(0, 1000));
    // 1001 values share a bar 208 pixels wide, so about five fall on each pixel and no mouse
    // position could pick out 733 exactly.
    EXPECT_TRUE(automation::MoveTo(t, 733));  // finer than a pixel
    EXPECT_EQ(Pos(t), 733);
    EXPECT_EQ(Scrolls(),
              (std::vector<std::pair<UINT, int>>{{TB_THUMBTRACK, 733}, {TB_THUMBPOSITION, 733}, {TB_ENDTRACK, 0}}));
    EXPECT_FALSE(automation::MoveTo(t, 1001));
    EnableWindow(t, FALSE);
    // The value 5 is within the range, so only the disabled state can make this fail.
    EXPECT_FALSE(automation::MoveTo(t, 5));
}

}  // namespace
