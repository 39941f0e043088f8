// Per-user registry and printer information.
#include "user_registry.h"

#include "rdr_pdev.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "win/errors.h"
#include "win/files.h"
#include "win/memory.h"
#include "win/modules.h"
#include "win/security.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "per_page_records.h"

namespace {

// Reaches the registry data of the user a job runs for and the spooler's facts about a printer.
// User keys are opened by the SID of the calling thread's token, and printer names are brought to
// one form before they become part of a key path. The inter-sheet list uses both steps, and its
// reader hands out memory that only the matching free function can release. Token and spooler
// reads ask for the size first, then allocate and read again. The watermark functions work purely
// on the arrays they are given.
std::u16string Ascii(const char* text) {
    std::u16string out;
    for (; *text; ++text) out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return out;
}

// The text needs no terminator within max characters; the result is then max itself.
size_t WideLen(const WCHAR* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n] != 0) ++n;
    return n;
}

// Builds the standard text form: authority first, then each sub-authority after a hyphen.
// Authority 5 with sub-authorities 32 and 544 gives S-1-5-32-544.
LONG FormatSid(PSID sid, std::u16string& text) {
    if (!IsValidSid(sid)) return ERROR_INVALID_SID;
    const SID_IDENTIFIER_AUTHORITY* a = GetSidIdentifierAuthority(sid);
    char part[64];
    std::string s = "S-1-";
    // The authority is a 48-bit big-endian number. It is written in decimal while its top two
    // bytes are zero, and as twelve hex digits otherwise.
    if (a->Value[0] != 0 || a->Value[1] != 0) {
        std::snprintf(part, sizeof part, "0x%02hx%02hx%02hx%02hx%02hx%02hx", a->Value[0], a->Value[1], a->Value[2],
                      a->Value[3], a->Value[4], a->Value[5]);
    } else {
        unsigned long low =
            (static_cast<unsigned long>(a->Value[2]) << 24) | (a->Value[3] << 16) | (a->Value[4] << 8) | a->Value[5];
        std::snprintf(part, sizeof part, "%lu", low);
    }
    s += part;
    UCHAR count = *GetSidSubAuthorityCount(sid);
    for (UCHAR i = 0; i < count; ++i) {
        std::snprintf(part, sizeof part, "-%lu", static_cast<unsigned long>(*GetSidSubAuthority(sid, i)));
        s += part;
    }
    text = Ascii(s.c_str());
    return ERROR_SUCCESS;
}

}  // namespace

// Sizes are in characters and include the terminator. A call with a null out, or with too little
// room, sets *size to the need and returns ERROR_INSUFFICIENT_BUFFER; S-1-5-18 needs 9.
LONG Rdr_GetUserSidText(HANDLE token, LPWSTR out, DWORD* size) {
    if (size == nullptr) return ERROR_INVALID_PARAMETER;
    DWORD length = 0;
    // Expected to fail; it is made only for the length, and a length too short for a TOKEN_USER
    // means that the token could not be queried.
    GetTokenInformation(token, TokenUser, nullptr, 0, &length);
    if (length < sizeof(TOKEN_USER)) return ERROR_INVALID_PARAMETER;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[length]);
    if (!buffer) return ERROR_NOT_ENOUGH_MEMORY;
    if (!GetTokenInformation(token, TokenUser, buffer.get(), length, &length)) return static_cast<LONG>(GetLastError());
    // Points into buffer, which must therefore stay alive until the text has been made.
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid;
    std::u16string text;
    LPWSTR converted = nullptr;
    // The system's converter, bound for the call; the standard form built here when it is missing.
    // (The platform has no system folder query; the loader resolves the system library by its name.)
    if (HMODULE advapi = LoadLibraryW(u"ADVAPI32.DLL")) {
        using Convert = BOOL(WINAPI*)(PSID, LPWSTR*);
        if (auto convert = reinterpret_cast<Convert>(GetProcAddress(advapi, "ConvertSidToStringSidW")))
            if (!convert(sid, &converted)) converted = nullptr;
        FreeLibrary(advapi);
    }
    // The converted text is a LocalAlloc block, so it outlives the library unloaded above and has
    // to be released with LocalFree.
    if (converted != nullptr) {
        text.assign(converted, WideLen(converted, 256));
        LocalFree(converted);
    } else if (LONG rc = FormatSid(sid, text); rc != ERROR_SUCCESS) {
        return rc;
    }
    DWORD needed = static_cast<DWORD>(text.size()) + 1;
    if (out == nullptr || *size < needed) {
        *size = needed;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(out, text.c_str(), needed * sizeof(WCHAR));
    *size = needed;
    return ERROR_SUCCESS;
}

// Opens the key under HKEY_USERS and the SID of the effective user, because HKEY_CURRENT_USER can
// stand for the process's user while the thread impersonates another. When no token or SID text
// can be had, it falls back to HKEY_CURRENT_USER. On success the caller closes the key.
LONG Rdr_OpenUserRegistryKey(DWORD, BOOL create, LPCWSTR subKey, HKEY* key) {
    if (key == nullptr) return ERROR_INVALID_PARAMETER;
    *key = nullptr;
    std::u16string sub = subKey ? std::u16string(subKey) : std::u16string();
    HKEY root = HKEY_CURRENT_USER;
    std::u16string path = sub;
    HANDLE token = nullptr;
    // TRUE makes the access check run against the process, so the open does not depend on what the
    // impersonated user may do.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
        token = nullptr;
        // The process token is right only when the thread has none; after any other failure it
        // could name a different user, so it is not tried.
        if (GetLastError() == ERROR_NO_TOKEN && !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            token = nullptr;
    }
    if (token != nullptr) {
        DWORD size = 0;
        if (Rdr_GetUserSidText(token, nullptr, &size) == ERROR_INSUFFICIENT_BUFFER && size > 0 && size < 512) {
            std::u16string sid(size, u'\0');
            if (Rdr_GetUserSidText(token, sid.data(), &size) == ERROR_SUCCESS) {
                // Drops the counted terminator. Left in, it would end path.c_str() right after the
                // SID, and the sub key would be lost.
                sid.resize(size - 1);
                root = HKEY_USERS;
                path = sub.empty() ? sid : sid + u"\\" + sub;
            }
        }
        CloseHandle(token);
    }
    if (create)
        return RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key,
                               nullptr);
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, key);
}

// Gives a printer name the form used in key paths, without leading backslashes. With server PC1,
// Laser becomes PC1\Laser, while \\PC1\Laser only loses its leading backslashes. A name starting
// with CSR| is looked up in the registry instead. On failure out is not written.
LONG Rdr_QualifyPrinterName(LPCWSTR printer, LPCWSTR server, LPWSTR out, DWORD capacity) {
    if (printer == nullptr || out == nullptr || capacity == 0) return ERROR_INVALID_PARAMETER;
    while (*printer == u'\\') ++printer;
    std::u16string name(printer);
    std::u16string result;
    if (name.compare(0, 4, u"CSR|") == 0) {
        // The host lies between the four-character prefix and the first backslash, and the rest is
        // the queue; without a backslash there is no queue to look up.
        size_t slash = name.find(u'\\', 4);
        if (slash == std::u16string::npos) return ERROR_INVALID_PARAMETER;
        std::u16string host = name.substr(4, slash - 4), queue = name.substr(slash + 1);
        std::u16string keyPath =
            u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\"
            u"Client Side Rendering Print Provider\\Servers\\" +
            host + u"\\Printers\\" + queue;
        HKEY key = nullptr;
        LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key);
        if (rc != ERROR_SUCCESS) return rc;
        WCHAR value[MAX_PATH] = {};
        // One character is held back from the query, so the zeroed array keeps a terminator even
        // if the stored text has none.
        DWORD type = 0, bytes = sizeof value - sizeof(WCHAR);
        rc = RegQueryValueExW(key, u"Printer Driver", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) return rc;
        result = host + u"\\" + std::u16string(value, WideLen(value, MAX_PATH));
    } else if (server == nullptr || server[0] == 0 ||
               (name.compare(0, std::u16string(server).size(), server) == 0 &&
                name.size() > std::u16string(server).size() && name[std::u16string(server).size()] == u'\\')) {
        result = name;
    } else {
        result = std::u16string(server) + u"\\" + name;
    }
    if (result.size() + 1 > capacity) return ERROR_INSUFFICIENT_BUFFER;
    std::memcpy(out, result.c_str(), (result.size() + 1) * sizeof(WCHAR));
    return ERROR_SUCCESS;
}

LONG Rdr_QualifyPrinterNameForJob(LPCWSTR printer, LPCWSTR machine, LPWSTR out, DWORD capacity) {
    WCHAR computer[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    const WCHAR* server = nullptr;
    // The name is qualified with this computer's own name, and only when the job came from a
    // different machine. GetComputerNameW returns no leading backslashes, so machine must have
    // none either, which is how Rdr_JobMachineName delivers it.
    if (machine != nullptr && machine[0] != 0 && GetComputerNameW(computer, &size) &&
        std::u16string(machine) != std::u16string(computer))
        server = computer;
    return Rdr_QualifyPrinterName(printer, server, out, capacity);
}

BOOL Rdr_JobMachineName(HANDLE hPrinter, DWORD jobId, WCHAR (&machine)[MAX_PATH]) {
    std::memset(machine, 0, sizeof machine);
    DWORD need = 0;
    GetJobW(hPrinter, jobId, 1, nullptr, 0, &need);
    if (need < sizeof(JOB_INFO_1W)) return FALSE;
    std::unique_ptr<BYTE[]> job(new (std::nothrow) BYTE[need]);
    if (!job || !GetJobW(hPrinter, jobId, 1, job.get(), need, &need)) return FALSE;
    LPCWSTR name = reinterpret_cast<const JOB_INFO_1W*>(job.get())->pMachineName;
    while (name && *name == u'\\') ++name;
    // Copies at most 259 characters, so the last element keeps the zero set at the start.
    for (DWORD i = 0; name && name[i] && i + 1 < MAX_PATH; ++i) machine[i] = name[i];
    return machine[0] != 0;
}

// Copies one item of the printer's level 2 record into the buffer. The buffer is cleared first, so
// it is all zeros when the read fails or the item is unknown, and a short item is followed by
// zeros.
BOOL Rdr_ReadPrinterInfoItem(HANDLE hPrinter, void* buffer, DWORD size, DWORD item) {
    if (buffer == nullptr || size == 0) return FALSE;
    std::memset(buffer, 0, size);
    DWORD need = 0;
    GetPrinterW(hPrinter, 2, nullptr, 0, &need);
    if (need < sizeof(PRINTER_INFO_2W)) return FALSE;
    std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[need]);
    if (!info || !GetPrinterW(hPrinter, 2, info.get(), need, &need)) return FALSE;
    const PRINTER_INFO_2W* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.get());
    auto text = [&](LPCWSTR value) -> BOOL {
        if (value == nullptr) return FALSE;
        DWORD room = size / sizeof(WCHAR);
        if (room == 0) return FALSE;
        // A longer text is cut to leave room for one zero character, which the clearing above
        // supplied: a 64-byte buffer takes at most 31 characters.
        size_t n = WideLen(value, room - 1);
        std::memcpy(buffer, value, n * sizeof(WCHAR));
        return TRUE;
    };
    switch (item) {
        case 0:
        case 11: return text(p->pDriverName);
        case 4: return text(p->pPrintProcessor);
        case 12: return text(p->pPortName);
        case 14: return text(p->pPrinterName);
        case 13:
            if (size < sizeof(DWORD)) return FALSE;
            std::memcpy(buffer, &p->Attributes, sizeof(DWORD));
            return TRUE;
        case 10: {
            if (p->pDevMode == nullptr) return FALSE;
            const BYTE* start = reinterpret_cast<const BYTE*>(p->pDevMode);
            const BYTE* end = info.get() + need;
            // The DEVMODE has to lie inside the block the spooler filled, with its whole public
            // part, before its size fields are read.
            if (start < info.get() || start + sizeof(DEVMODEW) > end) return FALSE;
            // The length is what the DEVMODE declares, limited by the caller's buffer and then by
            // the end of the block, so an overlarge dmDriverExtra cannot carry the copy past
            // either.
            DWORD bytes = static_cast<DWORD>(p->pDevMode->dmSize) + p->pDevMode->dmDriverExtra;
            if (bytes > size) bytes = size;
            if (bytes > static_cast<DWORD>(end - start)) bytes = static_cast<DWORD>(end - start);
            std::memcpy(buffer, start, bytes);
            return TRUE;
        }
        default: return FALSE;
    }
}

// Returns whatever item is asked for, not just the DEVMODE, which is item 10.
BOOL Rdr_ReadPrinterDevMode(HANDLE hPrinter, void*, void* buffer, DWORD size, DWORD item) {
    return Rdr_ReadPrinterInfoItem(hPrinter, buffer, size, item);
}

namespace {

// The name of a spooler record read with its size asked first; at most 259 characters.
template <typename Info, typename Read>
BOOL CopyInfoName(Read read, LPWSTR out, DWORD capacity) {
    // The callback must read the level whose record is Info, since the block is cast to that type.
    // From here on, every failure leaves out as an empty string.
    if (out == nullptr || capacity == 0) return FALSE;
    out[0] = 0;
    DWORD need = 0;
    read(nullptr, 0, &need);
    if (need < sizeof(Info)) return FALSE;
    std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[need]);
    if (!info || !read(info.get(), need, &need)) return FALSE;
    LPCWSTR name = reinterpret_cast<const Info*>(info.get())->pName;
    if (name == nullptr) return FALSE;
    // Keeps one place for the terminator: a capacity of 32 takes 31 characters. Longer names are
    // cut, not refused.
    const DWORD room = capacity - 1 < 259 ? capacity - 1 : 259;
    const size_t n = WideLen(name, room);
    std::memcpy(out, name, n * sizeof(WCHAR));
    out[n] = 0;
    return TRUE;
}

}  // namespace

BOOL Rdr_GetPrinterName(HANDLE hPrinter, LPWSTR out, DWORD capacity) {
    return CopyInfoName<PRINTER_INFO_1W>(
        [&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(hPrinter, 1, b, n, need); }, out, capacity);
}

BOOL Rdr_GetDriverName(HANDLE hPrinter, LPWSTR out, DWORD capacity) {
    return CopyInfoName<DRIVER_INFO_1W>(
        [&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverW(hPrinter, nullptr, 1, b, n, need); }, out,
        capacity);
}

// Returns the number of characters without the terminator, or -1. After a failure in formatting or
// fitting, out holds an empty string.
int Rdr_FormatWide(LPWSTR out, DWORD capacity, LPCWSTR format, ...) {
    // The upper limit keeps capacity + 1 within a positive int for the formatting call.
    if (out == nullptr || capacity == 0 || capacity > 0x7FFFFFFE) return -1;
    out[0] = 0;
    if (format == nullptr) return -1;
    // Formatted one character wider than the room, so that a text that does not fit is seen as such
    // and never handed on cut (a cut key path would name another key).
    std::unique_ptr<WCHAR[]> scratch(new (std::nothrow) WCHAR[static_cast<size_t>(capacity) + 1]);
    if (!scratch) return -1;
    va_list args;
    va_start(args, format);
    const int n = wvnsprintfW(scratch.get(), static_cast<int>(capacity) + 1, format, args);
    va_end(args);
    // With a capacity of 8, seven characters pass, while eight still fit the wider scratch buffer,
    // show up as n = 8 and are refused.
    if (n < 0 || static_cast<DWORD>(n) >= capacity) return -1;
    std::memcpy(out, scratch.get(), (static_cast<size_t>(n) + 1) * sizeof(WCHAR));
    return n;
}

// Keys decide when both sides have one, and a differing key is final even if the titles agree. If
// either key is missing, the titles are compared instead.
BOOL Rdr_MatchWatermarkKey(const WatermarkOrderEntry* entry, const CHAR* key, const WCHAR* title) {
    if (entry == nullptr) return FALSE;
    size_t entryKey = strnlen(entry->szKey, sizeof entry->szKey);
    size_t recordKey = key ? strnlen(key, 32) : 0;
    if (entryKey != 0 && recordKey != 0) return entryKey == recordKey && std::memcmp(entry->szKey, key, entryKey) == 0;
    WCHAR name[32];
    std::memcpy(name, entry->szName, sizeof name);
    size_t a = WideLen(name, 32), b = title ? WideLen(title, 32) : 0;
    // Equal lengths are required first. Two empty titles match, and the test for zero length keeps
    // memcmp away from a null title.
    return a == b && (a == 0 || std::memcmp(name, title, a * sizeof(WCHAR)) == 0);
}

// Orders the existing watermarks: first those in the stored order, then the ones it does not
// mention, shared before user. With shared A and B, user X and a stored order of X, a deleted one,
// B, the result is X, B, A. Returns the number of entries written.
DWORD Rdr_MergeWatermarkOrder(const WatermarkOrderEntry* stored, DWORD count, const WatermarkKey* shared, DWORD nShared,
                              const WatermarkKey* user, DWORD nUser, WatermarkOrderEntry* out, DWORD room) {
    if (out == nullptr) return 0;
    if (room > RDR_WATERMARK_ORDER_MAX) room = RDR_WATERMARK_ORDER_MAX;
    if (nShared > RDR_SHARED_WATERMARKS_MAX) nShared = RDR_SHARED_WATERMARKS_MAX;
    if (nUser > RDR_USER_WATERMARKS_MAX) nUser = RDR_USER_WATERMARKS_MAX;
    // Sized by the maxima, so both counts must be clamped before these are indexed. A set flag
    // keeps a record from being placed twice, even if the stored order repeats it.
    bool usedShared[RDR_SHARED_WATERMARKS_MAX] = {}, usedUser[RDR_USER_WATERMARKS_MAX] = {};
    DWORD n = 0;
    auto find = [](const WatermarkOrderEntry& e, const WatermarkKey* list, DWORD count, bool* used) -> int {
        for (DWORD i = 0; i < count; ++i)
            if (!used[i] && Rdr_MatchWatermarkKey(&e, list[i].key, list[i].title)) return static_cast<int>(i);
        return -1;
    };
    for (DWORD i = 0; stored != nullptr && i < count && n < room && n < nShared + nUser; ++i) {
        const WatermarkOrderEntry& e = stored[i];
        int at = -1;
        // A shared entry names a shared record, any other entry one of the user's.
        if (e.bShared) {
            if ((at = find(e, shared, nShared, usedShared)) < 0) continue;  // no longer exists
            usedShared[at] = true;
        } else {
            if ((at = find(e, user, nUser, usedUser)) < 0) continue;
            usedUser[at] = true;
        }
        // The stored entry is kept as a whole, whereas an entry appended below is zero apart from
        // its key, title and shared flag.
        out[n++] = e;
    }
    auto append = [&](const WatermarkKey* list, DWORD count, bool* used, DWORD flag) {
        for (DWORD i = 0; i < count && n < room; ++i) {
            if (used[i]) continue;
            WatermarkOrderEntry e{};
            if (list[i].key) std::memcpy(e.szKey, list[i].key, strnlen(list[i].key, 32));
            // Takes at most 31 characters, so that the zeroed name keeps its terminator; the key
            // may fill all 32 bytes, which the matching allows for.
            if (list[i].title) std::memcpy(e.szName, list[i].title, WideLen(list[i].title, 31) * sizeof(WCHAR));
            e.bShared = flag;
            out[n++] = e;
        }
    };
    append(shared, nShared, usedShared, 1);
    append(user, nUser, usedUser, 0);
    return n;
}

namespace {
// The list is handled as raw bytes through these offsets, with its fields moved by memcpy, so the
// code makes no assumption about their alignment.
constexpr DWORD kListHeadSize = sizeof(PerPageList);
constexpr DWORD kListCountAt = offsetof(PerPageList, dwCount), kListItemsAt = offsetof(PerPageList, pEntries);
constexpr DWORD kListTabSetsAt = offsetof(PerPageList, TabPaper1);
constexpr DWORD kListItemSize = sizeof(ISPerPage);
constexpr DWORD kListItemsMax = 256;  // the longest list the per-page dialogs keep
constexpr DWORD kRefusedMarkAt = offsetof(ISPerPage, fgConflict);
}  // namespace

// Opens the key of one numbered list, creating it if absent, so even a read can leave an empty key
// behind. Vendor V, driver D, printer P and number 2 give Software\V\D\P\InterSheetList2; a name
// qualified with a server adds one more key level. The caller closes the key.
HKEY Rdr_OpenInterSheetListKey(LPCWSTR machine, LPCWSTR vendor, LPCWSTR printer, LPCWSTR driver, DWORD number) {
    if (vendor == nullptr || printer == nullptr || driver == nullptr) return nullptr;
    WCHAR qualified[MAX_PATH];
    if (Rdr_QualifyPrinterNameForJob(printer, machine, qualified, MAX_PATH) != ERROR_SUCCESS) return nullptr;
    std::u16string path = u"Software\\" + std::u16string(vendor) + u"\\" + driver + u"\\" + qualified +
                          u"\\InterSheetList" + Ascii(std::to_string(number).c_str());
    HKEY key = nullptr;
    if (Rdr_OpenUserRegistryKey(0, TRUE, path.c_str(), &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

// Null is returned only when the head cannot be allocated; without a key or without memory for the
// items, the caller gets an empty list. The items are a separate allocation whose pointer is kept
// in the head, so the result must go to Rdr_FreeInterSheetList.
void* Rdr_ReadInterSheetList(LPCWSTR machine, LPCWSTR vendor, LPCWSTR printer, LPCWSTR driver, DWORD number) {
    // One block: the head, then room for the items; the head's item pointer points behind it.
    BYTE* head = new (std::nothrow) BYTE[kListHeadSize]();
    if (head == nullptr) return nullptr;
    HKEY key = Rdr_OpenInterSheetListKey(machine, vendor, printer, driver, number);
    if (key == nullptr) return head;
    DWORD type = 0, size = 34;
    RegQueryValueExW(key, u"InterSheetListName", nullptr, &type, head, &size);
    DWORD count = 0;
    size = sizeof count;
    if (RegQueryValueExW(key, u"ISPageListNum", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) !=
        ERROR_SUCCESS)
        count = 0;
    if (count > kListItemsMax) count = kListItemsMax;  // a stored count never sizes more than a full list
    DWORD kept = 0;
    BYTE* items = nullptr;
    if (count > 0) {
        items = new (std::nothrow) BYTE[static_cast<size_t>(count) * kListItemSize]();
        if (items == nullptr) {
            RegCloseKey(key);
            return head;
        }
        // Values are numbered from 1, but slots are filled by kept, which closes the gaps. With
        // three values of which the second is refused, values 1 and 3 land in slots 0 and 1. The
        // first value that cannot be read ends the list.
        for (DWORD i = 1; i <= count; ++i) {
            std::u16string name = u"ISPageListData" + Ascii(std::to_string(i).c_str());
            BYTE* slot = items + static_cast<size_t>(kept) * kListItemSize;
            // Set again for every item, because the query replaces it with the length it found.
            size = kListItemSize;
            if (RegQueryValueExW(key, name.c_str(), nullptr, &type, slot, &size) != ERROR_SUCCESS) break;
            WORD refused;
            std::memcpy(&refused, slot + kRefusedMarkAt, sizeof refused);
            if (refused != 0) {
                // The next value reuses this slot and may be shorter, so bytes of the refused item
                // must not remain behind it.
                std::memset(slot, 0, kListItemSize);
                continue;
            }
            ++kept;
        }
        // An empty list has a null item pointer, which is what Rdr_HasPerPageMediaName tests for.
        if (kept == 0) {
            delete[] items;
            items = nullptr;
        }
    }
    // The head receives the number of items kept, not the stored count, so that walkers stay
    // within the filled slots.
    std::memcpy(head + kListCountAt, &kept, sizeof kept);
    std::memcpy(head + kListItemsAt, &items, sizeof items);
    size = 36;
    RegQueryValueExW(key, u"TabSettingData1", nullptr, &type, head + kListTabSetsAt, &size);
    size = 36;
    // The second tab set lies directly behind the 36 bytes of the first.
    RegQueryValueExW(key, u"TabSettingData2", nullptr, &type, head + kListTabSetsAt + 36, &size);
    RegCloseKey(key);
    return head;
}

// Takes only a list from Rdr_ReadInterSheetList, or null. The item pointer has to be fetched
// before the head that holds it is deleted.
void Rdr_FreeInterSheetList(void* head) {
    if (head == nullptr) return;
    BYTE* items;
    std::memcpy(&items, static_cast<BYTE*>(head) + kListItemsAt, sizeof items);
    delete[] items;
    delete[] static_cast<BYTE*>(head);
}

// Whether an item of a list read by Rdr_ReadInterSheetList names a user media.
BOOL Rdr_HasPerPageMediaName(const void* list, int) {
    if (!list) return FALSE;
    constexpr DWORD kUserMediaNameAt = offsetof(ISPerPage, szPPSEntryName);
    const BYTE* head = static_cast<const BYTE*>(list);
    DWORD count;
    const BYTE* items;
    std::memcpy(&count, head + kListCountAt, sizeof count);
    std::memcpy(&items, head + kListItemsAt, sizeof items);
    if (!items) return FALSE;
    if (count > kListItemsMax) count = kListItemsMax;
    for (DWORD i = 0; i < count; ++i) {
        WCHAR first;
        // The first character is enough to tell an empty name from a set one, and memcpy reads it
        // at whatever alignment the item has.
        std::memcpy(&first, items + static_cast<size_t>(i) * kListItemSize + kUserMediaNameAt, sizeof first);
        if (first != 0) return TRUE;
    }
    return FALSE;
}
