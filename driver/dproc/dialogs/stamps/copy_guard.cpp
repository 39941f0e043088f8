// The copy-guard kind list (combo 3175 of the Stamp/Composition page and of the copy-protect dialog)
// and the hand-over of the copy-protect password to the password cipher.
#include <cstring>

#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/page_neighbours.h"
#include "framework/popup_kit.h"
#include "password_codec.h"
#include "win/codepage.h"
#include "win/user.h"

using namespace stampkit;

void InitCopyGuardCombo(HWND page, SheetPage*, int id) {
    Fill(page, id, ListRows("CopyProtect_op"));
    if (HWND c = GetDlgItem(page, id)) {
        const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) SendMessageW(c, CB_SETITEMHEIGHT, static_cast<WPARAM>(i), 32);
    }
}

void SetCopyGuardCombo(HWND page, SheetPage* param, int id) {
    if (const OEMDEV* o = GetDocSettings(param)) Select(page, id, o->nCSE_CopyProtectOp);
}

void GetCopyGuardCombo(HWND page, SheetPage* param, int id) {
    OEMDEV* o = GetDocSettings(param);
    const OptionItem* item = GetDlgItem(page, id) ? Selected(page, id) : nullptr;
    if (o && item) o->nCSE_CopyProtectOp = static_cast<BYTE>(item->nValue);
}

// Strip 11142 over 11143: a 32 x 32 picture a kind (cell value - 1), the greyed ones four cells on
// for a restricted kind.
void DrawCopyGuardItem(HWND, const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    DrawItemBackground(item);
    if (item->itemID != static_cast<UINT>(-1) && item->itemData && item->itemData != static_cast<ULONG_PTR>(CB_ERR)) {
        const auto* r = reinterpret_cast<const OptionItem*>(item->itemData);
        const LONG v = r->nValue;
        int cell = v >= 1 && v <= 4 ? static_cast<int>(v - 1) : 0;
        if (r->nValueHigh) cell += 4;
        DrawListItemText(item, 11142, 11143, cell, r->szText);
    }
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
}

void DecodeCopyProtectPassword(HANDLE printer, const BYTE* stored, LONG length, LONG capacity, WCHAR* out) {
    if (!out || capacity <= 0) return;
    std::memset(out, 0, static_cast<size_t>(capacity) * sizeof(WCHAR));
    // A length beyond the stored field's 73 bytes is a damaged record: nothing is decoded from it.
    if (!stored || length <= 0 || length > 73) return;
    BYTE plain[74] = {};
    std::memcpy(plain, stored, static_cast<size_t>(length));
    const DWORD n = DecryptUIPassword(printer, plain, static_cast<DWORD>(length), 73);
    const int limit = capacity - 1 < 72 ? static_cast<int>(capacity - 1) : 72;
    const int chars = n > 72 ? 72 : static_cast<int>(n);
    if (chars > 0 && limit > 0)
        MultiByteToWideChar(1252, 0, reinterpret_cast<const CHAR*>(plain), chars < limit ? chars : limit, out, limit);
    for (volatile BYTE& b : plain) b = 0;
}
