// Where a user's form list is kept: the user's per-printer key, or on Windows NT 4.0 the printer's
// section of "QZFORM.INI" in the Windows folder (numbers there are decimal text). The settings pages,
// the capture of a job as a form and the rendering core all read and write the list through this.
#pragma once
#include "win/registry.h"
#include "win/types.h"

struct FormStore {
    DWORD bIni;  // the list lives in "QZFORM.INI"
    HKEY hKey;   // registry mode: opened by the caller, closed with FormStoreClose
    WCHAR szIniPath[260];
    WCHAR szSection[260];
};

// TRUE on Windows NT 4.0 (platform NT, major version 4), where the list lives in the INI file.
BOOL FormStoreUsesIni();
// INI mode for the printer: the file in the Windows folder and the printer name as passed (leading
// backslashes kept) as section. FALSE when the folder or the name does not fit.
BOOL FormStoreOpenIni(FormStore* store, LPCWSTR printerName);
void FormStoreClose(FormStore* store);

BOOL FormStoreReadNumber(const FormStore* store, LPCWSTR name, DWORD* value);
BOOL FormStoreWriteNumber(FormStore* store, LPCWSTR name, DWORD value);
// A text of at most `maxBytes` bytes (registry) or 259 characters (INI) into `out` of `units`
// characters, always terminated. Registry: TRUE when a text value was read (it may be empty); INI:
// TRUE when the text is not empty.
BOOL FormStoreReadText(const FormStore* store, LPCWSTR name, WCHAR* out, DWORD units, DWORD maxBytes);
// Registry values are written with their terminating zero unless `withoutNul` is set.
BOOL FormStoreWriteText(FormStore* store, LPCWSTR name, LPCWSTR text, BOOL withoutNul = FALSE);
void FormStoreDelete(FormStore* store, LPCWSTR name);
