// Form files and the per-user form lists. Form files and stored lists are outside input: every read
// is bounded by its buffer, and a path or name never runs past the field it is copied into.
#include "stores/form_files.h"

#include <cstring>

#include "base/printer_facts.h"
#include "framework/framework.h"
#include "model_data.h"
#include "proc_state.h"
#include "win/codepage.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/strings.h"
#include "win/user.h"
#include "texts/message_ids.h"

namespace {

// In UTF-16 units. Texts of this length are read with a limit of 520 bytes into buffers of 261
// units, so the NUL has its own place.
constexpr DWORD kPathUnits = 260;
// "Form%d" is read with a buffer of 1,040 bytes: a path of up to 519 units and its NUL.
constexpr DWORD kFormValueBytes = 1040;
constexpr DWORD kDevValueBytes = 520;
// More than any list the dialogs can build; a larger stored count is damage.
constexpr DWORD kCountMax = 10000;

// Stops at cap when no NUL comes first, so it can measure fixed fields that may be filled to their
// last unit.
size_t WideLength(const WCHAR* s, size_t cap) {
    size_t n = 0;
    while (n < cap && s[n]) ++n;
    return n;
}

// The key order is vendor, driver, printer, unlike the parameter order. Leading backslashes go, so
// vendor V, driver D and printer "\\srv\prn" give "Software\V\D\srv\prn". wnsprintfW returns a
// negative value when the text is cut, so a path that does not fit fails instead of naming another
// key.
bool UserKeyPath(LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName, WCHAR (&path)[1024]) {
    if (!vendor || !printerName || !driverName) return false;
    while (*printerName == u'\\') ++printerName;
    return wnsprintfW(path, 1024, u"Software\\%s\\%s\\%s", vendor, driverName, printerName) > 0;
}

// Creates the key when it is missing, so even opening a list to read it leaves a key behind. The
// caller owns the handle and must close it; null means that a name was missing or the registry
// refused.
HKEY CreateUserKey(LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName) {
    WCHAR path[1024];
    HKEY key = nullptr;
    if (!UserKeyPath(vendor, printerName, driverName, path) ||
        RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
        return nullptr;
    return key;
}

// The size must be exactly 4 bytes; the stored type is not compared. On failure *value keeps what
// it had, so callers set their own default.
bool ReadDword(HKEY key, const WCHAR* name, DWORD* value) {
    DWORD type = 0, v = 0, size = 4;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS || size != 4)
        return false;
    *value = v;
    return true;
}

bool WriteDword(HKEY key, const WCHAR* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) == ERROR_SUCCESS;
}

// Value names count from 1: the first entry is "Form1", and there is no "Form0".
void FormValueName(WCHAR (&name)[32], DWORD n) { wsprintfW(name, u"Form%d", static_cast<int>(n)); }

// A text value of at most `bytes` bytes, terminated whether or not it was stored with its NUL.
template <size_t N>
bool ReadText(HKEY key, const WCHAR* name, WCHAR (&out)[N], DWORD bytes) {
    static_assert(N * sizeof(WCHAR) > 0);
    std::memset(out, 0, sizeof out);
    // Keeps one unit back for the terminator, whatever limit the caller gives.
    if (bytes > (N - 1) * sizeof(WCHAR)) bytes = (N - 1) * sizeof(WCHAR);
    DWORD type = 0, size = bytes;
    // A value larger than the limit makes the query fail, so it is refused as a whole rather than
    // cut.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) != ERROR_SUCCESS) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    // The returned size is in bytes. Six bytes, "ab" with its NUL, put the terminator at index 3;
    // four bytes, stored without a NUL, put it at index 2.
    out[size / sizeof(WCHAR) < N ? size / sizeof(WCHAR) : N - 1] = 0;
    return true;
}

// The byte count includes the NUL, as REG_SZ expects.
bool WriteText(HKEY key, const WCHAR* name, const WCHAR* text) {
    const DWORD bytes = static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(WCHAR));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS;
}

// The form list's store: the user's key, or on Windows NT 4.0 the INI file.
bool OpenFormStore(FormStore* store, LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName) {
    // Callers pass a zeroed store. The registry branch sets nothing but hKey, and OpenFormList and
    // SaveFormList later look at bIni to tell the two kinds apart.
    if (FormStoreUsesIni()) return FormStoreOpenIni(store, printerName) != FALSE;
    return (store->hKey = CreateUserKey(vendor, printerName, driverName)) != nullptr;
}

bool StoreReadNumber(const FormStore* store, const WCHAR* name, DWORD* value) {
    return FormStoreReadNumber(store, name, value) != FALSE;
}

template <size_t N>
bool StoreReadText(const FormStore* store, const WCHAR* name, WCHAR (&out)[N], DWORD bytes) {
    // Two limits go down: N is the buffer's size in units, bytes is the most that may be read from
    // the store.
    return FormStoreReadText(store, name, out, static_cast<DWORD>(N), bytes) != FALSE;
}

bool IsUncPath(const WCHAR* p) { return p[0] == u'\\' && p[1] == u'\\'; }

// The folder of a path without its drive ("\dir\" of "C:\dir\f.zfo", "\\srv\share\" of a UNC path),
// with a trailing backslash.
void FolderWithoutDrive(const WCHAR* path, WCHAR (&out)[kPathUnits + 2]) {
    // The zero fill is also the terminator: at most 260 units are copied into 262.
    std::memset(out, 0, sizeof out);
    const WCHAR* start = path;
    if (path[0] && path[1] == u':') start = path + 2;
    // Cuts back to just after the last separator. "C:\dir\f.zfo" starts at "\dir\f.zfo", 10 units,
    // and is cut to 5, "\dir\". A bare file name gives an empty text.
    size_t cut = WideLength(start, kPathUnits);
    while (cut > 0 && start[cut - 1] != u'\\' && start[cut - 1] != u'/') --cut;
    std::memcpy(out, start, cut * sizeof(WCHAR));
}

// A folder text with a trailing backslash, the drive dropped as above.
void FolderText(const WCHAR* folder, WCHAR (&out)[kPathUnits + 2]) {
    std::memset(out, 0, sizeof out);
    const WCHAR* start = folder;
    if (folder[0] && folder[1] == u':') start = folder + 2;
    // One unit fewer than kPathUnits, so that the added backslash and the NUL still fit.
    // "D:\forms" becomes "\forms\", the same shape that FolderWithoutDrive gives, so the two
    // results can be compared.
    const size_t n = WideLength(start, kPathUnits - 1);
    std::memcpy(out, start, n * sizeof(WCHAR));
    if (n && out[n - 1] != u'\\') out[n] = u'\\';
}

// Entry and path text share one zeroed allocation: the text starts right after the structure, and
// a single LocalFree releases both. pszPath must therefore never be freed or replaced by itself.
// The zero fill ends the text and leaves both links null.
FormListEntry* MakeEntry(const WCHAR* path, const FormFileHeader& header, DWORD shared) {
    const size_t units = WideLength(path, kFormValueBytes / sizeof(WCHAR));
    auto* e = static_cast<FormListEntry*>(LocalAlloc(LPTR, sizeof(FormListEntry) + (units + 1) * sizeof(WCHAR)));
    if (!e) return nullptr;
    e->pszPath = reinterpret_cast<WCHAR*>(e + 1);
    std::memcpy(e->pszPath, path, units * sizeof(WCHAR));
    e->header = header;
    e->bShared = shared;
    return e;
}

// Works on either chain of a list; the caller passes the matching pair of ends. The entry's pNext
// must still be null, as MakeEntry leaves it.
void Append(FormListEntry*& first, FormListEntry*& last, FormListEntry* e) {
    e->pPrev = last;
    if (last)
        last->pNext = e;
    else
        first = e;
    last = e;
}

// The next link is read before the entry is freed. Both ends are reset, so the chain can be filled
// or freed again afterwards.
void FreeChain(FormListEntry*& first, FormListEntry*& last) {
    for (FormListEntry* e = first; e;) {
        FormListEntry* next = e->pNext;
        LocalFree(e);
        e = next;
    }
    first = last = nullptr;
}

}  // namespace

// The version decides how much is needed: 96 bytes for version 1, 224 for version 2. The header's
// own size field is not consulted. On failure the caller's header is left untouched.
BOOL ParseFormFileHeader(const BYTE* data, DWORD size, FormFileHeader* header) {
    if (!data || !header || size < kFormHeaderV1 || std::memcmp(data, "ZFO1", 4) != 0) return FALSE;
    WORD version = 0;
    // Copied bytewise, since the buffer need not be aligned for a WORD.
    std::memcpy(&version, data + 4, 2);
    if (version != 1 && version != 2) return FALSE;
    if (version == 2 && size < kFormHeaderV2) return FALSE;
    // Cleared first because a version 1 header fills just the first 96 bytes; the wide name behind
    // them must read as empty.
    std::memset(header, 0, sizeof *header);
    std::memcpy(header, data, version == 1 ? kFormHeaderV1 : kFormHeaderV2);
    return TRUE;
}

// Reads in two steps, because a version 1 file may be shorter than 224 bytes: the common 96 bytes
// first, then 128 more if the version asks for them. The checks themselves are left to
// ParseFormFileHeader.
BOOL ReadFormFileHeader(LPCWSTR path, FormFileHeader* header) {
    if (!path || !path[0] || !header) return FALSE;
    // Sharing for reading alone means that the open fails while another program has the file open
    // for writing.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    BYTE head[kFormHeaderV2] = {};
    DWORD got = 0, more = 0;
    BOOL ok = ReadFile(file, head, kFormHeaderV1, &got, nullptr) && got == kFormHeaderV1;
    WORD version = 0;
    // The buffer starts zeroed, so after a failed read this is still defined.
    std::memcpy(&version, head + 4, 2);
    if (ok && version == 2)
        ok = ReadFile(file, head + kFormHeaderV1, kFormHeaderV2 - kFormHeaderV1, &more, nullptr) &&
             more == kFormHeaderV2 - kFormHeaderV1;
    CloseHandle(file);
    // The size passed on is what was really read: 96 for version 1, 96 + 128 = 224 for version 2.
    return ok && ParseFormFileHeader(head, got + more, header);
}

void FormDisplayName(const FormFileHeader& header, WCHAR (&name)[65]) {
    std::memset(name, 0, sizeof name);
    // One byte longer than the field, which may hold 64 characters without a NUL.
    CHAR narrow[65] = {};
    std::memcpy(narrow, header.szName, 64);
    if (narrow[0]) {
        MultiByteToWideChar(CP_ACP, 0, narrow, -1, name, 64);
        name[64] = 0;
        return;
    }
    // The wide name is used when the ANSI name is empty. Its 64 units are copied and the last one
    // is overwritten with the NUL, so at most 63 are shown.
    std::memcpy(name, reinterpret_cast<const BYTE*>(&header) + offsetof(FormFileHeader, szWideName), 128);
    name[63] = 0;
}

// ---- The registered form list ---------------------------------------------------------------------

FormListEntry* AddFormListEntry(FormList* list, LPCWSTR path) {
    FormFileHeader header;
    if (!list || !path || !ReadFormFileHeader(path, &header)) return nullptr;
    FormListEntry* e = MakeEntry(path, header, 0);
    if (e) Append(list->pFirst, list->pLast, e);
    return e;
}

// For entries of the registered chain: the ends it moves are pFirst and pLast, not those of the
// shared chain. The entry is freed, so the caller's pointer is dead afterwards; the store changes
// at the next SaveFormList.
BOOL RemoveFormListEntry(FormList* list, FormListEntry* entry) {
    if (!list || !entry) return FALSE;
    if (entry->pPrev)
        entry->pPrev->pNext = entry->pNext;
    else
        list->pFirst = entry->pNext;
    if (entry->pNext)
        entry->pNext->pPrev = entry->pPrev;
    else
        list->pLast = entry->pPrev;
    LocalFree(entry);
    return TRUE;
}

// Returns a list that owns its open store; release it with CloseFormList. Null means that memory
// or the store failed, while a store without a usable count gives an empty list.
FormList* OpenFormList(LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName) {
    auto* list = static_cast<FormList*>(LocalAlloc(LPTR, sizeof(FormList)));
    if (!list) return nullptr;
    if (!OpenFormStore(list, vendor, printerName, driverName)) {
        LocalFree(list);
        return nullptr;
    }
    DWORD count = 0;
    if (!StoreReadNumber(list, u"FormCount", &count) || count > kCountMax) count = 0;
    for (DWORD n = 1; n <= count; ++n) {
        WCHAR name[32], path[kFormValueBytes / sizeof(WCHAR) + 1];
        FormValueName(name, n);
        // An unreadable number is skipped, not taken as the end, so later entries still load.
        if (!StoreReadText(list, name, path, list->bIni ? kPathUnits * sizeof(WCHAR) : kFormValueBytes)) continue;
        // Shared-folder entries come back only through the folder scan.
        if (!path[0] || IsUncPath(path)) continue;
        // The result is ignored on purpose of the loop: a form whose file no longer opens is left
        // out, and the next save then closes the gap in the numbering.
        AddFormListEntry(list, path);
    }
    return list;
}

// Writes shared forms first, then registered ones, under one running number. With 2 shared, 3
// registered and an old count of 7, Form1 and Form2 are shared, Form3 to Form5 registered,
// FormCount becomes 5, and Form6 and Form7 are deleted. CheckFormFile relies on this order.
BOOL SaveFormList(FormList* list) {
    if (!list || (!list->hKey && !list->bIni)) return FALSE;
    // The old count must be read before FormCount is overwritten; the clean-up at the end needs
    // it.
    DWORD old = 0;
    if (!StoreReadNumber(list, u"FormCount", &old) || old > kCountMax) old = 0;
    DWORD n = 0;
    bool sharedOk = true;
    for (const FormListEntry* e = list->pSharedFirst; e && sharedOk; e = e->pNext) {
        WCHAR name[32];
        // n grows after a successful write, so a number whose write failed is used again by the
        // first registered form.
        FormValueName(name, n + 1);
        if (FormStoreWriteText(list, name, e->pszPath))
            ++n;
        else
            sharedOk = false;
    }
    // The count of shared entries actually written keeps the registered entries' positions right.
    if (!FormStoreWriteNumber(list, u"SharedFormCount", n)) return FALSE;
    for (const FormListEntry* e = list->pFirst; e; e = e->pNext) {
        WCHAR name[32];
        FormValueName(name, ++n);
        if (!FormStoreWriteText(list, name, e->pszPath)) return FALSE;
    }
    if (!FormStoreWriteNumber(list, u"FormCount", n)) return FALSE;
    for (DWORD k = n + 1; k <= old; ++k) {
        WCHAR name[32];
        FormValueName(name, k);
        FormStoreDelete(list, name);
    }
    // A failed shared entry does not stop the registered forms from being saved, but the caller
    // still learns of it.
    return sharedOk ? TRUE : FALSE;
}

// Frees both chains and closes the store without saving. Pointers to the list's entries are
// invalid afterwards.
void CloseFormList(FormList* list) {
    if (!list) return;
    FreeChain(list->pFirst, list->pLast);
    FreeChain(list->pSharedFirst, list->pSharedLast);
    FormStoreClose(list);
    LocalFree(list);
}

DWORD ScanSharedFormFolder(FormList* list, LPCWSTR folder) {
    if (!list || !folder || !folder[0]) return 0;
    // Each scan replaces the shared chain, so pointers to earlier shared entries die here.
    FreeChain(list->pSharedFirst, list->pSharedLast);
    const size_t length = WideLength(folder, kPathUnits);
    // At most 251 units pass, which leaves room for the backslash and the search pattern.
    if (length >= kPathUnits - 8) return 0;
    WCHAR base[kPathUnits + 2] = {};
    std::memcpy(base, folder, length * sizeof(WCHAR));
    if (base[length - 1] != u'\\') base[length] = u'\\';
    WCHAR pattern[kPathUnits + 8];
    wsprintfW(pattern, u"%s*.ZFO", base);
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    DWORD made = 0;
    do {
        // In this do-while loop, continue goes on to FindNextFileW, so a skipped file does not end
        // the search.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        WCHAR path[2 * kPathUnits + 2];
        if (WideLength(base, kPathUnits + 2) + WideLength(found.cFileName, MAX_PATH) >= 2 * kPathUnits) continue;
        wsprintfW(path, u"%s%s", base, found.cFileName);
        bool registered = false;
        // A form that is already registered, compared without regard to case, does not appear a
        // second time as shared. The registered chain must therefore be loaded before the scan.
        for (const FormListEntry* e = list->pFirst; e && !registered; e = e->pNext)
            registered = lstrcmpiW(e->pszPath, path) == 0;
        FormFileHeader header;
        if (registered || !ReadFormFileHeader(path, &header)) continue;
        if (FormListEntry* e = MakeEntry(path, header, 1)) {
            Append(list->pSharedFirst, list->pSharedLast, e);
            ++made;
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return made;
}

// ---- The device overlay list ----------------------------------------------------------------------

namespace {

// An entry is identified by name and number together: the same name with another number is a
// different entry. Case is ignored, and a null list finds nothing.
DevOverlayListEntry* FindDev(DevOverlayList* list, const CHAR* name, LONG number) {
    for (DevOverlayListEntry* e = list ? list->pFirst : nullptr; e; e = e->pNext) {
        CHAR own[42] = {};
        std::memcpy(own, e->szFname, 41);
        if (e->dwSrcType == number && lstrcmpiA(own, name) == 0) return e;
    }
    return nullptr;
}

void Narrow(const WCHAR* text, CHAR* out, int bytes) {
    std::memset(out, 0, static_cast<size_t>(bytes));
    // Text that does not fit makes the conversion fail, and the result is then empty, not a cut
    // name.
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, out, bytes, nullptr, nullptr) <= 0)
        std::memset(out, 0, static_cast<size_t>(bytes));
    out[bytes - 1] = 0;
}

}  // namespace

void SplitDevOverlayValue(const WCHAR* value, WCHAR (&name)[260], WCHAR (&form)[260], LONG* number) {
    std::memset(name, 0, sizeof name);
    std::memset(form, 0, sizeof form);
    WCHAR third[260] = {};
    WCHAR* parts[3] = {name, form, third};
    int part = 0;
    size_t used = 0;
    for (const WCHAR* p = value; p && *p; ++p) {
        // Just the first two commas divide; later ones stay in the third part.
        if (*p == u',' && part < 2) {
            ++part;
            used = 0;
            continue;
        }
        // Characters beyond 259 are dropped, but the loop runs on to find the next comma.
        if (used < 259) parts[part][used++] = *p;
    }
    third[7] = 0;  // at most seven characters of the number
    const WCHAR first = third[0];
    const bool letter = (first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z');
    // "ovl,Form A,-12" gives "ovl", "Form A" and -12. A missing or empty third part gives 0, while
    // one that starts with a letter leaves *number as it came in. Seven characters at most keep n
    // far below overflow.
    if (!letter && number) {
        LONG n = 0;
        bool negative = false;
        size_t i = 0;
        while (third[i] == u' ') ++i;
        if (third[i] == u'-' || third[i] == u'+') negative = third[i++] == u'-';
        for (; third[i] >= u'0' && third[i] <= u'9'; ++i) n = n * 10 + (third[i] - u'0');
        *number = negative ? -n : n;
    }
}

// Null means a bad argument, a failed allocation or an entry with this name and number already
// present. The new entry has bInDriverList at 0, so SaveDevOverlayList passes over it until the
// caller sets that field.
DevOverlayListEntry* AddDevOverlayEntry(DevOverlayList* list, LPCSTR name, LONG number) {
    if (!list || !name || FindDev(list, name, number)) return nullptr;
    auto* e = static_cast<DevOverlayListEntry*>(LocalAlloc(LPTR, sizeof(DevOverlayListEntry)));
    if (!e) return nullptr;
    // Copies at most 40 characters and always ends them with a NUL.
    lstrcpynA(e->szFname, name, 41);
    e->dwSrcType = number;
    e->pPrev = list->pLast;
    if (list->pLast)
        list->pLast->pNext = e;
    else
        list->pFirst = e;
    list->pLast = e;
    return e;
}

DevOverlayListEntry* FindDevOverlayEntry(DevOverlayList* list, LPCSTR name, LONG number) {
    return name ? FindDev(list, name, number) : nullptr;
}

// Unlinks and frees the entry; the stored values stay as they are until SaveDevOverlayList.
BOOL RemoveDevOverlayEntry(DevOverlayList* list, DevOverlayListEntry* entry) {
    if (!list || !entry) return FALSE;
    if (entry->pPrev)
        entry->pPrev->pNext = entry->pNext;
    else
        list->pFirst = entry->pNext;
    if (entry->pNext)
        entry->pNext->pPrev = entry->pPrev;
    else
        list->pLast = entry->pPrev;
    LocalFree(entry);
    return TRUE;
}

DevOverlayList* OpenDevOverlayList(LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName) {
    auto* list = static_cast<DevOverlayList*>(LocalAlloc(LPTR, sizeof(DevOverlayList)));
    if (!list) return nullptr;
    // The key stays open for the list's whole life, since SaveDevOverlayList writes through it.
    list->hKey = CreateUserKey(vendor, printerName, driverName);
    if (!list->hKey) {
        LocalFree(list);
        return nullptr;
    }
    DWORD count = 0;
    if (!ReadDword(list->hKey, u"FormCount", &count) || count > kCountMax) count = 0;
    // Declared outside the loop so that a value whose third part starts with a letter takes over
    // the number of the one before.
    LONG number = 0;
    for (DWORD n = 1; n <= count; ++n) {
        WCHAR valueName[32], value[kDevValueBytes / sizeof(WCHAR) + 1];
        FormValueName(valueName, n);
        if (!ReadText(list->hKey, valueName, value, kDevValueBytes)) continue;
        WCHAR name[260], form[260];
        SplitDevOverlayValue(value, name, form, &number);
        CHAR narrow[41];
        Narrow(name, narrow, 41);
        // For a repeated name and number the first value wins; the later one gets null here and is
        // skipped.
        if (DevOverlayListEntry* e = AddDevOverlayEntry(list, narrow, number)) {
            e->bInDriverList = 1;
            Narrow(form, e->szFormName, 64);
        }
    }
    return list;
}

// Renumbers the entries marked bInDriverList from 1 without gaps and writes each as the three-part
// text that SplitDevOverlayValue reads. The old count is taken first, so that values left over
// from a longer list can be deleted.
BOOL SaveDevOverlayList(DevOverlayList* list) {
    if (!list || !list->hKey) return FALSE;
    DWORD old = 0;
    if (!ReadDword(list->hKey, u"FormCount", &old) || old > kCountMax) old = 0;
    DWORD n = 0;
    for (const DevOverlayListEntry* e = list->pFirst; e; e = e->pNext) {
        if (!e->bInDriverList) continue;
        // The longest text is 41 + 1 + 64 + 1 + 11 characters and a NUL, 119 bytes, so 160 are
        // enough. The two name copies are one byte longer than their fields to ensure a
        // terminator.
        CHAR fname[42] = {}, formName[65] = {}, text[160];
        std::memcpy(fname, e->szFname, 41);
        std::memcpy(formName, e->szFormName, 64);
        wsprintfA(text, "%s,%s,%d", fname, formName, static_cast<int>(e->dwSrcType));
        WCHAR wide[261] = {};
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 260);
        WCHAR name[32];
        FormValueName(name, ++n);
        if (!WriteText(list->hKey, name, wide)) return FALSE;
    }
    if (!WriteDword(list->hKey, u"FormCount", n)) return FALSE;
    for (DWORD k = n + 1; k <= old; ++k) {
        WCHAR name[32];
        FormValueName(name, k);
        RegDeleteValueW(list->hKey, name);
    }
    return TRUE;
}

// Does not save; frees the entries, then closes the key.
void CloseDevOverlayList(DevOverlayList* list) {
    if (!list) return;
    for (DevOverlayListEntry* e = list->pFirst; e;) {
        DevOverlayListEntry* next = e->pNext;
        LocalFree(e);
        e = next;
    }
    if (list->hKey) RegCloseKey(list->hKey);
    LocalFree(list);
}

// ---- The check before a job that prints a form ----------------------------------------------------

namespace {

// The path of "Form<pos + 1>" of the user's list; false when it cannot be read.
bool StoredFormPath(const FormStore* store, LONG pos, WCHAR (&path)[kPathUnits + 1]) {
    // Positions count from 0 and value names from 1, so position 0 reads "Form1". A negative
    // position means no form.
    if (pos < 0) return false;
    WCHAR name[32];
    FormValueName(name, static_cast<DWORD>(pos) + 1);
    return StoreReadText(store, name, path, kPathUnits * sizeof(WCHAR));
}

bool FormPasses(const FormStore* store, LONG pos, const DEVOPTION* dev) {
    WCHAR path[kPathUnits + 1];
    if (!StoredFormPath(store, pos, path)) return false;
    // Without the shared setting a readable path is enough; the file itself is not opened.
    if (!dev->nOverlayShared) return true;
    WCHAR sharedFolder[kPathUnits + 1] = {};
    std::memcpy(sharedFolder, dev->szOverlaySharedPath, sizeof dev->szOverlaySharedPath);
    sharedFolder[kPathUnits - 1] = 0;
    WCHAR a[kPathUnits + 2], b[kPathUnits + 2];
    // Both folders are compared without drive and case: "D:\forms\a.zfo" and the shared folder
    // "E:\Forms" count as the same folder, so the form's header must then be readable.
    FolderWithoutDrive(path, a);
    FolderText(sharedFolder, b);
    // A folder text under two units says too little to compare, so the form is then opened and
    // checked as well.
    const bool comparable = WideLength(a, kPathUnits) >= 2 && WideLength(b, kPathUnits) >= 2;
    // A form outside the shared folder is the user's own: it is not opened here.
    if (comparable && lstrcmpiW(a, b) != 0) return true;
    FormFileHeader header;
    return ReadFormFileHeader(path, &header) != FALSE;
}

// Shows the message and returns 0, so that CheckFormFile can return its result directly.
LONG Refuse() {
    MsgBoxById(GetActiveWindow(), MSG_CONFIRMATION, MSG_JOB_NOT_PRINTED, MSG_OVERLAY_FORM_UNUSABLE, MB_ICONINFORMATION,
               0, 0);
    return 0;
}

}  // namespace

// Returns 1 to let the job go on and 0 after the user has been told that it will not print. Models
// without the shared overlay setting, missing settings and jobs that print no overlay pass at
// once.
LONG WINAPI CheckFormFile(HANDLE printer, OEMDEV* o, DEVOPTION* dev) {
    const ModelData* m = ProcModel();
    if (!m || m->Overlay_Shared != 1) return 1;
    if (!o || !dev) return 1;
    // The model's dialog type decides which setting switches the overlay on; a type other than 1
    // or 2 prints none.
    const bool prints =
        (m->Overlay_DlgType == 1 && o->bOverlay) || (m->Overlay_DlgType == 2 && o->nOverlay_Switch_op == 2);
    if (!prints) return 1;
    WCHAR printerName[MAX_PATH], driver[MAX_PATH];
    if (!printer || !GetPrinterName(printer, printerName, MAX_PATH) || !GetDriverName(printer, driver)) return Refuse();
    FormStore store = {};
    if (!OpenFormStore(&store, ProcVendorKeyName(), printerName, driver)) return Refuse();
    const LONG first = o->nFormListPos, second = o->nFormListPos2p;
    // The second form is checked when it is enabled and differs from the first, so one form is not
    // opened twice.
    const bool two = o->bEnable2p && second != first;
    bool ok = true;
    if (!dev->nOverlayShared) {
        DWORD sharedCount = 0;
        if (!StoreReadNumber(&store, u"SharedFormCount", &sharedCount)) sharedCount = 0;
        // Capped so that a huge stored count does not turn negative as a LONG and let shared
        // positions through.
        const LONG head = sharedCount > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(sharedCount);
        // A shared form this printer does not reach, or none at all.
        if (first < head || (two && second < head)) ok = false;
    }
    ok = ok && FormPasses(&store, first, dev);
    if (ok && two) ok = FormPasses(&store, second, dev);
    // Closed before Refuse, so the store is not held open while the message box waits for the
    // user.
    FormStoreClose(&store);
    return ok ? 1 : Refuse();
}
