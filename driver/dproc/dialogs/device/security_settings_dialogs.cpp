// The printer-wide switches of the print-time popups, from the Setting page: Secure Print Setting
// (3490: secure print forced, the user setting popup at print time, ID alone or ID and password) and
// User Authentication Settings (3467: verify before printing, the popup at print time, the locks of
// user name and password). Both edit the sheet's DEVOPTION; Cancel gives back the kept values.
#include "dialogs/device/security_settings_dialogs.h"

#include <cstring>

#include "constraints/constraint_engine.h"
#include "device_options.h"
#include "dialogs/device/popup_layout.h"
#include "devoption.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/prsht.h"
#include "win/user.h"
#include "ids/websvc_popups_ids.h"

namespace {

// Help topics by control for dialog 3490. The {0, 0} pair must stay last: the table is handed over
// as a bare pointer with no count.
const HelpPair kHelp3490[] = {{IDC_WEBSVC_POPUPS_FIX_SECURE_PRINT, 8087},
                              {IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG, 8088},
                              {IDC_WEBSVC_POPUPS_SECURE_PRINT_MODE_CHOICE, 8211},
                              {IDC_WEBSVC_POPUPS_SECURE_PRINT_MODE_ID, 8212},
                              {IDC_WEBSVC_POPUPS_SECURE_PRINT_MODE_FULL, 8213},
                              {IDC_WEBSVC_POPUPS_DEFAULT, 9510},
                              {IDC_WEBSVC_POPUPS_HINT_LAMP, DWORD(-1)},
                              {IDC_WEBSVC_POPUPS_HINT_TEXT, DWORD(-1)},
                              {IDC_WEBSVC_POPUPS_SEPARATOR, DWORD(-1)},
                              {IDC_WEBSVC_POPUPS_SECURE_PRINT_SEPARATOR, DWORD(-1)},
                              {0, 0}};
const HelpPair kHelp3467[] = {{IDC_WEBSVC_POPUPS_AUTHENTIC_AT_PRINT, 8304},
                              {IDC_WEBSVC_POPUPS_AUTHENTIC_PERMISSION, 8305},
                              {IDC_WEBSVC_POPUPS_VERIFY_AUTHENTIC, 8082},
                              {IDC_WEBSVC_POPUPS_POPUP_AUTHENTIC_DLG, 8084},
                              {IDC_WEBSVC_POPUPS_CHK_FIX_USER_NAME, 8302},
                              {IDC_WEBSVC_POPUPS_CHK_FIX_PASSWORD, 8303},
                              {IDC_WEBSVC_POPUPS_DEFAULT, 9510},
                              {IDC_WEBSVC_POPUPS_HINT_LAMP, DWORD(-1)},
                              {IDC_WEBSVC_POPUPS_HINT_TEXT, DWORD(-1)},
                              {IDC_WEBSVC_POPUPS_SEPARATOR, DWORD(-1)},
                              {IDC_WEBSVC_POPUPS_SECURE_PRINT_SEPARATOR, DWORD(-1)},
                              {0, 0}};

// One check box and the DEVOPTION switch it sets.
struct Switch {
    // The check box's control id, which doubles as the item id given to the constraint engine in
    // OnSwitch.
    int id;
    SHORT DEVOPTION::*field;
};
// CommandSecure picks these by index, 0 for the fixed secure print and 1 for the popup, so the
// order matters.
const Switch kSecureSwitches[] = {{IDC_WEBSVC_POPUPS_FIX_SECURE_PRINT, &DEVOPTION::nFixSecurePrint},
                                  {IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG, &DEVOPTION::nPopupUserSettingDlg}};
// InitAuth and CommandAuth pair entry i with g_kept[i] and loop to a literal 4. A fifth switch
// would need a larger g_kept and new bounds in both loops.
const Switch kAuthSwitches[] = {{IDC_WEBSVC_POPUPS_VERIFY_AUTHENTIC, &DEVOPTION::nVerifyAuthentic},
                                {IDC_WEBSVC_POPUPS_POPUP_AUTHENTIC_DLG, &DEVOPTION::nPopupAuthenticDlg},
                                {IDC_WEBSVC_POPUPS_CHK_FIX_USER_NAME, &DEVOPTION::nChkFixUserName},
                                {IDC_WEBSVC_POPUPS_CHK_FIX_PASSWORD, &DEVOPTION::nChkFixPassword}};

// The values kept for Cancel (process-wide: one such dialog is open at a time).
SHORT g_kept[4] = {};
// Tip window of the open dialog: set by Open, passed to the constraint calls and cleared by
// Finish.
HWND g_tip = nullptr;

const ModelData* Model() { return ProcModel(); }

// True when the printer's own settings lock the feature. Without a printer handle, or when the
// settings cannot be read, the feature counts as free.
bool Fixed(SheetPage* session, const char* feature) {
    FixSetting fix;
    const HANDLE printer = GetSessionPrinter(session);
    return printer && ReadFixSetting(printer, &fix) && IsFixedFeature(&fix, feature);
}

// Asks the constraint table whether this control is barred in the given dialog.
bool Restricted(WORD dialog, int id) { return IsControlRestricted(dialog, id, ConstraintFeatureTable()) != 0; }

// Opening steps common to both dialogs. The page parameter goes into DWLP_USER first, because
// later messages carry no parameter and look the page up from the window. The common item texts
// are applied before the dialog's own table.
void Open(HWND dlg, LPARAM lp, const char* table) {
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
    ReplaceDlgDispString(dlg, FindDispTable(table));
    g_tip = popupkit::StartTips(dlg);
}

// A check box clicked: the switch takes it unless the constraint engine refuses; the sheet learns of
// a change.
void OnSwitch(HWND dlg, SheetPage* session, WORD dialog, const Switch& s) {
    // Without settings the click is dropped, since there is no field to change.
    DEVOPTION* d = GetDevOption(session);
    if (!d) return;
    // The member pointer is resolved to an address inside the live DEVOPTION, so the change goes
    // straight into the sheet's settings and not into a copy.
    const Member box{&(d->*s.field), sizeof(SHORT)};
    // The callback draws the box from the field and not from the click, so once it has run the box
    // shows what is really stored.
    const ChangeOutcome out = ChangeValue(PopupRoad(dlg, session, g_tip, static_cast<WORD>(s.id), dialog, TRUE), box,
                                          IsChecked(dlg, s.id) ? 1 : 0,
                                          [&s, box](HWND w, SheetPage*) { SetCheck(w, s.id, ReadMember(box) != 0); });
    // PSM_CHANGED goes out just for a real change, so a click that left the value alone does not
    // mark the sheet as modified.
    if (out.changed) SendMessageW(GetParent(dlg), PSM_CHANGED, reinterpret_cast<WPARAM>(dlg), 0);
}

// Ends the dialog with the given code. The returned 1 serves as the dialog procedure's answer, so
// callers can write "return Finish(...)", also from WM_INITDIALOG when the settings are missing.
INT_PTR Finish(HWND dlg, UINT code) {
    g_tip = nullptr;
    EndDialog(dlg, code);
    return 1;
}

// ---- Secure Print Setting ------------------------------------------------------------------------

void EnableSecure(HWND dlg, SheetPage* session) {
    // Sets the enabled state from three sources: what the model offers, what the constraint table
    // bars and what the printer settings fix. It runs at opening and again after each handled
    // click that leaves the dialog open, because a changed value can alter the answer.
    const ModelData* m = Model();
    const DEVOPTION* d = GetDevOption(session);
    if (!m || !d) return;
    EnableIfVisible(dlg, IDC_WEBSVC_POPUPS_FIX_SECURE_PRINT,
                    m->FixSecurePrint && !Restricted(3490, IDC_WEBSVC_POPUPS_FIX_SECURE_PRINT) &&
                        !Fixed(session, "FixSecurePrint"));
    // Before NT 6 a printer connection that spools EMF cannot show the popup at print time.
    const HANDLE printer = GetSessionPrinter(session);
    // All five conditions must hold. For example, with nEMFSpool at 0, or with a local printer,
    // the result is false and the popup switch stays available if the model and constraints allow
    // it.
    const bool emfConnection =
        m->EMFSpool && d->nEMFSpool && !IsVistaOrLater() && printer && IsPrinterConnection(printer);
    EnableIfVisible(
        dlg, IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG,
        m->PopupUserSettingDlg && !Restricted(3490, IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG) && !emfConnection);
    // The caption and both radio buttons go together: a fixed mode disables all three, so the
    // choice stays readable but cannot be changed.
    const bool mode = m->SecurePrintModeChoice && !Fixed(session, "SecurePrintModeChoice");
    for (int id : {IDC_WEBSVC_POPUPS_SECURE_PRINT_MODE_CHOICE, IDC_WEBSVC_POPUPS_SECURE_PRINT_MODE_ID,
                   IDC_WEBSVC_POPUPS_SECURE_PRINT_MODE_FULL})
        EnableIfVisible(dlg, id, mode);
}

// Draws the four buttons from the settings. The mode is split over two radio buttons: 0 checks ID
// alone, and any other value checks ID and password, so one of the two is always checked.
void ShowSecure(HWND dlg, const DEVOPTION* d) {
    SetCheck(dlg, IDC_WEBSVC_POPUPS_FIX_SECURE_PRINT, d->nFixSecurePrint != 0);
    SetCheck(dlg, IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG, d->nPopupUserSettingDlg != 0);
    SetCheck(dlg, IDC_WEBSVC_POPUPS_SECURE_PRINT_MODE_ID, d->nSecurePrintModeChoice == 0);
    SetCheck(dlg, IDC_WEBSVC_POPUPS_SECURE_PRINT_MODE_FULL, d->nSecurePrintModeChoice != 0);
}

// Order matters here: the old values are kept before anything can change them, rows are hidden and
// closed up before the values are shown, and enabling comes last because it depends on which
// controls are shown.
INT_PTR InitSecure(HWND dlg, LPARAM lp) {
    SheetPage* session = PageOf(lp);
    DEVOPTION* d = GetDevOption(session);
    const ModelData* m = Model();
    // Ends before anything was kept or opened, so there is nothing to undo.
    if (!d || !m) return Finish(dlg, IDCANCEL);
    // Slots 0 to 2 are read back by the same numbers in the Cancel branch of CommandSecure; the
    // fourth slot is used by the other dialog alone.
    g_kept[0] = d->nFixSecurePrint;
    g_kept[1] = d->nPopupUserSettingDlg;
    g_kept[2] = d->nSecurePrintModeChoice;
    Open(dlg, lp, "Dlg_SecurePrintSetting");
    for (int id : {IDC_WEBSVC_POPUPS_FIX_SECURE_PRINT, IDC_WEBSVC_POPUPS_FIX_SECURE_PRINT_ICON})
        ShowDlgItem(dlg, id, m->FixSecurePrint != 0);
    if (!m->FixSecurePrint) {
        // Everything below the missing first row, ended by 0. A control added to the template
        // under that row must be listed here too, or it stays behind while its neighbours move up.
        const int below[] = {IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG,
                             IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG_ICON,
                             IDC_WEBSVC_POPUPS_SECURE_PRINT_MODE_CHOICE,
                             IDC_WEBSVC_POPUPS_SECURE_PRINT_MODE_ID,
                             IDC_WEBSVC_POPUPS_SECURE_PRINT_MODE_FULL,
                             IDC_WEBSVC_POPUPS_SEPARATOR,
                             IDC_WEBSVC_POPUPS_HINT_LAMP,
                             IDC_WEBSVC_POPUPS_HINT_TEXT,
                             IDC_WEBSVC_POPUPS_SECURE_PRINT_SEPARATOR,
                             IDOK,
                             IDCANCEL,
                             IDC_WEBSVC_POPUPS_DEFAULT,
                             9,
                             0};
        // The gap is the distance between the tops of the two rows, and both are measured before
        // any control moves. With tops at 20 and 44, dy is 24: the listed controls rise by 24
        // pixels and the dialog gets 24 pixels shorter.
        CloseGap(dlg, below,
                 ControlTop(dlg, IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG) -
                     ControlTop(dlg, IDC_WEBSVC_POPUPS_FIX_SECURE_PRINT));
    }
    // This row and the mode group are just hidden when the model lacks them; the controls around
    // them keep their places.
    for (int id : {IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG, IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG_ICON})
        ShowDlgItem(dlg, id, m->PopupUserSettingDlg != 0);
    for (int id : {IDC_WEBSVC_POPUPS_SECURE_PRINT_MODE_CHOICE, IDC_WEBSVC_POPUPS_SECURE_PRINT_MODE_ID,
                   IDC_WEBSVC_POPUPS_SECURE_PRINT_MODE_FULL})
        ShowDlgItem(dlg, id, m->SecurePrintModeChoice != 0);
    ShowSecure(dlg, d);
    // Constraints run once the boxes show the stored values, and the hint text follows them.
    DoConstraintsCore(FALSE, dlg, g_tip, 0, -1, nullptr, 0);
    ShowHintText(dlg, session, 3490, TRUE);
    EnableSecure(dlg, session);
    return TRUE;
}

// Check box clicks go into the settings at once, while the mode radio buttons have no case here
// and are read at OK. Returning 0 leaves a command to default handling.
INT_PTR CommandSecure(HWND dlg, WPARAM wp) {
    SheetPage* session = PageOf(dlg);
    DEVOPTION* d = GetDevOption(session);
    // Enter and Esc arrive as IDOK and IDCANCEL with a high word of 0, which equals BN_CLICKED, so
    // they pass this test like real clicks.
    if (!d || HIWORD(wp) != BN_CLICKED) return 0;
    switch (LOWORD(wp)) {
        case IDC_WEBSVC_POPUPS_FIX_SECURE_PRINT: OnSwitch(dlg, session, 3490, kSecureSwitches[0]); break;
        case IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG: OnSwitch(dlg, session, 3490, kSecureSwitches[1]); break;
        case IDOK:
            // All values are read again from the buttons, hidden ones included. ShowSecure filled
            // those from the settings, so they give back the same state, reduced to 0 or 1: a
            // stored 2 would come back as 1.
            d->nFixSecurePrint = IsChecked(dlg, IDC_WEBSVC_POPUPS_FIX_SECURE_PRINT) ? 1 : 0;
            d->nPopupUserSettingDlg = IsChecked(dlg, IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG) ? 1 : 0;
            d->nSecurePrintModeChoice = IsChecked(dlg, IDC_WEBSVC_POPUPS_SECURE_PRINT_MODE_FULL) ? 1 : 0;
            return Finish(dlg, IDOK);
        case IDCANCEL:
            // Needed because OnSwitch and the Default button have already written to the live
            // settings.
            d->nFixSecurePrint = g_kept[0];
            d->nPopupUserSettingDlg = g_kept[1];
            d->nSecurePrintModeChoice = g_kept[2];
            return Finish(dlg, IDCANCEL);
        case IDC_WEBSVC_POPUPS_DEFAULT: {
            const DEVOPTION* def = ReadDefaultDevOption(session);
            // Without readable defaults the button does nothing, but the click still counts as
            // handled.
            if (!def) return 1;
            // Values the printer settings fix are left alone, so Default cannot get round a lock.
            // The popup switch has no such lock and always takes the default.
            d->nPopupUserSettingDlg = def->nPopupUserSettingDlg;
            if (!Fixed(session, "FixSecurePrint")) d->nFixSecurePrint = def->nFixSecurePrint;
            if (!Fixed(session, "SecurePrintModeChoice")) d->nSecurePrintModeChoice = def->nSecurePrintModeChoice;
            ShowSecure(dlg, d);
            DoConstraintsCore(FALSE, dlg, g_tip, 0, -1, nullptr, 0);
            ShowHintText(dlg, session, 3490, TRUE);
            break;
        }
        case 9: ShowDriverHelp(dlg, HELP_CONTEXT, 8210); return 1;
        default: return 0;
    }
    // Reached after a switch click and after Default; the other branches have returned by now.
    EnableSecure(dlg, session);
    return 1;
}

// ---- User Authentication Settings ------------------------------------------------------------------

void EnableAuth(HWND dlg, SheetPage* session) {
    // Only the user name and password locks depend on the printer settings. The other controls are
    // enabled whenever they are shown.
    for (int id : {IDC_WEBSVC_POPUPS_VERIFY_AUTHENTIC, IDC_WEBSVC_POPUPS_POPUP_AUTHENTIC_DLG,
                   IDC_WEBSVC_POPUPS_AUTHENTIC_PERMISSION})
        EnableIfVisible(dlg, id, TRUE);
    EnableIfVisible(dlg, IDC_WEBSVC_POPUPS_CHK_FIX_USER_NAME, !Fixed(session, "ChkFixUserName"));
    EnableIfVisible(dlg, IDC_WEBSVC_POPUPS_CHK_FIX_PASSWORD, !Fixed(session, "ChkFixPassword"));
}

void ShowAuth(HWND dlg, const DEVOPTION* d) {
    // Driven by the switch table, so a box and its field cannot get out of step.
    for (const Switch& s : kAuthSwitches) SetCheck(dlg, s.id, d->*s.field != 0);
}

// Same order as InitSecure: keep, open, hide, show the values, apply constraints, enable. No rows
// are closed up here, so hidden controls leave their space empty.
INT_PTR InitAuth(HWND dlg, LPARAM lp) {
    SheetPage* session = PageOf(lp);
    DEVOPTION* d = GetDevOption(session);
    const ModelData* m = Model();
    if (!d || !m) return Finish(dlg, IDCANCEL);
    // Keeps all four fields in table order, including those whose controls are about to be hidden,
    // so that Cancel can restore the whole set.
    for (int i = 0; i < 4; ++i) g_kept[i] = d->*kAuthSwitches[i].field;
    Open(dlg, lp, "Dlg_AuthenticSetting");
    if (!m->VerifyAuthentic)
        for (int id : {IDC_WEBSVC_POPUPS_VERIFY_AUTHENTIC, IDC_WEBSVC_POPUPS_VERIFY_AUTHENTIC_ICON})
            ShowDlgItem(dlg, id, FALSE);
    // One model flag decides for the whole group: the caption and both lock boxes appear or vanish
    // together.
    for (int id : {IDC_WEBSVC_POPUPS_AUTHENTIC_PERMISSION, IDC_WEBSVC_POPUPS_CHK_FIX_USER_NAME_ICON,
                   IDC_WEBSVC_POPUPS_CHK_FIX_USER_NAME, IDC_WEBSVC_POPUPS_CHK_FIX_PASSWORD})
        ShowDlgItem(dlg, id, m->FixUserNamePassword != 0);
    ShowAuth(dlg, d);
    DoConstraintsCore(FALSE, dlg, g_tip, 0, -1, nullptr, 0);
    ShowHintText(dlg, session, 3467, TRUE);
    EnableAuth(dlg, session);
    return TRUE;
}

INT_PTR CommandAuth(HWND dlg, WPARAM wp) {
    SheetPage* session = PageOf(dlg);
    DEVOPTION* d = GetDevOption(session);
    if (!d || HIWORD(wp) != BN_CLICKED) return 0;
    const int id = LOWORD(wp);
    // The switches are looked up in the table first, so the switch statement below has just the
    // buttons left to handle.
    for (const Switch& s : kAuthSwitches)
        if (s.id == id) {
            OnSwitch(dlg, session, 3467, s);
            EnableAuth(dlg, session);
            return 1;
        }
    switch (id) {
        case IDOK:
            // Hidden boxes are read as well. They still carry the state ShowAuth gave them, so a
            // feature the model lacks keeps its value.
            for (const Switch& s : kAuthSwitches) d->*s.field = IsChecked(dlg, s.id) ? 1 : 0;
            return Finish(dlg, IDOK);
        case IDCANCEL:
            for (int i = 0; i < 4; ++i) d->*kAuthSwitches[i].field = g_kept[i];
            return Finish(dlg, IDCANCEL);
        case IDC_WEBSVC_POPUPS_DEFAULT: {
            const DEVOPTION* def = ReadDefaultDevOption(session);
            if (!def) return 1;
            d->nVerifyAuthentic = def->nVerifyAuthentic;
            d->nPopupAuthenticDlg = def->nPopupAuthenticDlg;
            // The two locks take their defaults only where the printer settings leave them free,
            // matching what EnableAuth lets the user click.
            if (!Fixed(session, "ChkFixUserName")) d->nChkFixUserName = def->nChkFixUserName;
            if (!Fixed(session, "ChkFixPassword")) d->nChkFixPassword = def->nChkFixPassword;
            ShowAuth(dlg, d);
            DoConstraintsCore(FALSE, dlg, g_tip, 0, -1, nullptr, 0);
            ShowHintText(dlg, session, 3467, TRUE);
            EnableAuth(dlg, session);
            return 1;
        }
        case 9: ShowDriverHelp(dlg, HELP_CONTEXT, 8301); return 1;
        default: return 0;
    }
}

// Paints owner-drawn items for both dialogs: the hint lamp has its own bitmap, and any other item
// is treated as a stop or information mark.
INT_PTR Draw(HWND dlg, LPARAM lp) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    if (!item) return 0;
    if (item->CtlID == IDC_WEBSVC_POPUPS_HINT_LAMP) return DrawBitmapItem(item), 1;
    ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
    return 1;
}

}  // namespace

INT_PTR CALLBACK SecurePrintSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    // The hook comes before the switch, so it can take over any message, WM_INITDIALOG included;
    // InitSecure then does not run.
    if (OfferPopupToHook(3490, dlg, message, wp, lp, &answer)) return answer;
    switch (message) {
        case WM_INITDIALOG: return InitSecure(dlg, lp);
        case WM_COMMAND: return CommandSecure(dlg, wp);
        case WM_DRAWITEM: return Draw(dlg, lp);
        // Whatever is neither a help request nor handled above returns 0, which leaves it to the
        // system's default dialog handling.
        default: return AnswerHelpMessage(message, wp, lp, kHelp3490) ? 1 : 0;
    }
}

// Works like SecurePrintSettingDlgProc, with the handlers and help table of dialog 3467.
INT_PTR CALLBACK UserAuthSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    if (OfferPopupToHook(3467, dlg, message, wp, lp, &answer)) return answer;
    switch (message) {
        case WM_INITDIALOG: return InitAuth(dlg, lp);
        case WM_COMMAND: return CommandAuth(dlg, wp);
        case WM_DRAWITEM: return Draw(dlg, lp);
        default: return AnswerHelpMessage(message, wp, lp, kHelp3467) ? 1 : 0;
    }
}
