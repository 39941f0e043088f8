// LISTBOX and the combo box's "ComboLBox" list: strings and item data, sorted or not, single, multiple
// and extended selection, owner-drawn fixed and variable items, LB_* messages and LBN_* notifications.
// An owner-drawn list box redraws the items whose selection changes (WM_DRAWITEM with ODA_SELECT), so
// its owner sees each change.
#include <algorithm>
#include <cstring>
#include <cwctype>

#include "controls.h"

namespace user {
namespace {

// One list entry, whose fields matter by style: text is filled when HasStrings holds, otherwise
// the caller's lParam value lands in data. The selected flag counts in multiple and extended
// selection lists, while a single selection list goes by ListBox::cur. The height is measured for
// variable owner-draw lists alone.
struct Item {
    std::u16string text;
    ULONG_PTR data = 0;
    bool selected = false;
    UINT height = 0;
};

struct ListBox : Control {
    std::vector<Item> items;
    // -1 means no selection. It stays -1 in multiple and extended lists, because SetCur refuses
    // them.
    int cur = -1;  // single selection
    // The item that shows the focus, and the place from which keyboard moves start in multiple and
    // extended lists.
    int caret = 0;
    // The fixed end of a Shift range; UserSelect leaves it alone while extending, so the range
    // keeps growing from the same item.
    int anchor = 0;
    // Index of the first item shown. ItemRect, ItemAt and Paint lay items out from here, so
    // changing it moves the whole picture.
    int top = 0;
    // Row height of lists that are not variable. In a variable list it is the default offered to
    // WM_MEASUREITEM and the fallback for an index that has no item.
    UINT itemHeight = 0;
    bool focused = false;
    bool tracking = false;
    HWND combo = nullptr;  // the combo box that owns this list
    int horizontalExtent = 0;
    // Passed to the owner in COMPAREITEMSTRUCT; the built-in text comparison does not consult it.
    LCID locale = 0x0409;
    int requestedHeight = -1;   // the window height asked for, before whole items were made of it
    std::vector<int> tabStops;  // dialog units (LB_SETTABSTOPS); empty: every 32 units
    // Asked for a vertical bar at creation: the bar then comes and goes with the items, while the live
    // style loses WS_VSCROLL each time it goes.
    bool vscroll = false;
};

DWORD LStyle(HWND h) { return Style(h); }
bool OwnerDraw(HWND h) { return (LStyle(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool Variable(HWND h) { return (LStyle(h) & LBS_OWNERDRAWVARIABLE) != 0; }
// Decides whether the lParam of an added item is a string pointer or a plain value. Lists the box
// draws itself have strings regardless of LBS_HASSTRINGS.
bool HasStrings(HWND h) { return !OwnerDraw(h) || (LStyle(h) & LBS_HASSTRINGS); }
bool MultiSel(HWND h) { return (LStyle(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool NoSel(HWND h) { return (LStyle(h) & LBS_NOSEL) != 0; }

// Where owner-draw messages and notifications go, and who they come from.
HWND Owner(HWND h, const ListBox& lb) { return lb.combo ? GetParent(lb.combo) : GetParent(h); }
// A combo box's list speaks under the combo's handle and id, so the combo's parent sees messages
// from the combo it created rather than from the inner list.
HWND Source(HWND h, const ListBox& lb) { return lb.combo ? lb.combo : h; }
UINT OdType(const ListBox& lb) { return lb.combo ? ODT_COMBOBOX : ODT_LISTBOX; }

// A combo's list reports straight to the combo with its LBN_* code, whatever its LBS_NOTIFY style.
// A plain list box goes through its parent and is filtered by that style.
void Notify(HWND h, const ListBox& lb, UINT code) {
    if (lb.combo) {
        SendMessageW(lb.combo, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(Id(h)), code), reinterpret_cast<LPARAM>(h));
        return;
    }
    // Focus changes and out-of-space errors go out even without LBS_NOTIFY.
    const bool always = code == LBN_SETFOCUS || code == LBN_KILLFOCUS || code == static_cast<UINT>(LBN_ERRSPACE);
    if (always || (LStyle(h) & LBS_NOTIFY)) NotifyParent(h, code);
}

// Asks the owner for an item's height. The struct goes out holding lb.itemHeight, so an owner that
// does not answer, or sets 0, leaves the default in force. Callers must therefore have set
// itemHeight first.
UINT Measure(HWND h, ListBox& lb, int index, ULONG_PTR data) {
    HWND source = Source(h, lb);
    MEASUREITEMSTRUCT mis{OdType(lb),
                          static_cast<UINT>(Id(source)),
                          static_cast<UINT>(index),
                          static_cast<UINT>(ClientRectOf(h).right),
                          lb.itemHeight,
                          data};
    if (HWND owner = Owner(h, lb)) SendMessageW(owner, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    return mis.itemHeight ? mis.itemHeight : lb.itemHeight;
}

// An index without an item falls back to itemHeight, which is what lets LB_GETITEMRECT answer for
// index 0 of an empty variable list.
UINT HeightOf(HWND h, const ListBox& lb, int i) {
    if (Variable(h) && i >= 0 && static_cast<size_t>(i) < lb.items.size())
        return lb.items[static_cast<size_t>(i)].height;
    return lb.itemHeight;
}

// Client rectangle found by adding up heights between top and i, so items above the box get
// negative coordinates. With 16-pixel rows and top 3, item 5 spans 32 to 48 and item 1 starts at
// -32.
RECT ItemRect(HWND h, const ListBox& lb, int i) {
    const RECT client = ClientRectOf(h);
    int y = 0;
    if (i >= lb.top) {
        for (int k = lb.top; k < i; ++k) y += static_cast<int>(HeightOf(h, lb, k));
    } else {
        for (int k = i; k < lb.top; ++k) y -= static_cast<int>(HeightOf(h, lb, k));
    }
    return RECT{0, y, client.right, y + static_cast<int>(HeightOf(h, lb, i))};
}

// Number of whole items that fit, used as the page size.
int Visible(HWND h, const ListBox& lb) {
    const RECT client = ClientRectOf(h);
    int n = 0, y = 0;
    for (int i = lb.top; i < static_cast<int>(lb.items.size()); ++i) {
        y += static_cast<int>(HeightOf(h, lb, i));
        if (y > client.bottom) break;
        ++n;
    }
    // Near the end of the list few items remain below top, so the count alone would shrink the
    // page. With a 100-pixel client, 16-pixel rows and two items left, n is 2 but 100 / 16 gives
    // 6. The inner max keeps a zero itemHeight from dividing by zero.
    return std::max(n, client.bottom / std::max<int>(1, static_cast<int>(lb.itemHeight)));
}

// The last top index the scroll range allows: the one from which the last items fill the box.
int LastTop(HWND h, const ListBox& lb) {
    const RECT client = ClientRectOf(h);
    // Walks backwards from the end while whole items still fit. Ten 16-pixel items in a 100-pixel
    // client leave room for six, so the result is 4; when everything fits it reaches 0.
    int top = static_cast<int>(lb.items.size()), y = 0;
    while (top > 0) {
        y += static_cast<int>(HeightOf(h, lb, top - 1));
        if (y > client.bottom) break;
        --top;
    }
    return top;
}

// Brings the vertical bar in line with the item count, page and top; call it after changing one of
// them. The test uses the remembered vscroll flag, since the live style drops out while the bar is
// hidden.
void UpdateScroll(HWND h, ListBox& lb) {
    if (!lb.vscroll && !lb.combo) return;
    const int count = static_cast<int>(lb.items.size());
    const int page = std::max(1, Visible(h, lb));
    // The range is 0 to count - 1 with a page, so the furthest position Windows allows is count -
    // page. Ten items and a page of 6 give 4, the same limit the WM_VSCROLL handler clamps to.
    SCROLLINFO si{sizeof si,
                  SIF_RANGE | SIF_PAGE | SIF_POS | ((LStyle(h) & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0u),
                  0,
                  std::max(0, count - 1),
                  static_cast<UINT>(page),
                  lb.top,
                  0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// Hides the difference between the per-item flags and the single cur index. An index out of range
// simply counts as not selected.
bool IsSelected(HWND h, const ListBox& lb, int i) {
    if (i < 0 || static_cast<size_t>(i) >= lb.items.size()) return false;
    return MultiSel(h) ? lb.items[static_cast<size_t>(i)].selected : lb.cur == i;
}

// Sends one WM_DRAWITEM outside WM_PAINT, so the owner sees a single change at once. It returns
// early for lists that are not owner-drawn, hidden windows and bad indexes, so callers need not
// check. Selection and focus are read here, so update them before calling.
void DrawOne(HWND h, ListBox& lb, int i, UINT action) {
    if (!OwnerDraw(h) || i < 0 || static_cast<size_t>(i) >= lb.items.size() || !IsWindowVisible(h)) return;
    HDC dc = GetDC(h);
    UINT state = 0;
    if (IsSelected(h, lb, i)) state |= ODS_SELECTED;
    if (lb.focused && lb.caret == i) state |= ODS_FOCUS;
    if (!IsWindowEnabled(h)) state |= ODS_DISABLED;
    const ULONG_PTR data = lb.items[static_cast<size_t>(i)].data;
    SendDrawItem(Owner(h, lb), OdType(lb), Source(h, lb), static_cast<UINT>(i), action, state, dc, ItemRect(h, lb, i),
                 data);
    if (dc) ReleaseDC(h, dc);
}

// Expects lb.cur to hold the new item already. The old item is then drawn first, without
// ODS_SELECTED, and the new one after it with that state. Lists that draw themselves rely on the
// invalidation alone.
void SelectionChanged(HWND h, ListBox& lb, int oldItem, int newItem) {
    if (OwnerDraw(h)) {
        if (oldItem >= 0 && oldItem != newItem) DrawOne(h, lb, oldItem, ODA_SELECT);
        if (newItem >= 0) DrawOne(h, lb, newItem, ODA_SELECT);
    }
    InvalidateRect(h, nullptr, TRUE);
}

// Scrolls no further than needed. With 6 visible rows and top 0, item 8 sets top to 8 - 6 + 1 = 3,
// so items 3 to 8 show; an item above the box becomes the first row.
void EnsureVisible(HWND h, ListBox& lb, int i) {
    if (i < 0) return;
    if (i < lb.top) lb.top = i;
    const int visible = std::max(1, Visible(h, lb));
    if (i >= lb.top + visible) lb.top = i - visible + 1;
    UpdateScroll(h, lb);
}

// Changes the single selection without notifying anyone; UserSelect adds LBN_SELCHANGE for user
// input. An index of -1 clears the selection, leaves caret and anchor where they are, and returns
// LB_ERR just as a failure does.
int SetCur(HWND h, ListBox& lb, int i) {
    if (MultiSel(h)) return LB_ERR;
    if (i < -1 || i >= static_cast<int>(lb.items.size())) return LB_ERR;
    const int old = lb.cur;
    lb.cur = i;
    if (i >= 0) {
        lb.caret = lb.anchor = i;
        EnsureVisible(h, lb, i);
    }
    if (old != i) SelectionChanged(h, lb, old, i);
    return i < 0 ? LB_ERR : i;
}

// Orders a new item against one already in the list; a negative result puts the new one first.
// Text is compared lowercased, unit by unit, and a string that is a prefix of the other sorts
// first, so "Ab" comes before "abc".
int Compare(HWND h, ListBox& lb, const Item& a, int bIndex) {
    const Item& b = lb.items[static_cast<size_t>(bIndex)];
    if (HasStrings(h)) {
        const size_t n = std::min(a.text.size(), b.text.size());
        for (size_t k = 0; k < n; ++k) {
            const auto x = std::towlower(a.text[k]), y = std::towlower(b.text[k]);
            if (x != y) return x < y ? -1 : 1;
        }
        return a.text.size() < b.text.size() ? -1 : a.text.size() > b.text.size() ? 1 : 0;
    }
    HWND source = Source(h, lb);
    // The new item has no index yet, hence the -1 for the first item id; the owner decides from
    // the two data values.
    COMPAREITEMSTRUCT cis{OdType(lb), static_cast<UINT>(Id(source)), source, static_cast<UINT>(-1),
                          a.data,     static_cast<UINT>(bIndex),     b.data, lb.locale};
    HWND owner = Owner(h, lb);
    // With nobody to ask, 1 makes the new item sort after the existing ones, so items keep their
    // order of arrival.
    return owner ? static_cast<int>(SendMessageW(owner, WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis))) : 1;
}

// Shared by LB_ADDSTRING and LB_INSERTSTRING. An index of -1 appends, and sortIt overrides the
// index altogether. Returns the final position or LB_ERR.
int Insert(HWND h, ListBox& lb, int index, LPARAM lp, bool sortIt) {
    Item item;
    if (HasStrings(h)) {
        // Where items are strings, lParam must point to one; in the other branch 0 is a legitimate
        // value.
        if (!lp) return LB_ERR;
        item.text = Text(reinterpret_cast<LPCWSTR>(lp));
    } else {
        item.data = static_cast<ULONG_PTR>(lp);
    }
    const int count = static_cast<int>(lb.items.size());
    if (sortIt) {
        index = count;
        // Stops at the first item that sorts after the new one, so equals keep their order of
        // insertion: adding "b" to a, b, c compares equal at 1, less at 2, and lands at 2.
        for (int i = 0; i < count; ++i)
            if (Compare(h, lb, item, i) < 0) {
                index = i;
                break;
            }
    } else if (index < 0 || index > count) {
        if (index != -1) return LB_ERR;
        index = count;
    }
    // Measured before the item joins the list, so the owner must work from the index and data in
    // the message rather than query the item.
    if (Variable(h)) item.height = Measure(h, lb, index, item.data);
    lb.items.insert(lb.items.begin() + index, std::move(item));
    // Keeps the selection on the same item: with cur 2, an insertion at 1 makes it 3. A cur of -1
    // is never touched, since index is at least 0 here.
    if (lb.cur >= index) lb.cur++;
    // The caret moves along likewise, except for the first item of an empty list, where it would
    // otherwise go from 0 to 1, past the end.
    if (lb.caret >= index && count > 0) lb.caret++;
    UpdateScroll(h, lb);
    InvalidateRect(h, nullptr, TRUE);
    return index;
}

// Tells the owner an item is going away. It reads the item, so call it before erasing. A list that
// is not owner-drawn reports only items with nonzero data.
void SendDelete(HWND h, ListBox& lb, int i) {
    const Item& item = lb.items[static_cast<size_t>(i)];
    if (!OwnerDraw(h) && !item.data) return;
    HWND source = Source(h, lb);
    DELETEITEMSTRUCT dis{OdType(lb), static_cast<UINT>(Id(source)), static_cast<UINT>(i), source, item.data};
    if (HWND owner = Owner(h, lb)) SendMessageW(owner, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Searches circularly from the item after start, with start itself tried last. With five items and
// start 2 the order is 3, 4, 0, 1, 2.
int Find(HWND h, ListBox& lb, int start, LPCWSTR what, bool exact) {
    const int count = static_cast<int>(lb.items.size());
    if (!count) return LB_ERR;
    const std::u16string key = Text(what);
    for (int k = 1; k <= count; ++k) {
        // A start out of range becomes -1, so k = 1 yields item 0 and the search covers the list
        // from its beginning.
        const int i = ((start < 0 || start >= count ? -1 : start) + k) % count;
        const Item& item = lb.items[static_cast<size_t>(i)];
        if (!HasStrings(h)) {
            if (item.data == static_cast<ULONG_PTR>(reinterpret_cast<LPARAM>(what))) return i;
            continue;
        }
        // An exact search compares the whole text, the other just its first key.size() characters.
        if (exact ? SameText(item.text, key)
                  : (item.text.size() >= key.size() && SameText(item.text.substr(0, key.size()), key)))
            return i;
    }
    return LB_ERR;
}

// Hit test by height alone; x plays no part. Past the last item it returns the last index with
// outside set, and for an empty list 0 with outside set, so check outside before using the index.
int ItemAt(HWND h, const ListBox& lb, int y, bool& outside) {
    const RECT client = ClientRectOf(h);
    outside = y < 0 || y >= client.bottom;
    int top = 0;
    for (int i = lb.top; i < static_cast<int>(lb.items.size()); ++i) {
        const int hgt = static_cast<int>(HeightOf(h, lb, i));
        if (y >= top && y < top + hgt) return i;
        top += hgt;
    }
    outside = true;
    return lb.items.empty() ? 0 : static_cast<int>(lb.items.size()) - 1;
}

// The route for mouse and keyboard selection, which unlike the LB_* setters reports LBN_SELCHANGE
// when something changed. Here toggle flips item i and extend selects from the anchor to i; a
// single selection list ignores both.
void UserSelect(HWND h, ListBox& lb, int i, bool toggle, bool extend) {
    if (NoSel(h) || i < 0 || i >= static_cast<int>(lb.items.size())) return;
    if (!MultiSel(h)) {
        if (lb.cur != i) {
            SetCur(h, lb, i);
            Notify(h, lb, LBN_SELCHANGE);
        }
        return;
    }
    const int oldCaret = lb.caret;
    bool changed = false;
    // In a multiple selection list nothing but a toggle changes selection; other calls just move
    // the caret.
    if (LStyle(h) & LBS_MULTIPLESEL) {
        if (toggle) {
            lb.items[static_cast<size_t>(i)].selected = !lb.items[static_cast<size_t>(i)].selected;
            changed = true;
        }
    } else {
        // Without extend the range collapses to i, so a plain click selects i and clears the rest.
        // With anchor 2 and i 5, extend leaves exactly 2 to 5 selected. A toggle without extend
        // flips i and keeps the others as they are.
        const int a = extend ? lb.anchor : i;
        for (int k = 0; k < static_cast<int>(lb.items.size()); ++k) {
            const bool want = toggle && !extend ? (k == i ? !lb.items[static_cast<size_t>(k)].selected
                                                          : lb.items[static_cast<size_t>(k)].selected)
                                                : (k >= std::min(a, i) && k <= std::max(a, i));
            if (lb.items[static_cast<size_t>(k)].selected != want) {
                lb.items[static_cast<size_t>(k)].selected = want;
                changed = true;
                DrawOne(h, lb, k, ODA_SELECT);
            }
        }
        if (!extend) lb.anchor = i;
    }
    lb.caret = i;
    EnsureVisible(h, lb, i);
    // The multiple selection branch has not drawn its item yet. Doing it after the caret moved
    // lets the state carry ODS_FOCUS too.
    if (changed && (LStyle(h) & LBS_MULTIPLESEL)) DrawOne(h, lb, i, ODA_SELECT);
    // The caret has already moved on, so this draws the old item without its focus.
    if (oldCaret != i) DrawOne(h, lb, oldCaret, ODA_FOCUS);
    InvalidateRect(h, nullptr, TRUE);
    // Sent last, so a handler that queries the list finds selection, caret and scroll position
    // settled.
    if (changed) Notify(h, lb, LBN_SELCHANGE);
}

// Unless asked not to, the box shows whole items only.
void IntegralHeight(HWND h, ListBox& lb, bool comboList) {
    // Variable rows have no common height to round to, and a combo's list is left at the size it
    // was given.
    if ((LStyle(h) & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE)) || comboList || !lb.itemHeight) return;
    RECT wr{};
    GetWindowRect(h, &wr);
    // Later font changes start again from this height, not from the trimmed one. With 100
    // requested and a frame of 4, 20-pixel rows give 84; going back to 16-pixel rows gives 100
    // again, whereas starting from 84 would stick at 84.
    if (lb.requestedHeight < 0) lb.requestedHeight = wr.bottom - wr.top;
    const int frame = (wr.bottom - wr.top) - ClientRectOf(h).bottom;
    const int client = lb.requestedHeight - frame;
    const int rows = client / static_cast<int>(lb.itemHeight);
    // A box too small for a single row keeps the requested height instead of collapsing to its
    // frame.
    const int height = rows > 0 ? rows * static_cast<int>(lb.itemHeight) + frame : lb.requestedHeight;
    if (height != wr.bottom - wr.top)
        SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// Draws background and items in one pass from top down. Owner-drawn items are delegated entirely,
// focus included, and are announced even when there is no DC.
void Paint(HWND h) {
    PaintScope paint(h);
    HDC dc = paint.dc();
    ListBox* lb = State<ListBox>(h);
    if (!lb) return;
    const RECT client = ClientRectOf(h);
    HBRUSH brush = dc ? ControlColor(lb->combo ? lb->combo : h, dc, WM_CTLCOLORLISTBOX) : nullptr;
    // The whole client must be filled here, because WM_ERASEBKGND reports success without drawing.
    if (dc) FillRect(dc, &client, brush);
    const bool enabled = IsWindowEnabled(h);
    for (int i = lb->top; i < static_cast<int>(lb->items.size()); ++i) {
        const RECT r = ItemRect(h, *lb, i);
        // Tests the top edge, so a last item cut off by the lower border is still drawn.
        if (r.top >= client.bottom) break;
        const bool sel = IsSelected(h, *lb, i);
        if (OwnerDraw(h)) {
            UINT state = 0;
            if (sel) state |= ODS_SELECTED;
            if (lb->focused && lb->caret == i) state |= ODS_FOCUS;
            if (!enabled) state |= ODS_DISABLED;
            SendDrawItem(Owner(h, *lb), OdType(*lb), Source(h, *lb), static_cast<UINT>(i), ODA_DRAWENTIRE, state, dc, r,
                         lb->items[static_cast<size_t>(i)].data);
            continue;
        }
        if (!dc) continue;
        if (sel) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT t = r;
        t.left += 2;
        const std::u16string& text = lb->items[static_cast<size_t>(i)].text;
        if ((LStyle(h) & LBS_USETABSTOPS) && !lb->tabStops.empty()) {
            // Each tab moves to the next of the list's stops (dialog units of the dialog font).
            const int base = LOWORD(GetDialogBaseUnits());
            size_t from = 0, stop = 0;
            RECT cell = t;
            // Draws the text cell by cell between tabs. Stops convert from dialog units to pixels
            // by base / 4: with a base of 8, a stop at 32 starts its cell 64 pixels right of the
            // text's left edge.
            for (;;) {
                const size_t tab = text.find(u'\t', from);
                DrawTextIn(dc, text.substr(from, tab == std::u16string::npos ? std::u16string::npos : tab - from), cell,
                           DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
                if (tab == std::u16string::npos) break;
                from = tab + 1;
                const int at = stop < lb->tabStops.size() ? lb->tabStops[stop++]
                                                          : lb->tabStops.back() + 32 * static_cast<int>(++stop);
                cell.left = t.left + at * base / 4;
            }
        } else {
            DrawTextIn(dc, text, t,
                       DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | ((LStyle(h) & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0));
        }
        // Comes last because DrawFocusRect inverts what is already there, so the text and
        // highlight must be in place.
        if (lb->focused && lb->caret == i) DrawFocusRect(dc, &r);
    }
}

// Window procedure behind both classes; comboList tells them apart. Messages that arrive without a
// ListBox state return 0. The item count is taken once on entry, so code that has added or removed
// items must read lb.items.size() again.
LRESULT Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool comboList) {
    ListBox* lbp = State<ListBox>(h);
    if (!lbp) return 0;
    ListBox& lb = *lbp;
    const int count = static_cast<int>(lb.items.size());
    // The cast to int makes a WPARAM of -1 negative, so it is rejected along with indexes past the
    // end.
    auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
    switch (msg) {
        case WM_NCCREATE:
            if (auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp)) lb.vscroll = (cs->style & WS_VSCROLL) != 0;
            if (comboList) {
                auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
                // The combo box must pass its own handle as the creation parameter; Owner, Source
                // and Notify depend on it from the first message onwards.
                lb.combo = cs ? reinterpret_cast<HWND>(cs->lpCreateParams) : nullptr;
            }
            // Falls through to DefWindowProcW, whose result lets window creation go on.
            break;
        case WM_CREATE: {
            HWND fontSource = lb.combo ? lb.combo : GetParent(h);
            lb.itemHeight = static_cast<UINT>(LineHeight(fontSource ? FontOf(fontSource) : nullptr));
            // Fixed owner-draw lists are measured once, here, so the owner must answer
            // WM_MEASUREITEM while the list is still being created. The font height set just
            // before serves as the default.
            if (LStyle(h) & LBS_OWNERDRAWFIXED) lb.itemHeight = Measure(h, lb, 0, 0);
            // Needs the final itemHeight, and may resize the window, so the scroll bar is computed
            // afterwards.
            IntegralHeight(h, lb, comboList);
            UpdateScroll(h, lb);
            return 0;
        }
        // Keeps the dialog manager from taking arrow keys and characters, which this list uses for
        // moving and searching.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case LB_ADDSTRING: return Insert(h, lb, -1, lp, (LStyle(h) & LBS_SORT) != 0);
        // Inserts at the given place even with LBS_SORT.
        case LB_INSERTSTRING: return Insert(h, lb, static_cast<int>(wp), lp, false);
        case LB_DELETESTRING: {
            if (!valid(wp)) return LB_ERR;
            const int i = static_cast<int>(wp);
            // Must precede the erase, while index i still names the item being removed.
            SendDelete(h, lb, i);
            lb.items.erase(lb.items.begin() + i);
            if (lb.cur == i)
                lb.cur = -1;
            else if (lb.cur > i)
                lb.cur--;
            if (lb.caret >= static_cast<int>(lb.items.size()))
                lb.caret = std::max(0, static_cast<int>(lb.items.size()) - 1);
            // Pulls top back to the last remaining item when the removal left it past the end.
            if (lb.top >= static_cast<int>(lb.items.size()))
                lb.top = std::max(0, static_cast<int>(lb.items.size()) - 1);
            UpdateScroll(h, lb);
            InvalidateRect(h, nullptr, TRUE);
            return static_cast<LRESULT>(lb.items.size());
        }
        case LB_RESETCONTENT:
            // Items are announced while still in the list; clearing comes after.
            for (int i = 0; i < count; ++i) SendDelete(h, lb, i);
            lb.items.clear();
            lb.cur = -1;
            lb.caret = lb.anchor = lb.top = 0;
            UpdateScroll(h, lb);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case LB_GETCOUNT: return count;
        // No buffer size is passed, so the caller must provide room for the length plus a
        // terminator, or for a ULONG_PTR when the list holds no strings. The returned length
        // excludes the terminator, and a null buffer just yields the length.
        case LB_GETTEXT: {
            if (!valid(wp)) return LB_ERR;
            const Item& item = lb.items[wp];
            if (!HasStrings(h)) {
                if (lp) std::memcpy(reinterpret_cast<void*>(lp), &item.data, sizeof item.data);
                return sizeof(ULONG_PTR);
            }
            if (lp) {
                auto* out = reinterpret_cast<WCHAR*>(lp);
                std::copy(item.text.begin(), item.text.end(), out);
                out[item.text.size()] = 0;
            }
            return static_cast<LRESULT>(item.text.size());
        }
        case LB_GETTEXTLEN:
            if (!valid(wp)) return LB_ERR;
            return HasStrings(h) ? static_cast<LRESULT>(lb.items[wp].text.size())
                                 : static_cast<LRESULT>(sizeof(ULONG_PTR));
        case LB_GETITEMDATA: return valid(wp) ? static_cast<LRESULT>(lb.items[wp].data) : LB_ERR;
        case LB_SETITEMDATA:
            // An index of -1 sets the data of the whole list at once.
            if (static_cast<int>(wp) == -1) {
                for (auto& item : lb.items) item.data = static_cast<ULONG_PTR>(lp);
                return TRUE;
            }
            if (!valid(wp)) return LB_ERR;
            lb.items[wp].data = static_cast<ULONG_PTR>(lp);
            return TRUE;
        case LB_SETCURSEL: return SetCur(h, lb, static_cast<int>(wp));
        // Multiple and extended lists report the caret here, not a selected item. For the others,
        // a cur of -1 doubles as LB_ERR.
        case LB_GETCURSEL: return MultiSel(h) ? (count ? lb.caret : LB_ERR) : lb.cur;
        // Here wParam is the new state and lParam the index, with -1 for the whole list. Items
        // already in that state are not redrawn, and no notification is sent.
        case LB_SETSEL: {
            if (!MultiSel(h)) return LB_ERR;
            const int i = static_cast<int>(lp);
            if (i == -1) {
                for (int k = 0; k < count; ++k) {
                    if (lb.items[static_cast<size_t>(k)].selected != (wp != 0)) {
                        lb.items[static_cast<size_t>(k)].selected = wp != 0;
                        DrawOne(h, lb, k, ODA_SELECT);
                    }
                }
            } else {
                if (i < 0 || i >= count) return LB_ERR;
                if (lb.items[static_cast<size_t>(i)].selected != (wp != 0)) {
                    lb.items[static_cast<size_t>(i)].selected = wp != 0;
                    DrawOne(h, lb, i, ODA_SELECT);
                }
                if (wp) lb.caret = i;
            }
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case LB_GETSEL:
            if (!valid(wp)) return LB_ERR;
            return IsSelected(h, lb, static_cast<int>(wp)) ? 1 : 0;
        case LB_GETSELCOUNT: {
            if (!MultiSel(h)) return LB_ERR;
            return std::count_if(lb.items.begin(), lb.items.end(), [](const Item& i) { return i.selected; });
        }
        // Writes at most wParam ascending indexes and returns how many it found within that limit;
        // with a null buffer it just counts.
        case LB_GETSELITEMS: {
            if (!MultiSel(h)) return LB_ERR;
            auto* out = reinterpret_cast<int*>(lp);
            int n = 0;
            for (int i = 0; i < count && n < static_cast<int>(wp); ++i)
                if (lb.items[static_cast<size_t>(i)].selected) {
                    if (out) out[n] = i;
                    ++n;
                }
            return n;
        }
        case LB_SELITEMRANGE:
        case LB_SELITEMRANGEEX: {
            if (!MultiSel(h)) return LB_ERR;
            // The plain message packs both ends into 16-bit words and takes the state from wParam.
            // The EX form uses full integers and always selects, unless its ends are reversed.
            int first = msg == LB_SELITEMRANGE ? LOWORD(lp) : static_cast<int>(wp);
            int last = msg == LB_SELITEMRANGE ? HIWORD(lp) : static_cast<int>(lp);
            bool on = msg == LB_SELITEMRANGE ? wp != 0 : true;
            // Reversed ends mean deselect: 5 and 2 clear items 2 to 5.
            if (msg == LB_SELITEMRANGEEX && first > last) {
                std::swap(first, last);
                on = false;
            }
            // The range is clipped to the list, so ends beyond it are not an error.
            for (int i = std::max(0, first); i <= std::min(last, count - 1); ++i) {
                if (lb.items[static_cast<size_t>(i)].selected != on) {
                    lb.items[static_cast<size_t>(i)].selected = on;
                    DrawOne(h, lb, i, ODA_SELECT);
                }
            }
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case LB_FINDSTRING: return Find(h, lb, static_cast<int>(wp), reinterpret_cast<LPCWSTR>(lp), false);
        case LB_FINDSTRINGEXACT: return Find(h, lb, static_cast<int>(wp), reinterpret_cast<LPCWSTR>(lp), true);
        case LB_SELECTSTRING: {
            if (MultiSel(h)) return LB_ERR;
            const int i = Find(h, lb, static_cast<int>(wp), reinterpret_cast<LPCWSTR>(lp), false);
            if (i == LB_ERR) return LB_ERR;
            SetCur(h, lb, i);
            return i;
        }
        case LB_SETTOPINDEX:
            // Lets an empty list accept a scroll to its start, which the index check would refuse.
            if (count == 0 && wp == 0) return 0;
            if (!valid(wp)) return LB_ERR;
            // As far as the scroll range goes: a box that holds every item does not scroll.
            lb.top = std::min(static_cast<int>(wp), LastTop(h, lb));
            UpdateScroll(h, lb);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case LB_GETTOPINDEX: return lb.top;
        case LB_SETITEMHEIGHT: {
            const UINT height = LOWORD(lp);
            // Heights from 1 to 255 are accepted; anything else leaves the list unchanged.
            if (height == 0 || height > 255) return LB_ERR;
            if (Variable(h)) {
                if (!valid(wp)) return LB_ERR;
                lb.items[wp].height = height;
            } else {
                lb.itemHeight = height;
            }
            UpdateScroll(h, lb);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case LB_GETITEMHEIGHT:
            if (Variable(h)) return valid(wp) ? static_cast<LRESULT>(lb.items[wp].height) : LB_ERR;
            return lb.itemHeight;
        case LB_GETITEMRECT: {
            // An empty list still answers for index 0, with the place its first item would take.
            if (!valid(wp) && !(count == 0 && wp == 0)) return LB_ERR;
            if (lp) *reinterpret_cast<RECT*>(lp) = ItemRect(h, lb, static_cast<int>(wp));
            return 1;
        }
        case LB_ITEMFROMPOINT: {
            bool outside = false;
            const int i = ItemAt(h, lb, GET_Y_LPARAM(lp), outside);
            // The index goes in the low word and the outside flag in the high word.
            return MAKELRESULT(i, outside ? 1 : 0);
        }
        case LB_SETCARETINDEX:
            if (!valid(wp)) return LB_ERR;
            lb.caret = static_cast<int>(wp);
            EnsureVisible(h, lb, lb.caret);
            return 0;
        case LB_GETCARETINDEX: return lb.caret;
        case LB_SETANCHORINDEX:
            if (!valid(wp)) return LB_ERR;
            lb.anchor = static_cast<int>(wp);
            return 0;
        case LB_GETANCHORINDEX: return lb.anchor;
        case LB_SETTABSTOPS: {
            if (!(LStyle(h) & LBS_USETABSTOPS)) return FALSE;
            lb.tabStops.clear();
            const INT* stops = reinterpret_cast<const INT*>(lp);
            const WPARAM n = wp == 1 && stops ? 1 : (stops ? (wp > 64 ? 64 : wp) : 0);
            // The stops are copied, at most 64 of them, so the caller's array may go away
            // afterwards. Negative values become 0, and a null array or zero count leaves the list
            // empty, which returns Paint to its default tabs.
            for (WPARAM k = 0; k < n; ++k) lb.tabStops.push_back(stops[k] > 0 ? stops[k] : 0);
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        case LB_SETHORIZONTALEXTENT: lb.horizontalExtent = static_cast<int>(wp); return 0;
        case LB_GETHORIZONTALEXTENT: return lb.horizontalExtent;
        case LB_SETCOLUMNWIDTH: return 0;
        case LB_INITSTORAGE: lb.items.reserve(lb.items.size() + wp); return static_cast<LRESULT>(lb.items.capacity());
        case LB_SETCOUNT: return LB_ERR;
        case LB_SETLOCALE: {
            const LCID old = lb.locale;
            lb.locale = static_cast<LCID>(wp);
            return old;
        }
        case LB_GETLOCALE: return lb.locale;
        case LB_GETLISTBOXINFO: return Visible(h, lb);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // A combo's list leaves the focus where it is instead of taking it on a click.
            if (!lb.combo && GetFocus() != h) SetFocus(h);
            bool outside = false;
            const int i = ItemAt(h, lb, GET_Y_LPARAM(lp), outside);
            if (!outside) {
                const bool ctrl = (wp & MK_CONTROL) != 0, shift = (wp & MK_SHIFT) != 0;
                // Multiple selection toggles on each click, extended selection just with Ctrl
                // held. Shift extends from the anchor in extended lists, and wins over Ctrl when
                // both are down.
                UserSelect(h, lb, i, (LStyle(h) & LBS_MULTIPLESEL) || ctrl, shift && (LStyle(h) & LBS_EXTENDEDSEL));
                if (msg == WM_LBUTTONDBLCLK) Notify(h, lb, LBN_DBLCLK);
            }
            lb.tracking = true;
            return 0;
        }
        case WM_LBUTTONUP:
            // Counts as a pick only when the press also began in the list. The flag is cleared
            // before the message, so a button-up arriving while the combo handles it cannot pick
            // again.
            if (lb.tracking && lb.combo) {
                lb.tracking = false;
                // Releasing the button on an item of a dropped list picks it.
                SendMessageW(lb.combo, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(Id(h)), 0xFFFF),
                             reinterpret_cast<LPARAM>(h));
            }
            lb.tracking = false;
            return 0;
        case WM_KEYDOWN: {
            if ((LStyle(h) & LBS_WANTKEYBOARDINPUT) && !lb.combo) {
                const LRESULT r =
                    SendMessageW(GetParent(h), WM_VKEYTOITEM, MAKEWPARAM(wp, lb.caret), reinterpret_cast<LPARAM>(h));
                // The parent may answer -2 for a key it handled itself, or an item index to
                // select; with another negative answer the normal key handling goes on.
                if (r == -2) return 0;
                if (r >= 0 && r < count) {
                    UserSelect(h, lb, static_cast<int>(r), false, false);
                    return 0;
                }
            }
            if (!count) return 0;
            // With no selection the start is -1, so Down lands on item 0, and Up is held at 0 by
            // its lower limit.
            int target = MultiSel(h) ? lb.caret : (lb.cur < 0 ? -1 : lb.cur);
            // One less than the visible rows, so an item of the old page stays in sight: 6 visible
            // rows move by 5.
            const int page = std::max(1, Visible(h, lb) - 1);
            switch (wp) {
                case VK_UP: target = std::max(0, target - 1); break;
                case VK_DOWN: target = std::min(count - 1, target + 1); break;
                case VK_HOME: target = 0; break;
                case VK_END: target = count - 1; break;
                case VK_PRIOR: target = std::max(0, target - page); break;
                case VK_NEXT: target = std::min(count - 1, target + page); break;
                case VK_SPACE:
                    if (MultiSel(h)) UserSelect(h, lb, lb.caret, true, false);
                    return 0;
                default: return 0;
            }
            // In multiple selection, movement keys carry just the caret and send no LBN_SELCHANGE;
            // Space does the toggling.
            if (LStyle(h) & LBS_MULTIPLESEL) {
                const int old = lb.caret;
                lb.caret = target;
                EnsureVisible(h, lb, target);
                DrawOne(h, lb, old, ODA_FOCUS);
                DrawOne(h, lb, target, ODA_FOCUS);
                InvalidateRect(h, nullptr, TRUE);
            } else {
                // A negative key state means Shift is down, which extends the range in an extended
                // list.
                UserSelect(h, lb, target, false, GetKeyState(VK_SHIFT) < 0);
            }
            return 0;
        }
        case WM_CHAR: {
            if (!count || !HasStrings(h) || wp < 0x20) return 0;
            if ((LStyle(h) & LBS_WANTKEYBOARDINPUT) && !lb.combo) {
                const LRESULT r =
                    SendMessageW(GetParent(h), WM_CHARTOITEM, MAKEWPARAM(wp, lb.caret), reinterpret_cast<LPARAM>(h));
                if (r == -2) return 0;
            }
            const WCHAR key[2] = {static_cast<WCHAR>(wp), 0};
            // The search begins after the current item, so typing the same letter again steps
            // through the items that start with it and wraps around.
            const int i = Find(h, lb, MultiSel(h) ? lb.caret : lb.cur, key, false);
            if (i != LB_ERR) UserSelect(h, lb, i, false, false);
            return 0;
        }
        case WM_VSCROLL: {
            int top = lb.top;
            const int page = std::max(1, Visible(h, lb));
            switch (LOWORD(wp)) {
                case SB_LINEUP: top--; break;
                case SB_LINEDOWN: top++; break;
                case SB_PAGEUP: top -= page; break;
                case SB_PAGEDOWN: top += page; break;
                case SB_TOP: top = 0; break;
                case SB_BOTTOM: top = count - page; break;
                case SB_THUMBPOSITION:
                case SB_THUMBTRACK: top = HIWORD(wp); break;
                default: return 0;
            }
            // One clamp serves every scroll code, so the cases above may overshoot. With 10 items
            // and a page of 6, top ends between 0 and 4; a list shorter than its page stays at 0.
            lb.top = std::clamp(top, 0, std::max(0, count - page));
            UpdateScroll(h, lb);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            const int steps = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
            // Wheel steps reuse the scroll handler, one line per notch, and so share its limits
            // and repainting.
            for (int k = 0; k < std::abs(steps); ++k)
                SendMessageW(h, WM_VSCROLL, steps > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
            return 0;
        }
        case WM_SETFOCUS:
            // Set before drawing, since DrawOne reads the flag to decide on ODS_FOCUS.
            lb.focused = true;
            DrawOne(h, lb, lb.caret, ODA_FOCUS);
            InvalidateRect(h, nullptr, TRUE);
            Notify(h, lb, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            // Cleared first for the same reason: the caret item is then drawn without its focus.
            lb.focused = false;
            DrawOne(h, lb, lb.caret, ODA_FOCUS);
            InvalidateRect(h, nullptr, TRUE);
            Notify(h, lb, LBN_KILLFOCUS);
            return 0;
        case WM_DESTROY:
            // The owner gets its last chance to release item data here; emptying the list
            // afterwards keeps items from being announced twice.
            for (int i = 0; i < count; ++i) SendDelete(h, lb, i);
            lb.items.clear();
            return 0;
        case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
        case WM_SIZE: UpdateScroll(h, lb); return 0;
        case WM_SETFONT: {
            const LRESULT r = FontMessage(h, msg, wp, lp);
            // An owner-drawn list keeps the height its owner chose, whatever the font.
            if (!OwnerDraw(h)) lb.itemHeight = static_cast<UINT>(LineHeight(reinterpret_cast<HFONT>(wp)));
            IntegralHeight(h, lb, comboList);
            UpdateScroll(h, lb);
            return r;
        }
        case WM_GETFONT: return FontMessage(h, msg, wp, lp);
        // Claims the background is erased, because Paint fills the client itself; erasing here too
        // would draw it twice.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: Paint(h); return 0;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return Proc(h, msg, wp, lp, false); }
// The flag makes Proc read the creation parameter as the combo's handle and skip the rounding to
// whole rows.
LRESULT CALLBACK ComboLBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return Proc(h, msg, wp, lp, true); }

}  // namespace user
