// UPDOWN_CLASS: a pair of arrows over a range (16- and 32-bit messages), a buddy window that shows the
// position (UDS_SETBUDDYINT, base 10 or 16, thousands grouped unless UDS_NOTHOUSANDS) and that the arrow
// keys reach (UDS_ARROWKEYS), steps offered to the parent first (UDN_DELTAPOS, refusable), wrapping,
// acceleration while an arrow is held, and WM_VSCROLL / WM_HSCROLL to the parent.
#include <algorithm>
#include <cstdlib>

#include "comctl_internal.h"

using namespace user;

namespace comctl {
namespace {

constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeat = 500;  // ms an arrow is held before it repeats
// Milliseconds between steps once the repeat has begun; the timer is set again with this after its
// first tick.
constexpr UINT kRepeat = 100;
constexpr UINT kStepMessage = WM_USER + 200;  // from the buddy: wParam 1 up, 0 down
// Window properties kept on the buddy: this one holds the up-down's handle, the next the window
// procedure that BuddyProc replaced.
const char16_t kBuddyOf[] = u"ZeltorUpDownOf";
const char16_t kBuddyProc[] = u"ZeltorUpDownProc";

// The two ends may stand in either order, and pos stays between them. Code that compares against
// the range has to sort the ends first, as InRange and Clamp do.
struct UpDown : Control {
    int lower = 100;  // the control's own default: the up arrow counts down until a range is set
    int upper = 0;
    int pos = 0;
    HWND buddy = nullptr;
    int base = 10;
    // Seconds held and the step used from then on: 1 at first, 5 after two seconds, 20 after five.
    std::vector<UDACCEL> accels{{0, 1}, {2, 5}, {5, 20}};
    // Zero when no arrow is held. Increment, the repeat timer and Paint all go by it.
    int pressed = 0;  // 1 the up (or right) arrow, -1 the down (or left) one
    DWORD pressedAt = 0;
};

UpDown* Of(HWND h) { return IsClass(h, UPDOWN_CLASSW) ? State<UpDown>(h) : nullptr; }
bool Horizontal(HWND h) { return (Style(h) & UDS_HORZ) != 0; }

std::u16string Format(HWND h, const UpDown& u, int value) {
    std::u16string out;
    if (u.base == 16) {
        static const char16_t digits[] = u"0123456789ABCDEF";
        // Unsigned, so the shift ends at zero for negative values as well: -1 gives 0xFFFFFFFF.
        // Short values are padded to four digits, so 255 gives 0x00FF.
        auto v = static_cast<unsigned>(value);
        do {
            out.insert(out.begin(), digits[v & 15]);
            v >>= 4;
        } while (v);
        while (out.size() < 4) out.insert(out.begin(), u'0');
        return u"0x" + out;
    }
    // Widened before the sign is dropped, because the lowest int has no positive counterpart in 32
    // bits.
    long long v = value;
    const bool negative = v < 0;
    if (negative) v = -v;
    int n = 0;
    do {
        // Digits are added from the right and n counts them, so a comma goes in just before the
        // fourth, seventh and tenth digit: 1234567 becomes 1,234,567. The test on n prevents one
        // before the first digit.
        if (n && n % 3 == 0 && !(Style(h) & UDS_NOTHOUSANDS)) out.insert(out.begin(), u',');
        out.insert(out.begin(), static_cast<char16_t>(u'0' + v % 10));
        v /= 10;
        ++n;
    } while (v);
    if (negative) out.insert(out.begin(), u'-');
    return out;
}

// The number in a buddy's text, grouping and blanks ignored; false when there is none.
bool Parse(const std::u16string& text, int base, int& value) {
    std::string digits;
    for (char16_t c : text)
        if (c != u',' && c != u' ' && c < 0x80) digits += static_cast<char>(c);
    if (digits.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(digits.c_str(), &end, base == 16 ? 16 : 10);
    // A leftover character such as the a in 12a makes the text invalid as a whole. The limits also
    // catch numbers too long for strtoll, which returns its own extreme value for those.
    if (!end || *end || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

bool InRange(const UpDown& u, int v) { return v >= std::min(u.lower, u.upper) && v <= std::max(u.lower, u.upper); }
int Clamp(const UpDown& u, int v) { return std::clamp(v, std::min(u.lower, u.upper), std::max(u.lower, u.upper)); }

void ShowInBuddy(HWND h) {
    UpDown* u = Of(h);
    if (!u || !u->buddy || !IsWindow(u->buddy) || !(Style(h) & UDS_SETBUDDYINT)) return;
    const std::u16string text = Format(h, *u, u->pos);
    // Written only when it differs: an owner that sets the position from the buddy's EN_CHANGE would
    // otherwise hear its own change again and again.
    const int len = GetWindowTextLengthW(u->buddy);
    // One extra place for the terminator that GetWindowTextW writes; the resize below cuts it off
    // again so that the comparison sees the text alone.
    std::u16string now(static_cast<size_t>(std::max(len, 0)) + 1, 0);
    GetWindowTextW(u->buddy, now.data(), len + 1);
    now.resize(static_cast<size_t>(std::max(len, 0)));
    if (now != text) SetWindowTextW(u->buddy, text.c_str());
}

// Takes the buddy's number as the position when it holds a valid one.
bool ReadBuddy(HWND h) {
    UpDown* u = Of(h);
    if (!u) return false;
    // With no buddy to read, or one that does not show the position, the stored value is the
    // answer and counts as valid.
    if (!u->buddy || !(Style(h) & UDS_SETBUDDYINT)) return true;
    const int len = GetWindowTextLengthW(u->buddy);
    std::u16string text(static_cast<size_t>(std::max(len, 0)) + 1, 0);
    GetWindowTextW(u->buddy, text.data(), len + 1);
    text.resize(static_cast<size_t>(std::max(len, 0)));
    int v = 0;
    // A text that is no number or lies outside the range leaves pos as it was; nothing is clamped
    // here.
    if (!Parse(text, u->base, v) || !InRange(*u, v)) return false;
    u->pos = v;
    return true;
}

// With no arrow held, as for key steps, the first entry of the table applies. Otherwise the last
// entry whose time has passed wins, so the table has to be in order of rising seconds: after three
// seconds the default gives 5.
int Increment(const UpDown& u) {
    int inc = u.accels.empty() ? 1 : static_cast<int>(u.accels.front().nInc);
    if (u.pressed) {
        const DWORD held = (Now() - u.pressedAt) / 1000;
        for (const UDACCEL& a : u.accels)
            if (held >= a.nSec) inc = static_cast<int>(a.nInc);
    }
    return inc;
}

void Scroll(HWND h, UINT code, int pos) {
    HWND parent = GetParent(h);
    if (!parent) return;
    // The position travels in 16 bits with each code; a parent with a wider range has to ask with
    // UDM_GETPOS32.
    SendMessageW(parent, Horizontal(h) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(h));
}

// One step towards the upper end (up) or the lower end, as an arrow press makes it.
bool Step(HWND h, bool up) {
    UpDown* u = Of(h);
    if (!u) return false;
    // A number typed into the buddy becomes the starting point. If it is not valid the step starts
    // from the last position, so the result is deliberately not checked.
    ReadBuddy(h);
    const int inc = Increment(*u);
    // Up means towards upper, whichever end is larger. For 0..100 it gives +1; for the default
    // lower 100 and upper 0 the comparison is false, so up gives -1.
    const int toward = (u->upper >= u->lower) == up ? 1 : -1;
    NMUPDOWN nm{};
    nm.iPos = u->pos;
    nm.iDelta = toward * inc;
    // Sent before anything changes, so a refusal leaves position and buddy alone and no scroll
    // message follows.
    if (Notify(h, UDN_DELTAPOS, nm.hdr)) return false;  // the parent refused the step
    if (!(u = Of(h))) return false;
    const long long lo = std::min(u->lower, u->upper), hi = std::max(u->lower, u->upper);
    // From the position the owner was told of (it may have changed the record's numbers).
    long long next = static_cast<long long>(nm.iPos) + nm.iDelta;
    // Wrapping goes to the opposite end and drops the excess: with 0..100, 98 + 5 gives 0 and not
    // 2. Without UDS_WRAP the same step stops at 100.
    if (next < lo || next > hi) {
        if (!(Style(h) & UDS_WRAP))
            next = std::clamp(next, lo, hi);
        else
            next = next > hi ? lo : hi;
    }
    const bool moved = next != u->pos;
    u->pos = static_cast<int>(next);
    if (moved) ShowInBuddy(h);
    // Sent even when the position did not change, as for a step at the end of the range; the
    // return value tells the two cases apart.
    Scroll(h, SB_THUMBPOSITION, static_cast<int>(next));
    return moved;
}

// Stands in front of the buddy's own procedure. Up and down keys are turned into steps of the
// up-down and do not reach the buddy; other messages are passed on to the procedure saved in the
// property.
LRESULT CALLBACK BuddyProc(HWND b, UINT msg, WPARAM wp, LPARAM lp) {
    auto original = reinterpret_cast<WNDPROC>(GetPropW(b, kBuddyProc));
    HWND updown = static_cast<HWND>(GetPropW(b, kBuddyOf));
    if (msg == WM_KEYDOWN && updown && IsWindowEnabled(updown) && (wp == VK_UP || wp == VK_DOWN)) {
        SendMessageW(updown, kStepMessage, wp == VK_UP, 0);
        return 0;
    }
    if (msg == WM_KEYUP && updown && (wp == VK_UP || wp == VK_DOWN)) {
        // Asking with UDM_GETPOS32 instead of reading the state makes the up-down take in the
        // buddy's current text first.
        Scroll(updown, SB_ENDSCROLL, static_cast<int>(SendMessageW(updown, UDM_GETPOS32, 0, 0)));
        return 0;
    }
    if (msg == WM_NCDESTROY) {
        RemovePropW(b, kBuddyOf);
        RemovePropW(b, kBuddyProc);
        // The saved procedure was read at the top, so it is still at hand for the call below after
        // the properties are gone. The window's last message thus still reaches it.
        if (original) SetWindowLongPtrW(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    }
    return original ? CallWindowProcW(original, b, msg, wp, lp) : DefWindowProcW(b, msg, wp, lp);
}

void ReleaseBuddy(HWND h, HWND buddy) {
    // A buddy linked to a different up-down is left alone, because its properties and procedure
    // belong to that one.
    if (!buddy || !IsWindow(buddy) || GetPropW(buddy, kBuddyOf) != h) return;
    // The old procedure is put back only while BuddyProc is the outermost one. If another subclass
    // was laid on top, BuddyProc is still called through it and needs kBuddyProc to pass messages
    // on, so that property stays.
    if (GetWindowLongPtrW(buddy, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(BuddyProc)) {
        SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GetPropW(buddy, kBuddyProc)));
        RemovePropW(buddy, kBuddyProc);
    }
    RemovePropW(buddy, kBuddyOf);
}

HWND SetBuddy(HWND h, HWND buddy) {
    UpDown* u = Of(h);
    if (!u) return nullptr;
    HWND before = u->buddy;
    if (before == buddy) return before;
    ReleaseBuddy(h, before);
    u->buddy = IsWindow(buddy) ? buddy : nullptr;
    if (!u->buddy) return before;
    const DWORD style = Style(h);
    // A window that already serves another up-down keeps its link, so its arrow keys go on
    // stepping the first one.
    if ((style & UDS_ARROWKEYS) && !GetPropW(buddy, kBuddyOf)) {
        // Both properties must be in place before the procedure is swapped: BuddyProc looks them
        // up for each message and would fall back to DefWindowProcW without the saved one.
        SetPropW(buddy, kBuddyOf, h);
        SetPropW(buddy, kBuddyProc, reinterpret_cast<HANDLE>(GetWindowLongPtrW(buddy, GWLP_WNDPROC)));
        SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc));
    }
    if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
        // The arrows take the buddy's edge: the buddy narrows by their width, they take its height.
        HWND parent = GetParent(h);
        RECT b{}, me{};
        GetWindowRect(buddy, &b);
        GetWindowRect(h, &me);
        POINT tl{b.left, b.top}, br{b.right, b.bottom};
        // GetWindowRect answers in screen coordinates, while MoveWindow expects those of the
        // parent's client area.
        ScreenToClient(parent, &tl);
        ScreenToClient(parent, &br);
        int width = me.right - me.left;
        if (width <= 0) width = GetSystemMetrics(SM_CXVSCROLL);
        // Leaves the buddy at least one pixel. With a buddy from 100 to 180 and arrows 17 wide,
        // right alignment gives the buddy 100..163 and the arrows 163..180, so the pair fills the
        // old space.
        width = std::min(width, static_cast<int>(br.x - tl.x) - 1);
        const int height = br.y - tl.y;
        if (style & UDS_ALIGNRIGHT) {
            MoveWindow(buddy, tl.x, tl.y, br.x - tl.x - width, height, TRUE);
            MoveWindow(h, br.x - width, tl.y, width, height, TRUE);
        } else {
            MoveWindow(buddy, tl.x + width, tl.y, br.x - tl.x - width, height, TRUE);
            MoveWindow(h, tl.x, tl.y, width, height, TRUE);
        }
    }
    // The buddy keeps its text: it is written when the position moves, and a page that sets the buddy up
    // before its number would otherwise hear a change nobody made.
    return before;
}

void Paint(HWND h) {
    PaintScope paint(h);
    HDC dc = paint.dc();
    UpDown* u = Of(h);
    if (!dc || !u) return;
    RECT r = ClientRectOf(h);
    const UINT inactive = IsWindowEnabled(h) ? 0 : DFCS_INACTIVE;
    RECT first = r, second = r;
    // The halves must match the hit test in WM_LBUTTONDOWN: right or top is the up arrow (pressed
    // 1), left or bottom the down arrow (pressed -1).
    if (Horizontal(h)) {
        first.right = second.left = (r.left + r.right) / 2;
        DrawFrameControl(dc, &first, DFC_SCROLL, DFCS_SCROLLLEFT | inactive | (u->pressed < 0 ? DFCS_PUSHED : 0));
        DrawFrameControl(dc, &second, DFC_SCROLL, DFCS_SCROLLRIGHT | inactive | (u->pressed > 0 ? DFCS_PUSHED : 0));
    } else {
        first.bottom = second.top = (r.top + r.bottom) / 2;
        DrawFrameControl(dc, &first, DFC_SCROLL, DFCS_SCROLLUP | inactive | (u->pressed > 0 ? DFCS_PUSHED : 0));
        DrawFrameControl(dc, &second, DFC_SCROLL, DFCS_SCROLLDOWN | inactive | (u->pressed < 0 ? DFCS_PUSHED : 0));
    }
}

}  // namespace

LRESULT CALLBACK UpDownProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            State<UpDown>(h);
            // The automatic buddy is the window just before this one in the Z order, so in a
            // dialog it has to be created ahead of the up-down.
            if (Style(h) & UDS_AUTOBUDDY) SetBuddy(h, GetWindow(h, GW_HWNDPREV));
            return 0;
        }
        case WM_DESTROY: {
            KillTimer(h, kRepeatTimer);
            // Unhooks the buddy, which may outlive this control and would otherwise go on sending
            // its arrow keys to a dead handle.
            if (UpDown* u = Of(h)) ReleaseBuddy(h, u->buddy);
            return 0;
        }
        case UDM_SETRANGE: {
            UpDown* u = Of(h);
            if (!u) return 0;
            // The upper end is in the low word and the lower end in the high word, both signed.
            // The position is clamped to the new range, but the buddy's text is not rewritten.
            u->upper = static_cast<short>(LOWORD(lp));
            u->lower = static_cast<short>(HIWORD(lp));
            u->pos = Clamp(*u, u->pos);
            return 0;
        }
        case UDM_SETRANGE32: {
            UpDown* u = Of(h);
            if (!u) return 0;
            u->lower = static_cast<int>(wp);
            u->upper = static_cast<int>(lp);
            u->pos = Clamp(*u, u->pos);
            return 0;
        }
        case UDM_GETRANGE: {
            UpDown* u = Of(h);
            return u ? MAKELONG(static_cast<WORD>(u->upper), static_cast<WORD>(u->lower)) : 0;
        }
        case UDM_GETRANGE32: {
            UpDown* u = Of(h);
            if (!u) return 0;
            if (wp) *reinterpret_cast<int*>(wp) = u->lower;
            if (lp) *reinterpret_cast<int*>(lp) = u->upper;
            return 0;
        }
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            UpDown* u = Of(h);
            if (!u) return 0;
            const int before = u->pos;
            u->pos = Clamp(*u, msg == UDM_SETPOS ? static_cast<short>(LOWORD(lp)) : static_cast<int>(lp));
            ShowInBuddy(h);
            // The 16-bit message returns the old position as an unsigned word, so -1 comes back as
            // 65535; the 32-bit one keeps the sign.
            return msg == UDM_SETPOS ? static_cast<LRESULT>(static_cast<WORD>(before)) : before;
        }
        case UDM_GETPOS: {
            UpDown* u = Of(h);
            if (!u) return MAKELONG(0, 1);
            // A query with a side effect: a valid number in the buddy becomes the position.
            // Otherwise the last position is returned with 1 in the high word to mark the failure.
            const bool ok = ReadBuddy(h);
            return MAKELONG(static_cast<WORD>(u->pos), ok ? 0 : 1);
        }
        case UDM_GETPOS32: {
            UpDown* u = Of(h);
            const bool ok = u && ReadBuddy(h);
            if (lp) *reinterpret_cast<BOOL*>(lp) = ok ? FALSE : TRUE;
            return u ? u->pos : 0;
        }
        case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddy(h, reinterpret_cast<HWND>(wp)));
        case UDM_GETBUDDY: {
            UpDown* u = Of(h);
            return u ? reinterpret_cast<LRESULT>(u->buddy) : 0;
        }
        case UDM_SETACCEL: {
            UpDown* u = Of(h);
            const auto* a = reinterpret_cast<const UDACCEL*>(lp);
            // An empty table is refused, so there is a first entry for Increment to start from; 64
            // entries are the most accepted.
            if (!u || !a || wp == 0 || wp > 64) return FALSE;
            u->accels.assign(a, a + wp);
            return TRUE;
        }
        case UDM_GETACCEL: {
            UpDown* u = Of(h);
            if (!u) return 0;
            auto* a = reinterpret_cast<UDACCEL*>(lp);
            // Copies no more than the caller has room for but returns the full count, so a call
            // without a buffer can be used to learn the size.
            if (a) std::copy_n(u->accels.begin(), std::min<size_t>(wp, u->accels.size()), a);
            return static_cast<LRESULT>(u->accels.size());
        }
        case UDM_SETBASE: {
            UpDown* u = Of(h);
            if (!u || (wp != 10 && wp != 16)) return 0;
            const int before = u->base;
            u->base = static_cast<int>(wp);
            // Shows the same position in the new base, so 255 turns into 0x00FF in a buddy that
            // displays it.
            ShowInBuddy(h);
            return before;
        }
        case UDM_GETBASE: {
            UpDown* u = Of(h);
            return u ? u->base : 0;
        }
        case kStepMessage: Step(h, wp != 0); return 0;
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_KEYDOWN:
            if ((Style(h) & UDS_ARROWKEYS) && (wp == VK_UP || wp == VK_DOWN || wp == VK_LEFT || wp == VK_RIGHT)) {
                Step(h, wp == VK_UP || wp == VK_RIGHT);
                return 0;
            }
            break;
        case WM_KEYUP:
            if ((Style(h) & UDS_ARROWKEYS) && (wp == VK_UP || wp == VK_DOWN || wp == VK_LEFT || wp == VK_RIGHT)) {
                Scroll(h, SB_ENDSCROLL, static_cast<int>(SendMessageW(h, UDM_GETPOS32, 0, 0)));
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
        // The second press of a fast pair arrives as a double click; treating it as a press keeps
        // rapid clicking from losing steps.
        case WM_LBUTTONDBLCLK: {
            UpDown* u = Of(h);
            if (!u || !IsWindowEnabled(h)) return 0;
            const RECT r = ClientRectOf(h);
            const bool up = Horizontal(h) ? GET_X_LPARAM(lp) >= r.right / 2 : GET_Y_LPARAM(lp) < r.bottom / 2;
            // Set before Step, because Increment works out the step from the arrow held and the
            // time since it went down.
            u->pressed = up ? 1 : -1;
            u->pressedAt = Now();
            SetCapture(h);
            InvalidateRect(h, nullptr, FALSE);
            Step(h, up);
            SetTimer(h, kRepeatTimer, kFirstRepeat, nullptr);
            return 0;
        }
        case WM_TIMER: {
            UpDown* u = Of(h);
            if (wp != kRepeatTimer || !u) return 0;
            // A tick already on its way when the arrow was let go ends here without a further
            // step.
            if (!u->pressed) {
                KillTimer(h, kRepeatTimer);
                return 0;
            }
            // Reusing the identifier replaces the running timer, which turns the long first wait
            // into the short repeat interval.
            SetTimer(h, kRepeatTimer, kRepeat, nullptr);
            Step(h, u->pressed > 0);
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED: {
            UpDown* u = Of(h);
            if (!u || !u->pressed) return 0;
            // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED enters this case again; the
            // nested call then returns early and SB_ENDSCROLL is sent once.
            u->pressed = 0;
            KillTimer(h, kRepeatTimer);
            if (msg == WM_LBUTTONUP) ReleaseCapture();
            InvalidateRect(h, nullptr, FALSE);
            Scroll(h, SB_ENDSCROLL, u->pos);
            return 0;
        }
        case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: Paint(h); return 0;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

bool MoveUpDown(HWND h, int target) {
    UpDown* u = Of(h);
    if (!u || !InRange(*u, target)) return false;
    // A person presses the arrow towards the value until it is there (or the owner stops it).
    for (int guard = 0; guard < 100000; ++guard) {
        if (!(u = Of(h))) return false;
        ReadBuddy(h);
        if (u->pos == target) {
            Scroll(h, SB_ENDSCROLL, target);
            return true;
        }
        // The same rule as in Step, seen from the target: with lower 100 and upper 0, going from
        // 50 to 30 takes the up arrow, which counts down there.
        const bool up = (target > u->pos) == (u->upper >= u->lower);
        const int before = u->pos;
        Step(h, up);
        // No progress means that the parent refused the step or put the old value back, so further
        // presses would not help.
        if (!(u = Of(h)) || u->pos == before) break;
        // Overshooting with a large step: step back is not possible exactly, so stop at the nearest.
        if ((before < target) != (u->pos < target) && u->pos != target) break;
    }
    // The parent hears the end of the scroll for an attempt that fell short too, with the position
    // actually reached.
    if ((u = Of(h))) Scroll(h, SB_ENDSCROLL, u->pos);
    return u && u->pos == target;
}

}  // namespace comctl
