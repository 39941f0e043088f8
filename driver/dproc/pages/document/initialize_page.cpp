// The Initialize page and its three popups: the per-document identity the job ticket sends (user
// authentication with an anonymous or a recorded user, account track with a department or a
// four-digit access number, e-mail notification with its address). Passwords are kept only as the
// password cipher encodes them.
#include "pages/document/initialize_page.h"

#include <cstddef>
#include <cstring>

#include "dd_proc_exports.h"
#include "constraints/constraint_engine.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/preview/function_view.h"
#include "framework/preview/preview_pane.h"
#include "framework/text_rules.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/other_page.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "password_codec.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/message_compose.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "ids/page_frame_ids.h"
#include "ids/mytab_ids.h"
#include "ids/sheet_ids.h"
#include "ids/websvc_popups_ids.h"
#include "texts/message_ids.h"

namespace {

// Passed on the hint, change and preview calls, and also stored in kPage, so those places have to
// agree on one value.
constexpr WORD kHook = 161;
// Created by Init when the page stands alone. On My Tab, Init leaves this variable as it is, so
// code using it has to cope with null.
HWND g_toolTip = nullptr;
bool g_leaving = false;  // the page-leave check runs

// Pairs of control id and help topic, closed by a zero pair. By the WinHelp convention, -1 marks a
// control that has no help. A caption and its box share one topic: the department password label,
// edit box and range text all give 13050.
const HelpPair kHelp[] = {{IDC_PAGE_FRAME_PREVIEW_FRAME, DWORD(-1)},
                          {IDC_PAGE_FRAME_PREVIEW, DWORD(-1)},
                          {IDC_PAGE_FRAME_FUNCTION_VIEW, DWORD(-1)},
                          {IDC_WEBSVC_POPUPS_SEPARATOR, DWORD(-1)},
                          {IDC_MYTAB_GUIDE_DIVIDER, DWORD(-1)},
                          {IDC_MYTAB_PREVIEW_DIVIDER, DWORD(-1)},
                          {IDC_SHEET_HINT_LAMP, DWORD(-1)},
                          {IDC_SHEET_HINT_TEXT, DWORD(-1)},
                          {IDC_PAGE_FRAME_EASY_SET, 9570},
                          {IDC_PAGE_FRAME_EASY_SET_LIST, 9570},
                          {IDC_PAGE_FRAME_SAVE_EASY_SET, 9580},
                          {IDC_PAGE_FRAME_EDIT_EASY_SET, 9590},
                          {IDC_SHEET_USER_AUTHENTICATION, 13010},
                          {IDC_SHEET_USER_AUTHENTICATION_SETTING, 13020},
                          {IDC_SHEET_ACCOUNT_TRACK, 13030},
                          {IDC_SHEET_ACCOUNT_TRACK_SETTING, 13040},
                          {IDC_SHEET_DEPARTMENT_PASSWORD, 13050},
                          {IDC_SHEET_DEPARTMENT_PASSWORD_EDIT, 13050},
                          {IDC_SHEET_DEPARTMENT_PASSWORD_RANGE, 13050},
                          {IDC_SHEET_EMAIL_NOTIFY, 13060},
                          {IDC_SHEET_EMAIL_NOTIFICATION_SETTING, 13070},
                          {IDC_SHEET_DRIVER_VERSION, 13080},
                          {IDC_PAGE_FRAME_PRINTER_INFO_BT, 9520},
                          {IDC_PAGE_FRAME_VIEW_PRINTER, 11000},
                          {IDC_SHEET_DEFAULT, 9510},
                          {0, 0}};
// Controls that DisableWithoutPermission receives, ended by 0. A new input on the page belongs
// here too, otherwise the permission step never hears of it. Plain captions are left out.
const int kSettingsControls[] = {IDC_PAGE_FRAME_PREVIEW,
                                 IDC_PAGE_FRAME_FUNCTION_VIEW,
                                 IDC_PAGE_FRAME_VIEW_PRINTER,
                                 IDC_PAGE_FRAME_PRINTER_INFO_BT,
                                 IDC_PAGE_FRAME_EASY_SET_LIST,
                                 IDC_PAGE_FRAME_SAVE_EASY_SET,
                                 IDC_PAGE_FRAME_EDIT_EASY_SET,
                                 IDC_SHEET_USER_AUTHENTICATION,
                                 IDC_SHEET_USER_AUTHENTICATION_SETTING,
                                 IDC_SHEET_ACCOUNT_TRACK,
                                 IDC_SHEET_ACCOUNT_TRACK_SETTING,
                                 IDC_SHEET_DEPARTMENT_PASSWORD_EDIT,
                                 IDC_SHEET_EMAIL_NOTIFY,
                                 IDC_SHEET_EMAIL_NOTIFICATION_SETTING,
                                 IDC_SHEET_DRIVER_VERSION,
                                 IDC_SHEET_DEFAULT,
                                 0};

// May give null, so the handlers below test the result before they touch a field.
OEMDEV* Settings(SheetPage* param) { return GetDocSettings(param); }

// Works from the stored flags and not from the check boxes, so the settings must be up to date
// before the call. With bDeptAccountTrack at 0, for instance, both the account track button and
// the access number box are disabled.
void EnableStep(HWND page, SheetPage* param) {
    const OEMDEV* o = Settings(param);
    if (!o) return;
    EnableIfVisible(page, IDC_SHEET_USER_AUTHENTICATION_SETTING, o->bUserAuthentication != 0);
    EnableIfVisible(page, IDC_SHEET_ACCOUNT_TRACK_SETTING, o->bDeptAccountTrack != 0);
    EnableIfVisible(page, IDC_SHEET_DEPARTMENT_PASSWORD_EDIT, o->bDeptAccountTrack != 0);
    EnableIfVisible(page, IDC_SHEET_EMAIL_NOTIFICATION_SETTING, o->bEmailNotify != 0);
    UpdateDeviceLinkButton(page, param);
    // Has to come last: the lines above may enable a button again that the permission check keeps
    // locked.
    DisableWithoutPermission(page, param, kSettingsControls);
}

// Copies settings to controls, the reverse of what OnCheck and KillActive read. It also serves
// RunChange as the callback that redraws the boxes, so it must not write to the settings itself.
void ShowValues(HWND page, SheetPage* param) {
    const OEMDEV* o = Settings(param);
    if (!o) return;
    if (HasControl(page, IDC_SHEET_DEPARTMENT_PASSWORD_EDIT)) {
        WCHAR code[5] = {};
        // The field is a narrow string of at most four characters. The cast to BYTE stops a
        // character of 0x80 or above from being sign-extended into a 0xFFxx wide character. The
        // fifth element of code stays zero and ends the text.
        for (int i = 0; i < 4 && o->szInitializeCode[i]; ++i) code[i] = static_cast<BYTE>(o->szInitializeCode[i]);
        SetDlgItemTextW(page, IDC_SHEET_DEPARTMENT_PASSWORD_EDIT, code);
    }
    SetCheck(page, IDC_SHEET_USER_AUTHENTICATION, o->bUserAuthentication);
    SetCheck(page, IDC_SHEET_ACCOUNT_TRACK, o->bDeptAccountTrack);
    ShowEmailNotifyCheck(page, o);
}

// Reads 1875 into the access number; false (after the message) when the page is left with one that
// is not four digits from 0002 to 9999.
bool CheckAccessNumber(HWND page, SheetPage* param, bool leaving) {
    // Without settings or without the edit box there is nothing to judge, so the answer is true
    // and the page may be left.
    OEMDEV* o = Settings(param);
    if (!o || !HasControl(page, IDC_SHEET_DEPARTMENT_PASSWORD_EDIT)) return true;
    WCHAR typed[8] = {};
    // A count of 5 means four characters and the terminator, matching the edit limit that Init
    // sets.
    GetDlgItemTextW(page, IDC_SHEET_DEPARTMENT_PASSWORD_EDIT, typed, 5);
    CHAR code[8] = {};
    // Anything outside ASCII becomes '?', which IsValidAccessNumber refuses as a non-digit. The
    // rest of code stays zero, so a shorter number overwrites all of a longer one: after "1234",
    // typing "12" stores "12" followed by zeros.
    for (int i = 0; i < 4 && typed[i]; ++i) code[i] = typed[i] < 0x80 ? static_cast<CHAR>(typed[i]) : '?';
    std::memcpy(o->szInitializeCode, code, sizeof o->szInitializeCode);
    // The number is stored before it is judged. While the user types, a partial entry such as "12"
    // is accepted without a message, and an empty box is accepted even on leaving.
    if (!code[0] || !leaving) return true;
    if (IsValidAccessNumber(code)) return true;
    WCHAR text[640] = {}, second[300] = {};
    GetMessageStr(2, text, 300);
    GetMessageStr(246, second, 300);
    // The first text is the heading and the second follows it after a blank line; text has room
    // for both at 300 characters each.
    AppendMessagePart(text, 640, second, kMessageBlankLine);
    WCHAR caption[300] = {};
    GetMessageStr(1, caption, 300);
    MessageBoxW(page, text, caption, MB_ICONWARNING | MB_OK);
    return false;
}

// Shared by the three check boxes. The clicked id goes into the road record, but the read step
// takes over all three boxes, so the handler needs no branch per box.
INT_PTR OnCheck(HWND page, SheetPage* param, int id) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    // The road record carries the page, its tool tip and the clicked control, which RunChange
    // needs along with the two callbacks.
    ChangeRoad road{page, param, g_toolTip, static_cast<WORD>(id), kHook};
    auto read = [](HWND p, SheetPage* s) {
        OEMDEV* x = Settings(s);
        // A box that is absent from this window leaves its stored flag alone; without the test a
        // missing control could be taken for an unchecked one.
        if (HasControl(p, IDC_SHEET_USER_AUTHENTICATION))
            x->bUserAuthentication = IsChecked(p, IDC_SHEET_USER_AUTHENTICATION) ? 1 : 0;
        if (HasControl(p, IDC_SHEET_ACCOUNT_TRACK))
            x->bDeptAccountTrack = IsChecked(p, IDC_SHEET_ACCOUNT_TRACK) ? 1 : 0;
        GetEmailNotifyCheck(p, x);
        return true;
    };
    // The three members listed are the fields that read may alter. If read ever sets another
    // field, that field has to be added to this list as well.
    RunChange(road, {OEM_MEMBER(o, bUserAuthentication), OEM_MEMBER(o, bDeptAccountTrack), OEM_MEMBER(o, bEmailNotify)},
              read, ShowValues);
    // Done after RunChange, so that the buttons follow the flags as the change finally left them
    // and not merely as they were clicked.
    EnableStep(page, param);
    RefreshPreviewPane(page);
    return 1;
}

// Runs a modal popup on the page's own settings: param travels as the dialog's LPARAM and
// PopupFrame keeps it in DWLP_USER. The preview mode is on exactly while the dialog runs, and
// DrawItem asks for it when the preview is repainted behind the popup.
INT_PTR Popup(HWND page, SheetPage* param, WORD id, DLGPROC proc) {
    SetPopupPreviewMode(param, TRUE);
    const LONG answer = MyDialogBox(ProcDialogResourceModule(), page, id, proc, reinterpret_cast<LPARAM>(param));
    SetPopupPreviewMode(param, FALSE);
    // Any other answer leaves the page unmarked, because on Cancel PopupFrame has already copied
    // the saved settings back.
    if (answer == IDOK) MarkChanged(page, param, true);
    return 1;
}

// Resets just the fields edited on the page itself. The names, passwords and mail address of the
// popups keep their values; each popup has a Default button of its own for them.
INT_PTR OnDefaults(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(ProcModel(), param);
    if (!o || !d) return 1;
    FocusDlgItem(page, IDC_SHEET_DEFAULT);
    std::memcpy(o->szInitializeCode, d->szInitializeCode, sizeof o->szInitializeCode);
    o->bUserAuthentication = d->bUserAuthentication;
    o->bDeptAccountTrack = d->bDeptAccountTrack;
    o->bEmailNotify = d->bEmailNotify;
    // The settings are filled first, then shown, then used for enabling, since both calls read
    // from them.
    ShowValues(page, param);
    EnableStep(page, param);
    RefreshPreviewPane(page);
    return 1;
}

// Compares the whole WPARAM, control id in the low word and notification code in the high word.
// Another notification from the same control therefore falls through to 0, meaning not handled.
INT_PTR Command(HWND page, SheetPage* param, WPARAM wp) {
    switch (wp) {
        case MAKEWPARAM(IDC_SHEET_USER_AUTHENTICATION, BN_CLICKED):
            return OnCheck(page, param, IDC_SHEET_USER_AUTHENTICATION);
        case MAKEWPARAM(IDC_SHEET_ACCOUNT_TRACK, BN_CLICKED): return OnCheck(page, param, IDC_SHEET_ACCOUNT_TRACK);
        case MAKEWPARAM(IDC_SHEET_EMAIL_NOTIFY, BN_CLICKED): return OnCheck(page, param, IDC_SHEET_EMAIL_NOTIFY);
        // EN_CHANGE also arrives when ShowValues sets the text by program. Comparing the field
        // before and after keeps that from counting as an edit: showing a stored "0123" reads back
        // "0123", and the page is not marked changed.
        case MAKEWPARAM(IDC_SHEET_DEPARTMENT_PASSWORD_EDIT, EN_CHANGE): {
            OEMDEV* o = Settings(param);
            if (!o) return 1;
            CHAR kept[5];
            std::memcpy(kept, o->szInitializeCode, sizeof kept);
            // With leaving false this call stores what was typed and shows no message.
            CheckAccessNumber(page, param, false);
            if (std::memcmp(kept, o->szInitializeCode, sizeof kept) != 0) MarkChanged(page, param, true);
            return 1;
        }
        case MAKEWPARAM(IDC_SHEET_USER_AUTHENTICATION_SETTING, BN_CLICKED):
            return Popup(page, param, IDD_ATTESTATION, AttestationDlgProc);
        case MAKEWPARAM(IDC_SHEET_ACCOUNT_TRACK_SETTING, BN_CLICKED):
            return Popup(page, param, IDD_DEPARTMENT, DepartmentDlgProc);
        case MAKEWPARAM(IDC_SHEET_EMAIL_NOTIFICATION_SETTING, BN_CLICKED):
            return Popup(page, param, IDD_EMAIL_SETTING, EmailSettingDlgProc);
        case MAKEWPARAM(IDC_PAGE_FRAME_SAVE_EASY_SET, BN_CLICKED):
        // These two buttons merely refresh the enabled states here and report the click as
        // handled.
        case MAKEWPARAM(IDC_PAGE_FRAME_EDIT_EASY_SET, BN_CLICKED): EnableStep(page, param); return 1;
        case MAKEWPARAM(IDC_SHEET_DRIVER_VERSION, BN_CLICKED): return 1;
        case MAKEWPARAM(IDC_SHEET_DEFAULT, BN_CLICKED): return OnDefaults(page, param);
        default: return 0;
    }
}

// Declared ahead because kPage takes its address before the definition follows.
INT_PTR Init(HWND page, SheetPage* param);

// Init does not fill the boxes; that happens here, each time the page becomes active, so values
// altered elsewhere in the meantime show up. A constraint pass can change settings, so it runs
// before ShowValues and EnableStep.
INT_PTR SetActive(HWND page, SheetPage* param) {
    FocusSheetTabs(page);
    PageConstraints(page, g_toolTip, 0);
    ShowHintText(page, param, kHook, TRUE);
    ShowValues(page, param);
    EnableStep(page, param);
    return 0;
}

// TRUE keeps the page active, the same sense as the answer to PSN_KILLACTIVE. This happens when
// the access number is refused, and the focus then goes to its box so that the user lands on the
// entry to correct.
BOOL KillActive(HWND page, SheetPage* param) {
    g_leaving = true;
    const bool valid = CheckAccessNumber(page, param, true);
    g_leaving = false;
    if (!valid) {
        FocusDlgItem(page, IDC_SHEET_DEPARTMENT_PASSWORD_EDIT);
        return TRUE;
    }
    OEMDEV* o = Settings(param);
    if (o) {
        // The check boxes are read once more on leaving, with the same rule as in OnCheck: a box
        // the window lacks does not change its flag.
        if (HasControl(page, IDC_SHEET_USER_AUTHENTICATION))
            o->bUserAuthentication = IsChecked(page, IDC_SHEET_USER_AUTHENTICATION) ? 1 : 0;
        if (HasControl(page, IDC_SHEET_ACCOUNT_TRACK))
            o->bDeptAccountTrack = IsChecked(page, IDC_SHEET_ACCOUNT_TRACK) ? 1 : 0;
        GetEmailNotifyCheck(page, o);
    }
    return FALSE;
}

// Returns 1 for a control it has painted and 0 for one it does not know or for a null item.
INT_PTR DrawItem(HWND page, SheetPage* param, const DRAWITEMSTRUCT* item) {
    if (!item) return 0;
    switch (item->CtlID) {
        case IDC_SHEET_HINT_LAMP: DrawBitmapItem(item); return 1;
        case IDC_PAGE_FRAME_FUNCTION_VIEW: DrawFunctionView(item->hDC, &item->rcItem, page, g_toolTip); return 1;
        case IDC_PAGE_FRAME_PREVIEW:
            // The extra flag 0x10000 is passed while one of the popups is open, a state that Popup
            // switches on and off.
            DrawPreviewPane(kHook, page, item->hDC, &item->rcItem, param, IsPopupPreviewMode(param) ? 0x10000 : 0);
            return 1;
        default: return 0;
    }
}

// The table through which RunDocPage drives this page; a null entry is a step this page does not
// supply. The tool tip is given by address because the window does not exist yet when the table is
// built: Init creates it later.
const DocPage kPage = {161,  kHook,   6,         13000,      kHelp,   true,     true,    false,   &g_toolTip,
                       Init, Command, SetActive, KillActive, nullptr, DrawItem, nullptr, nullptr, nullptr};

INT_PTR Init(HWND page, SheetPage* param) {
    // Comes first, since later messages find param through this window slot.
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(param));
    ApplyCmnItemDispStrings(page, FindDispTable("Property_0"));
    ReplaceDlgDispString(page, FindDispTable("Property_13"));
    CaptureMyTabPageControls(page, param, 161);
    // On My Tab the page creates no tool tips and records no stop icon positions of its own.
    if (!IsPageInMyTab(param)) {
        CreateStopIconToolTips(page);
        g_toolTip = CreateToolTipWnd(page);
        StoreStopIconRect(page, StopIconSlots());
    }
    // EM_LIMITTEXT holds back typing and pasting but not text set by program, which is why
    // ShowValues limits itself to four characters.
    SendDlgItemMessageW(page, IDC_SHEET_DEPARTMENT_PASSWORD_EDIT, EM_LIMITTEXT, 4, 0);
    ShowHintText(page, param, kHook, TRUE);
    // Visibility is settled before EnableStep runs, because EnableIfVisible depends on it. Each
    // caption is listed beside its box so that they appear and vanish together.
    for (int id : {IDC_SHEET_USER_AUTHENTICATION, IDC_SHEET_USER_AUTHENTICATION_SETTING, IDC_SHEET_ACCOUNT_TRACK,
                   IDC_SHEET_ACCOUNT_TRACK_SETTING, IDC_SHEET_DEPARTMENT_PASSWORD, IDC_SHEET_DEPARTMENT_PASSWORD_EDIT,
                   IDC_SHEET_DEPARTMENT_PASSWORD_RANGE, IDC_SHEET_EMAIL_NOTIFY, IDC_SHEET_EMAIL_NOTIFICATION_SETTING})
        if (HWND c = GetDlgItem(page, id)) ShowWindow(c, IsMyTabItemAvailable(id, param) ? SW_SHOW : SW_HIDE);
    // EnableStep ends with the same call but returns early when there are no settings; this line
    // locks the controls in that case too.
    DisableWithoutPermission(page, param, kSettingsControls);
    EnableStep(page, param);
    return 0;
}

// ---- The popups ------------------------------------------------------------------------------------

const HelpPair kAttestationHelp[] = {{IDC_SHEET_PUBLIC_USER, 13100},
                                     {IDC_SHEET_RECIPIENT_USER, 13110},
                                     {IDC_SHEET_RECIPIENT_USER_NAME, 13120},
                                     {IDC_SHEET_RECIPIENT_USER_NAME_EDIT, 13120},
                                     {IDC_SHEET_RECIPIENT_PASSWORD, 13130},
                                     {IDC_SHEET_RECIPIENT_PASSWORD_EDIT, 13130},
                                     {IDC_SHEET_DEFAULT, 9510},
                                     {0, 0}};
// IDC_SHEET_RECIPIENT_PASSWORD is the caption id in this popup as well as in the user
// authentication one, but here it leads to topic 13160 instead of 13130. That is why each popup
// has its own table.
const HelpPair kDepartmentHelp[] = {{IDC_SHEET_DEPARTMENT_NAME, 13150},
                                    {IDC_SHEET_DEPARTMENT_NAME_EDIT, 13150},
                                    {IDC_SHEET_RECIPIENT_PASSWORD, 13160},
                                    {IDC_SHEET_ACCOUNT_PASSWORD_EDIT, 13160},
                                    {IDC_SHEET_DEFAULT, 9510},
                                    {0, 0}};
const HelpPair kEmailHelp[] = {{1881, 1330},
                               {IDC_SHEET_EMAIL_ADDRESS, 1330},
                               {IDC_SHEET_EMAIL_NOTIFY_EDIT, 1330},
                               {IDC_SHEET_DEFAULT, 9510},
                               {0, 0}};

// What PopupFrame needs to treat the three popups alike: the id given to the hook and the hint
// text, the name of the text table, the topic of the Help button and the topics of the single
// controls.
struct PopupKind {
    WORD id;
    const char* table;
    DWORD helpTopic;
    const HelpPair* help;
    const int* noPermission;
};
// The name and password boxes here are also switched by AttestationEnable, which applies this list
// after its own rules.
const int kAttestationLocked[] = {IDC_SHEET_PUBLIC_USER,
                                  IDC_SHEET_RECIPIENT_USER,
                                  IDC_SHEET_RECIPIENT_USER_NAME_EDIT,
                                  IDC_SHEET_RECIPIENT_PASSWORD_EDIT,
                                  IDC_SHEET_DEFAULT,
                                  0};
const int kDepartmentLocked[] = {IDC_SHEET_DEPARTMENT_NAME,
                                 IDC_SHEET_DEPARTMENT_NAME_EDIT,
                                 IDC_SHEET_RECIPIENT_PASSWORD,
                                 IDC_SHEET_ACCOUNT_PASSWORD_EDIT,
                                 IDC_SHEET_DEFAULT,
                                 0};
const int kEmailLocked[] = {IDC_SHEET_EMAIL_ADDRESS, IDC_SHEET_EMAIL_NOTIFY_EDIT, IDC_SHEET_DEFAULT, 0};
const PopupKind kAttestation{158, "Dlg_UserAuthenticationSetting", 13090, kAttestationHelp, kAttestationLocked};
const PopupKind kDepartment{160, "Dlg_AccountTrackSetting", 13140, kDepartmentHelp, kDepartmentLocked};
const PopupKind kEmail{159, "Dlg_EmailAddressSetting", 13170, kEmailHelp, kEmailLocked};

// Belongs to the popup that is open and is replaced at each WM_INITDIALOG. One variable is enough
// because the popups are modal and run one at a time.
HWND g_popupTip = nullptr;

// The frame every popup of the page runs; true when the message was answered (result in *result).
bool PopupFrame(const PopupKind& k, HWND dlg, UINT message, WPARAM wp, LPARAM lp, INT_PTR* result) {
    *result = 0;
    // The hook sees each message before the popup does. If it sets handled, its answer is final
    // and even WM_INITDIALOG is not processed further here; if there is no hook, the step is
    // skipped.
    if (auto hook = reinterpret_cast<DDProc_DlgProc_fn*>(DDProcEntryPoint(DD_DlgProc))) {
        LONG handled = 0;
        const INT_PTR answer = hook(k.id, dlg, message, wp, lp, &handled);
        // The comma expression first stores the answer in *result and then returns true. The same
        // form is used further down.
        if (handled) return *result = answer, true;
    }
    switch (message) {
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (item && item->CtlID == IDC_SHEET_HINT_LAMP) return DrawBitmapItem(item), *result = 1, true;
            return true;
        }
        case WM_HELP:
            if (const auto* info = reinterpret_cast<const HELPINFO*>(lp))
                ShowDriverHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(k.help));
            return true;
        case WM_CONTEXTMENU:
            ShowDriverHelp(reinterpret_cast<HWND>(wp), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(k.help));
            return true;
        // Returns false, so the dialog procedure goes on to fill its own controls after the common
        // preparation.
        case WM_INITDIALOG: {
            SheetPage* param = PageOf(lp);
            // Must be done before the first WM_COMMAND is handled, because that branch and the
            // dialog procedures look up the page from the window.
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
            ReplaceDlgDispString(dlg, FindDispTable(k.table));
            CreateStopIconToolTips(dlg);
            g_popupTip = CreateToolTipWnd(dlg);
            StoreStopIconRect(dlg, StopIconSlots());
            DoConstraintsCore(FALSE, dlg, g_popupTip, 0, -1, nullptr, 0);
            ShowHintText(dlg, param, k.id, TRUE);
            // Cancel gives back everything, also what the constraint passes changed.
            OEMDEV* o = Settings(param);
            // The copy is taken after the opening constraint pass, so Cancel goes back to the
            // settings as that pass left them. The popups write directly into the live settings,
            // and this copy is the sole means of undoing that. If either pointer is null, nothing
            // is copied.
            OEMDEV* saved = GetSavedDocSettings(param);
            if (o && saved) std::memcpy(saved, o, sizeof(OEMDEV));
            return false;
        }
        // Cancel and Help are answered here for all three popups; every other command is returned
        // with false to the dialog procedure.
        case WM_COMMAND: {
            SheetPage* param = PageOf(dlg);
            // Just the id is tested, without the notification code. Esc and the close box arrive
            // as IDCANCEL too and so restore the settings in the same way.
            if (LOWORD(wp) == IDCANCEL) {
                OEMDEV* o = Settings(param);
                const OEMDEV* saved = GetSavedDocSettings(param);
                if (o && saved) std::memcpy(o, saved, sizeof(OEMDEV));
                EndDialog(dlg, IDCANCEL);
                return *result = 1, true;
            }
            // 9 is the Win32 value of IDHELP.
            if (LOWORD(wp) == 9) return ShowDriverHelp(dlg, HELP_CONTEXT, k.helpTopic), *result = 1, true;
            return false;
        }
        // True with a result of 0 lets the dialog manager do its default handling. As a
        // consequence the dialog procedures receive no messages from here but WM_INITDIALOG and
        // WM_COMMAND.
        default: return true;
    }
}

// The typed password in code page 1252, encoded in place; its bytes and encoded length stored.
void StorePassword(HWND dlg, SheetPage* param, int id, int maxChars, BYTE* field, size_t fieldSize, SHORT* length) {
    // Both local buffers hold 128 elements, so maxChars may be at most 127 and fieldSize at most
    // 128.
    WCHAR typed[128] = {};
    GetDlgItemTextW(dlg, id, typed, maxChars + 1);
    BYTE buffer[128] = {};
    // The output limit is the size of the settings field, not of the buffer, as the encoding works
    // in place and its result has to fit that field.
    WideCharToMultiByte(1252, 0, typed, -1, reinterpret_cast<CHAR*>(buffer), static_cast<int>(fieldSize), nullptr,
                        nullptr);
    const DWORD encoded = EncryptUIPassword(GetSessionPrinter(param), buffer, static_cast<DWORD>(fieldSize));
    // The field is cleared first so that no bytes of a longer earlier password remain behind a
    // shorter one. If the encoder returns 0, the old bytes stay but the length becomes 0, and
    // ShowPassword then shows an empty box.
    if (encoded) {
        std::memset(field, 0, fieldSize);
        std::memcpy(field, buffer, encoded < fieldSize ? encoded : fieldSize);
    }
    *length = static_cast<SHORT>(encoded);
    // The writes go through volatile references because the buffers are not read again, and the
    // compiler could otherwise drop the clearing as dead stores.
    for (volatile BYTE& b : buffer) b = 0;
    for (volatile WCHAR& c : typed) c = 0;
}

// The stored password decoded and widened from code page 1252 into the edit box.
void ShowPassword(HWND dlg, SheetPage* param, int id, const BYTE* field, size_t fieldSize, SHORT length) {
    // Works on a copy, since decoding happens in place and would otherwise leave readable text in
    // the settings.
    BYTE buffer[128] = {};
    std::memcpy(buffer, field, fieldSize);
    DWORD n = 0;
    if (length > 0)
        n = DecryptUIPassword(GetSessionPrinter(param), buffer, static_cast<DWORD>(length),
                              static_cast<DWORD>(fieldSize));
    // MultiByteToWideChar is called with -1 and reads up to a zero byte, so the text is ended at
    // the decoded length and again at the last byte of the field. With a length of 0, n is 0 and
    // the text is empty.
    if (n < sizeof buffer) buffer[n] = 0;
    buffer[fieldSize - 1] = 0;
    WCHAR text[128] = {};
    MultiByteToWideChar(1252, 0, reinterpret_cast<const CHAR*>(buffer), -1, text, 128);
    SetDlgItemTextW(dlg, id, length > 0 ? text : u"");
    for (volatile BYTE& b : buffer) b = 0;
    for (volatile WCHAR& c : text) c = 0;
}

// The decoded default password compared with the typed one in code page 1252.
bool SamePassword(HWND dlg, SheetPage* param, int id, const BYTE* field, size_t fieldSize, SHORT length, int bytes) {
    // Decodes a copy, as ShowPassword does. With no stored password the text is set to empty, so
    // it equals nothing but an empty edit box.
    BYTE stored[128] = {};
    std::memcpy(stored, field, fieldSize);
    if (length > 0)
        DecryptUIPassword(GetSessionPrinter(param), stored, static_cast<DWORD>(length), static_cast<DWORD>(fieldSize));
    else
        stored[0] = 0;
    WCHAR typed[128] = {};
    GetDlgItemTextW(dlg, id, typed, 128);
    CHAR narrow[128] = {};
    WideCharToMultiByte(1252, 0, typed, -1, narrow, sizeof narrow, nullptr, nullptr);
    // strncmp stops at the terminator or after the given number of bytes, 80 for the recipient and
    // 72 for the department.
    const bool same = std::strncmp(narrow, reinterpret_cast<const CHAR*>(stored), static_cast<size_t>(bytes)) == 0;
    for (volatile BYTE& b : stored) b = 0;
    for (volatile CHAR& c : narrow) c = 0;
    return same;
}

// The name and password boxes are usable just for a recorded user (bRecipientUser not 0). Called
// after each change of that field, with the permission lock last.
void AttestationEnable(HWND dlg, SheetPage* param) {
    const OEMDEV* o = Settings(param);
    if (!o) return;
    EnableIfVisible(dlg, IDC_SHEET_RECIPIENT_USER_NAME_EDIT, o->bRecipientUser != 0);
    EnableIfVisible(dlg, IDC_SHEET_RECIPIENT_PASSWORD_EDIT, o->bRecipientUser != 0);
    DisableWithoutPermission(dlg, param, kAttestationLocked);
}

// Sets both buttons by hand, as the choice may change without a click, through Default or a
// refused change. A value other than 0 or 1 leaves the buttons as they are.
void ShowRecipient(HWND dlg, const OEMDEV* o) {
    if (o->bRecipientUser == 0)
        SetCheck(dlg, IDC_SHEET_PUBLIC_USER, TRUE), SetCheck(dlg, IDC_SHEET_RECIPIENT_USER, FALSE);
    else if (o->bRecipientUser == 1)
        SetCheck(dlg, IDC_SHEET_PUBLIC_USER, FALSE), SetCheck(dlg, IDC_SHEET_RECIPIENT_USER, TRUE);
}

// A name box and a password box of a popup with the settings fields they edit.
struct Credentials {
    int nameId;
    int nameChars;  // the box's limit; the field holds one character more
    size_t nameAt;
    int passwordId;
    int passwordChars;  // the box's limit
    int passwordBytes;  // stored and compared
    size_t passwordAt, passwordSize, lengthAt;
};
// The name takes 80 characters, so its field has 81. The password box admits 64 characters, while
// 80 is the count used for reading and comparing.
constexpr Credentials kRecipient = {IDC_SHEET_RECIPIENT_USER_NAME_EDIT,
                                    80,
                                    offsetof(OEMDEV, szRecipientUserName),
                                    IDC_SHEET_RECIPIENT_PASSWORD_EDIT,
                                    64,
                                    80,
                                    offsetof(OEMDEV, byRecipientPassword),
                                    sizeof(OEMDEV::byRecipientPassword),
                                    offsetof(OEMDEV, nRecipientPasswordLen)};
// Same layout with smaller limits: a name of 12 characters in a field of 13, and a password of 8
// typed characters compared over 72 bytes.
constexpr Credentials kDepartmentCode = {IDC_SHEET_DEPARTMENT_NAME_EDIT,
                                         12,
                                         offsetof(OEMDEV, szDepartmentName),
                                         IDC_SHEET_ACCOUNT_PASSWORD_EDIT,
                                         8,
                                         72,
                                         offsetof(OEMDEV, byDepartmentPassword),
                                         sizeof(OEMDEV::byDepartmentPassword),
                                         offsetof(OEMDEV, nDepartmentPasswordLen)};

// The offset counts bytes, hence the cast before the addition. Callers copy with memcpy, which
// makes no demand on the alignment of the result.
BYTE* At(OEMDEV* o, size_t offset) { return reinterpret_cast<BYTE*>(o) + offset; }
const BYTE* At(const OEMDEV* o, size_t offset) { return reinterpret_cast<const BYTE*>(o) + offset; }
SHORT LengthOf(const OEMDEV* o, const Credentials& c) {
    SHORT length;
    std::memcpy(&length, At(o, c.lengthAt), sizeof length);
    return length;
}

void ShowName(HWND dlg, const OEMDEV* o, const Credentials& c) {
    WCHAR name[81] = {};
    // Copies one character less than the field holds into a zeroed buffer, so the text is
    // terminated even if the field is not: 80 of the 81 elements for the recipient.
    std::memcpy(name, At(o, c.nameAt), static_cast<size_t>(c.nameChars) * sizeof(WCHAR));
    SetDlgItemTextW(dlg, c.nameId, name);
}

void ShowCredentialPassword(HWND dlg, SheetPage* param, const OEMDEV* o, const Credentials& c) {
    ShowPassword(dlg, param, c.passwordId, At(o, c.passwordAt), c.passwordSize, LengthOf(o, c));
}

// The limits are set before the stored values are shown, so both boxes are ready when the user
// starts typing.
void InitCredentials(HWND dlg, SheetPage* param, const OEMDEV* o, const Credentials& c) {
    LimitTextBox(dlg, param, c.nameId, c.nameChars);
    LimitTextBox(dlg, param, c.passwordId, c.passwordChars);
    ShowName(dlg, o, c);
    ShowCredentialPassword(dlg, param, o, c);
}

// The typed characters of either box checked as they change; false for another notification.
bool CheckCredentialText(HWND dlg, SheetPage* param, WPARAM wp, const Credentials& c) {
    if (wp == MAKEWPARAM(c.nameId, EN_UPDATE))
        CheckTextBoxChars(dlg, param, c.nameId, c.nameChars);
    else if (wp == MAKEWPARAM(c.passwordId, EN_UPDATE))
        CheckTextBoxChars(dlg, param, c.passwordId, c.passwordChars);
    else
        return false;
    return true;
}

// OK: both boxes valid, the name and the encoded password go into the settings.
bool StoreCredentials(HWND dlg, SheetPage* param, OEMDEV* o, const Credentials& c) {
    // The name is checked first and a failure ends the test, so the password box is not examined
    // then. Nothing is written until both have passed, which leaves the settings untouched while
    // the dialog stays open.
    if (!ValidateTextBox(dlg, param, c.nameId, FALSE, 0, 0, c.nameChars) ||
        !ValidateTextBox(dlg, param, c.passwordId, FALSE, 0, 0, c.passwordChars))
        return false;
    WCHAR name[81] = {};
    GetDlgItemTextW(dlg, c.nameId, name, c.nameChars + 1);
    // The terminator is copied along, and since name started as zeros the rest of the field is
    // cleared too: 81 characters for the recipient, 13 for the department.
    std::memcpy(At(o, c.nameAt), name, static_cast<size_t>(c.nameChars + 1) * sizeof(WCHAR));
    SHORT length = 0;
    // The edit box is read with the limit passwordBytes; the smaller passwordChars has already
    // been enforced by the validation above.
    StorePassword(dlg, param, c.passwordId, c.passwordBytes, At(o, c.passwordAt), c.passwordSize, &length);
    std::memcpy(At(o, c.lengthAt), &length, sizeof length);
    return true;
}

// Defaults: the name and password that differ from the defaults' take them and are shown again.
void RestoreDefaultCredentials(HWND dlg, SheetPage* param, OEMDEV* o, const OEMDEV* d, const Credentials& c) {
    // Compares what is in the boxes and not what is in the settings, because typed text reaches
    // the settings at OK. A box that already equals the default needs no change: OK will store it
    // from there.
    WCHAR shown[162] = {}, wanted[81] = {};
    GetDlgItemTextW(dlg, c.nameId, shown, 2 * c.nameChars + 1);
    std::memcpy(wanted, At(d, c.nameAt), static_cast<size_t>(c.nameChars) * sizeof(WCHAR));
    // lstrcmpW distinguishes upper and lower case, so a name differing just in case is replaced.
    if (lstrcmpW(shown, wanted) != 0) {
        std::memcpy(At(o, c.nameAt), At(d, c.nameAt), static_cast<size_t>(c.nameChars + 1) * sizeof(WCHAR));
        ShowName(dlg, o, c);
    }
    // The stored form is encoded, so it is decoded for the comparison. When the default is taken
    // over, the encoded bytes and their length have to be copied together, because decoding needs
    // both.
    if (!SamePassword(dlg, param, c.passwordId, At(d, c.passwordAt), c.passwordSize, LengthOf(d, c), c.passwordBytes)) {
        std::memcpy(At(o, c.passwordAt), At(d, c.passwordAt), c.passwordSize);
        std::memcpy(At(o, c.lengthAt), At(d, c.lengthAt), sizeof(SHORT));
        ShowCredentialPassword(dlg, param, o, c);
    }
}

}  // namespace

// Null and empty count as valid, meaning no number is set. Otherwise four digits are required:
// "123" fails as too short, "0001" fails with value 1, and "0002" passes with value 2. A fifth
// character is not looked at.
BOOL IsValidAccessNumber(const CHAR* code) {
    if (!code || !code[0]) return TRUE;
    int value = 0, n = 0;
    for (; code[n] && n < 4; ++n) {
        if (code[n] < '0' || code[n] > '9') return FALSE;
        value = value * 10 + (code[n] - '0');
    }
    return n >= 4 && value >= 2 && value <= 9999;
}

INT_PTR CALLBACK AttestationDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    // From here on the message is WM_INITDIALOG or WM_COMMAND, and for the first the page pointer
    // is already stored in the window.
    if (PopupFrame(kAttestation, dlg, message, wp, lp, &result)) return result;
    SheetPage* param = PageOf(dlg);
    OEMDEV* o = Settings(param);
    if (!o) return 0;
    if (message == WM_INITDIALOG) {
        // Buttons, texts and enabling all come from the same settings; AttestationEnable is last
        // because its permission lock has to stand.
        ShowRecipient(dlg, o);
        InitCredentials(dlg, param, o, kRecipient);
        AttestationEnable(dlg, param);
        return 0;
    }
    if (message != WM_COMMAND) return 0;
    // Comes before the switch because the ids checked are taken from kRecipient at run time.
    if (CheckCredentialText(dlg, param, wp, kRecipient)) return 1;
    switch (wp) {
        case MAKEWPARAM(IDC_SHEET_PUBLIC_USER, BN_CLICKED):
        case MAKEWPARAM(IDC_SHEET_RECIPIENT_USER, BN_CLICKED): {
            // The new choice is written first so that the constraint pass judges it, and the old
            // one is kept for going back. On the answers 100 and 101 the earlier value returns and
            // the buttons are set to it again.
            const BYTE old = o->bRecipientUser;
            // One button is enough to decide: anonymous checked gives 0, otherwise the recorded
            // user gives 1.
            o->bRecipientUser = IsChecked(dlg, IDC_SHEET_PUBLIC_USER) ? 0 : 1;
            const LONG answer = DoConstraintsCore(FALSE, dlg, g_popupTip, LOWORD(wp), -1, nullptr, 0);
            if (answer == 100 || answer == 101) {
                o->bRecipientUser = old;
                ShowRecipient(dlg, o);
            }
            AttestationEnable(dlg, param);
            return 1;
        }
        case MAKEWPARAM(IDOK, BN_CLICKED):
            // If a box fails its check, the dialog stays open and the user can correct the entry.
            if (StoreCredentials(dlg, param, o, kRecipient)) EndDialog(dlg, IDOK);
            return 1;
        case MAKEWPARAM(IDC_SHEET_DEFAULT, BN_CLICKED): {
            const OEMDEV* d = GetDefaultSettings(ProcModel(), param);
            if (!d) return 1;
            FocusDlgItem(dlg, IDC_SHEET_DEFAULT);
            // The choice of user is taken from the defaults without a constraint pass; the buttons
            // and boxes are then brought in line with it.
            o->bRecipientUser = d->bRecipientUser;
            RestoreDefaultCredentials(dlg, param, o, d, kRecipient);
            ShowRecipient(dlg, o);
            AttestationEnable(dlg, param);
            return 1;
        }
        default: return 0;
    }
}

INT_PTR CALLBACK DepartmentDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (PopupFrame(kDepartment, dlg, message, wp, lp, &result)) return result;
    SheetPage* param = PageOf(dlg);
    OEMDEV* o = Settings(param);
    if (!o) return 0;
    if (message == WM_INITDIALOG) {
        InitCredentials(dlg, param, o, kDepartmentCode);
        // This popup has no choice that switches its boxes, so the permission lock is the whole of
        // its enabling.
        DisableWithoutPermission(dlg, param, kDepartmentLocked);
        return 0;
    }
    if (message != WM_COMMAND) return 0;
    if (CheckCredentialText(dlg, param, wp, kDepartmentCode)) return 1;
    switch (wp) {
        case MAKEWPARAM(IDOK, BN_CLICKED):
            if (StoreCredentials(dlg, param, o, kDepartmentCode)) EndDialog(dlg, IDOK);
            return 1;
        case MAKEWPARAM(IDC_SHEET_DEFAULT, BN_CLICKED): {
            const OEMDEV* d = GetDefaultSettings(ProcModel(), param);
            if (!d) return 1;
            FocusDlgItem(dlg, IDC_SHEET_DEFAULT);
            // Shows the restored boxes by itself, so no further refresh follows.
            RestoreDefaultCredentials(dlg, param, o, d, kDepartmentCode);
            return 1;
        }
        default: return 0;
    }
}

INT_PTR CALLBACK EmailSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (PopupFrame(kEmail, dlg, message, wp, lp, &result)) return result;
    SheetPage* param = PageOf(dlg);
    OEMDEV* o = Settings(param);
    if (!o) return 0;
    auto showAddress = [&] {
        WCHAR address[129];
        // Copies 129 characters, so the field in OEMDEV must be at least that large. The last one
        // is then set to zero in case the stored address lacks a terminator.
        std::memcpy(address, o->szEmailAddress, sizeof address);
        address[128] = 0;
        SetDlgItemTextW(dlg, IDC_SHEET_EMAIL_NOTIFY_EDIT, address);
    };
    if (message == WM_INITDIALOG) {
        // 128 characters are allowed, which with the terminator fills the arrays of 129 used
        // throughout this popup.
        SendDlgItemMessageW(dlg, IDC_SHEET_EMAIL_NOTIFY_EDIT, EM_LIMITTEXT, 128, 0);
        showAddress();
        DisableWithoutPermission(dlg, param, kEmailLocked);
        return 0;
    }
    if (message != WM_COMMAND) return 0;
    switch (wp) {
        case MAKEWPARAM(IDC_SHEET_EMAIL_NOTIFY_EDIT, EN_UPDATE): {
            WCHAR address[129] = {};
            GetDlgItemTextW(dlg, IDC_SHEET_EMAIL_NOTIFY_EDIT, address, 129);
            // A true answer means address was altered to fit, and the box has to show the new
            // text. Setting it moves the caret to the start, so the selection is saved before and
            // restored after. Setting the text also raises EN_UPDATE again; that nested call does
            // nothing once the address fits.
            if (FitAddressBytes(address)) {
                DWORD start = 0, end = 0;
                SendDlgItemMessageW(dlg, IDC_SHEET_EMAIL_NOTIFY_EDIT, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                    reinterpret_cast<LPARAM>(&end));
                SetDlgItemTextW(dlg, IDC_SHEET_EMAIL_NOTIFY_EDIT, address);
                SendDlgItemMessageW(dlg, IDC_SHEET_EMAIL_NOTIFY_EDIT, EM_SETSEL, start, end);
            }
            return 1;
        }
        case MAKEWPARAM(IDOK, BN_CLICKED): {
            WCHAR address[129] = {};
            GetDlgItemTextW(dlg, IDC_SHEET_EMAIL_NOTIFY_EDIT, address, 129);
            // Stored before the checks. If a check fails, the dialog stays open with the new
            // address already in the settings, and Cancel takes it back from the saved copy.
            std::memcpy(o->szEmailAddress, address, sizeof address);
            // An empty address has its own message and is refused here just while notification is
            // on. With it off, the empty text goes on to the format check below.
            if (o->bEmailNotify && !address[0]) {
                MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_INFORMATION_MISSING, MSG_EMAIL_ADDRESS_MISSING,
                           MB_ICONWARNING | MB_OK, 0, 0);
                FocusDlgItem(dlg, IDC_SHEET_EMAIL_NOTIFY_EDIT);
                return 1;
            }
            if (!IsValidEmailAddress(address)) {
                MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_EMAIL_ADDRESS_INVALID, 0, MB_ICONWARNING | MB_OK, 0, 0);
                FocusDlgItem(dlg, IDC_SHEET_EMAIL_NOTIFY_EDIT);
                return 1;
            }
            EndDialog(dlg, IDOK);
            return 1;
        }
        case MAKEWPARAM(IDC_SHEET_DEFAULT, BN_CLICKED): {
            const OEMDEV* d = GetDefaultSettings(ProcModel(), param);
            if (!d) return 1;
            // Takes the address alone; whether notification is on belongs to the page and is not
            // touched.
            std::memcpy(o->szEmailAddress, d->szEmailAddress, sizeof o->szEmailAddress);
            showAddress();
            DisableWithoutPermission(dlg, param, kEmailLocked);
            FocusDlgItem(dlg, IDC_SHEET_DEFAULT);
            return 1;
        }
        default: return 0;
    }
}

DRVEXPORT INT_PTR WINAPI Prc_DocInitializeProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    // RunDocPage also gets WM_DESTROY, so its clean-up takes place; for that message its answer is
    // then replaced by 1.
    INT_PTR result = RunDocPage(kPage, page, message, wp, lp);
    return message == WM_DESTROY ? 1 : result;
}
