// COMBOBOX: simple, drop-down and drop-down list kinds over an "Edit" (id 1001) and a "ComboLBox" list
// (id 1000), owner-drawn fixed and variable items, the extended UI, CB_* messages and every CBN_*.
// Picking an item in the dropped list sends CBN_SELCHANGE, then CBN_SELENDOK, then CBN_CLOSEUP.
#include "controls.h"

namespace user {
namespace {

constexpr int kEditId = 1001;
constexpr int kListId = 1000;

// The state of one combo box. edit stays null for the drop-down list kind, which paints its own
// field. list is a child window for the simple kind and a popup otherwise.
struct Combo : Control {
    HWND edit = nullptr;
    HWND list = nullptr;
    bool dropped = false;
    bool extendedUi = false;
    bool focused = false;
    bool pressed = false;
    // True while the combo itself writes to the edit, so the resulting EN_UPDATE and EN_CHANGE are
    // not passed on as if the user had typed.
    bool settingText = false;
    bool laying = false;
    int fieldHeight = 18;   // CB_GETITEMHEIGHT(-1): the selection field's item height
    int droppedHeight = 0;  // the height the template gave: the combo with its list dropped
    // A minimum width for the dropped list; at 0 the list is as wide as the combo.
    int droppedWidth = 0;
};

// The kind is a number in the low two style bits, not a set of flags: simple is 1, drop-down 2 and
// drop-down list 3.
UINT Kind(HWND h) { return Style(h) & 3; }
bool Simple(HWND h) { return Kind(h) == CBS_SIMPLE; }
bool DropList(HWND h) { return Kind(h) == CBS_DROPDOWNLIST; }
bool OwnerDraw(HWND h) { return (Style(h) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

// Sends a message to the list, or gives CB_ERR when there is none, as during creation and after
// WM_DESTROY. CB_ERR and LB_ERR are both -1, so callers can test for either.
LRESULT ToList(Combo& c, UINT msg, WPARAM wp, LPARAM lp) { return c.list ? SendMessageW(c.list, msg, wp, lp) : CB_ERR; }

std::u16string ItemText(Combo& c, int i) {
    const LRESULT len = ToList(c, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    // A bad index gives a negative length, and lengths above 1,048,576 are refused; both yield
    // empty text.
    if (len < 0 || len > 0x100000) return u"";
    // One character more than the length, for the terminator LB_GETTEXT writes; the resize below
    // removes it again.
    std::u16string text(static_cast<size_t>(len) + 1, 0);
    ToList(c, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(len));
    return text;
}

int Cur(Combo& c) { return static_cast<int>(ToList(c, LB_GETCURSEL, 0, 0)); }

// Brings the visible field in line with the list's selection: the edit, the stored window text and
// the painting. No selection means empty text. It sends the parent nothing, so callers acting for
// the user notify separately.
void ShowSelection(HWND h, Combo& c) {
    const int cur = Cur(c);
    // An owner-drawn list without CBS_HASSTRINGS returns item data instead of text for LB_GETTEXT,
    // so such items are shown as empty text.
    const std::u16string text = cur >= 0 && (!OwnerDraw(h) || (Style(h) & CBS_HASSTRINGS)) ? ItemText(c, cur) : u"";
    if (c.edit) {
        c.settingText = true;
        SetWindowTextW(c.edit, text.c_str());
        c.settingText = false;
        SendMessageW(c.edit, EM_SETSEL, 0, -1);
    }
    {
        // The text is stored directly, because WM_SETTEXT to a drop-down list would search the
        // list and call this method again. The lock covers only the store.
        std::lock_guard<std::recursive_mutex> guard(Lock());
        if (Window* w = Find(h)) w->text = text;
    }
    InvalidateRect(h, nullptr, TRUE);
}

// The field plus 3 pixels above and below, matching the offset of 3 at which Layout puts the edit:
// a field height of 18 gives 24.
int ComboHeight(const Combo& c) { return c.fieldHeight + 6; }
// What the template height leaves below the field: 120 with a field of 18 gives 120 - 24 = 96. A
// template too small for that, say 20, falls back to 18 + 2 = 20, roughly one row.
int DroppedListHeight(const Combo& c) { return std::max(c.droppedHeight - ComboHeight(c), c.fieldHeight + 2); }

// Sizes the combo, its edit and its list from the current heights. It must run after any change to
// fieldHeight.
void Layout(HWND h, Combo& c) {
    // SetWindowPos on the combo sends WM_SIZE, which calls Layout again; the flag stops that inner
    // call.
    if (c.laying) return;
    c.laying = true;
    RECT wr{};
    GetWindowRect(h, &wr);
    const int width = wr.right - wr.left;
    // A drop-down combo is forced to its closed height whatever size it is given. The simple kind
    // keeps its full height, since its list lies inside it.
    if (!Simple(h) && wr.bottom - wr.top != ComboHeight(c))
        SetWindowPos(h, nullptr, 0, 0, width, ComboHeight(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT client = ClientRectOf(h);
    const int button = Simple(h) ? 0 : GetSystemMetrics(SM_CXVSCROLL);
    if (c.edit) {
        const int x = 3, y = 3;
        // Leaves room for the border, the button and one pixel between. With a client width of 100
        // and a 17-pixel button, the edit ends at 80 and is 77 wide.
        const int right = Simple(h) ? client.right - 3 : client.right - 2 - button - 1;
        MoveWindow(c.edit, x, y, std::max(0, right - x), c.fieldHeight, FALSE);
    }
    if (c.list && Simple(h)) {
        const int top = ComboHeight(c);
        MoveWindow(c.list, 0, top, client.right, std::max(0, client.bottom - top), FALSE);
    } else if (c.list && !c.dropped) {
        // The closed list keeps its dropped size, so its rows and scroll bar are the ones it drops with.
        SetWindowPos(c.list, nullptr, 0, 0, std::max(width, c.droppedWidth), DroppedListHeight(c),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    c.laying = false;
}

void PlaceList(HWND h, Combo& c) {
    RECT wr{};
    GetWindowRect(h, &wr);
    const int width = std::max<int>(wr.right - wr.left, c.droppedWidth);
    // The popup list takes screen coordinates, so it goes straight below the combo's window
    // rectangle.
    SetWindowPos(c.list, HWND_TOPMOST, wr.left, wr.bottom, width, DroppedListHeight(c), SWP_NOACTIVATE);
}

void Drop(HWND h, Combo& c, bool show) {
    // Leaves at once if the state would not change, so CBN_DROPDOWN and CBN_CLOSEUP are not
    // repeated. The simple kind has nothing to drop.
    if (Simple(h) || !c.list || show == c.dropped) return;
    if (show) {
        // Sent before the list is placed or shown, so the parent can still fill it or change its
        // width. The handler may also destroy the combo, hence the check after it.
        NotifyParent(h, CBN_DROPDOWN);
        if (!IsWindow(h)) return;
        PlaceList(h, c);
        c.dropped = true;
        const int cur = Cur(c);
        if (cur >= 0) ToList(c, LB_SETTOPINDEX, static_cast<WPARAM>(cur), 0);
        // Shows the list without activating it, so the keyboard focus stays with the combo or its
        // edit.
        ShowWindow(c.list, SW_SHOWNA);
    } else {
        // Cleared before the notification, so a handler asking CB_GETDROPPEDSTATE gets FALSE, and
        // a nested attempt to close returns early.
        c.dropped = false;
        ShowWindow(c.list, SW_HIDE);
        NotifyParent(h, CBN_CLOSEUP);
    }
    InvalidateRect(h, nullptr, TRUE);
}

// Ends a drop by reporting the outcome first and then hiding the list through Drop. accept chooses
// only which notification is sent. The parent may destroy the combo in its handler, so the window
// is tested before going on.
void Close(HWND h, Combo& c, bool accept) {
    if (!c.dropped) return;
    NotifyParent(h, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (IsWindow(h)) Drop(h, c, false);
}

void Paint(HWND h) {
    PaintScope paint(h);
    HDC dc = paint.dc();
    Combo* c = State<Combo>(h);
    if (!c) return;
    RECT client = ClientRectOf(h);
    if (dc) {
        HBRUSH parentBrush = ControlColor(h, dc, WM_CTLCOLORSTATIC);
        FillRect(dc, &client, parentBrush);
    }
    RECT field{0, 0, client.right, ComboHeight(*c)};
    // BF_ADJUST shrinks field to the area inside the edge, and the button and item rectangles
    // below are computed from the result.
    if (dc) DrawEdge(dc, &field, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (dc) FillRect(dc, &field, GetSysColorBrush(IsWindowEnabled(h) ? COLOR_WINDOW : COLOR_BTNFACE));
    if (!Simple(h)) {
        const int button = GetSystemMetrics(SM_CXVSCROLL);
        RECT b{field.right - button, field.top, field.right, field.bottom};
        if (dc)
            DrawFrameControl(
                dc, &b, DFC_SCROLL,
                DFCS_SCROLLCOMBOBOX | (c->dropped ? DFCS_PUSHED : 0) | (IsWindowEnabled(h) ? 0 : DFCS_INACTIVE));
        field.right = b.left;
    }
    // The other kinds have an edit window over the field, which paints its own text.
    if (!DropList(h)) return;
    RECT item{field.left + 1, field.top + 1, field.right - 1, field.bottom - 1};
    const int cur = Cur(*c);
    // While the list is open the highlight belongs there, so the field shows none.
    const bool highlight = c->focused && !c->dropped;
    if (OwnerDraw(h)) {
        UINT state = ODS_COMBOBOXEDIT;
        if (highlight) state |= ODS_SELECTED | ODS_FOCUS;
        if (!IsWindowEnabled(h)) state |= ODS_DISABLED;
        // With no selection cur is -1, so the owner receives an item number of 0xFFFFFFFF and item
        // data of 0.
        const ULONG_PTR data =
            cur >= 0 ? static_cast<ULONG_PTR>(ToList(*c, LB_GETITEMDATA, static_cast<WPARAM>(cur), 0)) : 0;
        SendDrawItem(nullptr, ODT_COMBOBOX, h, static_cast<UINT>(cur), ODA_DRAWENTIRE, state, dc, item, data);
        return;
    }
    if (!dc) return;
    if (highlight) FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(!IsWindowEnabled(h) ? COLOR_GRAYTEXT
                                 : highlight         ? COLOR_HIGHLIGHTTEXT
                                                     : COLOR_WINDOWTEXT));
    RECT t = item;
    t.left += 2;
    // DT_NOPREFIX keeps an ampersand in an item as a visible character instead of an underline
    // mark.
    if (cur >= 0) DrawTextIn(dc, ItemText(*c, cur), t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (highlight) DrawFocusRect(dc, &item);
}

// Pairs the CB_* messages that the list can answer unchanged with their LB_* counterparts. A
// result of 0 means the message needs handling of its own in ComboBoxProc.
UINT MapMessage(UINT msg) {
    switch (msg) {
        case CB_ADDSTRING: return LB_ADDSTRING;
        case CB_INSERTSTRING: return LB_INSERTSTRING;
        case CB_DELETESTRING: return LB_DELETESTRING;
        case CB_GETCOUNT: return LB_GETCOUNT;
        case CB_GETLBTEXT: return LB_GETTEXT;
        case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
        case CB_SETITEMDATA: return LB_SETITEMDATA;
        case CB_GETITEMDATA: return LB_GETITEMDATA;
        case CB_FINDSTRING: return LB_FINDSTRING;
        case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
        case CB_SETTOPINDEX: return LB_SETTOPINDEX;
        case CB_GETTOPINDEX: return LB_GETTOPINDEX;
        case CB_INITSTORAGE: return LB_INITSTORAGE;
        case CB_SETHORIZONTALEXTENT: return LB_SETHORIZONTALEXTENT;
        case CB_GETHORIZONTALEXTENT: return LB_GETHORIZONTALEXTENT;
        case CB_SETLOCALE: return LB_SETLOCALE;
        case CB_GETLOCALE: return LB_GETLOCALE;
        default: return 0;
    }
}

void Create(HWND h, Combo& c, const CREATESTRUCTW& cs) {
    // Taken before the scroll bits are removed from the window below, because the list's style
    // still needs WS_HSCROLL from it.
    const DWORD style = Style(h);
    {
        // The scroll bars a template gives the combo box are its list's.
        std::lock_guard<std::recursive_mutex> guard(Lock());
        if (Window* w = Find(h)) w->style &= ~static_cast<DWORD>(WS_VSCROLL | WS_HSCROLL);
    }
    SetFrame(h);
    // The template height covers the combo with its list open. It is saved here because Layout
    // then shrinks the window to the closed height.
    c.droppedHeight = cs.cy;
    HFONT parentFont = nullptr;
    if (OwnerDraw(h)) {
        // Asks the parent for the height of the selection field, which item number -1 stands for.
        // The height is filled in beforehand, so a parent that does not answer leaves one text
        // line.
        MEASUREITEMSTRUCT mis{ODT_COMBOBOX,
                              static_cast<UINT>(Id(h)),
                              static_cast<UINT>(-1),
                              static_cast<UINT>(cs.cx),
                              static_cast<UINT>(LineHeight(parentFont)),
                              0};
        if (HWND parent = GetParent(h)) SendMessageW(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        c.fieldHeight = static_cast<int>(mis.itemHeight);
    } else {
        c.fieldHeight = LineHeight(parentFont) + 2;
    }
    const HINSTANCE inst = cs.hInstance;
    if (!DropList(h)) {
        DWORD es = WS_CHILD | WS_VISIBLE | ES_LEFT | ES_NOHIDESEL;
        if (style & CBS_AUTOHSCROLL) es |= ES_AUTOHSCROLL;
        if (style & CBS_UPPERCASE) es |= ES_UPPERCASE;
        if (style & CBS_LOWERCASE) es |= ES_LOWERCASE;
        if (style & WS_DISABLED) es |= WS_DISABLED;
        // The size of 10 by 10 is a placeholder; Layout at the end sets the real one.
        c.edit = CreateWindowExW(0, u"Edit", u"", es, 0, 0, 10, 10, h,
                                 reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kEditId)), inst, nullptr);
    }
    // LBS_NOINTEGRALHEIGHT keeps the list at the exact height Layout asks for instead of rounding
    // it to whole rows.
    DWORD ls = WS_BORDER | (style & WS_HSCROLL) | WS_VSCROLL | LBS_NOTIFY | LBS_COMBOBOX | LBS_NOINTEGRALHEIGHT;
    if (style & CBS_OWNERDRAWFIXED) ls |= LBS_OWNERDRAWFIXED;
    if (style & CBS_OWNERDRAWVARIABLE) ls |= LBS_OWNERDRAWVARIABLE;
    if (style & CBS_SORT) ls |= LBS_SORT;
    if (style & CBS_HASSTRINGS) ls |= LBS_HASSTRINGS;
    if (style & CBS_DISABLENOSCROLL) ls |= LBS_DISABLENOSCROLL;
    if (Simple(h)) {
        c.list = CreateWindowExW(0, u"ComboLBox", u"", ls | WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, h,
                                 reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kListId)), inst, h);
    } else {
        // A popup is not clipped to the combo's parent, so the list can reach beyond it. The combo
        // is passed as the owner and also as the creation parameter.
        c.list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"ComboLBox", u"", ls | WS_POPUP, 0, 0, 10, 10, h,
                                 nullptr, inst, h);
        // For a popup the menu argument of CreateWindowExW is a real menu and not an id, so the id
        // is set afterwards.
        if (c.list) SetWindowLongPtrW(c.list, GWLP_ID, kListId);
    }
    Layout(h, c);
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Combo* cp = State<Combo>(h);
    if (!cp) return 0;
    Combo& c = *cp;
    // Forwarded messages are settled here and return the list's own result; only the combo's
    // display is refreshed afterwards.
    if (UINT mapped = MapMessage(msg)) {
        const LRESULT r = ToList(c, mapped, wp, lp);
        if (msg == CB_DELETESTRING || msg == CB_INSERTSTRING || msg == CB_ADDSTRING) InvalidateRect(h, nullptr, TRUE);
        // The deleted item may have been the selected one, so a drop-down list reads its selection
        // again. Kinds with an edit keep the text they show.
        if (msg == CB_DELETESTRING && DropList(h)) ShowSelection(h, c);
        return r;
    }
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
            if (!cs) return -1;
            Create(h, c, *cs);
            // Returning -1 makes the creation of the combo fail, since hardly anything here works
            // without a list.
            return c.list ? 0 : -1;
        }
        case CB_RESETCONTENT:
            ToList(c, LB_RESETCONTENT, 0, 0);
            ShowSelection(h, c);
            return CB_OKAY;
        case CB_SETCURSEL: {
            const LRESULT r = ToList(c, LB_SETCURSEL, wp, lp);
            // LB_SETCURSEL returns LB_ERR even when -1 is passed to clear the selection. Only
            // another index counts as a failure, and clearing goes on to empty the field.
            if (r == LB_ERR && static_cast<int>(wp) != -1) return CB_ERR;
            ShowSelection(h, c);
            return r;
        }
        case CB_GETCURSEL: return Cur(c);
        case CB_SELECTSTRING: {
            // wp is the item after which the search starts. The selection changes without
            // CBN_SELCHANGE, as the program asked for it.
            const LRESULT i = ToList(c, LB_FINDSTRING, wp, lp);
            if (i == LB_ERR) return CB_ERR;
            ToList(c, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            ShowSelection(h, c);
            return i;
        }
        case CB_SETITEMHEIGHT:
            // Index -1 means the selection field, whose height must lie in 1 to 255. A height of
            // 24 makes the closed combo 30 high. Any other index concerns the list's rows.
            if (static_cast<int>(wp) == -1) {
                if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return CB_ERR;
                c.fieldHeight = LOWORD(lp);
                Layout(h, c);
                InvalidateRect(h, nullptr, TRUE);
                return 0;
            }
            return ToList(c, LB_SETITEMHEIGHT, wp, lp);
        case CB_GETITEMHEIGHT:
            if (static_cast<int>(wp) == -1) return c.fieldHeight;
            return ToList(c, LB_GETITEMHEIGHT, wp, lp);
        case CB_SHOWDROPDOWN:
            if (wp)
                Drop(h, c, true);
            else
                Close(h, c, true);
            return TRUE;
        case CB_GETDROPPEDSTATE: return c.dropped;
        case CB_GETDROPPEDCONTROLRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!r) return CB_ERR;
            GetWindowRect(h, r);
            // The window itself has only the closed height, so the bottom is computed: with top at
            // 100 and a template height of 120 it is 220.
            if (!Simple(h)) r->bottom = r->top + std::max(c.droppedHeight, ComboHeight(c));
            r->right = r->left + std::max<int>(r->right - r->left, c.droppedWidth);
            return TRUE;
        }
        case CB_SETEXTENDEDUI: c.extendedUi = wp != 0; return CB_OKAY;
        case CB_GETEXTENDEDUI: return c.extendedUi;
        case CB_SETDROPPEDWIDTH: {
            // An open list is not resized now; PlaceList uses the new width at the next drop. The
            // reply is the width in effect, so asking for 80 on a combo 120 wide returns 120.
            c.droppedWidth = static_cast<int>(wp);
            RECT wr{};
            GetWindowRect(h, &wr);
            return std::max<int>(c.droppedWidth, wr.right - wr.left);
        }
        case CB_GETDROPPEDWIDTH: {
            RECT wr{};
            GetWindowRect(h, &wr);
            return std::max<int>(c.droppedWidth, wr.right - wr.left);
        }
        case CB_LIMITTEXT: return c.edit ? (SendMessageW(c.edit, EM_LIMITTEXT, wp, 0), TRUE) : CB_ERR;
        case CB_GETEDITSEL: return c.edit ? SendMessageW(c.edit, EM_GETSEL, wp, lp) : CB_ERR;
        case CB_SETEDITSEL:
            // Start and end are packed into lp as signed 16-bit values, so 0xFFFF becomes -1. An
            // lp of 0xFFFF0000 means 0 to -1 and selects all the text.
            return c.edit ? (SendMessageW(c.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lp))),
                                          static_cast<short>(HIWORD(lp))),
                             TRUE)
                          : CB_ERR;
        case CB_GETCOMBOBOXINFO: {
            auto* info = reinterpret_cast<COMBOBOXINFO*>(lp);
            if (!info || info->cbSize != sizeof(COMBOBOXINFO)) return FALSE;
            const RECT client = ClientRectOf(h);
            const int button = Simple(h) ? 0 : GetSystemMetrics(SM_CXVSCROLL);
            info->rcItem = RECT{3, 3, client.right - 2 - button - (Simple(h) ? 1 : 1), 3 + c.fieldHeight};
            // With a client width of 100, a 17-pixel button and a field height of 18, the button
            // is 81..98 by 2..22.
            info->rcButton =
                Simple(h) ? RECT{0, 0, 0, 0} : RECT{client.right - 2 - button, 2, client.right - 2, ComboHeight(c) - 2};
            info->stateButton = Simple(h) ? 0x8000 /* STATE_SYSTEM_INVISIBLE */ : (c.dropped ? 0x8 /* PRESSED */ : 0);
            info->hwndCombo = h;
            // A drop-down list has no edit, so the combo stands in as the item window.
            info->hwndItem = c.edit ? c.edit : h;
            info->hwndList = c.list;
            return TRUE;
        }
        case WM_SETTEXT: {
            if (DropList(h)) {
                // A drop-down list can show only its own items, so setting its text selects the
                // item that matches in full and fails if there is none.
                const LRESULT i = ToList(c, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lp);
                if (i == LB_ERR) return CB_ERR;
                ToList(c, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                ShowSelection(h, c);
                return TRUE;
            }
            if (c.edit) {
                // The edit is changed without edit notifications to the parent; DefWindowProcW
                // then handles the combo's own text.
                c.settingText = true;
                SetWindowTextW(c.edit, reinterpret_cast<LPCWSTR>(lp));
                c.settingText = false;
            }
            return DefWindowProcW(h, msg, wp, lp);
        }
        case WM_GETTEXT:
            // The edit holds what the user has typed, which may match no item, so it is asked
            // first. Without an edit the text is that of the selected item.
            if (c.edit) return SendMessageW(c.edit, msg, wp, lp);
            {
                const int cur = Cur(c);
                return CopyText(cur >= 0 ? ItemText(c, cur) : u"", reinterpret_cast<LPWSTR>(lp), static_cast<int>(wp));
            }
        case WM_GETTEXTLENGTH:
            if (c.edit) return SendMessageW(c.edit, msg, wp, lp);
            {
                const int cur = Cur(c);
                return cur >= 0 ? static_cast<LRESULT>(ItemText(c, cur).size()) : 0;
            }
        case WM_COMMAND: {
            HWND from = reinterpret_cast<HWND>(lp);
            const UINT code = HIWORD(wp);
            if (from && from == c.edit) {
                switch (code) {
                    case EN_CHANGE:
                        if (!c.settingText) NotifyParent(h, CBN_EDITCHANGE);
                        break;
                    case EN_UPDATE:
                        if (!c.settingText) NotifyParent(h, CBN_EDITUPDATE);
                        break;
                    case EN_SETFOCUS:
                        // focused stands for the combo as a whole, so focus moving between its
                        // parts does not send CBN_SETFOCUS again.
                        if (!c.focused) {
                            c.focused = true;
                            NotifyParent(h, CBN_SETFOCUS);
                        }
                        break;
                    case EN_KILLFOCUS: {
                        // GetFocus names the window that is taking over. The combo has lost the
                        // focus only if that is neither the combo nor its list; an open list is
                        // then closed as cancelled before CBN_KILLFOCUS goes out.
                        HWND to = GetFocus();
                        if (to != h && to != c.list && c.focused) {
                            Close(h, c, false);
                            c.focused = false;
                            NotifyParent(h, CBN_KILLFOCUS);
                        }
                        break;
                    }
                    default: break;
                }
                return 0;
            }
            if (from && from == c.list) {
                switch (code) {
                    case LBN_SELCHANGE:
                        // The field is updated first, so a parent reading the text during
                        // CBN_SELCHANGE gets the new choice.
                        ShowSelection(h, c);
                        NotifyParent(h, CBN_SELCHANGE);
                        // A simple combo has no list to close, so CBN_SELENDOK is sent here. For
                        // the others it comes from Close.
                        if (Simple(h) && IsWindow(h)) NotifyParent(h, CBN_SELENDOK);
                        break;
                    case LBN_DBLCLK: NotifyParent(h, CBN_DBLCLK); break;
                    case 0xFFFF: Close(h, c, true); break;
                    default: break;
                }
            }
            return 0;
        }
        case WM_GETDLGCODE: {
            LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
            auto* m = reinterpret_cast<const MSG*>(lp);
            // While the list is open, Enter and Escape are claimed for the combo. Otherwise the
            // dialog manager would use them to press its default or cancel button.
            if (c.dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
                code |= DLGC_WANTMESSAGE;
            return code;
        }
        case WM_KEYDOWN: {
            const bool alt = GetKeyState(VK_MENU) < 0;
            switch (wp) {
                case VK_F4:
                    // The extended UI turns F4 off and lets the plain down arrow open the list
                    // instead.
                    if (c.extendedUi) return 0;
                    if (c.dropped)
                        Close(h, c, true);
                    else
                        Drop(h, c, true);
                    return 0;
                case VK_DOWN:
                    // If the list is not to be opened, the key falls through: with Alt it closes
                    // an open list, otherwise it moves the selection.
                    if (!c.dropped && (alt || c.extendedUi) && !Simple(h)) {
                        Drop(h, c, true);
                        return 0;
                    }
                    [[fallthrough]];
                case VK_UP:
                    if (alt && c.dropped) {
                        Close(h, c, true);
                        return 0;
                    }
                    [[fallthrough]];
                case VK_PRIOR:
                case VK_NEXT:
                case VK_HOME:
                case VK_END:
                    // With the list closed, Home and End move the caret in the edit instead of
                    // jumping through the items.
                    if (c.edit && (wp == VK_HOME || wp == VK_END) && !c.dropped)
                        return SendMessageW(c.edit, msg, wp, lp);
                    if (c.list) {
                        if (Cur(c) < 0 && (wp == VK_DOWN || wp == VK_UP)) {
                            // From no selection the first arrow picks the first item.
                            ToList(c, LB_SETCURSEL, 0, 0);
                            ShowSelection(h, c);
                            // LB_SETCURSEL does not make a list report a change, so the parent is
                            // told from here.
                            NotifyParent(h, CBN_SELCHANGE);
                            return 0;
                        }
                        SendMessageW(c.list, WM_KEYDOWN, wp, lp);
                    }
                    return 0;
                case VK_RETURN:
                    if (c.dropped) Close(h, c, true);
                    return 0;
                case VK_ESCAPE:
                    if (c.dropped) Close(h, c, false);
                    return 0;
                default: break;
            }
            break;
        }
        case WM_CHAR:
            if (DropList(h) && c.list)
                SendMessageW(c.list, WM_CHAR, wp, lp);
            else if (c.edit)
                SendMessageW(c.edit, WM_CHAR, wp, lp);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // Focus already in the combo or its edit stays where it is, which avoids a needless
            // round of focus notifications.
            if (GetFocus() != h && (!c.edit || GetFocus() != c.edit)) SetFocus(h);
            if (Simple(h)) return 0;
            const RECT client = ClientRectOf(h);
            // The button plus its border on the right: with a client width of 100 and a 17-pixel
            // button, x from 81 on counts.
            const bool onButton = GET_X_LPARAM(lp) >= client.right - GetSystemMetrics(SM_CXVSCROLL) - 2;
            // A drop-down list toggles from a click anywhere in the field, the drop-down kind only
            // from its button.
            if (DropList(h) || onButton) {
                if (c.dropped)
                    Close(h, c, true);
                else
                    Drop(h, c, true);
            }
            return 0;
        }
        case WM_SETFOCUS:
            // The focus is handed on to the edit, whose EN_SETFOCUS then leads to CBN_SETFOCUS.
            if (c.edit) {
                SetFocus(c.edit);
                SendMessageW(c.edit, EM_SETSEL, 0, -1);
                return 0;
            }
            if (!c.focused) {
                c.focused = true;
                NotifyParent(h, CBN_SETFOCUS);
            }
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_KILLFOCUS: {
            HWND to = reinterpret_cast<HWND>(wp);
            // With an edit, leaving is judged in EN_KILLFOCUS above. Focus going to the combo's
            // own list is not leaving either.
            if (c.edit || to == c.list) return 0;
            Close(h, c, false);
            if (c.focused) {
                c.focused = false;
                NotifyParent(h, CBN_KILLFOCUS);
            }
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case WM_ENABLE:
            if (c.edit) EnableWindow(c.edit, static_cast<BOOL>(wp));
            if (c.list) EnableWindow(c.list, static_cast<BOOL>(wp));
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_SIZE: Layout(h, c); return 0;
        case WM_SETFONT: {
            FontMessage(h, msg, wp, lp);
            if (c.edit) SendMessageW(c.edit, WM_SETFONT, wp, lp);
            if (c.list) SendMessageW(c.list, WM_SETFONT, wp, lp);
            // The field follows the new font, replacing a height set earlier by CB_SETITEMHEIGHT.
            // Owner-drawn combos keep the height they have. Layout must come after this line.
            if (!OwnerDraw(h)) c.fieldHeight = LineHeight(reinterpret_cast<HFONT>(wp)) + 2;
            Layout(h, c);
            return 0;
        }
        case WM_GETFONT: return FontMessage(h, msg, wp, lp);
        case WM_DESTROY:
            // The popup list is not a child, so it is destroyed explicitly; a simple combo's list
            // goes with its parent. Clearing the handle makes any later ToList return CB_ERR.
            if (c.list && !Simple(h) && IsWindow(c.list)) DestroyWindow(c.list);
            c.list = nullptr;
            return 0;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: Paint(h); return 0;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace user

WINPLAT_API BOOL WINAPI GetComboBoxInfo(HWND hwndCombo, PCOMBOBOXINFO pcbi) {
    // A live window of another class gives ERROR_INVALID_PARAMETER, a handle that is no window
    // ERROR_INVALID_WINDOW_HANDLE.
    if (!user::IsClass(hwndCombo, u"ComboBox")) {
        SetLastError(IsWindow(hwndCombo) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The message handler tests the size as well, since it can be reached directly, but only this
    // call sets the last error.
    if (!pcbi || pcbi->cbSize != sizeof(COMBOBOXINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return static_cast<BOOL>(SendMessageW(hwndCombo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(pcbi)));
}
