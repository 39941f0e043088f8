/*
 * Reads and writes named numbers and texts in one of two places, chosen for each call by the
 * store's bIni. In INI mode FormStoreOpenIni must first fill the path and section that the other
 * calls use. In registry mode the caller supplies hKey, and a null key makes reads and writes
 * fail. The read and write calls do not check the store pointer itself, so it must not be null.
 */
#include "form_store.h"

#include <cstring>

#include "win/kernel.h"
#include "win/strings.h"

namespace {

constexpr DWORD kIniUnits = 260;

// Answers cap when no zero is found within cap characters, which callers take as too long.
size_t Length(const WCHAR* s, size_t cap) {
    size_t n = 0;
    while (n < cap && s[n]) ++n;
    return n;
}

}  // namespace

BOOL FormStoreUsesIni() {
    OSVERSIONINFOW v = {};
    v.dwOSVersionInfoSize = sizeof v;
    // The platform test is needed because Windows 95 also reports major version 4.
    return GetVersionExW(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion == 4;
}

BOOL FormStoreOpenIni(FormStore* store, LPCWSTR printerName) {
    if (!store || !printerName) return FALSE;
    WCHAR folder[kIniUnits] = {};
    const UINT n = GetWindowsDirectoryW(folder, kIniUnits);
    // 0 is a failure, and a value of kIniUnits or more is the size the call would have needed.
    if (!n || n >= kIniUnits) return FALSE;
    // A root folder such as "C:\" already ends in a backslash, other folders do not.
    const bool slash = folder[n - 1] == u'\\';
    if (wnsprintfW(store->szIniPath, kIniUnits, slash ? u"%sQZFORM.INI" : u"%s\\QZFORM.INI", folder) <= 0) return FALSE;
    // Refused rather than cut, since a shortened name would select another section. 259 characters
    // still fit.
    if (Length(printerName, kIniUnits) >= kIniUnits) return FALSE;
    lstrcpynW(store->szSection, printerName, kIniUnits);
    // Set last, so a failed open does not switch the store to INI mode.
    store->bIni = 1;
    return TRUE;
}

void FormStoreClose(FormStore* store) {
    if (store && store->hKey) RegCloseKey(store->hKey);
    // Cleared so that a second close does nothing.
    if (store) store->hKey = nullptr;
}

BOOL FormStoreReadNumber(const FormStore* store, LPCWSTR name, DWORD* value) {
    if (!store->bIni) {
        DWORD type = 0, v = 0, size = 4;
        if (!store->hKey ||
            RegQueryValueExW(store->hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS ||
            size != 4)
            return FALSE;
        *value = v;
        return TRUE;
    }
    WCHAR text[32] = {};
    // The text is looked at first because the integer read alone gives 0 both for a missing entry
    // and for a stored 0.
    if (!GetPrivateProfileStringW(store->szSection, name, u"", text, 32, store->szIniPath) || !text[0]) return FALSE;
    *value = GetPrivateProfileIntW(store->szSection, name, 0, store->szIniPath);
    return TRUE;
}

BOOL FormStoreWriteNumber(FormStore* store, LPCWSTR name, DWORD value) {
    if (!store->bIni)
        return store->hKey && RegSetValueExW(store->hKey, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                             4) == ERROR_SUCCESS;
    // The largest value, 4294967295, takes 10 digits and the zero.
    WCHAR text[16];
    wsprintfW(text, u"%u", value);
    WritePrivateProfileStringW(store->szSection, name, nullptr, store->szIniPath);
    return WritePrivateProfileStringW(store->szSection, name, text, store->szIniPath);
}

BOOL FormStoreReadText(const FormStore* store, LPCWSTR name, WCHAR* out, DWORD units, DWORD maxBytes) {
    if (!out || units == 0) return FALSE;
    std::memset(out, 0, units * sizeof(WCHAR));
    if (store->bIni) {
        GetPrivateProfileStringW(store->szSection, name, u"", out, units < kIniUnits ? units : kIniUnits,
                                 store->szIniPath);
        out[units - 1] = 0;
        return out[0] != 0;
    }
    // One unit is held back for the terminator. With units 64 and maxBytes 200, 126 bytes are
    // asked for; a longer value makes the query fail.
    DWORD bytes = (units - 1) * sizeof(WCHAR);
    if (maxBytes < bytes) bytes = maxBytes;
    DWORD type = 0, size = bytes;
    if (!store->hKey ||
        RegQueryValueExW(store->hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) != ERROR_SUCCESS)
        return FALSE;
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        // The bytes of a non-text value are already in out, so they are wiped before FALSE.
        std::memset(out, 0, units * sizeof(WCHAR));
        return FALSE;
    }
    // Terminated whether or not the value was stored with its zero.
    out[size / sizeof(WCHAR) < units ? size / sizeof(WCHAR) : units - 1] = 0;
    return TRUE;
}

BOOL FormStoreWriteText(FormStore* store, LPCWSTR name, LPCWSTR text, BOOL withoutNul) {
    if (store->bIni) return WritePrivateProfileStringW(store->szSection, name, text, store->szIniPath);
    // "abc" is stored as 8 bytes, or 6 with withoutNul. INI mode ignores that flag.
    const DWORD bytes = static_cast<DWORD>((lstrlenW(text) + (withoutNul ? 0 : 1)) * sizeof(WCHAR));
    return store->hKey &&
           RegSetValueExW(store->hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS;
}

void FormStoreDelete(FormStore* store, LPCWSTR name) {
    if (store->bIni)
        WritePrivateProfileStringW(store->szSection, name, nullptr, store->szIniPath);
    else if (store->hKey)
        RegDeleteValueW(store->hKey, name);
}
