// DllMain of the device-dependent library: binds the SNMP entry points, loads the dialog-template
// library and names "ZELTOR_D.ZPD" beside it for the library's own model data, built at its first
// read. Attaching never fails.
#include <cstring>

#include "dd_module.h"
#include "device_model.h"
#include "module_folder.h"
#include "snmp/snmp_engine.h"
#include "win/modules.h"
#include "win/strings.h"

namespace {

// Keeps the library's process-wide handles and finds the files that lie beside it. Attach records
// the module, binds SNMP, loads the dialog library and only names the model-data file, whose
// loading waits for the first reader. Detach undoes these steps, and the test entry points run the
// same two routines.
HMODULE g_self = nullptr;
HMODULE g_dialogLib = nullptr;
WCHAR g_testFolder[MAX_PATH] = {};

void ProcessAttach(HMODULE module, LPCWSTR modelFile) {
    // Must come first: the companion paths below are built from this handle.
    g_self = module;
    BindSnmpFunctions();
    WCHAR path[MAX_PATH];
    g_dialogLib = module && DdCompanionPath(u"ZELTOR_S.DLL", path) ? LoadLibraryW(path) : nullptr;
    if (modelFile)
        DeferDeviceModelFile(module, modelFile);
    else if (module && DdCompanionPath(u"ZELTOR_D.ZPD", path))
        DeferDeviceModelFile(module, path);
}

void ProcessDetach() {
    UnbindSnmpFunctions();
    if (g_dialogLib) FreeLibrary(g_dialogLib);
    // Cleared so that a second detach does not free the library again.
    g_dialogLib = nullptr;
    FreeDeviceModel();
}

}  // namespace

HMODULE DdModule() { return g_self; }
HMODULE DdDialogLibrary() { return g_dialogLib; }

BOOL DdModuleFolder(WCHAR (&path)[MAX_PATH]) {
    std::memset(path, 0, sizeof path);
    // A folder set by a test takes precedence and works without a module handle.
    if (g_testFolder[0]) {
        lstrcpynW(path, g_testFolder, MAX_PATH);
        return TRUE;
    }
    if (!g_self || !ModuleFolder(g_self, path)) return FALSE;
    path[lstrlenW(path) - 1] = 0;  // without its last separator
    return TRUE;
}

BOOL DdCompanionPath(LPCWSTR name, WCHAR (&path)[MAX_PATH]) {
    if (!name || !DdModuleFolder(path)) return FALSE;
    const int folder = lstrlenW(path);
    // Counts the separator and leaves room for the terminator: a folder of 246 characters with a
    // 12-character name makes 259 and fits, while 247 is refused.
    if (folder + 1 + lstrlenW(name) >= MAX_PATH) return FALSE;
    path[folder] = u'/';
    lstrcpyW(path + folder + 1, name);
    return TRUE;
}

void DdAttachForTest(HMODULE module, LPCWSTR modelFile) {
    ProcessDetach();
    ProcessAttach(module, modelFile);
}
void DdDetachForTest() { ProcessDetach(); }
void DdSetFolderForTest(LPCWSTR folder) {
    std::memset(g_testFolder, 0, sizeof g_testFolder);
    if (folder) lstrcpynW(g_testFolder, folder, MAX_PATH);
}

DRVEXPORT BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
    if (fdwReason == DLL_PROCESS_ATTACH)
        ProcessAttach(hinstDLL, nullptr);
    else if (fdwReason == DLL_PROCESS_DETACH)
        ProcessDetach();
    return TRUE;
}
