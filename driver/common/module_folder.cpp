#include "module_folder.h"

#include <cstring>

#include "win/modules.h"

BOOL ModuleFolder(HMODULE module, WCHAR (&folder)[MAX_PATH]) {
  std::memset(folder, 0, sizeof folder);
  WCHAR path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return FALSE;
  int cut = -1;
  for (DWORD i = 0; i < n; ++i)
    if (path[i] == u'\\' || path[i] == u'/') cut = static_cast<int>(i);
  if (cut < 0) return FALSE;
  std::memcpy(folder, path, static_cast<size_t>(cut + 1) * sizeof(WCHAR));
  return TRUE;
}
