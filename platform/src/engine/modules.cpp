// Engine modules: a library mapped as data for its resources (the rendering core's font library).
#include "win/engine.h"
#include "win/modules.h"
#include "win/resources.h"

// Maps a library as data, finds resources in it by number and unloads it; a pointer from
// EngFindResource is good only until EngFreeModule releases the module.
WINPLAT_API HANDLE APIENTRY EngLoadModule(LPWSTR pwsz) {
    if (!pwsz || !*pwsz) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryExW(pwsz, nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

WINPLAT_API PVOID APIENTRY EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize) {
    if (pulSize) *pulSize = 0;
    // MAKEINTRESOURCEW carries 16 bits, so both ids must lie in 1 to 65535. The size is already
    // zeroed by then, so a failed lookup reports 0.
    if (!h || iName <= 0 || iName > 0xFFFF || iType <= 0 || iType > 0xFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HMODULE module = static_cast<HMODULE>(h);
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(iName), MAKEINTRESOURCEW(iType));
    if (!info) return nullptr;
    HGLOBAL data = LoadResource(module, info);
    DWORD size = SizeofResource(module, info);
    if (!data) return nullptr;
    if (pulSize) *pulSize = size;
    return LockResource(data);
}

WINPLAT_API VOID APIENTRY EngFreeModule(HANDLE h) {
    if (h) FreeLibrary(static_cast<HMODULE>(h));
}
