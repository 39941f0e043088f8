// The table of the nine SNMP entry points: the system's SNMP libraries from the system folder when both
// are there, else the built-in client.
#include <cstring>

#include "snmp_engine.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/strings.h"

namespace {

// Binding picks one set of entry points and publishes it in a shared table, through which the GET
// helpers make their calls. The system set is gathered in a local table first, so callers never
// see it half filled. Unbinding unloads the libraries and clears the table together, because its
// pointers lead into them. Sessions and lists from a set must be released before it is unbound.
SnmpFunctionTable g_table = {};
HMODULE g_mgmt = nullptr;
HMODULE g_util = nullptr;
BOOL g_bound = FALSE;
BOOL g_builtin = FALSE;

HMODULE LoadSystemLibrary(LPCWSTR name) {
    WCHAR path[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(path, MAX_PATH);
    // Counts the separator and the name: a folder of 19 characters plus 1 plus 11 gives 31. It
    // also catches a folder too long for the buffer, since the returned size is then at least
    // MAX_PATH.
    if (n == 0 || n + 1 + static_cast<UINT>(lstrlenW(name)) >= MAX_PATH) return nullptr;
    lstrcatW(path, u"\\");
    lstrcatW(path, name);
    return LoadLibraryW(path);
}

void FreeSystemLibraries() {
    if (g_mgmt) FreeLibrary(g_mgmt);
    if (g_util) FreeLibrary(g_util);
    // Clearing the handles makes a second call harmless.
    g_mgmt = g_util = nullptr;
}

template <typename T>
bool Bind(HMODULE lib, LPCSTR name, T& slot) {
    slot = reinterpret_cast<T>(GetProcAddress(lib, name));
    return slot != nullptr;
}

}  // namespace

const SnmpFunctionTable& SnmpTable() { return g_table; }
BOOL IsSnmpBuiltin() { return g_bound && g_builtin; }

// Tests the pointers themselves, so one empty slot is enough to count as unbound.
BOOL IsSnmpBound() {
    const SnmpFunctionTable& t = g_table;
    return t.MemAlloc && t.MemFree && t.OidFree && t.VarBindFree && t.VarBindListFree && t.Open && t.Close &&
           t.Request && t.StrToOid;
}

BOOL BindSnmpFunctions() {
    if (g_bound) return TRUE;
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    const bool nt = GetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    if (nt) {
        g_mgmt = LoadSystemLibrary(u"MGMTAPI.DLL");
        g_util = LoadSystemLibrary(u"SNMPAPI.DLL");
    }
    if (nt && g_mgmt && g_util) {
        SnmpFunctionTable t{};
        bool ok = Bind(g_util, "SnmpUtilMemAlloc", t.MemAlloc) && Bind(g_util, "SnmpUtilMemFree", t.MemFree) &&
                  Bind(g_util, "SnmpUtilOidFree", t.OidFree) && Bind(g_util, "SnmpUtilVarBindFree", t.VarBindFree) &&
                  Bind(g_util, "SnmpUtilVarBindListFree", t.VarBindListFree) && Bind(g_mgmt, "SnmpMgrOpen", t.Open) &&
                  Bind(g_mgmt, "SnmpMgrClose", t.Close) && Bind(g_mgmt, "SnmpMgrRequest", t.Request);
        if (ok) {
            // Before major version 5 the built-in parser fills this one slot, and the set still
            // counts as the system's.
            if (version.dwMajorVersion >= 5)
                ok = Bind(g_mgmt, "SnmpMgrStrToOid", t.StrToOid);
            else
                t.StrToOid = BuiltinSnmpStrToOid;
        }
        // When both libraries load but an entry point is missing, binding fails without turning to
        // the built-in client.
        if (!ok) {
            FreeSystemLibraries();
            g_table = {};
            return FALSE;
        }
        g_table = t;
        g_bound = TRUE;
        g_builtin = FALSE;
        return TRUE;
    }
    // One of the two may have loaded alone, so it is released before the built-in set takes over.
    FreeSystemLibraries();
    g_table = {BuiltinSnmpMemAlloc,    BuiltinSnmpMemFree,         BuiltinSnmpOidFree,
               BuiltinSnmpVarBindFree, BuiltinSnmpVarBindListFree, BuiltinSnmpOpen,
               BuiltinSnmpClose,       BuiltinSnmpRequest,         BuiltinSnmpStrToOid};
    g_bound = TRUE;
    g_builtin = TRUE;
    return TRUE;
}

void UnbindSnmpFunctions() {
    FreeSystemLibraries();
    g_table = {};
    g_bound = FALSE;
    g_builtin = FALSE;
}
