// Driver copy protect (3270), opened by the Stamp/Composition page; it keeps the sheet's saved copy
// for Cancel.
#include "dialogs/stamps/copy_protect_sub_dialogs.h"

#include <cstring>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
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
#include "texts/message_ids.h"

using namespace stampkit;

// ==== Driver copy protect (3270) ===========================================================

namespace {

using popupkit::Model;

// Edits the copy-protect settings of the sheet directly while the dialog is open, adding the
// custom text, the TrueType face list and the pattern pictures to what the two shared tab
// procedures do for the other controls. WM_INITDIALOG records the window and its session in
// g_driver, and commands are answered only while the handle matches, until WM_DESTROY clears it.
// DriverStart takes the session copy before it fills its controls, so that Cancel can put the old
// settings back. The text and the face reach the settings on OK or through the default button, and
// OK is refused while the custom row is chosen with no text.
constexpr LONG kCustomString = 100;

// A label and its list carry the same topic, so help is the same on either one. The table is
// passed without a length, so the zero pair has to stay last.
const HelpPair kDriverHelp[] = {{IDC_PROTECT_OVERLAY_POPUPS_CPDE_EFFECT, 5831},
                                {IDC_PROTECT_OVERLAY_POPUPS_CPDE_EFFECT_LIST, 5831},
                                {IDC_PROTECT_OVERLAY_POPUPS_CPDE_PLACEMENT, 5832},
                                {IDC_PROTECT_OVERLAY_POPUPS_CPDE_PLACEMENT_LIST, 5832},
                                {IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN, 5833},
                                {IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN_LIST, 5833},
                                {IDC_PROTECT_OVERLAY_POPUPS_CPDE_COLOR, 5834},
                                {IDC_PROTECT_OVERLAY_POPUPS_CPDE_COLOR_LIST, 5834},
                                {IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING, 5835},
                                {IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST, 5835},
                                {IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_EDIT, 5835},
                                {IDC_PROTECT_OVERLAY_POPUPS_CPDE_FONT, 5836},
                                {IDC_PROTECT_OVERLAY_POPUPS_CPDE_FONT_LIST, 5836},
                                {IDC_PROTECT_OVERLAY_POPUPS_CPDE_TEXT_SIZE, 5837},
                                {IDC_PROTECT_OVERLAY_POPUPS_CPDE_TEXT_SIZE_LIST, 5837},
                                {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE, 5838},
                                {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST, 5838},
                                {IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, 9510},
                                {0, 0}};

// The pages that share this window keep their own state behind it, so this dialog keeps its one
// instance's session here.
struct DriverState {
    // Null while no dialog is open; the procedure compares it with the window of each message.
    HWND dlg = nullptr;
    // Borrowed from the start parameter; nothing here frees it.
    SheetPage* session = nullptr;
};
DriverState g_driver;

// Goes by the row's value and not its position, so reordering the list does no harm. With no row
// selected the answer is false.
bool CustomStringChosen(HWND dlg) {
    const OptionItem* r = Selected(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST);
    return r && r->nValue == kCustomString;
}

// Run at the start, after a new choice in the string list and after the defaults, so that the edit
// box follows the selected row.
void EnableCustomText(HWND dlg) {
    EnableIfVisible(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_EDIT, CustomStringChosen(dlg));
}

// The installed TrueType faces, in the order the enumeration gives them.
void FillFaces(HWND dlg) {
    HWND c = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_FONT_LIST);
    if (!c) return;
    // Emptied first, so that a second fill would not list the faces twice.
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    FontNameList faces;
    // Without a device context the list simply stays empty.
    if (HDC dc = GetDC(dlg)) {
        LOGFONTW want{};
        // The default character set with an empty face name asks for the faces of every character
        // set.
        want.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExW(dc, &want, EnumTrueTypeFaceProc, reinterpret_cast<LPARAM>(&faces), 0);
        ReleaseDC(dlg, dc);
    }
    for (const FontNameNode* n = faces.First(); n; n = n->pNext)
        SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n->font.lfFaceName));
}

// Selects the first row whose text equals the stored face name, so the list has to be filled
// before this is called.
void SelectFace(HWND dlg, const OEMDEV* o) {
    HWND c = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_FONT_LIST);
    if (!c || !o) return;
    WCHAR face[32] = {};
    // The field is copied whole and ended by hand, so a stored name that fills all 32 characters
    // still ends inside the buffer.
    std::memcpy(face, o->szCPFontName, sizeof face);
    face[31] = 0;
    const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
    LRESULT chosen = -1;
    for (LRESULT i = 0; i < n && chosen < 0; ++i) {
        WCHAR text[LF_FACESIZE + 1] = {};
        // The buffer has room for 32 characters and the terminator; a longer row would overrun it
        // and is passed over.
        if (SendMessageW(c, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) > LF_FACESIZE) continue;
        SendMessageW(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        if (lstrcmpW(text, face) == 0) chosen = i;
    }
    // Still -1 when no row matches, which clears the selection. StoreTextAndFace then finds no row
    // and leaves the stored name as it was, so a face that is not installed survives OK.
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

// The settings must not be null; both callers check that first.
void ShowCustomText(HWND dlg, const OEMDEV* o) {
    WCHAR text[32] = {};
    std::memcpy(text, o->szCPText, sizeof text);
    text[31] = 0;
    SetText(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_EDIT, text);
}

// The custom text and the face as the boxes hold them, each at most 31 characters.
void StoreTextAndFace(HWND dlg, OEMDEV* o, const WCHAR* text) {
    // Zero-filled and copied at full size, so that nothing of a longer earlier text stays behind
    // the new terminator.
    WCHAR field[32] = {};
    lstrcpynW(field, text, 32);
    std::memcpy(o->szCPText, field, sizeof field);
    HWND c = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_FONT_LIST);
    const LRESULT at = c ? SendMessageW(c, CB_GETCURSEL, 0, 0) : -1;
    // With no face selected, or a row too long for the buffer, the stored face name is kept.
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
    // The item data is the row itself. An empty combo box reports item -1, and CB_ERR as data is
    // no pointer either, so both count as no row.
    const OptionItem* r =
        item->itemID != static_cast<UINT>(-1) && item->itemData && item->itemData != static_cast<ULONG_PTR>(CB_ERR)
            ? reinterpret_cast<const OptionItem*>(item->itemData)
            : nullptr;
    if (!r) {
        DrawItemFocus(item);
        return;
    }
    // The low word is the average character width of the system font, and half of it is the
    // margin. With a width of 8 the picture starts 4 pixels in and the text at 4 + 28 + 4 = 36.
    const int unit = LOWORD(GetDialogBaseUnits());
    const int left = item->rcItem.left + unit / 2;
    HMODULE lib = DDProcModule();
    const WORD id = PatternBitmapId(r->nValue);
    HBITMAP picture = lib ? LoadBitmapW(lib, MAKEINTRESOURCEW(id)) : nullptr;
    // When the library has no bitmap under the first number, the one ten lower is tried. If that
    // fails too, the text is still drawn at the same indent.
    if (!picture && lib) picture = LoadBitmapW(lib, MAKEINTRESOURCEW(id - 10));
    if (picture) {
        BITMAP info{};
        GetObjectW(picture, sizeof info, &info);
        // The source is a square from the top left corner, as long as the shorter edge but at most
        // 84: a 120 by 90 bitmap gives 84, a 60 by 40 one gives 40.
        int side = info.bmWidth < info.bmHeight ? info.bmWidth : info.bmHeight;
        if (side > 84) side = 84;
        const int top = item->rcItem.top + (item->rcItem.bottom - item->rcItem.top - 28) / 2;
        if (HDC mem = CreateCompatibleDC(item->hDC)) {
            HGDIOBJ was = SelectObject(mem, picture);
            // These colours count for a monochrome bitmap: StretchBlt paints its 0 bits in the
            // text colour, here grey, and its 1 bits in the background colour, here white.
            const COLORREF text = SetTextColor(item->hDC, RGB(128, 128, 128));
            const COLORREF back = SetBkColor(item->hDC, RGB(255, 255, 255));
            StretchBlt(item->hDC, left, top, 28, 28, mem, 0, 0, side, side, SRCCOPY);
            SetTextColor(item->hDC, text);
            SetBkColor(item->hDC, back);
            // A bitmap cannot be deleted while it is selected into a device context, so the old
            // one goes back before the picture is deleted below.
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
    // DT_NOPREFIX keeps an ampersand in the row's text from turning into an underline.
    DrawTextW(item->hDC, r->szText, -1, &at, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(item->hDC, colour);
    SetBkMode(item->hDC, mode);
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
}

void DriverStart(HWND dlg, DriverState* s) {
    ApplyTexts(dlg, FindDispTable("Dlg_CopyProtectDrvEdit"));
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    // Taken before the controls are filled; this is the state that Cancel returns to.
    TakeSessionCopy(s->session);
    ShowCustomText(dlg, o);
    EnableCustomText(dlg);
    FillFaces(dlg);
    SelectFace(dlg, o);
    const TextBoxRule* rule = GetTextBoxRule(IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_EDIT);
    const LONG limit = rule && rule->nMaxLength > 0 ? rule->nMaxLength : 128;
    if (HWND e = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_EDIT))
        SendMessageW(e, EM_SETLIMITTEXT, static_cast<WPARAM>(limit), 0);
}

// True means that the dialog may close, which includes the case of no settings to write to.
bool DriverOk(HWND dlg, SheetPage* session) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return true;
    WCHAR text[32] = {};
    GetDlgItemTextW(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_EDIT, text, 32);
    // An empty text is an error only while the custom row is chosen. With another row the box is
    // stored as it is, even when empty.
    if (!CustomStringChosen(dlg) || text[0]) {
        StoreTextAndFace(dlg, o, text);
        return true;
    }
    MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_TEXT_TO_PRINT_MISSING, 0, MB_OK | MB_ICONWARNING, 0, 0);
    FocusDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_EDIT);
    return false;
}

// Resets just the custom text and the face name, then shows them. The copy taken at the start is
// left alone, so Cancel still undoes this.
void DriverDefault(HWND dlg, SheetPage* session) {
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

INT_PTR CALLBACK CopyProtectDrvEditDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(3270, dlg, message, wp, lp, &hooked)) return hooked;
    // The result is ignored here and for the two page procedures below, so they see the message
    // but the switch decides the answer.
    ComboBehaviourProc(dlg, message, wp, lp);
    if (message == WM_HELP || message == WM_CONTEXTMENU)
        return AnswerHelpMessage(message, wp, lp, kDriverHelp) ? TRUE : FALSE;
    // The print-item and method pages own the controls that this template shares with them.
    CopyProtectItemTabProc(dlg, message, wp, lp);
    CopyProtectMethodTabProc(dlg, message, wp, lp);
    // Stays null until WM_INITDIALOG. WM_MEASUREITEM can arrive before that, which is why the two
    // drawing cases work without it.
    DriverState* s = g_driver.dlg == dlg ? &g_driver : nullptr;
    switch (message) {
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (m && m->CtlID == IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN_LIST) {
                // Leaves 2 pixels above and below the 28-pixel picture.
                m->itemHeight = 32;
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
            g_driver = {dlg, PageOf(lp)};
            s = &g_driver;
            DriverStart(dlg, s);
            return TRUE;
        case WM_COMMAND:
            if (!s) return FALSE;
            // The whole parameter is compared, control and notification code together, so other
            // notifications of the same controls fall through to FALSE.
            switch (wp) {
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST, CBN_SELENDOK):
                    EnableCustomText(dlg);
                    if (CustomStringChosen(dlg)) FocusDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_EDIT);
                    return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (DriverOk(dlg, s->session)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    // Restored before the dialog ends, because WM_DESTROY clears the state that
                    // holds the session.
                    RestoreSessionCopy(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, BN_CLICKED):
                    DriverDefault(dlg, s->session);
                    return TRUE;
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 5830); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            if (s) g_driver = {};
            return FALSE;
    }
    return FALSE;
}
