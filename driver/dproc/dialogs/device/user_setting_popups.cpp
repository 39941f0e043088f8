// The User Setting popups: the secure print ID and password, the box file name and number, the hard
// disk and the document-name question (132 and 3356 from the sheet, 132 also through its export),
// the print-time secure print popup (199) and the document file name popup (3362). They edit the
// settings in place; Cancel puts back what the popup found. Passwords live only encoded in the
// settings and in clear only inside their boxes.
#include "dialogs/device/user_setting_popups.h"

#include <type_traits>
#include <cstring>
#include <new>

#include "constraints/constraint_engine.h"
#include "dialogs/device/password_boxes.h"
#include "dialogs/device/popup_layout.h"
#include "device_options.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/popups.h"
#include "framework/text_rules.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/websvc_popups_ids.h"

namespace {

// Character limits without the terminator, so the buffers are one larger: 17 for an ID or box
// number and 31 for a file name.
constexpr int kIdChars = 16, kPasswordChars = 16, kPasswordStoredChars = 72, kFileChars = 30, kBoxChars = 16;
// Three limits for one name: 40 when the box is limited and validated, 80 for the check during
// typing, and 259 for what is read at OK.
constexpr int kDocNameChars = 40, kDocNameTypedCeiling = 80, kDocNameStoredChars = 259;

// This and the other control lists end with 0, which stops the loops in EnableIds, ShowIds and
// CloseGap. A list without it would run past its end.
const int kSecureGroup[] = {IDC_WEBSVC_POPUPS_SECURE_PRINT_SETTING, IDC_WEBSVC_POPUPS_SECURE_PRINT_ID,
                            IDC_WEBSVC_POPUPS_SECURE_PRINT_RANGE,   IDC_WEBSVC_POPUPS_SEC_PASSWORD,
                            IDC_WEBSVC_POPUPS_SEC_PASSWORD_RANGE,   IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT,
                            IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT,    0};
// Everything about saving to a box. The whole group is hidden in 132 when the model has no box
// saving.
const int kBoxGroup[] = {IDC_WEBSVC_POPUPS_BOX_SAVE,
                         IDC_WEBSVC_POPUPS_BOX_FILE_NAME,
                         IDC_WEBSVC_POPUPS_BOX_NUM,
                         IDC_WEBSVC_POPUPS_BOX_NUM_RANGE,
                         IDC_WEBSVC_POPUPS_BOX_FILE_NAME_EDIT,
                         IDC_WEBSVC_POPUPS_BOX_FILE_RANGE,
                         IDC_WEBSVC_POPUPS_BOX_NUM_EDIT,
                         0};
// Part of the secure group, but switched separately: the update functions set the group first and
// then correct this row.
const int kPasswordRow[] = {IDC_WEBSVC_POPUPS_SEC_PASSWORD, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT,
                            IDC_WEBSVC_POPUPS_SEC_PASSWORD_RANGE, 0};
// Hidden as one row when the model has no secure print ID.
const int kIdRow[] = {IDC_WEBSVC_POPUPS_SECURE_PRINT_ID, IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT,
                      IDC_WEBSVC_POPUPS_SECURE_PRINT_RANGE, 0};
// What dialog 132 disables when the user may not change the settings. OK, Cancel and the help
// button (9) are not listed, so the popup can still be read and closed.
const int kLocked132[] = {IDC_WEBSVC_POPUPS_SECURE_PRINT_SETTING,
                          IDC_WEBSVC_POPUPS_SECURE_PRINT_ID,
                          IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT,
                          IDC_WEBSVC_POPUPS_SECURE_PRINT_RANGE,
                          IDC_WEBSVC_POPUPS_SEC_PASSWORD,
                          IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT,
                          IDC_WEBSVC_POPUPS_SEC_PASSWORD_RANGE,
                          IDC_WEBSVC_POPUPS_BOX_SAVE,
                          IDC_WEBSVC_POPUPS_BOX_FILE_NAME,
                          IDC_WEBSVC_POPUPS_BOX_FILE_NAME_EDIT,
                          IDC_WEBSVC_POPUPS_BOX_FILE_RANGE,
                          IDC_WEBSVC_POPUPS_BOX_NUM,
                          IDC_WEBSVC_POPUPS_BOX_NUM_EDIT,
                          IDC_WEBSVC_POPUPS_BOX_NUM_RANGE,
                          IDC_WEBSVC_POPUPS_DEFAULT,
                          0};
// The same for dialog 3356, with the hard disk and document name controls in place of the box
// fields.
const int kLocked3356[] = {IDC_WEBSVC_POPUPS_SECURE_PRINT_SETTING,
                           IDC_WEBSVC_POPUPS_SECURE_PRINT_ID,
                           IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT,
                           IDC_WEBSVC_POPUPS_SECURE_PRINT_RANGE,
                           IDC_WEBSVC_POPUPS_SEC_PASSWORD,
                           IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT,
                           IDC_WEBSVC_POPUPS_SEC_PASSWORD_RANGE,
                           IDC_WEBSVC_POPUPS_HDD_SAVE,
                           IDC_WEBSVC_POPUPS_HDD_ENGINE,
                           IDC_WEBSVC_POPUPS_HDD_CONTOLLER,
                           IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG,
                           IDC_WEBSVC_POPUPS_DEFAULT,
                           0};
// The controls below the optional rows, in a list for CloseGap. A new control at the bottom of
// either template belongs here as well.
const int kTail[] = {IDC_WEBSVC_POPUPS_HINT_LAMP,
                     IDC_WEBSVC_POPUPS_HINT_TEXT,
                     IDC_WEBSVC_POPUPS_SEPARATOR,
                     IDOK,
                     IDCANCEL,
                     IDC_WEBSVC_POPUPS_DEFAULT,
                     9,
                     0};

// Serves dialogs 132 and 199. A label, its edit and its range text share one topic, so help is the
// same wherever in a row the user asks.
const HelpPair kHelp132[] = {{IDC_WEBSVC_POPUPS_SECURE_PRINT_SETTING, 1340},
                             {IDC_WEBSVC_POPUPS_SECURE_PRINT_ID, 1350},
                             {IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT, 1350},
                             {IDC_WEBSVC_POPUPS_SECURE_PRINT_RANGE, 1350},
                             {IDC_WEBSVC_POPUPS_SEC_PASSWORD, 1360},
                             {IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT, 1360},
                             {IDC_WEBSVC_POPUPS_SEC_PASSWORD_RANGE, 1360},
                             {IDC_WEBSVC_POPUPS_BOX_SAVE, 1370},
                             {IDC_WEBSVC_POPUPS_BOX_FILE_NAME, 1380},
                             {IDC_WEBSVC_POPUPS_BOX_FILE_NAME_EDIT, 1380},
                             {IDC_WEBSVC_POPUPS_BOX_FILE_RANGE, 1380},
                             {IDC_WEBSVC_POPUPS_BOX_NUM, 1390},
                             {IDC_WEBSVC_POPUPS_BOX_NUM_EDIT, 1390},
                             {IDC_WEBSVC_POPUPS_BOX_NUM_RANGE, 1390},
                             {IDC_WEBSVC_POPUPS_DEFAULT, 9510},
                             {IDC_WEBSVC_POPUPS_HINT_LAMP, DWORD(-1)},
                             {IDC_WEBSVC_POPUPS_HINT_TEXT, DWORD(-1)},
                             {IDC_WEBSVC_POPUPS_SEPARATOR, DWORD(-1)},
                             {0, 0}};
// Topics for the secure print rows match those of 132, so changing one there means changing it
// here too.
const HelpPair kHelp3356[] = {
    {IDC_WEBSVC_POPUPS_SECURE_PRINT_SETTING, 1340}, {IDC_WEBSVC_POPUPS_SECURE_PRINT_ID, 1350},
    {IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT, 1350}, {IDC_WEBSVC_POPUPS_SECURE_PRINT_RANGE, 1350},
    {IDC_WEBSVC_POPUPS_SEC_PASSWORD, 1360},         {IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT, 1360},
    {IDC_WEBSVC_POPUPS_SEC_PASSWORD_RANGE, 1360},   {IDC_WEBSVC_POPUPS_HDD_SAVE, 1400},
    {IDC_WEBSVC_POPUPS_HDD_ENGINE, 1400},           {IDC_WEBSVC_POPUPS_HDD_CONTOLLER, 1400},
    {IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG, 1410},   {IDC_WEBSVC_POPUPS_DEFAULT, 9510},
    {IDC_WEBSVC_POPUPS_HINT_LAMP, DWORD(-1)},       {IDC_WEBSVC_POPUPS_HINT_TEXT, DWORD(-1)},
    {IDC_WEBSVC_POPUPS_SEPARATOR, DWORD(-1)},       {0, 0}};
// Passed directly to AnswerHelpMessage by the document name popup, which does not go through
// CommandRun.
const HelpPair kHelp3362[] = {{IDC_WEBSVC_POPUPS_DOC_FILE_NAME, 30100},
                              {IDC_WEBSVC_POPUPS_DOC_FILE_NAME_EDIT, 30100},
                              {IDC_WEBSVC_POPUPS_DEFAULT, 9510},
                              {0, 0}};

// What a popup edits and where it came from. Sheet: the page parameter; export: the block's values.
struct Run {
    // Also decides where Cancel and Default get their values, and whether constraints, hints and
    // permissions apply.
    SheetPage* session = nullptr;  // null for an export
    // The live settings, edited in place. The popups close at once when this is null.
    OEMDEV* o = nullptr;
    // May be null, as for the document name popup; the helpers that read it test for that.
    DEVOPTION* d = nullptr;
    HANDLE printer = nullptr;
    // Filled by RunExport and again by dialog 199. A sheet run leaves it unfilled, which is why
    // the code tests session before using it.
    OEMDEV saved;  // an export's copy for Cancel and Default
    // The ID as the popup found it; Default in dialog 199 goes back to this.
    WCHAR idAtOpening[17] = {};
    HWND tip = nullptr;
    WORD hook = 0;
};

// The export flag and the export's copy are process-wide: one of these popups runs at a time.
Run* g_export = nullptr;

const ModelData* Model() { return ProcModel(); }

// Null until WM_INITDIALOG has stored a run, and again after DropRun. Some messages arrive before
// WM_INITDIALOG, so callers must test the result.
Run* RunOf(HWND dlg) { return reinterpret_cast<Run*>(GetWindowLongPtrW(dlg, GWLP_USERDATA)); }

// A run for the dialog's parameter: the export's own, else a sheet run over the page parameter.
Run* TakeRun(HWND dlg, LPARAM lp, bool sheetAllowed) {
    // lp can be a Run from an export or the parameter of a page, so it is compared with g_export
    // before it is used as either. With sheetAllowed false anything but an export gives null, and
    // the dialog closes as cancelled.
    Run* run = nullptr;
    if (g_export && reinterpret_cast<Run*>(lp) == g_export) {
        run = g_export;
    } else if (sheetAllowed) {
        SheetPage* session = PageOf(lp);
        // A sheet run belongs to the dialog and is deleted by DropRun when the window goes; an
        // export's run belongs to RunExport.
        run = new (std::nothrow) Run;
        if (!run) return nullptr;
        run->session = session;
        run->o = GetDocSettings(session);
        run->d = GetDevOption(session);
        run->printer = GetSessionPrinter(session);
        SetWindowLongPtrW(dlg, DWLP_USER, lp);
    }
    // Later messages find the run through this slot.
    if (run) SetWindowLongPtrW(dlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(run));
    return run;
}

void DropRun(HWND dlg) {
    Run* run = RunOf(dlg);
    // Cleared before the delete, so a message that still arrives finds no run instead of a freed
    // one.
    SetWindowLongPtrW(dlg, GWLP_USERDATA, 0);
    // RunExport still needs its run after the dialog has closed and deletes it itself.
    if (run && run != g_export) delete run;
}

// These tests need both the model's feature and the switch in the settings. Without a model or
// DEVOPTION they are false, so the popup then behaves as if the feature were off.
bool HardSecurity(const Run& r) { return Model() && Model()->HardSecurityMode && r.d && r.d->nHardSecurityMode; }
// With this on, the password is not edited here: its row is disabled and OK neither checks nor
// stores it.
bool PopupForced(const Run& r) { return Model() && Model()->PopupUserSettingDlg && r.d && r.d->nPopupUserSettingDlg; }
bool FixedByPrinterSetting(const Run& r) { return Model() && Model()->FixSecurePrint && r.d && r.d->nFixSecurePrint; }
// Looks at the stored mode alone; callers that care whether the model offers the choice test that
// themselves.
bool IdAndPasswordMode(const Run& r) { return r.d && r.d->nSecurePrintModeChoice == 1; }
// Output methods 7 and 8 use the box fields in place of the secure print ID and password. The
// caller must pass settings that are not null.
bool BoxMethod(const OEMDEV* o) { return o->nOutputMethod == 7 || o->nOutputMethod == 8; }

// Enabled only while shown (the control's own style: the popup is not visible while it opens).
void EnableIds(HWND dlg, const int* ids, BOOL on) {
    for (; *ids; ++ids) EnableIfVisible(dlg, *ids, on);
}
void ShowIds(HWND dlg, const int* ids, BOOL show) {
    for (; *ids; ++ids) ShowDlgItem(dlg, *ids, show);
}
// Common item texts first, then the dialog's own table, as for the other popups of the Setting
// page.
void ApplyTexts(HWND dlg, const char* table) {
    ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
    ReplaceDlgDispString(dlg, FindDispTable(table));
}

// The caption of a print-time popup: the driver's name, a space and the table's caption.
void PrintTimeCaption(HWND dlg, const Run& r, const char* table) {
    WCHAR caption[DISP_STRING_CHARS + 1] = {};
    FindDispStringByKey(FindDispTable(table), table, caption, DISP_STRING_CHARS + 1);
    WCHAR driver[MAX_PATH] = {};
    // Without a printer or its driver name the caption already on the window stays.
    if (!r.printer || !GetDriverName(r.printer, driver)) return;
    // Large enough for the longest driver name, the space, the longest caption and the terminator,
    // so the unchecked appends below cannot overrun it.
    WCHAR text[MAX_PATH + DISP_STRING_CHARS + 2] = {};
    lstrcpyW(text, driver);
    lstrcatW(text, u" ");
    lstrcatW(text, caption);
    SetWindowTextW(dlg, text);
}

void ShowId(HWND dlg, const OEMDEV* o) {
    WCHAR id[17] = {};
    // Copies 16 of the 17 characters, so the zeroed last one always ends the text even if the
    // stored ID fills its field.
    std::memcpy(id, o->szSecurePrintId, sizeof id - sizeof(WCHAR));
    SetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT, id);
}
void StoreId(HWND dlg, OEMDEV* o) {
    WCHAR id[17] = {};
    GetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT, id, kIdChars + 1);
    // Stores all 17 characters from a zeroed buffer: after "ABCDEF" is replaced by "XY", nothing
    // of the old ID remains behind it.
    std::memcpy(o->szSecurePrintId, id, sizeof id);
}
void StorePassword(HWND dlg, Run& r) {
    // The bytes and their length are written by one call and belong together; code that changes
    // one must change the other.
    StorePasswordBox(dlg, r.printer, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT, kPasswordStoredChars, r.o->bySecPassword,
                     sizeof r.o->bySecPassword, &r.o->nSecPasswordLen);
}
void ShowPassword(HWND dlg, const Run& r) {
    ShowPasswordBox(dlg, r.printer, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT, r.o->bySecPassword, sizeof r.o->bySecPassword,
                    r.o->nSecPasswordLen);
}
void ShowBoxValues(HWND dlg, const OEMDEV* o) {
    WCHAR name[31] = {}, number[17] = {};
    std::memcpy(name, o->szBoxFileName, sizeof name - sizeof(WCHAR));
    std::memcpy(number, o->szBoxNum, sizeof number - sizeof(WCHAR));
    SetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_BOX_FILE_NAME_EDIT, name);
    SetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_BOX_NUM_EDIT, number);
}
// A missing control counts as empty, so optional checks skip it.
bool EditEmpty(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    return !c || GetWindowTextLengthW(c) == 0;
}
// A missing, disabled or hidden edit counts as not enabled, and OK then skips its checks.
bool EditEnabled(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    return c && IsWindowEnabled(c) && IsWindowVisible(c);
}

// False means the text broke a rule; callers then return without storing and leave the popup open.
// An export passes a null session.
bool Validate(HWND dlg, const Run& r, int id, LONG limit) {
    return ValidateTextBox(dlg, r.session, id, FALSE, 0, 0, limit) != FALSE;
}
// In ID-and-password mode the password is required: its rule asks for one character at least.
bool ValidateRequiredPassword(HWND dlg, const Run& r) {
    return ValidateTextBoxRequired(dlg, r.session, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT, kPasswordChars) != FALSE;
}

// The stop and info marks, the hint lamp and the incomplete-data mark of the print-time popup.
INT_PTR DrawItem(HWND dlg, const Run* r, const DRAWITEMSTRUCT* item) {
    if (!item) return 0;
    if (item->CtlID == IDC_WEBSVC_POPUPS_HINT_LAMP) return DrawBitmapItem(item), 1;
    if (item->CtlID == IDC_WEBSVC_POPUPS_SEC_PASSWORD_RANGE_ICON) {
        // Judged by the stored settings and not by the text being typed, so the mark does not
        // follow the typing by itself. When nothing is missing the item stays blank but still
        // counts as handled.
        if (r && IsSecurePrintIncomplete(r->printer, r->d, r->o)) DrawMarkItem(item, 198, 199);
        return 1;
    }
    // Stop and information marks need a sheet; an export leaves them undrawn.
    if (r && r->session) ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
    return 1;
}

// Offered first to the device-dependent library's hook; true when it answered.
void DropTopmostOnDeactivation(HWND dlg, WPARAM wp) {
    // A zero wParam of WM_ACTIVATEAPP means that another application is taking over. The popup
    // then gives up its topmost place so it does not cover that application; its position and size
    // stay as they are.
    if (!wp) SetWindowPos(dlg, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---- dialog 132 ------------------------------------------------------------------------------------

void UpdateUserSettingControls(HWND dlg, const Run& r) {
    // Sets the enabled state in layers, each overriding the one before: output method, forced
    // popup, hard or fixed security, and the user's permission. Changing the order changes the
    // result.
    const ModelData* m = Model();
    const OEMDEV* o = r.o;
    if (!m || !o) return;
    // On a model with box saving, methods 7 and 8 turn the box group on and the secure group off,
    // while any other method except 3 leaves both as they are. Method 3, or a model without box
    // saving, turns the secure group on and the box group off.
    if (o->nOutputMethod != 3 && m->BoxSave) {
        if (BoxMethod(o)) {
            EnableIds(dlg, kSecureGroup, FALSE);
            EnableIds(dlg, kBoxGroup, TRUE);
        }
    } else {
        EnableIds(dlg, kSecureGroup, TRUE);
        EnableIds(dlg, kBoxGroup, FALSE);
    }
    const bool forced = PopupForced(r);
    if (forced) EnableIds(dlg, kPasswordRow, FALSE);
    // Can switch the password row back on. With method 0, box saving present, secure print fixed
    // and the popup not forced, the layer above touched nothing and this one enables the row.
    if (HardSecurity(r) || FixedByPrinterSetting(r)) {
        if (m->SecurePrintModeChoice && !IdAndPasswordMode(r) && forced)
            EnableIds(dlg, kPasswordRow, FALSE);
        else if (!(BoxMethod(o) && m->BoxSave) && !forced)
            EnableIds(dlg, kPasswordRow, TRUE);
    }
    // Last, so nothing above can enable a control for a user without change permission. An export
    // has no sheet to ask and skips this.
    if (r.session && !HasChangePermission(r.session)) EnableIds(dlg, kLocked132, FALSE);
}

// The opening common to 132 and 3356 in a sheet, and to 132 through its export.
void OpenUserSetting(HWND dlg, Run& r, WORD id) {
    const ModelData* m = Model();
    if (r.session) {
        // The copy RestoreOnCancel goes back to, taken before any field can change. For an export
        // RunExport has already made one.
        if (OEMDEV* saved = GetSavedDocSettings(r.session)) std::memcpy(saved, r.o, sizeof(OEMDEV));
    }
    ApplyTexts(dlg, "Dlg_UserSetting");
    r.tip = popupkit::StartTips(dlg);
    if (r.session) {
        // Constraints and hint text are applied just for a sheet.
        DoConstraintsCore(FALSE, dlg, r.tip, 0, -1, nullptr, 0);
        ShowHintText(dlg, r.session, id, TRUE);
        LimitTextBox(dlg, r.session, IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT, kIdChars);
        LimitTextBox(dlg, r.session, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT, kPasswordChars);
        LimitTextBox(dlg, r.session, IDC_WEBSVC_POPUPS_BOX_FILE_NAME_EDIT, kFileChars);
        LimitTextBox(dlg, r.session, IDC_WEBSVC_POPUPS_BOX_NUM_EDIT, kBoxChars);
    } else {
        // The edits keep their lengths also without a sheet: nothing longer than the fields is typed.
        LimitTextBox(dlg, nullptr, IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT, kIdChars);
        LimitTextBox(dlg, nullptr, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT, kPasswordChars);
        LimitTextBox(dlg, nullptr, IDC_WEBSVC_POPUPS_BOX_FILE_NAME_EDIT, kFileChars);
        LimitTextBox(dlg, nullptr, IDC_WEBSVC_POPUPS_BOX_NUM_EDIT, kBoxChars);
    }
    ShowId(dlg, r.o);
    // When the popup is forced at print time the password box opens empty instead of showing the
    // stored password.
    if (PopupForced(r))
        SetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT, u"");
    else
        ShowPassword(dlg, r);
    ShowBoxValues(dlg, r.o);
    // Copies the fixed size of 17 characters, terminator included, whatever the ID's length.
    std::memcpy(r.idAtOpening, r.o->szSecurePrintId, sizeof r.idAtOpening);
    if (m && !m->SecurePrintId) ShowIds(dlg, kIdRow, FALSE);
}

// All checks come before the first store, so a false return leaves the settings untouched and the
// popup can stay open. Fields not in use for the output method are checked only if something was
// typed in them.
bool OnUserSettingOK(HWND dlg, Run& r) {
    const ModelData* m = Model();
    OEMDEV* o = r.o;
    if (!m || !o) return false;
    const bool b = BoxMethod(o), s = o->nOutputMethod == 3;
    const bool popupOff = !r.d || r.d->nPopupUserSettingDlg == 0;
    // The ID is checked when the model wants one, the popup is not forced and no box method is
    // set. Method 3 checks it even when empty; with method 0 an empty ID passes and a typed one is
    // checked.
    if (m->SecurePrintId == 1 && !PopupForced(r) && !b &&
        (s || !EditEmpty(dlg, IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT)) &&
        !Validate(dlg, r, IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT, kIdChars))
        return false;
    if (!HardSecurity(r) && popupOff && !b && (s || !EditEmpty(dlg, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT))) {
        // Two stages: the general rule for typed text, then, for method 3 in ID-and-password mode
        // on a model that can fix secure print, the rule that demands at least one character.
        if (!Validate(dlg, r, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT, kPasswordChars)) return false;
        if (s && m->SecurePrintModeChoice && IdAndPasswordMode(r) && (HardSecurity(r) || m->FixSecurePrint) &&
            !ValidateRequiredPassword(dlg, r))
            return false;
    }
    for (int id : {IDC_WEBSVC_POPUPS_BOX_FILE_NAME_EDIT, IDC_WEBSVC_POPUPS_BOX_NUM_EDIT}) {
        const LONG limit = id == IDC_WEBSVC_POPUPS_BOX_FILE_NAME_EDIT ? kFileChars : kBoxChars;
        // Methods 7 and 8 check both box fields even when empty, other methods check just typed
        // text, and method 3 none. Disabled or hidden edits are skipped, so the user is never
        // stopped by a field that cannot be reached.
        if (!s && EditEnabled(dlg, id) && (b || !EditEmpty(dlg, id)) && !Validate(dlg, r, id, limit)) return false;
    }
    // With a box method on a model with box saving, the secure print ID and password keep their
    // stored values.
    if (!(b && m->BoxSave)) {
        StoreId(dlg, o);
        // Under hard security or a forced popup the stored password is left alone, since the box
        // may not show it.
        if (!HardSecurity(r) && popupOff) StorePassword(dlg, r);
    }
    // The box name and number are stored for any method but 3, even when empty, so clearing a
    // field clears the stored value.
    if (m->BoxSave && o->nOutputMethod != 3) {
        WCHAR name[31] = {}, number[17] = {};
        GetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_BOX_FILE_NAME_EDIT, name, kFileChars + 1);
        GetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_BOX_NUM_EDIT, number, kBoxChars + 1);
        std::memcpy(o->szBoxFileName, name, sizeof name);
        std::memcpy(o->szBoxNum, number, sizeof number);
    }
    return true;
}

// Default: each field that differs from the reference takes it (the sheet's defaults, or what the
// export found at opening).
void OnUserSettingDefault(HWND dlg, Run& r) {
    // A sheet goes back to the defaults, an export to the copy made at opening. Without a
    // reference nothing changes.
    const OEMDEV* ref = r.session ? GetDefaultSettings(Model(), r.session) : &r.saved;
    OEMDEV* o = r.o;
    if (!ref || !o) return;
    WCHAR shown[40] = {};
    GetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT, shown, 40);
    // Compares the typed text, not the stored ID, so an ID typed but not yet stored is also
    // replaced.
    if (lstrcmpW(shown, ref->szSecurePrintId) != 0) {
        std::memcpy(o->szSecurePrintId, ref->szSecurePrintId, sizeof o->szSecurePrintId);
        ShowId(dlg, o);
    }
    // The typed password is encoded into a local buffer for the comparison, so the settings are
    // not touched unless it differs from the reference.
    SHORT typedLength = 0;
    BYTE typed[sizeof o->bySecPassword] = {};
    StorePasswordBox(dlg, r.printer, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT, kPasswordStoredChars, typed, sizeof typed,
                     &typedLength);
    if (!SameStoredPassword(r.printer, typed, typedLength, ref->bySecPassword, ref->nSecPasswordLen, sizeof typed)) {
        // Bytes and length are taken together, because the length describes these bytes.
        std::memcpy(o->bySecPassword, ref->bySecPassword, sizeof o->bySecPassword);
        o->nSecPasswordLen = ref->nSecPasswordLen;
        ShowPassword(dlg, r);
    }
    // Clears the local copy of the encoded password once it is no longer needed.
    std::memset(typed, 0, sizeof typed);
    WCHAR name[40] = {}, number[40] = {};
    GetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_BOX_FILE_NAME_EDIT, name, 40);
    GetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_BOX_NUM_EDIT, number, 40);
    if (lstrcmpW(name, ref->szBoxFileName) != 0)
        std::memcpy(o->szBoxFileName, ref->szBoxFileName, sizeof o->szBoxFileName);
    if (lstrcmpW(number, ref->szBoxNum) != 0) std::memcpy(o->szBoxNum, ref->szBoxNum, sizeof o->szBoxNum);
    ShowBoxValues(dlg, o);
}

// Copies the whole block back, which covers every document setting the popup may have changed,
// including those changed before OK.
void RestoreOnCancel(const Run& r) {
    if (!r.o) return;
    const OEMDEV* from = r.session ? GetSavedDocSettings(r.session) : &r.saved;
    if (from) std::memcpy(r.o, from, sizeof(OEMDEV));
}

// Handles what the User Setting popups answer alike: Cancel and the help button. Their own
// switches come first and pass the rest here.
INT_PTR CommonCommand(HWND dlg, Run& r, WPARAM wp, const HelpPair*, DWORD topic) {
    switch (LOWORD(wp)) {
        case IDCANCEL:
            RestoreOnCancel(r);
            // The clear text is wiped while the edit control still exists, so this has to come
            // before the dialog ends.
            WipePasswordBox(dlg, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT);
            EndDialog(dlg, IDCANCEL);
            return 1;
        case 9:
            // When the clip test takes the click, no help topic opens.
            if (!ClipTestOnHelp(dlg, r.printer)) ShowDriverHelp(dlg, HELP_CONTEXT, topic);
            return 1;
        default: return 0;
    }
}

// True when the message is a text change in one of the four edits, which tells the caller that it
// is dealt with. EN_UPDATE comes before the edit shows the new text, so the character check runs
// ahead of the display.
bool CheckTyped(HWND dlg, const Run& r, WPARAM wp) {
    if (HIWORD(wp) != EN_UPDATE) return false;
    switch (LOWORD(wp)) {
        case IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT:
            CheckTextBoxChars(dlg, r.session, IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT, kIdChars);
            return true;
        case IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT:
            CheckTextBoxChars(dlg, r.session, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT, kPasswordChars);
            return true;
        case IDC_WEBSVC_POPUPS_BOX_FILE_NAME_EDIT:
            CheckTextBoxChars(dlg, r.session, IDC_WEBSVC_POPUPS_BOX_FILE_NAME_EDIT, kFileChars);
            return true;
        case IDC_WEBSVC_POPUPS_BOX_NUM_EDIT:
            CheckTextBoxChars(dlg, r.session, IDC_WEBSVC_POPUPS_BOX_NUM_EDIT, kBoxChars);
            return true;
        default: return false;
    }
}

// ---- dialog 3356 -----------------------------------------------------------------------------------

void UpdateUserSettingBoxControls(HWND dlg, const Run& r) {
    // Layered like UpdateUserSettingControls: output method, forced popup, hard security, then
    // permission, with the last word to the later layers.
    const ModelData* m = Model();
    const OEMDEV* o = r.o;
    if (!m || !o) return;
    const int secure[] = {IDC_WEBSVC_POPUPS_SECURE_PRINT_SETTING, IDC_WEBSVC_POPUPS_SECURE_PRINT_ID,
                          IDC_WEBSVC_POPUPS_SECURE_PRINT_RANGE,   IDC_WEBSVC_POPUPS_SEC_PASSWORD,
                          IDC_WEBSVC_POPUPS_SEC_PASSWORD_RANGE,   IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT,
                          IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT,    0};
    // Method 0 disables the secure print and disk choices, and 3 enables secure print but not the
    // controller choice. 7, 8, 15 and 16 do the reverse: disk choices on, secure print off. 14
    // turns secure print off and leaves the disk choices; other values leave all as they are.
    switch (o->nOutputMethod) {
        case 0:
            EnableIds(dlg, secure, FALSE);
            for (int id : {IDC_WEBSVC_POPUPS_HDD_ENGINE, IDC_WEBSVC_POPUPS_HDD_CONTOLLER})
                EnableIfVisible(dlg, id, FALSE);
            break;
        case 3:
            EnableIds(dlg, secure, TRUE);
            EnableIfVisible(dlg, IDC_WEBSVC_POPUPS_HDD_CONTOLLER, FALSE);
            break;
        case 7:
        case 8:
        case 15:
        case 16:
            EnableIds(dlg, secure, FALSE);
            for (int id : {IDC_WEBSVC_POPUPS_HDD_ENGINE, IDC_WEBSVC_POPUPS_HDD_CONTOLLER})
                EnableIfVisible(dlg, id, TRUE);
            break;
        case 14: EnableIds(dlg, secure, FALSE); break;
        default: break;
    }
    const bool forced = PopupForced(r);
    if (forced) EnableIds(dlg, kPasswordRow, FALSE);
    // Models without hard security skip this. On the others the switch disables the password row;
    // with it off, method 3 enables the row unless the popup is forced.
    if (m->HardSecurityMode) {
        if (r.d && r.d->nHardSecurityMode)
            EnableIds(dlg, kPasswordRow, FALSE);
        else if (!forced && o->nOutputMethod == 3)
            EnableIds(dlg, kPasswordRow, TRUE);
    }
    // Comes last for the same reason as in dialog 132: no later step may undo the lock.
    if (r.session && !HasChangePermission(r.session)) EnableIds(dlg, kLocked3356, FALSE);
}

// 0 checks the engine and 1 the controller; any other stored value leaves both unchecked, and OK
// then keeps it.
void ShowHddChoice(HWND dlg, const OEMDEV* o) {
    SetCheck(dlg, IDC_WEBSVC_POPUPS_HDD_ENGINE, o->bHDDSave == 0);
    SetCheck(dlg, IDC_WEBSVC_POPUPS_HDD_CONTOLLER, o->bHDDSave == 1);
}

void OnHddChoice(HWND dlg, Run& r, int id) {
    OEMDEV* o = r.o;
    // The value comes from the controller button whichever was clicked: a click on the engine
    // leaves that one unchecked and gives 0. The id names the clicked button for the constraint
    // engine.
    ChangeValue(PopupRoad(dlg, r.session, r.tip, static_cast<WORD>(id), 3356, TRUE), OEM_MEMBER(o, bHDDSave),
                IsChecked(dlg, IDC_WEBSVC_POPUPS_HDD_CONTOLLER) ? 1 : 0, nullptr);
    // Drawn again from the settings, so the buttons show the stored choice even if the change was
    // not accepted.
    ShowHddChoice(dlg, o);
}

void OnDocNameCheck(HWND dlg, Run& r) {
    OEMDEV* o = r.o;
    // The callback sets the box from the stored value and not from the click, as the switches of
    // the Setting page dialogs do.
    const ChangeOutcome out = ChangeValue(
        PopupRoad(dlg, r.session, r.tip, IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG, 3356, TRUE),
        OEM_MEMBER(o, bPopupDocNameDlg), IsChecked(dlg, IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG) ? 1 : 0,
        [o](HWND d, SheetPage*) { SetCheck(d, IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG, o->bPopupDocNameDlg != 0); });
    // The sheet is told of real changes alone, so a refused click does not mark it as modified.
    if (out.changed) SendMessageW(GetParent(dlg), PSM_CHANGED, reinterpret_cast<WPARAM>(dlg), 0);
    UpdateUserSettingBoxControls(dlg, r);
}

// Follows OnUserSettingOK for the ID and password, checks first and stores after, then stores the
// disk choice and the document name question. There are no box fields to check here.
bool OnUserSettingBoxOK(HWND dlg, Run& r) {
    const ModelData* m = Model();
    OEMDEV* o = r.o;
    if (!m || !o) return false;
    const bool b = BoxMethod(o), s = o->nOutputMethod == 3;
    const bool popupOff = !r.d || r.d->nPopupUserSettingDlg == 0;
    if (m->SecurePrintId == 1 && !PopupForced(r) && !b &&
        (s || !EditEmpty(dlg, IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT)) &&
        !Validate(dlg, r, IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT, kIdChars))
        return false;
    // Method 3 checks the password even when empty; other methods outside 7 and 8 check it only if
    // something was typed.
    if (!HardSecurity(r) && popupOff && !b && (s || !EditEmpty(dlg, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT)) &&
        !Validate(dlg, r, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT, kPasswordChars))
        return false;
    if (!(b && m->BoxSave)) {
        StoreId(dlg, o);
        if (!HardSecurity(r) && popupOff) StorePassword(dlg, r);
    }
    // With neither button checked, the stored value stays.
    if (IsChecked(dlg, IDC_WEBSVC_POPUPS_HDD_ENGINE))
        o->bHDDSave = 0;
    else if (IsChecked(dlg, IDC_WEBSVC_POPUPS_HDD_CONTOLLER))
        o->bHDDSave = 1;
    // A model that hides this row keeps its stored value; reading the hidden box could overwrite
    // it.
    if (HasControl(dlg, IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG) &&
        IsWindowVisible(GetDlgItem(dlg, IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG)))
        o->bPopupDocNameDlg = IsChecked(dlg, IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG) ? 1 : 0;
    return true;
}

// ---- dialog 199 ------------------------------------------------------------------------------------

void ApplyHardSecurity199(HWND dlg, const Run& r) {
    const ModelData* m = Model();
    // The row is disabled while hard security is on and enabled otherwise. Models without the
    // feature keep the row as the template has it.
    if (m && m->HardSecurityMode) EnableIds(dlg, kPasswordRow, !(r.d && r.d->nHardSecurityMode));
}

// ---- dialog 3362 -----------------------------------------------------------------------------------

void ShowDocName(HWND dlg, const OEMDEV* o) {
    WCHAR name[260] = {};
    // Copies 259 of 260 characters, so the zeroed last one always ends the name.
    std::memcpy(name, o->szDocumentName, sizeof name - sizeof(WCHAR));
    SetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_DOC_FILE_NAME_EDIT, name);
}

// ---- the exports' common run ---------------------------------------------------------------------

LONG RunExport(OEMDEV* o, DEVOPTION* d, HANDLE* printer, WORD id, DLGPROC proc) {
    // Runs one popup on the caller's own blocks, which are edited in place. A second call while
    // one is open is refused as cancelled, because g_export can name just one run.
    if (!o || g_export) return IDCANCEL;
    Run* run = new (std::nothrow) Run;
    // The one case with a result other than IDOK or IDCANCEL: no memory for the run.
    if (!run) return 5;
    run->o = o;
    run->d = d;
    // The block carries a pointer to the printer handle, and either may be null.
    run->printer = printer ? *printer : nullptr;
    // Taken before the dialog exists, so Cancel can restore even what changes during opening,
    // unless the dialog replaces the copy.
    std::memcpy(&run->saved, o, sizeof(OEMDEV));
    // Has to be set before the dialog is created, because TakeRun recognises the export by it
    // during WM_INITDIALOG.
    g_export = run;
    const LONG result =
        MyDialogBox(ProcDialogResourceModule(), GetActiveWindow(), id, proc, reinterpret_cast<LPARAM>(run));
    // Reset only after the dialog is gone: DropRun compares with it during WM_NCDESTROY and would
    // otherwise delete the run too early.
    g_export = nullptr;
    // The copy contains the encoded password, so it is cleared before the memory is given back.
    std::memset(&run->saved, 0, sizeof(OEMDEV));
    delete run;
    // Any result other than IDOK, a dialog that could not be created included, is reported as
    // cancelled.
    return result == IDOK ? IDOK : IDCANCEL;
}

// The messages every User Setting popup answers alike: the run of a WM_COMMAND, else null with the
// answer in *answered.
Run* CommandRun(HWND dlg, UINT message, WPARAM wp, LPARAM lp, const HelpPair* help, INT_PTR* answered) {
    *answered = 0;
    Run* r = RunOf(dlg);
    if (message == WM_NCDESTROY) DropRun(dlg);
    // After DropRun a sheet's run is already deleted. The message is tested first so that r is not
    // touched any more, and that order must stay.
    if (message == WM_NCDESTROY || !r || !r->o) return nullptr;
    // For help and drawing the answer goes out through *answered with a null return; just
    // WM_COMMAND hands the run back for the caller to process.
    if (AnswerHelpMessage(message, wp, lp, help))
        *answered = 1;
    else if (message == WM_DRAWITEM)
        *answered = DrawItem(dlg, r, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
    return message == WM_COMMAND ? r : nullptr;
}

}  // namespace

// Tells whether secure print would lack its ID or password. With method 3, a model that needs an
// ID and an empty one, it is TRUE. With an ID present it depends on the mode: 1 with an empty
// password is TRUE, 0 is FALSE.
BOOL IsSecurePrintIncomplete(HANDLE printer, const DEVOPTION* d, const OEMDEV* o) {
    const ModelData* m = Model();
    // When the model has no popup switch, or the switch is on, nothing counts as incomplete.
    if (!m || !o || !m->PopupUserSettingDlg || (d && d->nPopupUserSettingDlg)) return FALSE;
    // Secure print applies through output method 3 or because the printer fixes it. Without
    // DEVOPTION just the method counts.
    const bool applies =
        o->nOutputMethod == 3 || (d && IsSecurePrintFixedOnPrinter(printer, m, d, ProcDeviceOptionTable()));
    if (!applies) return FALSE;
    if (m->SecurePrintId == 1 && o->szSecurePrintId[0] == 0) return TRUE;
    return d && d->nSecurePrintModeChoice == 1 &&
           IsStoredPasswordEmpty(printer, o->bySecPassword, sizeof o->bySecPassword, o->nSecPasswordLen);
}

// Dialog 132, from the sheet or through its export. The hook is asked first, then WM_INITDIALOG
// sets up the run; after that CommandRun deals with the common messages and leaves the commands to
// the switch.
INT_PTR CALLBACK UserSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    if (OfferPopupToHook(132, dlg, message, wp, lp, &answer)) return answer;
    if (message == WM_INITDIALOG) {
        Run* r = TakeRun(dlg, lp, true);
        // Covers missing memory and missing settings. A run already stored is released later, when
        // the window is destroyed.
        if (!r || !r->o) return EndDialog(dlg, IDCANCEL), TRUE;
        r->hook = 132;
        OpenUserSetting(dlg, *r, 132);
        const ModelData* m = Model();
        if (m && !m->BoxSave) {
            ShowIds(dlg, kBoxGroup, FALSE);
            // The tail rises by the height of the hidden group: with the group's top at 120 and
            // the lamp at 200 it moves up by 80 pixels, and the dialog loses 80 in height.
            CloseGap(dlg, kTail,
                     ControlTop(dlg, IDC_WEBSVC_POPUPS_HINT_LAMP) - ControlTop(dlg, IDC_WEBSVC_POPUPS_BOX_SAVE));
        }
        // After hiding, because controls are enabled only while shown.
        UpdateUserSettingControls(dlg, *r);
        return TRUE;
    }
    INT_PTR answered = 0;
    Run* r = CommandRun(dlg, message, wp, lp, kHelp132, &answered);
    if (!r) return answered;
    if (CheckTyped(dlg, *r, wp)) {
        if (LOWORD(wp) == IDC_WEBSVC_POPUPS_BOX_FILE_NAME_EDIT || LOWORD(wp) == IDC_WEBSVC_POPUPS_BOX_NUM_EDIT)
            UpdateUserSettingControls(dlg, *r);
        return 1;
    }
    switch (LOWORD(wp)) {
        case IDOK:
            if (HIWORD(wp) != BN_CLICKED) return 0;
            // When a check fails the popup stays open with the typed text. On success the clear
            // password is wiped before the dialog ends.
            if (OnUserSettingOK(dlg, *r))
                WipePasswordBox(dlg, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT), EndDialog(dlg, IDOK);
            return 1;
        case IDC_WEBSVC_POPUPS_DEFAULT:
            // The controls are updated after the values, as their state depends on the settings.
            if (HIWORD(wp) == BN_CLICKED) OnUserSettingDefault(dlg, *r), UpdateUserSettingControls(dlg, *r);
            return 1;
        default: return CommonCommand(dlg, *r, wp, kHelp132, 1291);
    }
}

// Dialog 3356, from the sheet: secure print plus the disk choice and the document name question.
// It runs in the same order as UserSettingDlgProc.
INT_PTR CALLBACK UserSettingBoxDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    if (OfferPopupToHook(3356, dlg, message, wp, lp, &answer)) return answer;
    if (message == WM_INITDIALOG) {
        Run* r = TakeRun(dlg, lp, true);
        if (!r || !r->o) return EndDialog(dlg, IDCANCEL), TRUE;
        r->hook = 3356;
        OpenUserSetting(dlg, *r, 3356);
        ShowHddChoice(dlg, r->o);
        SetCheck(dlg, IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG, r->o->bPopupDocNameDlg != 0);
        const ModelData* m = Model();
        // The optional rows have three cases. Disk saving without the name question hides the
        // question and lifts the tail; the question without disk saving hides the disk group and
        // lifts the question too. Any other combination keeps the template.
        if (m && m->HDDSave == 1 && m->PopupDocNameDlg == 0) {
            const int gone[] = {IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG, IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG_ICON, 0};
            ShowIds(dlg, gone, FALSE);
            CloseGap(
                dlg, kTail,
                ControlTop(dlg, IDC_WEBSVC_POPUPS_HINT_LAMP) - ControlTop(dlg, IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG));
        } else if (m && m->HDDSave == 0 && m->PopupDocNameDlg == 1) {
            const int gone[] = {IDC_WEBSVC_POPUPS_HDD_ENGINE_ICON, IDC_WEBSVC_POPUPS_HDD_SAVE,
                                IDC_WEBSVC_POPUPS_HDD_ENGINE, IDC_WEBSVC_POPUPS_HDD_CONTOLLER, 0};
            // Unlike kTail this includes the document name row, which lies below the hidden disk
            // group and must rise with the rest.
            const int moving[] = {IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG,
                                  IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG_ICON,
                                  IDC_WEBSVC_POPUPS_HINT_LAMP,
                                  IDC_WEBSVC_POPUPS_HINT_TEXT,
                                  IDC_WEBSVC_POPUPS_SEPARATOR,
                                  IDOK,
                                  IDCANCEL,
                                  IDC_WEBSVC_POPUPS_DEFAULT,
                                  9,
                                  0};
            ShowIds(dlg, gone, FALSE);
            CloseGap(
                dlg, moving,
                ControlTop(dlg, IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG) - ControlTop(dlg, IDC_WEBSVC_POPUPS_HDD_SAVE));
        }
        UpdateUserSettingBoxControls(dlg, *r);
        return TRUE;
    }
    INT_PTR answered = 0;
    Run* r = CommandRun(dlg, message, wp, lp, kHelp3356, &answered);
    if (!r) return answered;
    if (CheckTyped(dlg, *r, wp)) return 1;
    // The whole wParam is compared, control id and notification code together, so other
    // notifications of these buttons fall through to CommonCommand.
    switch (wp) {
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_HDD_ENGINE, BN_CLICKED):
            OnHddChoice(dlg, *r, IDC_WEBSVC_POPUPS_HDD_ENGINE);
            return 1;
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_HDD_CONTOLLER, BN_CLICKED):
            OnHddChoice(dlg, *r, IDC_WEBSVC_POPUPS_HDD_CONTOLLER);
            return 1;
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG, BN_CLICKED): OnDocNameCheck(dlg, *r); return 1;
        case MAKEWPARAM(IDOK, BN_CLICKED):
            if (OnUserSettingBoxOK(dlg, *r))
                WipePasswordBox(dlg, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT), EndDialog(dlg, IDOK);
            return 1;
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_DEFAULT, BN_CLICKED): {
            OnUserSettingDefault(dlg, *r);
            // OnUserSettingDefault does not know these two fields, so they are taken here from the
            // same defaults.
            if (const OEMDEV* ref = GetDefaultSettings(Model(), r->session)) {
                r->o->bHDDSave = ref->bHDDSave;
                r->o->bPopupDocNameDlg = ref->bPopupDocNameDlg;
            }
            ShowHddChoice(dlg, r->o);
            SetCheck(dlg, IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG, r->o->bPopupDocNameDlg != 0);
            UpdateUserSettingBoxControls(dlg, *r);
            return 1;
        }
        default: return CommonCommand(dlg, *r, wp, kHelp3356, 1291);
    }
}

// Dialog 199, shown at print time. It works for an export alone: the page parameter of a sheet is
// refused by TakeRun and the popup closes as cancelled. No hook is asked.
INT_PTR CALLBACK UserSettingSecurityDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_INITDIALOG) {
        Run* r = TakeRun(dlg, lp, false);
        if (!r || !r->o) return EndDialog(dlg, IDCANCEL), TRUE;
        const ModelData* m = Model();
        LimitTextBox(dlg, nullptr, IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT, kIdChars);
        LimitTextBox(dlg, nullptr, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT, kPasswordChars);
        if (m && !m->SecurePrintId) ShowIds(dlg, kIdRow, FALSE);
        // The password is typed again at every print.
        StoreEmptyPassword(r->printer, r->o->bySecPassword, sizeof r->o->bySecPassword, &r->o->nSecPasswordLen);
        ApplyTexts(dlg, "Dlg_UserSetting");
        PrintTimeCaption(dlg, *r, "Dlg_UserSetting");
        // Replaces the copy made by RunExport after the password was emptied, so Cancel gives back
        // the original ID and other settings but an empty password.
        std::memcpy(&r->saved, r->o, sizeof(OEMDEV));
        std::memcpy(r->idAtOpening, r->o->szSecurePrintId, sizeof r->idAtOpening);
        ShowHintText(dlg, nullptr, 199, FALSE);
        r->tip = CreateToolTipWnd(dlg);
        // Asked after the password was emptied, so the answer fits what the user starts with. The
        // tip goes on the mark that DrawItem paints under the same test.
        if (IsSecurePrintIncomplete(r->printer, r->d, r->o))
            if (HWND icon = GetDlgItem(dlg, IDC_WEBSVC_POPUPS_SEC_PASSWORD_RANGE_ICON))
                AddToolChipTip(icon, r->tip, 50);
        ShowId(dlg, r->o);
        SetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT, u"");
        ApplyHardSecurity199(dlg, *r);
        CenterWindow(dlg);
        return TRUE;
    }
    // Handled before CommandRun, as it needs no run.
    if (message == WM_ACTIVATEAPP) return DropTopmostOnDeactivation(dlg, wp), 0;
    INT_PTR answered = 0;
    Run* r = CommandRun(dlg, message, wp, lp, kHelp132, &answered);
    if (!r) return answered;
    // The password row is set again after each text check.
    if (CheckTyped(dlg, *r, wp)) return ApplyHardSecurity199(dlg, *r), 1;
    const ModelData* m = Model();
    switch (wp) {
        case MAKEWPARAM(IDOK, BN_CLICKED): {
            const bool hard = HardSecurity(*r), full = IdAndPasswordMode(*r);
            // A failed check returns 1 without ending the dialog, and nothing has been stored yet.
            if (m && m->SecurePrintId && !Validate(dlg, *r, IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_EDIT, kIdChars)) return 1;
            if (!(hard && !full)) {
                if (!Validate(dlg, *r, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT, kPasswordChars)) return 1;
                if (full && !ValidateRequiredPassword(dlg, *r)) return 1;
            }
            StoreId(dlg, r->o);
            // Under hard security the password stays as emptied at opening.
            if (!hard) StorePassword(dlg, *r);
            WipePasswordBox(dlg, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT);
            EndDialog(dlg, IDOK);
            return 1;
        }
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_DEFAULT, BN_CLICKED):
            // Default means the ID found at opening and no password; the length goes to 0 together
            // with the bytes.
            std::memcpy(r->o->szSecurePrintId, r->idAtOpening, sizeof r->idAtOpening);
            std::memset(r->o->bySecPassword, 0, sizeof r->o->bySecPassword);
            r->o->nSecPasswordLen = 0;
            ShowId(dlg, r->o);
            SetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_SEC_PASSWORD_EDIT, u"");
            return 1;
        default: return CommonCommand(dlg, *r, wp, kHelp132, 1291);
    }
}

// Dialog 3362, for an export alone. It has no password and fewer controls, so it handles its
// messages itself instead of using CommandRun.
INT_PTR CALLBACK FileNameSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_INITDIALOG) {
        Run* r = TakeRun(dlg, lp, false);
        if (!r || !r->o) return EndDialog(dlg, IDCANCEL), TRUE;
        ApplyTexts(dlg, "Dlg_DocFileName");
        LimitTextBox(dlg, nullptr, IDC_WEBSVC_POPUPS_DOC_FILE_NAME_EDIT, kDocNameChars);
        ShowDocName(dlg, r->o);
        CenterWindow(dlg);
        return TRUE;
    }
    Run* r = RunOf(dlg);
    // The run pointer read above is not used again here, and the export's run is left for
    // RunExport to delete.
    if (message == WM_NCDESTROY) return DropRun(dlg), 0;
    if (!r || !r->o) return 0;
    if (message == WM_ACTIVATEAPP) return DropTopmostOnDeactivation(dlg, wp), 0;
    if (AnswerHelpMessage(message, wp, lp, kHelp3362)) return 1;
    if (message != WM_COMMAND) return 0;
    switch (wp) {
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_DOC_FILE_NAME_EDIT, EN_UPDATE):
            // Typing is checked against 80 characters, while OK validates against 40.
            CheckTextBoxChars(dlg, nullptr, IDC_WEBSVC_POPUPS_DOC_FILE_NAME_EDIT, kDocNameTypedCeiling);
            return 1;
        case MAKEWPARAM(IDOK, BN_CLICKED): {
            if (!Validate(dlg, *r, IDC_WEBSVC_POPUPS_DOC_FILE_NAME_EDIT, kDocNameChars)) return 1;
            WCHAR name[260] = {};
            // The buffer has 260 zeroed characters and is copied whole, so a shorter name leaves
            // nothing of the old one behind.
            GetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_DOC_FILE_NAME_EDIT, name, kDocNameStoredChars + 1);
            // An empty name keeps the document's own.
            if (name[0]) std::memcpy(r->o->szDocumentName, name, sizeof name);
            EndDialog(dlg, IDOK);
            return 1;
        }
        case MAKEWPARAM(IDCANCEL, BN_CLICKED):
            // The saved copy can be used without a test, because this dialog accepts no sheet run
            // and RunExport always fills it.
            std::memcpy(r->o, &r->saved, sizeof(OEMDEV));
            EndDialog(dlg, IDCANCEL);
            return 1;
        // The settings are not written before OK, so drawing the box from them again brings back
        // the name found at opening.
        case MAKEWPARAM(IDC_WEBSVC_POPUPS_DEFAULT, BN_CLICKED): ShowDocName(dlg, r->o); return 1;
        case MAKEWPARAM(9, BN_CLICKED):
            if (!ClipTestOnHelp(dlg, r->printer)) ShowDriverHelp(dlg, HELP_CONTEXT, 30000);
            return 1;
        default: return 0;
    }
}

extern "C" {

// Opens dialog 132 on the caller's block. The result is IDOK with the block changed, IDCANCEL, or
// 5 without memory.
DRVEXPORT LONG WINAPI Popup_UserSettingDlgT2(UserSettingPopupBlock* b) {
    if (!b) return IDCANCEL;
    return RunExport(b->oem, b->devOption, b->printer, IDD_USER_SETTING, UserSettingDlgProc);
}

// Opens dialog 199, or warns and cancels when an ID would be needed but the popup cannot appear.
// The warning requires an empty ID; with one already set the call goes on to RunExport.
DRVEXPORT LONG WINAPI Popup_UserSettingSecurityDlg(UserSettingPopupBlock* b) {
    if (!b || !b->oem) return IDCANCEL;
    const ModelData* m = Model();
    const HANDLE printer = b->printer ? *b->printer : nullptr;
    // Before NT 6 a printer connection that spools EMF cannot show the popup at print time.
    if (m && !IsVistaOrLater() && printer && IsPrinterConnection(printer) && m->EMFSpool && b->devOption &&
        b->devOption->nEMFSpool && m->PopupUserSettingDlg && b->devOption->nPopupUserSettingDlg == 0 &&
        (b->oem->nOutputMethod == 3 ||
         IsSecurePrintFixedOnPrinter(printer, m, b->devOption, ProcDeviceOptionTable())) &&
        b->oem->szSecurePrintId[0] == 0) {
        // The caption has room for exactly the longest parts: 259 characters of name, a space, 299
        // of text and the terminator make 560, the same as MAX_PATH + 300.
        WCHAR name[MAX_PATH] = {}, caption[MAX_PATH + 300] = {}, text[300] = {}, warning[300] = {};
        GetPrinterName(printer, name, MAX_PATH);
        // Keeps what follows the last backslash, so a connection named \\server\Laser is shown as
        // Laser; a name without a backslash is used whole.
        const WCHAR* last = name;
        for (const WCHAR* p = name; *p; ++p)
            if (*p == u'\\') last = p + 1;
        GetMessageStr(7, warning, 300);
        lstrcpyW(caption, last);
        lstrcatW(caption, u" ");
        lstrcatW(caption, warning);
        GetMessageStr(299, text, 300);
        MessageBoxW(GetActiveWindow(), text, caption, MB_ICONWARNING | MB_OK);
        // Returned before any run is made, so the caller's settings are untouched.
        return IDCANCEL;
    }
    return RunExport(b->oem, b->devOption, b->printer, IDD_PRINT_TIME_SECURE_PRINT, UserSettingSecurityDlgProc);
}

DRVEXPORT LONG WINAPI Popup_FileNameSettingDlg(FileNamePopupBlock* block) {
    if (!block) return IDCANCEL;
    // No DEVOPTION is passed, so the run's d is null for this popup.
    return RunExport(block->oem, nullptr, block->printer, IDD_DOCUMENT_NAME, FileNameSettingDlgProc);
}

}  // extern "C"

// The exports have the types the user-interface core calls them by.
static_assert(std::is_same_v<decltype(&Popup_UserSettingDlgT2), UserSettingPopupProc>);
static_assert(std::is_same_v<decltype(&Popup_UserSettingSecurityDlg), UserSettingPopupProc>);
static_assert(std::is_same_v<decltype(&Popup_FileNameSettingDlg), FileNamePopupProc>);
