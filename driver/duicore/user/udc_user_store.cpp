// The per-user settings store of the UI core.
#include "udc_user_store.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "builtin_settings.h"
#include "devoption.h"
#include "model_data.h"
#include "password_codec.h"
#include "udc_job_dc.h"
#include "udc_module.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/modules.h"
#include "win/security.h"
#include "win/spooler.h"
#include "win/strings.h"

namespace {

// UduUserSettingKeyPath indexes this table with UduUserSubkey, so the order here and in the enum
// must stay the same. Each text begins with its own backslash because it is appended straight onto
// a finished key path.
constexpr const char16_t* kSubkeys[kUduUserSubkeyCount] = {
    u"\\Authentication", u"\\AccountTrack", u"\\SecurePrint", u"\\OutputMethod",   u"\\BoxFileName",
    u"\\BoxNumber",      u"\\PassCopy",     u"\\HDDSave",     u"\\PopupDocNameDlg"};
constexpr BYTE kSecurePrint = 3;
// Counts characters with the terminator included. Path buffers of this size live on the stack, and
// a longer path is refused rather than cut.
constexpr DWORD kPathChars = 1024;

// Clears a copy of a secret so it does not linger on the stack or heap.
void Wipe(void* p, size_t n) {
    // The volatile stores have to be carried out. A plain memset on a buffer that is about to die
    // could be dropped as having no effect.
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    while (n--) *b++ = 0;
}

// Returns max when no terminator is found within max characters, so callers can detect an overlong
// text without reading past the limit. The pointer itself must not be null.
size_t WideLen(const WCHAR* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n] != 0) ++n;
    return n;
}

// Appends text to out (capacity characters); false when it does not fit.
bool Append(LPWSTR out, DWORD capacity, size_t& used, const WCHAR* text) {
    const size_t n = WideLen(text, capacity);
    // The extra 1 is room for the terminator. With capacity 10 the nine characters of "Software\"
    // just fit (0 + 9 + 1), and one more character fails (9 + 1 + 1 = 11). On failure, out and
    // used keep their earlier state.
    if (used + n + 1 > capacity) return false;
    std::memcpy(out + used, text, n * sizeof(WCHAR));
    used += n;
    out[used] = 0;
    return true;
}

bool PrinterName(HANDLE printer, WCHAR (&name)[MAX_PATH]) {
    DWORD need = 0;
    // The first call is only there to fail and report the size. The record and the string it
    // points to share one block, so the size needed exceeds the bare structure.
    GetPrinterW(printer, 1, nullptr, 0, &need);
    if (need < sizeof(PRINTER_INFO_1W)) return false;
    std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[need]);
    if (!info || !GetPrinterW(printer, 1, info.get(), need, &need)) return false;
    const PRINTER_INFO_1W* p = reinterpret_cast<const PRINTER_INFO_1W*>(info.get());
    if (!p->pName) return false;
    // The name has to be copied out here, since pName points into the buffer that is freed on
    // return. A name longer than MAX_PATH - 1 characters is cut.
    lstrcpynW(name, p->pName, MAX_PATH);
    return true;
}

// Uses the same two-step query as PrinterName, with the result again copied out before its buffer
// goes.
bool DriverName(HANDLE printer, WCHAR (&name)[MAX_PATH]) {
    DWORD need = 0;
    GetPrinterDriverW(printer, nullptr, 1, nullptr, 0, &need);
    if (need < sizeof(DRIVER_INFO_1W)) return false;
    std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[need]);
    if (!info || !GetPrinterDriverW(printer, nullptr, 1, info.get(), need, &need)) return false;
    const DRIVER_INFO_1W* d = reinterpret_cast<const DRIVER_INFO_1W*>(info.get());
    if (!d->pName) return false;
    lstrcpynW(name, d->pName, MAX_PATH);
    return true;
}

// A null part or a path that does not fit gives false. The chain of && stops at the first failure,
// so path may then hold a terminated beginning and must not be used.
bool BuildPath(LPCWSTR vendor, LPCWSTR driver, LPCWSTR printer, LPWSTR path, DWORD capacity) {
    if (!vendor || !driver || !printer || !path || capacity == 0) return false;
    size_t used = 0;
    path[0] = 0;
    return Append(path, capacity, used, u"Software\\") && Append(path, capacity, used, vendor) &&
           Append(path, capacity, used, u"\\") && Append(path, capacity, used, driver) &&
           Append(path, capacity, used, u"\\") && Append(path, capacity, used, printer);
}

// The stripped flag is the only difference between the two key families. For a printer named
// \\srv\P under vendor V and driver D, false gives Software\V\D\\\srv\P and true gives
// Software\V\D\srv\P. Settings written under one form are not found under the other.
bool KeyPath(HANDLE printer, LPCWSTR vendor, bool stripped, LPWSTR path, DWORD capacity) {
    WCHAR printerName[MAX_PATH] = {}, driverName[MAX_PATH] = {};
    if (!PrinterName(printer, printerName) || !DriverName(printer, driverName)) return false;
    const WCHAR* name = printerName;
    if (stripped)
        while (*name == u'\\') ++name;
    return BuildPath(vendor, driverName, name, path, capacity);
}

// A value read into a buffer of size bytes, whatever its type; got receives the bytes read.
bool ReadValue(HKEY key, LPCWSTR name, void* buffer, DWORD size, DWORD* got = nullptr) {
    // On input bytes is the room available. A longer value makes the query fail and counts as
    // missing, while a shorter one succeeds and leaves the tail of the buffer alone. That is why
    // callers clear their buffers first.
    DWORD type = 0, bytes = size;
    if (RegQueryValueExW(key, name, nullptr, &type, static_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS) return false;
    if (got) *got = bytes;
    return true;
}

// Read through the 8-bit interface: the bytes are taken as stored.
bool ReadValueA(HKEY key, LPCSTR name, void* buffer, DWORD size, DWORD* got) {
    // Follows the same size rules as ReadValue, but got is written on every success and so may not
    // be null.
    DWORD type = 0, bytes = size;
    if (RegQueryValueExA(key, name, nullptr, &type, static_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS) return false;
    *got = bytes;
    return true;
}

// A text of size bytes into target; the target is left as it was when the value is missing or long.
bool ReadText(HKEY key, LPCWSTR name, void* target, DWORD size) {
    // Reading into a zeroed scratch buffer serves two ends: a failed query cannot disturb target,
    // and a short value arrives padded. A 10-byte value read for a 162-byte field replaces all 162
    // bytes, the last 152 with zeros. A value that fills the field exactly brings no guarantee of
    // a terminator.
    BYTE buffer[512] = {};
    if (size > sizeof buffer || !ReadValue(key, name, buffer, size)) return false;
    std::memcpy(target, buffer, size);
    return true;
}

// An encoded password of capacity bytes and its length.
bool ReadSecret(HKEY key, LPCSTR name, BYTE* target, DWORD capacity, WORD* length) {
    // The length reported is the number of bytes stored, not the decoded length. It fits a WORD
    // because capacity is held to 128. On failure both target and length stay untouched.
    BYTE buffer[128] = {};
    DWORD got = 0;
    if (capacity > sizeof buffer || !ReadValueA(key, name, buffer, capacity, &got)) return false;
    std::memcpy(target, buffer, capacity);
    *length = static_cast<WORD>(got);
    Wipe(buffer, sizeof buffer);
    return true;
}

bool ReadLowByte(HKEY key, LPCWSTR name, BYTE* target) {
    // Starting from zero lets a value shorter than four bytes be read as well. Only the low byte
    // is kept, so a stored 0x103 yields 3.
    DWORD value = 0;
    if (!ReadValue(key, name, &value, sizeof value)) return false;
    *target = static_cast<BYTE>(value & 0xFF);
    return true;
}

// Opens the subkey, runs read on it, closes it; FALSE without the key.
template <class F>
BOOL WithSubkey(HANDLE printer, LPCWSTR vendor, UduUserSubkey which, F read) {
    HKEY key = nullptr;
    // The open call creates a missing subkey, so even a plain read can leave an empty key behind.
    // The values inside are then reported as missing by the callback.
    if (UduOpenUserSettingSubkey(printer, vendor, which, &key) != ERROR_SUCCESS) return FALSE;
    // The callback must not close the key or keep it, as it is closed right after this call
    // whatever the result.
    const bool all = read(key);
    RegCloseKey(key);
    return all ? TRUE : FALSE;
}

template <class F>
BOOL WithMiddleServerKey(HANDLE printer, LPCWSTR vendor, F use) {
    // The counterpart of WithSubkey for the single middle-server key, which lies under the path
    // without leading backslashes.
    HKEY key = nullptr;
    if (UduOpenMiddleServerKey(printer, vendor, &key) != ERROR_SUCCESS) return FALSE;
    const bool done = use(key);
    RegCloseKey(key);
    return done ? TRUE : FALSE;
}

bool WriteDword(HKEY key, LPCWSTR name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

// The standard text form of a SID.
LONG FormatSid(PSID sid, LPWSTR out, DWORD* size) {
    if (!IsValidSid(sid)) return ERROR_INVALID_SID;
    const SID_IDENTIFIER_AUTHORITY* a = GetSidIdentifierAuthority(sid);
    char text[256];
    int n;
    // The identifier authority is a 48-bit big-endian number. When its top two bytes are zero the
    // rest fits 32 bits and is written in decimal, otherwise all six bytes are written in hex.
    if (a->Value[0] != 0 || a->Value[1] != 0) {
        n = std::snprintf(text, sizeof text, "S-1-0x%02hx%02hx%02hx%02hx%02hx%02hx",
                          static_cast<unsigned short>(a->Value[0]), static_cast<unsigned short>(a->Value[1]),
                          static_cast<unsigned short>(a->Value[2]), static_cast<unsigned short>(a->Value[3]),
                          static_cast<unsigned short>(a->Value[4]), static_cast<unsigned short>(a->Value[5]));
    } else {
        const unsigned long low = (static_cast<unsigned long>(a->Value[2]) << 24) |
                                  (static_cast<unsigned long>(a->Value[3]) << 16) |
                                  (static_cast<unsigned long>(a->Value[4]) << 8) | a->Value[5];
        n = std::snprintf(text, sizeof text, "S-1-%lu", low);
    }
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    // Each sub-authority adds a dash and a decimal number. Authority 5 with the single
    // sub-authority 18 gives "S-1-5-18". If a step were cut short, snprintf would still return the
    // full length, so n would reach the buffer size, end the loop and be caught by the test below.
    for (UCHAR i = 0; i < count && n > 0 && n < static_cast<int>(sizeof text); ++i)
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "-%lu",
                           static_cast<unsigned long>(*GetSidSubAuthority(sid, i)));
    if (n <= 0 || n >= static_cast<int>(sizeof text)) return ERROR_INVALID_SID;
    // Sizes count the terminator, so "S-1-5-18" needs 9. The needed size is reported both on
    // success and when the buffer is too small, which allows a first call with a null out.
    const DWORD needed = static_cast<DWORD>(n) + 1;
    if (!out || *size < needed) {
        *size = needed;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    // The text is pure ASCII, so widening character by character is enough. The loop runs to n
    // inclusive to carry the terminator over.
    for (int i = 0; i <= n; ++i) out[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    *size = needed;
    return ERROR_SUCCESS;
}

}  // namespace

// Tries the system's own converter first and falls back to FormatSid when the library, the
// function or the conversion fails. Both routes treat out and size in the same way, so callers
// cannot tell them apart.
LONG UduSidToString(PVOID sid, LPWSTR out, DWORD* size) {
    if (!size) return ERROR_INVALID_PARAMETER;
    WCHAR system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    HMODULE advapi = nullptr;
    // The appended name has 13 characters and a terminator, hence 14. The full path makes the
    // loader take the copy in the system directory instead of searching for one.
    if (n > 0 && n + 14 < MAX_PATH) {
        lstrcpynW(system + n, u"\\ADVAPI32.DLL", MAX_PATH - static_cast<int>(n));
        advapi = LoadLibraryW(system);
    }
    using Convert = BOOL(WINAPI*)(PSID, LPWSTR*);
    auto convert = advapi ? reinterpret_cast<Convert>(GetProcAddress(advapi, "ConvertSidToStringSidW")) : nullptr;
    LPWSTR converted = nullptr;
    if (convert && !convert(sid, &converted)) converted = nullptr;
    // The library can go before the text is used, because the converter returns memory from
    // LocalAlloc that does not belong to the module. It is released with LocalFree below.
    if (advapi) FreeLibrary(advapi);
    if (!converted) return FormatSid(sid, out, size);
    const DWORD needed = static_cast<DWORD>(WideLen(converted, 255)) + 1;
    LONG rc = ERROR_SUCCESS;
    if (!out || *size < needed) {
        rc = ERROR_INSUFFICIENT_BUFFER;
    } else {
        std::memcpy(out, converted, (needed - 1) * sizeof(WCHAR));
        out[needed - 1] = 0;
    }
    *size = needed;
    LocalFree(converted);
    return rc;
}

LONG UduGetTokenUserSid(HANDLE token, LPWSTR out, DWORD* size) {
    if (!size) return ERROR_INVALID_PARAMETER;
    DWORD length = 0;
    // This call is expected to fail and only fills in length. A length too small for a TOKEN_USER
    // means the token could not be queried at all.
    GetTokenInformation(token, TokenUser, nullptr, 0, &length);
    if (length < sizeof(TOKEN_USER))
        return static_cast<LONG>(GetLastError() ? GetLastError() : ERROR_INVALID_PARAMETER);
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[length]);
    if (!buffer) return ERROR_NOT_ENOUGH_MEMORY;
    if (!GetTokenInformation(token, TokenUser, buffer.get(), length, &length)) return static_cast<LONG>(GetLastError());
    // The Sid pointer leads into buffer, so the conversion has to finish while buffer is still
    // alive.
    return UduSidToString(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, out, size);
}

// Picks the registry root from the calling thread. HKEY_CURRENT_USER belongs to the process, so a
// thread that impersonates a user is sent to that user's SID under HKEY_USERS instead. If the
// token or its SID text cannot be obtained, root and sub keep their initial values and
// HKEY_CURRENT_USER is used.
LONG UduOpenUserKey(BOOL create, LPCWSTR path, HKEY* key) {
    if (!key) return ERROR_INVALID_PARAMETER;
    *key = nullptr;
    if (!path) path = u"";
    HKEY root = HKEY_CURRENT_USER;
    // Declared outside the token branch because sub may point into it until the registry call at
    // the end.
    std::unique_ptr<WCHAR[]> full;
    LPCWSTR sub = path;
    HANDLE token = nullptr;
    // TRUE has the access check made against the process rather than the impersonated user, who
    // may lack the right to open the token.
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
        DWORD size = 0;
        // The first call measures and the second one fills. The size returned includes the
        // terminator.
        if (UduGetTokenUserSid(token, nullptr, &size) == ERROR_INSUFFICIENT_BUFFER && size > 0 && size < 512) {
            const size_t pathChars = WideLen(path, kPathChars);
            full.reset(new (std::nothrow) WCHAR[size + pathChars + 2]);
            if (full && UduGetTokenUserSid(token, full.get(), &size) == ERROR_SUCCESS) {
                // Writing starts on the terminator of the SID text. For "S-1-5-18" size is 9, so
                // the backslash goes to index 8 and the path starts at index 9. An empty path adds
                // no backslash and names the user's root key itself.
                size_t used = size - 1;
                if (pathChars) {
                    full[used++] = u'\\';
                    std::memcpy(full.get() + used, path, pathChars * sizeof(WCHAR));
                    used += pathChars;
                }
                full[used] = 0;
                root = HKEY_USERS;
                sub = full.get();
            }
        }
        CloseHandle(token);
    }
    if (create)
        return RegCreateKeyExW(root, sub, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key, nullptr);
    return RegOpenKeyExW(root, sub, 0, KEY_ALL_ACCESS, key);
}

// Despite the name, no key is opened: only the path is built, with the printer name unstripped.
// The result is what UduUserSettingKeyPath extends.
BOOL UduOpenUserSettingKey(HANDLE printer, LPCWSTR vendor, LPWSTR path, DWORD capacity) {
    return KeyPath(printer, vendor, false, path, capacity) ? TRUE : FALSE;
}

BOOL UduUserJobKeyPath(HANDLE printer, LPCWSTR vendor, LPWSTR path, DWORD capacity) {
    return KeyPath(printer, vendor, true, path, capacity) ? TRUE : FALSE;
}

BOOL UduUserSettingKeyPath(HANDLE printer, LPCWSTR vendor, UduUserSubkey which, LPWSTR path, DWORD capacity) {
    // The range test comes first because which is used as a table index afterwards.
    if (which < 0 || which >= kUduUserSubkeyCount || !UduOpenUserSettingKey(printer, vendor, path, capacity))
        return FALSE;
    size_t used = WideLen(path, capacity);
    return Append(path, capacity, used, kSubkeys[which]) ? TRUE : FALSE;
}

LONG UduOpenUserSettingSubkey(HANDLE printer, LPCWSTR vendor, UduUserSubkey which, HKEY* key) {
    WCHAR path[kPathChars];
    if (!key) return ERROR_INVALID_PARAMETER;
    *key = nullptr;
    // A failure of the spooler, a bad subkey index and an overlong path all come back as the same
    // error code.
    if (!UduUserSettingKeyPath(printer, vendor, which, path, kPathChars)) return ERROR_INVALID_PARAMETER;
    return UduOpenUserKey(TRUE, path, key);
}

// Each value is read on its own, so one missing value makes the result FALSE without stopping the
// others.
BOOL UduReadAuthenticationValues(HANDLE printer, LPCWSTR vendor, UserAuthSettings* block) {
    if (!block) return FALSE;
    return WithSubkey(printer, vendor, kUduAuthentication, [&](HKEY key) {
        bool all = ReadLowByte(key, u"UserType", &block->bUserType);
        // The &= operator evaluates its right side even when all is already false. Changing it to
        // && would skip the later reads after the first missing value.
        all &= ReadText(key, u"UserName", block->szUserName, sizeof block->szUserName);
        // The length starts as the current field value, so writing it back after a failed read
        // changes nothing.
        WORD length = block->nUserPassLen;
        all &= ReadSecret(key, "UserPass", block->byUserPass, sizeof block->byUserPass, &length);
        block->nUserPassLen = length;
        DWORD server = 0;
        if (ReadValue(key, u"UserServerSetting", &server, sizeof server))
            block->nUserServerSetting = static_cast<WORD>(server & 0xFFFF);
        else
            all = false;
        return all;
    });
}

BOOL UduReadAccountTrackValues(HANDLE printer, LPCWSTR vendor, UserAuthSettings* block) {
    if (!block) return FALSE;
    return WithSubkey(printer, vendor, kUduAccountTrack, [&](HKEY key) {
        bool all = ReadText(key, u"DepartmentName", block->szDepartmentName, sizeof block->szDepartmentName);
        WORD length = block->nDepartmentPassLen;
        all &= ReadSecret(key, "DepartmentPass", block->byDepartmentPass, sizeof block->byDepartmentPass, &length);
        block->nDepartmentPassLen = length;
        return all;
    });
}

BOOL UduReadSecurePrintValues(HANDLE printer, LPCWSTR vendor, UserAuthSettings* block) {
    if (!block) return FALSE;
    return WithSubkey(printer, vendor, kUduSecurePrint, [&](HKEY key) {
        bool all = ReadText(key, u"ID", block->szSecurePrintId, sizeof block->szSecurePrintId);
        WORD length = block->nSecurePrintPassLen;
        all &= ReadSecret(key, "Pass", block->bySecurePrintPass, sizeof block->bySecurePrintPass, &length);
        block->nSecurePrintPassLen = length;
        return all;
    });
}

BOOL UduReadBoxValues(HANDLE printer, LPCWSTR vendor, UserAuthSettings* block) {
    if (!block) return FALSE;
    // The three values lie in three subkeys. Each result is stored before they are combined, so
    // that a missing file name does not keep the number and the method from being read.
    const BOOL name = WithSubkey(printer, vendor, kUduBoxFileName, [&](HKEY key) {
        return ReadText(key, u"BoxFileNameValue", block->szBoxFileName, sizeof block->szBoxFileName);
    });
    const BOOL number = WithSubkey(printer, vendor, kUduBoxNumber, [&](HKEY key) {
        return ReadText(key, u"BoxNumberValue", block->szBoxNumber, sizeof block->szBoxNumber);
    });
    const BOOL method = WithSubkey(printer, vendor, kUduOutputMethod, [&](HKEY key) {
        BYTE value = 0;
        DWORD got = 0;
        // Only one byte of room is offered. A stored value of four bytes therefore fails the query
        // and leaves nOutputMethod as it was.
        if (!ReadValueA(key, "OutputMethodValue", &value, 1, &got)) return false;
        block->nOutputMethod = value;
        return true;
    });
    return name && number && method;
}

BOOL UduReadOutputValues(HANDLE printer, LPCWSTR vendor, UserAuthSettings* block, const DEVOPTION* devOption) {
    const BOOL result = UduReadBoxValues(printer, vendor, block);
    if (!block) return FALSE;
    // This must follow the registry read, which would otherwise overwrite the forced method. The
    // return value still tells only whether the stored values were there.
    if (UduFixedSecurePrint(printer, devOption)) block->nOutputMethod = kSecurePrint;
    return result;
}

BOOL UduReadPassCopyValues(HANDLE printer, LPCWSTR vendor, UserAuthSettings* block) {
    if (!block) return FALSE;
    return WithSubkey(printer, vendor, kUduPassCopy, [&](HKEY key) {
        WORD length = block->nPassCopyPassLen;
        const bool read = ReadSecret(key, "Pass", block->byPassCopyPass, sizeof block->byPassCopyPass, &length);
        block->nPassCopyPassLen = length;
        return read;
    });
}

BOOL UduReadHDDSave(HANDLE printer, LPCWSTR vendor, UserAuthSettings* block) {
    if (!block) return FALSE;
    return WithSubkey(printer, vendor, kUduHDDSave,
                      [&](HKEY key) { return ReadLowByte(key, u"HDDSave", &block->bHDDSave); });
}

BOOL UduReadPopupDocNameDlg(HANDLE printer, LPCWSTR vendor, UserAuthSettings* block) {
    if (!block) return FALSE;
    return WithSubkey(printer, vendor, kUduPopupDocNameDlg,
                      [&](HKEY key) { return ReadLowByte(key, u"PopupDocNameDlg", &block->bPopupDocNameDlg); });
}

BOOL UduReadAuthType(HANDLE printer, LPCWSTR vendor, BYTE* kind) {
    if (!kind) return FALSE;
    return WithSubkey(printer, vendor, kUduAuthentication,
                      [&](HKEY key) { return ReadLowByte(key, u"AuthType", kind); });
}

BOOL UduWriteAuthType(HANDLE printer, LPCWSTR vendor, DWORD kind) {
    return WithSubkey(printer, vendor, kUduAuthentication,
                      [&](HKEY key) { return WriteDword(key, u"AuthType", kind); });
}

BOOL UduWriteUserType(HANDLE printer, LPCWSTR vendor, DWORD type) {
    // The type is stored as a DWORD reduced to its low byte, the same part that
    // UduReadAuthenticationValues takes back.
    return WithSubkey(printer, vendor, kUduAuthentication,
                      [&](HKEY key) { return WriteDword(key, u"UserType", type & 0xFF); });
}

LONG UduOpenMiddleServerKey(HANDLE printer, LPCWSTR vendor, HKEY* key) {
    WCHAR path[kPathChars];
    if (!key) return ERROR_INVALID_PARAMETER;
    *key = nullptr;
    if (!UduUserJobKeyPath(printer, vendor, path, kPathChars)) return ERROR_INVALID_PARAMETER;
    size_t used = WideLen(path, kPathChars);
    if (!Append(path, kPathChars, used, u"\\Middle Server Setting")) return ERROR_INVALID_PARAMETER;
    return UduOpenUserKey(TRUE, path, key);
}

namespace {

BOOL ReadInput(HANDLE printer, LPCWSTR vendor, LPCWSTR name, BYTE (&input)[UDU_MIDDLE_SERVER_SIZE]) {
    return WithMiddleServerKey(printer, vendor, [&](HKEY key) {
        // The block must have exactly the expected size. It goes through a heap buffer so that a
        // value of another length never leaves input half replaced.
        std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[UDU_MIDDLE_SERVER_SIZE]);
        DWORD got = 0;
        if (!buffer || !ReadValue(key, name, buffer.get(), UDU_MIDDLE_SERVER_SIZE, &got) ||
            got != UDU_MIDDLE_SERVER_SIZE)
            return false;
        std::memcpy(input, buffer.get(), UDU_MIDDLE_SERVER_SIZE);
        return true;
    });
}

BOOL ReadCounter(HANDLE printer, LPCWSTR vendor, LPCWSTR name, DWORD* count) {
    if (!count) return FALSE;
    return WithMiddleServerKey(printer, vendor, [&](HKEY key) {
        DWORD value = 0, got = 0;
        // A counter has to be four bytes long. Unlike ReadLowByte, a shorter value is refused here
        // and count keeps its old content.
        if (!ReadValue(key, name, &value, sizeof value, &got) || got != sizeof value) return false;
        *count = value;
        return true;
    });
}

}  // namespace

BOOL UduReadInterimUI(HANDLE printer, LPCWSTR vendor, BYTE (&input)[UDU_MIDDLE_SERVER_SIZE]) {
    return ReadInput(printer, vendor, u"InterimUI", input);
}
BOOL UduReadInterimUITmp(HANDLE printer, LPCWSTR vendor, BYTE (&input)[UDU_MIDDLE_SERVER_SIZE]) {
    return ReadInput(printer, vendor, u"InterimUITmp", input);
}
BOOL UduWriteInterimUITmp(HANDLE printer, LPCWSTR vendor, const BYTE (&input)[UDU_MIDDLE_SERVER_SIZE]) {
    return WithMiddleServerKey(printer, vendor, [&](HKEY key) {
        return RegSetValueExW(key, u"InterimUITmp", 0, REG_BINARY, input, UDU_MIDDLE_SERVER_SIZE) == ERROR_SUCCESS;
    });
}
BOOL UduReadUpdateCount(HANDLE printer, LPCWSTR vendor, DWORD* count) {
    return ReadCounter(printer, vendor, u"UpdateCount", count);
}
BOOL UduReadLastUpdateCount(HANDLE printer, LPCWSTR vendor, DWORD* count) {
    return ReadCounter(printer, vendor, u"LastUpdateCount", count);
}
BOOL UduWriteLastUpdateCount(HANDLE printer, LPCWSTR vendor, DWORD count) {
    return WithMiddleServerKey(printer, vendor, [&](HKEY key) { return WriteDword(key, u"LastUpdateCount", count); });
}

BOOL UduWriteEntryPaperNameUpdateFlag(HANDLE printer, LPCWSTR vendor, DWORD flag) {
    WCHAR path[kPathChars];
    if (!UduUserJobKeyPath(printer, vendor, path, kPathChars)) return FALSE;
    HKEY key = nullptr;
    // This flag lies directly in the printer's key rather than in a subkey, so neither With...
    // helper applies and the key is opened and closed by hand.
    if (UduOpenUserKey(TRUE, path, &key) != ERROR_SUCCESS) return FALSE;
    const bool written = WriteDword(key, u"EntryPaperNameUpdateFlag", flag & 0xFF);
    RegCloseKey(key);
    return written ? TRUE : FALSE;
}

void UduInitUserAuthSettings(UserAuthSettings* block) {
    if (!block) return;
    std::memset(block, 0, sizeof *block);
    // Together with the zeros above, these are the values that remain for whatever the registry
    // does not supply. Without a built-in OEMDEV the output method stays 0.
    block->nUserServerSetting = 1;
    if (const OEMDEV* builtIn = GetBuiltInOemDev()) block->nOutputMethod = builtIn->nOutputMethod;
}

// Mirrored fields: block offset, OEMDEV offset, width.
namespace {
// One run of raw bytes that both records hold at different offsets. The same entry serves both
// directions.
struct Mirror {
    size_t block, oem, width;
};
// The numbers depend on the exact layout of both records, so a change to either one must be
// followed here. The entry {2, 9166, 162} ties block bytes 2 to 163 to OEMDEV bytes 9166 to 9327.
// Bytes between entries are not copied, such as byte 245 or 538 to 635.
constexpr Mirror kMirrors[] = {{0, 9164, 1},    {2, 9166, 162},  {164, 9328, 81}, {246, 9410, 2},
                               {248, 9412, 26}, {274, 9438, 73}, {348, 9512, 2},  {350, 1858, 2},
                               {352, 832, 34},  {386, 866, 73},  {460, 940, 2},   {462, 4280, 73},
                               {536, 4354, 2},  {636, 9520, 1},  {637, 1038, 1},  {638, 1039, 1}};
}  // namespace

void UduUserAuthSettingsFromOEMDev(UserAuthSettings* block, const OEMDEV* oemDev) {
    if (!block || !oemDev) return;
    for (const Mirror& m : kMirrors)
        std::memcpy(reinterpret_cast<BYTE*>(block) + m.block, reinterpret_cast<const BYTE*>(oemDev) + m.oem, m.width);
}

void UduUserAuthSettingsToOEMDev(OEMDEV* oemDev, const UserAuthSettings* block) {
    if (!block || !oemDev) return;
    for (const Mirror& m : kMirrors)
        std::memcpy(reinterpret_cast<BYTE*>(oemDev) + m.oem, reinterpret_cast<const BYTE*>(block) + m.block, m.width);
}

// Collects everything in a temporary block and then copies it into oemDev. Most missing values
// thus arrive as the defaults set by UduInitUserAuthSettings. The result may be FALSE although
// oemDev has been updated with what was found.
BOOL UduReadUserSettings(HANDLE printer, LPCWSTR vendor, OEMDEV* oemDev, const ModelData*, const DEVOPTION* devOption) {
    if (!oemDev) return FALSE;
    std::unique_ptr<UserAuthSettings> block(new (std::nothrow) UserAuthSettings);
    if (!block) return FALSE;
    UduInitUserAuthSettings(block.get());
    bool all = UduReadAuthenticationValues(printer, vendor, block.get());
    all &= UduReadAccountTrackValues(printer, vendor, block.get()) != FALSE;
    all &= UduReadSecurePrintValues(printer, vendor, block.get()) != FALSE;
    all &= UduReadOutputValues(printer, vendor, block.get(), devOption) != FALSE;
    all &= UduReadPassCopyValues(printer, vendor, block.get()) != FALSE;
    if (!UduReadHDDSave(printer, vendor, block.get())) {
        // Takes the present value of oemDev into the block, so that the copy back below preserves
        // it instead of writing the initial zero. The document-name setting is treated the same
        // way.
        block->bHDDSave = oemDev->bHDDSave;
        all = false;
    }
    if (!UduReadPopupDocNameDlg(printer, vendor, block.get())) {
        block->bPopupDocNameDlg = oemDev->bPopupDocNameDlg;
        all = false;
    }
    UduUserAuthSettingsToOEMDev(oemDev, block.get());
    // The output method is not part of the mirror table, so the one in oemDev survives unless the
    // device option asks for the user's value.
    if (devOption && devOption->nOutputMethodPreserve != 0) oemDev->nOutputMethod = block->nOutputMethod;
    std::memcpy(oemDev->szBoxFileName, block->szBoxFileName, sizeof block->szBoxFileName);
    std::memcpy(oemDev->szBoxNum, block->szBoxNumber, sizeof block->szBoxNumber);
    // The block holds encoded passwords and is cleared before its memory is released. It has to
    // come after the last copy out of the block.
    Wipe(block.get(), sizeof(UserAuthSettings));
    return all ? TRUE : FALSE;
}

DWORD UduDecryptString(HANDLE printer, BYTE* text, DWORD length, DWORD capacity) {
    if (!text || capacity == 0) return 0;
    return DecryptUIPassword(printer, text, length, capacity);
}

// A missing printer name, an overlong path or a key that cannot be opened gives an empty list, not
// null. The caller owns the result and releases it with UduFreeInterSheetList.
PerPageList* UduReadInterSheetList(LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName, DWORD number, BOOL filter) {
    PerPageList* list = static_cast<PerPageList*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(PerPageList)));
    if (!list) return nullptr;
    if (!printerName) return list;
    while (*printerName == u'\\') ++printerName;
    WCHAR path[kPathChars], suffix[40];
    if (!BuildPath(vendor, driverName, printerName, path, kPathChars)) return list;
    wsprintfW(suffix, u"\\InterSheetList%u", number);
    size_t used = WideLen(path, kPathChars);
    HKEY key = nullptr;
    if (!Append(path, kPathChars, used, suffix) || UduOpenUserKey(TRUE, path, &key) != ERROR_SUCCESS) return list;
    ReadText(key, u"InterSheetListName", list->szName, sizeof list->szName);
    DWORD count = 0;
    if (!ReadValue(key, u"ISPageListNum", &count, sizeof count)) count = 0;
    // More entries than the per-page dialogs ever keep is no list of theirs.
    if (count > 256) count = 0;
    list->dwCount = 0;
    if (count != 0) {
        BYTE* entries = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, count * UDU_PER_PAGE_ENTRY_SIZE));
        if (!entries) {
            RegCloseKey(key);
            GlobalFree(list);
            return nullptr;
        }
        // Counts the entries taken so far and is also the next free slot. With three stored
        // entries, the second marked and filter set, slots 0 and 1 receive entries 1 and 3 and
        // dwCount becomes 2. List positions may therefore differ from the numbers in the value
        // names.
        DWORD kept = 0;
        for (DWORD i = 1; i <= count; ++i) {
            WCHAR name[32];
            wsprintfW(name, u"ISPageListData%u", i);
            BYTE* slot = entries + kept * UDU_PER_PAGE_ENTRY_SIZE;
            BYTE buffer[UDU_PER_PAGE_ENTRY_SIZE] = {};
            // The value names count from 1 without gaps, so the first one that cannot be read ends
            // the list. The entries before it are kept.
            if (!ReadValue(key, name, buffer, UDU_PER_PAGE_ENTRY_SIZE)) break;
            WORD mark = 0;
            // Copied rather than read through a pointer, because a byte buffer promises no
            // alignment for a WORD.
            std::memcpy(&mark, buffer + UDU_PER_PAGE_MARK_OFFSET, sizeof mark);
            if (filter && mark != 0) continue;
            std::memcpy(slot, buffer, UDU_PER_PAGE_ENTRY_SIZE);
            ++kept;
        }
        list->pEntries = entries;
        list->dwCount = kept;
    }
    ReadText(key, u"TabSettingData1", list->TabPaper1, sizeof list->TabPaper1);
    ReadText(key, u"TabSettingData2", list->TabPaper2, sizeof list->TabPaper2);
    RegCloseKey(key);
    return list;
}

void UduFreeInterSheetList(PerPageList* list) {
    if (!list) return;
    if (list->pEntries) GlobalFree(list->pEntries);
    GlobalFree(list);
}

namespace {

// Decimal digits after blanks and one sign, as _wtoi reads them.
LONG ParseNumber(const WCHAR* p, const WCHAR* end) {
    while (p < end && (*p == u' ' || *p == u'\t')) ++p;
    // A span without digits gives 0, and reading stops at the first character that is not a digit.
    bool negative = false;
    if (p < end && (*p == u'-' || *p == u'+')) negative = *p++ == u'-';
    long long value = 0;
    while (p < end && *p >= u'0' && *p <= u'9') {
        value = value * 10 + (*p++ - u'0');
        // Clamping after each digit keeps the next multiplication far inside the range of long
        // long, however many digits follow.
        if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    }
    return static_cast<LONG>(negative ? -value : value);
}

}  // namespace

// Page texts are comma-separated numbers or ranges. For "2,5-8" and page 6, the item "2" gives 2
// to 2 and misses, then "5-8" gives 5 to 8 and matches. To look for a further match, call again
// with first set to the found index plus 1. index is written only on success.
BOOL UduFindPerPageEntry(const PerPageList* list, DWORD first, LONG page, DWORD* index) {
    if (!list || !index || !list->pEntries) return FALSE;
    for (DWORD i = first; i < list->dwCount; ++i) {
        constexpr DWORD kChars = sizeof(ISPerPage::szPageNumber) / sizeof(WCHAR);
        // One character more than the field, so the text is terminated even when the stored field
        // is filled to its end.
        WCHAR text[kChars + 1] = {};
        std::memcpy(
            text, list->pEntries + static_cast<size_t>(i) * UDU_PER_PAGE_ENTRY_SIZE + offsetof(ISPerPage, szPageNumber),
            sizeof(ISPerPage::szPageNumber));
        const WCHAR* p = text;
        const WCHAR* end = text + WideLen(text, kChars);
        while (p < end) {
            const WCHAR* stop = p;
            while (stop < end && *stop != u',') ++stop;
            const WCHAR* dash = p;
            while (dash < stop && *dash != u'-') ++dash;
            // A single number is a range of one page. A missing number counts as 0, so "-3" covers
            // 0 to 3, while "5-" gives 5 to 0 and matches nothing, as does a reversed range such
            // as "8-5".
            LONG from = ParseNumber(p, dash), to = from;
            if (dash < stop) {
                const WCHAR* second = dash + 1;
                while (second < stop && *second != u'-') ++second;
                // This ends the whole search, not just this entry, so later entries are not tried.
                // Ranges to the left of the bad one have already been tested and could have
                // matched.
                if (second < stop) return FALSE;  // a third number
                to = ParseNumber(dash + 1, stop);
            }
            if (from <= page && page <= to) {
                *index = i;
                return TRUE;
            }
            // Steps over the comma, or lands on end after the last item, which ends the loop.
            p = stop < end ? stop + 1 : stop;
        }
    }
    return FALSE;
}
