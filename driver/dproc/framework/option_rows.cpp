// Combo boxes whose items carry the model's option rows.
#include "framework/option_rows.h"

#include "framework/framework.h"
#include "model_data.h"

const WCHAR* RowText(const OptionItem* row) { return row ? row->szText : u""; }

// Gives a reference, so a caller can set the mark in the row itself. The row must not be null
// here, unlike in the const overload, which answers 0.
LONG& RowMark(OptionItem* row) { return row->nValueHigh; }
LONG RowMark(const OptionItem* row) { return row ? row->nValueHigh : 0; }

// A row of 68 bytes has its successor at byte 68. The list must end with a record whose name is
// empty; a size below the 48-byte head also ends the walk, so a zero size can't loop on the same
// row.
const OptionItem* NextRow(const OptionItem* row) {
    if (!row || row->dwSize < offsetof(OptionItem, szText)) return nullptr;
    const auto* next = reinterpret_cast<const OptionItem*>(reinterpret_cast<const BYTE*>(row) + row->dwSize);
    return next->szName[0] ? next : nullptr;
}

void AddRowItem(HWND page, int id, const OptionItem* row, UINT height) {
    HWND c = GetDlgItem(page, id);
    if (!c || !row) return;
    // The returned position is used for the calls below because a sorted combo may insert the item
    // elsewhere than at the end. Both failure codes are negative.
    const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RowText(row)));
    if (at < 0) return;
    // The item keeps the address of the row, not a copy, so the list must outlive the combo's
    // items.
    SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
    if (height) SendMessageW(c, CB_SETITEMHEIGHT, static_cast<WPARAM>(at), static_cast<LPARAM>(height));
}

void FillRowCombo(HWND page, int id, const OptionItem* list, bool (*keep)(const OptionItem*, const void*),
                  const void* ctx, UINT height) {
    HWND c = GetDlgItem(page, id);
    if (!c) return;
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    if (height) {
        // Index -1 addresses the selection field, index 0 the list items of a fixed-height combo;
        // AddRowItem repeats the height for each item, as a variable-height combo needs.
        SendMessageW(c, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), static_cast<LPARAM>(height));
        SendMessageW(c, CB_SETITEMHEIGHT, 0, static_cast<LPARAM>(height));
    }
    // The first row is tested here because NextRow only checks the name of the row it steps to.
    for (const OptionItem* row = list && list->szName[0] ? list : nullptr; row; row = NextRow(row))
        if (!keep || keep(row, ctx)) AddRowItem(page, id, row, height);
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

bool SelectRowByValue(HWND page, int id, LONG value) {
    HWND c = GetDlgItem(page, id);
    if (!c) return false;
    const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        const auto* row = reinterpret_cast<const OptionItem*>(data);
        // Items without a row are skipped, and the first match wins. CB_SETCURSEL sends no
        // selection-change notice, so the page must refresh whatever depends on the choice itself.
        if (data != CB_ERR && row && row->nValue == value) {
            SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return true;
        }
    }
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return false;
}

const OptionItem* SelectedRow(HWND page, int id) {
    HWND c = GetDlgItem(page, id);
    if (!c) return nullptr;
    const LRESULT at = SendMessageW(c, CB_GETCURSEL, 0, 0);
    if (at < 0) return nullptr;
    const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    return data == CB_ERR ? nullptr : reinterpret_cast<const OptionItem*>(data);
}

LONG RowCount(HWND page, int id) {
    HWND c = GetDlgItem(page, id);
    return c ? static_cast<LONG>(SendMessageW(c, CB_GETCOUNT, 0, 0)) : 0;
}

void DrawRowFocus(const DRAWITEMSTRUCT* item) {
    if (!item) return;
    const bool focusAction = (item->itemAction & ODA_FOCUS) != 0;
    // The state bit alone isn't enough: the control must really hold the focus. A focus action or
    // an empty combo (item -1) draws the rectangle regardless.
    const bool focused = (item->itemState & ODS_FOCUS) != 0 && GetFocus() == item->hwndItem;
    if (focusAction || focused || item->itemID == static_cast<UINT>(-1)) DrawItemFocus(item);
}

void DrawRowItem(const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    // The background goes first, since the text is drawn transparently over it; item -1 gets only
    // the background and the focus.
    DrawItemBackground(item);
    const auto* row = reinterpret_cast<const OptionItem*>(item->itemData);
    if (item->itemID != static_cast<UINT>(-1) && row && item->itemData != static_cast<ULONG_PTR>(CB_ERR))
        DrawIconTextItem(item, RowMark(row) ? static_cast<WORD>(32515) : static_cast<WORD>(0), RowText(row));
    DrawRowFocus(item);
}
