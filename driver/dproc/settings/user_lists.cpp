// Feature lookups over the installed options, the per-user registry key (through the calling thread's
// token, so that a spooler thread working for a user reaches that user's hive), the per-page lists
// stored under it, the device's custom paper table, the custom-size limits and classes, and small
// helpers. Whatever is read back from the registry or printer data is checked against its size first.
#include "per_page_records.h"
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "framework/page_param.h"
#include "settings/registry_change.h"
#include "device_options.h"
#include "framework/popup_context.h"
#include "base/custom_paper_limits.h"
#include "base/device_custom_paper_table.h"
#include "base/device_option_values.h"
#include "base/inter_sheet_lists.h"
#include "base/paper_sizes.h"
#include "base/popup_records.h"
#include "base/system_services.h"
#include "base/text_compare.h"
#include "base/user_registry_key.h"
#include "settings/device_option_info.h"
#include "model_data.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "win/codepage.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/shell.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/user.h"

namespace {

void* HeapZero(size_t bytes) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes); }
void HeapRelease(void* p) {
    if (p) HeapFree(GetProcessHeap(), 0, p);
}

// Creates the key when it is missing and opens it otherwise, so callers get a handle on a first
// run as well. Full access is asked for, so an account that may only read the key fails here even
// when it just wants to look.
LONG CreateKey(HKEY root, LPCWSTR path, HKEY* out) {
    return RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, out, nullptr);
}

// Succeeds only when the value has the expected type and fills the buffer exactly: a longer one
// fails in the query, a shorter one at the size test. The buffer may have been written on failure,
// so its content counts only after true.
bool QueryExact(HKEY key, LPCWSTR name, DWORD type, void* data, DWORD size) {
    DWORD gotType = 0, gotSize = size;
    return RegQueryValueExW(key, name, nullptr, &gotType, static_cast<LPBYTE>(data), &gotSize) == ERROR_SUCCESS &&
           gotType == type && gotSize == size;
}

CustomPaperData g_customPapers;  // built and stored on the property sheet's UI thread only

const BYTE kPopupTag[4] = {'P', 'P', 'O', 'P'};

// The fallback page parameter of a dialog without one: a page record whose lParam points at a
// zero-filled session.
SheetPage g_fallbackPage;
SheetSession* g_fallbackSession;

}  // namespace

// ---- feature lookups ----

const OptionItem* SelectedDeviceOptionValue(const DeviceOptionRow* table, const DEVOPTION* opt, LPCSTR option,
                                            bool ignoreCase) {
    // Finds the option's row by name, then takes the chosen value's index from the same position
    // in nOptionValue, so the row order of the table and DEVOPTION must agree. An empty name ends
    // the option table and each value list.
    if (!table || !opt || !option) return nullptr;
    for (LONG i = 0; table[i].szName[0]; ++i) {
        // A name may fill all 32 bytes with no terminator; the zeroed 33rd byte ends it for the
        // string compare.
        CHAR name[33] = {};
        std::memcpy(name, table[i].szName, 32);
        if (ignoreCase ? !SameTextNoCase(name, option) : std::strcmp(name, option) != 0) continue;
        // Only the first 64 options have a selected value in DEVOPTION.
        if (i >= DEVOPTION_OPTION_MAX || !table[i].pValues) return nullptr;
        const LONG index = opt->nOptionValue[i];
        // Walks up to the index instead of jumping to it, because only the empty end name tells
        // how long the list is. With two values and a stored index of 3, the walk meets the end at
        // v = 2 and the result is null; a negative index never enters the loop.
        for (LONG v = 0; v <= index && table[i].pValues[v].szName[0]; ++v)
            if (v == index) return &table[i].pValues[v];
        return nullptr;
    }
    return nullptr;
}

BOOL IsDevOptionValue(const DEVOPTION* opt, const DeviceOptionRow* table, LPCSTR option, LPCSTR value) {
    const OptionItem* selected = SelectedDeviceOptionValue(table, opt, option, false);
    if (!selected || !value) return FALSE;
    CHAR name[33] = {};
    std::memcpy(name, selected->szName, 32);
    return std::strcmp(name, value) == 0;
}

// ---- the per-user key ----

LONG FormatSidText(const void* pSid, WCHAR* buffer, DWORD* pcch) {
    // *pcch is the buffer's size in characters, terminator included. When it is too small, or
    // buffer is null, it receives the size needed and the result is ERROR_INSUFFICIENT_BUFFER; on
    // success it keeps its value.
    if (!pcch) return ERROR_INVALID_PARAMETER;
    if (!pSid || !IsValidSid(const_cast<void*>(pSid))) return ERROR_INVALID_SID;
    const auto* sid = static_cast<const SID*>(pSid);
    const BYTE* a = sid->IdentifierAuthority.Value;
    // Holds the longest valid SID: a prefix of at most 20 characters, then up to 15
    // sub-authorities of at most 11 characters each with their dash.
    WCHAR text[256];
    int n = wsprintfW(text, u"S-%u-", static_cast<UINT>(sid->Revision));
    // The authority is a 48-bit big-endian number, printed in decimal while its top two bytes are
    // zero and in hexadecimal otherwise. With revision 1, the bytes 0, 0, 0, 0, 0, 5 give S-1-5.
    if (a[0] || a[1])
        n += wsprintfW(text + n, u"0x%02X%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
    else
        n += wsprintfW(
            text + n, u"%lu",
            static_cast<ULONG>(a[2]) << 24 | static_cast<ULONG>(a[3]) << 16 | static_cast<ULONG>(a[4]) << 8 | a[5]);
    const DWORD* subs = reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(pSid) + 8);
    for (BYTE i = 0; i < sid->SubAuthorityCount; ++i) {
        DWORD sub;
        std::memcpy(&sub, subs + i, sizeof sub);
        n += wsprintfW(text + n, u"-%lu", sub);
    }
    const DWORD needed = static_cast<DWORD>(n) + 1;
    if (!buffer || *pcch < needed) {
        *pcch = needed;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(buffer, text, needed * sizeof(WCHAR));
    return ERROR_SUCCESS;
}

// Follows the size protocol of FormatSidText: a call with a null buffer returns the length in
// *pcch, a second one fills the buffer. The token needs TOKEN_QUERY access and stays open for the
// caller to close.
LONG GetTokenUserSidText(HANDLE hToken, WCHAR* buffer, DWORD* pcch) {
    if (!pcch) return ERROR_INVALID_PARAMETER;
    DWORD length = 0;
    // This query is meant to fail: only ERROR_INSUFFICIENT_BUFFER makes length usable, and any
    // other outcome ends the call.
    if (GetTokenInformation(hToken, TokenUser, nullptr, 0, &length) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return GetLastError() ? static_cast<LONG>(GetLastError()) : ERROR_INVALID_PARAMETER;
    auto* user = static_cast<TOKEN_USER*>(HeapZero(length));
    if (!user) return ERROR_NOT_ENOUGH_MEMORY;
    LONG rc = ERROR_SUCCESS;
    if (!GetTokenInformation(hToken, TokenUser, user, length, &length))
        rc = static_cast<LONG>(GetLastError());
    else if (!IsValidSid(user->User.Sid))
        rc = ERROR_INVALID_SID;
    if (rc != ERROR_SUCCESS) {
        HeapRelease(user);
        return rc;
    }
    // The system's converter when its library is there; the standard form built here otherwise. The
    // library is taken from the system folder only, never found by name in another folder.
    LPWSTR converted = nullptr;
    if (HMODULE advapi = LoadLibraryW(u"C:\\Windows\\System32\\ADVAPI32.DLL")) {
        using Convert = BOOL(WINAPI*)(PSID, LPWSTR*);
        if (auto convert = reinterpret_cast<Convert>(GetProcAddress(advapi, "ConvertSidToStringSidW")))
            if (!convert(user->User.Sid, &converted)) converted = nullptr;
        // The library can go before the text is used, because the converted string is a LocalAlloc
        // block of its own, released with LocalFree below.
        FreeLibrary(advapi);
    }
    if (converted) {
        const DWORD needed = static_cast<DWORD>(lstrlenW(converted)) + 1;
        if (!buffer || *pcch < needed) {
            *pcch = needed;
            rc = ERROR_INSUFFICIENT_BUFFER;
        } else {
            std::memcpy(buffer, converted, needed * sizeof(WCHAR));
        }
        LocalFree(converted);
    } else {
        rc = FormatSidText(user->User.Sid, buffer, pcch);
    }
    HeapRelease(user);
    return rc;
}

// Opens or creates subKey below HKEY_USERS, under the SID of the user the calling thread works
// for. Without a usable SID the key is made under HKEY_CURRENT_USER instead. *phKey is null until
// a key is open, and the caller closes it.
LONG OpenUserRegistryKey(LPCWSTR subKey, HKEY* phKey) {
    if (!phKey) return ERROR_INVALID_PARAMETER;
    *phKey = nullptr;
    const WCHAR* sub = subKey ? subKey : u"";
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token)) {
        token = nullptr;
        // Only a thread with no token of its own turns to the process token. After any other
        // failure the thread may be working for a different user than the process, so the process
        // token is not consulted.
        if (GetLastError() == ERROR_NO_TOKEN && !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            token = nullptr;
    }
    if (!token) return CreateKey(HKEY_CURRENT_USER, sub, phKey);
    DWORD cch = 0;
    WCHAR* sid = nullptr;
    LONG rc = GetTokenUserSidText(token, nullptr, &cch);
    if (rc == ERROR_INSUFFICIENT_BUFFER && (sid = static_cast<WCHAR*>(HeapZero(cch * sizeof(WCHAR)))) != nullptr)
        rc = GetTokenUserSidText(token, sid, &cch);
    CloseHandle(token);
    if (rc != ERROR_SUCCESS || !sid) {
        HeapRelease(sid);
        return CreateKey(HKEY_CURRENT_USER, sub, phKey);
    }
    const size_t sidLen = static_cast<size_t>(lstrlenW(sid)), subLen = static_cast<size_t>(lstrlenW(sub));
    // The two extra characters are the backslash and the terminator, which the zero-filled block
    // already supplies. With an empty subKey the path is the SID alone.
    auto* path = static_cast<WCHAR*>(HeapZero((sidLen + subLen + 2) * sizeof(WCHAR)));
    if (!path) {
        HeapRelease(sid);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    std::memcpy(path, sid, sidLen * sizeof(WCHAR));
    if (subLen) {
        path[sidLen] = u'\\';
        std::memcpy(path + sidLen + 1, sub, subLen * sizeof(WCHAR));
    }
    rc = CreateKey(HKEY_USERS, path, phKey);
    HeapRelease(path);
    HeapRelease(sid);
    return rc;
}

// Turns a printer name into text for a registry path. Leading backslashes go, so \\server\printer
// becomes server\printer, which spans two key levels. A name starting with CSR| becomes its server
// and the driver name found in the machine's registry. On failure out is empty.
LONG NormalizePrinterKeyName(LPCWSTR printerName, WCHAR (&out)[MAX_PATH]) {
    std::memset(out, 0, sizeof out);
    if (!printerName) return ERROR_INVALID_PARAMETER;
    while (*printerName == u'\\') ++printerName;
    static constexpr WCHAR kCsr[] = u"CSR|";
    if (std::memcmp(printerName, kCsr, 4 * sizeof(WCHAR)) == 0 && lstrlenW(printerName) >= 4) {
        const WCHAR* rest = printerName + 4;
        // The expected form is CSR|server\printer: the part before the first backslash is the
        // server, the part after it the printer's key name below that server. Without a backslash
        // the name is refused.
        const WCHAR* slash = rest;
        while (*slash && *slash != u'\\') ++slash;
        if (!*slash) return ERROR_INVALID_PARAMETER;
        WCHAR server[MAX_PATH] = {};
        const size_t serverLen = std::min<size_t>(static_cast<size_t>(slash - rest), MAX_PATH - 1);
        std::memcpy(server, rest, serverLen * sizeof(WCHAR));
        WCHAR path[1024];
        // wnsprintfW returns a negative number when the text does not fit, so a cut path is
        // refused rather than opened as a different key.
        if (wnsprintfW(path, 1024,
                       u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\Client Side Rendering "
                       u"Print Provider\\Servers\\%s\\Printers\\%s",
                       server, slash + 1) <= 0)
            return ERROR_INVALID_PARAMETER;
        HKEY key = nullptr;
        LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key);
        if (rc != ERROR_SUCCESS) return rc;
        // One character longer than the query may fill, and zeroed, so the text ends even when the
        // stored value has no terminator.
        WCHAR driver[MAX_PATH + 1] = {};
        DWORD type = 0, size = MAX_PATH * sizeof(WCHAR);
        rc = RegQueryValueExW(key, u"Printer Driver", nullptr, &type, reinterpret_cast<LPBYTE>(driver), &size);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) return rc;
        if (type != REG_SZ) return ERROR_INVALID_DATA;
        wnsprintfW(out, MAX_PATH, u"%s\\%s", server, driver);
        return ERROR_SUCCESS;
    }
    if (lstrlenW(printerName) >= MAX_PATH) return ERROR_INSUFFICIENT_BUFFER;
    lstrcpynW(out, printerName, MAX_PATH);
    return ERROR_SUCCESS;
}

// Gives the key of one list, numbered 1 to 10, or null. A missing key is created, so even reading
// a list that was never stored leaves a key behind. The caller closes the handle.
HKEY OpenInterSheetListKey(LPCWSTR printerName, LPCWSTR driverName, LONG list) {
    WCHAR printer[MAX_PATH];
    if (list < 1 || list > 10 || NormalizePrinterKeyName(printerName, printer) != ERROR_SUCCESS) return nullptr;
    WCHAR path[1024];
    if (wnsprintfW(path, 1024, u"Software\\%s\\%s\\%s\\InterSheetList%d", ProcVendorKeyName(),
                   driverName ? driverName : u"", printer, list) <= 0)
        return nullptr;
    HKEY key = nullptr;
    return OpenUserRegistryKey(path, &key) == ERROR_SUCCESS ? key : nullptr;
}

// ---- per-page lists ----

PerPageList* ReadInterSheetList(LPCWSTR printerName, LPCWSTR driverName, LONG list) {
    // The result is null only when memory runs out. A key that cannot be opened gives a zeroed
    // list, just as an empty key does, so callers cannot tell the two apart. The caller owns the
    // list and frees it with FreeInterSheetList.
    auto* head = static_cast<PerPageList*>(HeapZero(sizeof(PerPageList)));
    if (!head) return nullptr;
    const RegistryRead whole;
    HKEY key = OpenInterSheetListKey(printerName, driverName, list);
    if (!key) return head;
    WCHAR name[INTER_SHEET_NAME_CHARS] = {};
    DWORD type = 0, size = sizeof name;
    if (RegQueryValueExW(key, u"InterSheetListName", nullptr, &type, reinterpret_cast<LPBYTE>(name), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
        name[INTER_SHEET_NAME_CHARS - 1] = 0;
        std::memcpy(head->szName, name, sizeof name);
    }
    DWORD count = 0;
    if (!QueryExact(key, u"ISPageListNum", REG_DWORD, &count, sizeof count)) count = 0;
    // A count can name no more entries than the key holds values.
    DWORD values = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                         nullptr) != ERROR_SUCCESS)
        values = 0;
    // The count sets the size of the allocation below, so without this cap a damaged value could
    // ask for an enormous block.
    if (count > values) count = values;
    if (count > 0) {
        BYTE* entries = static_cast<BYTE*>(HeapZero(static_cast<size_t>(count) * PER_PAGE_ENTRY_SIZE));
        if (!entries) {
            RegCloseKey(key);
            HeapRelease(head);
            return nullptr;
        }
        DWORD read = 0;
        // Values are numbered from 1, entries from 0. The first missing or wrongly sized record
        // ends the list: with a count of 5 and ISPageListData3 absent, dwCount becomes 2 and the
        // later records are ignored.
        for (; read < count; ++read) {
            WCHAR valueName[32];
            wsprintfW(valueName, u"ISPageListData%u", read + 1);
            if (!QueryExact(key, valueName, REG_BINARY, entries + static_cast<size_t>(read) * PER_PAGE_ENTRY_SIZE,
                            PER_PAGE_ENTRY_SIZE))
                break;
        }
        head->dwCount = read;
        // Keeps dwCount and pEntries in agreement: when nothing was read, the block is freed and
        // the pointer stored is null.
        BYTE* kept = entries;
        if (read == 0) {
            HeapRelease(entries);
            kept = nullptr;
        }
        std::memcpy(&head->pEntries, &kept, sizeof kept);
    }
    // Read through a local buffer, so a value of the wrong size leaves the list's field zeroed
    // instead of partly filled.
    BYTE tab[TAB_PAPER_SET_SIZE];
    if (QueryExact(key, u"TabSettingData1", REG_BINARY, tab, sizeof tab)) std::memcpy(head->TabPaper1, tab, sizeof tab);
    if (QueryExact(key, u"TabSettingData2", REG_BINARY, tab, sizeof tab)) std::memcpy(head->TabPaper2, tab, sizeof tab);
    RegCloseKey(key);
    return head;
}

// The first failed write stops the later ones, and Keep is called only after every value was
// written. A count above zero with no entry block also fails.
BOOL WriteInterSheetList(LPCWSTR printerName, LPCWSTR driverName, LONG list, const PerPageList* p) {
    if (!p) return FALSE;
    // A list is stored whole or not at all; inside a larger change it is part of that one.
    RegistryChange change;
    HKEY key = OpenInterSheetListKey(printerName, driverName, list);
    if (!key) return FALSE;
    WCHAR name[INTER_SHEET_NAME_CHARS];
    std::memcpy(name, p->szName, sizeof name);
    name[INTER_SHEET_NAME_CHARS - 1] = 0;
    const DWORD count = p->dwCount;
    BYTE* entries;
    std::memcpy(&entries, &p->pEntries, sizeof entries);
    auto set = [&](LPCWSTR value, DWORD type, const void* data, DWORD size) {
        return RegSetValueExW(key, value, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    };
    bool ok =
        change.on && set(u"InterSheetListName", REG_SZ, name, static_cast<DWORD>(lstrlenW(name) + 1) * sizeof(WCHAR));
    for (DWORD i = 0; ok && i < count; ++i) {
        WCHAR valueName[32];
        wsprintfW(valueName, u"ISPageListData%u", i + 1);
        ok = entries &&
             set(valueName, REG_BINARY, entries + static_cast<size_t>(i) * PER_PAGE_ENTRY_SIZE, PER_PAGE_ENTRY_SIZE);
    }
    // The count limits what ReadInterSheetList loads: when a list shrinks from 5 entries to 3, the
    // values for 4 and 5 stay in the key but are not read.
    ok = ok && set(u"ISPageListNum", REG_DWORD, &count, sizeof count);
    ok = ok && set(u"TabSettingData1", REG_BINARY, p->TabPaper1, TAB_PAPER_SET_SIZE);
    ok = ok && set(u"TabSettingData2", REG_BINARY, p->TabPaper2, TAB_PAPER_SET_SIZE);
    RegCloseKey(key);
    return ok && change.Keep();
}

// Makes an independent list. The struct copy alone would leave both heads pointing at one entry
// block, which would then be freed twice. Returns null for a null list or when memory runs out.
PerPageList* CopyInterSheetList(const PerPageList* p) {
    if (!p) return nullptr;
    auto* copy = static_cast<PerPageList*>(HeapZero(sizeof(PerPageList)));
    if (!copy) return nullptr;
    std::memcpy(copy, p, sizeof *copy);
    BYTE* source;
    std::memcpy(&source, &p->pEntries, sizeof source);
    BYTE* entries = nullptr;
    if (p->dwCount && source) {
        entries = static_cast<BYTE*>(HeapZero(static_cast<size_t>(p->dwCount) * PER_PAGE_ENTRY_SIZE));
        if (!entries) {
            HeapRelease(copy);
            return nullptr;
        }
        std::memcpy(entries, source, static_cast<size_t>(p->dwCount) * PER_PAGE_ENTRY_SIZE);
    }
    // Replaces the source's pointer, which the struct copy brought along, even when the new one is
    // null.
    std::memcpy(&copy->pEntries, &entries, sizeof entries);
    return copy;
}

// The entries go first, because their pointer is kept in the head. Both blocks must come from the
// process heap.
void FreeInterSheetList(PerPageList* p) {
    if (!p) return;
    BYTE* entries;
    std::memcpy(&entries, &p->pEntries, sizeof entries);
    HeapRelease(entries);
    HeapRelease(p);
}

// Takes an index from 0 and moves the later entries down; the block keeps its size. With 4
// entries, deleting index 1 moves two of them. An index past the end changes nothing.
void DeleteInterSheetEntry(PerPageList* p, DWORD index) {
    if (!p || index >= p->dwCount) return;
    BYTE* entries;
    std::memcpy(&entries, &p->pEntries, sizeof entries);
    if (!entries) return;
    std::memmove(entries + static_cast<size_t>(index) * PER_PAGE_ENTRY_SIZE,
                 entries + static_cast<size_t>(index + 1) * PER_PAGE_ENTRY_SIZE,
                 static_cast<size_t>(p->dwCount - index - 1) * PER_PAGE_ENTRY_SIZE);
    p->dwCount = p->dwCount - 1;
}

// Stops at the first entry whose 32-bit field at PER_PAGE_TAB_PAPER_OFFSET is not zero. The field
// is copied out, so it needs no LONG alignment.
BOOL InterSheetListUsesTabPaper(const PerPageList* p) {
    if (!p) return FALSE;
    BYTE* entries;
    std::memcpy(&entries, &p->pEntries, sizeof entries);
    for (DWORD i = 0; entries && i < p->dwCount; ++i) {
        LONG flag;
        std::memcpy(&flag, entries + static_cast<size_t>(i) * PER_PAGE_ENTRY_SIZE + PER_PAGE_TAB_PAPER_OFFSET,
                    sizeof flag);
        if (flag) return TRUE;
    }
    return FALSE;
}

// Both parts are tested because CopyInterSheetList keeps the count of a list whose entry pointer
// is null.
BOOL HasInterSheetEntries(const PerPageList* p) {
    if (!p) return FALSE;
    BYTE* entries;
    std::memcpy(&entries, &p->pEntries, sizeof entries);
    return entries && p->dwCount > 0;
}

// ---- the device's custom paper table ----

const CustomPaperData* CustomPaperTable() { return &g_customPapers; }

void SetCustomPaperTable(const CustomPaperData* table) {
    if (table) g_customPapers = *table;
}

// items must hold CUSTOM_PAPER_DATA_ENTRIES elements. The old table is cleared first, so null
// items or a lack of memory leave it empty. That also clears the form slots, so
// LinkCustomPaperName has to be called after this, not before.
void BuildCustomPaperData(const DeviceCustomPaperItem* items) {
    std::memset(&g_customPapers, 0, sizeof g_customPapers);
    if (!items) return;
    std::vector<const DeviceCustomPaperItem*> chosen;
    try {
        for (int i = 0; i < CUSTOM_PAPER_DATA_ENTRIES; ++i) {
            if (!items[i].szName[0]) continue;
            bool sameOrder = false;
            // Of several items with the same nOrder, only the first in the array is taken.
            for (const auto* c : chosen) sameOrder = sameOrder || c->nOrder == items[i].nOrder;
            if (!sameOrder) chosen.push_back(&items[i]);
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    std::stable_sort(chosen.begin(), chosen.end(), [](const auto* a, const auto* b) { return a->nOrder < b->nOrder; });
    for (const DeviceCustomPaperItem* item : chosen) {
        // Names longer than the table's 51 characters are cut.
        CHAR name[52] = {};
        for (size_t i = 0; i < 51 && i < sizeof item->szName && item->szName[i]; ++i) name[i] = item->szName[i];
        // Names are compared after cutting, so two that differ only past the 51st character count
        // as one, and the item with the lower nOrder stays.
        bool present = false;
        for (DWORD i = 0; i < g_customPapers.dwCount; ++i)
            present = present || std::strncmp(g_customPapers.Entries[i].szName, name, 52) == 0;
        if (present || g_customPapers.dwCount >= CUSTOM_PAPER_DATA_ENTRIES) continue;
        CustomPaperDataEntry& e = g_customPapers.Entries[g_customPapers.dwCount];
        e.dwInUse = 1;
        std::memcpy(e.szName, name, sizeof name);
        e.nSecond = item->nSecond;
        e.nFirst = item->nFirst;
        // Codes follow the table position without gaps, since a skipped name uses none: the third
        // entry kept gets PAPER_CODE_DEVICE_FIRST + 2.
        e.wCode = static_cast<WORD>(PAPER_CODE_DEVICE_FIRST + g_customPapers.dwCount);
        g_customPapers.dwCount = g_customPapers.dwCount + 1;
        g_customPapers.dwCount2 = g_customPapers.dwCount;
    }
}

// Puts a form number into the first free slot of the entry with that name. A slot of 0 is free, so
// form 0 cannot be stored, and an empty name is refused because it would match unused entries.
// FALSE also means that no slot was free.
BOOL LinkCustomPaperName(DWORD form, LPCSTR name) {
    if (form < 1 || form > 20 || !name || !name[0]) return FALSE;
    for (CustomPaperDataEntry& e : g_customPapers.Entries) {
        if (std::strncmp(e.szName, name, sizeof e.szName) != 0) continue;
        for (DWORD& slot : e.dwForms)
            if (slot == 0) {
                slot = form;
                return TRUE;
            }
    }
    return FALSE;
}

BOOL SaveCustomPaperData(HANDLE h) {
    WCHAR name[] = u"M-CustomPaperData";
    return h && SetPrinterDataW(h, name, REG_BINARY, reinterpret_cast<LPBYTE>(&g_customPapers),
                                sizeof g_customPapers) == ERROR_SUCCESS;
}

// Returns 0 when the value was read and -1 otherwise. buffer must hold CUSTOM_PAPER_DATA_SIZE
// bytes; it is zeroed on failure, so a caller that ignores the result sees an empty table.
LONG ReadCustomPaperData(HANDLE h, BYTE* buffer) {
    if (!buffer) return -1;
    // All of it, not only the head: a shorter stored value leaves no stale bytes behind its end.
    std::memset(buffer, 0, CUSTOM_PAPER_DATA_SIZE);
    if (!h) return -1;
    DWORD type = 0, needed = 0;
    WCHAR name[] = u"M-CustomPaperData";
    if (GetPrinterDataW(h, name, &type, buffer, CUSTOM_PAPER_DATA_SIZE, &needed) != ERROR_SUCCESS) {
        std::memset(buffer, 0, CUSTOM_PAPER_DATA_SIZE);
        return -1;
    }
    return 0;
}

// ---- other services ----

const void* CheckPPOPRecord(const void* p) {
    // The head is copied, so p needs no alignment, but its bytes up to the end of nPointers must
    // be readable. A record passes with the PPOP tag, version 1 and a pointer count other than
    // zero.
    if (!p) return nullptr;
    // The pointer count sits after the work-area pointer, where the build's pointer size puts it.
    PopupContext head;
    std::memcpy(&head, p, offsetof(PopupContext, nPointers) + sizeof head.nPointers);
    return std::memcmp(&head.dwTag, kPopupTag, 4) == 0 && head.dwVersion == 1 && head.nPointers != 0 ? p : nullptr;
}

namespace {

// The overall user-size limits narrowed to the ranges in use (values copied out of the packed record).
void UserSizeLimits(const ModelData* m, bool withLarge, LONG mins[2], LONG maxs[2]) {
    mins[0] = mins[1] = maxs[0] = maxs[1] = 0;
    if (!m) return;
    LONG lo[2] = {m->UserPaper_Width_Min, m->UserPaper_Length_Min};
    LONG hi[2] = {m->UserPaper_Width_Max, m->UserPaper_Length_Max};
    // Grows the limits to a box around both ranges, so they can admit sizes that lie in neither;
    // ClassifyCustomPaperSize makes the exact test.
    auto widen = [&](LONG loW, LONG loL, LONG hiW, LONG hiL) {
        lo[0] = std::min(lo[0], loW);
        lo[1] = std::min(lo[1], loL);
        hi[0] = std::max(hi[0], hiW);
        hi[1] = std::max(hi[1], hiL);
    };
    if (m->UseLongLengthPaper)
        widen(m->UserLongLengthPaper_Width_Min, m->UserLongLengthPaper_Length_Min, m->UserLongLengthPaper_Width_Max,
              m->UserLongLengthPaper_Length_Max);
    if (withLarge && m->UseLargeCustomPaper)
        widen(m->UserLargePaper_Width_Min, m->UserLargePaper_Length_Min, m->UserLargePaper_Width_Max,
              m->UserLargePaper_Length_Max);
    // Copied into locals because std::min and std::max take references, which cannot be bound to
    // fields of a packed record.
    const LONG minW = m->UserPaper_MinWidth, minL = m->UserPaper_MinLength;
    const LONG maxW = m->UserPaper_MaxWidth, maxL = m->UserPaper_MaxLength;
    // The overall bounds win over the ranges: widths of 100 to 320 after widening, with overall
    // bounds of 98 and 311, give 100 to 311.
    mins[0] = std::max(minW, lo[0]);
    mins[1] = std::max(minL, lo[1]);
    maxs[0] = std::min(maxW, hi[0]);
    maxs[1] = std::min(maxL, hi[1]);
}

}  // namespace

// Leaves the large-paper range out even when the model uses it; GetPaperSizeLimits2 includes it.
// Each output pointer may be null, and a null model gives zeros.
void GetPaperSizeLimits(const ModelData* m, LONG* minW, LONG* minL, LONG* maxW, LONG* maxL) {
    LONG mins[2], maxs[2];
    UserSizeLimits(m, false, mins, maxs);
    if (minW) *minW = mins[0];
    if (minL) *minL = mins[1];
    if (maxW) *maxW = maxs[0];
    if (maxL) *maxL = maxs[1];
}

// mins and maxs each need room for two values, width first and then length, and may not be null.
void GetPaperSizeLimits2(const ModelData* m, LONG* mins, LONG* maxs) { UserSizeLimits(m, true, mins, maxs); }

// Returns 1 for the normal user range, 2 for long-length, 3 for large, and 0 for no range or a
// size outside the overall bounds. Limits are inclusive. Long-length wins over the other two, and
// normal over large.
LONG ClassifyCustomPaperSize(const ModelData* m, LONG w, LONG l) {
    if (!m) return 0;
    auto in = [](LONG v, LONG lo, LONG hi) { return v >= lo && v <= hi; };
    if (!in(w, m->UserPaper_MinWidth, m->UserPaper_MaxWidth) || !in(l, m->UserPaper_MinLength, m->UserPaper_MaxLength))
        return 0;
    const bool user = in(w, m->UserPaper_Width_Min, m->UserPaper_Width_Max) &&
                      in(l, m->UserPaper_Length_Min, m->UserPaper_Length_Max);
    const bool longLength = m->UseLongLengthPaper &&
                            in(w, m->UserLongLengthPaper_Width_Min, m->UserLongLengthPaper_Width_Max) &&
                            in(l, m->UserLongLengthPaper_Length_Min, m->UserLongLengthPaper_Length_Max);
    // Large counts only outside the normal range. If normal widths end at 300 and large ones run
    // from 280 to 330, a width of 290 gives 1 and 310 gives 3, provided the length fits both
    // ranges and the size is not long-length.
    if (m->UseLargeCustomPaper && !user && in(w, m->UserLargePaper_Width_Min, m->UserLargePaper_Width_Max) &&
        in(l, m->UserLargePaper_Length_Min, m->UserLargePaper_Length_Max))
        return longLength ? 2 : 3;
    return longLength ? 2 : user ? 1 : 0;
}

// Gives the page kept in the dialog's DWLP_USER, or else one fallback shared by all dialogs
// without a page. The fallback is cleared on each call that needs it, so nothing written to it
// lasts beyond the next such call.
SheetPage* GetPageContext(HWND hDlg) {
    const LONG_PTR param = GetWindowLongPtrW(hDlg, DWLP_USER);
    if (param) return PageOf(param);
    if (!g_fallbackSession) {
        g_fallbackSession = static_cast<SheetSession*>(HeapZero(sizeof(SheetSession)));
        if (!g_fallbackSession) return nullptr;
    }
    std::memset(g_fallbackSession, 0, sizeof(SheetSession));
    g_fallbackPage = {};
    g_fallbackPage.pSession = g_fallbackSession;
    return &g_fallbackPage;
}

// Goes through UTF-16 and reads the source as code page 1252, whatever the system's own ANSI code
// page is.
BOOL ConvertAnsiToUtf8(DWORD sourceLength, CHAR* out, DWORD cbOut, const CHAR* source) {
    if (!out || cbOut == 0 || !source) return FALSE;
    const int wide = MultiByteToWideChar(1252, 0, source, static_cast<int>(sourceLength), nullptr, 0);
    if (wide <= 0) return TRUE;
    auto* text = static_cast<WCHAR*>(HeapZero(static_cast<size_t>(wide) * sizeof(WCHAR)));
    if (!text) return FALSE;
    MultiByteToWideChar(1252, 0, source, static_cast<int>(sourceLength), text, wide);
    // A text that does not fit whole is not cut: the output stays empty.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, wide, out, static_cast<int>(cbOut - 1), nullptr, nullptr);
    HeapRelease(text);
    if (n <= 0) {
        out[0] = 0;
        return FALSE;
    }
    out[n] = 0;
    return TRUE;
}

// ShellExecuteW reports success by a value above 32; its handle-typed result is only a number to
// compare.
BOOL ShellOpen(HWND hWnd, LPCWSTR file) {
    const auto result =
        reinterpret_cast<ULONG_PTR>(ShellExecuteW(hWnd, u"open", file, nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

void ApplyDeviceOptionInfo(SheetPage*, DEVOPTION*) {}
void SaveFreeMemory(SheetPage*) {}
