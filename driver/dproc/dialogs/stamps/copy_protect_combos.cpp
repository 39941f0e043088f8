// The string and pattern combos the copy-protect dialogs share, with the colour item, the pattern
// bitmaps and the distribution number as the preview shows it.
#include "dialogs/stamps/copy_protect_sub_dialogs.h"

#include <cstring>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/text_rules.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "framework/popup_kit.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "framework/font_names.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/strings.h"
#include "ids/copy_protect_dialogs_ids.h"
#include "ids/protect_overlay_popups_ids.h"

using namespace stampkit;

namespace {

// The rows of a string or pattern list with the entry size the model data gave it.
struct Rows146 {
    // A null base means there is no usable list. Size is the distance between two entries in
    // bytes, capacity the upper bound for the index.
    const BYTE* base = nullptr;
    DWORD size = 0, capacity = 0;
    const OptionItem* At(DWORD i) const {
        // Steps by the entry size the model data reported and not by sizeof(OptionItem), since
        // these rows are longer than that.
        return reinterpret_cast<const OptionItem*>(base + static_cast<size_t>(i) * size);
    }
};
Rows146 ListOf(const char* name) {
    Rows146 r;
    r.base = FindBuiltInList(name, 1, &r.size, &r.capacity);
    // An entry shorter than an OptionItem could not be read as one, so such a list counts as
    // missing.
    if (r.size < sizeof(OptionItem)) r.base = nullptr;
    return r;
}

// Fills a string or pattern combo: a device item the device named shows as "*name", one it named
// with nothing is left out.
void FillDeviceAwareCombo(HWND dlg, int id, const char* list) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return;
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    const Rows146 rows = ListOf(list);
    for (DWORD i = 0; rows.base && i < rows.capacity; ++i) {
        const OptionItem* r = rows.At(i);
        // A row with an empty name ends the list, which may happen well before capacity.
        if (!r->szName[0]) break;
        WCHAR text[50] = {};
        if (IsMachineItem(r) && IsPresentItem(r)) {
            if (!r->szText[0]) continue;
            wsprintfW(text, u"*%s", r->szText);
        } else {
            lstrcpynW(text, r->szText, 48);
        }
        const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        // The combo keeps a pointer to the row itself, so the list has to stay in memory as long
        // as the combo uses it.
        if (at >= 0) SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(r));
    }
}

// Selects the first entry the test accepts, none when no entry does.
template <class Accept>
void SelectWhere(HWND dlg, int id, Accept accept) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return;
    const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
    LRESULT chosen = -1;
    for (LRESULT i = 0; i < n && chosen < 0; ++i) {
        const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        // Entries without a row pointer are skipped, so the test always receives a valid item.
        if (data != CB_ERR && data && accept(reinterpret_cast<const OptionItem*>(data))) chosen = i;
    }
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

}  // namespace

// Reads past the OptionItem part, so the item must come from a list whose rows are full
// CopyProtectItems.
bool IsMachineItem(const OptionItem* item) {
    return item && reinterpret_cast<const CopyProtectItem*>(item)->bMachine == 1;
}
bool IsPresentItem(const OptionItem* item) {
    return item && reinterpret_cast<const CopyProtectItem*>(item)->bPresent == 1;
}

void InitCopyProtectTypeCombo(HWND dlg, SheetPage*) {
    FillDeviceAwareCombo(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST, "CPE_String");
}

// The stamp type decides which field counts. With type 0 and a fixed stamp of 3, the entry that is
// not a machine item and has value 3 is selected; a machine item with value 3 is passed over.
void SetCopyProtectTypeCombo(HWND dlg, SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    const BYTE type = o->nStampType, fixed = o->nFixedStamp, record = o->nRecordStamp;
    SelectWhere(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST, [&](const OptionItem* r) {
        return type ? IsMachineItem(r) && r->nValue == record : !IsMachineItem(r) && r->nValue == fixed;
    });
}

// Counterpart of SetCopyProtectTypeCombo. It writes the number and the type together and leaves
// the number of the other kind as it was. FALSE means there was no selection or no settings.
BOOL GetCopyProtectTypeCombo(HWND dlg, SheetPage* session) {
    OEMDEV* o = GetDocSettings(session);
    const OptionItem* r = Selected(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST);
    if (!o || !r) return FALSE;
    if (IsMachineItem(r)) {
        o->nRecordStamp = static_cast<BYTE>(r->nValue);
        o->nStampType = 1;
    } else {
        o->nFixedStamp = static_cast<BYTE>(r->nValue);
        o->nStampType = 0;
    }
    return TRUE;
}

void InitCopyProtectPatternCombo(HWND dlg, SheetPage*) {
    FillDeviceAwareCombo(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN_LIST, "CPE_CP_Pattern");
}

void SetCopyProtectPatternCombo(HWND dlg, SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    const BYTE pattern = o->nBackPattern;
    // Only machine items can match here, in line with GetCopyProtectPatternCombo, which stores no
    // others.
    SelectWhere(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN_LIST,
                [&](const OptionItem* r) { return IsMachineItem(r) && r->nValue == pattern; });
}

BOOL GetCopyProtectPatternCombo(HWND dlg, SheetPage* session) {
    OEMDEV* o = GetDocSettings(session);
    const OptionItem* r = Selected(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN_LIST);
    if (!o || !r) return FALSE;
    // A selected entry that is not a machine item leaves the setting alone, yet the call still
    // reports TRUE.
    if (IsMachineItem(r)) o->nBackPattern = static_cast<BYTE>(r->nValue);
    return TRUE;
}

// Values 2 to 8 map to bitmaps 1022 to 1028; 1 and anything out of range share 1021.
WORD PatternBitmapId(LONG value) { return value >= 2 && value <= 8 ? static_cast<WORD>(1020 + value) : WORD(1021); }

void DrawCopyColorItem(const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    DrawItemBackground(item);
    if (item->itemID != static_cast<UINT>(-1) && item->itemData && item->itemData != static_cast<ULONG_PTR>(CB_ERR)) {
        const auto* r = reinterpret_cast<const OptionItem*>(item->itemData);
        // A nonzero nValueHigh asks for an icon: the row's own marker if it has one, else 32515.
        // Without an icon its column gets width 0.
        const WORD icon = r->nValueHigh ? (r->wMarker ? r->wMarker : WORD(32515)) : WORD(NO_ICON_COLUMN);
        DrawListItem(item, icon, icon == NO_ICON_COLUMN ? 0 : 16, ColourSwatch(r->nValue, false), 1063, 0, 16, 16,
                     r->szText);
    }
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
}

void FormatDistributionNumber(LONG number, LONG digitsAsNeeded, WCHAR (&out)[16]) {
    // Number 42 becomes "42" with the flag set and "00000042" without it.
    wsprintfW(out, digitsAsNeeded ? u"%ld" : u"%08ld", static_cast<long>(number));
}
