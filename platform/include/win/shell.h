// The shell, headless: ShellExecuteW starts nothing; it notes what it was asked and answers as a shell
// that opened it, so that a test or a host can see the request.
#pragma once
#include "win/types.h"

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOW 5

// Results above 32 mean success; ERROR_FILE_NOT_FOUND (2) for an empty file.
WINPLAT_API HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                           LPCWSTR lpDirectory, INT nShowCmd);

// Not Windows; for tests. The last request: operation, file and folder (cut to the buffers, ended by a
// NUL) and the show command; FALSE when there was none.
WINPLAT_API BOOL WINAPI PlatLastShellExecute(LPWSTR operation, int cchOperation, LPWSTR file, int cchFile,
                                             LPWSTR directory, int cchDirectory, INT* showCmd);
