// The Authentication / Department Setting popup (2171) and the Authentication Server Setting popup
// (2178): the user type, user and department credentials and the authentication server of a
// document, from the Basics page or, stand-alone, at print time. Verify logs in to the device with
// what was typed. Passwords are kept encoded; Cancel gives back the popup's save slot.
#include "dialogs/device/auth_popups.h"

#include <type_traits>
#include <cstring>
#include <new>

#include "constraints/constraint_engine.h"
#include "device/bidi_exports.h"
#include "dialogs/device/password_boxes.h"
#include "dialogs/device/popup_layout.h"
#include "framework/popup_context.h"
#include "device/user_store.h"
#include "device_options.h"
#include "devoption.h"
#include "dproc_exports.h"
#include "base/device_option_values.h"
#include "base/disp_strings.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/text_rules.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "proc_state.h"
#include "qrvx_com_block.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/memory.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/websvc_popups_ids.h"

namespace {

// Limits count characters without the terminator, so the reads below pass limit + 1 to
// GetDlgItemTextW. Each OEMDEV text field read that way must hold limit + 1 characters, for
// example 81 for a user name of 80.
constexpr int kNameChars = 80, kPasswordChars = 64, kDeptChars = 12, kDeptPasswordChars = 8;
constexpr int kTreeChars = 80, kExpenseChars = 8, kExpensePasswordChars = 8;
// The flag is the last byte: offsets 0 to 143 hold the OptionItem and offset 144 (kServerNamed)
// the flag. ServerList refuses a list with any other entry size.
constexpr size_t kServerEntrySize = 145;  // an option item and the device-name flag
constexpr int kServerNamed = 144;
constexpr int kServerEntries = 20;

// The id lists end with 0, because EnableAll and the hiding loop in Init2171 walk them until they
// meet it. A new control goes before that 0.
const int kUserRows[] = {IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME, IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_EDIT,
                         IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD, IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_EDIT, 0};
// What is greyed when the session has no change permission. The server button is not in the list,
// so that popup can still be opened to look at; Init2178 greys its own controls under the same
// condition.
const int kLocked2171[] = {IDC_WEBSVC_POPUPS_USER_AUTHENTICATION_M,
                           IDC_WEBSVC_POPUPS_PUBLIC_USER,
                           IDC_WEBSVC_POPUPS_RECIPIENT_USER,
                           IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME,
                           IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_EDIT,
                           IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD,
                           IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_EDIT,
                           IDC_WEBSVC_POPUPS_ACCOUNT_TRACK_M,
                           IDC_WEBSVC_POPUPS_DEPARTMENT_NAME,
                           IDC_WEBSVC_POPUPS_DEPARTMENT_NAME_EDIT,
                           IDC_WEBSVC_POPUPS_DEPARTMENT_PASSWORD,
                           IDC_WEBSVC_POPUPS_DEPARTMENT_PASSWORD_EDIT,
                           IDC_WEBSVC_POPUPS_VERIFY,
                           0};
// The controls Init2171 hides when the model has no user authentication. The department rows and
// Verify stay, since account track works without a user login.
const int kAuthGroup[] = {IDC_WEBSVC_POPUPS_USER_AUTHENTICATION_M,
                          IDC_WEBSVC_POPUPS_PUBLIC_USER,
                          IDC_WEBSVC_POPUPS_RECIPIENT_USER,
                          IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME,
                          IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_EDIT,
                          IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD,
                          IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_EDIT,
                          IDC_WEBSVC_POPUPS_AUTHENTICATION_SV_SETTING,
                          0};
const int kDepartment[] = {IDC_WEBSVC_POPUPS_DEPARTMENT_NAME, IDC_WEBSVC_POPUPS_DEPARTMENT_NAME_EDIT,
                           IDC_WEBSVC_POPUPS_DEPARTMENT_PASSWORD, IDC_WEBSVC_POPUPS_DEPARTMENT_PASSWORD_EDIT, 0};

// Control id and help topic, closed by {0, 0}. A label and its edit box share one topic, so help
// is the same whichever of the two is asked about.
const HelpPair kHelp2171[] = {{IDC_WEBSVC_POPUPS_USER_AUTHENTICATION_M, 13012},
                              {IDC_WEBSVC_POPUPS_PUBLIC_USER, 13100},
                              {IDC_WEBSVC_POPUPS_RECIPIENT_USER, 13110},
                              {IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME, 13120},
                              {IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_EDIT, 13120},
                              {IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD, 13130},
                              {IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_EDIT, 13130},
                              {IDC_WEBSVC_POPUPS_AUTHENTICATION_SV_SETTING, 13132},
                              {IDC_WEBSVC_POPUPS_ACCOUNT_TRACK_M, 13032},
                              {IDC_WEBSVC_POPUPS_DEPARTMENT_NAME, 13150},
                              {IDC_WEBSVC_POPUPS_DEPARTMENT_NAME_EDIT, 13150},
                              {IDC_WEBSVC_POPUPS_DEPARTMENT_PASSWORD, 13160},
                              {IDC_WEBSVC_POPUPS_DEPARTMENT_PASSWORD_EDIT, 13160},
                              {IDC_WEBSVC_POPUPS_VERIFY, 13180},
                              {IDC_WEBSVC_POPUPS_SEPARATOR, DWORD(-1)},
                              {IDC_WEBSVC_POPUPS_HINT_LAMP, DWORD(-1)},
                              {IDC_WEBSVC_POPUPS_HINT_TEXT, DWORD(-1)},
                              {0, 0}};
const HelpPair kHelp2178[] = {
    {IDC_WEBSVC_POPUPS_SERVER_SETTING, 13210},        {IDC_WEBSVC_POPUPS_SERVER_SETTING_LIST, 13210},
    {IDC_WEBSVC_POPUPS_TREE_DOMAIN_NAME, 13220},      {IDC_WEBSVC_POPUPS_TREE_DOMAIN_NAME_EDIT, 13220},
    {IDC_WEBSVC_POPUPS_EXPENSE_CODE, 13230},          {IDC_WEBSVC_POPUPS_EXPENSE_CODE_EDIT, 13230},
    {IDC_WEBSVC_POPUPS_EXPENSE_CODE_PASSWORD, 13240}, {IDC_WEBSVC_POPUPS_EXPENSE_CODE_PASSWORD_EDIT, 13240},
    {IDC_WEBSVC_POPUPS_SEPARATOR, DWORD(-1)},         {0, 0}};

// One tooltip window per popup, set while the dialog is initialised and cleared in WM_DESTROY.
// Code that uses g_tip2171 directly tests it for null first.
HWND g_tip2171 = nullptr;
HWND g_tip2178 = nullptr;

const ModelData* Model() { return ProcModel(); }

// A null DEVOPTION answers false for every value. A caller that negates the answer, as
// AccountTrackOn does, therefore has to test the pointer itself.
bool DevValue(const DEVOPTION* d, const char* option, const char* value) {
    return d && IsDevOptionValue(d, ProcDeviceOptionTable(), option, value);
}
// Tests for the disabled value rather than the enabled ones: whatever DevValue does not recognise
// as DevAccountTrack_Dis counts as on. Without a DEVOPTION it is off.
bool AccountTrackOn(const DEVOPTION* d) { return d && !DevValue(d, "DevAccountTrack", "DevAccountTrack_Dis"); }
// Needs both the model flag and the printer's own setting. While it is true the user password box
// is greyed and ValidateEntries leaves the password unchecked.
bool HardSecurity(const DEVOPTION* d) { return Model() && Model()->HardSecurityMode && d && d->nHardSecurityMode; }

void Enable(HWND dlg, int id, BOOL on) { EnableIfVisible(dlg, id, on); }
// The list must be terminated by 0. An id of 0 in the middle would leave the controls after it in
// their old state.
void EnableAll(HWND dlg, const int* ids, BOOL on) {
    for (; *ids; ++ids) Enable(dlg, *ids, on);
}

// The lock of the user name or password applies: the model may lock them, the kind is one the lock
// names and the printer's setting locks that field.
bool Locked(const PopupTarget& t, bool password) {
    const ModelData* m = Model();
    if (!m || !m->FixUserNamePassword || !t.d) return false;
    const LONG kind = GetUserAuthKind(t.d);
    // Turns the authentication kind into the bit the model's mask uses. With a mask of 2, kind 2
    // can be locked and kind 1 cannot, as 1 & 2 is 0. Kinds 0 and 3 have no bit and are never
    // locked.
    const WORD bit = kind == 1 ? 1 : kind == 2 ? 2 : 0;
    if (!bit || !(m->FixUserNamePasswordTargetAuth & bit)) return false;
    // The user name and the password have separate switches, so one can be locked while the other
    // stays editable.
    return password ? t.d->nChkFixPassword != 0 : t.d->nChkFixUserName != 0;
}

// Verify needs the configuration and the capability of the device already in the cache, and
// something to check: a user authentication kind or account track. A missing block answers false.
bool VerifyAvailable(const PopupTarget& t) {
    const QrvxComBlock* b = t.block;
    return b && b->bConfigurationCached && b->bCapabilityCached && (GetUserAuthKind(t.d) != 0 || AccountTrackOn(t.d));
}

// Works out the state of the whole popup from the device options, the model and the chosen user
// type. The order matters: the first part enables by kind, and the later steps for hard security,
// permission and locks disable on top of it. Enabling anything after them would undo a
// restriction. It is called at initialisation, after a user type change and after the server popup
// closes.
void UpdateUserAuthControls(HWND dlg, const PopupTarget& t) {
    const ModelData* m = Model();
    if (!m || !t.o) return;
    const LONG kind = GetUserAuthKind(t.d);
    // Kinds 1 to 3 mean that some user login exists; 0 means none, and then the radio buttons and
    // the user rows are greyed.
    const bool some = kind >= 1 && kind <= 3;
    Enable(dlg, IDC_WEBSVC_POPUPS_PUBLIC_USER, some);
    Enable(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_USER, some);
    // The name and password rows follow the radio buttons: they are usable with a recipient user
    // (1) and greyed for a public user (0).
    EnableAll(dlg, kUserRows, some && t.o->bRecipientUser == 1);
    // A model without server settings loses the button entirely; otherwise it is active for the
    // two server kinds, 2 and 3, and greyed for 0 and 1.
    if (m->AuthenticationServerSetting)
        Enable(dlg, IDC_WEBSVC_POPUPS_AUTHENTICATION_SV_SETTING, kind == 2 || kind == 3);
    else
        ShowDlgItem(dlg, IDC_WEBSVC_POPUPS_AUTHENTICATION_SV_SETTING, FALSE);
    EnableAll(dlg, kDepartment, AccountTrackOn(t.d));
    if (m->AuthenticationVerify)
        Enable(dlg, IDC_WEBSVC_POPUPS_VERIFY, VerifyAvailable(t));
    else
        ShowDlgItem(dlg, IDC_WEBSVC_POPUPS_VERIFY, FALSE);
    // Runs after kUserRows has been enabled, since that list contains the password row too.
    if (HardSecurity(t.d)) {
        Enable(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD, FALSE);
        Enable(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_EDIT, FALSE);
    }
    // Without permission everything in kLocked2171 goes grey whatever was enabled above. The steps
    // that follow on enabled state disable and never enable, so this holds to the end.
    if (t.session && !HasChangePermission(t.session)) EnableAll(dlg, kLocked2171, FALSE);
    if (!m->UserAuthentication_M) return;
    const bool recorded = t.o->bRecipientUser == 1;
    // A public user at print time has no name or password to lock, so the tooltip is switched off
    // and both lock icons are hidden. Switching back to a recipient user brings them back through
    // the last block.
    if (t.standalone && !recorded) {
        if (g_tip2171) SendMessageW(g_tip2171, TTM_ACTIVATE, FALSE, 0);
        ShowWindow(GetDlgItem(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_ICON), SW_HIDE);
        ShowWindow(GetDlgItem(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_ICON), SW_HIDE);
        return;
    }
    if (!recorded) return;
    const bool name = Locked(t, false), password = Locked(t, true);
    if (name)
        Enable(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME, FALSE),
            Enable(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_EDIT, FALSE);
    if (password)
        Enable(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD, FALSE),
            Enable(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_EDIT, FALSE);
    // The icons are shown per field: with the name locked and the password free, just the name
    // icon appears. On a property sheet the icons are left alone here.
    if (t.standalone) {
        if (g_tip2171) SendMessageW(g_tip2171, TTM_ACTIVATE, TRUE, 0);
        ShowWindow(GetDlgItem(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_ICON), name ? SW_SHOW : SW_HIDE);
        ShowWindow(GetDlgItem(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_ICON), password ? SW_SHOW : SW_HIDE);
    }
}

// Shows a fixed-size field that may fill its space without a terminator. It copies chars
// characters, at most 81, and ends the text itself: for a department name, 12 characters and a 0
// at text[12]. The field must really have that many characters, because the copy does not stop at
// an earlier 0.
void ShowName(HWND dlg, int id, const WCHAR* field, size_t chars) {
    WCHAR text[82] = {};
    std::memcpy(text, field, (chars < 81 ? chars : 81) * sizeof(WCHAR));
    text[chars < 81 ? chars : 81] = 0;
    SetDlgItemTextW(dlg, id, text);
}

// Writes the four boxes to the OEMDEV: the names as plain text, the passwords through
// StorePasswordBox together with their length fields. It checks nothing itself; OK and Verify call
// ValidateEntries before it, the server button does not.
void StoreEntries(HWND dlg, const PopupTarget& t) {
    OEMDEV* o = t.o;
    // Cleared first, because the whole structure is saved and copied as bytes. Otherwise a short
    // new name would leave the tail of a longer old one behind its terminator.
    std::memset(o->szRecipientUserName, 0, sizeof o->szRecipientUserName);
    GetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_EDIT, o->szRecipientUserName, kNameChars + 1);
    StorePasswordBox(dlg, t.printer, IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_EDIT, kNameChars, o->byRecipientPassword,
                     sizeof o->byRecipientPassword, &o->nRecipientPasswordLen);
    std::memset(o->szDepartmentName, 0, sizeof o->szDepartmentName);
    GetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_DEPARTMENT_NAME_EDIT, o->szDepartmentName, kDeptChars + 1);
    StorePasswordBox(dlg, t.printer, IDC_WEBSVC_POPUPS_DEPARTMENT_PASSWORD_EDIT, 72, o->byDepartmentPassword,
                     sizeof o->byDepartmentPassword, &o->nDepartmentPasswordLen);
}

// Checks just the boxes that count for the current settings and stops at the first one that fails.
// The caller then leaves the popup open and stores nothing.
bool ValidateEntries(HWND dlg, const PopupTarget& t) {
    const LONG kind = GetUserAuthKind(t.d);
    // For a public user, or with no authentication kind, the user name and password are not looked
    // at, so old contents there cannot block OK.
    if (t.o->bRecipientUser == 1 && kind >= 1 && kind <= 3) {
        if (!ValidateTextBox(dlg, t.session, IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_EDIT, FALSE, 0, 0, kNameChars))
            return false;
        // Under hard security the password box is greyed, so the user could not correct an entry
        // that failed.
        if (!HardSecurity(t.d) &&
            !ValidateTextBox(dlg, t.session, IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_EDIT, FALSE, 0, 0, kPasswordChars))
            return false;
    }
    if (AccountTrackOn(t.d)) {
        if (!ValidateTextBox(dlg, t.session, IDC_WEBSVC_POPUPS_DEPARTMENT_NAME_EDIT, FALSE, 0, 0, kDeptChars))
            return false;
        if (!ValidateTextBox(dlg, t.session, IDC_WEBSVC_POPUPS_DEPARTMENT_PASSWORD_EDIT, FALSE, 0, 0,
                             kDeptPasswordChars))
            return false;
    }
    return true;
}

// If neither button is checked the stored type stays as it was, so a value other than 0 and 1
// survives. When CompactUserAuthRows has hidden the buttons their check marks still answer here.
void ReadUserType(HWND dlg, const PopupTarget& t) {
    if (IsChecked(dlg, IDC_WEBSVC_POPUPS_PUBLIC_USER))
        t.o->bRecipientUser = 0;
    else if (IsChecked(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_USER))
        t.o->bRecipientUser = 1;
}

// The counterpart of ReadUserType. For a value other than 0 or 1 both buttons keep their present
// state.
void ShowUserType(HWND dlg, const OEMDEV* o) {
    if (o->bRecipientUser == 0)
        SetCheck(dlg, IDC_WEBSVC_POPUPS_PUBLIC_USER, TRUE), SetCheck(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_USER, FALSE);
    else if (o->bRecipientUser == 1)
        SetCheck(dlg, IDC_WEBSVC_POPUPS_PUBLIC_USER, FALSE), SetCheck(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_USER, TRUE);
}

// Without a public user the radio buttons go and the user rows take their place.
void CompactUserAuthRows(HWND dlg) {
    // The distance the rows have to rise. With the public user button at 30 and the user name
    // label at 60, dy is 30 and everything below moves up by that much. It is measured before
    // anything moves, as it depends on both positions.
    const int dy =
        ControlTop(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME) - ControlTop(dlg, IDC_WEBSVC_POPUPS_PUBLIC_USER);
    // A layout where the label is not below the button has no gap to close. Leaving here also
    // keeps the radio buttons visible.
    if (dy <= 0) return;
    ShowDlgItem(dlg, IDC_WEBSVC_POPUPS_PUBLIC_USER, FALSE);
    ShowDlgItem(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_USER, FALSE);
    for (int id : {IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME, IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_EDIT,
                   IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD, IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_EDIT,
                   IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_ICON, IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_ICON,
                   IDC_WEBSVC_POPUPS_AUTHENTICATION_SV_SETTING})
        MoveControlUp(dlg, id, dy);
    // The group, and everything below it, closes the gap.
    if (HWND group = GetDlgItem(dlg, IDC_WEBSVC_POPUPS_USER_AUTHENTICATION_M)) {
        // The group keeps its top left corner (SWP_NOMOVE) and loses dy from its height, so its
        // frame still encloses the rows that moved up inside it.
        RECT r;
        GetWindowRect(group, &r);
        SetWindowPos(group, nullptr, 0, 0, r.right - r.left, r.bottom - r.top - dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const int below[] = {IDC_WEBSVC_POPUPS_ACCOUNT_TRACK_M,
                         IDC_WEBSVC_POPUPS_DEPARTMENT_NAME,
                         IDC_WEBSVC_POPUPS_DEPARTMENT_NAME_EDIT,
                         IDC_WEBSVC_POPUPS_DEPARTMENT_PASSWORD,
                         IDC_WEBSVC_POPUPS_DEPARTMENT_PASSWORD_EDIT,
                         IDC_WEBSVC_POPUPS_VERIFY,
                         IDC_WEBSVC_POPUPS_HINT_LAMP,
                         IDC_WEBSVC_POPUPS_HINT_TEXT,
                         IDC_WEBSVC_POPUPS_SEPARATOR,
                         IDOK,
                         IDCANCEL,
                         9,
                         0};
    CloseGap(dlg, below, dy);
}

// Does nothing until g_tip2171 exists, so Init2171 has to create the tooltip window before it
// calls this.
void AddLockTip(HWND dlg, int icon, LONG entry) {
    HWND control = GetDlgItem(dlg, icon);
    if (control && g_tip2171) AddToolChipTip(control, g_tip2171, entry);
}

// Shows the text that belongs to the code from VerifyUserOnDevice. A code for which there is no
// text ends without a message box.
void ShowVerifyResult(DWORD code, const CHAR* detail) {
    const WCHAR* text = GetAuthErrorMessage(static_cast<LONG>(code), detail);
    if (!text) return;
    WCHAR caption[300] = {};
    GetMessageStr(8, caption, 300);
    MessageBoxW(GetActiveWindow(), text, caption, MB_ICONINFORMATION | MB_OK);
}

// Fills the popup in a fixed order: parameter first, as PopupTargetOf depends on it, then texts
// and tooltips, the save copy, the values, and last the enabled state. Without an OEMDEV or model
// data the dialog closes as cancelled before anything is shown.
INT_PTR Init2171(HWND dlg, LPARAM lp) {
    StorePopupParam(dlg, lp);
    PopupTarget t = PopupTargetOf(dlg);
    const ModelData* m = Model();
    if (!t.o || !m) return EndDialog(dlg, IDCANCEL), TRUE;
    const LONG kind = GetUserAuthKind(t.d);
    // Publishes the kind for the printer under a different numbering: kind 0 is written as 1, 1 as
    // 3, 2 as 2 and 3 as 0. The written number must not be compared with GetUserAuthKind directly.
    if (t.printer) WriteAuthTypeValue(t.printer, static_cast<BYTE>(kind == 0 ? 1 : kind == 1 ? 3 : kind == 2 ? 2 : 0));
    ShowHintText(dlg, t.session, 2171, TRUE);
    ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
    ReplaceDlgDispString(dlg, FindDispTable("Dlg_AuthenticationSetting"));
    // Stand-alone there is no property sheet around the popup to tell which printer is meant, so
    // the title becomes the driver name followed by the dialog name. If the driver name cannot be
    // had, the title is left as it is.
    if (t.standalone && t.printer) {
        WCHAR driver[MAX_PATH] = {}, caption[DISP_STRING_CHARS + 1] = {}, text[MAX_PATH + DISP_STRING_CHARS + 2] = {};
        FindDispStringByKey(FindDispTable("Dlg_AuthenticationSetting"), "Dlg_AuthenticationSetting", caption,
                            DISP_STRING_CHARS + 1);
        if (GetDriverName(t.printer, driver)) {
            wnsprintfW(text, MAX_PATH + DISP_STRING_CHARS + 2, u"%s %s", driver, caption);
            SetWindowTextW(dlg, text);
        }
    }
    g_tip2171 = popupkit::StartTips(dlg);
    // The constraint pass belongs to the property sheet; at print time it is skipped, just as
    // OnUserTypeChanged sets the value directly there.
    if (!t.standalone) {
        DoConstraintsCore(FALSE, dlg, g_tip2171, 0, -1, nullptr, 0);
        ShowHintText(dlg, t.session, 2171, TRUE);
    }
    LimitTextBox(dlg, t.session, IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_EDIT, kNameChars);
    LimitTextBox(dlg, t.session, IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_EDIT, kPasswordChars);
    LimitTextBox(dlg, t.session, IDC_WEBSVC_POPUPS_DEPARTMENT_NAME_EDIT, kDeptChars);
    LimitTextBox(dlg, t.session, IDC_WEBSVC_POPUPS_DEPARTMENT_PASSWORD_EDIT, kDeptPasswordChars);
    // The copy is taken before bRecipientUser is forced to 1 below, so Cancel also gives back the
    // user type the document came with.
    if (t.saveSlot) std::memcpy(t.saveSlot, t.o, sizeof(OEMDEV));
    // A model without a public user has no choice to offer: the type is fixed at recipient user
    // and the radio buttons are removed. This precedes ShowUserType and UpdateUserAuthControls,
    // which both read the type.
    if (!m->PublicUserAuthentication) {
        t.o->bRecipientUser = 1;
        CompactUserAuthRows(dlg);
    }
    // The tips are attached once, according to the locks at opening. Whether they are active
    // afterwards is switched in UpdateUserAuthControls along with the user type.
    if (t.standalone && m->FixUserNamePassword && t.d) {
        if (Locked(t, false)) AddLockTip(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_ICON, 349);
        if (Locked(t, true)) AddLockTip(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_ICON, 338);
    }
    ShowUserType(dlg, t.o);
    ShowName(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_EDIT, t.o->szRecipientUserName, kNameChars);
    // At print time the passwords are typed again, unless the printer locks the user's.
    if (t.standalone && !Locked(t, true))
        SetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_EDIT, u"");
    else
        ShowPasswordBox(dlg, t.printer, IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_EDIT, t.o->byRecipientPassword,
                        sizeof t.o->byRecipientPassword, t.o->nRecipientPasswordLen);
    ShowName(dlg, IDC_WEBSVC_POPUPS_DEPARTMENT_NAME_EDIT, t.o->szDepartmentName, kDeptChars);
    if (t.standalone)
        SetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_DEPARTMENT_PASSWORD_EDIT, u"");
    else
        ShowPasswordBox(dlg, t.printer, IDC_WEBSVC_POPUPS_DEPARTMENT_PASSWORD_EDIT, t.o->byDepartmentPassword,
                        sizeof t.o->byDepartmentPassword, t.o->nDepartmentPasswordLen);
    if (t.session && !HasChangePermission(t.session)) EnableAll(dlg, kLocked2171, FALSE);
    UpdateUserAuthControls(dlg, t);
    if (t.standalone) CenterWindow(dlg);
    if (!m->UserAuthentication_M) {
        for (const int* id = kAuthGroup; *id; ++id) ShowDlgItem(dlg, *id, FALSE);
    }
    return TRUE;
}

// Handles a click on either radio button. On a sheet the change goes through ChangeValue and its
// rules, and the callback sets the buttons again from the value actually stored, so the display
// cannot differ from the OEMDEV.
void OnUserTypeChanged(HWND dlg, const PopupTarget& t, int id) {
    const BYTE old = t.o->bRecipientUser;
    const BYTE chosen = IsChecked(dlg, IDC_WEBSVC_POPUPS_PUBLIC_USER) ? 0 : 1;
    // Outside a sheet no rules apply.
    if (t.standalone)
        t.o->bRecipientUser = chosen;
    else
        ChangeValue(PopupRoad(dlg, t.session, g_tip2171, static_cast<WORD>(id), 2171, TRUE),
                    OEM_MEMBER(t.o, bRecipientUser), chosen, [&t](HWND w, SheetPage*) { ShowUserType(w, t.o); });
    // Compares the stored value, not the clicked button: a second click on the same choice, or a
    // change the rules turned back, does not mark the sheet as changed.
    if (t.o->bRecipientUser != old) SendMessageW(GetParent(dlg), PSM_CHANGED, reinterpret_cast<WPARAM>(dlg), 0);
    UpdateUserAuthControls(dlg, t);
}

// Called after the boxes have been stored or given up and before EndDialog, while the edit
// controls still exist, so typed passwords do not stay in them.
void WipeBoxes(HWND dlg) {
    for (int id : {IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_EDIT, IDC_WEBSVC_POPUPS_DEPARTMENT_PASSWORD_EDIT,
                   IDC_WEBSVC_POPUPS_EXPENSE_CODE_PASSWORD_EDIT})
        WipePasswordBox(dlg, id);
}

// Switches on the whole wParam, so control id and notification code must both match. BN_CLICKED is
// 0, which means that Enter and Escape, arriving as plain IDOK and IDCANCEL, take the same cases
// as the buttons.
INT_PTR Command2171(HWND dlg, WPARAM wp) {
    PopupTarget t = PopupTargetOf(dlg);
    if (!t.o) return 0;
    switch (wp) {
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_PUBLIC_USER, BN_CLICKED):
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_RECIPIENT_USER, BN_CLICKED): OnUserTypeChanged(dlg, t, LOWORD(wp)); return 1;
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_EDIT, EN_UPDATE):
            CheckTextBoxChars(dlg, t.session, IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_EDIT, kNameChars);
            return 1;
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_EDIT, EN_UPDATE):
            CheckTextBoxChars(dlg, t.session, IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_EDIT, kPasswordChars);
            return 1;
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_DEPARTMENT_NAME_EDIT, EN_UPDATE):
            CheckTextBoxChars(dlg, t.session, IDC_WEBSVC_POPUPS_DEPARTMENT_NAME_EDIT, kDeptChars);
            return 1;
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_DEPARTMENT_PASSWORD_EDIT, EN_UPDATE):
            CheckTextBoxChars(dlg, t.session, IDC_WEBSVC_POPUPS_DEPARTMENT_PASSWORD_EDIT, kDeptPasswordChars);
            return 1;
        // The order is fixed: check, store, wipe, close. Wiping before StoreEntries would store
        // empty passwords, and a failed check returns with the popup open and the typed text
        // intact.
        case MAKEWPARAM(IDOK, BN_CLICKED):
            if (!ValidateEntries(dlg, t)) return 1;
            ReadUserType(dlg, t);
            StoreEntries(dlg, t);
            WipeBoxes(dlg);
            EndDialog(dlg, IDOK);
            return 1;
        // Puts back the whole OEMDEV, not just the fields of this popup, as bytes. Without a save
        // slot nothing is undone.
        case MAKEWPARAM(IDCANCEL, BN_CLICKED):
            if (t.saveSlot) std::memcpy(t.o, t.saveSlot, sizeof(OEMDEV));
            WipeBoxes(dlg);
            EndDialog(dlg, IDCANCEL);
            return 1;
        // The login reads its credentials from the OEMDEV, so the boxes are checked and stored
        // first. The popup stays open and the boxes are not wiped, so the user can correct an
        // entry and try again.
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_VERIFY, BN_CLICKED): {
            if (!ValidateEntries(dlg, t)) return 1;
            ReadUserType(dlg, t);
            StoreEntries(dlg, t);
            CHAR error[260] = {};
            const DWORD code = VerifyUserOnDevice(dlg, t.printer, t.block, t.d, t.o, error, FALSE);
            ShowVerifyResult(code, error);
            return 1;
        }
        // The server popup receives this popup's own parameter and so works on the same OEMDEV.
        // The boxes are stored beforehand without a check, because OK and Verify check them later.
        // The sheet is marked as changed just when the server popup ends with OK.
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_AUTHENTICATION_SV_SETTING, BN_CLICKED): {
            ReadUserType(dlg, t);
            StoreEntries(dlg, t);
            const LONG answer = MyDialogBox(ProcDialogResourceModule(), dlg, IDD_AUTHENTICATION_SERVER,
                                            AuthServerDlgProc, GetWindowLongPtrW(dlg, DWLP_USER));
            if (answer == IDOK) SendMessageW(GetParent(dlg), PSM_CHANGED, reinterpret_cast<WPARAM>(dlg), 0);
            UpdateUserAuthControls(dlg, t);
            return 1;
        }
        case MAKEWPARAM(9, BN_CLICKED):
            if (!ClipTestOnHelp(dlg, t.printer)) ShowDriverHelp(dlg, HELP_CONTEXT, 13002);
            return 1;
        default: return 0;
    }
}

// ---- dialog 2178 -----------------------------------------------------------------------------------

BYTE* ServerList(DWORD* count) {
    DWORD size = 0;
    BYTE* list = FindBuiltInList("ServerSetting", 1, &size, count);
    return list && size == kServerEntrySize ? list : nullptr;
}

// The device's own server names over the model's texts: device entry n names list entry n - 1.
void ApplyDeviceServerNames(const QrvxComBlock* block) {
    DWORD count = 0;
    BYTE* list = ServerList(&count);
    if (!list || !block || !block->bCapabilityCached) return;
    // Layout read here: a WORD count at offset 48, then records of 36 bytes, each a WORD number
    // and 34 bytes of UTF-8 name. They are copied with memcpy, since the position in a byte block
    // promises no alignment.
    const BYTE* names = block->byCapability + 48;
    WORD total = 0;
    std::memcpy(&total, names, sizeof total);
    // Limits what the device claims: with 20 records the last byte read is at 48 + 2 + 20 * 36 - 1
    // = 769.
    if (total > kServerEntries) total = kServerEntries;
    DWORD cursor = 0;
    // Walks both lists together, which works for device records in ascending number order. With
    // records 1 and 3, i = 0 takes record 1, i = 1 finds number 3 instead of 2 and goes on, and i
    // = 2 takes record 3. The cursor moves just on a match.
    for (DWORD i = 0; i < count && cursor < total; ++i) {
        BYTE* entry = list + i * kServerEntrySize;
        // An entry without a name ends the list, even if the count is larger. FillServerList stops
        // at the same place.
        if (!reinterpret_cast<const OptionItem*>(entry)->szName[0]) break;
        const BYTE* device = names + 2 + cursor * 36;
        WORD number = 0;
        std::memcpy(&number, device, sizeof number);
        if (number != i + 1) continue;
        auto* item = reinterpret_cast<OptionItem*>(entry);
        std::memset(item->szText, 0, sizeof item->szText);
        // One byte longer than the device field, so a name that uses all 34 bytes is still
        // terminated. Such a name gives at most 34 UTF-16 units, which fits the 48 passed to the
        // conversion.
        CHAR name[35] = {};
        std::memcpy(name, device + 2, 34);
        MultiByteToWideChar(CP_UTF8, 0, name, -1, item->szText, 48);
        item->szText[47] = 0;
        // Marks the text as coming from the device. FillServerList shows such an entry with an
        // asterisk, and drops it if its name is empty.
        entry[kServerNamed] = 1;
        ++cursor;
    }
}

// Rebuilds the combo box from the list and selects the entry whose value matches the document. If
// none matches, nothing is selected, and OK then leaves nServerSetting unchanged.
void FillServerList(HWND dlg, const OEMDEV* o) {
    HWND combo = GetDlgItem(dlg, IDC_WEBSVC_POPUPS_SERVER_SETTING_LIST);
    if (!combo) return;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    DWORD count = 0;
    BYTE* list = ServerList(&count);
    if (!list) return;
    for (DWORD i = 0; i < count; ++i) {
        BYTE* entry = list + i * kServerEntrySize;
        const auto* item = reinterpret_cast<const OptionItem*>(entry);
        if (!item->szName[0]) break;
        // Room for the asterisk, 47 characters and the terminator: lstrcpynW counts the terminator
        // in its 48.
        WCHAR text[50] = {};
        if (entry[kServerNamed]) {
            if (!item->szText[0]) continue;
            text[0] = u'*';
            lstrcpynW(text + 1, item->szText, 48);
        } else {
            lstrcpynW(text, item->szText, 48);
        }
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        // CB_ERR and CB_ERRSPACE are both negative; an entry that could not be added must not be
        // given item data.
        if (at < 0) continue;
        // The item data is a pointer into the list, not a copy. Rows can be missing because
        // unnamed device entries are skipped, so the row number would not identify the entry; the
        // pointer does, and OK reads nValue through it.
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(entry));
        if (item->nValue == o->nServerSetting) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
}

INT_PTR Init2178(HWND dlg, LPARAM lp) {
    StorePopupParam(dlg, lp);
    PopupTarget t = PopupTargetOf(dlg);
    const ModelData* m = Model();
    if (!t.o || !m) return EndDialog(dlg, IDCANCEL), TRUE;
    // Must come before FillServerList, which shows the texts and flags this call writes into the
    // list.
    ApplyDeviceServerNames(t.block);
    ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
    ReplaceDlgDispString(dlg, FindDispTable("Dlg_AuthenticationSVSetting"));
    CreateStopIconToolTips(dlg);
    g_tip2178 = CreateToolTipWnd(dlg);
    if (!t.standalone) DoConstraintsCore(FALSE, dlg, g_tip2178, 0, -1, nullptr, 0);
    LimitTextBox(dlg, nullptr, IDC_WEBSVC_POPUPS_TREE_DOMAIN_NAME_EDIT, kTreeChars);
    LimitTextBox(dlg, nullptr, IDC_WEBSVC_POPUPS_EXPENSE_CODE_EDIT, kExpenseChars);
    LimitTextBox(dlg, nullptr, IDC_WEBSVC_POPUPS_EXPENSE_CODE_PASSWORD_EDIT, kExpensePasswordChars);
    // Taken before the user can change anything here, so Cancel gives back the server values as
    // they were when this popup opened.
    if (t.saveSlot) std::memcpy(t.saveSlot, t.o, sizeof(OEMDEV));
    FillServerList(dlg, t.o);
    ShowName(dlg, IDC_WEBSVC_POPUPS_TREE_DOMAIN_NAME_EDIT, t.o->szTreeDomainName, kTreeChars);
    ShowName(dlg, IDC_WEBSVC_POPUPS_EXPENSE_CODE_EDIT, t.o->szExpenseCode, kExpenseChars);
    ShowPasswordBox(dlg, t.printer, IDC_WEBSVC_POPUPS_EXPENSE_CODE_PASSWORD_EDIT, t.o->byExpenseCodePassword,
                    sizeof t.o->byExpenseCodePassword, t.o->nExpenseCodePasswordLen);
    // True for the same option and model flag that make GetUserAuthKind answer 3. For a general
    // server, kind 2, the three text rows are visible where the model has them but greyed, and the
    // server list is what can be set.
    const bool interim =
        DevValue(t.d, "DevUserAuthentication", "DevUserAuthentic_InterSV") && m->InterimAuthenticSetting;
    const struct {
        LONG flag;
        int label, edit;
    } pairs[] = {{m->TreeDomainName, IDC_WEBSVC_POPUPS_TREE_DOMAIN_NAME, IDC_WEBSVC_POPUPS_TREE_DOMAIN_NAME_EDIT},
                 {m->ExpenseCode, IDC_WEBSVC_POPUPS_EXPENSE_CODE, IDC_WEBSVC_POPUPS_EXPENSE_CODE_EDIT},
                 {m->ExpenseCodePassword, IDC_WEBSVC_POPUPS_EXPENSE_CODE_PASSWORD,
                  IDC_WEBSVC_POPUPS_EXPENSE_CODE_PASSWORD_EDIT}};
    // The model flag decides whether a row is shown, the server type whether it can be used. Rows
    // the model lacks are hidden and not enabled.
    for (const auto& p : pairs) {
        ShowDlgItem(dlg, p.label, p.flag != 0);
        ShowDlgItem(dlg, p.edit, p.flag != 0);
        if (p.flag) Enable(dlg, p.label, interim), Enable(dlg, p.edit, interim);
    }
    // Greys every id from the server label to the expense password box, so the ids in that range
    // must stay consecutive and belong to this popup. It runs last, after the rows have been
    // enabled.
    if (t.session && !HasChangePermission(t.session))
        for (int id = IDC_WEBSVC_POPUPS_SERVER_SETTING; id <= IDC_WEBSVC_POPUPS_EXPENSE_CODE_PASSWORD_EDIT; ++id)
            Enable(dlg, id, FALSE);
    return TRUE;
}

INT_PTR Command2178(HWND dlg, WPARAM wp) {
    PopupTarget t = PopupTargetOf(dlg);
    if (!t.o) return 0;
    switch (wp) {
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_TREE_DOMAIN_NAME_EDIT, EN_UPDATE):
            CheckTextBoxChars(dlg, t.session, IDC_WEBSVC_POPUPS_TREE_DOMAIN_NAME_EDIT, kTreeChars);
            return 1;
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_EXPENSE_CODE_EDIT, EN_UPDATE):
            CheckTextBoxChars(dlg, t.session, IDC_WEBSVC_POPUPS_EXPENSE_CODE_EDIT, kExpenseChars);
            return 1;
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_EXPENSE_CODE_PASSWORD_EDIT, EN_UPDATE):
            CheckTextBoxChars(dlg, t.session, IDC_WEBSVC_POPUPS_EXPENSE_CODE_PASSWORD_EDIT, kExpensePasswordChars);
            return 1;
        // All three boxes are checked before the first field is written, so a failed check leaves
        // the OEMDEV untouched and the popup open.
        case MAKEWPARAM(IDOK, BN_CLICKED): {
            if (!ValidateTextBox(dlg, t.session, IDC_WEBSVC_POPUPS_TREE_DOMAIN_NAME_EDIT, FALSE, 0, 0, kTreeChars) ||
                !ValidateTextBox(dlg, t.session, IDC_WEBSVC_POPUPS_EXPENSE_CODE_EDIT, FALSE, 0, 0, kExpenseChars) ||
                !ValidateTextBox(dlg, t.session, IDC_WEBSVC_POPUPS_EXPENSE_CODE_PASSWORD_EDIT, FALSE, 0, 0,
                                 kExpensePasswordChars))
                return 1;
            HWND combo = GetDlgItem(dlg, IDC_WEBSVC_POPUPS_SERVER_SETTING_LIST);
            const LRESULT at = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
            // With no selection, or an entry without usable item data, the server number already
            // in the document is kept. CB_GETITEMDATA reports failure as CB_ERR, which has to be
            // compared as a pointer here because the data itself is one.
            if (at != CB_ERR) {
                const auto* item = reinterpret_cast<const OptionItem*>(
                    SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
                if (item && item != reinterpret_cast<const OptionItem*>(CB_ERR))
                    t.o->nServerSetting = static_cast<SHORT>(item->nValue);
            }
            std::memset(t.o->szTreeDomainName, 0, sizeof t.o->szTreeDomainName);
            GetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_TREE_DOMAIN_NAME_EDIT, t.o->szTreeDomainName, kTreeChars + 1);
            std::memset(t.o->szExpenseCode, 0, sizeof t.o->szExpenseCode);
            GetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_EXPENSE_CODE_EDIT, t.o->szExpenseCode, kExpenseChars + 1);
            StorePasswordBox(dlg, t.printer, IDC_WEBSVC_POPUPS_EXPENSE_CODE_PASSWORD_EDIT, 72,
                             t.o->byExpenseCodePassword, sizeof t.o->byExpenseCodePassword,
                             &t.o->nExpenseCodePasswordLen);
            WipePasswordBox(dlg, IDC_WEBSVC_POPUPS_EXPENSE_CODE_PASSWORD_EDIT);
            EndDialog(dlg, IDOK);
            return 1;
        }
        // The edit box is wiped on this way out as well, since ShowPasswordBox filled it at
        // opening even if the user typed nothing.
        case MAKEWPARAM(IDCANCEL, BN_CLICKED):
            if (t.saveSlot) std::memcpy(t.o, t.saveSlot, sizeof(OEMDEV));
            WipePasswordBox(dlg, IDC_WEBSVC_POPUPS_EXPENSE_CODE_PASSWORD_EDIT);
            EndDialog(dlg, IDCANCEL);
            return 1;
        // Button 9 opens the help topic of this popup unless ClipTestOnHelp has already dealt with
        // the click.
        case MAKEWPARAM(9, BN_CLICKED):
            if (!ClipTestOnHelp(dlg, t.printer)) ShowDriverHelp(dlg, HELP_CONTEXT, 13200);
            return 1;
        default: return 0;
    }
}

// The lock icons at print time: the ZELTOR_R mark while the field is locked.
void DrawLockIcon(HWND dlg, const DRAWITEMSTRUCT* item) {
    const PopupTarget t = PopupTargetOf(dlg);
    const ModelData* m = Model();
    if (!t.o || !m || !m->UserAuthentication_M || t.o->bRecipientUser != 1) return;
    if (Locked(t, item->CtlID == IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_ICON)) DrawMarkItem(item, 198, 199);
}

}  // namespace

// Gives 1 for DevUserAuthentic_Engin, 2 for DevUserAuthentic_GeneralSV, 3 for
// DevUserAuthentic_InterSV and 0 for the rest. The last server type counts just if the model has
// InterimAuthenticSetting, so without that flag the popup behaves as if there were no user
// authentication. A null DEVOPTION also gives 0.
LONG GetUserAuthKind(const DEVOPTION* d) {
    if (DevValue(d, "DevUserAuthentication", "DevUserAuthentic_Engin")) return 1;
    if (DevValue(d, "DevUserAuthentication", "DevUserAuthentic_GeneralSV")) return 2;
    if (DevValue(d, "DevUserAuthentication", "DevUserAuthentic_InterSV") && Model() && Model()->InterimAuthenticSetting)
        return 3;
    return 0;
}

INT_PTR CALLBACK UserAuthenticDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    // The hook is asked before every message, WM_INITDIALOG and WM_DESTROY included. If it takes
    // one, the popup's own handling of that message does not run and the hook's answer is
    // returned.
    if (OfferPopupToHook(2171, dlg, message, wp, lp, &answer)) return answer;
    switch (message) {
        case WM_INITDIALOG: return Init2171(dlg, lp);
        case WM_COMMAND: return Command2171(dlg, wp);
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return 0;
            if (item->CtlID == IDC_WEBSVC_POPUPS_HINT_LAMP) return DrawBitmapItem(item), 1;
            // The icon controls serve two purposes: stand-alone they show the lock mark, on a
            // property sheet the stop icons of the constraint rules.
            if (IsStandalonePopup(dlg))
                DrawLockIcon(dlg, item);
            else
                ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            return 1;
        }
        // A wParam of 0 means another application is being activated. The popup then leaves the
        // topmost group so that it does not cover that application, without moving, resizing or
        // taking the focus.
        case WM_ACTIVATEAPP:
            if (!wp) SetWindowPos(dlg, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            return 0;
        // The handle is cleared because the variable outlives the dialog; otherwise a later
        // message could go to a window that no longer exists.
        case WM_DESTROY: g_tip2171 = nullptr; return 0;
        default: return AnswerHelpMessage(message, wp, lp, kHelp2171) ? 1 : 0;
    }
}

INT_PTR CALLBACK AuthServerDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    if (OfferPopupToHook(2178, dlg, message, wp, lp, &answer)) return answer;
    switch (message) {
        case WM_INITDIALOG: return Init2178(dlg, lp);
        case WM_COMMAND: return Command2178(dlg, wp);
        // An owner-drawn combo box can send this before WM_INITDIALOG, so it is answered from the
        // message alone, without PopupTargetOf.
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!m || m->CtlID != IDC_WEBSVC_POPUPS_SERVER_SETTING_LIST) return 0;
            m->itemHeight = 16;
            return 1;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item || item->CtlID != IDC_WEBSVC_POPUPS_SERVER_SETTING_LIST) return 0;
            WCHAR text[64] = {};
            // An itemID of -1 stands for an empty list or no selection; the row is then drawn
            // without text. The buffer of 64 is enough for the rows of FillServerList, which have
            // at most 48 characters.
            if (item->itemID != static_cast<UINT>(-1))
                SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
            DrawIconTextItem(item, NO_ICON_COLUMN, text);
            return 1;
        }
        case WM_DESTROY: g_tip2178 = nullptr; return 0;
        default: return AnswerHelpMessage(message, wp, lp, kHelp2178) ? 1 : 0;
    }
}

// Entry for showing the popup without a property sheet. It builds the context the dialog expects
// in a temporary block that lives as long as the modal dialog, and the caller's OEMDEV is edited
// in place. The caller keeps ownership of everything in its own block.
DRVEXPORT LONG WINAPI Popup_UserAuthenticDlg(AuthPopupBlock* block) {
    if (!block || !block->oem || !block->devOption) return IDCANCEL;
    auto* area = static_cast<StandalonePopupArea*>(
        GlobalLock(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(StandalonePopupArea))));
    // GlobalLock gives null for a null handle, so this one test covers a failed allocation too.
    // The answer 5 differs from both IDOK and IDCANCEL, so a caller can tell this case apart.
    if (!area) return 5;
    PopupContext& c = area->Context;
    c.dwTag = POPUP_CONTEXT_TAG;
    c.dwVersion = 1;
    c.bHasWorkArea = 1;
    c.pWorkArea = area->PageContext;
    // Has to match the number of pointers set below; adding one to the context means raising this
    // count.
    c.nPointers = 4;
    c.pOemDev = block->oem;
    c.pDevOption = block->devOption;
    c.phPrinter = block->printer;
    c.pComBlock = block->webBlock;
    const LONG result = MyDialogBox(ProcDialogResourceModule(), GetActiveWindow(), IDD_USER_AUTHENTICATION,
                                    UserAuthenticDlgProc, reinterpret_cast<LPARAM>(&c));
    // The save slot can hold a copy of the user's names and encoded passwords, so it is cleared
    // before the memory goes back to the heap.
    std::memset(&area->SaveSlot, 0, sizeof area->SaveSlot);
    // Just the locked pointer was kept, so the handle is recovered from it. That must happen while
    // the block is still locked.
    HGLOBAL handle = GlobalHandle(area);
    GlobalUnlock(handle);
    GlobalFree(handle);
    // Everything other than IDOK, a dialog that could not be created included, is reported as a
    // cancel.
    return result == IDOK ? IDOK : IDCANCEL;
}

// Ties the exported function to the type its callers use. A change to the parameters or the return
// type then stops the build here instead of going wrong in a call through a pointer.
static_assert(std::is_same_v<decltype(&Popup_UserAuthenticDlg), AuthPopupProc>);
