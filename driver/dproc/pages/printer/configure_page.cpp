// The Configure page of the printer properties: the installed options with their values (the input
// trays cascade), the media the device's trays hold, acquisition from the device (on activation,
// Refresh and after the Acquisition Setting popup), the encryption key, the web connection, and the
// stored device information password at Apply. What it edits lies in the session's DEVOPTION.
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "constraints/constraint_engine.h"
#include "device/qrvx_client.h"
#include "device/control_info.h"
#include "device/devconfig.h"
#include "device/user_store.h"
#include "device_options.h"
#include "dproc_exports.h"
#include "base/device_custom_paper_table.h"
#include "base/device_option_values.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "settings/device_option_info.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/popups.h"
#include "framework/work_area.h"
#include "framework/preview/preview_pane.h"
#include "framework/text_rules.h"
#include "model_data.h"
#include "dialogs/paper/media_dialogs.h"
#include "password_codec.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "sheet_session.h"
#include "win/memory.h"
#include "win/prsht.h"
#include "win/registry.h"
#include "win/shell.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/device_configure_ids.h"
#include "texts/message_ids.h"
#include "ids/device_popups_ids.h"

namespace {

// The key edit holds ANSI text.
void SetAnsiText(HWND hDlg, int id, const CHAR* text) {
    // If the conversion fails the control is emptied, not filled with part of the text. The wide
    // copy may hold the key, so it is wiped before returning.
    WCHAR wide[261] = {};
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 260) <= 0) wide[0] = 0;
    SetDlgItemTextW(hDlg, id, wide);
    WipeSecret(wide, sizeof wide);
}
// The capacity must be at least 1, because the last byte is written in any case. Text that does
// not fit is not shortened: the conversion fails and the result is empty. With a capacity of 21,
// 20 single-byte characters fit and 21 do not.
void GetAnsiText(HWND hDlg, int id, CHAR* out, int capacity) {
    WCHAR wide[261] = {};
    GetDlgItemTextW(hDlg, id, wide, 261);
    if (WideCharToMultiByte(CP_ACP, 0, wide, -1, out, capacity, nullptr, nullptr) <= 0) out[0] = 0;
    out[capacity - 1] = 0;
    WipeSecret(wide, sizeof wide);
}

constexpr WORD kPage = IDD_DEVICE_CONFIGURE;
enum : int {
    kOptionList = IDC_DEVICE_CONFIGURE_DEVICE_OPTION_LIST,
    kValueCombo = IDC_DEVICE_CONFIGURE_OPTION_SETTING_LIST,
    kTrayGroup = IDC_DEVICE_CONFIGURE_MEDIA_TYPE_INFO,
    kTrayList = IDC_DEVICE_CONFIGURE_MEDIA_TYPE_INFO_VIEW,
    kTraySetting = IDC_DEVICE_CONFIGURE_MEDIA_TYPE_INFO_SETTING,
    kRefresh = IDC_DEVICE_CONFIGURE_REFRESH_OPTION,
    kConsumables = IDC_DEVICE_CONFIGURE_CONSUMABLES,
    kWebPage = IDC_DEVICE_CONFIGURE_DEVICE_WEB_PAGE,
    kAcquisitionSetting = IDC_DEVICE_CONFIGURE_ACQUISITION_SETTING,
    kKeyCheck = IDC_DEVICE_CONFIGURE_ENCRYPTION_KEY,
    kKeyEdit = IDC_DEVICE_CONFIGURE_ENCRYPTION_KEY_EDIT,
    kWebCombo = IDC_DEVICE_CONFIGURE_VISTALOOM_LIST,
    kStartUp = IDC_DEVICE_CONFIGURE_START_UP,
};
constexpr int kStopIcons[] = {IDC_DEVICE_CONFIGURE_OPTION_SETTING_ICON,
                              IDC_DEVICE_CONFIGURE_MEDIA_TYPE_INFO_SETTING_ICON,
                              IDC_DEVICE_CONFIGURE_ACQUISITION_SETTING_ICON, IDC_DEVICE_CONFIGURE_ENCRYPTION_KEY_ICON,
                              IDC_DEVICE_CONFIGURE_VISTALOOM_ICON};

// Process-wide, as the page keeps them: the one Configure page open in the process owns them.
HWND g_stopTip = nullptr;
// Position in the value combo of the last accepted choice, -1 for none. ValueChosen goes back to
// it when the constraint engine refuses a new one, so it has to be read again after each refill of
// the combo.
LRESULT g_rememberedValue = -1;
// Nonzero if the authentication kind was 4 when the page was activated. Apply compares it with the
// current kind to notice a change of mode.
LONG g_wasInterSV = 0;
// The tray list's own window procedure while the list is subclassed, otherwise null.
WNDPROC g_trayListProc = nullptr;

// Help of the page's controls (-1: none); the page itself opens topic 7000.
constexpr HelpPair kHelpTable[] = {{kOptionList, 7010},
                                   {kValueCombo, 7010},
                                   {IDC_DEVICE_CONFIGURE_OPTION_SETTING, 7010},
                                   {IDC_DEVICE_CONFIGURE_DEVICE_OPTION, 7010},
                                   {kTrayGroup, 7020},
                                   {kTrayList, 7020},
                                   {kTraySetting, 7030},
                                   {kRefresh, 7040},
                                   {kAcquisitionSetting, 7050},
                                   {kKeyCheck, 7060},
                                   {kKeyEdit, 7060},
                                   {IDC_DEVICE_CONFIGURE_VISTALOOM, 7070},
                                   {kWebCombo, 7070},
                                   {kStartUp, 7080},
                                   {IDC_DEVICE_CONFIGURE_DEVICE_PICTURE, DWORD(-1)},
                                   {IDC_DEVICE_CONFIGURE_HINT_LAMP, DWORD(-1)},
                                   {IDC_DEVICE_CONFIGURE_PREVIEW_FRAME, DWORD(-1)},
                                   {0, 0}};

// A row of the tray list that is partly exposed is repainted across the list's whole width.
LRESULT CALLBACK TrayListSubclassProc(HWND list, UINT msg, WPARAM wp, LPARAM lp) {
    // BeginPaint clears the update region, so the widened rectangle invalidated here is still
    // pending when the list's own procedure paints below. An exposed strip from x = 40 to 60 in a
    // list 300 wide becomes 0 to 300 at the same height.
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(list, &ps);
        RECT client{}, box{};
        GetClientRect(list, &client);
        if (dc && GetClipBox(dc, &box) != ERROR) {
            box.left = client.left;
            box.right = client.right;
            InvalidateRect(list, &box, FALSE);
        }
        EndPaint(list, &ps);
    }
    return g_trayListProc ? CallWindowProcW(g_trayListProc, list, msg, wp, lp) : DefWindowProcW(list, msg, wp, lp);
}

// Call this once per list. A second call would save the subclass procedure as its own predecessor,
// and every message would then call itself without end.
void SubclassTrayList(HWND hDlg) {
    HWND list = GetDlgItem(hDlg, kTrayList);
    if (!list) return;
    g_trayListProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TrayListSubclassProc)));
}

// Puts the old procedure back only if ours is still the topmost one. If another subclass sits
// above it, that chain stays, and our procedure passes messages on to DefWindowProcW from then on.
void RestoreTrayList(HWND hDlg) {
    HWND list = GetDlgItem(hDlg, kTrayList);
    if (list && g_trayListProc &&
        GetWindowLongPtrW(list, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(TrayListSubclassProc))
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_trayListProc));
    g_trayListProc = nullptr;
}

// The value combo's item tips: the constraint engine's explanation of the item under the pointer.
void ArmValueComboTips(HWND hDlg, SheetPage* session) {
    if (BeginComboListTips(session, hDlg, 1)) AddComboListTip(session, hDlg, kValueCombo);
}

// Enabled only while the control itself is shown (the sheet may not be on the screen yet).
void EnableShown(HWND control, BOOL enable) {
    // Reads the style bit and not IsWindowVisible, which is also false while a parent is hidden.
    // Since hidden controls end up disabled, show a control before calling this.
    if (control) EnableWindow(control, enable && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0);
}

// Tells the property sheet that the page has unsaved changes, which enables its Apply button.
void Changed(HWND hDlg) { SendMessageW(GetParent(hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(hDlg), 0); }

// The options the list shows: more than one value, and never the relay unit's switch.
bool Listed(const DeviceOptionRow& r) {
    return r.pValues && r.pValues[0].szName[0] && r.pValues[1].szName[0] &&
           lstrcmpiA(r.szName, "OpRelayUnit-Enable") != 0;
}

// Counts up to the first value with an empty name; a row without a value array has 0. Valid
// positions in nOptionValue run from 0 to this count minus 1.
LONG ValueCount(const DeviceOptionRow& r) {
    LONG n = 0;
    while (r.pValues && r.pValues[n].szName[0]) ++n;
    return n;
}

// Turns an option id into its table row, which is also its index in nOptionValue. Gives -1 for an
// unknown id, including the -1 that SelectedOptionId returns without a selection.
LONG OptionIndexById(LONG id) {
    const DeviceOptionRow* t = ProcDeviceOptionTable();
    for (LONG i = 0; t && t[i].szName[0] && i < DEVOPTION_OPTION_MAX; ++i)
        if (t[i].nNumber == id) return i;
    return -1;
}

// The id comes from the item data because list positions and table rows differ: if row 0 is not
// listed, list item 0 is row 1.
LONG SelectedOptionId(HWND hDlg) {
    const LRESULT at = SendDlgItemMessageW(hDlg, kOptionList, LB_GETCURSEL, 0, 0);
    if (at < 0) return -1;
    return static_cast<LONG>(SendDlgItemMessageW(hDlg, kOptionList, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// Rebuilds every line from the current values and can be called at any time. Redrawing is off
// meanwhile, so the list does not flicker.
void FillOptionList(HWND hDlg, SheetPage* session) {
    HWND list = GetDlgItem(hDlg, kOptionList);
    const DeviceOptionRow* t = ProcDeviceOptionTable();
    const DEVOPTION* d = GetDevOption(session);
    if (!list || !t || !d) return;
    // Selection and scroll position are kept by position. That works because Listed looks only at
    // the table row, not at the current value, so a refill puts the same options in the same
    // places.
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (LONG i = 0; t[i].szName[0] && i < DEVOPTION_OPTION_MAX; ++i) {
        if (!Listed(t[i])) continue;
        WCHAR line[128] = {};
        lstrcpynW(line, t[i].szText, 48);
        lstrcatW(line, u"\t");
        // A stored value outside the row's range leaves the column after the tab empty.
        const LONG v = d->nOptionValue[i];
        if (v >= 0 && v < ValueCount(t[i])) lstrcatW(line, t[i].pValues[v].szText);
        const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), t[i].nNumber);
    }
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(top < 0 ? 0 : top), 0);
    if (selected >= 0) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

// Shows the values of the option selected in the list, so the list must be filled and selected
// first. The combo is emptied before the checks, and without a selection it stays empty.
void FillValueCombo(HWND hDlg, SheetPage* session) {
    HWND combo = GetDlgItem(hDlg, kValueCombo);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const LONG i = OptionIndexById(SelectedOptionId(hDlg));
    const DeviceOptionRow* t = ProcDeviceOptionTable();
    const DEVOPTION* d = GetDevOption(session);
    if (i < 0 || !d) return;
    const LONG n = ValueCount(t[i]);
    for (LONG j = 0; j < n; ++j) {
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t[i].pValues[j].szText));
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), t[i].pValues[j].nValue);
    }
    const LONG v = d->nOptionValue[i];
    // nOptionValue holds a position among the row's values, not an nValue, and is used directly as
    // the combo position; the combo must therefore keep the order of insertion. A position out of
    // range clears the selection.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(v >= 0 && v < n ? v : -1), 0);
}

// The number after "OpInTray" (0 when no digits follow).
LONG TrayNumber(const CHAR* name) {
    // The 8 skips "OpInTray", so the name must begin with it. "OpInTray12" gives 12. The limit
    // stops the loop once n reaches 100000, so n never exceeds 999999 and cannot overflow.
    LONG n = 0;
    for (const CHAR* p = name + 8; *p >= '0' && *p <= '9' && n < 100000; ++p) n = n * 10 + (*p - '0');
    return n;
}

// Position of the first value whose name begins with the prefix, ignoring case; -1 if there is
// none.
LONG FirstValueWithPrefix(const DeviceOptionRow& r, const char* prefix) {
    for (LONG j = 0; r.pValues && r.pValues[j].szName[0]; ++j)
        if (StartsWithNoCase(r.pValues[j].szName, prefix)) return j;
    return -1;
}

}  // namespace

// Installing a tray installs every lower one; removing one removes every higher one.
void CascadeInputTrayOptions(DEVOPTION* d, LONG changed) {
    // The argument is a table row, not an option id, and its new value must already be stored.
    // With trays 2, 3 and 4, enabling 3 also enables 2 and leaves 4 alone; disabling 3 also
    // disables 4 and leaves 2 alone.
    const DeviceOptionRow* t = ProcDeviceOptionTable();
    if (!d || !t || changed < 0) return;
    const LONG n = TrayNumber(t[changed].szName);
    const LONG chosen = d->nOptionValue[changed];
    // Any chosen value whose name does not begin with "Ena", or a position out of range, counts as
    // removing the tray.
    const bool enabling =
        chosen >= 0 && chosen < ValueCount(t[changed]) && StartsWithNoCase(t[changed].pValues[chosen].szName, "Ena");
    for (LONG i = 0; t[i].szName[0] && i < DEVOPTION_OPTION_MAX; ++i) {
        if (i == changed || !StartsWithNoCase(t[i].szName, "OpInTray")) continue;
        const LONG m = TrayNumber(t[i].szName);
        if (enabling ? m >= n : m <= n) continue;
        // A tray that has no value with the wanted prefix keeps the one it has.
        const LONG v = FirstValueWithPrefix(t[i], enabling ? "Ena" : "Dis");
        if (v >= 0) d->nOptionValue[i] = v;
    }
}

namespace {

// Takes a combo position, reads the nValue from its item data and stores the position of that
// value in the row. A negative position stores nothing, so going back to a remembered -1 changes
// nothing.
void StoreValueChoice(HWND hDlg, SheetPage* session, LRESULT item) {
    DEVOPTION* d = GetDevOption(session);
    const LONG i = OptionIndexById(SelectedOptionId(hDlg));
    if (!d || i < 0 || item < 0) return;
    const LONG value =
        static_cast<LONG>(SendDlgItemMessageW(hDlg, kValueCombo, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
    const DeviceOptionRow& r = ProcDeviceOptionTable()[i];
    for (LONG j = 0; r.pValues[j].szName[0]; ++j)
        if (r.pValues[j].nValue == value) {
            d->nOptionValue[i] = j;
            break;
        }
    // An input tray takes its neighbours along, so one choice can change several options. Callers
    // therefore refill the whole option list afterwards.
    if (StartsWithNoCase(r.szName, "OpInTray")) CascadeInputTrayOptions(d, i);
}

// The input-tray list is the shared media type list: the columns the model shows, one row per tray
// with what the device reported. Its column count goes to the row drawing.
LONG g_trayColumns = 0;

// The column count has to be current before the rows are drawn, because the WM_DRAWITEM branch
// passes it on to the row drawing.
void FillTrayList(HWND hDlg, SheetPage* session) {
    if (GetDevOption(session)) g_trayColumns = FillMediaTypeList(hDlg, session, kTrayList, 0);
}

// The model's web-connection choices (144-byte option rows).
const OptionItem* WebConnections() { return reinterpret_cast<const OptionItem*>(FindBuiltInList("Vistaloom")); }

// Selects the entry whose nValue equals bVistaloom. If none matches, the combo stays without a
// selection and Leave will not let the user off the page until one is made.
void FillWebCombo(HWND hDlg, SheetPage* session) {
    HWND combo = GetDlgItem(hDlg, kWebCombo);
    const DEVOPTION* d = GetDevOption(session);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const OptionItem* list = WebConnections();
    for (LONG i = 0; list && d && list[i].szName[0]; ++i) {
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(list[i].szText));
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), list[i].nValue);
        if (list[i].nValue == d->bVistaloom) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
    // A model without choices loses the whole group. Leave tests the combo for being visible and
    // so skips it in that case.
    if (!list || !list[0].szName[0])
        for (int id :
             {IDC_DEVICE_CONFIGURE_VISTALOOM, int(kWebCombo), int(kStartUp), IDC_DEVICE_CONFIGURE_VISTALOOM_ICON})
            ShowDlgItem(hDlg, id, FALSE);
}

// A key reported by the device takes precedence over the stored one. The stored key is decrypted
// only for display, and the plain copy is wiped afterwards.
void ShowKey(HWND hDlg, SheetPage* session) {
    const ModelData* m = ProcModel();
    DEVOPTION* d = GetDevOption(session);
    DeviceConfigArea* c = DeviceConfig(session);
    if (!m || !m->EncryptionKey || !d || !c) return;
    CheckDlgButton(hDlg, kKeyCheck, d->nEncryptionKey ? BST_CHECKED : BST_UNCHECKED);
    if (c->bKeyFromDevice) {
        // Only kinds 1 and 2 put the device's key into the edit; for other kinds its text stays as
        // it was.
        if (c->nDeviceKeyKind == 1 || c->nDeviceKeyKind == 2) SetAnsiText(hDlg, kKeyEdit, c->szDeviceKey);
        return;
    }
    BYTE key[74] = {};
    // A stored length outside 1 to 73 is treated as no key, which shows an empty edit. The buffer
    // has 74 bytes so that 73 bytes of text still leave room for the terminator.
    const DWORD n = d->nEncryptionKeyLen > 0 && d->nEncryptionKeyLen <= 73 ? d->nEncryptionKeyLen : 0;
    std::memcpy(key, d->byEncryptionKey, n);
    const DWORD plain = n ? DecryptUIPassword(GetSessionPrinter(session), key, n, 73) : 0;
    key[plain < 73 ? plain : 73] = 0;
    SetAnsiText(hDlg, kKeyEdit, reinterpret_cast<CHAR*>(key));
    WipeSecret(key, sizeof key);
}

// Takes the key from the edit into the session, encrypted. It runs when the page is left and again
// at Apply, whether or not the check box is set.
void StoreEncryptionKeyText(HWND hDlg, SheetPage* session) {
    const ModelData* m = ProcModel();
    DEVOPTION* d = GetDevOption(session);
    DeviceConfigArea* c = DeviceConfig(session);
    if (!m || !m->EncryptionKey || !d || !c) return;
    BYTE buffer[73] = {};
    GetAnsiText(hDlg, kKeyEdit, reinterpret_cast<CHAR*>(buffer), sizeof buffer);
    // The plain text must be copied before the next call, because EncryptUIPassword works in the
    // same buffer. EN_UPDATE compares later typing with this copy.
    std::memcpy(c->szActivationKey, buffer, 20);
    c->szActivationKey[20] = 0;
    const DWORD n = EncryptUIPassword(GetSessionPrinter(session), buffer, sizeof buffer);
    std::memset(d->byEncryptionKey, 0, sizeof d->byEncryptionKey);
    std::memcpy(d->byEncryptionKey, buffer, n <= 73 ? n : 73);
    // A result longer than the field gets length 0, which ShowKey reads as no stored key.
    d->nEncryptionKeyLen = static_cast<SHORT>(n <= 73 ? n : 0);
    WipeSecret(buffer, sizeof buffer);
}

// Works out the enabled state afresh from the session, so it is called after anything that changes
// the options, the key, the web choice or the device's answer.
void UpdateControls(HWND hDlg, SheetPage* session) {
    DEVOPTION* d = GetDevOption(session);
    DeviceConfigArea* c = DeviceConfig(session);
    const CHAR* address = SessionDeviceAddress(session);
    if (!d || !c) return;
    if (d->nAutoAcquisition && c->bDeviceAnswered) {
        // A machine that speaks the web service gives the options itself.
        HWND values = GetDlgItem(hDlg, kValueCombo);
        if (GetDeviceApiVersion(d) != 0)
            EnableWindow(values, FALSE);
        else
            EnableShown(values, TRUE);
    } else {
        EnableShown(GetDlgItem(hDlg, kTraySetting), TRUE);
        EnableShown(GetDlgItem(hDlg, kValueCombo), TRUE);
    }
    // The device's key cannot be edited while automatic acquisition is on. Otherwise the check box
    // is free and the edit follows its state.
    if (c->bKeyFromDevice && d->nAutoAcquisition) {
        EnableWindow(GetDlgItem(hDlg, kKeyCheck), FALSE);
        EnableWindow(GetDlgItem(hDlg, kKeyEdit), FALSE);
    } else {
        EnableShown(GetDlgItem(hDlg, kKeyCheck), TRUE);
        EnableShown(GetDlgItem(hDlg, kKeyEdit), IsDlgButtonChecked(hDlg, kKeyCheck) == BST_CHECKED);
    }
    EnableShown(GetDlgItem(hDlg, kStartUp), d->bVistaloom != 0 || (address && address[0]));
    EnableShown(GetDlgItem(hDlg, kConsumables), address && address[0]);
    EnableShown(GetDlgItem(hDlg, kWebPage), address && address[0]);
    // This has to come last: it takes back whatever the steps above enabled when the session flag
    // is set.
    if (!IsSessionFlag1Clear(session))
        for (int id :
             {kValueCombo, kRefresh, kTraySetting, kAcquisitionSetting, kWebCombo, kStartUp, kKeyCheck, kKeyEdit})
            EnableWindow(GetDlgItem(hDlg, id), FALSE);
}

// The list comes before the combo, which depends on the selected option, and the remembered
// position is read only once the combo holds its new selection.
void RefreshAll(HWND hDlg, SheetPage* session) {
    FillOptionList(hDlg, session);
    FillValueCombo(hDlg, session);
    g_rememberedValue = SendDlgItemMessageW(hDlg, kValueCombo, CB_GETCURSEL, 0, 0);
    DoConstraintsCore(FALSE, hDlg, g_stopTip, 0, SelectedOptionId(hDlg), nullptr, 0);
    ShowHintText(hDlg, session, kPage, FALSE);
    UpdateControls(hDlg, session);
}

// The device's encryption setting of an acquisition: its key shown in place of the stored one, the
// user-defined flag following the device; the page and its rules follow what the device reported.
void ApplyAcquiredEncryptionKey(HWND hDlg, SheetPage* session, const DeviceOptionQuery* q) {
    DEVOPTION* d = GetDevOption(session);
    DeviceConfigArea* c = DeviceConfig(session);
    const ModelData* m = ProcModel();
    if (!d || !c || !q) return;
    // Taken over even if no key was obtained, because the choice between the two endings below
    // depends on it.
    c->bAuthReported = q->bAuthReported;
    bool changed = false;
    const bool obtained = m && m->EncryptionKey && q->pEncryption && q->bKeyObtained;
    if (obtained) {
        // Both buffers are one byte longer than what is copied and start as zeros, so the texts
        // are terminated even if the device fills its fields.
        CHAR kind[33] = {}, deviceKey[21] = {};
        std::memcpy(kind, q->pEncryption, 32);
        std::memcpy(deviceKey, q->pEncryption + QRVX_ENC_KEY_TEXT, 20);
        BYTE stored[260] = {};
        const DWORD n = d->nEncryptionKeyLen > 0 && d->nEncryptionKeyLen <= 73 ? d->nEncryptionKeyLen : 0;
        std::memcpy(stored, d->byEncryptionKey, n);
        const DWORD plain = n ? DecryptUIPassword(GetSessionPrinter(session), stored, n, 259) : 0;
        stored[plain < 259 ? plain : 259] = 0;
        const LONG state = ParseEncKeyState(kind);
        c->bKeyFromDevice = 1;
        c->nDeviceKeyKind = static_cast<SHORT>(state);
        std::memcpy(c->szDeviceKey, deviceKey, sizeof c->szDeviceKey);
        // State 2 stands for a user-defined key and checks the box; every other state clears it.
        const SHORT userDefined = state == 2 ? 1 : 0;
        if (d->nEncryptionKey != userDefined) {
            d->nEncryptionKey = userDefined;
            CheckDlgButton(hDlg, kKeyCheck, userDefined ? BST_CHECKED : BST_UNCHECKED);
            changed = true;
        }
        const CHAR* old = reinterpret_cast<const CHAR*>(stored);
        // The stored key is only compared here, ignoring case, to see whether the page has
        // changed. The device's key reaches DEVOPTION later, when StoreEncryptionKeyText reads it
        // from the edit.
        if (std::strlen(old) != std::strlen(deviceKey) || lstrcmpiA(old, deviceKey) != 0) changed = true;
        WipeSecret(stored, sizeof stored);
        WipeSecret(deviceKey, sizeof deviceKey);
    }
    // With something reported, the lists are rebuilt and the rules run for the selected option.
    // Otherwise one pass of the rules is made on behalf of the Refresh button.
    if (c->bAuthReported || obtained) {
        if (changed) SendMessageW(GetParent(hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(hDlg), 0);
        FillOptionList(hDlg, session);
        FillValueCombo(hDlg, session);
        DoConstraintsCore(FALSE, hDlg, g_stopTip, 0, SelectedOptionId(hDlg), nullptr, 0);
        ShowHintText(hDlg, session, kPage, FALSE);
    } else {
        DoConstraintsCore(FALSE, hDlg, g_stopTip, kRefresh, -1, nullptr, 0);
    }
    UpdateControls(hDlg, session);
}

// The acquisition and what the page takes over from it; true when the device answered.
bool AcquireAndApply(HWND hDlg, SheetPage* session) {
    // Tray media and options are taken over before the key, because that step refills the option
    // list from the values stored by then. The query's names are freed whether or not the device
    // answered.
    DeviceOptionQuery q{};
    const bool ok = AcquireDeviceInfo(hDlg, session, &q) != FALSE;
    if (ok) {
        if (DeviceConfigArea* c = DeviceConfig(session)) c->bDevicePapersPending = 0;
        const ModelData* m = ProcModel();
        ApplyAcquiredTrayMedia(hDlg, session, &q, m && m->AutoAcquireCustomPaper);
        FillTrayList(hDlg, session);
        ApplyAcquiredOptions(hDlg, session, &q);
        ApplyAcquiredEncryptionKey(hDlg, session, &q);
        RefreshAll(hDlg, session);
    }
    FreeDevOptionNames(&q);
    return ok;
}

// Both copies are cleared first, so a missing or undecryptable value leaves an empty name and not
// that of an earlier read.
void ReadCommunity(SheetPage* session) {
    DeviceConfigArea* c = DeviceConfig(session);
    if (!c) return;
    std::memset(c->szCommunity, 0, sizeof c->szCommunity);
    std::memset(c->szCommunitySaved, 0, sizeof c->szCommunitySaved);
    BYTE stored[SNMP_COMMUNITY_STORED_BYTES + 1] = {};
    DWORD length = 0;
    const HANDLE printer = GetSessionPrinter(session);
    if (ReadSNMPCommunityName(printer, stored, &length)) {
        const DWORD n = DecryptUIPassword(printer, stored, length, SNMP_COMMUNITY_STORED_BYTES - 1);
        // A length of 0 means there is nothing usable, and the upper bound keeps the terminator
        // inside the buffer.
        if (n > 0 && n < SNMP_COMMUNITY_STORED_BYTES) {
            stored[n] = 0;
            WCHAR wide[DEVCONFIG_COMMUNITY_CHARS] = {};
            MultiByteToWideChar(1252, 0, reinterpret_cast<CHAR*>(stored), -1, wide, DEVCONFIG_COMMUNITY_CHARS - 1);
            wide[SNMP_COMMUNITY_CHARS] = 0;
            std::memcpy(c->szCommunity, wide, sizeof wide);
            WipeSecret(wide, sizeof wide);
        }
    }
    WipeSecret(stored, sizeof stored);
}

// Encrypts the password text and keeps it in two places, the session's work area and the printer's
// registry data. If encryption gives no usable length, neither is touched.
void StorePassword(SheetPage* session) {
    WCHAR* plain = DevicePasswordText(session);
    BYTE* area = GetSessionWorkArea(session);
    if (!plain || !area) return;
    BYTE field[76] = {};
    WCHAR text[DEVCONFIG_PASSWORD_CHARS + 1] = {};
    std::memcpy(text, plain, DEVCONFIG_PASSWORD_CHARS * sizeof(WCHAR));
    if (WideCharToMultiByte(1252, 0, text, -1, reinterpret_cast<CHAR*>(field), 73, nullptr, nullptr) <= 0) field[0] = 0;
    field[72] = 0;
    const DWORD n = EncryptUIPassword(GetSessionPrinter(session), field, 73);
    if (n > 0 && n <= 73) {
        // The record is 76 bytes: the encrypted data in bytes 0 to 72, a zero, then the length
        // with its low byte first. A length of 24 is stored as 24, 0.
        field[73] = 0;
        field[74] = static_cast<BYTE>(n & 0xFF);
        field[75] = static_cast<BYTE>(n >> 8);
        std::memcpy(area + PAGE_CONTEXT_USER_PASS, field, sizeof field);
        SetPrinterDataW(GetSessionPrinter(session), const_cast<LPWSTR>(u"QuorvixDrvUserPass"), REG_BINARY, field,
                        sizeof field);
    }
    WipeSecret(field, sizeof field);
    WipeSecret(text, sizeof text);
}

// Does nothing without a device address or if no URL can be built from it.
void OpenDeviceWebPage(SheetPage* session) {
    const CHAR* address = SessionDeviceAddress(session);
    WCHAR url[128] = {};
    if (!address || !address[0] || !BuildDeviceUrl(address, url, 128)) return;
    ShellExecuteW(nullptr, u"open", url, nullptr, nullptr, SW_SHOW);
}

// Numbers the authentication kinds 1 to 4 in the order of this array, 0 if none is set. The order
// is part of the meaning: Apply stores the number for the printer, and Activate and Apply test for
// 4.
LONG AuthTypeCode(const DEVOPTION* d) {
    const DeviceOptionRow* t = ProcDeviceOptionTable();
    const char* values[] = {"DevUserAuthentic_Dis", "DevUserAuthentic_GeneralSV", "DevUserAuthentic_Engin",
                            "DevUserAuthentic_InterSV"};
    for (LONG i = 0; i < 4; ++i)
        if (IsDevOptionValue(d, t, "DevUserAuthentication", values[i])) return i + 1;
    return 0;
}

void Initialise(HWND hDlg, SheetPage* session) {
    SubclassTrayList(hDlg);
    g_stopTip = PrepareDevicePage(hDlg, kPage, session, "Property_10");
    // One tab stop past the widest option text.
    HWND list = GetDlgItem(hDlg, kOptionList);
    const DeviceOptionRow* t = ProcDeviceOptionTable();
    HDC dc = GetDC(list);
    // The text is measured in the list's own font; with the device context's default font the
    // widths would not match what is shown.
    HGDIOBJ oldFont = dc ? SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0))) : nullptr;
    LONG widest = 0;
    for (LONG i = 0; t && dc && t[i].szName[0] && i < DEVOPTION_OPTION_MAX; ++i) {
        if (!Listed(t[i])) continue;
        SIZE size{};
        if (GetTextExtentPoint32W(dc, t[i].szText, lstrlenW(t[i].szText), &size) && size.cx > widest) widest = size.cx;
    }
    if (dc) {
        if (oldFont) SelectObject(dc, oldFont);
        ReleaseDC(list, dc);
    }
    LONG base = LOWORD(GetDialogBaseUnits());
    if (base < 2) base = 1;
    // List box tab stops are in dialog units, a quarter of the average character width. A widest
    // text of 160 pixels with a base of 8 gives 160 * 4 / 8 + 10 = 90.
    INT stop = widest * 4 / base + 10;
    SendMessageW(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
    LimitTextBox(hDlg, session, kKeyEdit, 20);
    FillOptionList(hDlg, session);
    // The selection must be made after the list is filled and before FillValueCombo, which shows
    // the values of the selected option.
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    LoadDevicePapersOnce(session);
    if (DeviceConfig(session)) DeviceConfig(session)->bDevicePapersPending = 0;
    InitMediaTypeListColumns(hDlg);
    // Groups the model does not support are hidden. EnableShown then keeps their controls disabled
    // as well.
    const ModelData* m = ProcModel();
    if (m && !m->MediaTypeInfo)
        for (int id : {kTrayGroup, kTrayList, kTraySetting}) ShowDlgItem(hDlg, id, FALSE);
    if (m && !m->EncryptionKey)
        for (int id : {kKeyCheck, kKeyEdit}) ShowDlgItem(hDlg, id, FALSE);
    ResetComboTipState(session);
    ReadCommunity(session);
    FillValueCombo(hDlg, session);
    FillWebCombo(hDlg, session);
    FillTrayList(hDlg, session);
}

// Runs each time the page comes to the front. It takes in the device's state first and draws the
// page from the session afterwards.
void Activate(HWND hDlg, SheetPage* session) {
    HWND tab = reinterpret_cast<HWND>(SendMessageW(GetParent(hDlg), PSM_GETTABCONTROL, 0, 0));
    // Posted and not sent, so the focus moves to the tabs only after the sheet has finished
    // activating the page.
    if (tab) PostMessageW(GetParent(hDlg), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(tab), 1);
    UpdatePreviewScrollBars(kPage, hDlg, session, 1);
    UpdateDeviceAddress(hDlg, session);
    DeviceConfigArea* c = DeviceConfig(session);
    const DEVOPTION* d = GetDevOption(session);
    if (!c || !d) return;
    // Each activation starts anew: authentication counts as reported and the key as not from the
    // device until an acquisition says otherwise.
    c->bAuthReported = 1;
    c->bKeyFromDevice = 0;
    // Must be read before the acquisition, which can change the options; otherwise Apply would
    // miss that change of mode.
    g_wasInterSV = AuthTypeCode(d) == 4;
    if (d->nAutoAcquisition)
        AcquireAndApply(hDlg, session);
    else
        ResolveDeviceAddressOnly(hDlg, session);
    // The key is shown after the acquisition, which decides whose key it is. Reading the edit back
    // then sets the text that later typing is compared with.
    ShowKey(hDlg, session);
    GetAnsiText(hDlg, kKeyEdit, c->szActivationKey, sizeof c->szActivationKey);
    RefreshAll(hDlg, session);
    FillTrayList(hDlg, session);
    ArmValueComboTips(hDlg, session);
}

// Called for PSN_KILLACTIVE, which the sheet sends when another page is chosen and also for OK or
// Apply. Returning 1 with DWLP_MSGRESULT set to TRUE keeps the page active, so nothing is applied
// while an entry is refused.
LRESULT Leave(HWND hDlg, SheetPage* session) {
    DEVOPTION* d = GetDevOption(session);
    if (!d) return 0;
    if (!IsSessionTracking(session)) ApplyDeviceOptionInfo(session, d);
    // The address is dropped with the page; Activate calls UpdateDeviceAddress when the page
    // returns.
    if (CHAR* address = SessionDeviceAddress(session)) std::memset(address, 0, 64);
    HWND web = GetDlgItem(hDlg, kWebCombo);
    if (web && IsWindowVisible(web) && SendMessageW(web, CB_GETCOUNT, 0, 0) > 0) {
        const LRESULT at = SendMessageW(web, CB_GETCURSEL, 0, 0);
        // The combo is shown and has entries but none is selected, so there is no value to store;
        // the user is sent back to it.
        if (at < 0) {
            FocusDlgItem(hDlg, kWebCombo);
            SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, TRUE);
            return 1;
        }
        d->bVistaloom = static_cast<BYTE>(SendMessageW(web, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    }
    const ModelData* m = ProcModel();
    if (m && m->EncryptionKey) {
        // The key text is checked only while the box is set. It is stored below in either case, so
        // an unchecked key is kept.
        if (d->nEncryptionKey && !ValidateTextBox(hDlg, session, kKeyEdit, FALSE, 0, 0, 20)) {
            FocusDlgItem(hDlg, kKeyEdit);
            SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, TRUE);
            return 1;
        }
        StoreEncryptionKeyText(hDlg, session);
    }
    ClearControlTips(FrameworkArea(session), hDlg);
    return 0;
}

// Writes to the printer what lies outside the option fields: the authentication kind, the device
// password and any papers taken from the device.
void Apply(HWND hDlg, SheetPage* session) {
    StoreEncryptionKeyText(hDlg, session);
    if (!IsSessionTracking(session)) SaveFreeMemory(session);
    const ModelData* m = ProcModel();
    const DEVOPTION* d = GetDevOption(session);
    if (m && d && m->InterimAuthenticSetting) {
        // The authentication kind the user's print-time dialogs follow.
        const HANDLE printer = GetSessionPrinter(session);
        const LONG type = AuthTypeCode(d);
        WriteAuthTypeValue(printer, static_cast<BYTE>(type));
        // Into or out of the interim server: what the user's logins kept belongs to the other mode.
        if ((type == 4) != (g_wasInterSV != 0)) {
            for (const WCHAR* value : {u"ControlInfo", u"RenewalFlag", u"InterimUI", u"InterimUITmp"})
                DeleteMiddleServerValue(printer, value);
            WriteUpdateFlag(printer, 1);
            WriteResetFlag(printer, 0);
            WriteUserTypeValue(printer, 0);
            g_wasInterSV = type == 4;
        }
    }
    StorePassword(session);
    DeviceConfigArea* c = DeviceConfig(session);
    if (m && m->SetCustomPaper_Device && c && c->bDevicePapersPending) {
        SaveCustomPaperData(GetSessionPrinter(session));
        // Cleared after saving, so another Apply without a new Refresh does not store the same
        // papers again.
        c->bDevicePapersPending = 0;
    }
}

// The acquisition the user asks for, after a confirmation. Unlike the automatic one, it can be
// cancelled and leaves the device's papers waiting for Apply.
void Refresh(HWND hDlg, SheetPage* session) {
    if (MsgBoxById(hDlg, MSG_CONFIRMATION, MSG_READ_OPTIONS_FROM_PRINTER, 0, MB_YESNO | MB_ICONQUESTION, 0, 0) != IDYES)
        return;
    DEVOPTION* d = GetDevOption(session);
    DeviceConfigArea* c = DeviceConfig(session);
    if (!d || !c) return;
    DeviceOptionQuery q{};
    LONG cancelled = 0, reset = 0, authChanged = 0;
    // A cancelled acquisition changes nothing even if the call itself succeeds.
    if (AcquireDeviceInfoEx(hDlg, session, &q, &cancelled, &reset, &authChanged) && !cancelled) {
        if (reset || authChanged) SendMessageW(GetParent(hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(hDlg), 0);
        ApplyAcquiredOptions(hDlg, session, &q);
        // Cleared first, so that the test after the next call tells whether this acquisition
        // brought a key and not an earlier one.
        c->bKeyFromDevice = 0;
        ApplyAcquiredEncryptionKey(hDlg, session, &q);
        if (c->bKeyFromDevice) ShowKey(hDlg, session);
        // The device's papers are stored with the page's Apply.
        const ModelData* m = ProcModel();
        if (m && m->SetCustomPaper_Device) c->bDevicePapersPending = 1;
        ApplyAcquiredTrayMedia(hDlg, session, &q, TRUE);
        if (m && m->SetCustomPaper_Device)
            SendMessageW(GetParent(hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(hDlg), 0);
        RefreshAll(hDlg, session);
    }
    RefreshPreviewPane(hDlg);
    // Runs even if the acquisition failed or was cancelled. Each flag is 1 for a tray without a
    // paper name, and they are set before the tray list is filled again.
    for (int i = 0; i < DEVOPTION_TRAY_COUNT; ++i) d->bNoPaperName[i] = d->TrayInfo[i].szPaperName[0] ? 0 : 1;
    FillTrayList(hDlg, session);
    FreeDevOptionNames(&q);
}

// Opens the popup and contacts the device again only if something it edits has really changed.
void AcquisitionSetting(HWND hDlg, SheetPage* session) {
    DEVOPTION* d = GetDevOption(session);
    DeviceConfigArea* c = DeviceConfig(session);
    const WCHAR* password = DevicePasswordText(session);
    if (!d || !c || !password) return;
    const SHORT autoBefore = d->nAutoAcquisition;
    const BYTE customBefore = d->bCustomAcquisition;
    // Copies are needed because the password pointer and the session fields still refer to the
    // live data after the popup closes; comparing them with themselves would show no change.
    WCHAR addressBefore[64] = {}, passwordBefore[DEVCONFIG_PASSWORD_CHARS] = {},
          communityBefore[DEVCONFIG_COMMUNITY_CHARS] = {};
    std::memcpy(addressBefore, d->szIPAddress, 63 * sizeof(WCHAR));
    std::memcpy(passwordBefore, password, sizeof passwordBefore);
    std::memcpy(communityBefore, c->szCommunity, sizeof communityBefore);
    const LONG r = MyDialogBox(ProcDialogResourceModule(), hDlg, IDD_ACQUISITION_SETTING, AcquisitionSettingDlgProc,
                               reinterpret_cast<LPARAM>(session));
    const bool same = autoBefore == d->nAutoAcquisition && customBefore == d->bCustomAcquisition &&
                      std::memcmp(addressBefore, d->szIPAddress, 63 * sizeof(WCHAR)) == 0 &&
                      std::memcmp(passwordBefore, password, sizeof passwordBefore) == 0 &&
                      std::memcmp(communityBefore, c->szCommunity, sizeof communityBefore) == 0;
    // Wiped before the early return, so that no path leaves the old password and community name on
    // the stack.
    WipeSecret(passwordBefore, sizeof passwordBefore);
    WipeSecret(communityBefore, sizeof communityBefore);
    // OK without a change is treated like Cancel and so costs no device access.
    if (r != IDOK || same) return;
    Changed(hDlg);
    UpdateDeviceAddress(hDlg, session);
    if (d->nAutoAcquisition)
        AcquireAndApply(hDlg, session);
    else
        ResolveDeviceAddressOnly(hDlg, session);
    DoConstraintsCore(FALSE, hDlg, g_stopTip, kRefresh, -1, nullptr, 0);
    UpdateControls(hDlg, session);
    RefreshPreviewPane(hDlg);
}

// Stores the new choice first and then runs the rules. On a result of 100 or 101 the earlier
// position is selected and stored again.
void ValueChosen(HWND hDlg, SheetPage* session) {
    if (SelectedOptionId(hDlg) < 0) return;
    const LRESULT chosen = SendDlgItemMessageW(hDlg, kValueCombo, CB_GETCURSEL, 0, 0);
    StoreValueChoice(hDlg, session, chosen);
    const LONG r = DoConstraintsCore(FALSE, hDlg, g_stopTip, kValueCombo, SelectedOptionId(hDlg), nullptr, 0);
    if (r == 100 || r == 101) {
        SendDlgItemMessageW(hDlg, kValueCombo, CB_SETCURSEL, static_cast<WPARAM>(g_rememberedValue), 0);
        StoreValueChoice(hDlg, session, g_rememberedValue);
    }
    ShowHintText(hDlg, session, kPage, FALSE);
    // The whole list is refilled, not just one line, because a tray choice can change other trays
    // too.
    FillOptionList(hDlg, session);
    g_rememberedValue = SendDlgItemMessageW(hDlg, kValueCombo, CB_GETCURSEL, 0, 0);
    FillTrayList(hDlg, session);
    Changed(hDlg);
    RefreshPreviewPane(hDlg);
}

void DrawValueItem(HWND hDlg, SheetPage* session, const DRAWITEMSTRUCT* item) {
    // An item id of -1 means the combo has no item to draw, so only the focus is shown.
    if (item->itemID == static_cast<UINT>(-1)) {
        DrawItemFocus(item);
        return;
    }
    // A change of focus alone needs no new background or text.
    if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        if (item->itemAction & ODA_FOCUS) DrawItemFocus(item);
        return;
    }
    DrawItemBackground(item);
    const WCHAR* text = u"";
    const WORD icon = 0;  // the model's device-option values carry no icons
    if (item->CtlID == kValueCombo) {
        const LONG i = OptionIndexById(SelectedOptionId(hDlg));
        const DeviceOptionRow* t = ProcDeviceOptionTable();
        // The text is found through the item data, as the owner-drawn item is identified by its
        // nValue. Without a match the item is drawn empty.
        for (LONG j = 0; i >= 0 && t[i].pValues[j].szName[0]; ++j)
            if (t[i].pValues[j].nValue == static_cast<LONG>(item->itemData)) {
                text = t[i].pValues[j].szText;
                break;
            }
    }
    if (item->CtlID == kWebCombo)
        for (const OptionItem* r = WebConnections(); r && r->szName[0]; ++r)
            if (r->nValue == static_cast<LONG>(item->itemData)) {
                text = r->szText;
                break;
            }
    (void)session;
    DrawIconTextItem(item, icon, text);
    if ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem) DrawItemFocus(item);
}

}  // namespace

// The hook sees each message first and can take it over completely. The shared combo handling and
// the set-up follow, and only then is the session looked up for the page's own handling.
INT_PTR WINAPI Prc_PrnDeviceOptionProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferToDeviceHook(hDlg, msg, wp, lp, kPage, &hooked)) return hooked;
    ComboBehaviourProc(hDlg, msg, wp, lp);
    if (InitDeviceDialog(hDlg, msg, lp, Initialise)) return 0;
    SheetPage* session = PageOf(hDlg);
    switch (msg) {
        case WM_NOTIFY: {
            const auto* n = reinterpret_cast<const NMHDR*>(lp);
            if (!n) return 0;
            switch (n->code) {
                case PSN_SETACTIVE: Activate(hDlg, session); return 0;
                case PSN_KILLACTIVE: return Leave(hDlg, session);
                case PSN_APPLY: Apply(hDlg, session); return 0;
                case PSN_HELP:
                    if (!ClipTestOnHelp(hDlg, GetSessionPrinter(session))) ShowDriverHelp(hDlg, HELP_CONTEXT, 7000);
                    return 0;
                default: return 0;
            }
        }
        case WM_COMMAND: {
            const int id = LOWORD(wp), code = HIWORD(wp);
            if (code == BN_CLICKED) {
                switch (id) {
                    case kRefresh: Refresh(hDlg, session); return 1;
                    case kConsumables:
                        MyDialogBox(ProcDialogResourceModule(), hDlg, IDD_CONSUMABLES, ConsumablesDlgProc,
                                    reinterpret_cast<LPARAM>(session));
                        return 1;
                    case kWebPage: OpenDeviceWebPage(session); return 1;
                    case kStartUp: {
                        const DEVOPTION* d = GetDevOption(session);
                        if (d && d->bVistaloom == 0) OpenDeviceWebPage(session);
                        return 1;
                    }
                    case kTraySetting: FillTrayList(hDlg, session); return 1;
                    case kAcquisitionSetting: AcquisitionSetting(hDlg, session); return 1;
                    case kKeyCheck: {
                        DEVOPTION* d = GetDevOption(session);
                        const ModelData* m = ProcModel();
                        if (!d || !m || !m->EncryptionKey) return 1;
                        // The call returns the flag's earlier value. Comparing it with the current
                        // one marks the page as changed only if the rules let the click stand.
                        const SHORT old = CheckUnderConstraints(hDlg, kKeyCheck, d, &DEVOPTION::nEncryptionKey);
                        ShowHintText(hDlg, session, kPage, FALSE);
                        if (d->nEncryptionKey != old) Changed(hDlg);
                        UpdateControls(hDlg, session);
                        return 1;
                    }
                    default: return 0;
                }
            }
            if (id == kOptionList && code == LBN_SELCHANGE) {
                if (SelectedOptionId(hDlg) < 0) return 1;
                DoConstraintsCore(FALSE, hDlg, g_stopTip, kOptionList, SelectedOptionId(hDlg), nullptr, 0);
                ShowHintText(hDlg, session, kPage, FALSE);
                // The combo still shows the previous option's values, so it is refilled and the
                // position to go back to is read again.
                FillValueCombo(hDlg, session);
                g_rememberedValue = SendDlgItemMessageW(hDlg, kValueCombo, CB_GETCURSEL, 0, 0);
                UpdateControls(hDlg, session);
                return 1;
            }
            if (id == kValueCombo && code == CBN_CLOSEUP) {
                DestroyComboTip(session);
                return 1;
            }
            if (id == kValueCombo && code == CBN_SELENDOK) {
                ValueChosen(hDlg, session);
                return 1;
            }
            if (id == kWebCombo && code == CBN_SELENDOK) {
                DEVOPTION* d = GetDevOption(session);
                HWND combo = GetDlgItem(hDlg, kWebCombo);
                const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
                if (!d || at < 0) return 1;
                // The old value is kept because the new one is stored before the rules run. If
                // they refuse it, the value is put back and the combo is refilled to select it
                // again.
                const BYTE old = d->bVistaloom;
                d->bVistaloom = static_cast<BYTE>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
                const LONG r = DoConstraintsCore(FALSE, hDlg, g_stopTip, kWebCombo, -1, nullptr, 0);
                if (r == 100 || r == 101) {
                    d->bVistaloom = old;
                    FillWebCombo(hDlg, session);
                }
                ShowHintText(hDlg, session, kPage, FALSE);
                if (d->bVistaloom != old) Changed(hDlg);
                UpdateControls(hDlg, session);
                return 1;
            }
            if (id == kKeyEdit && code == EN_UPDATE) {
                DeviceConfigArea* c = DeviceConfig(session);
                const DEVOPTION* d = GetDevOption(session);
                // Once the user types with automatic acquisition off, the key no longer counts as
                // the device's.
                if (c && d && !d->nAutoAcquisition) c->bKeyFromDevice = 0;
                const BOOL fine = CheckTextBoxChars(hDlg, session, kKeyEdit, 20);
                if (fine != 1) return fine;
                CHAR text[261] = {};
                GetAnsiText(hDlg, kKeyEdit, text, sizeof text);
                // EN_UPDATE also arrives when the program sets the text, so the page is marked as
                // changed only if the text differs from the key last taken over.
                if (c && lstrcmpA(text, c->szActivationKey) != 0) Changed(hDlg);
                WipeSecret(text, sizeof text);
                return 1;
            }
            return 0;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            // The shared drawing goes first and takes the stop icons. Only what it does not claim
            // reaches the tray list and the two combos.
            if (DrawDevicePageItem(hDlg, kPage, session, item, kStopIcons, std::size(kStopIcons))) return 1;
            if (item && item->CtlID == kTrayList) {
                DrawMediaTypeListItem(hDlg, item, g_trayColumns);
                return 1;
            }
            if (!item || (item->CtlID != kValueCombo && item->CtlID != kWebCombo)) return 0;
            DrawValueItem(hDlg, session, item);
            return 1;
        }
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (m && (m->CtlID == kTrayList || m->CtlID == kValueCombo || m->CtlID == kWebCombo)) {
                m->itemHeight = 16;
                return 1;
            }
            return 0;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(msg, wp, lp, kHelpTable) ? 1 : 0;
        case WM_REARM_COMBO_TIPS: ArmValueComboTips(hDlg, session); return 1;
        case WM_DESTROY:
            ReleaseUsbStatus(session);
            ForgetDevicePapers(session);
            // A parent gets WM_DESTROY before its children are destroyed, so the list still exists
            // here and can have its own procedure back.
            RestoreTrayList(hDlg);
            return 0;
        default: return 0;
    }
}
