/*
 * Keeps one last-error code per thread, 0 until first set.
 */
#include "win/errors.h"

namespace {
thread_local DWORD t_lastError = 0;
}

WINPLAT_API DWORD WINAPI GetLastError(void) { return t_lastError; }
WINPLAT_API void WINAPI SetLastError(DWORD code) { t_lastError = code; }
