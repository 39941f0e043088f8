// BUTTON: push buttons, check boxes, radio buttons (plain and automatic), 3-state boxes, group boxes and
// owner-drawn buttons, with their check and push state, BN_* notifications and painting.
#include "controls.h"
#include "win/commctrl.h"

namespace user {
namespace {

// The state kept for one button window. check holds 0, 1 or 2 (unchecked, checked, indeterminate).
// pushed is the pressed look and can come from the mouse, the space bar or BM_SETSTATE, while
// tracking marks a mouse press that has not yet ended in a release or a lost capture.
struct Button : Control {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    bool tracking = false;
    HANDLE image = nullptr;
    bool dontClick = false;
};

UINT Kind(HWND h) { return Style(h) & BS_TYPEMASK; }

bool IsCheckKind(UINT k) {
    return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE || k == BS_RADIOBUTTON ||
           k == BS_AUTORADIOBUTTON;
}

bool IsRadio(UINT k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }

// Does the work of BM_SETCHECK. Kinds that hold no check ignore the call, and the value is first
// brought into the range the kind can show.
void SetCheck(HWND h, UINT value) {
    Button* b = State<Button>(h);
    const UINT k = Kind(h);
    if (!b || !IsCheckKind(k)) return;
    // Two-state kinds cannot be indeterminate, so 2 becomes 1 for a plain check box. The next line
    // turns anything above 2, say 5, into 1 for every kind.
    if (value == BST_INDETERMINATE && k != BS_3STATE && k != BS_AUTO3STATE) value = BST_CHECKED;
    if (value > BST_INDETERMINATE) value = BST_CHECKED;
    // Nothing changed, so neither the tab stop nor the picture is touched.
    if (b->check == value) return;
    b->check = value;
    if (k == BS_AUTORADIOBUTTON) {
        // A checked automatic radio button is the group's tab stop.
        const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
        SetWindowLongPtrW(h, GWL_STYLE, value ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP)));
    }
    InvalidateRect(h, nullptr, TRUE);
}

// Unchecks the other automatic radio buttons of h's group.
void UncheckGroup(HWND h) {
    // The handles are copied before any message is sent, so the walks back and forth run over a
    // fixed list by index. Without a parent there are no siblings to uncheck.
    HWND parent = GetParent(h);
    if (!parent) return;
    std::vector<HWND> siblings;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
    auto at = std::find(siblings.begin(), siblings.end(), h);
    if (at == siblings.end()) return;
    size_t first = static_cast<size_t>(at - siblings.begin());
    while (first > 0 && !(Style(siblings[first]) & WS_GROUP)) --first;
    // A group runs from its WS_GROUP control up to the next one. With siblings A (WS_GROUP), B, C
    // and D (WS_GROUP) and h = C, first steps back from 2 to 0, A and B are unchecked, and the
    // loop stops at D. The i > first test keeps the opening control from ending its own group.
    for (size_t i = first; i < siblings.size(); ++i) {
        if (i > first && (Style(siblings[i]) & WS_GROUP)) break;
        HWND c = siblings[i];
        // The class is tested before the kind, because the same style bits mean something else on
        // an edit box or a list.
        if (c != h && IsClass(c, u"Button") && Kind(c) == BS_AUTORADIOBUTTON)
            SendMessageW(c, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// Carries out a completed click from the mouse or the space bar. Automatic kinds change their own
// check first, so a parent handling BN_CLICKED reads the new state; the other kinds only notify
// and leave the check to the parent. BM_SETCHECK is sent as a message so that a subclass procedure
// sees the change too.
void ClickAction(HWND h) {
    Button* b = State<Button>(h);
    if (!b) return;
    switch (Kind(h)) {
        case BS_AUTOCHECKBOX: SendMessageW(h, BM_SETCHECK, b->check ? BST_UNCHECKED : BST_CHECKED, 0); break;
        // Steps through the three states in a ring: 0 to 1, 1 to 2, and 2 back to 0.
        case BS_AUTO3STATE: SendMessageW(h, BM_SETCHECK, (b->check + 1) % 3, 0); break;
        case BS_AUTORADIOBUTTON:
            // With BM_SETDONTCLICK in force the radio button keeps its check and its group is left
            // alone, but BN_CLICKED still goes out.
            if (!b->dontClick) {
                SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0);
                UncheckGroup(h);
            }
            break;
        default: break;
    }
    NotifyParent(h, BN_CLICKED);
}

void SetPushed(HWND h, bool pushed) {
    Button* b = State<Button>(h);
    // Repeated calls with the same value end here, so BN_HILITE and BN_UNHILITE alternate and a
    // held space bar does not notify again on each key repeat.
    if (!b || b->pushed == pushed) return;
    b->pushed = pushed;
    if (Style(h) & BS_NOTIFY) NotifyParent(h, pushed ? BN_HILITE : BN_UNHILITE);
    InvalidateRect(h, nullptr, TRUE);
}

UINT DrawFormat(HWND h, UINT k) {
    const DWORD style = Style(h);
    UINT f = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask for the pair. No bit
    // set means the kind decides: centred for push buttons, left for the rest.
    switch (style & BS_CENTER) {
        case BS_LEFT: f |= DT_LEFT; break;
        case BS_RIGHT: f |= DT_RIGHT; break;
        case BS_CENTER: f |= DT_CENTER; break;
        default: f |= (k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON) ? DT_CENTER : DT_LEFT;
    }
    switch (style & BS_VCENTER) {
        case BS_TOP: f |= DT_TOP; break;
        case BS_BOTTOM: f |= DT_BOTTOM; break;
        default:
            // DT_VCENTER works only together with DT_SINGLELINE, so multi-line text without a
            // vertical style starts at the top.
            if (!(style & BS_MULTILINE)) f |= DT_VCENTER;
    }
    return f;
}

void Paint(HWND h) {
    PaintScope paint(h);
    HDC dc = paint.dc();
    Button* b = State<Button>(h);
    if (!b) return;
    const UINT k = Kind(h);
    const RECT client = ClientRectOf(h);
    const bool enabled = IsWindowEnabled(h);
    // The buffer holds 511 characters and a terminator; longer text is cut off when drawn.
    WCHAR buffer[512];
    InternalGetWindowText(h, buffer, 512);
    const std::u16string text = buffer;

    // Owner-drawn buttons are handled before the check for a null dc, so the draw request is made
    // in either case, and none of the default look or the custom draw step applies to them.
    if (k == BS_OWNERDRAW) {
        UINT state = 0;
        if (b->pushed) state |= ODS_SELECTED;
        if (b->focused) state |= ODS_FOCUS;
        if (!enabled) state |= ODS_DISABLED;
        SendDrawItem(nullptr, ODT_BUTTON, h, 0, ODA_DRAWENTIRE, state, dc, client, 0);
        return;
    }
    if (!dc) return;
    // The owner may draw the button itself (NM_CUSTOMDRAW) before, instead of or after the default look.
    NMCUSTOMDRAW cd{};
    LRESULT custom = CDRF_DODEFAULT;
    HWND parent = GetParent(h);
    if (k != BS_GROUPBOX && parent) {
        cd.hdr.hwndFrom = h;
        cd.hdr.idFrom = static_cast<UINT_PTR>(Id(h));
        cd.hdr.code = NM_CUSTOMDRAW;
        cd.dwDrawStage = CDDS_PREPAINT;
        cd.hdc = dc;
        cd.rc = client;
        cd.uItemState = (b->pushed ? CDIS_SELECTED : 0) | (b->focused ? CDIS_FOCUS : 0) |
                        (enabled ? 0 : CDIS_DISABLED) | (k == BS_DEFPUSHBUTTON ? CDIS_DEFAULT : 0) |
                        (b->check == BST_CHECKED ? CDIS_CHECKED : 0) |
                        (b->check == BST_INDETERMINATE ? CDIS_INDETERMINATE : 0);
        custom = SendMessageW(parent, WM_NOTIFY, cd.hdr.idFrom, reinterpret_cast<LPARAM>(&cd));
        // The parent's handler may have destroyed the button, so the state is looked up again
        // before it is used.
        if (!(b = State<Button>(h))) return;
        if (custom & CDRF_SKIPDEFAULT) return;
    }
    // Sends the CDDS_POSTPAINT notice from its destructor, so it goes out on each return path
    // below. It is declared after paint and therefore destroyed before it, while the dc is still
    // in use. For a group box custom stays CDRF_DODEFAULT and nothing is sent.
    struct PostPaint {
        NMCUSTOMDRAW& cd;
        HWND parent;
        bool wanted;
        ~PostPaint() {
            if (!wanted) return;
            cd.dwDrawStage = CDDS_POSTPAINT;
            SendMessageW(parent, WM_NOTIFY, cd.hdr.idFrom, reinterpret_cast<LPARAM>(&cd));
        }
    } post{cd, parent, (custom & CDRF_NOTIFYPOSTPAINT) != 0};
    // Push-like check boxes and radio buttons take the push button path below and never reach the
    // 13-pixel box.
    const bool push = k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON || (Style(h) & BS_PUSHLIKE);
    HBRUSH brush = ControlColor(h, dc, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    if (push) {
        RECT r = client;
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        // The default button gets a one-pixel frame, and everything after it is drawn one pixel
        // further in: a 50 by 20 button leaves 1..49 by 1..19 for the edge.
        if (k == BS_DEFPUSHBUTTON) {
            FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&r, -1, -1);
        }
        UINT state = DFCS_BUTTONPUSH;
        if (b->pushed || (b->check && (Style(h) & BS_PUSHLIKE))) state |= DFCS_PUSHED;
        if (!enabled) state |= DFCS_INACTIVE;
        DrawFrameControl(dc, &r, DFC_BUTTON, state);
        RECT t = r;
        InflateRect(&t, -4, -2);
        // The text moves with the pressed face. A push-like button that is merely checked looks
        // sunk but its text stays in place.
        if (b->pushed) OffsetRect(&t, 1, 1);
        DrawTextIn(dc, text, t, DrawFormat(h, k));
        if (b->focused) {
            RECT f = r;
            InflateRect(&f, -3, -3);
            DrawFocusRect(dc, &f);
        }
        return;
    }
    if (k == BS_GROUPBOX) {
        // A group box is see-through: the controls inside it show; only its frame and title are drawn.
        const int line = LineHeight(FontOf(h));
        // The frame's top edge runs through the middle of the title line: with a line height of 16
        // it starts at y = 8.
        RECT frame{0, line / 2, client.right, client.bottom};
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        if (!text.empty()) {
            // The strip is filled first to break the frame behind the title. A title 40 pixels
            // wide gives 8..52, and the shift by 2 then starts the text at 10, leaving a small gap
            // at both ends.
            RECT t{8, 0, 8 + TextWidth(FontOf(h), text) + 4, line};
            if (t.right > client.right - 8) t.right = client.right - 8;
            FillRect(dc, &t, brush);
            OffsetRect(&t, 2, 0);
            DrawTextIn(dc, text, t, DT_LEFT | DT_TOP | DT_SINGLELINE);
        }
        return;
    }
    // Check boxes and radio buttons: a 13-pixel box, the text beside it.
    RECT r = client;
    FillRect(dc, &r, brush);
    const bool leftText = (Style(h) & BS_LEFTTEXT) != 0;
    const int box = 13;
    const int top = (client.bottom - box) / 2;
    RECT boxRect = leftText ? RECT{client.right - box, top, client.right, top + box} : RECT{0, top, box, top + box};
    UINT state = IsRadio(k)                               ? DFCS_BUTTONRADIO
                 : (k == BS_3STATE || k == BS_AUTO3STATE) ? DFCS_BUTTON3STATE
                                                          : DFCS_BUTTONCHECK;
    if (b->check) state |= DFCS_CHECKED;
    if (b->pushed) state |= DFCS_PUSHED;
    if (!enabled) state |= DFCS_INACTIVE;
    // DFCS_BUTTON3STATE is kept only for the indeterminate state. A 3-state box that is checked or
    // unchecked is drawn like an ordinary check box.
    if (state & DFCS_BUTTON3STATE) {
        state &= ~static_cast<UINT>(DFCS_BUTTON3STATE);
        if (b->check == BST_INDETERMINATE) state |= DFCS_BUTTON3STATE;
    }
    DrawFrameControl(dc, &boxRect, DFC_BUTTON, state);
    // Four pixels separate box and text. In a client area 100 wide the text takes 17..100, or
    // 0..83 when BS_LEFTTEXT puts the box at 87..100.
    RECT t =
        leftText ? RECT{0, 0, client.right - box - 4, client.bottom} : RECT{box + 4, 0, client.right, client.bottom};
    DrawTextIn(dc, text, t, DrawFormat(h, k));
    if (b->focused && !text.empty()) {
        // The focus rectangle hugs the text rather than the whole control, and its width is
        // limited to the room the text has.
        const int width = std::min<int>(TextWidth(FontOf(h), text) + 2, t.right - t.left);
        const int line = LineHeight(FontOf(h));
        RECT f{t.left - 1, (client.bottom - line) / 2, t.left - 1 + width + 1, (client.bottom - line) / 2 + line};
        DrawFocusRect(dc, &f);
    }
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Button* b = State<Button>(h);
    if (!b) return 0;
    // The kind is read once per message, so a change made by BM_SETSTYLE counts from the next
    // message on.
    const UINT k = Kind(h);
    switch (msg) {
        // The dialog manager uses these codes to move the default button frame and to treat radio
        // buttons as a group for the arrow keys.
        case WM_GETDLGCODE:
            switch (k) {
                case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
                case BS_PUSHBUTTON:
                case BS_OWNERDRAW:
                case BS_USERBUTTON:
                case BS_PUSHBOX: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
                case BS_RADIOBUTTON:
                case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
                case BS_GROUPBOX: return DLGC_STATIC;
                default: return DLGC_BUTTON;
            }
        // The condition groups as (check kind or push-like), so an ordinary push button reports
        // BST_UNCHECKED.
        case BM_GETCHECK: return IsCheckKind(k) || (Style(h) & BS_PUSHLIKE) ? b->check : BST_UNCHECKED;
        case BM_SETCHECK: SetCheck(h, static_cast<UINT>(wp)); return 0;
        case BM_GETSTATE: return b->check | (b->pushed ? BST_PUSHED : 0) | (b->focused ? BST_FOCUS : 0);
        case BM_SETSTATE: SetPushed(h, wp != 0); return 0;
        case BM_SETSTYLE: {
            const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
            // Replaces only the low 16 bits, which hold the BS_* styles. Bits such as WS_VISIBLE,
            // WS_GROUP and WS_TABSTOP lie above them and survive.
            SetWindowLongPtrW(h, GWL_STYLE,
                              (style & ~static_cast<LONG_PTR>(0xFFFF)) | static_cast<LONG_PTR>(wp & 0xFFFF));
            if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case BM_SETDONTCLICK: b->dontClick = wp != 0; return 0;
        case BM_CLICK:
            if (!IsWindowEnabled(h) || !IsWindowVisible(GetAncestor(h, GA_ROOT))) {
                // A hidden dialog's button still clicks for code that drives it; a disabled one never does.
                if (!IsWindowEnabled(h)) return 0;
            }
            // The release carries the point (0, 0), which lies inside any client area that is not
            // empty, so it counts as a click. The press must come first, because the release is
            // ignored unless tracking is set.
            SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            SendMessageW(h, WM_LBUTTONUP, 0, 0);
            return 0;
        case BM_GETIMAGE: return reinterpret_cast<LRESULT>(b->image);
        // The previous handle goes back to the sender and is not deleted here.
        case BM_SETIMAGE: {
            HANDLE old = b->image;
            b->image = reinterpret_cast<HANDLE>(lp);
            InvalidateRect(h, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_LBUTTONDOWN:
        // A double click also counts as a press, so two fast clicks give two BN_CLICKED
        // notifications.
        case WM_LBUTTONDBLCLK:
            if (k == BS_GROUPBOX) return 0;
            if (msg == WM_LBUTTONDBLCLK && (IsRadio(k) || k == BS_OWNERDRAW || (Style(h) & BS_NOTIFY)))
                NotifyParent(h, BN_DOUBLECLICKED);
            // Changing the focus runs handlers in other windows, which may destroy this button;
            // hence the second lookup of the state.
            if (GetFocus() != h) SetFocus(h);
            b = State<Button>(h);
            if (!b) return 0;
            b->tracking = true;
            SetCapture(h);
            SetPushed(h, true);
            return 0;
        case WM_LBUTTONUP: {
            if (!b->tracking) return 0;
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; with tracking
            // still set, that handler would treat the release as a cancelled press.
            b->tracking = false;
            const bool wasPushed = b->pushed;
            if (GetCapture() == h) ReleaseCapture();
            SetPushed(h, false);
            // The coordinates are signed: with the mouse captured, a release to the left of the
            // button arrives with a negative x and must fail the test for being inside.
            const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            RECT r = ClientRectOf(h);
            if (wasPushed && PtInRect(&r, pt)) ClickAction(h);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Losing the capture to another window cancels the press without a click. The button
            // taking the capture again does not count as a loss.
            if (b->tracking && reinterpret_cast<HWND>(lp) != h) {
                b->tracking = false;
                SetPushed(h, false);
            }
            return 0;
        case WM_KEYDOWN:
            if (wp == VK_SPACE && k != BS_GROUPBOX) {
                SetPushed(h, true);
                return 0;
            }
            break;
        case WM_KEYUP:
            // Needs a press that is still in force, so a space bar released after the focus came
            // from elsewhere does not click.
            if (wp == VK_SPACE && b->pushed) {
                SetPushed(h, false);
                ClickAction(h);
                return 0;
            }
            break;
        case WM_SETFOCUS:
            b->focused = true;
            if ((Style(h) & BS_NOTIFY) || k == BS_OWNERDRAW) NotifyParent(h, BN_SETFOCUS);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_KILLFOCUS:
            b->focused = false;
            // A space bar press is dropped when the focus leaves. A mouse press stays, since its
            // end is decided by the release or the loss of capture.
            if (b->pushed && !b->tracking) SetPushed(h, false);
            if ((Style(h) & BS_NOTIFY) || k == BS_OWNERDRAW) NotifyParent(h, BN_KILLFOCUS);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
        case WM_SETFONT:
        case WM_GETFONT: return FontMessage(h, msg, wp, lp);
        // HTTRANSPARENT passes mouse input on to the windows beneath, so controls placed inside a
        // group box can be clicked.
        case WM_NCHITTEST: return k == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
        // Claims the background as handled, since Paint fills what it needs by itself.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: Paint(h); return 0;
        case WM_PRINTCLIENT: return 0;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace user
