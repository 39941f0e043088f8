// The folder a loaded library lives in: the libraries find their data files and companions there.
#pragma once
#include "win/types.h"

// The module's file path up to and with its last separator; FALSE, with an empty folder, where the
// module has no path that fits MAX_PATH or the path names no folder.
BOOL ModuleFolder(HMODULE module, WCHAR (&folder)[MAX_PATH]);
// The path of the file `name` in the module's folder; FALSE, with an empty path, where there is no folder
// or the path does not fit MAX_PATH.
BOOL ModuleCompanionPath(HMODULE module, LPCWSTR name, WCHAR (&path)[MAX_PATH + 1]);
