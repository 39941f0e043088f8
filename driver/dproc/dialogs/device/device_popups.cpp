// The two popups of the Configure page: Acquisition Setting (whether and from which device the
// options are acquired, the read community and the device information password) and Consumables
// (the supply levels the device reports over SNMP).
#include <cstring>
#include <initializer_list>

#include "dd_proc_exports.h"
#include "constraints/constraint_engine.h"
#include "device/qrvx_client.h"
#include "device/devconfig.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "framework/change_road.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/text_rules.h"
#include "model_data.h"
#include "password_codec.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/shell.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/device_popups_ids.h"
#include "texts/message_ids.h"

namespace {

// These three types describe entry points fetched at run time through DDProcEntryPoint and cast
// from an untyped address. The compiler cannot check them, so the calling convention and
// parameters must agree with the exporting module.
typedef BOOL(WINAPI* PFN_IsModelOK)(const void* address);
typedef BOOL(WINAPI* PFN_MrkSupRequest)(LPCSTR address, LONG count, MrkSupStatus* items, LPCSTR community);
typedef const MrkSupItem*(WINAPI* PFN_MrkSupItemList)();

enum : int {
    kAuto = IDC_DEVICE_POPUPS_AUTO_ACQUISITION,
    kDestGroup = IDC_DEVICE_POPUPS_DEST_CUSTOMIZE,
    kDestPort = IDC_DEVICE_POPUPS_DEST_PRINTER_PORT,
    kDestGiven = IDC_DEVICE_POPUPS_DEST_PRINTER_NAME,
    kAddress = IDC_DEVICE_POPUPS_DEST_PRINTER_NAME_EDIT,
    kCommunityGroup = IDC_DEVICE_POPUPS_SNMP,
    kCommunityLabel = IDC_DEVICE_POPUPS_READ_COMMUNITY_NAME,
    kCommunity = IDC_DEVICE_POPUPS_READ_COMMUNITY_NAME_EDIT,
    kPasswordIcon = IDC_DEVICE_POPUPS_QRVX_DRV_USER_PASSWORD_ICON,
    kPasswordLabel = IDC_DEVICE_POPUPS_QRVX_DRV_USER_PASSWORD,
    kPassword = IDC_DEVICE_POPUPS_QRVX_DRV_USER_PASSWORD_EDIT,
    kDefault = IDC_DEVICE_POPUPS_DEFAULT,
    kHelp = 9,
};
constexpr LONG kSnmpType1 = 1;
constexpr int kSupplies = 12;

// Process-wide copies for Cancel, as the popup keeps them.
SHORT g_auto = 0;
// The Acquisition Setting popup's stop-icon tool tip, handed to its constraint runs.
HWND g_acquisitionTip = nullptr;
BYTE g_custom = 0;
WCHAR g_address[64] = {};

// Decides whether the community fields are shown, limited, validated and checked while typing.
// Every one of those places must ask the same question, or a hidden field could block OK.
bool CommunityOffered() {
    const ModelData* m = ProcModel();
    return m && m->SnmpSetting == kSnmpType1;
}
bool PasswordOffered() {
    const ModelData* m = ProcModel();
    return m && m->QRVXDriverUserPassword;
}

// Whether the web service of the machine and phase chosen among the device options checks the
// device information password.
bool PasswordSupported(const DEVOPTION* d) {
    // The answer depends on the machine and phase selected in the device options, so it is worked
    // out anew for each opening of the popup. With no machine selected there is no version to look
    // up and the password counts as unsupported.
    const DeviceOptionRow* table = ProcDeviceOptionTable();
    const CHAR* machine = GetSelectedMachineValueName(d, table);
    if (!machine || !machine[0]) return false;
    return IsDriverUserPasswordApiVersion(GetDeviceApiVersionForPhase(ProcModel(), table, machine,
                                                                      GetSelectedMachinePhaseValueName(d, table))) != 0;
}

// Copies the session's values into the controls, for the first display and again after Default. It
// changes nothing in the session.
void ShowValues(HWND hDlg, SheetPage* session) {
    const DEVOPTION* d = GetDevOption(session);
    const DeviceConfigArea* c = DeviceConfig(session);
    const WCHAR* password = DevicePasswordText(session);
    if (!d || !c || !password) return;
    CheckDlgButton(hDlg, kAuto, d->nAutoAcquisition ? BST_CHECKED : BST_UNCHECKED);
    // Only 0 (the printer port) and 2 (the given address) have a button. Any other value leaves
    // both buttons as they were.
    if (d->bCustomAcquisition == 0 || d->bCustomAcquisition == 2) {
        CheckDlgButton(hDlg, kDestPort, d->bCustomAcquisition == 0 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hDlg, kDestGiven, d->bCustomAcquisition == 2 ? BST_CHECKED : BST_UNCHECKED);
    }
    WCHAR text[DEVCONFIG_PASSWORD_CHARS + 1] = {};
    std::memcpy(text, d->szIPAddress, 63 * sizeof(WCHAR));
    SetDlgItemTextW(hDlg, kAddress, text);
    std::memcpy(text, password, DEVCONFIG_PASSWORD_CHARS * sizeof(WCHAR));
    text[DEVCONFIG_PASSWORD_CHARS] = 0;
    SetDlgItemTextW(hDlg, kPassword, text);
    std::memcpy(text, c->szCommunity, sizeof c->szCommunity);
    text[DEVCONFIG_COMMUNITY_CHARS - 1] = 0;
    SetDlgItemTextW(hDlg, kCommunity, text);
    // The buffer has held the password and the community in turn, so it is wiped before the stack
    // space is reused.
    WipeSecret(text, sizeof text);
}

// The address can be typed only while the given address is the chosen destination. Must be called
// after each change of bCustomAcquisition, since nothing else here ties the field to it.
void EnableAddress(HWND hDlg, SheetPage* session) {
    const DEVOPTION* d = GetDevOption(session);
    EnableWindow(GetDlgItem(hDlg, kAddress), d && d->bCustomAcquisition == 2);
}

void InitAcquisition(HWND hDlg, SheetPage* session) {
    DEVOPTION* d = GetDevOption(session);
    DeviceConfigArea* c = DeviceConfig(session);
    const WCHAR* password = DevicePasswordText(session);
    if (!d || !c || !password) return;
    // The state for Cancel is saved before any control is filled or any constraint runs. Three
    // values go to the process-wide copies, the community and the password to the saved fields of
    // the session's configuration area.
    g_auto = d->nAutoAcquisition;
    g_custom = d->bCustomAcquisition;
    std::memcpy(g_address, d->szIPAddress, sizeof g_address);
    std::memcpy(c->szCommunitySaved, c->szCommunity, sizeof c->szCommunity);
    std::memcpy(c->szPasswordSaved, password, sizeof c->szPasswordSaved);
    ReplaceDlgDispString(hDlg, FindDispTable("Property_0"));
    ReplaceDlgDispString(hDlg, FindDispTable("Dlg_AcquisitionSetting"));
    g_acquisitionTip = CreateToolTipWnd(hDlg);
    StoreStopIconRect(hDlg, StopIconSlots());
    // The device checks the password only where the web service of the chosen machine and phase is
    // recent enough; elsewhere the password is offered but cannot be typed.
    const bool offered = PasswordOffered();
    // The && binds before the ?:, so the version lookup is skipped when the model does not offer
    // the password at all.
    c->bPasswordSupported = offered && PasswordSupported(d) ? 1 : 0;
    for (int id : {kPasswordIcon, kPasswordLabel, kPassword}) ShowDlgItem(hDlg, id, offered);
    if (offered && !c->bPasswordSupported)
        for (int id : {kPasswordLabel, kPassword}) EnableWindow(GetDlgItem(hDlg, id), FALSE);
    for (int id : {kCommunityGroup, kCommunityLabel, kCommunity}) ShowDlgItem(hDlg, id, CommunityOffered());
    ShowValues(hDlg, session);
    LimitTextBox(hDlg, session, kAddress, 63);
    if (offered) LimitTextBox(hDlg, session, kPassword, 31);
    if (CommunityOffered()) LimitTextBox(hDlg, session, kCommunity, 63);
    // Runs after ShowValues, so the constraints meet controls that already show the session's
    // values.
    DoConstraintsCore(FALSE, hDlg, g_acquisitionTip, 0, -1, nullptr, 0);
    // Comes last, so that the address field follows the destination whatever the steps above did
    // to it.
    EnableAddress(hDlg, session);
}

// Writes the community encoded as printer data when it changed.
void StoreCommunity(SheetPage* session) {
    const DeviceConfigArea* c = DeviceConfig(session);
    // The saved copy dates from the opening of the popup. The whole array is compared, including
    // what lies behind the terminator, so leftovers there would count as a change.
    if (!c || std::memcmp(c->szCommunity, c->szCommunitySaved, sizeof c->szCommunity) == 0) return;
    WCHAR text[DEVCONFIG_COMMUNITY_CHARS] = {};
    std::memcpy(text, c->szCommunity, sizeof text);
    text[DEVCONFIG_COMMUNITY_CHARS - 1] = 0;
    BYTE buffer[SNMP_COMMUNITY_STORED_BYTES] = {};
    // Code page 1252 uses one byte per character, so the 63 characters the field accepts need 64
    // bytes with the terminator, within the 81 offered. If the conversion fails, an empty
    // community is stored.
    if (WideCharToMultiByte(1252, 0, text, -1, reinterpret_cast<CHAR*>(buffer), 81, nullptr, nullptr) <= 0)
        buffer[0] = 0;
    buffer[80] = 0;
    const HANDLE printer = GetSessionPrinter(session);
    // The text is encoded in place, and the returned length, not the string length, says how many
    // bytes to store. A length of 0 or above 81 writes nothing and leaves the printer's old value.
    const DWORD n = EncryptUIPassword(printer, buffer, 81);
    if (n > 0 && n <= 81) SetPrinterDataW(printer, const_cast<LPWSTR>(u"SNMPReadCommunityName"), REG_BINARY, buffer, n);
    WipeSecret(buffer, sizeof buffer);
    WipeSecret(text, sizeof text);
}

// Checks everything before it writes anything: a false return leaves the options, the password and
// the community as they were and keeps the dialog open for a correction.
bool AcquisitionOk(HWND hDlg, SheetPage* session) {
    DEVOPTION* d = GetDevOption(session);
    DeviceConfigArea* c = DeviceConfig(session);
    WCHAR* password = DevicePasswordText(session);
    if (!d || !c || !password) return false;
    if (!ValidateTextBox(hDlg, session, kAddress, FALSE, 0, 0, 63)) return false;
    if (CommunityOffered() && !ValidateTextBox(hDlg, session, kCommunity, FALSE, 0, 0, 63)) return false;
    if (PasswordOffered() && !ValidateTextBox(hDlg, session, kPassword, FALSE, 0, 0, 31)) return false;
    // Anything but a checked port button counts as the given address, so the value 2 is also
    // stored when neither button is checked.
    const BYTE custom = IsDlgButtonChecked(hDlg, kDestPort) == BST_CHECKED ? 0 : 2;
    WCHAR address[64] = {};
    GetDlgItemTextW(hDlg, kAddress, address, 64);
    // An empty address is an error only when it is the destination. With the printer port chosen,
    // whatever the field holds is stored, even nothing.
    if (custom == 2 && !address[0]) {
        MsgBoxById(hDlg, MSG_SETTING_ERROR, MSG_INFORMATION_MISSING, MSG_PRINTER_ADDRESS_MISSING,
                   MB_OK | MB_ICONWARNING, 0, 0);
        FocusDlgItem(hDlg, kAddress);
        return false;
    }
    d->nAutoAcquisition = IsDlgButtonChecked(hDlg, kAuto) == BST_CHECKED ? 1 : 0;
    d->bCustomAcquisition = custom;
    std::memcpy(d->szIPAddress, address, sizeof d->szIPAddress);
    WCHAR text[DEVCONFIG_PASSWORD_CHARS] = {};
    GetDlgItemTextW(hDlg, kPassword, text, DEVCONFIG_PASSWORD_CHARS);
    std::memcpy(password, text, sizeof text);
    // Clears the password before the buffer is reused. GetDlgItemTextW writes only up to the
    // terminator: after "secret12", a community of "pub" would leave "et12" behind it, and the
    // fixed-size copy below would carry that into szCommunity.
    std::memset(text, 0, sizeof text);
    GetDlgItemTextW(hDlg, kCommunity, text, DEVCONFIG_COMMUNITY_CHARS);
    std::memcpy(c->szCommunity, text, sizeof c->szCommunity);
    WipeSecret(text, sizeof text);
    // Must follow the copy into szCommunity, because it compares that field with the saved one to
    // see whether the printer data needs writing.
    StoreCommunity(session);
    return true;
}

// The session is changed while the popup is open, by the check box, the destination buttons and
// Default, so closing is not enough and the saved values have to be put back. The community in the
// printer data needs no undoing, since only OK writes it.
void AcquisitionCancel(SheetPage* session) {
    DEVOPTION* d = GetDevOption(session);
    DeviceConfigArea* c = DeviceConfig(session);
    WCHAR* password = DevicePasswordText(session);
    if (!d || !c || !password) return;
    d->nAutoAcquisition = g_auto;
    d->bCustomAcquisition = g_custom;
    std::memcpy(d->szIPAddress, g_address, sizeof g_address);
    std::memcpy(c->szCommunity, c->szCommunitySaved, sizeof c->szCommunity);
    std::memcpy(password, c->szPasswordSaved, sizeof c->szPasswordSaved);
}

void AcquisitionDefault(HWND hDlg, SheetPage* session) {
    DEVOPTION* d = GetDevOption(session);
    DeviceConfigArea* c = DeviceConfig(session);
    WCHAR* password = DevicePasswordText(session);
    if (!d || !c || !password) return;
    FocusDlgItem(hDlg, kDefault);
    // When the defaults cannot be read, the three option values stay as they are, but the password
    // and the community are still cleared below.
    if (const DEVOPTION* def = ReadDefaultDevOption(session)) {
        d->nAutoAcquisition = def->nAutoAcquisition;
        d->bCustomAcquisition = def->bCustomAcquisition;
        std::memcpy(d->szIPAddress, def->szIPAddress, sizeof d->szIPAddress);
    }
    // Clears the session's copies only. Cancel brings both back from the saved fields, and the
    // printer data changes only if OK follows.
    std::memset(password, 0, DEVCONFIG_PASSWORD_CHARS * sizeof(WCHAR));
    std::memset(c->szCommunity, 0, sizeof c->szCommunity);
    ShowValues(hDlg, session);
    DoConstraintsCore(FALSE, hDlg, g_acquisitionTip, 0, -1, nullptr, 0);
    ShowHintText(hDlg, session, 154, FALSE);
    EnableAddress(hDlg, session);
}

// ---- Consumables ----

const WCHAR* ConsumText(const DispStringEntry* table, const char* key) {
    // Gives an empty string for a missing table or key, so the caller can pass the result straight
    // on and the control is cleared.
    const WCHAR* t = table ? DispTableText(table, key) : nullptr;
    return t ? t : u"";
}

// Asks the device for its supply levels and shows one row per supply. Runs at opening and on every
// refresh, so each kind of answer has to show or hide the controls that an earlier answer may have
// left the other way.
void ShowLevels(HWND hDlg, SheetPage* session) {
    const CHAR* address = SessionDeviceAddress(session);
    // Without a device address there is nothing to ask, and the rows stay as they are with no
    // message.
    if (!address || !address[0]) return;
    CHAR community[SNMP_COMMUNITY_CHARS + 1] = {};
    SessionCommunity(session, community, sizeof community);
    auto modelOk = reinterpret_cast<PFN_IsModelOK>(DDProcEntryPoint(DD_MIB_IsModelOK));
    auto request = reinterpret_cast<PFN_MrkSupRequest>(DDProcEntryPoint(DD_MIB_MrkSupRequest));
    // Both entry points are tested before the model check is called through one of them. A missing
    // function and an unsupported model end in the same message.
    if (!modelOk || !request || !modelOk(address)) {
        WCHAR name[MAX_PATH] = {};
        GetPrinterName(GetSessionPrinter(session), name, MAX_PATH);
        MessageBoxW(hDlg, u"Printer is not support.", name, MB_OK | MB_ICONWARNING);
        WipeSecret(community, sizeof community);
        return;
    }
    // GPTR zeroes the block, so any field the request does not fill reads as 0.
    auto* items = static_cast<MrkSupStatus*>(GlobalAlloc(GPTR, kSupplies * sizeof(MrkSupStatus)));
    if (!items) {
        WipeSecret(community, sizeof community);
        return;
    }
    // Each item names the supply it asks for, from Consumable1 to Consumable12. The index also
    // picks the row of controls below, so the order must stay.
    for (int i = 0; i < kSupplies; ++i) wnsprintfA(items[i].szName, 32, "Consumable%d", i + 1);
    const BOOL ok = request(address, kSupplies, items, community);
    WipeSecret(community, sizeof community);
    const DispStringEntry* table = FindDispTable("Dlg_Consumables");
    static const char* const kStates[] = {"ConsumEmpty", "ConsumNearEmpty", "ConsumNearFull", "ConsumFull",
                                          "ConsumReady"};
    // If the request failed, no row is touched and the previous display remains.
    for (int i = 0; ok && i < kSupplies; ++i) {
        // Each row takes four consecutive control IDs: label, state, bar, percentage. For i = 2
        // the label is IDC_DEVICE_POPUPS_CONSUMABLE1 + 8 and the percentage + 11, so renumbering
        // the resource IDs would break the rows.
        const int label = IDC_DEVICE_POPUPS_CONSUMABLE1 + 4 * i, state = label + 1, bar = label + 2,
                  percent = label + 3;
        const MrkSupStatus& s = items[i];
        switch (s.nKind) {
            // The level is a percentage: 45 sets the bar to 45 in its range of 0 to 100 and writes
            // "45%" beside it.
            case 1: {
                ShowWindow(GetDlgItem(hDlg, state), SW_HIDE);
                ShowWindow(GetDlgItem(hDlg, bar), SW_SHOW);
                ShowWindow(GetDlgItem(hDlg, percent), SW_SHOW);
                SendDlgItemMessageW(hDlg, bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
                SendDlgItemMessageW(hDlg, bar, PBM_SETBARCOLOR, 0, static_cast<LPARAM>(s.crColor));
                SendDlgItemMessageW(hDlg, bar, PBM_SETPOS, static_cast<WPARAM>(s.nLevel), 0);
                WCHAR text[16] = {};
                wnsprintfW(text, 16, u"%d%%", s.nLevel);
                SetDlgItemTextW(hDlg, percent, text);
                break;
            }
            case 2:
                ShowWindow(GetDlgItem(hDlg, state), SW_SHOW);
                ShowWindow(GetDlgItem(hDlg, bar), SW_HIDE);
                ShowWindow(GetDlgItem(hDlg, percent), SW_HIDE);
                // Here nLevel is a state counted from 1: 1 picks ConsumEmpty and 5 ConsumReady. A
                // value outside 1 to 5 would index past the array, so it shows an empty text.
                SetDlgItemTextW(hDlg, state,
                                s.nLevel >= 1 && s.nLevel <= 5 ? ConsumText(table, kStates[s.nLevel - 1]) : u"");
                break;
            case 3:
                // The whole row disappears, label included.
                for (int id : {label, state, bar, percent}) ShowWindow(GetDlgItem(hDlg, id), SW_HIDE);
                break;
            // Only the label stays, with no level or state beside it.
            case 0:
                for (int id : {state, bar, percent}) ShowWindow(GetDlgItem(hDlg, id), SW_HIDE);
                break;
            default: break;
        }
    }
    GlobalFree(items);
}

// The supply labels: the entries of the consumables table by supply name, indented under a heading.
void SetSupplyLabels(HWND hDlg) {
    const DispStringEntry* table = FindDispTable("Dlg_Consumables");
    auto list = reinterpret_cast<PFN_MrkSupItemList>(DDProcEntryPoint(DD_GET_MrkSupItemList));
    // The item list is needed only for the indents. Without it the labels are still set, all flush
    // left.
    const MrkSupItem* rows = list ? list() : nullptr;
    if (!table) return;
    for (const DispStringEntry* e = table; e->szKey[0]; ++e) {
        // The first entry of the table is the dialog's caption, not a supply. The table ends at
        // the first empty key.
        if (e == table) {
            WCHAR caption[DISP_STRING_CHARS + 1] = {};
            std::memcpy(caption, e->szText, sizeof e->szText);
            if (caption[0]) SetWindowTextW(hDlg, caption);
            continue;
        }
        for (int k = 0; k < 15 && e->nIds[k]; ++k) {
            // An ID of -1 is an unused slot and is skipped, whereas 0 ends the list of IDs.
            if (e->nIds[k] == -1) continue;
            bool indent = false;
            for (const MrkSupItem* r = rows; r && r->nKind != 999; ++r)
                if (r->nKind >= 0 && r->nKind <= 3 && lstrcmpiA(r->szName, e->szKey) == 0) {
                    // The first row with the same name, ignoring case, decides the indent. Rows of
                    // a kind outside 0 to 3 are passed over, and kind 999 ends the list.
                    indent = r->bLabel != 0;
                    break;
                }
            // Leaves room for the four spaces in front of the text. The offset below is 4 with an
            // indent and 0 without.
            WCHAR text[DISP_STRING_CHARS + 8] = {};
            if (indent) lstrcpyW(text, u"    ");
            const size_t at = static_cast<size_t>(lstrlenW(text));
            std::memcpy(text + at, e->szText, sizeof e->szText);
            SetDlgItemTextW(hDlg, e->nIds[k], text);
        }
    }
}

void OrderOnline() {
    const CHAR* url = LoaderAnsiText("ConsumURL");
    WCHAR wide[257] = {};
    // The conversion may fill 256 of the 257 zeroed characters, so the last one always remains as
    // a terminator.
    if (url && url[0]) MultiByteToWideChar(CP_ACP, 0, url, -1, wide, 256);
    // The maker's on-line order page when the model gives none.
    if (!wide[0]) lstrcpyW(wide, u"https://www.zeltor-printers.example/supplies/");
    ShellExecuteW(nullptr, u"open", wide, nullptr, nullptr, SW_SHOW);
}

}  // namespace

// Lets the device module answer a dialog message before the popup does. The handled flag alone
// decides: it starts at 0, so a hook that leaves it alone passes the message on, whatever it
// returns. The result reaches the caller through out only when the message was handled.
BOOL OfferToDeviceHook(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp, LONG hookId, INT_PTR* out) {
    auto hook = reinterpret_cast<DDProc_DlgProc_fn*>(DDProcEntryPoint(DD_DlgProc));
    if (!hook) return FALSE;
    LONG handled = 0;
    const LONG result = hook(hookId, hDlg, msg, wp, lp, &handled);
    if (!handled) return FALSE;
    if (out) *out = result;
    return TRUE;
}

INT_PTR CALLBACK AcquisitionSettingDlgProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    // The hook comes before everything else, WM_INITDIALOG included. If it handles that message,
    // InitAcquisition does not run and no values are saved for Cancel.
    if (OfferToDeviceHook(hDlg, msg, wp, lp, IDD_ACQUISITION_SETTING, &hooked)) return hooked;
    if (InitDeviceDialog(hDlg, msg, lp, InitAcquisition)) return TRUE;
    SheetPage* session = PageOf(hDlg);
    switch (msg) {
        case WM_COMMAND: {
            const int id = LOWORD(wp), code = HIWORD(wp);
            DEVOPTION* d = GetDevOption(session);
            if (id == IDOK) {
                // A failed check keeps the dialog open.
                if (AcquisitionOk(hDlg, session)) EndDialog(hDlg, IDOK);
                return TRUE;
            }
            if (id == IDCANCEL) {
                AcquisitionCancel(session);
                EndDialog(hDlg, IDCANCEL);
                return TRUE;
            }
            if (id == kHelp) return ShowDriverHelp(hDlg, HELP_CONTEXT, 14000), TRUE;
            if (id == kDefault) return AcquisitionDefault(hDlg, session), TRUE;
            // Stands below OK, Cancel, Help and Default, so the popup can still be closed without
            // device options. The branches that follow use d directly.
            if (!d) return FALSE;
            if (id == kAuto && code == BN_CLICKED) {
                CheckUnderConstraints(hDlg, kAuto, d, &DEVOPTION::nAutoAcquisition);
                ShowHintText(hDlg, session, 107, FALSE);
                EnableAddress(hDlg, session);
                return TRUE;
            }
            if ((id == kDestPort || id == kDestGiven) && code == BN_CLICKED) {
                // The new value goes through the change path with its constraints instead of being
                // stored here. The callback sets both buttons from bCustomAcquisition, not from
                // the click, so they show what the option really holds afterwards.
                ChangeValue(PopupRoad(hDlg, session, g_acquisitionTip, static_cast<WORD>(id)),
                            Member{&d->bCustomAcquisition, 1},
                            IsDlgButtonChecked(hDlg, kDestPort) == BST_CHECKED ? 0 : 2, [d](HWND w, SheetPage*) {
                                CheckDlgButton(w, kDestPort, d->bCustomAcquisition == 0 ? BST_CHECKED : BST_UNCHECKED);
                                CheckDlgButton(w, kDestGiven, d->bCustomAcquisition == 2 ? BST_CHECKED : BST_UNCHECKED);
                            });
                EnableAddress(hDlg, session);
                return TRUE;
            }
            // EN_UPDATE arrives before the changed text is drawn, so it can be checked before it
            // shows. The limits of 31 and 63 must match those in InitAcquisition and
            // AcquisitionOk.
            if (code == EN_UPDATE && (id == kAddress || (id == kPassword && PasswordOffered()) ||
                                      (id == kCommunity && CommunityOffered()))) {
                CheckTextBoxChars(hDlg, session, id, id == kPassword ? 31 : 63);
                return TRUE;
            }
            return FALSE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item || item->CtlID != kPasswordIcon) return FALSE;
            ReqDrawStopInfoIcon(hDlg, kPasswordIcon, item, StopIconSlots());
            return TRUE;
        }
        case WM_HELP: ShowDriverHelp(hDlg, HELP_CONTEXT, 14000); return TRUE;
        default: return FALSE;
    }
}

// Only displays: it stores nothing in the session, so there is nothing to restore and IDCANCEL is
// the one command that closes it.
INT_PTR CALLBACK ConsumablesDlgProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferToDeviceHook(hDlg, msg, wp, lp, IDD_CONSUMABLES, &hooked)) return hooked;
    if (msg == WM_INITDIALOG) {
        // Later messages do not carry the page in lp, so it is kept with the window, where
        // PageOf(hDlg) looks for it.
        SetWindowLongPtrW(hDlg, DWLP_USER, lp);
        SheetPage* session = PageOf(lp);
        ReplaceDlgDispString(hDlg, FindDispTable("Property_0"));
        ReplaceDlgDispString(hDlg, FindDispTable("Dlg_Consumables"));
        // Follows the general text replacement so that the indented labels are the ones that
        // remain, and precedes ShowLevels, which may hide some of them.
        SetSupplyLabels(hDlg);
        ShowLevels(hDlg, session);
        DoConstraintsCore(FALSE, hDlg, nullptr, 0, -1, nullptr, 0);
        ShowHintText(hDlg, session, IDD_CONSUMABLES, FALSE);
        if (!LoaderOnlineOrderFlag()) {
            // The model does not offer on-line ordering.
            HWND order = GetDlgItem(hDlg, IDC_DEVICE_POPUPS_CONSUM_ORDER);
            // The button is shrunk to nothing and also disabled: size alone would leave it
            // reachable by the Tab key.
            SetWindowPos(order, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOMOVE);
            EnableWindow(order, FALSE);
        }
        return TRUE;
    }
    SheetPage* session = PageOf(hDlg);
    switch (msg) {
        case WM_COMMAND:
            switch (LOWORD(wp)) {
                case IDCANCEL: EndDialog(hDlg, IDCANCEL); return TRUE;
                // Queries the device again and redraws the rows. The labels are not set anew.
                case IDC_DEVICE_POPUPS_CONSUM_REFRESH: ShowLevels(hDlg, session); return TRUE;
                case IDC_DEVICE_POPUPS_CONSUM_ORDER: OrderOnline(); return TRUE;
                default: return FALSE;
            }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item || item->CtlID != IDC_DEVICE_POPUPS_HINT_LAMP) return FALSE;
            DrawBitmapItem(item);
            return TRUE;
        }
        case WM_HELP: ShowDriverHelp(hDlg, HELP_CONTEXT, 15000); return TRUE;
        default: return FALSE;
    }
}
