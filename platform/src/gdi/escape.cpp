// Escape, the old entry to a driver's escapes: only the standard codes that take a known output size.
#include "win/errors.h"
#include "win/gdi.h"

WINPLAT_API int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut) {
    if (iEscape != QUERYESCSUPPORT && iEscape != SETCOPYCOUNT) return 0;
    const int out = iEscape == SETCOPYCOUNT && pvOut ? 4 : 0;
    return ExtEscape(hdc, iEscape, cjIn, pvIn, out, static_cast<LPSTR>(pvOut));
}
