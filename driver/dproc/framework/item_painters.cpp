// Owner-drawn list and combo items: a system icon or a picture of an image strip, then the item's
// text in the colour of its state.
#include "framework/framework.h"
#include "framework/hints.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/strings.h"
#include "win/user.h"

namespace {

// Selection is tested before the disabled state, so an item that is both (state 0x5) gets the
// highlight text colour and not grey. A state with neither bit falls through to the plain window
// text colour.
int TextColourIndex(UINT state) {
    if (state & ODS_SELECTED) return COLOR_HIGHLIGHTTEXT;
    if (state & ODS_DISABLED) return COLOR_GRAYTEXT;
    return COLOR_WINDOWTEXT;
}

// The text, transparent, in the state's colour; the text call's result, 1 without text.
BOOL PaintItemText(const DRAWITEMSTRUCT* item, int x, int y, const WCHAR* text) {
    if (!text) return TRUE;
    // The device context belongs to the control, so its mode and colour are saved here and put
    // back after the text. Transparent mode keeps the background that was painted before.
    const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(item->hDC, GetSysColor(TextColourIndex(item->itemState)));
    const BOOL done = TextOutW(item->hDC, x, y, text, lstrlenW(text));
    SetTextColor(item->hDC, oldColour);
    SetBkMode(item->hDC, oldMode);
    return done;
}

BOOL IconTextItem(const DRAWITEMSTRUCT* item, HMODULE module, WORD icon, const WCHAR* text) {
    if (!item || !item->hDC) return FALSE;
    const RECT& r = item->rcItem;
    const int side = r.bottom - r.top;
    if (icon)
        if (HICON h = LoadIconW(module, MAKEINTRESOURCEW(icon)))
            DrawIconEx(item->hDC, r.left, r.top, h, side, side, 0, nullptr, DI_NORMAL);
    // The indent follows the icon number, not whether the icon loaded. List texts start at 20 with
    // or without an icon and so line up; only the edit field of a combo without an icon moves its
    // text to 4.
    const int indent = !icon && (item->itemState & ODS_COMBOBOXEDIT) ? 4 : 20;
    return PaintItemText(item, r.left + indent, r.top + 1, text);
}

int BaseUnit() { return LOWORD(GetDialogBaseUnits()); }

// Measures the font selected in the item's context and centres one line: in an item from 100 to
// 140, a 16-pixel font gives 100 + (40 - 16) / 2 = 112.
int TextTop(const DRAWITEMSTRUCT* item) {
    TEXTMETRICW tm = {};
    GetTextMetricsW(item->hDC, &tm);
    return item->rcItem.top + (item->rcItem.bottom - item->rcItem.top - tm.tmHeight) / 2;
}

// Cell `index` of a vertical strip (cells size high, sourceWidth wide) stretched to size x size at
// (x, y): the mask with SRCAND and the image with SRCINVERT, or the image alone with SRCAND.
void BlitStripCell(HDC dc, WORD image, WORD mask, int index, int size, int sourceWidth, int x, int y) {
    HMODULE lib = MarkImageModule();
    HBITMAP bImage = image ? LoadBitmapW(lib, MAKEINTRESOURCEW(image)) : nullptr;
    if (!bImage) return;
    HBITMAP bMask = mask ? LoadBitmapW(lib, MAKEINTRESOURCEW(mask)) : nullptr;
    HDC mem = CreateCompatibleDC(dc);
    // A monochrome mask takes its colours from the target: 0 bits become the text colour, 1 bits
    // the background colour. With black and white set, SRCAND keeps the target under white and
    // blackens it under black, where SRCINVERT then places the image.
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0)), oldBack = SetBkColor(dc, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(mem, bMask ? bMask : bImage);
    const int sy = index * size;
    StretchBlt(dc, x, y, size, size, mem, 0, sy, sourceWidth, size, SRCAND);
    if (bMask) {
        SelectObject(mem, bImage);
        StretchBlt(dc, x, y, size, size, mem, 0, sy, sourceWidth, size, SRCINVERT);
    }
    // The bitmaps must leave the memory context before they are deleted, since GDI doesn't delete
    // a bitmap that is still selected.
    SelectObject(mem, old);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    DeleteDC(mem);
    DeleteObject(bImage);
    if (bMask) DeleteObject(bMask);
}

}  // namespace

void DrawIconTextItem(const DRAWITEMSTRUCT* item, WORD icon, const WCHAR* text) {
    IconTextItem(item, nullptr, icon, text);
}

BOOL DrawIconTextItem2(const DRAWITEMSTRUCT* item, WORD icon, const WCHAR* text) {
    return IconTextItem(item, nullptr, icon, text);
}

void DrawIconText(const DRAWITEMSTRUCT* item, HMODULE module, WORD icon, const WCHAR* text) {
    IconTextItem(item, module, icon, text);
}

void DrawListItem(const DRAWITEMSTRUCT* item, WORD icon, int iconSize, WORD image, WORD mask, int index, int size,
                  int sourceWidth, const WCHAR* text) {
    if (!item || !item->hDC) return;
    const RECT& r = item->rcItem;
    const int base = BaseUnit(), half = base / 2, height = r.bottom - r.top;
    // An icon of 0 still reserves the column, so rows without an icon line up with those that have
    // one; NO_ICON_COLUMN drops the column altogether.
    const bool iconColumn = icon != NO_ICON_COLUMN;
    if (iconColumn && icon)
        if (HICON h = LoadIconW(nullptr, MAKEINTRESOURCEW(icon)))
            DrawIconEx(item->hDC, r.left + half, r.top + (height - iconSize) / 2, h, iconSize, iconSize, 0, nullptr,
                       DI_NORMAL);
    // With a base unit of 8 and a 32-pixel strip, the picture starts at 4 and the text at 40; the
    // icon column moves both by 4 + 16 = 20, to 24 and 60.
    const int shift = iconColumn ? half + 16 : 0;
    BlitStripCell(item->hDC, image, mask, index, size, sourceWidth, r.left + half + shift, r.top + (height - size) / 2);
    PaintItemText(item, r.left + base + sourceWidth + shift, TextTop(item), text);
}

void DrawListItemText(const DRAWITEMSTRUCT* item, WORD image, WORD mask, int index, const WCHAR* text) {
    DrawListItem(item, NO_ICON_COLUMN, 0, image, mask, index, 32, 32, text);
}

void DrawBitmapListItem(const DRAWITEMSTRUCT* item, WORD image, WORD mask, int index, WORD overlayImage,
                        WORD overlayMask, const WCHAR* text) {
    if (!item || !item->hDC) return;
    const RECT& r = item->rcItem;
    const int base = BaseUnit(), half = base / 2, x = r.left + half, y = r.top + (r.bottom - r.top - 32) / 2;
    BlitStripCell(item->hDC, image, mask, index, 32, 32, x, y);
    // The overlay needs both its image and its mask. It uses cell 0 of its strip and must come
    // second to lie on top of the picture at the same place.
    if (overlayImage && overlayMask) BlitStripCell(item->hDC, overlayImage, overlayMask, 0, 32, 32, x, y);
    PaintItemText(item, r.left + base + 32, TextTop(item), text);
}
