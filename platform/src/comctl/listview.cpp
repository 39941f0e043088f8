// WC_LISTVIEW: items with sub-item texts, images, parameters and states, in report view (columns under a
// header) or icon view; selection and focus by keys, clicks and messages with LVN_ITEMCHANGING (refusable)
// and LVN_ITEMCHANGED, texts asked of the parent (LVN_GETDISPINFOW), sorting by the parent's comparison,
// check boxes, grid lines and full-row selection, owner-drawn rows (WM_DRAWITEM) and custom drawing
// (NM_CUSTOMDRAW by control, item and sub-item, with the parent's colours honoured).
#include <algorithm>

#include "comctl_internal.h"

using namespace user;

namespace comctl {
namespace {

// Implements the list view together with its header: ListViewProc holds the rows, columns and view
// settings in one ListView state, and HeaderProc reads and changes the same columns through its
// parent window. Messages go to helpers such as InsertItem, ChangeState and Sort, which notify the
// owner and then bring scrolling and painting up to date. The owner may change or destroy the
// control while it handles a notification, so helpers that go on afterwards fetch the state again
// with Of. Painting and HitTest share the rectangles of ItemRect, so what is drawn and what is hit
// agree.
constexpr int kCheckSize = 13;
constexpr int kLabelPad = 2;        // text inset in the first column
constexpr int kSubItemPad = 6;      // text inset in the other columns
constexpr int kIconCell = 75;       // width of an item's cell in icon view
constexpr size_t kTextMax = 260;    // what a text asked of the parent may hold
constexpr int kMaxWidth = 1 << 20;  // a column is never wider (sums of widths stay in range)
// An indent unit is 16 pixels wide, so the deepest indent is 16384 pixels.
constexpr int kMaxIndent = 1024;
// With kMaxWidth this bounds the sum of the widths at 1024 * 2^20 = 2^30, which still fits an int.
constexpr size_t kMaxColumns = 1024;

int Width(int cx) { return std::clamp(cx, 0, kMaxWidth); }

// One record serves both the title button in the header and the cells below it, so a change
// through either window's messages affects both.
struct Column {
    int fmt = LVCFMT_LEFT;
    int cx = 0;
    std::u16string text;
    int image = -1;
    // Reached by the header's HDI_LPARAM; the list view's own column messages do not touch it.
    LPARAM headerParam = 0;
};

// The two vectors have the same length and must be resized together. They may be shorter than the
// list has columns; a missing sub-item reads as empty text.
struct Item {
    std::vector<std::u16string> texts{std::u16string()};  // [0] the item, then the sub-items by column
    std::vector<bool> asked{false};                       // texts the parent gives (LPSTR_TEXTCALLBACKW)
    // A negative index draws no picture.
    int image = 0;
    LPARAM param = 0;
    // LVIS_ bits, with the one-based state image index in bits 12 to 15.
    UINT state = 0;
    int indent = 0;
};

struct ListView : Control {
    std::vector<Column> columns;
    std::vector<Item> items;
    // Indexed by LVSIL_NORMAL, LVSIL_SMALL and LVSIL_STATE.
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
    DWORD ex = 0;
    COLORREF back = CLR_DEFAULT, text = CLR_DEFAULT, textBack = CLR_DEFAULT;
    int top = 0;      // first row (report) or row of cells (icon) shown
    int scrollX = 0;  // pixels the columns are scrolled left
    // InsertItem, DeleteItem and Sort keep this on the same item when positions shift; -1 means
    // there is none.
    int mark = -1;    // selection mark: where a shift-extended selection starts
    UINT callbackMask = 0;
    HWND header = nullptr;
    HIMAGELIST headerImages = nullptr;
    // Pixels kept free at both ends of a header title, and between the title and its image.
    int bitmapMargin = 6;
    int rowHeight = 0;  // measured by the owner of an owner-drawn list; 0 until asked
    // Set when the button goes down in this control, so that a release without a press is not
    // reported as a click. The next field does the same for the right button.
    bool pressed = false;
    bool rpressed = false;
};

// The class is checked before the state is read as a ListView, so a window of another class gives
// null. Call this again after anything that may run the owner's code; an earlier pointer may no
// longer hold.
ListView* Of(HWND h) { return IsClass(h, WC_LISTVIEWW) ? State<ListView>(h) : nullptr; }
ListView* HeaderList(HWND header) { return Of(GetParent(header)); }
DWORD View(HWND h) { return Style(h) & LVS_TYPEMASK; }
bool Report(HWND h) { return View(h) == LVS_REPORT; }
bool Valid(const ListView& l, int i) { return i >= 0 && i < static_cast<int>(l.items.size()); }
// CLR_NONE resolves to the system colour too, so a caller that treats it as "do not paint" has to
// test for it first.
COLORREF Resolve(COLORREF c, int sys) { return (c == CLR_DEFAULT || c == CLR_NONE) ? GetSysColor(sys) : c; }

HFONT ListFont(HWND h) {
    HFONT f = FontOf(h);
    return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Starts from -1 so that a measured width of 0, as for an empty text, is told apart from a failed
// measurement. On failure the width is estimated from the character count.
int MeasureText(HWND h, const std::u16string& s) {
    int width = -1;
    if (HDC dc = GetDC(h)) {
        HGDIOBJ old = SelectObject(dc, ListFont(h));
        SIZE size{};
        if (GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size)) width = size.cx;
        SelectObject(dc, old);
        ReleaseDC(h, dc);
    }
    return width >= 0 ? width : static_cast<int>(s.size()) * CharWidth(ListFont(h));
}

// A missing list counts as 0 by 0, which lets the layout code add the sizes without testing for
// null.
void ImageSize(HIMAGELIST il, int& cx, int& cy) {
    cx = cy = 0;
    if (il) ImageList_GetIconSize(il, &cx, &cy);
}

int HeaderHeight(HWND h) {
    ListView* l = Of(h);
    // The header's own style, not IsWindowVisible: a list in a dialog not yet shown has its header too.
    if (!l || !l->header || !(Style(l->header) & WS_VISIBLE)) return 0;
    RECT r{};
    GetWindowRect(l->header, &r);
    return r.bottom - r.top;
}

// The rowHeight field has three states: 0 means the owner has not been asked, -1 means the
// question is under way, and a positive value is the owner's answer. Other lists compute the
// height on each call, so new fonts and image lists take effect at once.
int RowHeight(HWND h) {
    ListView* l = Of(h);
    if (!l) return 16;
    if ((Style(h) & LVS_OWNERDRAWFIXED) && Report(h)) {
        if (!l->rowHeight) {
            // The owner says how tall its rows are, once (and again after a new font).
            MEASUREITEMSTRUCT mi{ODT_LISTVIEW,
                                 static_cast<UINT>(GetDlgCtrlID(h)),
                                 0,
                                 0,
                                 static_cast<UINT>(LineHeight(ListFont(h)) + 2),
                                 0};
            l->rowHeight = -1;  // asking: a reentrant call gets the default
            SendMessageW(GetParent(h), WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
            // The window may be gone after the message. At least 1 is stored because PerPage
            // divides by the result.
            if ((l = Of(h))) l->rowHeight = std::max(1, static_cast<int>(mi.itemHeight));
        }
        if (l && l->rowHeight > 0) return l->rowHeight;
    }
    int cx = 0, cy = 0, sx = 0, sy = 0;
    ImageSize(l->images[LVSIL_SMALL], cx, cy);
    ImageSize(l->images[LVSIL_STATE], sx, sy);
    // The tallest of text, picture and state image decides: a line height of 13 with small images
    // 16 high gives max(15, 17) = 17.
    int row = std::max({LineHeight(ListFont(h)) + 2, cy + 1, sy + 1});
    if (l->ex & LVS_EX_CHECKBOXES) row = std::max(row, kCheckSize + 3);
    return row;
}

int IconCellHeight(HWND h, const ListView& l) {
    int cx = 0, cy = 0;
    ImageSize(l.images[LVSIL_NORMAL], cx, cy);
    // Picture, two label lines and 8 pixels of spacing: a 32-pixel picture with a line height of
    // 13 makes a cell 66 high. ItemRect places the parts on this basis, so the two must change
    // together.
    return std::max(cy, 32) + 2 * LineHeight(ListFont(h)) + 8;
}

int IconCellWidth(const ListView& l) {
    int cx = 0, cy = 0;
    ImageSize(l.images[LVSIL_NORMAL], cx, cy);
    // The cell grows once the picture is wider than 55 pixels: a 64-pixel picture gives 84.
    return std::max(kIconCell, cx + 20);
}

int CellsPerRow(HWND h, const ListView& l) {
    // At least one even in a window narrower than a cell; other code divides by this value.
    return std::max(1, static_cast<int>(ClientRectOf(h).right) / IconCellWidth(l));
}

// In client coordinates, with scrolling taken off. Widths 100 and 50 scrolled by 30 put column 1
// at 70; passing the column count gives the right edge of the last column, here 120.
int ColumnLeft(const ListView& l, int col) {
    int x = -l.scrollX;
    for (int c = 0; c < col && c < static_cast<int>(l.columns.size()); ++c) x += l.columns[static_cast<size_t>(c)].cx;
    return x;
}

int TotalWidth(HWND h, const ListView& l) {
    if (!Report(h)) return ClientRectOf(h).right;
    int w = 0;
    for (const Column& c : l.columns) w += c.cx;
    return w;
}

// Counts items that fit completely, never fewer than one row. In icon view the result is a number
// of cells, so callers that need rows divide by CellsPerRow.
int PerPage(HWND h) {
    ListView* l = Of(h);
    if (!l) return 1;
    const RECT c = ClientRectOf(h);
    if (View(h) == LVS_ICON)
        return std::max(1, static_cast<int>(c.bottom) / IconCellHeight(h, *l)) * CellsPerRow(h, *l);
    return std::max(1, static_cast<int>(c.bottom - HeaderHeight(h)) / RowHeight(h));
}

// The rectangle of a part of an item (LVIR_*), in client coordinates.
RECT ItemRect(HWND h, int i, int code) {
    ListView* l = Of(h);
    if (!l) return RECT{};
    if (View(h) == LVS_ICON) {
        const int cw = IconCellWidth(*l), ch = IconCellHeight(h, *l), per = CellsPerRow(h, *l);
        // With 4 cells per row and top = 1, item 6 lies in the third cell of the first visible
        // row: 6 % 4 = 2, 6 / 4 - 1 = 0.
        const int x = (i % per) * cw, y = (i / per - l->top) * ch;
        int cx = 0, cy = 0;
        ImageSize(l->images[LVSIL_NORMAL], cx, cy);
        // Uses the same minimum of 32 as IconCellHeight, so the label starts below the space
        // reserved for the picture.
        cx = std::max(cx, 32), cy = std::max(cy, 32);
        const RECT icon{x + (cw - cx) / 2, y + 2, x + (cw - cx) / 2 + cx, y + 2 + cy};
        const RECT label{x + 2, icon.bottom + 2, x + cw - 2, y + ch - 2};
        switch (code) {
            case LVIR_ICON: return icon;
            case LVIR_LABEL: return label;
            default: return RECT{x, y, x + cw, y + ch};
        }
    }
    const int row = RowHeight(h);
    // Rows scrolled off the top get a y above the header's lower edge.
    const int y = HeaderHeight(h) + (i - l->top) * row;
    const bool report = Report(h);
    // The item's own label ends with the first column in report view, and at the client edge in
    // the views without columns.
    const int right0 = report ? (l->columns.empty() ? 0 : ColumnLeft(*l, 1)) : static_cast<int>(ClientRectOf(h).right);
    const RECT bounds{-l->scrollX, y, report ? TotalWidth(h, *l) - l->scrollX : right0, y + row};
    // The index need not exist: ContentWidth asks for row 0 of an empty list, which then has no
    // indent.
    int x = -l->scrollX + (Valid(*l, i) ? l->items[static_cast<size_t>(i)].indent : 0) * 16;
    int sx = 0, sy = 0, cx = 0, cy = 0;
    ImageSize(l->images[LVSIL_STATE], sx, sy);
    // Check boxes reserve their own space when no state image list supplies a width.
    if (!sx && (l->ex & LVS_EX_CHECKBOXES)) sx = kCheckSize + 3;
    ImageSize(l->images[LVSIL_SMALL], cx, cy);
    const RECT state{x, y, x + sx, y + row};
    x += sx;
    const RECT icon{x, y, x + cx, y + row};
    x += cx;
    // Indent and pictures may use up the whole column; the label is then empty instead of having a
    // negative width.
    const RECT label{x, y, std::max(x, right0), y + row};
    switch (code) {
        case LVIR_ICON: return icon;
        case LVIR_LABEL: return label;
        case LVIR_SELECTBOUNDS:
            return (l->ex & LVS_EX_FULLROWSELECT) ? bounds : RECT{icon.left, y, label.right, y + row};
        case -1: return state;  // the check box or state image
        default: return bounds;
    }
}

RECT SubItemRect(HWND h, int i, int sub, int code) {
    ListView* l = Of(h);
    // Sub-item 0 starts after the item's pictures and has its own parts, so ItemRect answers for
    // it, as it does in the views without columns.
    if (!l || sub == 0 || !Report(h)) return ItemRect(h, i, sub == 0 && code == LVIR_BOUNDS ? LVIR_BOUNDS : code);
    RECT r = ItemRect(h, i, LVIR_BOUNDS);
    r.left = ColumnLeft(*l, sub);
    // The sub-item is not checked here; the caller must pass one that has a column.
    r.right = r.left + l->columns[static_cast<size_t>(sub)].cx;
    // Sub-items have no picture, so their icon rectangle has no width.
    if (code == LVIR_ICON) r.right = r.left;
    return r;
}

// Brings both scroll positions back into range and shows them in the scroll bars. Other code may
// therefore set top or scrollX past the end and leave the correction to this function.
void UpdateScroll(HWND h) {
    ListView* l = Of(h);
    if (!l || (Style(h) & LVS_NOSCROLL)) return;
    const int count = static_cast<int>(l->items.size());
    int rows = count;
    if (View(h) == LVS_ICON) {
        const int per = CellsPerRow(h, *l);
        // Rounds up so that a partly filled last row counts: 10 items at 4 per row make 3 rows.
        rows = (count + per - 1) / per;
    }
    const int page = View(h) == LVS_ICON ? PerPage(h) / CellsPerRow(h, *l) : PerPage(h);
    // The last position shows a full page: 100 rows with a page of 10 stop at top = 90.
    l->top = std::clamp(l->top, 0, std::max(0, rows - page));
    // The range ends at rows - 1 because the scroll bar itself takes the page off: 99 - 10 + 1
    // gives the same 90.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, rows - 1), static_cast<UINT>(page), l->top,
                  0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    if (Report(h)) {
        const int width = TotalWidth(h, *l), client = ClientRectOf(h).right;
        l->scrollX = std::clamp(l->scrollX, 0, std::max(0, width - client));
        SCROLLINFO sh{sizeof sh,
                      SIF_RANGE | SIF_PAGE | SIF_POS,
                      0,
                      std::max(0, width - 1),
                      static_cast<UINT>(std::max(0, client)),
                      l->scrollX,
                      0};
        SetScrollInfo(h, SB_HORZ, &sh, TRUE);
    }
}

// Spreads the header across the client width and shows or hides it. HeaderHeight reads the
// resulting visibility, so this must run before scrolling or row positions are worked out.
void LayoutHeader(HWND h) {
    ListView* l = Of(h);
    if (!l || !l->header) return;
    const bool show = Report(h) && !(Style(h) & LVS_NOCOLUMNHEADER);
    const RECT c = ClientRectOf(h);
    const int height = LineHeight(ListFont(h)) + 6;
    SetWindowPos(l->header, nullptr, 0, 0, c.right, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    InvalidateRect(l->header, nullptr, TRUE);
}

// The positions are clamped first, since the repaint uses them. The header is repainted too
// because its buttons move with scrollX and change with the columns.
void Changed(HWND h) {
    UpdateScroll(h);
    InvalidateRect(h, nullptr, TRUE);
    if (ListView* l = Of(h); l && l->header) InvalidateRect(l->header, nullptr, TRUE);
}

// ---- Notifications ----
LRESULT NotifyItem(HWND h, UINT code, int i, UINT changed, UINT oldState, UINT newState, LPARAM param, int sub = 0,
                   POINT at = {-1, -1}) {
    // The caller hands over the parameter as a value, so this needs no item; that allows notices
    // about no particular item, with i = -1. The owner's answer is returned and can mean a
    // refusal.
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.iSubItem = sub;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    nm.ptAction = at;
    nm.lParam = param;
    return Notify(h, code, nm.hdr);
}

void NotifyActivate(HWND h, UINT code, int i, int sub, POINT at) {
    NMITEMACTIVATE nm{};
    nm.iItem = i;
    nm.iSubItem = sub;
    nm.ptAction = at;
    ListView* l = Of(h);
    // A click beside the items arrives with i = -1 and is still reported, with lParam left 0.
    if (l && Valid(*l, i)) nm.lParam = l->items[static_cast<size_t>(i)].param;
    if (KeyDown(VK_SHIFT)) nm.uKeyFlags |= 0x0004;    // LVKF_SHIFT
    if (KeyDown(VK_CONTROL)) nm.uKeyFlags |= 0x0002;  // LVKF_CONTROL
    Notify(h, code, nm.hdr);
}

// Declared ahead because ChangeState and ClearOthers call each other. The recursion ends after one
// level: ClearOthers only removes bits, and ChangeState clears other items only for bits gained.
bool ChangeState(HWND h, int i, UINT state, UINT mask);

// Takes the bits away from every item but `keep`.
void ClearOthers(HWND h, int keep, UINT bits) {
    // With keep = -1 the bits are taken from every item that has them. The state is fetched again
    // after each change because the owner has been notified.
    ListView* l = Of(h);
    for (int j = 0; l && j < static_cast<int>(l->items.size()); ++j)
        if (j != keep && (l->items[static_cast<size_t>(j)].state & bits)) {
            ChangeState(h, j, 0, bits);
            l = Of(h);
        }
}

// Changes the bits in mask to those in state, and asks the owner first. True also when nothing had
// to change; false for an index out of range, for a refusal, or when the item is gone after the
// notifications.
bool ChangeState(HWND h, int i, UINT state, UINT mask) {
    ListView* l = Of(h);
    if (!l || !Valid(*l, i)) return false;
    const UINT old = l->items[static_cast<size_t>(i)].state;
    // Bits outside the mask stay: a selected item (2) given state 1 with mask 3 becomes 1, focused
    // and no longer selected.
    const UINT next = (old & ~mask) | (state & mask);
    if (next == old) return true;
    const LPARAM param = l->items[static_cast<size_t>(i)].param;
    if (NotifyItem(h, LVN_ITEMCHANGING, i, LVIF_STATE, old, next, param)) return false;  // the owner refused
    // Only bits that are new on this item take anything from others. Focus is taken from the other
    // items in each list, selection only under LVS_SINGLESEL.
    const UINT gained = next & ~old;
    if (gained & LVIS_FOCUSED) ClearOthers(h, i, LVIS_FOCUSED);
    if ((gained & LVIS_SELECTED) && (Style(h) & LVS_SINGLESEL)) ClearOthers(h, i, LVIS_SELECTED);
    if (!(l = Of(h)) || !Valid(*l, i)) return false;
    // Read again instead of using old, because the owner's code may have changed the item's other
    // bits during the notifications above.
    const UINT before = l->items[static_cast<size_t>(i)].state;
    l->items[static_cast<size_t>(i)].state = (before & ~mask) | (state & mask);
    InvalidateRect(h, nullptr, TRUE);
    NotifyItem(h, LVN_ITEMCHANGED, i, LVIF_STATE, before, (before & ~mask) | (state & mask), param);
    return true;
}

// Gives the stored text, or asks the parent for it when the cell was set with LPSTR_TEXTCALLBACKW.
// An index or sub-item out of range gives an empty text. Since it may run the owner's code,
// callers have to fetch their state again afterwards.
std::u16string TextOfItem(HWND h, int i, int sub) {
    ListView* l = Of(h);
    if (!l || !Valid(*l, i) || sub < 0) return {};
    const Item& it = l->items[static_cast<size_t>(i)];
    if (static_cast<size_t>(sub) >= it.texts.size()) return {};
    if (!it.asked[static_cast<size_t>(sub)]) return it.texts[static_cast<size_t>(sub)];
    NMLVDISPINFOW di{};
    // One element more than the owner is told of, so the text can be ended at kTextMax even when
    // the owner fills the whole buffer.
    std::vector<WCHAR> buffer(kTextMax + 1, 0);
    di.item.mask = LVIF_TEXT;
    di.item.iItem = i;
    di.item.iSubItem = sub;
    di.item.lParam = it.param;
    di.item.pszText = buffer.data();
    di.item.cchTextMax = static_cast<int>(kTextMax);
    Notify(h, LVN_GETDISPINFOW, di.hdr);
    std::u16string text;
    // The owner may write into the buffer or point pszText at a string of its own; both are
    // accepted, and the text is copied before returning.
    if (di.item.pszText == buffer.data()) {
        buffer[kTextMax] = 0;
        text = buffer.data();
    } else if (di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACKW) {
        text = Text(di.item.pszText);
    }
    // With LVIF_DI_SETITEM the owner wants the answer kept: the text is stored and the cell is not
    // asked for again. The item is looked up anew because the list may have changed during the
    // call.
    if ((di.item.mask & LVIF_DI_SETITEM) && (l = Of(h)) && Valid(*l, i) &&
        static_cast<size_t>(sub) < l->items[static_cast<size_t>(i)].texts.size()) {
        l->items[static_cast<size_t>(i)].texts[static_cast<size_t>(sub)] = text;
        l->items[static_cast<size_t>(i)].asked[static_cast<size_t>(sub)] = false;
    }
    return text;
}

// Makes room for the sub-item first; cells skipped on the way are empty and not asked for. A null
// text stores an empty one.
void PutText(Item& it, int sub, LPCWSTR text) {
    if (static_cast<size_t>(sub) >= it.texts.size()) {
        it.texts.resize(static_cast<size_t>(sub) + 1);
        it.asked.resize(static_cast<size_t>(sub) + 1, false);
    }
    // LPSTR_TEXTCALLBACKW is a marker and not an address, so it is compared before the pointer is
    // read.
    it.asked[static_cast<size_t>(sub)] = text == LPSTR_TEXTCALLBACKW;
    it.texts[static_cast<size_t>(sub)] = (text && text != LPSTR_TEXTCALLBACKW) ? Text(text) : std::u16string();
}

bool RecordOk(const LVITEMW* item) { return item != nullptr; }

// At least 1: the item's own text can be set and read before a column exists.
int ColumnCount(const ListView& l) { return std::max<int>(1, static_cast<int>(l.columns.size())); }

// ---- Items ----
int InsertItem(HWND h, const LVITEMW* in) {
    ListView* l = Of(h);
    // An item is created by its own record; sub-item texts are added afterwards with SetItem.
    if (!l || !RecordOk(in) || in->iSubItem != 0) return -1;
    Item it;
    if (in->mask & LVIF_TEXT) PutText(it, 0, in->pszText);
    if (in->mask & LVIF_IMAGE) it.image = in->iImage;
    if (in->mask & LVIF_PARAM) it.param = in->lParam;
    if (in->mask & LVIF_INDENT) it.indent = std::clamp(in->iIndent, 0, kMaxIndent);
    // Focus and selection are held back here, since ChangeState has to see them as gained to clear
    // other items and notify.
    if (in->mask & LVIF_STATE) it.state = in->state & in->stateMask & ~static_cast<UINT>(LVIS_FOCUSED | LVIS_SELECTED);
    // State image 1 is the unchecked box and 2 the checked one.
    if ((l->ex & LVS_EX_CHECKBOXES) && !(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
    // A position past the end appends, so callers may pass a very large index.
    int at = std::clamp(in->iItem, 0, static_cast<int>(l->items.size()));
    const DWORD style = Style(h);
    // A sorted list ignores the requested position and looks for the first larger text, or the
    // first smaller one when descending, so equal texts keep their order of insertion: "c" goes to
    // index 3 of a, c, c, e. An item whose text is asked of the parent has nothing to compare and
    // keeps the requested place.
    if ((style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && !it.asked[0]) {
        at = 0;
        const bool down = style & LVS_SORTDESCENDING;
        while (at < static_cast<int>(l->items.size())) {
            const int cmp = l->items[static_cast<size_t>(at)].texts[0].compare(it.texts[0]);
            if (down ? cmp < 0 : cmp > 0) break;
            ++at;
        }
    }
    l->items.insert(l->items.begin() + at, std::move(it));
    // The marked item has moved down by one when the new one went in at or before it.
    if (l->mark >= at) ++l->mark;
    NotifyItem(h, LVN_INSERTITEM, at, 0, 0, 0, in->mask & LVIF_PARAM ? in->lParam : 0);
    // Selection and focus given at insertion are set as changes the owner hears of.
    if ((in->mask & LVIF_STATE) && (in->state & in->stateMask & (LVIS_FOCUSED | LVIS_SELECTED)))
        ChangeState(h, at, in->state, in->stateMask & (LVIS_FOCUSED | LVIS_SELECTED));
    Changed(h);
    return at;
}

BOOL SetItem(HWND h, const LVITEMW* in) {
    ListView* l = Of(h);
    if (!l || !RecordOk(in) || !Valid(*l, in->iItem) || in->iSubItem < 0 || in->iSubItem >= ColumnCount(*l))
        return FALSE;
    const int i = in->iItem;
    // Sub-items carry only a text, and changing it sends no notification.
    if (in->iSubItem > 0) {
        if (in->mask & LVIF_TEXT) PutText(l->items[static_cast<size_t>(i)], in->iSubItem, in->pszText);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    UINT changed = 0;
    const Item& now = l->items[static_cast<size_t>(i)];
    // A text always counts as changed, without a comparison; image and parameter count only when
    // they differ.
    if (in->mask & LVIF_TEXT) changed |= LVIF_TEXT;
    if ((in->mask & LVIF_IMAGE) && now.image != in->iImage) changed |= LVIF_IMAGE;
    if ((in->mask & LVIF_PARAM) && now.param != in->lParam) changed |= LVIF_PARAM;
    if (changed) {
        // A refusal stops the whole call, so indent and state stay as they were too.
        if (NotifyItem(h, LVN_ITEMCHANGING, i, changed, now.state, now.state, now.param)) return FALSE;
        if (!(l = Of(h)) || !Valid(*l, i)) return FALSE;
        Item& it = l->items[static_cast<size_t>(i)];
        if (changed & LVIF_TEXT) PutText(it, 0, in->pszText);
        if (changed & LVIF_IMAGE) it.image = in->iImage;
        if (changed & LVIF_PARAM) it.param = in->lParam;
        NotifyItem(h, LVN_ITEMCHANGED, i, changed, it.state, it.state, it.param);
    }
    if ((l = Of(h)) && Valid(*l, i) && (in->mask & LVIF_INDENT))
        l->items[static_cast<size_t>(i)].indent = std::clamp(in->iIndent, 0, kMaxIndent);
    // State goes through its own pair of notifications. A refusal there does not alter the result
    // of this call.
    if (in->mask & LVIF_STATE) ChangeState(h, i, in->state, in->stateMask);
    InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

BOOL GetItem(HWND h, LVITEMW* out) {
    ListView* l = Of(h);
    if (!l || !RecordOk(out) || !Valid(*l, out->iItem) || out->iSubItem < 0 || out->iSubItem >= ColumnCount(*l))
        return FALSE;
    const int i = out->iItem;
    // The text comes first because it may be asked of the owner; the item is then looked up again
    // before its other members are read.
    if ((out->mask & LVIF_TEXT) && out->pszText && out->cchTextMax > 0)
        CopyText(TextOfItem(h, i, out->iSubItem), out->pszText, out->cchTextMax);
    if (!(l = Of(h)) || !Valid(*l, i)) return FALSE;
    // Image, parameter, state and indent are the item's own, whichever sub-item the record names.
    const Item& it = l->items[static_cast<size_t>(i)];
    if (out->mask & LVIF_IMAGE) out->iImage = it.image;
    if (out->mask & LVIF_PARAM) out->lParam = it.param;
    if (out->mask & LVIF_STATE) out->state = it.state & out->stateMask;
    if (out->mask & LVIF_INDENT) out->iIndent = it.indent;
    return TRUE;
}

BOOL DeleteItem(HWND h, int i) {
    ListView* l = Of(h);
    if (!l || !Valid(*l, i)) return FALSE;
    // Sent while the item still exists, so the owner can read it and release what its parameter
    // refers to.
    NotifyItem(h, LVN_DELETEITEM, i, 0, 0, 0, l->items[static_cast<size_t>(i)].param);
    if (!(l = Of(h)) || !Valid(*l, i)) return FALSE;
    l->items.erase(l->items.begin() + i);
    // The mark is lost with its item and moves up with an item that lay behind the deleted one.
    if (l->mark == i)
        l->mark = -1;
    else if (l->mark > i)
        --l->mark;
    Changed(h);
    return TRUE;
}

BOOL DeleteAll(HWND h) {
    ListView* l = Of(h);
    if (!l) return FALSE;
    // An owner that answers TRUE does not want each item's own notice.
    const bool quiet = NotifyItem(h, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0) != 0;
    // Works from the end, so the items that remain keep their indexes while the owner hears of
    // each deletion. The state is fetched on each round because the owner may have removed items
    // or the window.
    while ((l = Of(h)) && !l->items.empty()) {
        const int last = static_cast<int>(l->items.size()) - 1;
        if (!quiet) {
            NotifyItem(h, LVN_DELETEITEM, last, 0, 0, 0, l->items[static_cast<size_t>(last)].param);
            if (!(l = Of(h)) || l->items.empty()) break;
        }
        l->items.pop_back();
    }
    if ((l = Of(h))) {
        l->mark = -1;
        l->top = 0;
    }
    Changed(h);
    return TRUE;
}

// Returns the first item after start that has all the wanted state bits, or -1. Without state
// flags the next item fits. The start item itself is not tested; -1 starts before the first item.
int NextItem(HWND h, int start, UINT flags) {
    ListView* l = Of(h);
    if (!l) return -1;
    const UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    const int n = static_cast<int>(l->items.size());
    auto fits = [&](int i) { return (l->items[static_cast<size_t>(i)].state & want) == want; };
    int step = 1;
    if (flags & (LVNI_ABOVE | LVNI_TOLEFT)) step = -1;
    // Above and below move by a whole row of cells in icon view: from item 5 with 4 cells per row,
    // LVNI_BELOW looks at 9, 13 and so on.
    if (View(h) == LVS_ICON && (flags & (LVNI_ABOVE | LVNI_BELOW)))
        step = (flags & LVNI_ABOVE) ? -CellsPerRow(h, *l) : CellsPerRow(h, *l);
    if (start < -1 || start >= n) return -1;
    // Searching backwards from -1 finds nothing, as the loop does not start.
    int i = start < 0 ? (step > 0 ? 0 : -1) : start + step;
    for (; i >= 0 && i < n; i += step)
        if (fits(i)) return i;
    return -1;
}

int FindItem(HWND h, int start, const LVFINDINFOW* fi) {
    ListView* l = Of(h);
    if (!l || !fi) return -1;
    const int n = static_cast<int>(l->items.size());
    if (n == 0 || start < -1 || start >= n) return -1;
    const std::u16string want =
        (fi->flags & (LVFI_STRING | LVFI_PARTIAL | LVFI_SUBSTRING)) && fi->psz ? Text(fi->psz) : u"";
    // Both flags mean that the text begins with the wanted one; a match further inside does not
    // count.
    const bool partial = fi->flags & (LVFI_PARTIAL | LVFI_SUBSTRING);
    for (int k = 0; k < n; ++k) {
        // The search begins after start and, when wrapping, reaches start last: 5 items with start
        // = 3 are tried as 4, 0, 1, 2, 3.
        const int i = start + 1 + k;
        if (i >= n && !(fi->flags & LVFI_WRAP)) break;
        const int at = i % n;
        // A search by parameter looks at nothing else, even when a text was given as well.
        if (fi->flags & LVFI_PARAM) {
            if (l->items[static_cast<size_t>(at)].param == fi->lParam) return at;
            continue;
        }
        const std::u16string text = TextOfItem(h, at, 0);
        if (!(l = Of(h))) return -1;
        if (partial ? SameText(text.substr(0, want.size()), want) : SameText(text, want)) return at;
    }
    return -1;
}

// A merge sort that stays within bounds whatever the owner's comparison answers.
template <class Less>
void SortBy(std::vector<int>& v, Less less) {
    // Merges runs of doubling length from one vector into the other: for 5 elements the widths are
    // 1, 2 and 4.
    std::vector<int> tmp(v.size());
    for (size_t width = 1; width < v.size(); width *= 2) {
        for (size_t lo = 0; lo < v.size(); lo += 2 * width) {
            // Both ends are capped at the size, so a short or missing right-hand run is handled by
            // the same loops.
            const size_t mid = std::min(lo + width, v.size()), hi = std::min(lo + 2 * width, v.size());
            // An element of the right run goes first only when it is strictly less, so items that
            // compare equal keep their order.
            size_t a = lo, b = mid, o = lo;
            while (a < mid && b < hi) tmp[o++] = less(v[b], v[a]) ? v[b++] : v[a++];
            while (a < mid) tmp[o++] = v[a++];
            while (b < hi) tmp[o++] = v[b++];
        }
        // Each pass ends with the merged result back in v, whatever the number of passes.
        v.swap(tmp);
    }
}

BOOL Sort(HWND h, LPARAM data, PFNLVCOMPARE compare, bool byIndex) {
    ListView* l = Of(h);
    if (!l || !compare) return FALSE;
    // The comparisons run on the list as it stands; the new order is put in place at the end.
    std::vector<int> order(l->items.size());
    std::vector<LPARAM> params(l->items.size());
    // The parameters are copied beforehand, so the comparisons do not read the items while the
    // owner's function runs.
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i), params[i] = l->items[i].param;
    SortBy(order, [&](int a, int b) {
        // LVM_SORTITEMSEX passes the positions from before the sort, LVM_SORTITEMS the items'
        // parameters. The owner can look up texts by those positions, since nothing moves until
        // all comparisons are done.
        const LPARAM x = byIndex ? a : params[static_cast<size_t>(a)], y = byIndex ? b : params[static_cast<size_t>(b)];
        return compare(x, y, data) < 0;
    });
    // If the owner added or removed items meanwhile, the order no longer fits the list and the
    // list is left as it is.
    if (!(l = Of(h)) || l->items.size() != order.size()) return FALSE;
    std::vector<Item> sorted;
    sorted.reserve(order.size());
    int mark = -1;
    for (size_t k = 0; k < order.size(); ++k) {
        // The mark follows its item: with the order 2, 0, 1 a mark on item 2 becomes 0.
        if (order[k] == l->mark) mark = static_cast<int>(k);
        // The order holds each index once, so no item is moved from twice.
        sorted.push_back(std::move(l->items[static_cast<size_t>(order[k])]));
    }
    l->items.swap(sorted);
    l->mark = mark;
    Changed(h);
    return TRUE;
}

void EnsureVisible(HWND h, int i) {
    ListView* l = Of(h);
    if (!l || !Valid(*l, i)) return;
    const int per = View(h) == LVS_ICON ? CellsPerRow(h, *l) : 1;
    const int rows = View(h) == LVS_ICON ? std::max(1, PerPage(h) / per) : PerPage(h);
    // Scrolls only as far as needed. With 10 rows shown from top = 0, item 12 sets top to 12 - 10
    // + 1 = 3 and becomes the last full row; an item above the view becomes the first.
    const int row = i / per;
    if (row < l->top)
        l->top = row;
    else if (row >= l->top + rows)
        l->top = row - rows + 1;
    Changed(h);
}

// ---- Columns ----
int InsertColumn(HWND h, int at, const LVCOLUMNW* c) {
    ListView* l = Of(h);
    if (!l || !c || at < 0 || l->columns.size() >= kMaxColumns) return -1;
    // A position past the end appends the column.
    at = std::min(at, static_cast<int>(l->columns.size()));
    Column col;
    if (c->mask & LVCF_FMT) col.fmt = c->fmt;
    if (c->mask & LVCF_WIDTH) col.cx = Width(c->cx);
    // A title cannot be asked of the parent; with LPSTR_TEXTCALLBACKW it stays empty.
    if ((c->mask & LVCF_TEXT) && c->pszText && c->pszText != LPSTR_TEXTCALLBACKW) col.text = Text(c->pszText);
    if (c->mask & LVCF_IMAGE) col.image = c->iImage;
    l->columns.insert(l->columns.begin() + at, col);
    // Sub-item texts follow their columns; the item's own text stays the first column's.
    if (at > 0 || l->columns.size() > 1) {
        // A column put in front of others opens its gap at index 1, not 0: the texts a, b become
        // a, empty, b. The very first column needs no gap, because it shows the item's own text.
        const size_t pos = static_cast<size_t>(std::max(at, 1));
        for (Item& it : l->items)
            if (it.texts.size() > pos) {
                it.texts.insert(it.texts.begin() + static_cast<ptrdiff_t>(pos), std::u16string());
                it.asked.insert(it.asked.begin() + static_cast<ptrdiff_t>(pos), false);
            }
    }
    Changed(h);
    return at;
}

BOOL DeleteColumn(HWND h, int at) {
    ListView* l = Of(h);
    if (!l || at < 0 || at >= static_cast<int>(l->columns.size())) return FALSE;
    // The texts behind the removed column move down with their columns: removing column 1 turns a,
    // b, c into a, c.
    l->columns.erase(l->columns.begin() + at);
    if (at > 0)
        for (Item& it : l->items)
            if (it.texts.size() > static_cast<size_t>(at)) {
                it.texts.erase(it.texts.begin() + at);
                it.asked.erase(it.asked.begin() + at);
            }
    Changed(h);
    return TRUE;
}

// The widest cell of the column plus padding. Each item's text is fetched with TextOfItem, so
// texts left to the parent are asked for one by one, and the state is fetched again on each round.
int ContentWidth(HWND h, int col) {
    ListView* l = Of(h);
    if (!l) return 0;
    int widest = 0;
    for (int i = 0; l && i < static_cast<int>(l->items.size()); ++i) {
        int w = MeasureText(h, TextOfItem(h, i, col));
        // The first column's label starts after the item's own indent and picture.
        if (col == 0 && (l = Of(h))) w += ItemRect(h, i, LVIR_LABEL).left + l->scrollX;
        widest = std::max(widest, w);
        l = Of(h);
    }
    if (!l) return 0;
    if (col == 0) {
        // Even without items the first column keeps room for the check box and picture. Adding
        // scrollX takes the scrolling out of the rectangle, so the width does not depend on it.
        if (l->items.empty()) widest += ItemRect(h, 0, LVIR_LABEL).left + l->scrollX;
        widest += kLabelPad * 2;
    } else {
        widest += kSubItemPad * 2;
    }
    return widest;
}

BOOL SetColumnWidth(HWND h, int col, int cx) {
    ListView* l = Of(h);
    if (!l) return FALSE;
    if (!Report(h)) return FALSE;
    if (col < 0 || col >= static_cast<int>(l->columns.size())) return FALSE;
    // The two automatic widths are negative codes and have to be recognised before Width() turns
    // negative values into 0.
    if (cx == LVSCW_AUTOSIZE) {
        cx = ContentWidth(h, col);
    } else if (cx == LVSCW_AUTOSIZE_USEHEADER) {
        const std::u16string title = l->columns[static_cast<size_t>(col)].text;
        cx = std::max(ContentWidth(h, col),
                      MeasureText(h, title) + 2 * ((l = Of(h)) ? l->bitmapMargin : 6) + kSubItemPad);
        if (!(l = Of(h))) return FALSE;
        // The last column takes what is left of the client width.
        if (col == static_cast<int>(l->columns.size()) - 1) {
            // The left edge without scrolling: with 250 pixels before it and a client width of
            // 400, the last column becomes at least 150 wide.
            const int before = ColumnLeft(*l, col) + l->scrollX;
            cx = std::max(cx, static_cast<int>(ClientRectOf(h).right) - before);
        }
    }
    // Measuring may have asked the owner for texts, so the state is fetched once more before the
    // width is stored.
    if (!(l = Of(h))) return FALSE;
    l->columns[static_cast<size_t>(col)].cx = Width(cx);
    Changed(h);
    return TRUE;
}

// ---- Hit testing ----
int HitTest(HWND h, POINT pt, UINT& flags, int& sub) {
    ListView* l = Of(h);
    // A point over the header, or on no item, leaves this value. The result is the item's index or
    // -1, and sub is the column under the point in report view, otherwise 0.
    flags = LVHT_NOWHERE;
    sub = 0;
    if (!l) return -1;
    const RECT c = ClientRectOf(h);
    if (pt.y < HeaderHeight(h) && Report(h)) return -1;
    if (pt.y < 0)
        flags = LVHT_ABOVE;
    else if (pt.y >= c.bottom)
        flags = LVHT_BELOW;
    if (flags != LVHT_NOWHERE) return -1;
    const int n = static_cast<int>(l->items.size());
    // In icon view top counts rows of cells, so it is turned into an item index first.
    const int first = View(h) == LVS_ICON ? l->top * CellsPerRow(h, *l) : l->top;
    // Goes past the full page by at least one row, so that a row cut off at the bottom edge can be
    // hit.
    for (int i = std::max(0, first); i < n && i < first + PerPage(h) + CellsPerRow(h, *l) + 1; ++i) {
        const RECT bounds = ItemRect(h, i, LVIR_BOUNDS);
        if (!PtInRect(&bounds, pt)) continue;
        if (Report(h))
            for (int col = 0; col < static_cast<int>(l->columns.size()); ++col) {
                const int left = ColumnLeft(*l, col), right = left + l->columns[static_cast<size_t>(col)].cx;
                // The right edge belongs to the next column, so a column of width 0 is never hit.
                if (pt.x >= left && pt.x < right) sub = col;
            }
        const RECT state = ItemRect(h, i, -1), icon = ItemRect(h, i, LVIR_ICON), label = ItemRect(h, i, LVIR_LABEL);
        // Icon view has no state part: ItemRect answers -1 there with the whole cell, which would
        // hide the icon and label tests below.
        if (View(h) != LVS_ICON && PtInRect(&state, pt))
            flags = LVHT_ONITEMSTATEICON;
        else if (PtInRect(&icon, pt))
            flags = LVHT_ONITEMICON;
        else if (PtInRect(&label, pt))
            flags = LVHT_ONITEMLABEL;
        else if (l->ex & LVS_EX_FULLROWSELECT)
            flags = LVHT_ONITEMLABEL;
        else
            continue;  // beside the first column's cell: not on the item
        return i;
    }
    return -1;
}

// ---- Selection by the person ----
int Focused(const ListView& l) {
    for (size_t i = 0; i < l.items.size(); ++i)
        if (l.items[i].state & LVIS_FOCUSED) return static_cast<int>(i);
    return -1;
}

void SelectOnly(HWND h, int i) {
    // The others are cleared first, so the owner hears of the items losing the selection before
    // the new one gains it.
    ClearOthers(h, i, LVIS_SELECTED);
    ChangeState(h, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (ListView* l = Of(h)) l->mark = i;
}

void SelectRange(HWND h, int from, int to) {
    const int lo = std::min(from, to), hi = std::max(from, to);
    ListView* l = Of(h);
    for (int j = 0; l && j < static_cast<int>(l->items.size()); ++j) {
        const bool in = j >= lo && j <= hi;
        // Only items whose selection differs from the wanted one are changed, so the owner is not
        // notified about the rest.
        if (((l->items[static_cast<size_t>(j)].state & LVIS_SELECTED) != 0) != in)
            ChangeState(h, j, in ? LVIS_SELECTED : 0, LVIS_SELECTED);
        l = Of(h);
    }
    // The focus goes to the moving end. The mark stays at the fixed end, so a further shift click
    // extends from the same item.
    ChangeState(h, to, LVIS_FOCUSED, LVIS_FOCUSED);
}

// What a click or a key does to the selection at item i.
void Choose(HWND h, int i) {
    ListView* l = Of(h);
    if (!l || !Valid(*l, i)) return;
    const bool multi = !(Style(h) & LVS_SINGLESEL);
    // Without a valid mark there is nothing to extend from, and shift acts like a plain choice or,
    // with control held, like a toggle.
    if (multi && KeyDown(VK_SHIFT) && Valid(*l, l->mark)) {
        SelectRange(h, l->mark, i);
    } else if (multi && KeyDown(VK_CONTROL)) {
        const bool on = l->items[static_cast<size_t>(i)].state & LVIS_SELECTED;
        // Toggles the selection of this item alone, and gives it the focus and the mark in either
        // case.
        ChangeState(h, i, (on ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        if ((l = Of(h))) l->mark = i;
    } else {
        SelectOnly(h, i);
    }
    EnsureVisible(h, i);
}

void ToggleCheck(HWND h, int i) {
    ListView* l = Of(h);
    if (!l || !Valid(*l, i)) return;
    // Extracts the one-based index: 0x2000 >> 12 = 2 is checked and becomes 1. The values 0 and 1
    // both become 2.
    const UINT image = (l->items[static_cast<size_t>(i)].state & LVIS_STATEIMAGEMASK) >> 12;
    ChangeState(h, i, INDEXTOSTATEIMAGEMASK(image == 2 ? 1u : 2u), LVIS_STATEIMAGEMASK);
}

void KeyDownMessage(HWND h, WPARAM vk) {
    NMLVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    // The owner hears of the key before the list acts on it and may change the list, so the state
    // is fetched afterwards. Its answer is not used.
    Notify(h, LVN_KEYDOWN, kd.hdr);
    ListView* l = Of(h);
    if (!l || l->items.empty()) return;
    const int n = static_cast<int>(l->items.size());
    const int focus = Focused(*l);
    // Up and down move by a whole row of cells in icon view and by one item otherwise.
    const int per = View(h) == LVS_ICON ? CellsPerRow(h, *l) : 1;
    int target = -1;
    switch (vk) {
        // With no focused item, down and up both start at the first one; otherwise they stop at
        // the ends of the list.
        case VK_DOWN: target = focus < 0 ? 0 : std::min(n - 1, focus + per); break;
        case VK_UP: target = focus < 0 ? 0 : std::max(0, focus - per); break;
        // Left and right choose an item only in icon view; -1 makes the key do nothing in the
        // other views.
        case VK_RIGHT: target = View(h) == LVS_ICON ? std::min(n - 1, std::max(0, focus + 1)) : -1; break;
        case VK_LEFT: target = View(h) == LVS_ICON ? std::max(0, focus - 1) : -1; break;
        case VK_HOME: target = 0; break;
        case VK_END: target = n - 1; break;
        // A page move covers one row less than a page, so one item stays in common: from item 0
        // with 10 per page the target is 9, and page up leads from 9 back to 0.
        case VK_NEXT: target = std::min(n - 1, std::max(0, focus) + PerPage(h) - 1); break;
        case VK_PRIOR: target = std::max(0, std::max(0, focus) - PerPage(h) + 1); break;
        case VK_SPACE:
            // With check boxes the space bar toggles the box and leaves the selection alone;
            // without them it acts like a click on the focused item.
            if (focus >= 0 && (l->ex & LVS_EX_CHECKBOXES))
                ToggleCheck(h, focus);
            else if (focus >= 0)
                Choose(h, focus);
            return;
        case VK_RETURN: {
            NMHDR hdr{};
            Notify(h, NM_RETURN, hdr);
            return;
        }
        default: return;
    }
    if (target < 0) return;
    // Control with a movement key leaves the selection alone, so that space can then toggle an
    // item elsewhere.
    if (KeyDown(VK_CONTROL) && !KeyDown(VK_SHIFT)) {
        ChangeState(h, target, LVIS_FOCUSED, LVIS_FOCUSED);  // moves the focus only
        EnsureVisible(h, target);
    } else {
        Choose(h, target);
    }
}

void Click(HWND h, LPARAM lp, bool right) {
    // Taking the focus notifies the owner, so this comes before the hit test and before the state
    // is fetched.
    if (GetFocus() != h) SetFocus(h);
    const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    UINT flags = 0;
    int sub = 0;
    const int i = HitTest(h, pt, flags, sub);
    ListView* l = Of(h);
    if (!l) return;
    if (i < 0) {
        // A click beside the items clears the selection, unless a modifier shows that the person
        // is still extending it.
        if (!KeyDown(VK_CONTROL) && !KeyDown(VK_SHIFT)) ClearOthers(h, -1, LVIS_SELECTED);
        return;
    }
    // A click on the check box leaves selection, focus and mark unchanged.
    if (!right && flags == LVHT_ONITEMSTATEICON && (l->ex & LVS_EX_CHECKBOXES)) {
        ToggleCheck(h, i);
        return;
    }
    // A right click on a selected item keeps the selection it belongs to.
    if (right && (l->items[static_cast<size_t>(i)].state & LVIS_SELECTED)) {
        ChangeState(h, i, LVIS_FOCUSED, LVIS_FOCUSED);
        return;
    }
    Choose(h, i);
}

// The coordinates are signed 16-bit values, so a point left of or above the client area comes out
// negative.
POINT PointOf(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

int ItemAt(HWND h, LPARAM lp, int& sub) {
    UINT flags = 0;
    return HitTest(h, PointOf(lp), flags, sub);
}

// ---- Painting ----
LRESULT CustomDraw(HWND h, NMLVCUSTOMDRAW& cd, DWORD stage) {
    // The owner changes the colours and item state in this same record, so the caller reads them
    // from cd after the call.
    cd.nmcd.dwDrawStage = stage;
    return Notify(h, NM_CUSTOMDRAW, cd.nmcd.hdr);
}

bool IsColor(COLORREF c) { return c != CLR_NONE && c != CLR_DEFAULT; }

void DrawCell(HWND h, HDC dc, int i, int col, const RECT& cell, COLORREF fore, COLORREF back, bool fill) {
    ListView* l = Of(h);
    if (!l || !Valid(*l, i)) return;
    // CLR_NONE and CLR_DEFAULT paint no background, and what lies below the cell shows through.
    if (fill && IsColor(back)) {
        HBRUSH b = CreateSolidBrush(back);
        FillRect(dc, &cell, b);
        DeleteObject(b);
    }
    RECT r = cell;
    UINT align = DT_LEFT;
    if (Report(h) && col < static_cast<int>(l->columns.size())) {
        const int just = l->columns[static_cast<size_t>(col)].fmt & LVCFMT_JUSTIFYMASK;
        align = just == LVCFMT_RIGHT ? DT_RIGHT : just == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
    }
    // The padding has to match the allowance in ContentWidth, or automatically sized columns would
    // cut their widest text.
    const int pad = col == 0 ? kLabelPad : kSubItemPad;
    r.left += pad;
    r.right -= pad;
    std::u16string text = TextOfItem(h, i, col);
    SetTextColor(dc, fore);
    SetBkMode(dc, TRANSPARENT);
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | align;
    if (View(h) == LVS_ICON) {
        // An icon's label takes at most two lines; a longer one ends in "...".
        format = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;
        RECT one{0, 0, r.right - r.left, 0};
        // One measured line is the unit for the two-line limit; DT_CALCRECT only measures and
        // draws nothing.
        const int line = DrawTextW(dc, u"X", 1, &one, format | DT_CALCRECT);
        auto height = [&](const std::u16string& s) {
            RECT m{0, 0, r.right - r.left, 0};
            return DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &m, format | DT_CALCRECT);
        };
        // Characters are dropped from the end until the text with its dots fits two lines.
        if (line > 0 && height(text) > 2 * line) {
            std::u16string cut = text;
            while (!cut.empty() && height(cut + u"...") > 2 * line) cut.pop_back();
            text = cut + u"...";
        }
        // Keeps a third line from showing in part, since the label rectangle is slightly higher
        // than two lines.
        if (line > 0) r.bottom = std::min(r.bottom, r.top + 2 * line);
    }
    DrawTextIn(dc, text, r, format);
}

void DrawItemImages(HWND h, HDC dc, int i, bool selected) {
    ListView* l = Of(h);
    if (!l || !Valid(*l, i)) return;
    const Item& it = l->items[static_cast<size_t>(i)];
    if (View(h) != LVS_ICON) {
        const RECT state = ItemRect(h, i, -1);
        const UINT stateImage = (it.state & LVIS_STATEIMAGEMASK) >> 12;
        // A state image list takes precedence over the drawn check boxes.
        if (stateImage && l->images[LVSIL_STATE]) {
            int sx = 0, sy = 0;
            ImageSize(l->images[LVSIL_STATE], sx, sy);
            // State images are numbered from 1 in the item and from 0 in the list, so state image
            // 2 draws image 1.
            ImageList_Draw(l->images[LVSIL_STATE], static_cast<int>(stateImage) - 1, dc, state.left,
                           state.top + (state.bottom - state.top - sy) / 2, ILD_TRANSPARENT);
        } else if (stateImage && (l->ex & LVS_EX_CHECKBOXES)) {
            // The row is at least kCheckSize + 3 high when check boxes are on, so the centred box
            // fits.
            const int y = state.top + (state.bottom - state.top - kCheckSize) / 2;
            RECT box{state.left + 1, y, state.left + 1 + kCheckSize, y + kCheckSize};
            DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (stateImage == 2 ? DFCS_CHECKED : 0));
        }
    }
    HIMAGELIST il = l->images[View(h) == LVS_ICON ? LVSIL_NORMAL : LVSIL_SMALL];
    if (!il || it.image < 0) return;
    const RECT icon = ItemRect(h, i, LVIR_ICON);
    int cx = 0, cy = 0;
    ImageSize(il, cx, cy);
    // Centred in the icon rectangle, which can be larger than the picture.
    ImageList_Draw(il, it.image, dc, icon.left + (icon.right - icon.left - cx) / 2,
                   icon.top + (icon.bottom - icon.top - cy) / 2, ILD_TRANSPARENT | (selected ? ILD_SELECTED : 0));
}

void PaintItem(HWND h, HDC dc, int i, bool itemDraw, bool hasFocus) {
    ListView* l = Of(h);
    if (!l || !Valid(*l, i)) return;
    // A copy, because the owner's code runs between the drawing steps and may change or remove the
    // item.
    const Item it = l->items[static_cast<size_t>(i)];
    const RECT bounds = ItemRect(h, i, LVIR_BOUNDS);
    // Without the focus the selection is shown only under LVS_SHOWSELALWAYS; the item stays
    // selected in either case.
    const bool showSel = (it.state & LVIS_SELECTED) && (hasFocus || (Style(h) & LVS_SHOWSELALWAYS));
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = bounds;
    cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
    cd.nmcd.uItemState = (showSel ? CDIS_SELECTED : 0) | ((it.state & LVIS_FOCUSED) && hasFocus ? CDIS_FOCUS : 0);
    cd.nmcd.lItemlParam = it.param;
    cd.clrText = Resolve(l->text, COLOR_WINDOWTEXT);
    // The text background falls back to the list's background, and that to the window colour.
    cd.clrTextBk = IsColor(l->textBack) ? l->textBack : Resolve(l->back, COLOR_WINDOW);
    LRESULT answer = CDRF_DODEFAULT;
    // The item stage is sent only when the owner asked for it at the control's pre-paint stage;
    // otherwise the defaults stand.
    if (itemDraw) answer = CustomDraw(h, cd, CDDS_ITEMPREPAINT);
    if (!(l = Of(h)) || !Valid(*l, i)) return;
    if (!(answer & CDRF_SKIPDEFAULT)) {
        // The owner may have taken the selected look away (or given it) and changed the colours.
        const bool selected = cd.nmcd.uItemState & CDIS_SELECTED;
        // A selected item uses the highlight colours while the list has the focus, and the button
        // face with normal text when it has not. The owner's colours apply to items without the
        // selected look.
        const COLORREF fore =
            selected ? (hasFocus ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT)) : cd.clrText;
        const COLORREF back =
            selected ? (hasFocus ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE)) : cd.clrTextBk;
        const bool full = (l->ex & LVS_EX_FULLROWSELECT) && Report(h);
        // The bar is painted once across the row and before the pictures; the cells then skip
        // their own background so they do not paint over it.
        if (selected && full && IsColor(back)) {
            HBRUSH b = CreateSolidBrush(back);
            FillRect(dc, &bounds, b);
            DeleteObject(b);
        }
        // The pictures are blended only when the selection covers the label alone, not under a
        // full-row bar.
        DrawItemImages(h, dc, i, selected && !full);
        const int columns = Report(h) ? std::max<int>(1, static_cast<int>(l->columns.size())) : 1;
        for (int col = 0; col < columns; ++col) {
            // The first cell starts after the indent and pictures; the others take their column's
            // full width.
            RECT cell = col == 0 ? ItemRect(h, i, LVIR_LABEL) : SubItemRect(h, i, col, LVIR_BOUNDS);
            // ItemRect moves the label's right edge out when the pictures need more than the
            // column; the cell still ends with its column.
            if (Report(h) && col == 0 && !l->columns.empty()) cell.right = ColumnLeft(*l, 0) + l->columns[0].cx;
            COLORREF f = fore, bk = back;
            bool fill = !(full && selected);
            // Without full-row selection only the first column shows the selected look.
            if (col > 0 && selected && !full) {
                f = cd.clrText;
                bk = cd.clrTextBk;
            }
            if (answer & CDRF_NOTIFYSUBITEMDRAW) {
                // A copy for each cell, so colours the owner sets for one column do not carry over
                // to the next.
                NMLVCUSTOMDRAW sub = cd;
                sub.iSubItem = col;
                sub.nmcd.rc = cell;
                sub.clrText = f;
                sub.clrTextBk = bk;
                const LRESULT a = CustomDraw(h, sub, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
                if (!(l = Of(h)) || !Valid(*l, i)) return;
                // The owner drew this cell itself; the remaining columns are still offered.
                if (a & CDRF_SKIPDEFAULT) continue;
                f = sub.clrText;
                bk = sub.clrTextBk;
                // The owner may have given the cell its own background, so it is filled even over
                // a full-row bar.
                fill = true;
            }
            DrawCell(h, dc, i, col, cell, f, bk, fill);
            // Drawing the cell may have asked the owner for its text, so the item is checked again
            // before the next column.
            if (!(l = Of(h)) || !Valid(*l, i)) return;
        }
        if ((it.state & LVIS_FOCUSED) && hasFocus) {
            RECT f = ItemRect(h, i, LVIR_SELECTBOUNDS);
            DrawFocusRect(dc, &f);
        }
    }
    // Sent after the item is drawn, and also when the owner skipped the default drawing, if its
    // answer asked for it.
    if (itemDraw && (answer & CDRF_NOTIFYPOSTPAINT)) CustomDraw(h, cd, CDDS_ITEMPOSTPAINT);
}

void Paint(HWND h) {
    PaintScope paint(h);
    HDC dc = paint.dc();
    ListView* l = Of(h);
    if (!dc || !l) return;
    SelectObject(dc, ListFont(h));
    const RECT client = ClientRectOf(h);
    const bool hasFocus = GetFocus() == h;
    // Owner drawing applies to report view only; in the other views the style has no effect here.
    const bool ownerDraw = (Style(h) & LVS_OWNERDRAWFIXED) && Report(h);
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    // The background was erased before (WM_ERASEBKGND, which a subclass may paint itself); what the owner
    // draws at the pre-paint stage stays.
    LRESULT answer = ownerDraw ? CDRF_DODEFAULT : CustomDraw(h, cd, CDDS_PREPAINT);
    if (!(l = Of(h))) return;
    if (!(answer & CDRF_SKIPDEFAULT)) {
        const int n = static_cast<int>(l->items.size());
        const int first = View(h) == LVS_ICON ? l->top * CellsPerRow(h, *l) : l->top;
        // Goes past the last full row so that a row cut off at the bottom is painted too; HitTest
        // covers the same range.
        const int last = std::min(n, first + PerPage(h) + CellsPerRow(h, *l) + 1);
        for (int i = std::max(0, first); i < last; ++i) {
            if (ownerDraw) {
                // Drawing the previous row ran the owner's code, so the state and index are
                // checked again before each row.
                if (!(l = Of(h)) || !Valid(*l, i)) break;
                const Item& it = l->items[static_cast<size_t>(i)];
                UINT state = 0;
                if (it.state & LVIS_SELECTED) state |= ODS_SELECTED;
                if ((it.state & LVIS_FOCUSED) && hasFocus) state |= ODS_FOCUS;
                if (!IsWindowEnabled(h)) state |= ODS_DISABLED;
                SendDrawItem(nullptr, ODT_LISTVIEW, h, static_cast<UINT>(i), ODA_DRAWENTIRE, state, dc,
                             ItemRect(h, i, LVIR_BOUNDS), static_cast<ULONG_PTR>(it.param));
                continue;
            }
            // The pre-paint answer decides whether the item stages are sent for each row.
            PaintItem(h, dc, i, answer & CDRF_NOTIFYITEMDRAW, hasFocus);
        }
        if ((l = Of(h)) && (l->ex & LVS_EX_GRIDLINES) && Report(h)) {
            HBRUSH grid = GetSysColorBrush(COLOR_BTNFACE);
            const int row = RowHeight(h), top = HeaderHeight(h);
            // The lines continue to the bottom of the client area, below the last item as well.
            // Each lies on the last pixel line of its row: a header of 20 and rows of 17 put the
            // first at 36.
            for (int y = top + row - 1; y < client.bottom; y += row) {
                RECT line{client.left, y, client.right, y + 1};
                FillRect(dc, &line, grid);
            }
            for (int c = 0; c < static_cast<int>(l->columns.size()); ++c) {
                // The last pixel of column c, found from where the next column begins.
                const int x = ColumnLeft(*l, c + 1) - 1;
                RECT line{x, top, x + 1, client.bottom};
                FillRect(dc, &line, grid);
            }
        }
    }
    if (!ownerDraw && (answer & CDRF_NOTIFYPOSTPAINT)) CustomDraw(h, cd, CDDS_POSTPAINT);
}

}  // namespace

// ---- The header: the list view's columns as title buttons ----
LRESULT CALLBACK HeaderProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Null when the parent is not a list view; the cases below test for that before they use it.
    ListView* l = HeaderList(h);
    switch (msg) {
        case HDM_GETITEMCOUNT: return l ? static_cast<LRESULT>(l->columns.size()) : 0;
        case HDM_GETITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            const int i = static_cast<int>(wp);
            if (!l || !r || i < 0 || i >= static_cast<int>(l->columns.size())) return FALSE;
            const RECT c = ClientRectOf(h);
            *r = RECT{ColumnLeft(*l, i), 0, ColumnLeft(*l, i) + l->columns[static_cast<size_t>(i)].cx, c.bottom};
            return TRUE;
        }
        case HDM_GETITEMW:
        case HDM_SETITEMW: {
            auto* item = reinterpret_cast<HDITEMW*>(lp);
            const int i = static_cast<int>(wp);
            if (!l || !item || i < 0 || i >= static_cast<int>(l->columns.size())) return FALSE;
            Column& c = l->columns[static_cast<size_t>(i)];
            if (msg == HDM_GETITEMW) {
                if (item->mask & HDI_WIDTH) item->cxy = c.cx;
                // HDF_STRING is added when reading and removed when writing, so the stored format
                // holds no such bit.
                if (item->mask & HDI_FORMAT) item->fmt = c.fmt | HDF_STRING;
                if ((item->mask & HDI_TEXT) && item->pszText && item->cchTextMax > 0)
                    CopyText(c.text, item->pszText, item->cchTextMax);
                if (item->mask & HDI_IMAGE) item->iImage = c.image;
                if (item->mask & HDI_LPARAM) item->lParam = c.headerParam;
                // Columns are shown in the order they are stored, so the order equals the index.
                if (item->mask & HDI_ORDER) item->iOrder = i;
                return TRUE;
            }
            if (item->mask & HDI_WIDTH) c.cx = Width(item->cxy);
            if (item->mask & HDI_FORMAT) c.fmt = item->fmt & ~HDF_STRING;
            if ((item->mask & HDI_TEXT) && item->pszText && item->pszText != LPSTR_TEXTCALLBACKW)
                c.text = Text(item->pszText);
            if (item->mask & HDI_IMAGE) c.image = item->iImage;
            if (item->mask & HDI_LPARAM) c.headerParam = item->lParam;
            // The list's cells use the same columns, so the whole list is updated and not only the
            // header.
            Changed(GetParent(h));
            return TRUE;
        }
        case HDM_SETIMAGELIST: {
            if (!l) return 0;
            // The previous image list is returned and not destroyed; the header does not take
            // ownership.
            HIMAGELIST before = l->headerImages;
            l->headerImages = reinterpret_cast<HIMAGELIST>(lp);
            InvalidateRect(h, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(before);
        }
        case HDM_GETIMAGELIST: return l ? reinterpret_cast<LRESULT>(l->headerImages) : 0;
        case HDM_SETBITMAPMARGIN: {
            if (!l) return 0;
            const int before = l->bitmapMargin;
            l->bitmapMargin = std::max(0, static_cast<int>(wp));
            return before;
        }
        case HDM_GETBITMAPMARGIN: return l ? l->bitmapMargin : 0;
        case WM_LBUTTONDOWN: {
            // The list view leaves HDS_BUTTONS out under LVS_NOSORTHEADER, and clicks on the
            // titles then do nothing.
            if (!l || !(Style(h) & HDS_BUTTONS)) return 0;
            const int x = GET_X_LPARAM(lp);
            for (int i = 0; i < static_cast<int>(l->columns.size()); ++i) {
                const int left = ColumnLeft(*l, i);
                if (x < left || x >= left + l->columns[static_cast<size_t>(i)].cx) continue;
                NMHEADERW nm{};
                nm.iItem = i;
                // Goes to the list view as the header's parent, which passes it on to its own
                // owner as LVN_COLUMNCLICK.
                Notify(h, HDN_ITEMCLICKW, nm.hdr);
                return 0;
            }
            return 0;
        }
        case WM_SETFONT:
        case WM_GETFONT: return FontMessage(h, msg, wp, lp);
        // Nothing is erased because WM_PAINT fills the whole client area itself, which avoids
        // flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PaintScope paint(h);
            HDC dc = paint.dc();
            if (!dc) return 0;
            RECT c = ClientRectOf(h);
            FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
            if (!(l = HeaderList(h))) return 0;
            HFONT f = FontOf(h);
            // Without a font of its own the header uses the list's.
            SelectObject(dc, f ? f : ListFont(GetParent(h)));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            int icx = 0, icy = 0;
            ImageSize(l->headerImages, icx, icy);
            for (int i = 0; i < static_cast<int>(l->columns.size()); ++i) {
                // A copy, so the title and format stay valid while this column is drawn.
                const Column col = l->columns[static_cast<size_t>(i)];
                RECT r{ColumnLeft(*l, i), 0, ColumnLeft(*l, i) + col.cx, c.bottom};
                if (r.right <= r.left) continue;
                RECT edge = r;
                DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT | BF_SOFT);
                RECT text{r.left + l->bitmapMargin, r.top, r.right - l->bitmapMargin, r.bottom};
                const bool image = (col.fmt & HDF_IMAGE) && l->headerImages && col.image >= 0;
                if (image) {
                    const int y = (c.bottom - icy) / 2;
                    if (col.fmt & HDF_BITMAP_ON_RIGHT) {
                        // The image follows the title but is held inside the button. With 100
                        // pixels of room, an image of 16 and a margin of 6, the title counts for
                        // at most 78; a title of 40 puts the image 46 pixels in.
                        const int w = std::min(MeasureText(GetParent(h), col.text),
                                               static_cast<int>(text.right - text.left) - icx - l->bitmapMargin);
                        ImageList_Draw(l->headerImages, col.image, dc, text.left + std::max(0, w) + l->bitmapMargin, y,
                                       ILD_TRANSPARENT);
                        // The title gives up the image's width and a margin, so a long one ends in
                        // dots before the image.
                        text.right -= icx + l->bitmapMargin;
                    } else {
                        ImageList_Draw(l->headerImages, col.image, dc, text.left, y, ILD_TRANSPARENT);
                        text.left += icx + l->bitmapMargin;
                    }
                }
                const int just = col.fmt & HDF_JUSTIFYMASK;
                DrawTextIn(dc, col.text, text,
                           DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                               (just == HDF_RIGHT    ? DT_RIGHT
                                : just == HDF_CENTER ? DT_CENTER
                                                     : DT_LEFT));
                if (!(l = HeaderList(h))) return 0;
            }
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

LRESULT CALLBACK ListViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            State<ListView>(h);
            const DWORD style = Style(h);
            // Created without a size and hidden; LayoutHeader gives it both size and visibility.
            HWND header = CreateWindowExW(0, WC_HEADERW, nullptr,
                                          WS_CHILD | HDS_HORZ | ((style & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS), 0, 0, 0,
                                          0, h, nullptr, nullptr, nullptr);
            if (ListView* l = Of(h)) l->header = header;
            // Comes before UpdateScroll, which takes the header's height off the page.
            LayoutHeader(h);
            UpdateScroll(h);
            return 0;
        }
        case WM_DESTROY: {
            // The items go first, while the state and the window still exist for the
            // LVN_DELETEITEM notices.
            DeleteAll(h);
            ListView* l = Of(h);
            // The lists' images go with the control unless they are shared.
            if (l && !(Style(h) & LVS_SHAREIMAGELISTS))
                for (HIMAGELIST& il : l->images)
                    if (il) ImageList_Destroy(il), il = nullptr;
            return 0;
        }
        case WM_SIZE:
        case WM_STYLECHANGED:
            // A resize or a change of style can show or hide the header and change the page, so
            // the header is laid out before the scroll range is worked out.
            LayoutHeader(h);
            Changed(h);
            return 0;
        case WM_SETFONT: {
            FontMessage(h, msg, wp, lp);
            if (ListView* l = Of(h)) {
                // Asks an owner-drawn list's owner for the row height again, since its default
                // depends on the font.
                l->rowHeight = 0;
                if (l->header) SendMessageW(l->header, WM_SETFONT, wp, lp);
            }
            LayoutHeader(h);
            Changed(h);
            return 0;
        }
        case WM_GETFONT: return FontMessage(h, msg, wp, lp);
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            ListView* l = Of(h);
            // Only a click on this list's own header is passed on.
            if (l && hdr && hdr->hwndFrom == l->header && hdr->code == HDN_ITEMCLICKW) {
                const int col = reinterpret_cast<NMHEADERW*>(lp)->iItem;
                // The column travels as the sub-item, with -1 as the item because no row is meant.
                NotifyItem(h, LVN_COLUMNCLICK, -1, 0, 0, 0, 0, col);
            }
            return 0;
        }

        case LVM_GETITEMCOUNT: {
            ListView* l = Of(h);
            return l ? static_cast<LRESULT>(l->items.size()) : 0;
        }
        case LVM_SETITEMCOUNT: {
            ListView* l = Of(h);
            // Only reserves room; the number of items does not change. Very large requests are
            // ignored.
            if (l && wp < 1000000) l->items.reserve(wp);
            return l != nullptr;
        }
        case LVM_INSERTITEMW: return InsertItem(h, reinterpret_cast<const LVITEMW*>(lp));
        case LVM_SETITEMW: return SetItem(h, reinterpret_cast<const LVITEMW*>(lp));
        case LVM_GETITEMW: return GetItem(h, reinterpret_cast<LVITEMW*>(lp));
        case LVM_SETITEMTEXTW: {
            auto* in = reinterpret_cast<const LVITEMW*>(lp);
            if (!in) return FALSE;
            // This message gives the item in wp and need not set the mask, so a record with just
            // the text is built for SetItem.
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(wp);
            item.iSubItem = in->iSubItem;
            item.pszText = in->pszText;
            return SetItem(h, &item);
        }
        case LVM_GETITEMTEXTW: {
            auto* out = reinterpret_cast<LVITEMW*>(lp);
            ListView* l = Of(h);
            if (!l || !out || !out->pszText || out->cchTextMax <= 0 || !Valid(*l, static_cast<int>(wp))) return 0;
            const std::u16string text = TextOfItem(h, static_cast<int>(wp), out->iSubItem);
            return CopyText(text, out->pszText, out->cchTextMax);
        }
        case LVM_DELETEITEM: return DeleteItem(h, static_cast<int>(wp));
        case LVM_DELETEALLITEMS: return DeleteAll(h);
        case LVM_SETITEMSTATE: {
            auto* in = reinterpret_cast<const LVITEMW*>(lp);
            ListView* l = Of(h);
            if (!l || !in) return FALSE;
            const int i = static_cast<int>(wp);
            // Index -1 applies the change to every item, with each one notified separately. The
            // count is read anew on each round because the owner may change it.
            if (i == -1) {
                for (int j = 0; (l = Of(h)) && j < static_cast<int>(l->items.size()); ++j)
                    ChangeState(h, j, in->state, in->stateMask);
                return TRUE;
            }
            if (!Valid(*l, i)) return FALSE;
            ChangeState(h, i, in->state, in->stateMask);
            return TRUE;
        }
        case LVM_GETITEMSTATE: {
            ListView* l = Of(h);
            const int i = static_cast<int>(wp);
            return l && Valid(*l, i)
                       ? static_cast<LRESULT>(l->items[static_cast<size_t>(i)].state & static_cast<UINT>(lp))
                       : 0;
        }
        case LVM_GETNEXTITEM: return NextItem(h, static_cast<int>(wp), static_cast<UINT>(LOWORD(lp)));
        case LVM_GETSELECTEDCOUNT: {
            ListView* l = Of(h);
            if (!l) return 0;
            return std::count_if(l->items.begin(), l->items.end(),
                                 [](const Item& it) { return (it.state & LVIS_SELECTED) != 0; });
        }
        case LVM_GETSELECTIONMARK: {
            ListView* l = Of(h);
            return l ? l->mark : -1;
        }
        case LVM_SETSELECTIONMARK: {
            ListView* l = Of(h);
            if (!l) return -1;
            const int before = l->mark;
            // An index that names no item removes the mark.
            l->mark = Valid(*l, static_cast<int>(lp)) ? static_cast<int>(lp) : -1;
            return before;
        }
        case LVM_FINDITEMW: return FindItem(h, static_cast<int>(wp), reinterpret_cast<const LVFINDINFOW*>(lp));
        case LVM_SORTITEMS: return Sort(h, static_cast<LPARAM>(wp), reinterpret_cast<PFNLVCOMPARE>(lp), false);
        case LVM_SORTITEMSEX: return Sort(h, static_cast<LPARAM>(wp), reinterpret_cast<PFNLVCOMPARE>(lp), true);
        case LVM_ENSUREVISIBLE:
            EnsureVisible(h, static_cast<int>(wp));
            // Tells whether the item exists, not whether anything had to scroll.
            return Of(h) && Valid(*Of(h), static_cast<int>(wp));
        case LVM_GETTOPINDEX: {
            ListView* l = Of(h);
            return l ? (View(h) == LVS_ICON ? l->top * CellsPerRow(h, *l) : l->top) : 0;
        }
        case LVM_GETCOUNTPERPAGE: return PerPage(h);
        case LVM_SCROLL: {
            ListView* l = Of(h);
            if (!l) return FALSE;
            // The vertical distance arrives in pixels and is cut to whole rows: 40 pixels with
            // rows of 17 scroll by 2, and 16 pixels do not scroll.
            const int rows = static_cast<int>(lp) / (View(h) == LVS_ICON ? IconCellHeight(h, *l) : RowHeight(h));
            l->top += rows;
            l->scrollX += static_cast<int>(wp);
            Changed(h);
            return TRUE;
        }
        case LVM_REDRAWITEMS:
        case LVM_UPDATE: InvalidateRect(h, nullptr, TRUE); return TRUE;
        case LVM_GETITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            ListView* l = Of(h);
            // The caller passes the wanted part in r->left, which is read before the rectangle is
            // overwritten.
            if (!l || !r || !Valid(*l, static_cast<int>(wp))) return FALSE;
            *r = ItemRect(h, static_cast<int>(wp), r->left);
            return TRUE;
        }
        case LVM_GETSUBITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            ListView* l = Of(h);
            // Here r->top carries the sub-item and r->left the wanted part.
            if (!l || !r || !Valid(*l, static_cast<int>(wp)) || r->top < 0 || r->top >= ColumnCount(*l)) return FALSE;
            *r = SubItemRect(h, static_cast<int>(wp), r->top, r->left);
            return TRUE;
        }
        case LVM_HITTEST:
        case LVM_SUBITEMHITTEST: {
            auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
            if (!info) return -1;
            int sub = 0;
            info->iItem = HitTest(h, info->pt, info->flags, sub);
            if (msg == LVM_SUBITEMHITTEST) info->iSubItem = info->iItem >= 0 ? sub : -1;
            return info->iItem;
        }
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            ListView* l = Of(h);
            if (!l) return 0;
            const DWORD before = l->ex;
            // A mask of 0 means that all the styles are replaced.
            const DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
            l->ex = (l->ex & ~mask) | (static_cast<DWORD>(lp) & mask);
            // Check boxes show unchecked on every item that has no state image yet.
            if ((l->ex & LVS_EX_CHECKBOXES) && !(before & LVS_EX_CHECKBOXES))
                for (Item& it : l->items)
                    if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
            Changed(h);
            return before;
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE: {
            ListView* l = Of(h);
            return l ? l->ex : 0;
        }
        case LVM_SETIMAGELIST: {
            ListView* l = Of(h);
            if (!l || wp > LVSIL_STATE) return 0;
            // The earlier list is handed back and not destroyed, so the caller becomes responsible
            // for it.
            HIMAGELIST before = l->images[wp];
            l->images[wp] = reinterpret_cast<HIMAGELIST>(lp);
            Changed(h);
            return reinterpret_cast<LRESULT>(before);
        }
        case LVM_GETIMAGELIST: {
            ListView* l = Of(h);
            return l && wp <= LVSIL_STATE ? reinterpret_cast<LRESULT>(l->images[wp]) : 0;
        }
        case LVM_SETBKCOLOR:
        case LVM_SETTEXTCOLOR:
        case LVM_SETTEXTBKCOLOR: {
            ListView* l = Of(h);
            if (!l) return FALSE;
            (msg == LVM_SETBKCOLOR     ? l->back
             : msg == LVM_SETTEXTCOLOR ? l->text
                                       : l->textBack) = static_cast<COLORREF>(lp);
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        case LVM_GETBKCOLOR: {
            ListView* l = Of(h);
            // A default colour is reported as the actual system colour, not as the CLR_DEFAULT
            // that was set.
            return l ? static_cast<LRESULT>(Resolve(l->back, COLOR_WINDOW)) : 0;
        }
        case LVM_GETTEXTCOLOR: {
            ListView* l = Of(h);
            return l ? static_cast<LRESULT>(Resolve(l->text, COLOR_WINDOWTEXT)) : 0;
        }
        case LVM_GETTEXTBKCOLOR: {
            ListView* l = Of(h);
            if (!l) return 0;
            // Unlike the other two colours, CLR_NONE is returned as it is, so the caller can tell
            // that the text has no background.
            return static_cast<LRESULT>(l->textBack == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : l->textBack);
        }
        case LVM_SETCALLBACKMASK: {
            ListView* l = Of(h);
            if (l) l->callbackMask = static_cast<UINT>(wp);
            return l != nullptr;
        }
        case LVM_GETCALLBACKMASK: {
            ListView* l = Of(h);
            return l ? l->callbackMask : 0;
        }
        case LVM_INSERTCOLUMNW: return InsertColumn(h, static_cast<int>(wp), reinterpret_cast<const LVCOLUMNW*>(lp));
        case LVM_DELETECOLUMN: return DeleteColumn(h, static_cast<int>(wp));
        case LVM_SETCOLUMNW:
        case LVM_GETCOLUMNW: {
            auto* c = reinterpret_cast<LVCOLUMNW*>(lp);
            ListView* l = Of(h);
            const int i = static_cast<int>(wp);
            if (!l || !c || i < 0 || i >= static_cast<int>(l->columns.size())) return FALSE;
            Column& col = l->columns[static_cast<size_t>(i)];
            if (msg == LVM_GETCOLUMNW) {
                if (c->mask & LVCF_FMT) c->fmt = col.fmt;
                if (c->mask & LVCF_WIDTH) c->cx = col.cx;
                if ((c->mask & LVCF_TEXT) && c->pszText && c->cchTextMax > 0)
                    CopyText(col.text, c->pszText, c->cchTextMax);
                if (c->mask & LVCF_IMAGE) c->iImage = col.image;
                // A column shows the sub-item with its own index, so both numbers are the same.
                if (c->mask & LVCF_SUBITEM) c->iSubItem = i;
                if (c->mask & LVCF_ORDER) c->iOrder = i;
                return TRUE;
            }
            if (c->mask & LVCF_FMT) col.fmt = c->fmt;
            if (c->mask & LVCF_WIDTH) col.cx = Width(c->cx);
            if ((c->mask & LVCF_TEXT) && c->pszText && c->pszText != LPSTR_TEXTCALLBACKW) col.text = Text(c->pszText);
            if (c->mask & LVCF_IMAGE) col.image = c->iImage;
            Changed(h);
            return TRUE;
        }
        case LVM_GETCOLUMNWIDTH: {
            ListView* l = Of(h);
            const int i = static_cast<int>(wp);
            if (!l) return 0;
            // Views without columns report the width of an icon cell.
            if (!Report(h)) return IconCellWidth(*l);
            return i >= 0 && i < static_cast<int>(l->columns.size()) ? l->columns[static_cast<size_t>(i)].cx : 0;
        }
        // The width is the signed low word, so the negative codes survive: 0xFFFF arrives as -1.
        case LVM_SETCOLUMNWIDTH: return SetColumnWidth(h, static_cast<int>(wp), static_cast<short>(LOWORD(lp)));
        case LVM_GETHEADER: {
            ListView* l = Of(h);
            return l ? reinterpret_cast<LRESULT>(l->header) : 0;
        }
        case LVM_GETSTRINGWIDTHW: {
            const auto* s = reinterpret_cast<LPCWSTR>(lp);
            return s ? MeasureText(h, Text(s)) : 0;
        }

        // Keeps a dialog from using the arrow keys to move between its controls.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN: KeyDownMessage(h, wp); return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            NMHDR hdr{};
            Notify(h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, hdr);
            // The colours of the selection and the focus rectangle depend on the focus.
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: {
            Click(h, lp, msg == WM_RBUTTONDOWN);
            // Set after Click, which may run the owner's code, so the state is fetched again here.
            if (ListView* l = Of(h)) (msg == WM_LBUTTONDOWN ? l->pressed : l->rpressed) = true;
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: {
            ListView* l = Of(h);
            if (!l) return 0;
            bool& pressed = msg == WM_LBUTTONUP ? l->pressed : l->rpressed;
            if (!pressed) return 0;
            // Cleared before the owner is notified, so the press is used up whatever the owner
            // does.
            pressed = false;
            int sub = 0;
            const int i = ItemAt(h, lp, sub);
            NotifyActivate(h, msg == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK, i, sub, PointOf(lp));
            if (msg == WM_RBUTTONUP) {
                POINT screen = PointOf(lp);
                ClientToScreen(h, &screen);
                // Sent to the list itself in screen coordinates, so a subclass can handle it.
                SendMessageW(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(screen.x, screen.y));
            }
            return 0;
        }
        case WM_LBUTTONDBLCLK: {
            int sub = 0;
            const int i = ItemAt(h, lp, sub);
            NotifyActivate(h, NM_DBLCLK, i, sub, PointOf(lp));
            // Activation needs an item, while NM_DBLCLK is also sent for empty space. This message
            // does not set pressed, so the release after a double click sends no second NM_CLICK.
            if (i >= 0) NotifyActivate(h, LVN_ITEMACTIVATE, i, sub, PointOf(lp));
            return 0;
        }
        case WM_VSCROLL:
        case WM_HSCROLL: {
            ListView* l = Of(h);
            if (!l) return 0;
            const bool vert = msg == WM_VSCROLL;
            // Rows for the vertical bar, pixels for the horizontal one; the cases below treat both
            // alike.
            int& value = vert ? l->top : l->scrollX;
            const int line = vert ? 1 : 16,
                      page = vert ? std::max(1, PerPage(h) / (View(h) == LVS_ICON ? CellsPerRow(h, *l) : 1))
                                  : std::max(1, static_cast<int>(ClientRectOf(h).right));
            switch (LOWORD(wp)) {
                case SB_LINEUP: value -= line; break;
                case SB_LINEDOWN: value += line; break;
                case SB_PAGEUP: value -= page; break;
                case SB_PAGEDOWN: value += page; break;
                case SB_TOP: value = 0; break;
                // Deliberately past any range; the clamp in Changed brings it back to the last
                // page.
                case SB_BOTTOM: value = 1 << 30; break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: value = static_cast<short>(HIWORD(wp)); break;
                default: return 0;
            }
            Changed(h);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            ListView* l = Of(h);
            if (!l) return 0;
            // Three rows for each full notch of 120: a turn of 240 away from the person moves up 6
            // rows, and less than a notch is dropped by the division.
            l->top -= static_cast<short>(HIWORD(wp)) / 120 * 3;
            Changed(h);
            return 0;
        }
        case WM_ERASEBKGND: {
            ListView* l = Of(h);
            HDC dc = reinterpret_cast<HDC>(wp);
            // With CLR_NONE the list paints no background of its own, so what is already there
            // stays.
            if (l && dc && l->back != CLR_NONE) {
                const RECT client = ClientRectOf(h);
                HBRUSH b = CreateSolidBrush(Resolve(l->back, COLOR_WINDOW));
                FillRect(dc, &client, b);
                DeleteObject(b);
            }
            return 1;
        }
        case WM_PAINT: Paint(h); return 0;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace comctl
