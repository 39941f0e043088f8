// The library's entry: it only remembers its module handle. The platform's loader calls the process
// entry by the name DllMain, which hands over to DllInitialize.
#include "win/modules.h"

namespace {
HINSTANCE g_hModule = nullptr;
}

DRVEXPORT BOOL WINAPI DllInitialize(HINSTANCE hModule, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) g_hModule = hModule;
    return TRUE;
}

DRVEXPORT BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID reserved) {
    return DllInitialize(hModule, reason, reserved);
}
