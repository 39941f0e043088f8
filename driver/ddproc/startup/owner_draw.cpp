// Owner-draw helpers of the library's combo boxes and lists: the item background in the state's
// system colour, the focus rectangle, and an optional system icon followed by the text.
#include "owner_draw.h"

#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/strings.h"
#include "win/user.h"

// Paints one item of an owner-drawn control from its DRAWITEMSTRUCT, in three separate steps that
// the caller puts together. The background goes first, because the text is drawn transparently and
// would otherwise stand on old pixels; the focus rectangle is XORed, so drawing it a second time
// removes it. A null item or DC draws nothing.
void DrawItemBackground(const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    // The disabled state changes the fill only outside list boxes: a disabled, selected list item
    // keeps COLOR_HIGHLIGHT.
    const bool list = item->CtlType == ODT_LISTBOX;
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    int colour;
    if (item->itemState & ODS_SELECTED)
        colour = disabled && !list ? COLOR_INACTIVECAPTION : COLOR_HIGHLIGHT;
    else
        colour = disabled && !list ? COLOR_BTNFACE : COLOR_WINDOW;
    FillRect(item->hDC, &item->rcItem, GetSysColorBrush(colour));
}

void DrawItemFocus(const DRAWITEMSTRUCT* item) {
    if (item && item->hDC) DrawFocusRect(item->hDC, &item->rcItem);
}

void DrawIconTextItem(const DRAWITEMSTRUCT* item, WORD icon, LPCWSTR text) {
    if (!item || !item->hDC) return;
    const RECT& r = item->rcItem;
    const int side = r.bottom - r.top;
    if (icon) {
        // An icon loaded with a null module is a shared system icon, so its handle is not
        // destroyed.
        if (HICON h = LoadIconW(nullptr, MAKEINTRESOURCEW(icon)))
            DrawIconEx(item->hDC, r.left, r.top, h, side, side, 0, nullptr, DI_NORMAL);
    }
    if (!text) return;
    const int indent = !icon && (item->itemState & ODS_COMBOBOXEDIT) ? 4 : 20;
    const int colour = (item->itemState & ODS_SELECTED)   ? COLOR_HIGHLIGHTTEXT
                       : (item->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT
                                                          : COLOR_WINDOWTEXT;
    // The DC is only lent for this item, so its mode and text colour are put back afterwards.
    const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(item->hDC, GetSysColor(colour));
    TextOutW(item->hDC, r.left + indent, r.top + 1, text, lstrlenW(text));
    SetTextColor(item->hDC, oldColour);
    SetBkMode(item->hDC, oldMode);
}
