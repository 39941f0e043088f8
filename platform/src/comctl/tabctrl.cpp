// The tab control: items with text, image and caller data, the current selection (TCN_SELCHANGING may
// refuse a change a person makes), rows of tabs above a framed display area, and a tool-tip window:
// its own (TCS_TOOLTIPS, one tool per tab whose text the parent gives) or one the owner attaches.
// A single row too narrow for its tabs scrolls by whole tabs with a pair of arrows (an up-down child, id 1)
// at its right end, and scrolls to the chosen tab whenever the selection changes.
#include <algorithm>
#include <cstring>

#include "../user/controls.h"
#include "win/commctrl.h"

namespace user {
namespace {

struct TabItem {
    std::u16string text;
    int image = -1;
    DWORD state = 0;
    std::vector<BYTE> extra;  // the caller's bytes: an LPARAM unless TCM_SETITEMEXTRA said otherwise
};

struct Tab : Control {
    std::vector<TabItem> items;
    int cur = -1;
    int focus = -1;
    size_t extraBytes = sizeof(LPARAM);
    HIMAGELIST images = nullptr;
    HWND tips = nullptr;         // the tip window in use; the mouse messages are relayed to it
    HWND ownTips = nullptr;      // the one made for TCS_TOOLTIPS, destroyed with the control
    std::vector<RECT> tipRects;  // the tool rectangles the own tip window holds, by tab index
    int fixedCx = 0, fixedCy = 0;
    int padX = 6, padY = 3;
    int minWidth = -1;
    // Layout, rebuilt by Layout(): one rectangle per item (unselected), and the rows they take.
    std::vector<RECT> rects;
    int rows = 0;
    int rowHeight = 0;
    // A single row wider than the control: the first tab shown, the last one that may be first, and the
    // arrows' place at the row's right end (empty while the tabs fit).
    int first = 0;
    int lastFirst = 0;
    RECT arrows{};
    HWND updown = nullptr;
};

constexpr int kRaise = 2;  // the selected tab stands this much higher and wider

bool ImageSize(const Tab& t, int& cx, int& cy) {
    cx = cy = 0;
    return t.images && ImageList_GetIconSize(t.images, &cx, &cy) && cx > 0 && cy > 0;
}

void Layout(HWND h, Tab& t) {
    const DWORD style = Style(h);
    HFONT font = FontOf(h);
    int icx = 0, icy = 0;
    const bool hasImages = ImageSize(t, icx, icy);
    t.rowHeight = t.fixedCy > 0 ? t.fixedCy : std::max(LineHeight(font), hasImages ? icy : 0) + 2 * t.padY;
    const RECT client = ClientRectOf(h);
    const int right = std::max<int>(client.right - kRaise, kRaise + 1);
    t.rects.assign(t.items.size(), RECT{});
    std::vector<int> widths(t.items.size());
    int total = 0;
    for (size_t i = 0; i < t.items.size(); ++i) {
        const TabItem& item = t.items[i];
        int w;
        if ((style & TCS_FIXEDWIDTH) && t.fixedCx > 0) {
            w = t.fixedCx;
        } else {
            w = TextWidth(font, item.text) + 2 * t.padX;
            if (hasImages && item.image >= 0) w += icx + t.padX;
            w = std::max(w, t.minWidth >= 0 ? t.minWidth : 2 * t.padX + CharWidth(font));
        }
        widths[i] = w;
        total += w;
    }
    const bool multiline = (style & TCS_MULTILINE) != 0;
    t.arrows = RECT{};
    t.lastFirst = 0;
    int x = kRaise;
    if (!multiline && kRaise + total > right) {
        // The arrows take the row's right end; the tabs scroll under them, the last one may become fully shown.
        const int cy = std::min(t.rowHeight, GetSystemMetrics(SM_CYHSCROLL));
        const int cx = 2 * GetSystemMetrics(SM_CXHSCROLL);
        t.arrows =
            RECT{std::max<int>(0, client.right - cx), kRaise + t.rowHeight - cy, client.right, kRaise + t.rowHeight};
        const int room = t.arrows.left - kRaise;
        int k = static_cast<int>(widths.size()) - 1, fits = widths.empty() ? 0 : widths.back();
        while (k > 0 && fits + widths[static_cast<size_t>(k - 1)] <= room) fits += widths[static_cast<size_t>(--k)];
        t.lastFirst = std::max(k, 0);
        t.first = std::clamp(t.first, 0, t.lastFirst);
        for (int i = 0; i < t.first; ++i) x -= widths[static_cast<size_t>(i)];
    } else {
        t.first = 0;
    }
    int row = 0;
    for (size_t i = 0; i < t.items.size(); ++i) {
        const int w = widths[i];
        if (multiline && x > kRaise && x + w > right) {
            ++row;
            x = kRaise;
        }
        t.rects[i] = RECT{x, kRaise + row * t.rowHeight, x + w, kRaise + (row + 1) * t.rowHeight};
        x += w;
    }
    t.rows = t.items.empty() ? 0 : row + 1;
}

bool Scrolls(const Tab& t) { return t.arrows.right > t.arrows.left; }

// Whether the tab lies whole in the part of the row that shows tabs.
bool Shown(const Tab& t, int i) {
    const RECT& r = t.rects[static_cast<size_t>(i)];
    return r.left >= 0 && (!Scrolls(t) || r.right <= t.arrows.left);
}

// Scrolls the row so that the tab is shown whole (as far as it fits).
void ScrollTo(HWND h, Tab& t, int i) {
    Layout(h, t);
    if (!Scrolls(t) || i < 0 || i >= static_cast<int>(t.items.size())) return;
    if (i < t.first) {
        t.first = i;
    } else {
        while (t.first < std::min(i, t.lastFirst) && !Shown(t, i)) {
            ++t.first;
            Layout(h, t);
        }
    }
    Layout(h, t);
}

// The arrows shown, placed and set while the row scrolls, hidden while its tabs fit.
void SyncArrows(HWND h) {
    Tab* t = State<Tab>(h);
    if (!t) return;
    Layout(h, *t);
    if (!Scrolls(*t)) {
        if (t->updown && IsWindow(t->updown)) ShowWindow(t->updown, SW_HIDE);
        return;
    }
    if (!t->updown || !IsWindow(t->updown)) {
        HWND u = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | UDS_HORZ, 0, 0, 0, 0, h,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(1)), nullptr, nullptr);
        if (!(t = State<Tab>(h))) return;
        t->updown = u;
        if (!u) return;
        UDACCEL one{0, 1};
        SendMessageW(u, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&one));
    }
    const RECT a = t->arrows;
    const int first = t->first, last = t->lastFirst;
    HWND u = t->updown;
    SetWindowPos(u, HWND_TOP, a.left, a.top, a.right - a.left, a.bottom - a.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SendMessageW(u, UDM_SETRANGE32, 0, last);
    SendMessageW(u, UDM_SETPOS32, 0, first);
}

// The top of the framed area below the tab rows.
int FrameTop(const Tab& t) { return kRaise + std::max(t.rows, 1) * t.rowHeight; }

void Adjust(const Tab& t, BOOL larger, RECT& r) {
    const int top = FrameTop(t) + 2;
    if (larger) {
        r.left -= 4;
        r.top -= top;
        r.right += 4;
        r.bottom += 4;
    } else {
        r.left += 4;
        r.top += top;
        r.right -= 4;
        r.bottom -= 4;
    }
}

NMHDR Header(HWND h, UINT code) { return NMHDR{h, static_cast<UINT_PTR>(Id(h)), code}; }

LRESULT Notify(HWND h, UINT code) {
    HWND parent = GetParent(h);
    if (!parent) return 0;
    NMHDR nm = Header(h, code);
    return SendMessageW(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// A change a person makes: the owner may keep the old selection.
bool ChangeSelection(HWND h, int index) {
    Tab* t = State<Tab>(h);
    if (!t || index < 0 || index >= static_cast<int>(t->items.size())) return false;
    if (index == t->cur) return true;
    if (Notify(h, TCN_SELCHANGING)) return false;
    t = State<Tab>(h);  // the owner may have changed the control meanwhile
    if (!t || index >= static_cast<int>(t->items.size())) return false;
    t->cur = index;
    t->focus = index;
    ScrollTo(h, *t, index);
    SyncArrows(h);
    InvalidateRect(h, nullptr, TRUE);
    Notify(h, TCN_SELCHANGE);
    return true;
}

int HitTest(HWND h, Tab& t, POINT pt, UINT* flags) {
    Layout(h, t);
    // From the arrows on (where the row is cut) or scrolled out of the control lies no tab.
    if (Scrolls(t) && (pt.x >= t.arrows.left || pt.x < 0)) {
        if (flags) *flags = TCHT_NOWHERE;
        return -1;
    }
    for (size_t i = 0; i < t.rects.size(); ++i) {
        if (PtInRect(&t.rects[i], pt)) {
            if (flags) *flags = TCHT_ONITEM;
            return static_cast<int>(i);
        }
    }
    if (flags) *flags = TCHT_NOWHERE;
    return -1;
}

void CopyItemOut(const TabItem& item, TCITEMW& out) {
    if (out.mask & TCIF_TEXT) {
        if (out.pszText && out.cchTextMax > 0) CopyText(item.text, out.pszText, out.cchTextMax);
    }
    if (out.mask & TCIF_IMAGE) out.iImage = item.image;
    if (out.mask & TCIF_STATE) out.dwState = (out.dwState & ~out.dwStateMask) | (item.state & out.dwStateMask);
    if (out.mask & TCIF_PARAM) {
        const size_t n = std::min(item.extra.size(), sizeof(LPARAM));
        LPARAM p = 0;
        if (n) std::memcpy(&p, item.extra.data(), n);
        if (item.extra.size() > sizeof(LPARAM)) {
            // Larger extra data lies in place of lParam and after it.
            std::memcpy(&out.lParam, item.extra.data(), item.extra.size());
        } else {
            out.lParam = p;
        }
    }
}

void CopyItemIn(const TCITEMW& in, TabItem& item, size_t extraBytes) {
    if (in.mask & TCIF_TEXT) item.text = in.pszText ? Text(in.pszText) : std::u16string();
    if (in.mask & TCIF_IMAGE) item.image = in.iImage;
    if (in.mask & TCIF_STATE) item.state = (item.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
    if (in.mask & TCIF_PARAM) {
        item.extra.assign(extraBytes, 0);
        if (extraBytes) std::memcpy(item.extra.data(), &in.lParam, extraBytes);
    }
}

void PaintTab(HDC dc, HWND h, const Tab& t, size_t i, RECT r, bool selected, bool focused) {
    if (selected) {
        r.left -= kRaise;
        r.right += kRaise;
        r.top -= kRaise;
        r.bottom += 1;
    }
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
    const TabItem& item = t.items[i];
    RECT text = r;
    int icx = 0, icy = 0;
    if (item.image >= 0 && ImageSize(t, icx, icy)) {
        ImageList_Draw(t.images, item.image, dc, r.left + t.padX, r.top + (r.bottom - r.top - icy) / 2,
                       ILD_TRANSPARENT);
        text.left += icx + t.padX;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextIn(dc, item.text, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (focused) {
        RECT f = r;
        InflateRect(&f, -3, -3);
        DrawFocusRect(dc, &f);
    }
}

void Paint(HWND h) {
    PaintScope paint(h);
    HDC dc = paint.dc();
    Tab* t = State<Tab>(h);
    if (!dc || !t) return;
    Layout(h, *t);
    const RECT client = ClientRectOf(h);
    // The display area is left as the parent painted it: the pages shown there are the tab's siblings.
    RECT band{client.left, client.top, client.right, FrameTop(*t)};
    FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
    RECT frame{client.left, FrameTop(*t), client.right, client.bottom};
    if (!(Style(h) & TCS_BUTTONS)) DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT | BF_SOFT);
    const bool focused = GetFocus() == h;
    // Tabs scrolled under the arrows are cut at them; the arrows are a child drawn over the row.
    if (Scrolls(*t)) IntersectClipRect(dc, client.left, client.top, t->arrows.left, client.bottom);
    for (size_t i = 0; i < t->items.size(); ++i)
        if (static_cast<int>(i) != t->cur) PaintTab(dc, h, *t, i, t->rects[i], false, false);
    if (t->cur >= 0 && t->cur < static_cast<int>(t->items.size())) {
        PaintTab(dc, h, *t, static_cast<size_t>(t->cur), t->rects[static_cast<size_t>(t->cur)], true, focused);
        // The selected tab opens into the frame.
        RECT gap = t->rects[static_cast<size_t>(t->cur)];
        gap.left -= kRaise - 2;
        gap.right += kRaise - 2;
        gap.top = FrameTop(*t);
        gap.bottom = gap.top + 2;
        if (gap.top >= t->rects[static_cast<size_t>(t->cur)].bottom)
            FillRect(dc, &gap, GetSysColorBrush(COLOR_BTNFACE));
    }
}

// The own tip window holds one tool per tab, its rectangle the tab's; kept so as tabs come, go and move.
void SyncTips(HWND h) {
    Tab* t = State<Tab>(h);
    if (!t || !t->ownTips || t->tips != t->ownTips || !IsWindow(t->ownTips)) return;
    const HWND tip = t->ownTips;
    Layout(h, *t);
    const std::vector<RECT> rects = t->rects;
    const std::vector<RECT> had = t->tipRects;
    t->tipRects = rects;
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = h;
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    for (size_t i = 0; i < rects.size(); ++i) {
        ti.uId = i;
        ti.rect = rects[i];
        if (i >= had.size())
            SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        else if (!EqualRect(&had[i], &rects[i]))
            SendMessageW(tip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    for (size_t i = had.size(); i > rects.size(); --i) {
        ti.uId = i - 1;
        SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

void MakeOwnTips(HWND h, Tab& t) {
    HWND owner = GetAncestor(h, GA_ROOT);
    t.ownTips =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, owner ? owner : h, nullptr, nullptr, nullptr);
    t.tips = t.ownTips;
    t.tipRects.clear();
}

bool IsMouse(UINT msg) {
    return msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_RBUTTONDOWN ||
           msg == WM_RBUTTONUP || msg == WM_MBUTTONDOWN || msg == WM_MBUTTONUP;
}

// Messages after which the tabs may lie elsewhere.
bool MovesTabs(UINT msg) {
    switch (msg) {
        case TCM_INSERTITEMW:
        case TCM_SETITEMW:
        case TCM_DELETEITEM:
        case TCM_DELETEALLITEMS:
        case TCM_SETITEMSIZE:
        case TCM_SETPADDING:
        case TCM_SETMINTABWIDTH:
        case TCM_SETIMAGELIST:
        case TCM_SETTOOLTIPS:
        case TCM_SETCURSEL:
        case WM_HSCROLL:
        case WM_SIZE:
        case WM_SETFONT:
        case WM_STYLECHANGED: return true;
        default: return false;
    }
}

LRESULT TabMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace

LRESULT CALLBACK TabControlProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Tab* t = State<Tab>(h);
    if (!t) return 0;
    if (IsMouse(msg) && t->tips) {
        // The tip sees the pointer over the tabs as the control does.
        SyncTips(h);
        t = State<Tab>(h);
        if (t && IsWindow(t->tips)) {
            MSG m{h, msg, wp, lp, static_cast<DWORD>(GetMessageTime()), {}};
            SendMessageW(t->tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
        }
    }
    const LRESULT result = TabMessage(h, msg, wp, lp);
    if (MovesTabs(msg)) {
        SyncArrows(h);
        SyncTips(h);
    }
    return result;
}

namespace {

LRESULT TabMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Tab* t = State<Tab>(h);
    if (!t) return 0;
    const int count = static_cast<int>(t->items.size());
    const int index = static_cast<int>(wp);
    switch (msg) {
        case TCM_GETITEMCOUNT: return count;
        case TCM_INSERTITEMW: {
            auto* in = reinterpret_cast<const TCITEMW*>(lp);
            if (!in || index < 0) return -1;
            TabItem item;
            item.extra.assign(t->extraBytes, 0);
            CopyItemIn(*in, item, t->extraBytes);
            const int at = std::min(index, count);
            t->items.insert(t->items.begin() + at, std::move(item));
            if (t->cur < 0)
                t->cur = 0;
            else if (at <= t->cur)
                ++t->cur;
            if (t->focus >= at) ++t->focus;
            InvalidateRect(h, nullptr, TRUE);
            return at;
        }
        case TCM_SETITEMW:
        case TCM_GETITEMW: {
            auto* item = reinterpret_cast<TCITEMW*>(lp);
            if (!item || index < 0 || index >= count) return FALSE;
            if (msg == TCM_GETITEMW) {
                CopyItemOut(t->items[static_cast<size_t>(index)], *item);
            } else {
                CopyItemIn(*item, t->items[static_cast<size_t>(index)], t->extraBytes);
                InvalidateRect(h, nullptr, TRUE);
            }
            return TRUE;
        }
        case TCM_DELETEITEM:
            if (index < 0 || index >= count) return FALSE;
            t->items.erase(t->items.begin() + index);
            if (t->cur == index)
                t->cur = -1;
            else if (t->cur > index)
                --t->cur;
            if (t->focus == index)
                t->focus = -1;
            else if (t->focus > index)
                --t->focus;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        case TCM_DELETEALLITEMS:
            t->items.clear();
            t->cur = t->focus = -1;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        case TCM_SETITEMEXTRA:
            // Only an empty control may change how much caller data each item carries.
            if (count || static_cast<size_t>(wp) > 1024) return FALSE;
            t->extraBytes = static_cast<size_t>(wp);
            return TRUE;
        case TCM_GETCURSEL: return t->cur;
        case TCM_SETCURSEL: {
            if (index < 0 || index >= count) return -1;
            const int old = t->cur;
            t->cur = index;
            ScrollTo(h, *t, index);
            InvalidateRect(h, nullptr, TRUE);
            return old;
        }
        case TCM_GETCURFOCUS: return t->focus >= 0 ? t->focus : t->cur;
        case TCM_SETCURFOCUS:
            if (index < 0 || index >= count) return 0;
            if (Style(h) & TCS_BUTTONS) {
                t->focus = index;
                InvalidateRect(h, nullptr, TRUE);
            } else {
                ChangeSelection(h, index);
            }
            return 0;
        case TCM_GETITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!r || index < 0 || index >= count) return FALSE;
            Layout(h, *t);
            *r = t->rects[static_cast<size_t>(index)];
            return TRUE;
        }
        case TCM_HITTEST: {
            auto* info = reinterpret_cast<TCHITTESTINFO*>(lp);
            if (!info) return -1;
            return HitTest(h, *t, info->pt, &info->flags);
        }
        case TCM_ADJUSTRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!r) return 0;
            Layout(h, *t);
            Adjust(*t, static_cast<BOOL>(wp), *r);
            return 0;
        }
        case TCM_SETITEMSIZE: {
            const LRESULT old = MAKELONG(t->fixedCx, t->fixedCy);
            t->fixedCx = static_cast<short>(LOWORD(lp));
            t->fixedCy = static_cast<short>(HIWORD(lp));
            InvalidateRect(h, nullptr, TRUE);
            return old;
        }
        case TCM_SETPADDING:
            t->padX = static_cast<short>(LOWORD(lp));
            t->padY = static_cast<short>(HIWORD(lp));
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case TCM_SETMINTABWIDTH: {
            const int old = t->minWidth;
            t->minWidth = static_cast<int>(lp);
            return old;
        }
        case TCM_GETROWCOUNT: Layout(h, *t); return t->rows;
        case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(t->images);
        case TCM_SETIMAGELIST: {
            HIMAGELIST old = t->images;
            t->images = reinterpret_cast<HIMAGELIST>(lp);
            InvalidateRect(h, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case TCM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(t->tips);
        case TCM_SETTOOLTIPS: t->tips = reinterpret_cast<HWND>(wp); return 0;
        case WM_CREATE:
            if (Style(h) & TCS_TOOLTIPS) MakeOwnTips(h, *t);
            return 0;
        case WM_DESTROY: {
            HWND own = t->ownTips;
            t->ownTips = t->tips = nullptr;
            if (own && IsWindow(own)) DestroyWindow(own);
            return 0;
        }
        case WM_NOTIFY: {
            // What the tip asks of its tools (the text of tab idFrom) and tells of them goes to the parent.
            auto* nm = reinterpret_cast<NMHDR*>(lp);
            HWND parent = GetParent(h);
            if (!nm || !parent || (nm->hwndFrom != t->tips && nm->hwndFrom != t->ownTips)) return 0;
            return SendMessageW(parent, WM_NOTIFY, wp, lp);
        }
        case TCM_HIGHLIGHTITEM:
            if (index < 0 || index >= count) return FALSE;
            if (LOWORD(lp))
                t->items[static_cast<size_t>(index)].state |= TCIS_HIGHLIGHTED;
            else
                t->items[static_cast<size_t>(index)].state &= ~static_cast<DWORD>(TCIS_HIGHLIGHTED);
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        case TCM_DESELECTALL:
            for (size_t i = 0; i < t->items.size(); ++i)
                if (!wp || static_cast<int>(i) != t->cur) t->items[i].state &= ~static_cast<DWORD>(TCIS_BUTTONPRESSED);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_LBUTTONDOWN: {
            POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            const int hit = HitTest(h, *t, pt, nullptr);
            if (hit >= 0 && !(Style(h) & TCS_FOCUSNEVER)) SetFocus(h);
            if (hit >= 0) ChangeSelection(h, hit);
            return 0;
        }
        case WM_KEYDOWN: {
            HWND parent = GetParent(h);
            if (parent) {
                struct {
                    NMHDR hdr;
                    WORD vkey;
                    UINT flags;
                } key{Header(h, TCN_KEYDOWN), static_cast<WORD>(wp), static_cast<UINT>(lp)};
                SendMessageW(parent, WM_NOTIFY, key.hdr.idFrom, reinterpret_cast<LPARAM>(&key));
            }
            t = State<Tab>(h);
            if (!t) return 0;
            const int n = static_cast<int>(t->items.size());
            if (n && (wp == VK_LEFT || wp == VK_UP)) ChangeSelection(h, std::max(0, t->cur - 1));
            if (n && (wp == VK_RIGHT || wp == VK_DOWN)) ChangeSelection(h, std::min(n - 1, t->cur + 1));
            return 0;
        }
        case WM_HSCROLL:
            // The arrows: the row's first tab is the arrows' position.
            if (reinterpret_cast<HWND>(lp) == t->updown && t->updown &&
                (LOWORD(wp) == SB_THUMBPOSITION || LOWORD(wp) == SB_ENDSCROLL)) {
                t->first = static_cast<int>(SendMessageW(t->updown, UDM_GETPOS32, 0, 0));
                if ((t = State<Tab>(h))) {
                    Layout(h, *t);
                    InvalidateRect(h, nullptr, TRUE);
                }
            }
            return 0;
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: InvalidateRect(h, nullptr, TRUE); return 0;
        case WM_SETFONT:
        case WM_GETFONT: return FontMessage(h, msg, wp, lp);
        case WM_SIZE: InvalidateRect(h, nullptr, TRUE); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: Paint(h); return 0;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

void RegisterTabControlClass() {
    RegisterSystemClass(WC_TABCONTROLW, TabControlProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0,
                        LoadCursorW(nullptr, IDC_ARROW), nullptr);
}

}  // namespace user
