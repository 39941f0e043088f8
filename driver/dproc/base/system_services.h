// System services of the pages: a text to UTF-8, a file opened by the shell.
// Defined in settings/user_lists.cpp.
#pragma once
#include "win/types.h"

BOOL ConvertAnsiToUtf8(DWORD sourceLength, CHAR* pOutput, DWORD cbOutput, const CHAR* pSource);
BOOL ShellOpen(HWND hWnd, LPCWSTR file);
