/*
 * Takes the path GetModuleFileNameW reports, cuts it after the last separator and, for a
 * companion, appends the given name. Both functions clear their output first, so a FALSE return
 * leaves an empty text.
 */
#include "module_folder.h"

#include <cstring>

#include "win/modules.h"
#include "win/strings.h"

BOOL ModuleFolder(HMODULE module, WCHAR (&folder)[MAX_PATH]) {
    std::memset(folder, 0, sizeof folder);
    WCHAR path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    // A result equal to the buffer size means the path was cut short, so it is refused like a
    // failed call.
    if (n == 0 || n >= MAX_PATH) return FALSE;
    int cut = -1;
    for (DWORD i = 0; i < n; ++i)
        if (path[i] == u'\\' || path[i] == u'/') cut = static_cast<int>(i);
    if (cut < 0) return FALSE;
    std::memcpy(folder, path, static_cast<size_t>(cut + 1) * sizeof(WCHAR));
    return TRUE;
}

BOOL ModuleCompanionPath(HMODULE module, LPCWSTR name, WCHAR (&path)[MAX_PATH + 1]) {
    std::memset(path, 0, sizeof path);
    WCHAR folder[MAX_PATH];
    if (!name || !ModuleFolder(module, folder)) return FALSE;
    const size_t folderChars = static_cast<size_t>(lstrlenW(folder)), nameChars = static_cast<size_t>(lstrlenW(name));
    if (folderChars + nameChars >= MAX_PATH) return FALSE;
    std::memcpy(path, folder, folderChars * sizeof(WCHAR));
    std::memcpy(path + folderChars, name, (nameChars + 1) * sizeof(WCHAR));
    return TRUE;
}
