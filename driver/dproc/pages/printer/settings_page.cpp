// The Settings page of the printer properties: the printer-wide switches of DEVOPTION (EMF spooling,
// conflict messages, server forms, first sheet for all, hardening mode, shared overlays, keeping the
// output method per user) and the buttons that open the printer-wide setting dialogs.
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "device_options.h"
#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dialogs/device/security_settings_dialogs.h"
#include "device/devconfig.h"
#include "dproc_exports.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/user_registry_key.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/preview/preview_pane.h"
#include "framework/work_area.h"
#include "startup/standins.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/memory.h"
#include "win/prsht.h"
#include "win/registry.h"
#include "pages/document/mytab/mytab.h"
#include "pages/document/page_frame.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/device_settings_ids.h"
#include "ids/shared_folder_ids.h"

namespace {

// The page's own id, handed to the device hook, the preview and the hint text so that each knows
// which page is asking.
constexpr WORD kPage = IDD_DEVICE_SETTINGS;
// Unscoped with int beneath, so these ids pass straight to the dialog calls that take an int.
enum : int {
    kEmf = IDC_DEVICE_SETTINGS_EMF_SPOOL,
    kConstMsg = IDC_DEVICE_SETTINGS_DISPLAY_CONST_MSG,
    kServerForm = IDC_DEVICE_SETTINGS_USE_SERVER_FORM,
    kFirstSheet = IDC_DEVICE_SETTINGS_FIRST_SHEET_ALL,
    kHardSecurity = IDC_DEVICE_SETTINGS_HARD_SECURITY_MODE,
    kOverlayShared = IDC_DEVICE_SETTINGS_OVERLAY_SHARED,
    kOverlayFolder = IDC_DEVICE_SETTINGS_OVERLAY_SHARED_FOLDER,
    kPreserve = IDC_DEVICE_SETTINGS_OUTPUT_METHOD_PRESERVE,
    kMyTab = IDC_DEVICE_SETTINGS_MT_MANAGEMENT,
    kCustomPaper = IDC_DEVICE_SETTINGS_SET_CUSTOM_PAPER,
    kAuthSetting = IDC_DEVICE_SETTINGS_AUTHENTIC_SETTING,
    kSecurePrint = IDC_DEVICE_SETTINGS_SEC_PRINT_SETTING,
};
// WM_DRAWITEM hands this list to DrawDevicePageItem. An owner-drawn icon whose id is not in it is
// not drawn there and the message returns FALSE.
constexpr int kStopIcons[] = {IDC_DEVICE_SETTINGS_EMF_SPOOL_ICON, IDC_DEVICE_SETTINGS_OVERLAY_SHARED_FOLDER_ICON,
                              IDC_DEVICE_SETTINGS_OUTPUT_METHOD_PRESERVE_ICON,
                              IDC_DEVICE_SETTINGS_SEC_PRINT_SETTING_ICON};
constexpr HelpPair kHelpTable[] = {{kEmf, 8040},
                                   {kConstMsg, 8050},
                                   {kServerForm, 8060},
                                   {kFirstSheet, 8075},
                                   {kHardSecurity, 8080},
                                   {kOverlayShared, 8089},
                                   {kOverlayFolder, 8091},
                                   {kPreserve, 8215},
                                   {kMyTab, 8200},
                                   {kCustomPaper, 8070},
                                   {kAuthSetting, 8096},
                                   {kSecurePrint, 8214},
                                   {IDC_DEVICE_SETTINGS_DEVICE_PICTURE, DWORD(-1)},
                                   {IDC_DEVICE_SETTINGS_HINT_LAMP, DWORD(-1)},
                                   {IDC_DEVICE_SETTINGS_HINT_TEXT, DWORD(-1)},
                                   {0, 0}};

// Process-wide, as the page keeps them: the last Settings page made wins.
SHORT g_preserveAtStart = 0;
// The tooltip window PrepareDevicePage made, passed to the constraint runs that this page starts.
HWND g_stopTip = nullptr;

// Enabled only while the control itself is shown (the sheet may not be on the screen yet).
void EnableShown(HWND control, BOOL enable) {
    // A hidden control is disabled even when enable is TRUE. The style bit is read instead of
    // IsWindowVisible, which also asks the parents and would say no while the sheet is still
    // hidden.
    if (control) EnableWindow(control, enable && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0);
}

// Ties a check box to its SHORT in DEVOPTION through a member pointer, so that loading, saving and
// clicking all run over one table.
struct Switch {
    int id;
    SHORT DEVOPTION::*field;
    bool wholeRecordOn100;  // a refusal of 100 puts the whole record back
};
// A row here is enough for a box to be filled by SetChecks, stored by Leave and routed to
// SwitchClicked. Rows flagged true restore all of DEVOPTION on a refusal of 100, the others just
// their own field.
constexpr Switch kSwitches[] = {
    {kEmf, &DEVOPTION::nEMFSpool, true},
    {kConstMsg, &DEVOPTION::nDisplayConstMsg, false},
    {kServerForm, &DEVOPTION::nUseServerForm, false},
    {kFirstSheet, &DEVOPTION::nFirstSheetAll, false},
    {kHardSecurity, &DEVOPTION::nHardSecurityMode, false},
    {kOverlayShared, &DEVOPTION::nOverlayShared, true},
    {kPreserve, &DEVOPTION::nOutputMethodPreserve, true},
};

// Brings shown and enabled states in line with the record. The steps override each other, so their
// order counts: the administrator test on the EMF box, then the output method rule, and last the
// session flag that greys out controls whatever was decided before.
void UpdateControls(HWND hDlg, SheetPage* session) {
    const ModelData* m = ProcModel();
    const DEVOPTION* d = GetDevOption(session);
    if (!m || !d) return;
    const bool core = FrameworkArea(session) != nullptr;
    if (core) {
        ShowDlgItem(hDlg, kEmf, m->EMFSpool != 0);
        ShowDlgItem(hDlg, IDC_DEVICE_SETTINGS_EMF_SPOOL_ICON, m->EMFSpool != 0);
        WCHAR name[MAX_PATH] = {};
        // When the printer name cannot be read, the box keeps the enabled state it had.
        if (m->EMFSpool && GetPrinterName(GetSessionPrinter(session), name, MAX_PATH))
            EnableShown(GetDlgItem(hDlg, kEmf), IsPrinterAdmin(name));
    } else {
        ShowDlgItem(hDlg, kEmf, FALSE);
    }
    if (d->nOutputMethodPreserve) {
        EnableShown(GetDlgItem(hDlg, kSecurePrint), TRUE);
        // All three must hold to lock EMF spooling: a printer connection, a system before Vista,
        // and secure print fixed for this model and record. A local printer is thus not locked
        // here.
        const bool locked = IsPrinterConnection(GetSessionPrinter(session)) && !IsVistaOrLater() &&
                            IsSecurePrintFixed(m, d, ProcDeviceOptionTable(), nullptr);
        EnableShown(GetDlgItem(hDlg, kEmf), !locked);
    }
    EnableShown(GetDlgItem(hDlg, kOverlayFolder), d->nOverlayShared != 0);
    // Has to stay last, since the EnableShown calls above would otherwise switch some of these
    // controls on again.
    if (!IsSessionFlag1Clear(session))
        for (int id : {kEmf, kConstMsg, kServerForm, kMyTab, kCustomPaper, kSecurePrint, kOverlayShared, kOverlayFolder,
                       kPreserve, kAuthSetting})
            EnableWindow(GetDlgItem(hDlg, id), FALSE);
}

// The way from record to boxes, the counterpart of Leave. Initialise does not call it; the boxes
// get their state when the page is activated.
void SetChecks(HWND hDlg, SheetPage* session) {
    const DEVOPTION* d = GetDevOption(session);
    if (!d) return;
    for (const Switch& s : kSwitches) {
        // The box is hidden in this case. Leave skips it as well, so an unset box never writes 0
        // over nUseServerForm.
        if (s.id == kServerForm && IsSessionTracking(session)) continue;
        CheckDlgButton(hDlg, s.id, d->*s.field ? BST_CHECKED : BST_UNCHECKED);
    }
}

// 1 when the printer opens by name for administration.
bool OpensForAdministration(HANDLE printer) {
    WCHAR name[MAX_PATH] = {};
    return GetPrinterName(printer, name, MAX_PATH) && IsPrinterAdmin(name);
}

// The switches stand one under the other: those the model does not offer leave no gap.
void StackShownSwitches(HWND hDlg) {
    // Listed from top to bottom. The icons array below runs parallel to it, with 0 where a switch
    // has no icon, so both must change together.
    const int column[] = {kEmf, kConstMsg, kServerForm, kFirstSheet, kHardSecurity, kPreserve};
    const int icons[] = {
        IDC_DEVICE_SETTINGS_EMF_SPOOL_ICON, 0, 0, 0, 0, IDC_DEVICE_SETTINGS_OUTPUT_METHOD_PRESERVE_ICON};
    RECT first{}, second{};
    // Hidden windows still have a rectangle, so the EMF box serves as anchor even when it is not
    // shown. The distance between the first two boxes is the row height, which must be read before
    // anything moves. A second run would go wrong: with EMF hidden, the next box already stands on
    // the anchor and the step becomes 0.
    if (!GetWindowRect(GetDlgItem(hDlg, kEmf), &first) || !GetWindowRect(GetDlgItem(hDlg, kConstMsg), &second)) return;
    POINT at{first.left, first.top};
    ScreenToClient(hDlg, &at);
    const int step = second.top - first.top;
    int y = at.y;
    for (size_t i = 0; i < sizeof column / sizeof column[0]; ++i) {
        HWND c = GetDlgItem(hDlg, column[i]);
        if (!c || !(GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE)) continue;
        // With tops at 20, 34 and 48 and the first box hidden, the second gets 20 - 34 = -14 and
        // moves to 20, and the third gets 34 - 48 = -14.
        const int shift = y - [&] {
            RECT r{};
            GetWindowRect(c, &r);
            POINT p{r.left, r.top};
            ScreenToClient(hDlg, &p);
            return p.y;
        }();
        // The icon moves by its switch's shift rather than to y, which keeps its offset from the
        // box.
        for (HWND w : {c, icons[i] ? GetDlgItem(hDlg, icons[i]) : nullptr}) {
            if (!w) continue;
            RECT r{};
            GetWindowRect(w, &r);
            POINT p{r.left, r.top};
            ScreenToClient(hDlg, &p);
            SetWindowPos(w, nullptr, p.x, p.y + shift, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // Reached for shown switches only, so a hidden one uses up no row.
        y += step;
    }
    // What stands below moves up by the room the hidden switches left.
    int hidden = 0;
    // A control missing from the dialog counts as hidden too, because the style of a null window
    // reads as 0.
    for (int id : column)
        if (!(GetWindowLongW(GetDlgItem(hDlg, id), GWL_STYLE) & WS_VISIBLE)) ++hidden;
    if (!hidden) return;
    // The int casts give the braced list one element type; enumerators and plain ids mixed would
    // not deduce.
    for (int id :
         {int(kOverlayShared), IDC_DEVICE_SETTINGS_OVERLAY_SHARED_FOLDER_ICON, int(kOverlayFolder), int(kMyTab),
          int(kCustomPaper), int(kAuthSetting), int(kSecurePrint), IDC_DEVICE_SETTINGS_SEC_PRINT_SETTING_ICON}) {
        HWND w = GetDlgItem(hDlg, id);
        RECT r{};
        if (!w || !GetWindowRect(w, &r)) continue;
        POINT p{r.left, r.top};
        ScreenToClient(hDlg, &p);
        // Two hidden switches with a step of 14 lift each of these by 28. The move starts from the
        // present position, so a repeat would lift them again.
        SetWindowPos(w, nullptr, p.x, p.y - hidden * step, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Runs once, from WM_INITDIALOG. Showing and hiding comes first, because UpdateControls enables
// only what is shown and StackShownSwitches closes gaps by the same style bit.
void Initialise(HWND hDlg, SheetPage* session) {
    g_stopTip = PrepareDevicePage(hDlg, kPage, session, "Property_11");
    const ModelData* m = ProcModel();
    const DEVOPTION* d = GetDevOption(session);
    if (!m || !d) return;
    if (IsSessionTracking(session)) ShowDlgItem(hDlg, kServerForm, FALSE);
    if (!FrameworkArea(session)) ShowDlgItem(hDlg, kCustomPaper, FALSE);
    ShowDlgItem(hDlg, kFirstSheet, m->FirstSheetAll != 0);
    ShowDlgItem(hDlg, kHardSecurity, m->HardSecurityMode != 0);
    ShowDlgItem(hDlg, kSecurePrint, m->FixSecurePrint || m->PopupUserSettingDlg || m->SecurePrintModeChoice);
    ShowDlgItem(hDlg, IDC_DEVICE_SETTINGS_SEC_PRINT_SETTING_ICON, FALSE);
    LoadDevicePapersOnce(session);
    for (int id : {IDC_DEVICE_SETTINGS_OVERLAY_SHARED_FOLDER_ICON, int(kOverlayShared), int(kOverlayFolder)})
        ShowDlgItem(hDlg, id, m->Overlay_Shared != 0);
    // The model has one access value for each kind of user: connection, administrator of a local
    // printer, and everyone else. The connection test goes first, so a client's administrator
    // rights do not matter. Only the value 1 shows the button.
    LONG access = m->MyTab_Open_User;
    const HANDLE printer = GetSessionPrinter(session);
    if (IsPrinterConnection(printer))
        access = m->MyTab_Open_Client;
    else if (OpensForAdministration(printer))
        access = m->MyTab_Open;
    ShowDlgItem(hDlg, kMyTab, m->MyTab_Management != 0 && access == 1);
    // The state Apply compares with to see whether the switch was turned.
    g_preserveAtStart = d->nOutputMethodPreserve;
    LoadSessionMyTab(session, TRUE);
    for (int id : {IDC_DEVICE_SETTINGS_OUTPUT_METHOD_PRESERVE_ICON, int(kPreserve)})
        ShowDlgItem(hDlg, id, m->OutputMethodPreserve != 0);
    UpdateControls(hDlg, session);
    StackShownSwitches(hDlg);
}

// Runs each time the page comes to the front, since the record may have changed while another page
// was active.
void Activate(HWND hDlg, SheetPage* session) {
    HWND tab = reinterpret_cast<HWND>(SendMessageW(GetParent(hDlg), PSM_GETTABCONTROL, 0, 0));
    // Posted rather than sent, so the focus goes to the tab control after the sheet has finished
    // activating the page.
    if (tab) PostMessageW(GetParent(hDlg), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(tab), 1);
    UpdatePreviewScrollBars(kPage, hDlg, session, 1);
    CheckSharedFolder(GetDevOption(session));
    LoadSessionMyTab(session, TRUE);
    // Control id 0 means no click started this run. It goes before SetChecks so that the boxes
    // show the record as the constraints leave it.
    DoConstraintsCore(FALSE, hDlg, g_stopTip, 0, -1, nullptr, 0);
    ShowHintText(hDlg, session, kPage, FALSE);
    SetChecks(hDlg, session);
    UpdateControls(hDlg, session);
}

// Copies the boxes back without a constraint run; SwitchClicked has already done that click by
// click. The sheet sends PSN_KILLACTIVE to the active page before PSN_APPLY, so Apply finds the
// record up to date.
void Leave(HWND hDlg, SheetPage* session) {
    DEVOPTION* d = GetDevOption(session);
    if (!d) return;
    for (const Switch& s : kSwitches) {
        if (s.id == kServerForm && IsSessionTracking(session)) continue;
        d->*s.field = IsDlgButtonChecked(hDlg, s.id) == BST_CHECKED ? 1 : 0;
    }
}

void Apply(SheetPage* session) {
    SaveMyTabSettings(session, TRUE);
    const DEVOPTION* d = GetDevOption(session);
    OEMDEV* o = GetDocSettings(session);
    // The registry is touched only when the switch differs from its state at the start or at the
    // last completed Apply.
    if (!d || !o || d->nOutputMethodPreserve == g_preserveAtStart) return;
    HKEY key = nullptr;
    if (!OpenPrinterUserKey(session, u"OutputMethod", &key)) return;
    // Turning the switch on stores the current output method for this user and printer; turning it
    // off reads the stored one back into the document settings.
    if (d->nOutputMethodPreserve) {
        const BYTE method = o->nOutputMethod;
        RegSetValueExW(key, u"OutputMethodValue", 0, REG_BINARY, &method, 1);
    } else {
        BYTE method = 0;
        DWORD type = 0, size = 1;
        // Anything but a single binary byte leaves the output method as it is, and so does a
        // missing value.
        if (RegQueryValueExW(key, u"OutputMethodValue", nullptr, &type, &method, &size) == ERROR_SUCCESS && size == 1 &&
            type == REG_BINARY)
            o->nOutputMethod = method;
    }
    RegCloseKey(key);
    // Makes a second Apply without a change do nothing. When the key could not be opened this line
    // is not reached, so the next Apply tries again.
    g_preserveAtStart = d->nOutputMethodPreserve;
}

// Tries the new value in the record, lets the constraints judge it, and takes it back on 100 or
// 101. The box, the hint and the sheet's changed state then follow what the record ended up with.
void SwitchClicked(HWND hDlg, SheetPage* session, const Switch& s) {
    DEVOPTION* d = GetDevOption(session);
    if (!d) return;
    // The copy is taken before anything is written, so a refusal can also undo what the folder
    // dialog or the constraint run changed in other fields.
    DEVOPTION* before = static_cast<DEVOPTION*>(LocalAlloc(LPTR, sizeof(DEVOPTION)));
    if (!before) return;
    std::memcpy(before, d, sizeof(DEVOPTION));
    const SHORT old = d->*s.field;
    const SHORT now = IsDlgButtonChecked(hDlg, s.id) == BST_CHECKED ? 1 : 0;
    if (s.id == kOverlayShared && now && !old) {
        // The folder first: without one the switch stays off. The folder check reads the switch on.
        d->*s.field = 1;
        // Any result but 1 ends the click here, with no constraint run and no change reported to
        // the sheet.
        if (MyDialogBox(ProcDialogResourceModule(), hDlg, IDD_SHARED_OVERLAY_FOLDER, OverlaySharedFolderDlgProc,
                        reinterpret_cast<LPARAM>(session)) != 1) {
            d->*s.field = 0;
            CheckDlgButton(hDlg, s.id, BST_UNCHECKED);
            LocalFree(before);
            return;
        }
    }
    d->*s.field = now;
    const LONG r = DoConstraintsCore(FALSE, hDlg, g_stopTip, static_cast<WORD>(s.id), -1, nullptr, 0);
    if (r == 100 && s.wholeRecordOn100) {
        // For the shared overlay switch this brings back the previous folder path too, as it lies
        // in the same record.
        std::memcpy(d, before, sizeof(DEVOPTION));
    } else if (r == 100 || r == 101) {
        // Reached on 101 for any switch, and on 100 for those not flagged; changes to other fields
        // stay.
        d->*s.field = old;
    }
    if (r == 100 || r == 101) CheckDlgButton(hDlg, s.id, d->*s.field ? BST_CHECKED : BST_UNCHECKED);
    ShowHintText(hDlg, session, kPage, FALSE);
    // Compares the final value: a click from 0 to 1 that was refused ends at 0 and does not mark
    // the page as changed.
    if (d->*s.field != old) SendMessageW(GetParent(hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(hDlg), 0);
    UpdateControls(hDlg, session);
    LocalFree(before);
}

}  // namespace

// Opens the current user's key for one group of settings of this printer, under vendor, driver and
// printer name. On TRUE the caller owns the key and must close it; FALSE covers a missing printer,
// name or driver as well as a failed open.
BOOL OpenPrinterUserKey(SheetPage* session, LPCWSTR group, HKEY* key) {
    const HANDLE printer = GetSessionPrinter(session);
    WCHAR name[MAX_PATH] = {}, driver[MAX_PATH] = {};
    if (!key || !printer || !GetPrinterName(printer, name, MAX_PATH) || !GetDriverName(printer, driver)) return FALSE;
    WCHAR path[3 * MAX_PATH + 64] = {};
    // wnsprintfW returns a negative number when the text does not fit, so a cut-off path is never
    // opened.
    if (wnsprintfW(path, 3 * MAX_PATH + 64, u"Software\\%s\\%s\\%s\\%s", ProcVendorKeyName(), driver, name, group) <= 0)
        return FALSE;
    return OpenUserRegistryKey(path, key) == ERROR_SUCCESS && *key;
}

// The device hook sees each message first and can answer it alone. InitDeviceDialog then takes
// WM_INITDIALOG, where it stores the session that PageOf reads for later messages. It returns
// FALSE for WM_DESTROY, so that message still reaches its case below.
INT_PTR WINAPI Prc_PrnSettingsProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferToDeviceHook(hDlg, msg, wp, lp, kPage, &hooked)) return hooked;
    if (InitDeviceDialog(hDlg, msg, lp, Initialise)) return 0;
    SheetPage* session = PageOf(hDlg);
    switch (msg) {
        case WM_NOTIFY: {
            const auto* n = reinterpret_cast<const NMHDR*>(lp);
            if (!n) return 0;
            if (n->code == PSN_SETACTIVE)
                Activate(hDlg, session);
            else if (n->code == PSN_KILLACTIVE)
                Leave(hDlg, session);
            else if (n->code == PSN_APPLY)
                Apply(session);
            else if (n->code == PSN_HELP && !ClipTestOnHelp(hDlg, GetSessionPrinter(session)))
                ShowDriverHelp(hDlg, HELP_CONTEXT, 8000);
            return 0;
        }
        case WM_COMMAND: {
            if (HIWORD(wp) != BN_CLICKED) return 0;
            const int id = LOWORD(wp);
            // The switches are looked up first; what remains are the buttons that open a dialog.
            for (const Switch& s : kSwitches)
                if (s.id == id) {
                    SwitchClicked(hDlg, session, s);
                    return 1;
                }
            WORD dialog = 0;
            DLGPROC proc = nullptr;
            switch (id) {
                case kMyTab: dialog = 861, proc = MyTabSettingDlgProc; break;
                case kCustomPaper: {
                    const ModelData* m = ProcModel();
                    dialog = 210,
                    proc = m && m->DeviceCustomPaperDlgOpen == 2 ? CustomPaperDlgProc2 : CustomPaperDlgProc;
                    break;
                }
                case kAuthSetting: dialog = 3467, proc = UserAuthSettingDlgProc; break;
                case kSecurePrint: dialog = 3490, proc = SecurePrintSettingDlgProc; break;
                // Handled apart from the other buttons because the path itself decides whether the
                // page has changed, not the dialog's result.
                case kOverlayFolder: {
                    DEVOPTION* d = GetDevOption(session);
                    if (!d) return 1;
                    WCHAR before[260] = {};
                    // Copies the full 520 bytes of the buffer, so the path field must be at least
                    // 260 characters long.
                    std::memcpy(before, d->szOverlaySharedPath, sizeof before);
                    if (MyDialogBox(ProcDialogResourceModule(), hDlg, IDD_SHARED_OVERLAY_FOLDER,
                                    OverlaySharedFolderDlgProc, reinterpret_cast<LPARAM>(session)) == 1)
                        DoConstraintsCore(FALSE, hDlg, g_stopTip, 0, -1, nullptr, 0);
                    // Compares the whole buffer, so a difference behind the terminating zero
                    // counts as a change too.
                    if (std::memcmp(before, d->szOverlaySharedPath, sizeof before) != 0)
                        SendMessageW(GetParent(hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(hDlg), 0);
                    return 1;
                }
                default: return 0;
            }
            const LONG r =
                MyDialogBox(ProcDialogResourceModule(), hDlg, dialog, proc, reinterpret_cast<LPARAM>(session));
            if (r == 1) SendMessageW(GetParent(hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(hDlg), 0);
            // Only the kMyTab dialog passes a result other than 1 on. If a dialog ends with 2,
            // that button returns 2 and the others return 1.
            return r == 1 || id != kMyTab ? 1 : r;
        }
        case WM_DRAWITEM: {
            return DrawDevicePageItem(hDlg, kPage, session, reinterpret_cast<const DRAWITEMSTRUCT*>(lp), kStopIcons,
                                      std::size(kStopIcons));
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(msg, wp, lp, kHelpTable) ? 1 : 0;
        // Clears the loaded mark, so that the next LoadDevicePapersOnce reads the printer's table
        // again.
        case WM_DESTROY: ForgetDevicePapers(session); return 0;
        default: return 0;
    }
}
