// A library with a process entry that can be told to refuse its attach.
#include <cstdlib>
#include <cstring>

#include "testlib_log.h"
#include "win/modules.h"

namespace {
HINSTANCE g_self = nullptr;
WCHAR g_fileName[MAX_PATH];
}

DRVEXPORT BOOL WINAPI DllMain(HINSTANCE hinst, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        TestlibLog("A attach");
        g_self = hinst;
        // Asking for the name while attach still runs lets a test check that the module already
        // answers to its handle at that point.
        GetModuleFileNameW(hinst, g_fileName, MAX_PATH);
        const char* refuse = std::getenv("ZELTOR_TESTLIB_REFUSE");
        // An unset variable gives null and short-circuits to TRUE; the text must be exactly "A",
        // as "a" or "AB" would attach normally.
        return !(refuse && std::strcmp(refuse, "A") == 0);
    }
    if (reason == DLL_PROCESS_DETACH) TestlibLog("A detach");
    return TRUE;
}

DRVEXPORT int TestlibA_Answer() { return 42; }
DRVEXPORT HINSTANCE TestlibA_Self() { return g_self; }
DRVEXPORT const WCHAR* TestlibA_FileName() { return g_fileName; }
