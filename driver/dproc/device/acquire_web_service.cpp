// The web-service part of an acquisition: once the device has answered the option query, the web
// service of the acquired machine reports the device's authentication types (mapped onto the
// options) and, where the model uses one, hands over its encryption setting into the query.
#include <cstring>

#include "device/bidi_exports.h"
#include "device/device_auth.h"
#include "device/devcom_area.h"
#include "device/wait_dialog.h"
#include "device/devconfig.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "model_data.h"
#include "proc_state.h"
#include "qrvx_com_block.h"
#include "sheet_session.h"
#include "win/strings.h"
#include "win/user.h"
#include "texts/message_ids.h"

namespace {

// Writing through a volatile pointer keeps the compiler from dropping the clearing of a buffer
// that is not read again.
void Wipe(void* p, size_t n) {
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    while (n--) *b++ = 0;
}

}  // namespace

// Answers FALSE only when the device reported a machine name that differs from the selected one.
// Without a selection, a query or an OpMachine entry there is nothing to compare, and the answer
// is TRUE.
BOOL IsAcquiredMachineSelected(const DEVOPTION* d, const DeviceOptionQuery* q) {
    const CHAR* selected = d ? SelectedOptionValueName(d, "OpMachine") : nullptr;
    if (!selected || !q || !q->pOptions) return TRUE;
    for (DWORD i = 0; i < q->nOptionCount; ++i) {
        CHAR name[33] = {};
        // The 33rd byte stays 0, so a name that fills all 32 bytes of its field is still
        // terminated.
        std::memcpy(name, q->pOptions[i].szOptionName, 32);
        if (!SameTextNoCase(name, "OpMachine")) continue;
        CHAR acquired[32] = {}, mine[32] = {};
        // Both names are cut to 31 characters, so a longer selected name still matches its cut-off
        // report.
        std::memcpy(acquired, q->pOptions[i].szValueName, 31);
        std::memcpy(mine, selected, strnlen(selected, 31));
        // A device that reported no machine name has not told of another machine.
        return !acquired[0] || SameTextNoCase(acquired, mine) ? TRUE : FALSE;
    }
    return TRUE;
}

// Returns 0 when the session data is incomplete or no version was found, otherwise 1, even if the
// session could not be opened or the login failed. The real outcome is in q's bAuthReported and
// bKeyObtained and in authChanged.
LONG AcquireFromWebService(HWND owner, SheetPage* session, DeviceOptionQuery* q, LPCSTR address, LONG* authChanged) {
    if (authChanged) *authChanged = 0;
    BYTE* pageContext = GetSessionWorkArea(session);
    DEVOPTION* d = GetDevOption(session);
    OEMDEV* o = GetDocSettings(session);
    const HANDLE printer = GetSessionPrinter(session);
    const ModelData* model = ProcModel();
    if (!pageContext || !d || !q || !model) return 0;
    QrvxComBlock* block = nullptr;
    // The pointer is copied out bytewise because its place in the byte area need not be aligned
    // for a pointer.
    std::memcpy(&block, pageContext + PAGE_CONTEXT_COM_BLOCK, sizeof block);
    if (block) block->bConfigurationCached = block->bCapabilityCached = 0;
    const double version = GetQrvxVersionFromMachine(static_cast<LONG>(q->nOptionCount), q->pOptions);
    if (version == 0) return 0;
    WaitDialog wait;
    InitWaitDialog(&wait, printer);
    StartWaitDialog(&wait, owner);
    QrvxSession* s = OpenQrvxSession(version, block, address);
    LONG message = 0;
    if (s && UpdateAuthCapability(s, block, printer)) {
        LONG changed = 0;
        q->bAuthReported = MapDeviceAuthTypes(s, d, &changed);
        if (authChanged) *authChanged = changed;
        if (model->EncryptionKey && q->pEncryption) {
            LoadSheetUserSettingsOnce(printer, pageContext, o, d);
            // The setting is fetched into a local buffer, so a failed fetch leaves the query's own
            // buffer as it was.
            BYTE setting[QRVX_ENC_SETTING_SIZE] = {};
            BOOL fetched = FALSE;
            if (IsDriverUserCase(s)) {
                CHAR password[74];
                PageContextDriverPassword(pageContext, password);
                fetched = QrvxGetPrinterEncryptionSettingForDriver(s, password, setting);
                Wipe(password, sizeof password);
                // A password mismatch gets its own message; another failure on this path shows
                // only as bKeyObtained 0.
                if (!fetched && SameTextNoCase(s->pszError, "GeneralPasswordMismatch")) message = 447;
            } else if (!LoginToDevice(0, s, printer, o, d, IsDevUserAuthenticInterSV(d))) {
                message = 441;
            } else {
                fetched = QrvxGetPrinterEncryptionSetting(s, setting);
            }
            if (fetched) std::memcpy(q->pEncryption, setting, QRVX_ENC_SETTING_SIZE);
            q->bKeyObtained = fetched ? 1 : 0;
            Wipe(setting, sizeof setting);
        }
    }
    // The wait dialog is closed before the message box opens, which is why the message number is
    // kept until here.
    StopWaitDialog(&wait);
    if (message) MsgBoxById(owner, MSG_CONFIRMATION, message, 0, MB_OK | MB_ICONINFORMATION, 0, 0);
    QRVX_Cleanup(s);
    return 1;
}
