// The smaller copy-protect popups. The driver dialog (3270) and the simple pattern dialog (198) are
// opened by the Stamp/Composition page and keep the sheet's saved copy for Cancel; the colour and
// density popups (2090, 2103, 216) and the distribution number (183) are opened from the tab pages of
// the larger copy-protect dialogs and keep a copy of their own, so each Cancel undoes only itself.
#include "dialogs/stamps/copy_protect_sub_dialogs.h"

#include <cstring>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/text_rules.h"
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

using popupkit::Model;

// Implements four kinds of modal popup that edit the session's live OEMDEV settings, plus the
// combo helpers and item drawing they share. List rows are attached to combo entries as item data,
// so selecting, storing and drawing work on the same OptionItem pointers. The pattern, colour and
// number popups write a change as it is made and check it again on OK; the driver popup stores its
// text and face only on OK or Default. A popup therefore takes its copy of the session before the
// user can edit, and Cancel puts that copy back.
constexpr size_t kMachineAt = 144, kPresentAt = 145;
// The nValue of the string row that stands for text typed by the user; CustomStringChosen compares
// against it to decide whether the edit box is enabled and may not be empty.
constexpr LONG kCustomString = 100;

// The rows of a string or pattern list with the entry size the model data gave it.
struct Rows146 {
    // Null means there is no usable list, and a loop over the rows has to test it before calling
    // At, which does no check of its own.
    const BYTE* base = nullptr;
    DWORD size = 0, capacity = 0;
    const OptionItem* At(DWORD i) const {
        // Rows are stepped by the size the data reports, not by sizeof(OptionItem), because a row
        // may carry extra bytes after the structure. With a size of 160, row 2 starts 320 bytes
        // after base; plain array indexing would land inside another row.
        return reinterpret_cast<const OptionItem*>(base + static_cast<size_t>(i) * size);
    }
};
// A list whose rows are smaller than OptionItem is treated as missing, since reading a row through
// that type would run into the next one. The size and capacity stay filled in, so base is the
// member to test.
Rows146 ListOf(const char* name) {
    Rows146 r;
    r.base = FindBuiltInList(name, 1, &r.size, &r.capacity);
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
    // The capacity is only the upper limit; the first row with an empty szName ends the list
    // earlier. A null base skips the loop and leaves the combo empty.
    for (DWORD i = 0; rows.base && i < rows.capacity; ++i) {
        const OptionItem* r = rows.At(i);
        if (!r->szName[0]) break;
        WCHAR text[50] = {};
        // Both flags are needed for the star. A device row with text "Secret" shows as "*Secret",
        // and one with empty text is skipped while the loop goes on to later rows. A device row
        // that is not present takes the other branch and shows its own text without a star.
        if (IsMachineItem(r) && IsPresentItem(r)) {
            if (!r->szText[0]) continue;
            wsprintfW(text, u"*%s", r->szText);
        } else {
            lstrcpynW(text, r->szText, 48);
        }
        const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        // The row is attached at the index the combo returned, which stays right even if the box
        // sorts its entries. Negative results are CB_ERR or CB_ERRSPACE and have no entry to
        // attach to. The pointer leads into the list itself, so the list must stay in place while
        // the combo is in use.
        if (at >= 0) SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(r));
    }
}

// Selects the first entry the test accepts, none when no entry does.
template <class Accept>
void SelectWhere(HWND dlg, int id, Accept accept) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return;
    // Entries without item data, or for which the query fails, are never passed to the test. If
    // nothing matches, chosen is still -1, and CB_SETCURSEL with -1 clears the selection rather
    // than keeping the previous one. Setting it this way sends the dialog no selection
    // notification.
    const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
    LRESULT chosen = -1;
    for (LRESULT i = 0; i < n && chosen < 0; ++i) {
        const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data != CB_ERR && data && accept(reinterpret_cast<const OptionItem*>(data))) chosen = i;
    }
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

}  // namespace

// The flag is read as a raw byte of the row, not as a member of OptionItem, so the pointer must
// lead to a full list row of at least 145 bytes; a plain OptionItem built elsewhere may be too
// short. Values other than 1 count as unset, and null gives false.
bool IsMachineItem(const OptionItem* item) { return item && reinterpret_cast<const BYTE*>(item)[kMachineAt] == 1; }
// The same kind of raw read one byte further on, so the row must be at least 146 bytes long.
bool IsPresentItem(const OptionItem* item) { return item && reinterpret_cast<const BYTE*>(item)[kPresentAt] == 1; }

void InitCopyProtectTypeCombo(HWND dlg, const void*) { FillDeviceAwareCombo(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST, "CPE_String"); }

// A device row and a built-in row may have the same nValue, so the type decides which group is
// searched. With nStampType 1 and nRecordStamp 3, the device row with value 3 is chosen and a
// built-in row with value 3 is passed over; with type 0 the comparison uses nFixedStamp and skips
// device rows.
void SetCopyProtectTypeCombo(HWND dlg, const void* session) {
    const OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    const BYTE type = o->nStampType, fixed = o->nFixedStamp, record = o->nRecordStamp;
    SelectWhere(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST, [&](const OptionItem* r) {
        return type ? IsMachineItem(r) && r->nValue == record : !IsMachineItem(r) && r->nValue == fixed;
    });
}

// The reverse of SetCopyProtectTypeCombo: the kind of row picked sets the type, and the value goes
// to the member of that kind. The other member keeps its old value, so a caller that wants to undo
// the choice has to save all three. With no settings or no selection nothing is written and the
// result is FALSE.
BOOL GetCopyProtectTypeCombo(HWND dlg, const void* session) {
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

void InitCopyProtectPatternCombo(HWND dlg, const void*) { FillDeviceAwareCombo(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN_LIST, "CPE_CP_Pattern"); }

// Only device rows can match here, so a pattern value carried by nothing but built-in rows leaves
// the box without a selection.
void SetCopyProtectPatternCombo(HWND dlg, const void* session) {
    const OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    const BYTE pattern = o->nBackPattern;
    SelectWhere(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN_LIST, [&](const OptionItem* r) { return IsMachineItem(r) && r->nValue == pattern; });
}

// A selected row that is not a device row leaves nBackPattern as it was but still returns TRUE;
// FALSE means that there were no settings or no selection.
BOOL GetCopyProtectPatternCombo(HWND dlg, const void* session) {
    OEMDEV* o = GetDocSettings(session);
    const OptionItem* r = Selected(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN_LIST);
    if (!o || !r) return FALSE;
    if (IsMachineItem(r)) o->nBackPattern = static_cast<BYTE>(r->nValue);
    return TRUE;
}

// Values 2 to 8 map to bitmaps 1022 to 1028. Anything else, including 1, 0 and negative numbers,
// gets 1021, so the result is a usable resource number for whatever the list holds.
WORD PatternBitmapId(LONG value) { return value >= 2 && value <= 8 ? static_cast<WORD>(1020 + value) : WORD(1021); }

void DrawCopyColorItem(const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    DrawItemBackground(item);
    // An item number of -1 is what Windows sends for an empty owner-drawn combo, and item data may
    // be missing or CB_ERR. In these cases only the background and, if asked for, the focus are
    // drawn.
    if (item->itemID != static_cast<UINT>(-1) && item->itemData && item->itemData != static_cast<ULONG_PTR>(CB_ERR)) {
        const auto* r = reinterpret_cast<const OptionItem*>(item->itemData);
        // A nonzero nValueHigh asks for an icon before the swatch: the row's own wMarker when it
        // has one, else 32515. Without it the icon column gets width 0, so the swatch moves to the
        // left instead of leaving a gap.
        const WORD icon = r->nValueHigh ? (r->wMarker ? r->wMarker : WORD(32515)) : WORD(NO_ICON_COLUMN);
        DrawListItem(item, icon, icon == NO_ICON_COLUMN ? 0 : 16, ColourSwatch(r->nValue, false), 1063, 0, 16, 16, r->szText);
    }
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
}

// Number 42 becomes "42" when digitsAsNeeded is nonzero and "00000042" when it is zero. The width
// is a minimum, so a longer number is not cut; even the longest LONG with its sign takes 11
// characters and fits the 16.
void FormatDistributionNumber(LONG number, LONG digitsAsNeeded, WCHAR (&out)[16]) {
    wsprintfW(out, digitsAsNeeded ? u"%ld" : u"%08ld", static_cast<long>(number));
}

// ==== Driver copy protect (3270) ===========================================================

namespace {

// The table is passed on without a length, so the closing {0, 0} pair has to stay last. A label
// and its box share one topic, so help works on either.
const HelpPair kDriverHelp[] = {{IDC_PROTECT_OVERLAY_POPUPS_CPDE_EFFECT, 5831}, {IDC_PROTECT_OVERLAY_POPUPS_CPDE_EFFECT_LIST, 5831}, {IDC_PROTECT_OVERLAY_POPUPS_CPDE_PLACEMENT, 5832}, {IDC_PROTECT_OVERLAY_POPUPS_CPDE_PLACEMENT_LIST, 5832}, {IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN, 5833}, {IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN_LIST, 5833},
                                {IDC_PROTECT_OVERLAY_POPUPS_CPDE_COLOR, 5834}, {IDC_PROTECT_OVERLAY_POPUPS_CPDE_COLOR_LIST, 5834}, {IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING, 5835}, {IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST, 5835}, {IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_EDIT, 5835}, {IDC_PROTECT_OVERLAY_POPUPS_CPDE_FONT, 5836},
                                {IDC_PROTECT_OVERLAY_POPUPS_CPDE_FONT_LIST, 5836}, {IDC_PROTECT_OVERLAY_POPUPS_CPDE_TEXT_SIZE, 5837}, {IDC_PROTECT_OVERLAY_POPUPS_CPDE_TEXT_SIZE_LIST, 5837}, {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE, 5838}, {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST, 5838}, {IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, 9510},
                                {0, 0}};

// The pages that share this window keep their own state behind it, so this dialog keeps its one
// instance's session here.
struct DriverState {
    // Null while no dialog is open. The dialog procedure compares it with its own window to tell
    // whether the session beside it belongs to the message being handled.
    HWND dlg = nullptr;
    const void* session = nullptr;
};
// A single instance means one driver dialog at a time: opening a second would overwrite the first
// one's entry, and the first would then find no state for its commands.
DriverState g_driver;

// False when nothing is selected, so an empty list counts as no custom string.
bool CustomStringChosen(HWND dlg) {
    const OptionItem* r = Selected(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST);
    return r && r->nValue == kCustomString;
}

// Reads the string list's current row, so it must be called again after anything that changes that
// selection.
void EnableCustomText(HWND dlg) { EnableIfVisible(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_EDIT, CustomStringChosen(dlg)); }

// The installed TrueType faces, in the order the enumeration gives them.
void FillFaces(HWND dlg) {
    HWND c = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_FONT_LIST);
    if (!c) return;
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    FontNameList faces;
    if (HDC dc = GetDC(dlg)) {
        // A zeroed LOGFONTW has an empty face name, which together with DEFAULT_CHARSET makes
        // EnumFontFamiliesExW report faces of all names and character sets. If no device context
        // can be had, the box just stays empty.
        LOGFONTW want{};
        want.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExW(dc, &want, EnumTrueTypeFaceProc, reinterpret_cast<LPARAM>(&faces), 0);
        ReleaseDC(dlg, dc);
    }
    // The node list is local to this function, so the combo has to hold the names as text;
    // SelectFace and StoreTextAndFace read them back as text for the same reason.
    for (const FontNameNode* n = faces.First(); n; n = n->pNext)
        SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n->font.lfFaceName));
}

// The stored name is copied and its last character forced to zero, so a field that fills all 32
// places still ends. The comparison is exact, including case, and a face that is not installed
// leaves the box with no selection.
void SelectFace(HWND dlg, const OEMDEV* o) {
    HWND c = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_FONT_LIST);
    if (!c || !o) return;
    WCHAR face[32] = {};
    std::memcpy(face, o->szCPFontName, sizeof face);
    face[31] = 0;
    const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
    LRESULT chosen = -1;
    for (LRESULT i = 0; i < n && chosen < 0; ++i) {
        WCHAR text[LF_FACESIZE + 1] = {};
        // CB_GETLBTEXT takes no buffer size, so the length is asked for first. LF_FACESIZE is 32
        // and the buffer has 33 places, so an entry of 32 characters still fits with its
        // terminator and a longer one is skipped.
        if (SendMessageW(c, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) > LF_FACESIZE) continue;
        SendMessageW(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        if (lstrcmpW(text, face) == 0) chosen = i;
    }
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

// Copies the whole 32-character field and ends it at index 31, so a stored text without a
// terminator is shown as its first 31 characters.
void ShowCustomText(HWND dlg, const OEMDEV* o) {
    WCHAR text[32] = {};
    std::memcpy(text, o->szCPText, sizeof text);
    text[31] = 0;
    SetText(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_EDIT, text);
}

// The custom text and the face as the boxes hold them, each at most 31 characters.
void StoreTextAndFace(HWND dlg, OEMDEV* o, const WCHAR* text) {
    // The zero-filled local field is copied whole, so no tail of a longer earlier text is left
    // behind the new one. Storing "AB" over "SECRET" clears the remaining places as well.
    WCHAR field[32] = {};
    lstrcpynW(field, text, 32);
    std::memcpy(o->szCPText, field, sizeof field);
    HWND c = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_FONT_LIST);
    const LRESULT at = c ? SendMessageW(c, CB_GETCURSEL, 0, 0) : -1;
    // With no selection, a missing box or an overlong entry, the stored face name is kept. That
    // matters when the stored font is not installed here: SelectFace selects nothing and OK then
    // leaves the name untouched.
    if (at >= 0 && SendMessageW(c, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) <= LF_FACESIZE) {
        WCHAR face[LF_FACESIZE + 1] = {};
        SendMessageW(c, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(face));
        WCHAR stored[32] = {};
        lstrcpynW(stored, face, 32);
        std::memcpy(o->szCPFontName, stored, sizeof stored);
    }
}

// The pattern item: its picture (a 28-pixel square cut from the pattern's bitmap of the device-
// dependent library), then its text.
void DrawPatternItem(HWND dlg, const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    DrawItemBackground(item);
    // The row pointer is taken only from a real entry; the empty-box item number -1, missing data
    // and CB_ERR give null, and the branch below then draws the focus without reading a row.
    const OptionItem* r = item->itemID != static_cast<UINT>(-1) && item->itemData &&
                                  item->itemData != static_cast<ULONG_PTR>(CB_ERR)
                              ? reinterpret_cast<const OptionItem*>(item->itemData)
                              : nullptr;
    if (!r) {
        DrawItemFocus(item);
        return;
    }
    // The low word of the dialog base units is the average character width of the system font.
    // Half of it is used as the gap before the picture and again between picture and text.
    const int unit = LOWORD(GetDialogBaseUnits());
    const int left = item->rcItem.left + unit / 2;
    HMODULE lib = DDProcModule();
    const WORD id = PatternBitmapId(r->nValue);
    HBITMAP picture = lib ? LoadBitmapW(lib, MAKEINTRESOURCEW(id)) : nullptr;
    // A library without the first bitmap is tried again ten numbers lower: value 3 asks for 1023
    // and then 1013. If both are absent, or there is no library, the text is drawn alone at its
    // usual place.
    if (!picture && lib) picture = LoadBitmapW(lib, MAKEINTRESOURCEW(id - 10));
    if (picture) {
        BITMAP info{};
        GetObjectW(picture, sizeof info, &info);
        // The source square takes the shorter side, so a wide or tall bitmap is cut rather than
        // squeezed, and is limited to 84 pixels. A 200 by 120 bitmap gives 84, shrunk by three to
        // 28; a 48 by 60 one gives its top left 48 by 48.
        int side = info.bmWidth < info.bmHeight ? info.bmWidth : info.bmHeight;
        if (side > 84) side = 84;
        // Centres the 28 pixels in the row: at the height of 32 set on WM_MEASUREITEM, two pixels
        // stay free above and below.
        const int top = item->rcItem.top + (item->rcItem.bottom - item->rcItem.top - 28) / 2;
        if (HDC mem = CreateCompatibleDC(item->hDC)) {
            HGDIOBJ was = SelectObject(mem, picture);
            // When a monochrome bitmap is copied to a colour device, GDI paints its 0 bits in the
            // target's text colour and its 1 bits in the background colour. Setting grey on white
            // gives the pattern the same look on a selected row; both old colours are put back
            // because the text is drawn in the same context.
            const COLORREF text = SetTextColor(item->hDC, RGB(128, 128, 128));
            const COLORREF back = SetBkColor(item->hDC, RGB(255, 255, 255));
            StretchBlt(item->hDC, left, top, 28, 28, mem, 0, 0, side, side, SRCCOPY);
            SetTextColor(item->hDC, text);
            SetBkColor(item->hDC, back);
            // The bitmap must be out of the memory context before DeleteObject, which fails on a
            // bitmap that is still selected.
            SelectObject(mem, was);
            DeleteDC(mem);
        }
        DeleteObject(picture);
    }
    RECT at = item->rcItem;
    at.left = left + 28 + unit / 2;
    const int mode = SetBkMode(item->hDC, TRANSPARENT);
    const COLORREF colour =
        SetTextColor(item->hDC, GetSysColor(item->itemState & ODS_SELECTED ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawTextW(item->hDC, r->szText, -1, &at, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(item->hDC, colour);
    SetBkMode(item->hDC, mode);
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
}

// EnableCustomText reads the string list but nothing here fills it, so its rows and selection have
// to be in place already. The face list is filled before SelectFace looks for the stored name in
// it. Without settings only the texts are applied and no session copy is taken.
void DriverStart(HWND dlg, DriverState* s) {
    ApplyTexts(dlg, FindDispTable("Dlg_CopyProtectDrvEdit"));
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    TakeSessionCopy(s->session);
    ShowCustomText(dlg, o);
    EnableCustomText(dlg);
    FillFaces(dlg);
    SelectFace(dlg, o);
    const TextBoxRule* rule = GetTextBoxRule(1678);
    // The limit comes from the text box rule when it gives a positive length; a missing rule, zero
    // or a negative length means 128.
    const LONG limit = rule && rule->nMaxLength > 0 ? rule->nMaxLength : 128;
    if (HWND e = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_EDIT)) SendMessageW(e, EM_SETLIMITTEXT, static_cast<WPARAM>(limit), 0);
}

// The text is read into 32 places, as many as the stored field has. Only a chosen custom string
// with an empty box is refused: the warning is shown, the focus goes to the edit box and false
// keeps the dialog open. With another string chosen, an empty text is accepted and stored too.
// Missing settings return true so that the dialog can still close.
bool DriverOk(HWND dlg, const void* session) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return true;
    WCHAR text[32] = {};
    GetDlgItemTextW(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_EDIT, text, 32);
    if (!CustomStringChosen(dlg) || text[0]) {
        StoreTextAndFace(dlg, o, text);
        return true;
    }
    MsgBoxById(dlg, 1, 32, 0, MB_OK | MB_ICONWARNING, 0, 0);
    FocusDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_EDIT);
    return false;
}

// Resets just the custom text and the face, and does so in the live settings at once, so Cancel
// still has to restore the session after it. The string list is not touched, so the edit box stays
// enabled or disabled according to its current row.
void DriverDefault(HWND dlg, const void* session) {
    OEMDEV* o = GetDocSettings(session);
    const OEMDEV* d = GetDefaultSettings(Model(), session);
    if (!o || !d) return;
    std::memcpy(o->szCPText, d->szCPText, sizeof o->szCPText);
    std::memcpy(o->szCPFontName, d->szCPFontName, sizeof o->szCPFontName);
    ShowCustomText(dlg, o);
    EnableCustomText(dlg);
    SelectFace(dlg, o);
}

}  // namespace

// The order matters: the hook may end a message, help is answered before the page procedures could
// see it, and those two then get the remaining messages ahead of the switch. On WM_INITDIALOG they
// have thus finished before DriverStart reads the string list. Their return values are not used,
// so the result comes from this procedure alone.
INT_PTR CALLBACK CopyProtectDrvEditDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(3270, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    if (message == WM_HELP || message == WM_CONTEXTMENU) return AnswerHelpMessage(message, wp, lp, kDriverHelp) ? TRUE : FALSE;
    // The print-item and method pages own the controls that this template shares with them.
    CopyProtectItemTabProc(dlg, message, wp, lp);
    CopyProtectMethodTabProc(dlg, message, wp, lp);
    DriverState* s = g_driver.dlg == dlg ? &g_driver : nullptr;
    switch (message) {
        // For an owner-drawn combo this message comes before WM_INITDIALOG, so the branch must not
        // depend on the driver state, which is still empty.
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (m && m->CtlID == IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN_LIST) {
                m->itemHeight = 32;
                // A dialog procedure's TRUE only says that the message was handled; the value
                // returned to the sender is taken from DWLP_MSGRESULT.
                SetWindowLongPtrW(dlg, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (item && item->CtlID == IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN_LIST) {
                DrawPatternItem(dlg, item);
                return TRUE;
            }
            return FALSE;
        }
        case WM_INITDIALOG:
            // The session is the creation parameter itself. It is kept only as a pointer, so it
            // has to outlive the dialog.
            g_driver = {dlg, reinterpret_cast<const void*>(lp)};
            s = &g_driver;
            DriverStart(dlg, s);
            return TRUE;
        case WM_COMMAND:
            if (!s) return FALSE;
            switch (wp) {
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST, CBN_SELENDOK):
                    // The box is enabled first, because a disabled window cannot take the keyboard
                    // focus that the next line gives it.
                    EnableCustomText(dlg);
                    if (CustomStringChosen(dlg)) FocusDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_EDIT);
                    return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (DriverOk(dlg, s->session)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    RestoreSessionCopy(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, BN_CLICKED): DriverDefault(dlg, s->session); return TRUE;
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 5830); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            // Only the window that owns the entry clears it, so a late message from another window
            // cannot drop the state of the open dialog.
            if (s) g_driver = {};
            return FALSE;
    }
    return FALSE;
}

// ==== Simple pattern (198) =================================================================

namespace {

const HelpPair kPatternHelp[] = {{IDC_PROTECT_OVERLAY_POPUPS_CPE_STRING, 4731}, {IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST, 4731}, {IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN, 4920}, {IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN_LIST, 4920},
                                 {IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, 9510}, {IDC_PROTECT_OVERLAY_POPUPS_PICTURE_1069, static_cast<DWORD>(-1)}, {0, 0}};

struct PatternState {
    // Borrowed from whoever opens the dialog; the dialog reads settings through it but does not
    // own it.
    const void* session = nullptr;
};

// Has no enabling branch: with permission it does nothing. The callers put it last so that
// whatever ran before cannot leave a control usable for someone without permission.
void PatternLock(HWND dlg, const void* session) {
    if (!HasChangePermission(session)) Disable(dlg, {IDC_PROTECT_OVERLAY_POPUPS_CPE_STRING, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST, IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN, IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN_LIST, IDC_PROTECT_OVERLAY_POPUPS_DEFAULT});
}

void PatternSelect(HWND dlg, const void* session) {
    SetCopyProtectTypeCombo(dlg, session);
    SetCopyProtectPatternCombo(dlg, session);
}

// A new string or pattern: stored, checked, put back when refused.
void PatternChange(HWND dlg, const void* session, int id) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    // The old values are saved before the getter overwrites them. A string choice may change the
    // type and one of the two values, so all of them are kept: going from fixed 2 to device row 5
    // sets record 5 and type 1, and a refusal has to put both back for the box to select fixed 2
    // again.
    const BYTE fixed = o->nFixedStamp, record = o->nRecordStamp, type = o->nStampType, pattern = o->nBackPattern;
    if (id == IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST) GetCopyProtectTypeCombo(dlg, session);
    else GetCopyProtectPatternCombo(dlg, session);
    // The new value is already in the settings when the constraints are checked, since they are
    // given only the control's id, not the value. After a refusal the members are restored before
    // the box is set, because the setter reads its selection from them.
    if (Refused(Constraints(dlg, nullptr, static_cast<WORD>(id)))) {
        if (id == IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST) {
            o->nFixedStamp = fixed, o->nRecordStamp = record, o->nStampType = type;
            SetCopyProtectTypeCombo(dlg, session);
        } else {
            o->nBackPattern = pattern;
            SetCopyProtectPatternCombo(dlg, session);
        }
    }
    PatternLock(dlg, session);
}

// Writes the four members directly and runs the general constraint pass once for the whole set,
// instead of the check per control that PatternChange makes. The boxes are selected before that
// pass.
void PatternDefault(HWND dlg, const void* session) {
    FocusDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEFAULT);
    OEMDEV* o = GetDocSettings(session);
    const OEMDEV* d = GetDefaultSettings(Model(), session);
    if (o && d) {
        o->nStampType = d->nStampType;
        o->nFixedStamp = d->nFixedStamp;
        o->nRecordStamp = d->nRecordStamp;
        o->nBackPattern = d->nBackPattern;
    }
    PatternSelect(dlg, session);
    DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
    ShowHintText(dlg, session, 198, FALSE);
    PatternLock(dlg, session);
}

}  // namespace

INT_PTR CALLBACK CopyProtectPatternDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(198, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    auto* s = StateOf<PatternState>(dlg);
    switch (message) {
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kPatternHelp) ? TRUE : FALSE;
        case WM_INITDIALOG:
            s = Adopt<PatternState>(dlg, lp);
            ApplyTexts(dlg, FindDispTable("Dlg_CopyProtectEdit", 2));
            StoreStopIconRect(dlg, StopIconSlots());
            CreateStopIconToolTips(dlg);
            // Everything that can write to the settings, the constraint pass included, comes after
            // this copy, so Cancel goes back to the state at opening.
            TakeSessionCopy(s->session);
            InitCopyProtectTypeCombo(dlg, s->session);
            InitCopyProtectPatternCombo(dlg, s->session);
            DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
            ShowHintText(dlg, s->session, 198, FALSE);
            PatternSelect(dlg, s->session);
            PatternLock(dlg, s->session);
            return TRUE;
        case WM_COMMAND:
            if (!s) return FALSE;
            switch (wp) {
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN_LIST, CBN_SELENDOK): PatternChange(dlg, s->session, LOWORD(wp)); return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    // Choices are stored as they are made, so this reading normally repeats values
                    // already held; a box without a selection changes nothing.
                    GetCopyProtectTypeCombo(dlg, s->session);
                    GetCopyProtectPatternCombo(dlg, s->session);
                    EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    RestoreSessionCopy(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, BN_CLICKED): PatternDefault(dlg, s->session); return TRUE;
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 4700); return TRUE;
            }
            return FALSE;
        case WM_DESTROY: Release<PatternState>(dlg); return FALSE;
    }
    return FALSE;
}

// ==== Colour and density (2090, 2103, 216) =================================================

namespace {

// One row of a track bar, its number box with the up-down and the three labels under it.
struct SliderRow {
    // The row is complete only as a set: bar, edit and spin show one value, while low, zero and
    // high are labels for the ends and the middle of the bar.
    int label, bar, edit, spin, low, zero, high;
};

// Describes one of the three colour popups, so that a single procedure can serve them all; what
// differs is data here, apart from some steps that test for id 216.
struct ColourPopup {
    WORD id;
    const char* table;
    const char* list;
    bool stamp;          // the stamp's fields, else the copy-protect pattern's
    int colourLabel, colourCombo;
    SliderRow density;
    SliderRow contrast;  // bar 0: none
    const char* lightKey;
    const char* darkKey;
    DWORD helpTopic;
    const HelpPair* help;
    // Controls that are disabled without change permission. An initializer_list does not own its
    // elements: the array lives as long as the object the braces initialised, which suits these
    // namespace constants, but a list assigned later from inside a function would be left
    // dangling.
    std::initializer_list<int> locked;
};

const HelpPair kColour2090Help[] = {{IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_COLOR, 4932}, {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_COLOR_LIST, 4932}, {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY, 5810}, {IDC_PROTECT_OVERLAY_POPUPS_CONTROL_2094, 5810}, {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_EDIT, 5810},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_SPIN, 5810}, {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_LIGHT, 5810}, {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_DARK, 5810}, {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST, 5820}, {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_MIN, 5820},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_MAX, 5820}, {IDC_PROTECT_OVERLAY_POPUPS_CONTROL_2100, 5820}, {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_EDIT, 5820}, {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_SPIN, 5820},
                                    {IDC_PROTECT_OVERLAY_POPUPS_PICTURE_1069, static_cast<DWORD>(-1)}, {IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, 9510}, {0, 0}};
const HelpPair kColour2103Help[] = {{IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_COLOR, 4972}, {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_COLOR_LIST, 4972}, {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY, 5860}, {IDC_PROTECT_OVERLAY_POPUPS_CONTROL_2108, 5860}, {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, 5860},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_SPIN, 5860}, {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_LIGHT, 5860}, {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_DARK, 5860}, {IDC_PROTECT_OVERLAY_POPUPS_PICTURE_1069, static_cast<DWORD>(-1)},
                                    {IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, 9510}, {0, 0}};
const HelpPair kColour216Help[] = {{IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_COLOR, 4933}, {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_COLOR_LIST, 4933}, {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY, 5811}, {IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3215, 5811}, {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_EDIT, 5811},
                                   {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_SPIN, 5811}, {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_LIGHT, 5811}, {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_DARK, 5811}, {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST, 5821}, {IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3223, 5821},
                                   {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_EDIT, 5821}, {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_SPIN, 5821}, {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_MIN, 5821}, {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_MAX, 5821},
                                   {IDC_PROTECT_OVERLAY_POPUPS_PICTURE_1069, static_cast<DWORD>(-1)}, {IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, 9510}, {0, 0}};

// The only pair of popups with a contrast row is this one and kCopySecurityColour; both edit the
// same colour, density and contrast members and differ in their controls, texts and help.
const ColourPopup kCopyProtectColour = {
    2090, "Dlg_CPE_CP_ColorSetting", "CPE_CP_Color", false, 2091, 2092,
    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_2094, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_SPIN, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_LIGHT, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_0, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_DARK}, {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_2100, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_SPIN, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_MIN, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_0, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_MAX},
    "CPE_CP_Density_Light", "CPE_CP_Density_Dark", 5800, kColour2090Help,
    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_COLOR, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_COLOR_LIST, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_2094, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_SPIN, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_LIGHT, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_DARK, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_2100, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_SPIN, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_MIN, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_MAX, IDC_PROTECT_OVERLAY_POPUPS_DEFAULT}};
// Works on the stamp's own colour and density. The zeroed second row switches off the contrast
// steps in show, start, scroll, edit, OK and Default, all of which test its bar id first.
const ColourPopup kStampColour = {
    2103, "Dlg_CPE_SS_ColorSetting", "CPE_SS_Color", true, 2104, 2105,
    {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_2108, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_SPIN, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_LIGHT, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_0, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_DARK}, {0, 0, 0, 0, 0, 0, 0},
    "CPE_SS_Density_Light", "CPE_SS_Density_Dark", 5850, kColour2103Help,
    {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_COLOR, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_COLOR_LIST, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_2108, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_SPIN, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_LIGHT, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_DARK, IDC_PROTECT_OVERLAY_POPUPS_DEFAULT}};
const ColourPopup kCopySecurityColour = {
    216, "Dlg_CSE_CP_ColorSetting", "CSE_CP_Color", false, 3211, 3212,
    {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3215, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_SPIN, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_LIGHT, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_0, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_DARK}, {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3223, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_SPIN, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_MIN, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_0, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_MAX},
    "CSE_CP_Density_Light", "CSE_CP_Density_Dark", 5801, kColour216Help,
    {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_COLOR, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_COLOR_LIST, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3215, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_SPIN, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_0, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_LIGHT, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_DARK, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3223, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_SPIN, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_MIN, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_0, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_MAX, IDC_PROTECT_OVERLAY_POPUPS_DEFAULT}};

// The contrast range is fixed, unlike the density range, which ColourStart may take from the text
// box rule.
constexpr LONG kContrastLow = -2, kContrastHigh = 2;

// Tells whether a message text exists; a few characters are enough because only the first is
// looked at. ColourOk asks this so that an absent text does not bring up an empty message box.
bool HasMessage(LONG number) {
    WCHAR text[4] = {};
    GetMessageStr(number, text, 4);
    return text[0] != 0;
}

struct ColourState {
    const void* session = nullptr;
    const ColourPopup* popup = nullptr;
    HWND tip = nullptr;
    OwnCopy copy;
    // The density range used until ColourStart finds a rule with two valid bounds; without one, -1
    // to 1 stays in force for the bar, the box and the check on OK.
    LONG low = -1, high = 1;
};

SHORT Colour(const OEMDEV* o, bool stamp) { return stamp ? o->nCPE_SS_Color : o->nCPE_CP_Color; }
SHORT Density(const OEMDEV* o, bool stamp) { return stamp ? o->nCPE_SS_Density : o->nCPE_CP_Density; }
// Both branches contain an assignment and only the chosen one is carried out, so the other group's
// colour is left alone.
void SetColour(OEMDEV* o, bool stamp, SHORT v) { (stamp ? o->nCPE_SS_Color = v : o->nCPE_CP_Color = v); }
void SetDensity(OEMDEV* o, bool stamp, SHORT v) { (stamp ? o->nCPE_SS_Density = v : o->nCPE_CP_Density = v); }

// The range ends under a track bar: the display text used as a format with the limit.
void SetRangeLabel(HWND dlg, int id, const DispStringEntry* table, const char* key, const WCHAR* fallback, LONG limit) {
    // An absent key, missing text or empty text uses the fallback: with limit 3, "%d" gives 3 and
    // "+%d" gives +3. Since the display text itself serves as the format, it may take no argument
    // other than this one integer.
    const WCHAR* format = key ? DispTableText(table, key) : nullptr;
    WCHAR text[96] = {};
    wsprintfW(text, format && format[0] ? format : fallback, static_cast<int>(limit));
    SetText(dlg, id, text);
}

// Moves the "0" label under the thumb at position 0.
void CentreZeroLabel(HWND dlg, const SliderRow& row) {
    HWND bar = GetDlgItem(dlg, row.bar), zero = GetDlgItem(dlg, row.zero);
    if (!bar || !zero) return;
    // The thumb's rectangle can be asked for only at its current position, so the bar is really
    // moved to 0. Callers therefore set the range before this, as the place of 0 depends on it,
    // and show the real value afterwards.
    SendMessageW(bar, TBM_SETPOS, TRUE, 0);
    RECT thumb{}, label{};
    SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    MapWindowPoints(bar, dlg, reinterpret_cast<POINT*>(&thumb), 2);
    GetWindowRect(zero, &label);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&label), 2);
    const int width = label.right - label.left;
    // Both rectangles are in dialog coordinates by now: the thumb came from the bar's client area,
    // the label from the screen. A thumb from 90 to 100 and a label 20 wide give a left edge of 95
    // - 10 = 85. Height, width and top stay as they were.
    MoveWindow(zero, (thumb.left + thumb.right) / 2 - width / 2, label.top, width, label.bottom - label.top, TRUE);
}

void SetupRow(HWND dlg, const SliderRow& row, LONG low, LONG high) {
    // Two characters are enough for a sign and one digit, such as "-2".
    if (HWND e = GetDlgItem(dlg, row.edit)) SendMessageW(e, EM_SETLIMITTEXT, 2, 0);
    if (HWND spin = GetDlgItem(dlg, row.spin)) {
        // In base 10 the up-down treats its number as signed, which the negative half of the range
        // needs; in base 16 it would be unsigned.
        if (SendMessageW(spin, UDM_GETBASE, 0, 0) != 10) SendMessageW(spin, UDM_SETBASE, 10, 0);
        SendMessageW(spin, UDM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
    }
    if (HWND bar = GetDlgItem(dlg, row.bar)) {
        // The lower end is set without redrawing and the upper one with it, so the bar is painted
        // once, with both limits in place.
        SendMessageW(bar, TBM_SETRANGEMIN, FALSE, low);
        SendMessageW(bar, TBM_SETRANGEMAX, TRUE, high);
    }
}

// Sets bar, up-down and box to one value. Writing the box may send EN_CHANGE back to the dialog,
// and ColourEdited then stores the same number again, so the value passed in should be the one the
// settings hold.
void ShowRow(HWND dlg, const SliderRow& row, LONG value) {
    if (HWND bar = GetDlgItem(dlg, row.bar)) SendMessageW(bar, TBM_SETPOS, TRUE, value);
    if (HWND spin = GetDlgItem(dlg, row.spin)) SendMessageW(spin, UDM_SETPOS32, 0, value);
    SetNumber(dlg, row.edit, value);
}

// The contrast row may be enabled in the first step, so the permission check follows it; in the
// other order someone without permission would get the row back. Later steps only take controls
// away.
void ColourLocks(HWND dlg, const ColourState* s) {
    const ColourPopup& p = *s->popup;
    const OEMDEV* o = GetDocSettings(s->session);
    if (p.id == 216) {
        const bool repeatable = o && o->nCSE_CopyProtectOp == 4;
        // The loop walks the plain number range, so any control whose id lies between the two
        // constants is switched too, and renumbering the resource changes what it covers.
        for (int id = IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST; id <= IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_MAX; ++id) EnableIfVisible(dlg, id, !repeatable);
    }
    if (!HasChangePermission(s->session))
        for (int id : p.locked)
            if (HWND c = GetDlgItem(dlg, id)) EnableWindow(c, FALSE);
    if (IsMonoDriver(GetSessionPrinter(s->session), nullptr)) Disable(dlg, {p.colourLabel, p.colourCombo});
    Hide(dlg, {p.colourLabel, p.colourCombo});
}

// Refreshes the controls from the settings without changing them. The contrast row is left out
// when its bar id is 0, since the stamp popup has no such controls.
void ColourShow(HWND dlg, const ColourState* s) {
    const ColourPopup& p = *s->popup;
    const OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    Select(dlg, p.colourCombo, Colour(o, p.stamp));
    ShowRow(dlg, p.density, Density(o, p.stamp));
    if (p.contrast.bar) ShowRow(dlg, p.contrast, o->nCPE_CP_Contrast);
}

// Control ranges have to be ready before values are shown: the density limits are settled first,
// then the rows and their range labels are set up, then the zero labels are placed by moving the
// thumbs to 0. ColourShow comes after that to put the thumbs at the stored values, and ColourLocks
// ends the start-up.
void ColourStart(HWND dlg, ColourState* s) {
    const ColourPopup& p = *s->popup;
    const DispStringEntry* table = FindDispTable(p.table);
    ApplyTexts(dlg, table);
    if (p.id == 216) StoreStopIconRect(dlg, StopIconSlots());
    CreateStopIconToolTips(dlg);
    s->tip = CreateToolTipWnd(dlg);
    if (p.id == 216) DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
    // Cancel returns to the settings as they stand at this point, which for 216 is after the
    // constraint pass.
    s->copy.Take(s->session);
    Fill(dlg, p.colourCombo, ListRows(p.list));
    const TextBoxRule* rule = GetTextBoxRule(p.density.edit);
    // The rule counts only when both bounds are given and in order. A rule with an upper bound of
    // 3 but no lower one is ignored as a whole, not mixed with the default -1.
    if (rule && rule->nLowerBound != TEXTBOX_NO_BOUND && rule->nUpperBound != TEXTBOX_NO_BOUND &&
        rule->nLowerBound <= rule->nUpperBound) {
        s->low = rule->nLowerBound;
        s->high = rule->nUpperBound;
    }
    SetupRow(dlg, p.density, s->low, s->high);
    SetRangeLabel(dlg, p.density.low, table, p.lightKey, u"%d", s->low);
    SetRangeLabel(dlg, p.density.high, table, p.darkKey, u"+%d", s->high);
    CentreZeroLabel(dlg, p.density);
    if (p.contrast.bar) {
        SetupRow(dlg, p.contrast, kContrastLow, kContrastHigh);
        CentreZeroLabel(dlg, p.contrast);
    }
    ColourShow(dlg, s);
    ColourLocks(dlg, s);
}

// A number box changed: cut to its leading digits and minus signs, stored and shown on the track
// bar when it is a number in range.
void ColourEdited(HWND dlg, ColourState* s, int id) {
    const ColourPopup& p = *s->popup;
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    WCHAR text[64] = {};
    GetDlgItemTextW(dlg, id, text, 64);
    size_t n = 0;
    while ((text[n] >= u'0' && text[n] <= u'9') || text[n] == u'-') ++n;
    // For "1x" the scan stops at 1, the box is rewritten as "1" and the caret put behind it, since
    // replacing the text would move it to the front. The rewriting can send EN_CHANGE and enter
    // this function again; that pass finds nothing to cut, so it ends there. Minus signs are kept
    // so that a negative number can be typed.
    if (text[n]) {
        text[n] = 0;
        SetText(dlg, id, text);
        SendDlgItemMessageW(dlg, id, EM_SETSEL, n, n);
    }
    const bool density = id == p.density.edit;
    const LONG low = density ? s->low : kContrastLow, high = density ? s->high : kContrastHigh;
    LONG value = 0;
    // A half-typed or out-of-range entry stays in the box without a message, while the settings
    // and the bar keep the last good value. With the range -1 to 1, typing 2 stores nothing;
    // ColourOk is where it is refused.
    if (!ReadNumber(dlg, id, &value) || value < low || value > high) return;
    if (density) SetDensity(o, p.stamp, static_cast<SHORT>(value));
    else o->nCPE_CP_Contrast = static_cast<SHORT>(value);
    if (HWND bar = GetDlgItem(dlg, density ? p.density.bar : p.contrast.bar)) SendMessageW(bar, TBM_SETPOS, TRUE, value);
}

// Finds which row the scrolled control belongs to by comparing window handles; other senders are
// ignored. The contrast bar is compared only if the popup has one.
void ColourSlid(HWND dlg, ColourState* s, HWND bar) {
    const ColourPopup& p = *s->popup;
    const SliderRow* row = bar == GetDlgItem(dlg, p.density.bar)                    ? &p.density
                           : p.contrast.bar && bar == GetDlgItem(dlg, p.contrast.bar) ? &p.contrast
                                                                                    : nullptr;
    if (!row) return;
    const LONG pos = static_cast<LONG>(SendMessageW(bar, TBM_GETPOS, 0, 0));
    // Moving the up-down is what brings the new position into the number box. ColourEdited is then
    // given the box, not pos, so the stored value depends on the up-down having written its
    // position there.
    if (HWND spin = GetDlgItem(dlg, row->spin)) SendMessageW(spin, UDM_SETPOS32, 0, pos);
    ColourEdited(dlg, s, row->edit);
}

// Values are stored one by one as they pass, so a refused density leaves the new colour in the
// settings. The dialog stays open in that case, and Cancel still restores the copy taken at the
// start. Missing settings return true so that the dialog can close.
bool ColourOk(HWND dlg, ColourState* s) {
    const ColourPopup& p = *s->popup;
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return true;
    const OptionItem* colour = Selected(dlg, p.colourCombo);
    if (!colour) return FocusDlgItem(dlg, p.colourCombo), false;
    // Only the low byte of the row's value is the colour; a value of 0x0103 is stored as 3.
    SetColour(o, p.stamp, static_cast<SHORT>(colour->nValue & 0xFF));
    LONG value = 0;
    if (!ReadNumber(dlg, p.density.edit, &value) || value < s->low || value > s->high) {
        // The message names the limits in force. If its text does not exist no box is shown, but
        // the focus still goes to the number and the dialog still stays open.
        if (HasMessage(94)) MsgBoxById(dlg, 1, 2, 94, MB_OK | MB_ICONWARNING, s->low, s->high);
        return FocusDlgItem(dlg, p.density.edit), false;
    }
    SetDensity(o, p.stamp, static_cast<SHORT>(value));
    if (!p.contrast.bar) return true;
    if (!ReadNumber(dlg, p.contrast.edit, &value) || value < kContrastLow || value > kContrastHigh) {
        if (HasMessage(95)) MsgBoxById(dlg, 1, 2, 95, MB_OK | MB_ICONWARNING, kContrastLow, kContrastHigh);
        return FocusDlgItem(dlg, p.contrast.edit), false;
    }
    o->nCPE_CP_Contrast = static_cast<SHORT>(value);
    return true;
}

// Reads the defaults through the same stamp switch it writes with, so each popup resets only its
// own group; contrast is reset only where there is a row for it. The controls are refreshed even
// if no defaults were found.
void ColourDefault(HWND dlg, ColourState* s) {
    const ColourPopup& p = *s->popup;
    FocusDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEFAULT);
    OEMDEV* o = GetDocSettings(s->session);
    const OEMDEV* d = GetDefaultSettings(Model(), s->session);
    if (o && d) {
        SetColour(o, p.stamp, Colour(d, p.stamp));
        SetDensity(o, p.stamp, Density(d, p.stamp));
        if (p.contrast.bar) o->nCPE_CP_Contrast = d->nCPE_CP_Contrast;
    }
    ColourShow(dlg, s);
    ColourLocks(dlg, s);
}

// Shared procedure of the three colour popups. The description is kept by address in the window's
// state, so it must outlive the dialog, as the namespace constants do. Branches that can run
// before WM_INITDIALOG use the popup argument, because there is no state yet.
INT_PTR ColourProc(const ColourPopup& popup, HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(popup.id, dlg, message, wp, lp, &hooked)) return hooked;
    auto* s = StateOf<ColourState>(dlg);
    switch (message) {
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, popup.help) ? TRUE : FALSE;
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!m || static_cast<int>(m->CtlID) != popup.colourCombo) return FALSE;
            // Leaves two pixels above and below the 16-pixel swatch that DrawCopyColorItem draws.
            m->itemHeight = 20;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            if (static_cast<int>(item->CtlID) == popup.colourCombo) {
                if (popup.stamp) DrawColourOption(item, false);
                else DrawCopyColorItem(item);
                return TRUE;
            }
            if (popup.id == 216 && (item->CtlID == IDC_PROTECT_OVERLAY_POPUPS_BUTTON_3213 || item->CtlID == IDC_PROTECT_OVERLAY_POPUPS_BUTTON_3221)) {
                ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
                return TRUE;
            }
            return FALSE;
        }
        case WM_INITDIALOG:
            s = Adopt<ColourState>(dlg, lp);
            // Must come before ColourStart: setting up the number boxes can send EN_CHANGE back
            // into this procedure, and ColourEdited reads the description through the state.
            s->popup = &popup;
            ColourStart(dlg, s);
            return TRUE;
        case WM_HSCROLL:
            // The sender's handle is in lp, and it is zero when the message comes from a window's
            // own scroll bar instead of a control.
            if (s && lp) ColourSlid(dlg, s, reinterpret_cast<HWND>(lp));
            return TRUE;
        case WM_COMMAND:
            if (!s) return FALSE;
            // The edit boxes are handled before the switch because their ids differ between popups
            // and cannot be case labels. The bar test keeps a control with id 0 from being taken
            // for a contrast box where there is none.
            if (HIWORD(wp) == EN_CHANGE &&
                (LOWORD(wp) == popup.density.edit || (popup.contrast.bar && LOWORD(wp) == popup.contrast.edit))) {
                ColourEdited(dlg, s, LOWORD(wp));
                return TRUE;
            }
            switch (wp) {
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (ColourOk(dlg, s)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    s->copy.Restore(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, BN_CLICKED): ColourDefault(dlg, s); return TRUE;
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, popup.helpTopic); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            // The tool tip's handle is held only in the state, so it has to be destroyed before
            // the state is released.
            if (s && s->tip) DestroyWindow(s->tip);
            Release<ColourState>(dlg);
            return FALSE;
    }
    return FALSE;
}

}  // namespace

INT_PTR CALLBACK CopyProtectColorDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    return ColourProc(kCopyProtectColour, dlg, message, wp, lp);
}
INT_PTR CALLBACK StampColorDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    return ColourProc(kStampColour, dlg, message, wp, lp);
}
INT_PTR CALLBACK CopyColorAdjustDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    return ColourProc(kCopySecurityColour, dlg, message, wp, lp);
}

// ==== Distribution number (183) ============================================================

namespace {

// The upper end is the largest number with eight digits, matching both the text limit of the box
// and the width of the padded format.
constexpr LONG kFirstNumber = 1, kLastNumber = 99999999;
// The number box and its up-down have the ids of the stamp popup's density controls. Ids need to
// differ only within one dialog, so code that looks them up must use this dialog's window.
const HelpPair kShareNumberHelp[] = {{IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER, 5950}, {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, 5950}, {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_SPIN, 5950}, {IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_RANGE, 5950},
                                     {IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER8_DIGIT_FIX, 5960}, {IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_REQUIRE_DIGIT, 5970}, {IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_PREVIEW, 5980}, {IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_PREVIEW_EDIT, 5980},
                                     {IDC_PROTECT_OVERLAY_POPUPS_PICTURE_1069, static_cast<DWORD>(-1)}, {IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, 9510}, {0, 0}};

struct ShareState {
    const void* session = nullptr;
    HWND tip = nullptr;
    OwnCopy copy;
};

// Builds the preview from the settings, not from the box, so it shows the number that is really
// stored, even while the box holds something unusable.
void SharePreview(HWND dlg, const OEMDEV* o) {
    WCHAR text[16] = {};
    FormatDistributionNumber(o->dwStartNumber, o->bDigit, text);
    SetText(dlg, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_PREVIEW_EDIT, text);
}

// The two format choices are one setting seen from both sides: bDigit 0 checks the eight-digit
// button and any other value the second one, so exactly one is checked. Number 7 with bDigit 0
// gives the preview 00000007.
void ShareShow(HWND dlg, const OEMDEV* o) {
    if (HWND spin = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_SPIN)) SendMessageW(spin, UDM_SETPOS32, 0, o->dwStartNumber);
    SetNumber(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, o->dwStartNumber);
    SetCheck(dlg, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER8_DIGIT_FIX, o->bDigit == 0);
    SetCheck(dlg, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_REQUIRE_DIGIT, o->bDigit != 0);
    SharePreview(dlg, o);
}

// The copy is taken before ShareShow fills the number box, since doing so can send EN_CHANGE and
// store a number. The up-down gets its base and range before its position is set.
void ShareStart(HWND dlg, ShareState* s) {
    ApplyTexts(dlg, FindDispTable("Dlg_DistributionNumEdit"));
    CreateStopIconToolTips(dlg);
    s->tip = CreateToolTipWnd(dlg);
    s->copy.Take(s->session);
    if (HWND e = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT)) SendMessageW(e, EM_SETLIMITTEXT, 8, 0);
    if (HWND spin = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_SPIN)) {
        if (SendMessageW(spin, UDM_GETBASE, 0, 0) != 10) SendMessageW(spin, UDM_SETBASE, 10, 0);
        // The 32-bit form is needed because 99999999 does not fit the 16-bit limits of
        // UDM_SETRANGE.
        SendMessageW(spin, UDM_SETRANGE32, kFirstNumber, kLastNumber);
    }
    FillRangeText(dlg, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_RANGE, kFirstNumber, kLastNumber);
    if (const OEMDEV* o = GetDocSettings(s->session)) ShareShow(dlg, o);
    if (!HasChangePermission(s->session)) Disable(dlg, {IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_SPIN, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_RANGE, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER8_DIGIT_FIX, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_REQUIRE_DIGIT, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_PREVIEW, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_PREVIEW_EDIT, IDC_PROTECT_OVERLAY_POPUPS_DEFAULT});
}

// The limits the message names: the model's range of the start number, else the fixed ones.
void ShareLimits(LONG* low, LONG* high) {
    // The limits are compared only after the query has succeeded. A failed query or a reversed
    // range, such as 10 to 1, replaces both values, so the message never mixes one limit from the
    // model with a fixed one.
    if (!GetSettingRange("CPE_StartNumber", low, high) || *low > *high) *low = kFirstNumber, *high = kLastNumber;
}

}  // namespace

INT_PTR CALLBACK ShareNumberDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(183, dlg, message, wp, lp, &hooked)) return hooked;
    auto* s = StateOf<ShareState>(dlg);
    // Fetched anew for each message. It is null until the state has been attached, which is why
    // WM_INITDIALOG does not use it and the commands test it.
    OEMDEV* o = s ? GetDocSettings(s->session) : nullptr;
    switch (message) {
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kShareNumberHelp) ? TRUE : FALSE;
        case WM_INITDIALOG:
            s = Adopt<ShareState>(dlg, lp);
            ShareStart(dlg, s);
            return TRUE;
        case WM_COMMAND:
            if (!s || !o) return FALSE;
            switch (wp) {
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, EN_CHANGE): {
                    LONG value = 0;
                    // Runs on each keystroke, so unusable input is passed over in silence. If 42
                    // is stored and the box is cleared or set to 0, the setting stays 42 and so
                    // does the preview, until a number from 1 to 99999999 is typed.
                    if (ReadDigits(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, &value) && value >= kFirstNumber && value <= kLastNumber) o->dwStartNumber = value;
                    SharePreview(dlg, o);
                    return TRUE;
                }
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER8_DIGIT_FIX, BN_CLICKED):
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_REQUIRE_DIGIT, BN_CLICKED):
                    // Either button leads here and only the first is read; as the two exclude each
                    // other, its state decides both.
                    o->bDigit = IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER8_DIGIT_FIX) ? 0 : 1;
                    SharePreview(dlg, o);
                    return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED): {
                    LONG value = 0;
                    // The check is made again because typing never reports an error: the box may
                    // hold something that was not stored. On refusal nothing is written, the focus
                    // returns to the box and the dialog stays open.
                    if (!ReadNumber(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, &value) || value < kFirstNumber || value > kLastNumber) {
                        LONG low = 0, high = 0;
                        ShareLimits(&low, &high);
                        MsgBoxById(dlg, 1, 2, 544, MB_OK | MB_ICONWARNING, low, high);
                        FocusDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT);
                        return TRUE;
                    }
                    o->dwStartNumber = value;
                    o->bDigit = IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER8_DIGIT_FIX) ? 0 : 1;
                    EndDialog(dlg, IDOK);
                    return TRUE;
                }
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    s->copy.Restore(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, BN_CLICKED): {
                    FocusDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEFAULT);
                    // The defaults are written to the live settings at once, and Cancel can still
                    // undo them from the copy. If there are none, ShareShow puts the stored number
                    // back into the box.
                    if (const OEMDEV* d = GetDefaultSettings(Model(), s->session)) {
                        o->dwStartNumber = d->dwStartNumber;
                        o->bDigit = d->bDigit;
                    }
                    ShareShow(dlg, o);
                    return TRUE;
                }
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 5940); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            if (s && s->tip) DestroyWindow(s->tip);
            Release<ShareState>(dlg);
            return FALSE;
    }
    return FALSE;
}
