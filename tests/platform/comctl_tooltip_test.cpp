// Tool tips: tools and their records, hover tips on the headless clock, tracking tips, texts and their
// sources, word wrap and the painted tip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_root.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/gdi.h"

namespace {

// These tests drive one tool tip window by messages and check what it shows, where, and whom it
// tells. The fixture builds an owner, a child the tools sit on, and the tip; a test adds tool
// records, sends mouse moves to the child and steps the automation clock instead of waiting. Owner
// and child share one window procedure, so notifications to either land in one global log, which
// it also uses to answer text requests from a global string. Both globals are reset before each
// test.
struct Seen {
    UINT code;
    UINT_PTR id;
};
std::vector<Seen> g_seen;
// The answer to a text request is this pointer itself, so it must point to text that outlives the
// message; the string literals used here do.
const char16_t* g_dispText = u"asked";

// Every notification is logged before it is answered, and all get 0. Text requests are logged too,
// which is why Codes() has to filter the list.
LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(l);
        g_seen.push_back({hdr->code, hdr->idFrom});
        if (hdr->code == TTN_GETDISPINFOW) {
            auto* di = reinterpret_cast<NMTTDISPINFOW*>(l);
            di->lpszText = const_cast<LPWSTR>(g_dispText);
        }
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

// The tip's font face installed in the test's machine root, so texts are measured and drawn.
class ToolTips : public zt::MachineTest {
protected:
    // A failed ASSERT here skips the test body. The font comes first because tip sizes are
    // measured from it, and the width and painting tests depend on those sizes.
    void SetUp() override {
        ASSERT_TRUE(PlatInstallFont(u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
        InitCommonControls();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = u"TipOwner";
        RegisterClassExW(&wc);
        owner_ = CreateWindowExW(0, u"TipOwner", u"Owner", WS_POPUP | WS_VISIBLE, 50, 40, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
        // The child is 100 by 50, the same as the default rectangle in Info(), so a tool added
        // without its own rectangle covers the whole child.
        child_ = CreateWindowExW(0, u"TipOwner", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 50, owner_, nullptr, nullptr,
                                 nullptr);
        // TTS_ALWAYSTIP lets tips show while the owner is inactive, and TTS_NOPREFIX keeps an
        // ampersand in the text, as the "Stored &text" check needs. The window starts at zero size
        // because the control sizes itself to its text.
        tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                               0, 0, owner_, nullptr, nullptr, nullptr);
        ASSERT_NE(tip_, nullptr);
        // Cleared last, so anything sent while the windows were being created does not count in a
        // test.
        g_seen.clear();
        g_dispText = u"asked";
    }
    void TearDown() override {
        DestroyWindow(tip_);
        DestroyWindow(owner_);
    }
    // A tool is identified by its window and id together, so Info(0, id, nullptr) is enough to
    // name an existing tool for deletion or a text query. The text is only pointed to and must
    // live until the record has been sent.
    TTTOOLINFOW Info(UINT flags, UINT_PTR id, const char16_t* text, RECT r = RECT{0, 0, 100, 50}) {
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = flags;
        ti.hwnd = child_;
        ti.uId = id;
        ti.rect = r;
        ti.lpszText = const_cast<LPWSTR>(text);
        return ti;
    }
    // The record is taken by value, so a temporary can be passed and the caller's copy stays as it
    // was.
    bool Add(TTTOOLINFOW ti) { return SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) != 0; }
    // Coordinates are relative to the window. The message goes straight to its window procedure,
    // so the tip learns of it only if the tool was added with TTF_SUBCLASS.
    void MoveOver(HWND w, int x, int y) { SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
    bool Up() const { return IsWindowVisible(tip_) != 0; }
    std::vector<UINT> Codes() const {
        std::vector<UINT> out;
        for (const Seen& s : g_seen)
            if (s.code == TTN_SHOW || s.code == TTN_POP) out.push_back(s.code);
        return out;
    }
    // The buffer is filled with '#' so that a missing terminator shows up in the result. cch is
    // the size told to the control and buffer the real size; keeping them apart lets a test tell a
    // cut by the stated size from a full buffer.
    std::u16string GetText(UINT_PTR id, WPARAM cch, size_t buffer = 200) {
        std::u16string out(buffer, u'#');
        TTTOOLINFOW ti = Info(0, id, nullptr);
        ti.lpszText = out.data();
        SendMessageW(tip_, TTM_GETTEXTW, cch, reinterpret_cast<LPARAM>(&ti));
        return out.substr(0, out.find(u'\0'));
    }
    HWND owner_ = nullptr, child_ = nullptr, tip_ = nullptr;
};

TEST_F(ToolTips, ToolRecordsAreCheckedAndCounted) {
    const struct {
        UINT size;
        UINT flags;
        bool accepted;
    } cases[] = {
        {sizeof(TTTOOLINFOW), 0, true},  // 72 bytes on 64-bit
        {TTTOOLINFOW_V1_SIZE, 0, true},  // the record before lParam
        {0, 0, false},
        {12, 0, false},
        {sizeof(TTTOOLINFOW) + 8, 0, false},
    };
    int count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The id is one above the tools accepted so far, so ids never collide: the two good
        // records become tools 1 and 2, and the refused ones all try id 3.
        TTTOOLINFOW ti = Info(c.flags, static_cast<UINT_PTR>(count + 1), u"t");
        ti.cbSize = c.size;
        EXPECT_EQ(Add(ti), c.accepted);
        if (c.accepted) ++count;
        EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), count);
    }
    // A window tool needs a window.
    TTTOOLINFOW bad = Info(TTF_IDISHWND, 0x12345, u"t");
    // With TTF_IDISHWND the id is read as a window handle. The refusal must leave the count at 2,
    // which the later count - 1 check relies on.
    EXPECT_FALSE(Add(bad));
    TTTOOLINFOW one = Info(0, 1, nullptr);
    SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&one));
    EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), count - 1);
    EXPECT_EQ(SendMessageW(tip_, TTM_ADDTOOLW, 0, 0), 0);  // no record at all
}

TEST_F(ToolTips, ToolsAreEnumeratedInOrder) {
    ASSERT_TRUE(Add(Info(0, 7, u"first", RECT{0, 0, 40, 20})));
    ASSERT_TRUE(Add(Info(TTF_SUBCLASS, 9, u"second", RECT{40, 0, 80, 20})));
    const struct {
        WPARAM index;
        UINT_PTR id;
        UINT flags;
        LONG left;
        const char16_t* text;
    } cases[] = {{0, 7, 0, 0, u"first"}, {1, 9, TTF_SUBCLASS, 40, u"second"}};
    for (const auto& c : cases) {
        // TTM_ENUMTOOLSW has no parameter for the buffer's size, so the caller has to bring enough
        // room; the text is copied into this array, not pointed to.
        WCHAR text[80] = {};
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.lpszText = text;
        ASSERT_TRUE(SendMessageW(tip_, TTM_ENUMTOOLSW, c.index, reinterpret_cast<LPARAM>(&ti)));
        EXPECT_EQ(ti.uId, c.id);
        EXPECT_EQ(ti.hwnd, child_);
        EXPECT_EQ(ti.uFlags, c.flags);
        EXPECT_EQ(ti.rect.left, c.left);
        EXPECT_EQ(std::u16string(text), c.text);
    }
    // Past the last tool, or without a record, nothing.
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    EXPECT_FALSE(SendMessageW(tip_, TTM_ENUMTOOLSW, 2, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_FALSE(SendMessageW(tip_, TTM_ENUMTOOLSW, 0, 0));
}

TEST_F(ToolTips, HoverTipsFollowTheDelaysOnTheClock) {
    const struct { int initial, autopop; } cases[] = {{0, 30000}, {300, 1000}, {-1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.initial);
        ASSERT_TRUE(Add(Info(TTF_SUBCLASS, 7, u"Hello")));
        // A delay is a signed 16-bit value in the low word. The cast turns -1 into 0xFFFF, which
        // the control reads as -1 again and takes as a request for its default; 30000 still fits
        // below the limit of 32767.
        SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(static_cast<WORD>(c.initial), 0));
        SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(static_cast<WORD>(c.autopop), 0));
        // The delays are read back rather than assumed, so the steps below also work in the -1
        // case, where the control picks the numbers.
        const int initial = static_cast<int>(SendMessageW(tip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
        const int autopop = static_cast<int>(SendMessageW(tip_, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0));
        if (c.initial >= 0)
            EXPECT_EQ(initial, c.initial);
        else
            EXPECT_EQ(autopop, initial * 10);  // the defaults go together
        g_seen.clear();
        MoveOver(child_, 20, 20);
        if (initial > 0) {
            EXPECT_FALSE(Up());
            // Stopping one millisecond short pins the exact moment: with a delay of 300 the tip is
            // still down at 299 and up at 300. A delay of 0 skips this block, since the move alone
            // must show the tip.
            automation::AdvanceClock(static_cast<DWORD>(initial - 1));
            EXPECT_FALSE(Up());
            automation::AdvanceClock(1);
        }
        EXPECT_TRUE(Up());
        MoveOver(child_, 25, 22);  // moving inside the tool keeps it up
        // The clock has not moved since the tip appeared, so the auto-pop time counts from the
        // same instant whether or not the last move restarted it.
        automation::AdvanceClock(static_cast<DWORD>(autopop - 1));
        EXPECT_TRUE(Up());
        automation::AdvanceClock(1);
        EXPECT_FALSE(Up());
        MoveOver(child_, 30, 25);  // still on the tool: it stays down
        // One more than the initial delay, so a hover that had wrongly started over would have
        // shown the tip by now.
        automation::AdvanceClock(static_cast<DWORD>(initial + 1));
        EXPECT_FALSE(Up());
        EXPECT_EQ(Codes(), (std::vector<UINT>{TTN_SHOW, TTN_POP}));
        for (const Seen& s : g_seen) EXPECT_EQ(s.id, 7u);
        // y = 99 is below the 50 pixel high tool. Leaving it makes the next round's first move a
        // fresh entry, and the deletion below frees id 7 to be added again.
        MoveOver(child_, 99, 99);  // off every tool
        TTTOOLINFOW ti = Info(0, 7, nullptr);
        SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

TEST_F(ToolTips, LeavingBeforeTheDelayOrClickingShowsNothing) {
    ASSERT_TRUE(Add(Info(TTF_SUBCLASS, 1, u"Left", RECT{0, 0, 50, 50})));
    ASSERT_TRUE(Add(Info(TTF_SUBCLASS, 2, u"Right", RECT{50, 0, 100, 50})));
    SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, 400);
    MoveOver(child_, 10, 10);
    automation::AdvanceClock(200);
    // The 200 ms spent on the left tool must not count. At 399 ms after this move, 599 ms after
    // the first, the tip is still down.
    MoveOver(child_, 60, 10);  // the other tool: its own full delay
    automation::AdvanceClock(399);
    EXPECT_FALSE(Up());
    automation::AdvanceClock(1);
    EXPECT_TRUE(Up());
    EXPECT_EQ(GetText(2, 80), u"Right");
    // Back on the first tool soon after: the short reshow delay.
    MoveOver(child_, 10, 10);
    EXPECT_FALSE(Up());
    // The reshow delay is asked for because the test never sets it.
    automation::AdvanceClock(static_cast<DWORD>(SendMessageW(tip_, TTM_GETDELAYTIME, TTDT_RESHOW, 0)));
    EXPECT_TRUE(Up());
    SendMessageW(child_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_FALSE(Up());
    // Deactivated, nothing shows; a pop takes a tip away at once.
    SendMessageW(tip_, TTM_ACTIVATE, FALSE, 0);
    MoveOver(child_, 60, 10);
    // Well past the 400 ms delay, so only the deactivation can be keeping the tip down.
    automation::AdvanceClock(1000);
    EXPECT_FALSE(Up());
    SendMessageW(tip_, TTM_ACTIVATE, TRUE, 0);
    MoveOver(child_, 10, 10);
    // Long enough for either the initial or the reshow delay, so the check does not depend on
    // which one applies after reactivation.
    automation::AdvanceClock(1000);
    EXPECT_TRUE(Up());
    SendMessageW(tip_, TTM_POP, 0, 0);
    EXPECT_FALSE(Up());
}

TEST_F(ToolTips, AWindowToolIsRelayedAndLetGo) {
    const auto before = GetWindowLongPtrW(child_, GWLP_WNDPROC);
    TTTOOLINFOW ti = Info(TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(child_), u"Whole");
    // For a window tool the id is the child's handle, while hwnd names the window that gets the
    // notifications; Info() had filled in the child.
    ti.hwnd = owner_;
    ASSERT_TRUE(Add(ti));
    EXPECT_NE(GetWindowLongPtrW(child_, GWLP_WNDPROC), before);
    SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
    MoveOver(child_, 95, 45);  // anywhere in the window
    EXPECT_TRUE(Up());
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.front().code, TTN_SHOW);  // to the tool's owner window
    SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_FALSE(Up());
    // The control replaced the child's window procedure to see its mouse messages; deleting the
    // tool has to put the very same one back.
    EXPECT_EQ(GetWindowLongPtrW(child_, GWLP_WNDPROC), before);
    // Without a subclass the owner relays itself.
    ti.uFlags = TTF_IDISHWND;
    ASSERT_TRUE(Add(ti));
    // The child is no longer subclassed, so a move sent to it would not reach the tip. The relayed
    // record carries window, message and position instead, and the initial delay of 0 still holds,
    // so the tip shows at once.
    MSG m{child_, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {}};
    SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    EXPECT_TRUE(Up());
}

TEST_F(ToolTips, TrackingTipsSitWhereTheOwnerSays) {
    const struct {
        UINT flags;
        POINT at;
        POINT expected;
    } cases[] = {
        {TTF_TRACK | TTF_ABSOLUTE, {120, 200}, {120, 200}},
        {TTF_TRACK | TTF_ABSOLUTE, {-30, 5}, {-30, 5}},  // exactly, even off the screen
        {TTF_TRACK, {-30, 5}, {0, 5}},                   // kept on the screen
    };
    UINT_PTR id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // Earlier tools stay registered through the loop, so each case needs a new id.
        TTTOOLINFOW ti = Info(c.flags, id++, u"Tracked");
        ASSERT_TRUE(Add(ti));
        // Both coordinates travel as 16-bit words, -30 as 0xFFE2, and the control must restore the
        // sign. The position is set before activation so that the tip already appears there.
        SendMessageW(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(static_cast<WORD>(c.at.x), static_cast<WORD>(c.at.y)));
        SendMessageW(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
        ASSERT_TRUE(Up());
        RECT r{};
        GetWindowRect(tip_, &r);
        EXPECT_EQ(r.left, c.expected.x);
        EXPECT_EQ(r.top, c.expected.y);
        automation::AdvanceClock(60000);  // no auto-pop while tracking
        EXPECT_TRUE(Up());
        SendMessageW(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(300, 310));
        GetWindowRect(tip_, &r);
        EXPECT_EQ(r.left, 300);
        EXPECT_EQ(r.top, 310);
        // Hovering another tool meanwhile does not take the tracked tip.
        MoveOver(child_, 10, 10);
        SendMessageW(tip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
        EXPECT_FALSE(Up());
    }
}

TEST_F(ToolTips, TextsComeFromTheToolTheOwnerOrAnUpdate) {
    ASSERT_TRUE(Add(Info(0, 1, u"Stored &text")));
    ASSERT_TRUE(Add(Info(0, 2, LPSTR_TEXTCALLBACKW)));
    EXPECT_EQ(GetText(1, 80), u"Stored &text");
    // The text is requested from the tool's window, here the child, whose procedure answers with
    // g_dispText.
    EXPECT_EQ(GetText(2, 80), u"asked");
    TTTOOLINFOW ti = Info(0, 1, u"A much longer replacement text");
    SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(GetText(1, 80), u"A much longer replacement text");
    // The size of 7 includes the terminator, which leaves six characters: "A much".
    EXPECT_EQ(GetText(1, 7), u"A much");  // cut to the buffer
    // A caller that gives no size gets at most what the old record held.
    std::u16string longText(300, u'x');
    ti.lpszText = longText.data();
    SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    // 79 characters and a terminator make 80. The buffer of 400 could hold all 300, so the cut can
    // only come from the control's own limit.
    EXPECT_EQ(GetText(1, 0, 400).size(), 79u);
    // An update reaches a tip that is up.
    ti = Info(TTF_TRACK | TTF_ABSOLUTE, 3, u"Short");
    ASSERT_TRUE(Add(ti));
    SendMessageW(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    RECT small{};
    GetWindowRect(tip_, &small);
    ti.lpszText = const_cast<LPWSTR>(u"Rather longer than before");
    SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    RECT big{};
    GetWindowRect(tip_, &big);
    EXPECT_GT(big.right - big.left, small.right - small.left);
    // No text, no tip.
    g_dispText = u"";
    TTTOOLINFOW empty = Info(TTF_TRACK, 4, LPSTR_TEXTCALLBACKW);
    // Tool 3 is still up at this point; without ending its tracking the last check would see that
    // tip instead of the empty one.
    SendMessageW(tip_, TTM_TRACKACTIVATE, FALSE, 0);
    ASSERT_TRUE(Add(empty));
    SendMessageW(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&empty));
    EXPECT_FALSE(Up());
}

TEST_F(ToolTips, AMaximumWidthWrapsTheText) {
    TTTOOLINFOW ti = Info(TTF_TRACK | TTF_ABSOLUTE, 1, u"Paper size does not match the tray, see the manual");
    ASSERT_TRUE(Add(ti));
    SendMessageW(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    RECT one{};
    GetWindowRect(tip_, &one);
    // The setter returns the previous limit, and -1 means there was none. The tip is already up,
    // so the new width must lay it out again at once.
    EXPECT_EQ(SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 120), -1);
    EXPECT_EQ(SendMessageW(tip_, TTM_GETMAXTIPWIDTH, 0, 0), 120);
    RECT wrapped{};
    GetWindowRect(tip_, &wrapped);
    EXPECT_LE(wrapped.right - wrapped.left, 120);
    EXPECT_GT(one.right - one.left, 120);
    // Doubling the one-line height counts its borders and margins twice, and the 8 pixels allow
    // for that. A one-line tip 20 high would have to become at least 2 * 20 - 8 = 32.
    EXPECT_GE(wrapped.bottom - wrapped.top, 2 * (one.bottom - one.top) - 8);
}

TEST_F(ToolTips, TheTipIsPaintedWithBorderAndText) {
    TTTOOLINFOW ti = Info(TTF_TRACK | TTF_ABSOLUTE, 1, u"Toner low");
    ASSERT_TRUE(Add(ti));
    SendMessageW(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(automation::Capture(tip_, px, w, h));
    ASSERT_GT(w, 20);
    ASSERT_GT(h, 10);
    auto at = [&](int x, int y) {
        return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    };
    // A COLORREF keeps red in the low byte while captured pixels keep it in the third, so red and
    // blue swap: 0x00E1FFFF becomes 0xFFFFE1.
    auto rgb = [](COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    EXPECT_EQ(at(0, 0), rgb(GetSysColor(COLOR_WINDOWFRAME)));
    EXPECT_EQ(at(w - 1, h / 2), rgb(GetSysColor(COLOR_WINDOWFRAME)));
    EXPECT_EQ(at(2, 2), rgb(GetSysColor(COLOR_INFOBK)));
    // Counts pixels that differ from the background, starting 2 in from each edge so the border is
    // left out. Smoothed glyph edges count as well, so the threshold need not match exact shapes.
    int ink = 0;
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) ink += at(x, y) != rgb(GetSysColor(COLOR_INFOBK));
    EXPECT_GT(ink, 20);  // the text
    if (const char* dir = std::getenv("ZELTOR_PICTURE_OUT")) automation::SavePng(tip_, std::string(dir) + "/tip.png");
}

}  // namespace
