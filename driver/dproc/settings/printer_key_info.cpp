// Printer initialisation: every printer gets its own AES key material, from which the codec makes
// the printer's key text.
#include <cstring>

#include "password_codec.h"
#include "ui_proc_exports.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/spooler.h"

DRVEXPORT void WINAPI SetUIAesKeyInfo(HANDLE hPrinter) {
    if (GetEncryptionConfig()->keyId != 0) return;
    GUID guids[UI_ENC_KEY_MATERIAL_SIZE / sizeof(GUID)];
    static_assert(sizeof guids == UI_ENC_KEY_MATERIAL_SIZE);
    for (GUID& g : guids) {
        // Without fresh random material the printer keeps what it had rather than get a weak key.
        if (FAILED(CoCreateGuid(&g))) {
            std::memset(guids, 0, sizeof guids);
            return;
        }
    }
    WCHAR name[] = UI_ENC_KEY_MATERIAL_VALUE;
    DWORD rc = SetPrinterDataW(hPrinter, name, REG_BINARY, reinterpret_cast<LPBYTE>(guids), sizeof guids);
    std::memset(guids, 0, sizeof guids);
    // Values encoded from now on must use the new key, here as in every other library.
    if (rc == ERROR_SUCCESS) ForgetPrinterKeyText(hPrinter);
}
