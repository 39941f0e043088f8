// The module "spoolss.dll" of the system folder: the spooler's switch between the printing user's
// context and its own, as a driver binds it by file name and exported name.
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/security.h"

#define SPOOLSS_EXPORT extern "C" __attribute__((visibility("default")))

// Leaves the client's impersonation and answers the token that brings it back; null when the thread
// impersonates nobody (there is nothing to bring back).
SPOOLSS_EXPORT HANDLE WINAPI RevertToPrinterSelf(void) {
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_IMPERSONATE | TOKEN_QUERY, TRUE, &token)) return nullptr;
    RevertToSelf();
    return token;
}

// Takes the client's context again from the token RevertToPrinterSelf answered, and closes it.
SPOOLSS_EXPORT BOOL WINAPI ImpersonatePrinterClient(HANDLE hToken) {
    if (!hToken) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const BOOL ok = ImpersonateLoggedOnUser(hToken);
    CloseHandle(hToken);
    return ok;
}
