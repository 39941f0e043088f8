// The pieces the stamp popups share: option lists in combo boxes, number boxes, owner-drawn items
// and the date/time target of the page work area.
#include "framework/stamp_dialog_kit.h"

#include <cstring>

#include "constraints/constraint_engine.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
#include "framework/framework.h"
#include "framework/work_area.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/strings.h"

namespace stampkit {

// The rows are pointers into the built-in list and not copies. A null keep takes every row, and a
// missing list gives an empty result.
Rows ListRows(const char* name, bool (*keep)(LONG)) {
    Rows rows;
    DWORD size = 0, capacity = 0;
    const BYTE* list = FindBuiltInList(name, 1, &size, &capacity);
    // The list reports its own entry size, which may be larger than OptionItem and serves as the
    // step below; a smaller one could not be read as OptionItem.
    if (!list || size < sizeof(OptionItem)) return rows;
    for (DWORD i = 0; i < capacity; ++i) {
        const auto* item = reinterpret_cast<const OptionItem*>(list + static_cast<size_t>(i) * size);
        if (!item->szName[0]) break;
        if (!keep || keep(item->nValue)) rows.push_back(item);
    }
    return rows;
}

// Each entry carries the pointer to its OptionItem as item data, which Select, Selected and the
// drawing functions read back. The rows' items must therefore outlive the combo box contents.
void Fill(HWND dlg, int id, const Rows& rows) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return;
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    for (const OptionItem* r : rows) {
        const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r->szText));
        // The index returned by the add is used because a sorted box may insert the text anywhere.
        if (at >= 0) SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(r));
    }
    // The box is left without a selection; Select makes one afterwards.
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// Picks the first entry with the value. Without a match chosen stays -1, which clears the
// selection, and the result is false.
bool Select(HWND dlg, int id, LONG value) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return false;
    const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
    LRESULT chosen = -1;
    for (LRESULT i = 0; i < n && chosen < 0; ++i) {
        const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data != CB_ERR && data && reinterpret_cast<const OptionItem*>(data)->nValue == value) chosen = i;
    }
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    return chosen >= 0;
}

const OptionItem* Selected(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return nullptr;
    const LRESULT at = SendMessageW(c, CB_GETCURSEL, 0, 0);
    if (at < 0) return nullptr;
    // The item data is a pointer, so both the error value and 0 are ruled out before it is used.
    const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    return data == CB_ERR || !data ? nullptr : reinterpret_cast<const OptionItem*>(data);
}

namespace {

// A decimal text of at most nine digits (an optional minus first when allowed).
bool Parse(const WCHAR* text, bool sign, LONG* value) {
    bool negative = false;
    if (sign && *text == u'-') negative = true, ++text;
    if (!*text) return false;
    LONG n = 0;
    int digits = 0;
    for (; *text; ++text) {
        // Nine digits reach 999999999 at most, so the sum below cannot overflow a 32-bit LONG.
        // Leading zeros count towards the nine, and on failure the caller's value is not written.
        if (*text < u'0' || *text > u'9' || ++digits > 9) return false;
        n = n * 10 + (*text - u'0');
    }
    *value = negative ? -n : n;
    return true;
}

}  // namespace

// Reads an unsigned number. Text with any other character first goes through TrimNumericEditText,
// and the result must still be all digits; an empty box gives false.
bool ReadDigits(HWND dlg, int id, LONG* value) {
    WCHAR text[32] = {};
    if (!GetDlgItem(dlg, id)) return false;
    GetDlgItemTextW(dlg, id, text, 32);
    WCHAR cut[32] = {};
    std::memcpy(cut, text, sizeof text);
    size_t i = 0;
    while (cut[i] >= u'0' && cut[i] <= u'9') ++i;
    if (cut[i]) TrimNumericEditText(dlg, id, cut, FALSE, FALSE);
    return Parse(cut, false, value);
}

// Unlike ReadDigits this accepts a leading minus and does not trim: any other stray character
// makes it fail and leaves the box as it is.
bool ReadNumber(HWND dlg, int id, LONG* value) {
    WCHAR text[32] = {};
    if (!GetDlgItem(dlg, id)) return false;
    GetDlgItemTextW(dlg, id, text, 32);
    return Parse(text, true, value);
}

void SetNumber(HWND dlg, int id, LONG value) {
    WCHAR text[16] = {};
    wsprintfW(text, u"%d", static_cast<int>(value));
    if (HWND c = GetDlgItem(dlg, id)) SetWindowTextW(c, text);
}

// The edit box accepts as many characters as the range calls for. UDM_SETRANGE32 is used because
// the older range message carries only 16-bit limits.
void SetupSpin(HWND dlg, int edit, int spin, LONG low, LONG high) {
    if (HWND e = GetDlgItem(dlg, edit)) SendMessageW(e, EM_SETLIMITTEXT, static_cast<WPARAM>(GetMaxDigitCountL(low, high)), 0);
    if (HWND s = GetDlgItem(dlg, spin)) {
        SendMessageW(s, UDM_SETBASE, 10, 0);
        SendMessageW(s, UDM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
    }
}

void FillRangeText(HWND dlg, int id, LONG low, LONG high) {
    FormatDlgItemRange(dlg, id, static_cast<DWORD>(low), static_cast<DWORD>(high));
}

namespace {

// An item number of -1 means an empty box or no item. Whenever a text is returned *out is set too,
// and the drawing functions rely on that when they use the row.
const WCHAR* ItemText(const DRAWITEMSTRUCT* item, const OptionItem** out) {
    *out = nullptr;
    if (item->itemID == static_cast<UINT>(-1) || !item->itemData || item->itemData == static_cast<ULONG_PTR>(CB_ERR))
        return nullptr;
    *out = reinterpret_cast<const OptionItem*>(item->itemData);
    return (*out)->szText;
}

// A row with nValueHigh at 0 has no warning. Otherwise its own wMarker is the icon, or 32515 when
// it has none.
WORD Warning(const OptionItem* r) { return r->nValueHigh ? (r->wMarker ? r->wMarker : WORD(32515)) : WORD(0); }

}  // namespace

// The order matters: the background would cover the text, and the focus is drawn last so that it
// stays visible. It is drawn for an empty item too.
void DrawOption(const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    DrawItemBackground(item);
    const OptionItem* r = nullptr;
    if (const WCHAR* text = ItemText(item, &r)) DrawIconTextItem(item, Warning(r), text);
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
}

// The two option lists number their colours differently, so the flag must match the list: value 2
// is red for dates but blue for numbering. Values outside the table fall back to black.
WORD ColourSwatch(LONG value, bool numbering) {
    // Swatches of ZELTOR_R: black 1068, red 1072, green 1070, blue 1067, yellow 1073, magenta 1071, cyan 1069.
    static const WORD kDate[] = {1068, 1068, 1072, 1070, 1067, 1073, 1071, 1069};
    static const WORD kNumbering[] = {1068, 1072, 1067, 1070, 1073, 1071, 1069};
    if (numbering) return value >= 0 && value <= 6 ? kNumbering[value] : WORD(1068);
    return value >= 0 && value <= 7 ? kDate[value] : WORD(1068);
}

void DrawColourOption(const DRAWITEMSTRUCT* item, bool numbering) {
    if (!item || !item->hDC) return;
    DrawItemBackground(item);
    const OptionItem* r = nullptr;
    if (const WCHAR* text = ItemText(item, &r)) {
        // The warning icon takes the place of the swatch, so a row with a warning shows no colour.
        if (Warning(r)) DrawIconTextItem(item, Warning(r), text);
        else DrawListItem(item, NO_ICON_COLUMN, 0, ColourSwatch(r->nValue, numbering), 1063, 0, 16, 16, text);
    }
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
}

void DrawPositionOption(const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    DrawItemBackground(item);
    const OptionItem* r = nullptr;
    if (const WCHAR* text = ItemText(item, &r)) {
        const LONG v = r->nValue;
        // The nine positions use every second picture index: 1 gives 0, 5 gives 8 and 9 gives 16.
        // Other values are drawn as text without a picture.
        if (v >= 1 && v <= 9) DrawListItemText(item, 1064, 1065, static_cast<int>(2 * v - 2), text);
        else DrawIconTextItem(item, 0, text);
    }
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
}

// A session without a work area reads as having no flags set.
DWORD WorkFlags(const void* session) {
    const FrameworkWorkArea* w = FrameworkArea(session);
    return w ? w->dwFlags : 0;
}

void ClearWorkFlag(const void* session, DWORD flag) {
    if (FrameworkWorkArea* w = FrameworkArea(session)) w->dwFlags = w->dwFlags & ~flag;
}

// The common texts go in first, so the dialog's own table has the last word on a control found in
// both.
void ApplyTexts(HWND dlg, const DispStringEntry* own) {
    ReplaceDlgDispStringCmnItem(dlg, FindDispTable("Property_0"));
    if (own) ReplaceDlgDispString(dlg, own);
}

void Disable(HWND dlg, std::initializer_list<int> ids) {
    for (int id : ids)
        if (HWND c = GetDlgItem(dlg, id)) EnableWindow(c, FALSE);
}

void Hide(HWND dlg, std::initializer_list<int> ids) {
    for (int id : ids) ShowDlgItem(dlg, id, FALSE);
}

void SetText(HWND dlg, int id, const WCHAR* text) {
    if (HWND c = GetDlgItem(dlg, id)) SetWindowTextW(c, text);
}

LONG Constraints(HWND dlg, HWND tip, WORD control, LONG noRepaint) {
    return DoConstraintsCore(FALSE, dlg, tip, control, -1, nullptr, noRepaint);
}

// Copies the whole record into storage owned by this object, so each dialog can keep its own
// state. Without settings an earlier copy is kept, and Restore does nothing until a copy exists.
void OwnCopy::Take(const void* session) {
    if (const OEMDEV* o = GetDocSettings(session)) saved.reset(new OEMDEV(*o));
}
void OwnCopy::Restore(const void* session) const {
    if (OEMDEV* o = GetDocSettings(session); o && saved) *o = *saved;
}

// Uses the session's one saved record: a second call before RestoreSessionCopy replaces the first
// copy. Nested dialogs that need separate copies use OwnCopy.
void TakeSessionCopy(const void* session) {
    const OEMDEV* o = GetDocSettings(session);
    if (OEMDEV* saved = GetSavedDocSettings(session); o && saved) *saved = *o;
}
void RestoreSessionCopy(const void* session) {
    OEMDEV* o = GetDocSettings(session);
    if (const OEMDEV* saved = GetSavedDocSettings(session); o && saved) *o = *saved;
}

}  // namespace stampkit

namespace {
// This one byte is shared by all sessions without a work area. Its starting value 2 makes
// DateTimeTargetRecord choose DPE_DateTime.
BYTE g_targetWithoutArea = 2;  // sessions of another host keep the byte here
}

// Must be called before DateTimeTargetRecord is used for a different record, since the choice
// stays in place until the next call.
void SetDateTimeTarget(const void* session, BYTE target) {
    if (FrameworkWorkArea* w = FrameworkArea(session)) w->bCPDateTimeEdit = target;
    else g_targetWithoutArea = target;
}

BYTE DateTimeTarget(const void* session) {
    const FrameworkWorkArea* w = FrameworkArea(session);
    return w ? w->bCPDateTimeEdit : g_targetWithoutArea;
}

// Target 1 selects CP_DateTime and every other value DPE_DateTime. The pointer leads into the live
// settings, so writes through it take effect there at once.
OemDateTimeFormat* DateTimeTargetRecord(const void* session) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return nullptr;
    return DateTimeTarget(session) == 1 ? &o->CP_DateTime : &o->DPE_DateTime;
}
