// Up-down controls: ranges and positions, arrow steps with UDN_DELTAPOS and scroll messages, wrapping,
// buddies showing and giving the position, acceleration on the clock and the automation mover.
#include "comctl_fixtures.h"

using namespace comctl_fixtures;

namespace {

// These tests press the arrows of an up-down control and follow each step: the parent is offered
// it through UDN_DELTAPOS, may refuse or change it, and only then do the position, the buddy's
// text and the scroll message follow. The fixture records the offered steps through the parent's
// answer hook, and the shared log keeps the scroll messages. Both pile up, so tests clear them
// before the action they check. Repeats run on the automation clock, and the last test swaps the
// parent's window procedure to react to the buddy's changes.
class UpDowns : public ParentTest {
protected:
    HWND UpDown(DWORD style, int x = 150, int y = 10) { return Child(UPDOWN_CLASSW, style, x, y, 16, 20, 20); }
    // A press and release on the upper (up) or lower half.
    static void Press(HWND ud, bool up) {
        // The control is 16 wide and 20 high, so y = 3 lies in the upper arrow and y = 17 in the
        // lower.
        const LPARAM at = MAKELPARAM(8, up ? 3 : 17);
        SendMessageW(ud, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(ud, WM_LBUTTONUP, 0, at);
    }
    static int Pos(HWND ud) { return static_cast<int>(SendMessageW(ud, UDM_GETPOS32, 0, 0)); }
    // (iPos, iDelta) of each UDN_DELTAPOS heard.
    std::vector<std::pair<int, int>> deltas_;
    // Replaces the parent's answer hook. The step is recorded before the answer is given, so
    // refused steps are listed too; an answer other than 0 refuses. The hook keeps a pointer to
    // this fixture and must not be called after the test ends, and deltas_ is not cleared here.
    void RecordDeltas(LRESULT answer = 0) {
        Answer() = [this, answer](NMHDR* hdr) -> LRESULT {
            if (hdr->code != UDN_DELTAPOS) return 0;
            auto* nm = reinterpret_cast<NMUPDOWN*>(hdr);
            deltas_.emplace_back(nm->iPos, nm->iDelta);
            return answer;
        };
    }
};

TEST_F(UpDowns, RangesAndPositionsInBothWidths) {
    HWND ud = UpDown(0);
    // The control's own default range runs from 100 down to 0.
    EXPECT_EQ(SendMessageW(ud, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));
    SendMessageW(ud, UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(50), static_cast<WORD>(-10)));
    EXPECT_EQ(SendMessageW(ud, UDM_GETRANGE, 0, 0), MAKELONG(50, static_cast<WORD>(-10)));
    const struct {
        int set;
        int kept;
    } positions[] = {{7, 7}, {-10, -10}, {60, 50}, {-11, -10}};
    for (const auto& p : positions) {
        SCOPED_TRACE(p.set);
        const int before = Pos(ud);
        // The setter returns the position it replaces, not the one it was given. A value outside
        // -10 to 50 is moved to the nearer end, so 60 becomes 50 and -11 becomes -10.
        EXPECT_EQ(SendMessageW(ud, UDM_SETPOS32, 0, p.set), before);
        EXPECT_EQ(Pos(ud), p.kept);
    }
    // The 32-bit form takes the lower limit first, the reverse of UDM_SETRANGE.
    SendMessageW(ud, UDM_SETRANGE32, 1000, 200000);
    int lo = 0, hi = 0;
    SendMessageW(ud, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(lo, 1000);
    EXPECT_EQ(hi, 200000);
    EXPECT_EQ(Pos(ud), 1000);  // clamped into the new range
    SendMessageW(ud, UDM_SETPOS32, 0, 150000);
    // Starts as TRUE so that the check below proves the control wrote to it.
    BOOL error = TRUE;
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 150000);
    EXPECT_FALSE(error);
    // Returns the previous base, 10. The refused base 7 below returns 0 and leaves 16 in force.
    EXPECT_EQ(SendMessageW(ud, UDM_SETBASE, 16, 0), 10);
    EXPECT_EQ(SendMessageW(ud, UDM_SETBASE, 7, 0), 0);  // no such base
    EXPECT_EQ(SendMessageW(ud, UDM_GETBASE, 0, 0), 16);
}

TEST_F(UpDowns, ArrowsOfferEachStepToTheParentFirst) {
    const struct {
        int lower, upper, start;
        DWORD style;
        bool up;
        int expectedDelta, expectedPos;
    } cases[] = {
        {0, 10, 5, 0, true, 1, 6},         {0, 10, 5, 0, false, -1, 4},
        {10, 0, 5, 0, true, -1, 4},   // an upside-down range: up counts down
        {0, 10, 10, 0, true, 1, 10},  // stops at the end
        {0, 10, 10, UDS_WRAP, true, 1, 0}, {0, 10, 0, UDS_WRAP, false, -1, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lower << ".." << c.upper << " from " << c.start
                                        << (c.up ? " up" : " down"));
        HWND ud = UpDown(c.style);
        SendMessageW(ud, UDM_SETRANGE32, static_cast<WPARAM>(c.lower), c.upper);
        SendMessageW(ud, UDM_SETPOS32, 0, c.start);
        Log().clear();
        deltas_.clear();
        RecordDeltas();
        Press(ud, c.up);
        // The parent is offered the plain step, before wrapping or stopping: at 10 of 0..10 it
        // hears +1 in both cases, and only the position afterwards differs, 0 with UDS_WRAP and 10
        // without.
        EXPECT_EQ(deltas_, (std::vector<std::pair<int, int>>{{c.start, c.expectedDelta}}));
        EXPECT_EQ(Pos(ud), c.expectedPos);
        // The press sends SB_THUMBPOSITION once the step is taken, and the release sends
        // SB_ENDSCROLL.
        EXPECT_EQ(Codes(WM_VSCROLL), (std::vector<UINT>{SB_THUMBPOSITION, SB_ENDSCROLL}));
        EXPECT_EQ(Log().back().from, ud);
        DestroyWindow(ud);
    }
    // Refused, the step is not taken and nothing scrolls; a horizontal control sends WM_HSCROLL.
    HWND ud = UpDown(UDS_HORZ);
    SendMessageW(ud, UDM_SETRANGE32, 0, 10);
    RecordDeltas(1);
    Log().clear();
    // A horizontal control is split left and right, so x = 12 of 16 is the increasing arrow.
    // Without the refusal the position would become 1.
    SendMessageW(ud, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 10));  // the right arrow
    SendMessageW(ud, WM_LBUTTONUP, 0, MAKELPARAM(12, 10));
    EXPECT_EQ(Pos(ud), 0);
    // The release still ends the scroll, although no step came before it.
    EXPECT_EQ(Codes(WM_HSCROLL), (std::vector<UINT>{SB_ENDSCROLL}));
}

TEST_F(UpDowns, HoldingAnArrowRepeatsFasterOnTheClock) {
    HWND ud = UpDown(0);
    SendMessageW(ud, UDM_SETRANGE32, 0, 1000);
    // Each entry gives the seconds held and the step from then on: by 1 at first, by 10 after one
    // second.
    const UDACCEL accel[] = {{0, 1}, {1, 10}};
    EXPECT_TRUE(SendMessageW(ud, UDM_SETACCEL, 2, reinterpret_cast<LPARAM>(accel)));
    // An empty table is refused, and the two entries set before it stay, as the next query shows.
    EXPECT_FALSE(SendMessageW(ud, UDM_SETACCEL, 0, 0));
    UDACCEL back[4]{};
    EXPECT_EQ(SendMessageW(ud, UDM_GETACCEL, 4, reinterpret_cast<LPARAM>(back)), 2);
    EXPECT_EQ(back[1].nInc, 10u);
    // The press itself takes the first step; the timer only adds the later ones.
    SendMessageW(ud, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 3));
    EXPECT_EQ(Pos(ud), 1);
    automation::AdvanceClock(499);
    EXPECT_EQ(Pos(ud), 1);
    // The first repeat comes at 500 ms and the others every 100 ms after it.
    automation::AdvanceClock(1);  // repeats begin
    EXPECT_EQ(Pos(ud), 2);
    automation::AdvanceClock(400);  // four more single steps: 900 ms held
    EXPECT_EQ(Pos(ud), 6);
    // The repeats at 1000 and 1100 ms both use the second entry, so 6 becomes 16 and then 26.
    automation::AdvanceClock(200);  // past a second: steps of ten
    EXPECT_EQ(Pos(ud), 26);
    SendMessageW(ud, WM_LBUTTONUP, 0, MAKELPARAM(8, 3));
    // Time for many more repeats if the release had not stopped them.
    automation::AdvanceClock(1000);
    EXPECT_EQ(Pos(ud), 26);
}

TEST_F(UpDowns, ABuddyShowsAndGivesThePosition) {
    // Decimal text is grouped in thousands unless UDS_NOTHOUSANDS is set, and hexadecimal is
    // padded to four digits, so 255 reads 0x00FF. Without UDS_SETBUDDYINT the buddy's text is
    // never written.
    const struct {
        DWORD style;
        int base;
        int pos;
        const char16_t* shown;
    } cases[] = {
        {UDS_SETBUDDYINT, 10, 1234567, u"1,234,567"},
        {UDS_SETBUDDYINT | UDS_NOTHOUSANDS, 10, 1234567, u"1234567"},
        {UDS_SETBUDDYINT, 10, -4500, u"-4,500"},
        {UDS_SETBUDDYINT, 16, 255, u"0x00FF"},
        {0, 10, 42, u"untouched"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos);
        HWND edit = Child(u"Edit", WS_BORDER, 100, 10, 80, 20, 10, u"untouched");
        HWND ud = UpDown(c.style);
        // Wide enough for every position in the table; a value outside would be moved to a limit
        // and the text would not match.
        SendMessageW(ud, UDM_SETRANGE32, static_cast<WPARAM>(-100000), 10000000);
        SendMessageW(ud, UDM_SETBASE, static_cast<WPARAM>(c.base), 0);
        Log().clear();
        // Returns the previous buddy, which is none for a new control.
        EXPECT_EQ(SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0), 0);
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(ud, UDM_GETBUDDY, 0, 0)), edit);
        // Attaching moves no position: the buddy keeps its text and its owner hears no change.
        EXPECT_EQ(TextOf(edit), u"untouched");
        EXPECT_TRUE(Codes(WM_COMMAND).empty());
        SendMessageW(ud, UDM_SETPOS32, 0, c.pos);
        EXPECT_EQ(TextOf(edit), c.shown);
        DestroyWindow(ud);
        DestroyWindow(edit);
    }
    // What a person typed in the buddy is the position; text that is no number (or out of range) is an error.
    HWND edit = Child(u"Edit", WS_BORDER, 100, 10, 80, 20, 10);
    HWND ud = UpDown(UDS_SETBUDDYINT);
    SendMessageW(ud, UDM_SETRANGE32, 0, 5000);
    SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    // The rows build on each other. A failed read reports the last good position, so after "1,200"
    // both "abc" and "9999", which is above the limit of 5000, give 1200 with the error set. The
    // thousands separator is accepted on reading.
    const struct {
        const char16_t* typed;
        bool error;
        int pos;
    } typed[] = {{u"1,200", false, 1200}, {u"abc", true, 1200}, {u"9999", true, 1200}, {u"17", false, 17}};
    for (const auto& t : typed) {
        SCOPED_TRACE(t.pos);
        SetWindowTextW(edit, t.typed);
        // The low word is the position and the high word is nonzero on error.
        const LRESULT r = SendMessageW(ud, UDM_GETPOS, 0, 0);
        EXPECT_EQ(HIWORD(r) != 0, t.error);
        EXPECT_EQ(static_cast<int>(LOWORD(r)), t.pos);
    }
    // The next step starts from the typed number.
    Press(ud, true);
    EXPECT_EQ(TextOf(edit), u"18");
}

TEST_F(UpDowns, AutoBuddyAlignsAndTakesArrowKeys) {
    const struct {
        DWORD align;
        RECT buddy, arrows;  // in the parent
    } cases[] = {
        {UDS_ALIGNRIGHT, {100, 10, 164, 30}, {164, 10, 180, 30}},
        {UDS_ALIGNLEFT, {116, 10, 180, 30}, {100, 10, 116, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        HWND edit = Child(u"Edit", WS_BORDER, 100, 10, 80, 20, 10);
        // With UDS_AUTOBUDDY the control takes the window created just before it as its buddy, so
        // the edit has to come first. The position 300, 200 is given up, since the control moves
        // to the buddy's side.
        HWND ud = UpDown(UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS | c.align, 300, 200);
        ASSERT_EQ(reinterpret_cast<HWND>(SendMessageW(ud, UDM_GETBUDDY, 0, 0)), edit);
        auto inParent = [&](HWND w) {
            RECT r{};
            GetWindowRect(w, &r);
            MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&r), 2);
            return r;
        };
        // The buddy gives up the control's 16 pixels: of 100 to 180, right alignment leaves it 100
        // to 164, and left alignment moves its start to 116.
        const RECT b = inParent(edit), a = inParent(ud);
        EXPECT_EQ((std::vector<LONG>{b.left, b.top, b.right, b.bottom}),
                  (std::vector<LONG>{c.buddy.left, c.buddy.top, c.buddy.right, c.buddy.bottom}));
        EXPECT_EQ((std::vector<LONG>{a.left, a.top, a.right, a.bottom}),
                  (std::vector<LONG>{c.arrows.left, c.arrows.top, c.arrows.right, c.arrows.bottom}));
        SendMessageW(ud, UDM_SETRANGE32, 0, 9);
        SendMessageW(ud, UDM_SETPOS32, 0, 3);
        // The keys go to the edit, not to the up-down, which has to catch them there through
        // UDS_ARROWKEYS. From 3 they lead to 4, 5 and back to 4.
        SendMessageW(edit, WM_KEYDOWN, VK_UP, 1);
        SendMessageW(edit, WM_KEYDOWN, VK_UP, 1);
        SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 1);
        EXPECT_EQ(Pos(ud), 4);
        EXPECT_EQ(TextOf(edit), u"4");
        // Other keys still reach the edit.
        SendMessageW(edit, WM_CHAR, u'7', 1);
        EXPECT_NE(TextOf(edit).find(u'7'), std::u16string::npos);
        DestroyWindow(ud);
        DestroyWindow(edit);
    }
}

TEST_F(UpDowns, AutomationMovesByArrowPresses) {
    HWND edit = Child(u"Edit", WS_BORDER, 100, 10, 80, 20, 10);
    HWND ud = UpDown(UDS_AUTOBUDDY | UDS_SETBUDDYINT);
    SendMessageW(ud, UDM_SETRANGE32, 1, 99);
    SendMessageW(ud, UDM_SETPOS32, 0, 1);
    deltas_.clear();
    RecordDeltas();
    EXPECT_TRUE(automation::MoveTo(ud, 5));
    EXPECT_EQ(Pos(ud), 5);
    EXPECT_EQ(TextOf(edit), u"5");
    // One offer for each press from 1 to 5, which shows that the mover steps through the arrows
    // and does not set the position directly.
    EXPECT_EQ(deltas_.size(), 4u);
    EXPECT_TRUE(automation::MoveTo(ud, 3));
    EXPECT_FALSE(automation::MoveTo(ud, 100));  // out of range
    RecordDeltas(1);                            // a parent that refuses every step
    // The value 9 is in range, so the mover fails only because no step is granted. It has to
    // notice that the position stays at 3 rather than keep pressing.
    EXPECT_FALSE(automation::MoveTo(ud, 9));
    EXPECT_EQ(Pos(ud), 3);
}

}  // namespace

namespace {

// The parent's own window procedure, to which EchoingParent passes every message on, so the
// fixture's logging and answers keep working.
WNDPROC g_parentProc = nullptr;
// While this is null, changes in the buddy are neither counted nor echoed.
HWND g_echoTo = nullptr;
int g_changes = 0;

// An owner that sets the up-down from its buddy's text on every EN_CHANGE, as the driver's pages do.
LRESULT CALLBACK EchoingParent(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COMMAND && HIWORD(w) == EN_CHANGE && g_echoTo) {
        ++g_changes;
        WCHAR text[32] = {};
        GetWindowTextW(reinterpret_cast<HWND>(l), text, 32);
        int v = 0;
        // Reads leading digits only and gives 0 for empty text. A thousands separator would end
        // the number early, but the range here stops at 100.
        for (const WCHAR* p = text; *p >= u'0' && *p <= u'9'; ++p) v = v * 10 + (*p - u'0');
        SendMessageW(g_echoTo, UDM_SETPOS32, 0, v);
    }
    return CallWindowProcW(g_parentProc, h, m, w, l);
}

TEST_F(UpDowns, AnOwnerEchoingTheBuddyOrChangingTheStepIsFollowed) {
    HWND edit = Child(u"Edit", WS_BORDER, 100, 10, 80, 20, 10);
    HWND ud = UpDown(UDS_AUTOBUDDY | UDS_SETBUDDYINT);
    SendMessageW(ud, UDM_SETRANGE32, 0, 100);
    SendMessageW(ud, UDM_SETPOS32, 0, 10);
    // Installed after the first UDM_SETPOS32, so the text change that call causes is not echoed,
    // and the count starts from the press.
    g_parentProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EchoingParent)));
    g_echoTo = ud;
    g_changes = 0;
    Press(ud, true);
    EXPECT_EQ(Pos(ud), 11);
    EXPECT_EQ(TextOf(edit), u"11");
    // The press writes "11", the edit sends EN_CHANGE, and the owner sets 11 again from inside
    // that message. Writing the text a second time would raise another EN_CHANGE, and so on
    // without end.
    EXPECT_EQ(g_changes, 1);  // the echo does not write the same text again
    // An owner may change the step it is offered.
    Answer() = [](NMHDR* hdr) -> LRESULT {
        // The control must use the step as it stands after the parent has answered: 1 becomes 5,
        // and 11 becomes 16.
        if (hdr->code == UDN_DELTAPOS) reinterpret_cast<NMUPDOWN*>(hdr)->iDelta *= 5;
        return 0;
    };
    Press(ud, true);
    EXPECT_EQ(Pos(ud), 16);
    // The echo is switched off and the old procedure put back before the fixture takes the windows
    // down, so no late change is sent to the up-down.
    g_echoTo = nullptr;
    SetWindowLongPtrW(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_parentProc));
}

}  // namespace
