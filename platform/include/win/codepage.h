// Code pages: conversion between UTF-16 and the 8-bit code pages the driver uses
// (1252, 932, the symbol page 42, UTF-8, and the ANSI and OEM pages of this machine).
#pragma once
#include "win/errors.h"
#include "win/types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

#ifndef ERROR_INVALID_FLAGS
#define ERROR_INVALID_FLAGS 1004L
#endif
#ifndef ERROR_NO_UNICODE_TRANSLATION
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#endif

typedef const CHAR* LPCCH;
typedef const WCHAR* LPCWCH;

// Windows semantics: a length of -1 means "up to and with the terminator"; an output size of 0
// asks for the size needed; a buffer that is too small gets what fits and the call fails with
// ERROR_INSUFFICIENT_BUFFER. Invalid input becomes the page's default character unless
// MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS ask for ERROR_NO_UNICODE_TRANSLATION. There is no
// best-fit mapping: a character a page lacks becomes the default character ('?' unless
// lpDefaultChar gives one) and sets *lpUsedDefaultChar. The symbol page fails on characters it lacks.
WINPLAT_API int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                                           LPWSTR lpWideCharStr, int cchWideChar);
WINPLAT_API int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                                           LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                                           LPBOOL lpUsedDefaultChar);

WINPLAT_API BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);
WINPLAT_API BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
WINPLAT_API UINT WINAPI GetACP(void);
WINPLAT_API UINT WINAPI GetOEMCP(void);

// Not Windows: sets this process's ANSI code page (1252, the default, or 932); the OEM page
// follows it (437 with 1252, 932 with 932). FALSE for any other page.
WINPLAT_API BOOL WINAPI PlatSetAnsiCodePage(UINT codePage);
