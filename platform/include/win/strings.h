// UTF-16 and ANSI string helpers, MulDiv and the wsprintf family with their Windows semantics.
#pragma once
#include <cstdarg>

#include "win/types.h"

#ifndef WINAPIV
#define WINAPIV
#endif

// Length in characters (bytes for the A forms) without the terminator; a null string is 0.
WINPLAT_API int WINAPI lstrlenW(LPCWSTR lpString);
WINPLAT_API int WINAPI lstrlenA(LPCSTR lpString);
// Return the destination, or null when either pointer is null.
WINPLAT_API LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);
WINPLAT_API LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
WINPLAT_API LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
WINPLAT_API LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2);
// Copies at most iMaxLength - 1 characters and always terminates when iMaxLength > 0.
WINPLAT_API LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
WINPLAT_API LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
// Locale-style comparison: -1, 0 or 1. Letters compare alphabetically without regard to case first,
// then lower case sorts before upper case; 0 only for equal texts. A null string sorts first.
// The A forms read their texts in the ANSI code page.
WINPLAT_API int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
WINPLAT_API int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
WINPLAT_API int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
WINPLAT_API int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);

// In place; a pointer whose high bits are 0 is a single character, converted and returned as such.
WINPLAT_API LPWSTR WINAPI CharUpperW(LPWSTR lpsz);
WINPLAT_API LPWSTR WINAPI CharLowerW(LPWSTR lpsz);

// nNumber * nNumerator / nDenominator with a 64-bit product, rounded half away from zero;
// -1 when the divisor is 0 or the result does not fit in 32 bits.
WINPLAT_API int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);

// As the C runtime: leading white space, an optional sign, decimal digits up to the first other
// character; no digits gives 0, overflow saturates.
WINPLAT_API int _wtoi(const WCHAR* str);
WINPLAT_API LONG _wtol(const WCHAR* str);

// Output is capped at 1024 characters including the terminator; the result is the count written
// without the terminator. "%s"/"%c" take the function's own width, "%S"/"%C" the other one
// (converted through the ANSI code page), "%hs"/"%ls" force narrow/wide. "%ld" is a 32-bit LONG,
// "%I64d" 64-bit.
WINPLAT_API int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
WINPLAT_API int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
WINPLAT_API int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);
WINPLAT_API int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);
// Bounded forms: cchDest characters including the terminator, never written past, always
// terminated when cchDest > 0. Result: characters written without the terminator (a truncated
// output counts what was kept); -1 for a missing buffer or format or cchDest <= 0.
WINPLAT_API int WINAPIV wnsprintfW(PWSTR pszDest, int cchDest, PCWSTR pszFmt, ...);
WINPLAT_API int WINAPIV wnsprintfA(PSTR pszDest, int cchDest, PCSTR pszFmt, ...);
WINPLAT_API int WINAPI wvnsprintfW(PWSTR pszDest, int cchDest, PCWSTR pszFmt, va_list arglist);
WINPLAT_API int WINAPI wvnsprintfA(PSTR pszDest, int cchDest, PCSTR pszFmt, va_list arglist);
