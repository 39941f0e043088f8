// A library whose process entry loads and frees another library beside it.
#include <string>

#include "testlib_log.h"
#include "win/modules.h"

namespace {
HMODULE g_a = nullptr;
}

DRVEXPORT BOOL WINAPI DllMain(HINSTANCE hinst, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        TestlibLog("B attach");
        WCHAR path[MAX_PATH];
        DWORD n = GetModuleFileNameW(hinst, path, MAX_PATH);
        std::u16string a(path, n);
        a.replace(a.size() - 5, 5, u"A.DLL");  // ".../TESTLIB_B.DLL" -> ".../TESTLIB_A.DLL"
        g_a = LoadLibraryW(a.c_str());
        return g_a != nullptr;
    }
    if (reason == DLL_PROCESS_DETACH) {
        FreeLibrary(g_a);
        TestlibLog("B detach");
    }
    return TRUE;
}
