// Progress bars: range, position, steps that start over, and the bar painted in its colours.
#include "comctl_fixtures.h"
#include "win/gdi.h"

using namespace comctl_fixtures;

namespace {

// Sends a progress bar its messages and checks the answers, the resulting positions and the
// captured pixels. Each test makes its own bars, so no state passes from one test to another. The
// painting tests count the pixels of the chosen bar colour along the middle line of the capture
// and compare the count with the position's share of the range.
class Progress : public ParentTest {
protected:
    HWND Bar(DWORD style) { return Child(PROGRESS_CLASSW, style, 10, 10, 202, 22, 40); }
    static int Pos(HWND p) { return static_cast<int>(SendMessageW(p, PBM_GETPOS, 0, 0)); }
};

TEST_F(Progress, MessagesAnswerWhatWasBefore) {
    HWND p = Bar(0);
    const struct {
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        LRESULT answer;
        int pos;
    } steps[] = {
        {PBM_SETPOS, 30, 0, 0, 30},
        {PBM_DELTAPOS, 15, 0, 30, 45},
        {PBM_SETPOS, 500, 0, 45, 100},  // clamped
        {PBM_SETRANGE, 0, MAKELPARAM(10, 50), MAKELONG(0, 100), 50},
        {PBM_SETSTEP, 15, 0, 10, 50},
        {PBM_STEPIT, 0, 0, 50, 25},  // past the end it starts over: 65 is 15 past 50
        {PBM_STEPIT, 0, 0, 25, 40},
        {PBM_SETRANGE32, 0, 100000, MAKELONG(10, 50), 40},
        {PBM_DELTAPOS, static_cast<WPARAM>(-100), 0, 40, 0},
        {PBM_SETSTEP, static_cast<WPARAM>(-30000), 0, 15, 0},
        {PBM_STEPIT, 0, 0, 0, 70000},  // backwards past the start: from the end
    };
    // The steps act on one bar, so each row starts from the position, range and step size left by
    // the rows above it. PBM_STEPIT wraps where PBM_DELTAPOS clamps: 50 + 15 = 65 lands on 10 + 15
    // = 25, but 40 - 100 stops at 0.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.msg);
        EXPECT_EQ(SendMessageW(p, s.msg, s.wp, s.lp), s.answer);
        EXPECT_EQ(Pos(p), s.pos);
    }
    PBRANGE r{};
    EXPECT_EQ(SendMessageW(p, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r)), 0);
    EXPECT_EQ(r.iHigh, 100000);
    SendMessageW(p, PBM_SETRANGE32, 5, 5);  // an empty range still works
    // The new range has pulled the position from 70000 to 5, which is the answer here. The range
    // is 0 wide, so wrapping by a remainder would divide by zero.
    EXPECT_EQ(SendMessageW(p, PBM_STEPIT, 0, 0), 5);
    EXPECT_EQ(SendMessageW(p, PBM_SETBARCOLOR, 0, RGB(1, 2, 3)), static_cast<LRESULT>(CLR_DEFAULT));
    EXPECT_EQ(SendMessageW(p, PBM_SETBARCOLOR, 0, RGB(4, 5, 6)), static_cast<LRESULT>(RGB(1, 2, 3)));
}

TEST_F(Progress, TheBarIsPaintedInItsColours) {
    const struct {
        DWORD style;
        int pos;
    } cases[] = {{PBS_SMOOTH, 50}, {0, 50}, {PBS_SMOOTH | PBS_VERTICAL, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        HWND p = c.style & PBS_VERTICAL ? Child(PROGRESS_CLASSW, c.style, 10, 10, 22, 202, 41) : Bar(c.style);
        SendMessageW(p, PBM_SETBARCOLOR, 0, RGB(0, 160, 0));
        SendMessageW(p, PBM_SETBKCOLOR, 0, RGB(255, 255, 255));
        SendMessageW(p, PBM_SETPOS, static_cast<WPARAM>(c.pos), 0);
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(automation::Capture(p, px, w, h));
        const bool vert = c.style & PBS_VERTICAL;
        int bar = 0, back = 0;
        // Two pixels at each end are left out of the count, so a bar 202 pixels long has 198 to
        // fill.
        for (int i = 2; i < (vert ? h : w) - 2; ++i) {
            const uint32_t v = vert ? px[static_cast<size_t>(i) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)]
                                    : px[static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(i)];
            bar += v == 0x00A000u;
            back += v == 0xFFFFFFu;
        }
        const int length = (vert ? h : w) - 4;
        // Smooth bars fill exactly their share; blocks leave gaps inside it.
        if (c.style & PBS_SMOOTH) {
            EXPECT_NEAR(bar, length * c.pos / 100, 2);
        } else {
            // At 50 of 100 the share is 99 pixels, and at least 75 of them must be in the bar
            // colour.
            EXPECT_GT(bar, length * c.pos / 100 * 3 / 4);
        }
        EXPECT_GE(back, length - length * c.pos / 100 - 2);
        if (vert) {
            // The counts alone would also pass for a bar filled from the top; this pixel near the
            // bottom shows which end it starts from.
            EXPECT_EQ(px[static_cast<size_t>(h - 4) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)], 0x00A000u);
        }
        DestroyWindow(p);
    }
}

}  // namespace

namespace {

TEST_F(Progress, TheWidestRangeStillPaintsItsShare) {
    HWND p = Bar(PBS_SMOOTH);
    // The span is 4294967295, more than a signed 32-bit integer holds, so a share worked out in
    // that type would overflow.
    SendMessageW(p, PBM_SETRANGE32, static_cast<WPARAM>(INT32_MIN), INT32_MAX);
    SendMessageW(p, PBM_SETBARCOLOR, 0, RGB(0, 160, 0));
    SendMessageW(p, PBM_SETPOS, 0, 0);  // the middle
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(automation::Capture(p, px, w, h));
    int bar = 0;
    for (int x = 0; x < w; ++x)
        bar += px[static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(x)] == 0x00A000u;
    EXPECT_NEAR(bar, (w - 4) / 2, 2);
}

}  // namespace
