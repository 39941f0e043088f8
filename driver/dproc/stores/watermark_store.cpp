// The watermark store. Records go to the registry exactly as they lie in memory (449 and 100 bytes),
// since the rendering core reads the same values with the same layout.
#include "stores/watermark_store.h"
#include "settings/registry_change.h"

#include <cstring>

#include "framework/framework.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"

// The colour at offset 422 and the odd total of 449 hold only with byte packing; a change of
// packing or of a field stops the build instead of shifting stored data.
static_assert(sizeof(WatermarkRecord) == 449 && sizeof(WatermarkOrderEntry) == 100);
static_assert(offsetof(WatermarkRecord, szWmkTitle) == 32 && offsetof(WatermarkRecord, szWmkStr) == 96 &&
              offsetof(WatermarkRecord, szFontName) == 354 && offsetof(WatermarkRecord, nStyle) == 418 &&
              offsetof(WatermarkRecord, wSize) == 420 && offsetof(WatermarkRecord, crColor) == 422 &&
              offsetof(WatermarkRecord, nAngle) == 426 && offsetof(WatermarkRecord, ptWmkPos) == 428 &&
              offsetof(WatermarkRecord, ptStrPOS) == 436 && offsetof(WatermarkRecord, wFrame) == 444 &&
              offsetof(WatermarkRecord, bBkGrnd) == 446 && offsetof(WatermarkRecord, bFstPg) == 447 &&
              offsetof(WatermarkRecord, bMultiStamp) == 448);
static_assert(offsetof(WatermarkOrderEntry, bPublic) == 32 && offsetof(WatermarkOrderEntry, szName) == 36);

namespace {

constexpr DWORD kRecordBytes = sizeof(WatermarkRecord), kEntryBytes = sizeof(WatermarkOrderEntry);
// Upper bound for the scan of the built-in table, which otherwise ends at the first empty title.
constexpr DWORD kBuiltInSlots = 20;

// Records are numbered from 1: callers pass index + 1.
void RecordName(WCHAR (&name)[32], DWORD n) { wsprintfW(name, u"WaterMark%d", static_cast<int>(n)); }
// Order entries are numbered from 0 with at least two digits: WMOrder00, WMOrder09, WMOrder10.
void OrderName(WCHAR (&name)[32], DWORD n) { wsprintfW(name, u"WMOrder%02d", static_cast<int>(n)); }

// "Software\<vendor>\<driver>\<printer>", the printer's leading backslashes dropped.
bool UserKeyPath(LPCWSTR printerName, LPCWSTR driverName, const WCHAR* tail, WCHAR (&path)[1024]) {
    // For "\\srv\prn" the path ends in "srv\prn", so the backslash left inside the name adds one
    // more key level.
    if (!printerName || !driverName) return false;
    while (*printerName == u'\\') ++printerName;
    // The shorter format simply ignores the tail argument. A result that does not fit returns a
    // negative value, so an overlong name fails instead of opening a truncated key.
    return wnsprintfW(path, 1024, tail ? u"Software\\%s\\%s\\%s\\%s" : u"Software\\%s\\%s\\%s", ProcVendorKeyName(),
                      driverName, printerName, tail) > 0;
}

}  // namespace

// Readers pass create as false, so looking at a printer without settings leaves no empty key
// behind; writers pass true. The caller closes the returned key, and null covers both a bad path
// and a registry error.
HKEY OpenUserKey(LPCWSTR printerName, LPCWSTR driverName, const WCHAR* tail, bool create) {
    WCHAR path[1024];
    if (!UserKeyPath(printerName, driverName, tail, path)) return nullptr;
    HKEY key = nullptr;
    const LONG rc =
        create ? RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
               : RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

namespace {

// The count is written only on success, so callers that start it at 0 keep 0 when the value is
// missing or is not four bytes long.
bool ReadPrinterCount(HANDLE printer, DWORD* count) {
    DWORD type = 0, got = 0, value = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"WMInfoCnt"), &type, reinterpret_cast<BYTE*>(&value), 4, &got) !=
            ERROR_SUCCESS ||
        got != 4)
        return false;
    *count = value;
    return true;
}

// The same rule as ReadPrinterCount, for a value under the user's key.
bool ReadKeyCount(HKEY key, const WCHAR* name, DWORD* count) {
    DWORD type = 0, value = 0, size = 4;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        size != 4)
        return false;
    *count = value;
    return true;
}

// A null table counts as 0 entries.
DWORD BuiltInCount(const WatermarkRecord* table) {
    DWORD n = 0;
    while (table && n < kBuiltInSlots && table[n].szWmkTitle[0]) ++n;
    return n;
}

// How far a writer looks for values an older, longer list left beyond the new count (a damaged count
// can name billions): the values past the count are never read, so a bound loses nothing.
constexpr DWORD kLeftoverValuesMax = 1000;

// Room for count + 1 zero records (the caller has cut the count to its list's limit).
WatermarkRecord* AllocRecords(DWORD count) {
    // The extra record keeps the request above zero bytes for an empty list and leaves a zeroed
    // record after the last one.
    return static_cast<WatermarkRecord*>(LocalAlloc(LPTR, (static_cast<SIZE_T>(count) + 1) * kRecordBytes));
}

// Stored bytes may lack terminators, so both strings are closed before anything compares them.
void SealEntry(WatermarkOrderEntry& e) {
    e.szKey[sizeof e.szKey - 1] = 0;
    e.szName[31] = 0;
}

// Asks with a buffer of zero bytes: ERROR_MORE_DATA means the value exists and has data, so it
// counts as present.
bool PrinterValuePresent(HANDLE printer, WCHAR* name) {
    DWORD type = 0, got = 0;
    BYTE probe = 0;
    const DWORD rc = GetPrinterDataW(printer, name, &type, &probe, 0, &got);
    return rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA;
}

// The stored shared list reads whole: its count and every record up to the readers' limit.
bool SharedListWhole(HANDLE printer, DWORD count) {
    // Records past the limit are not checked, since ReadPrinterWatermarks stops there as well.
    if (count > kSharedWatermarksMax) count = kSharedWatermarksMax;
    for (DWORD i = 0; i < count; ++i) {
        WCHAR name[32];
        RecordName(name, i + 1);
        WatermarkRecord record;
        DWORD type = 0, got = 0;
        if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&record), kRecordBytes, &got) !=
                ERROR_SUCCESS ||
            got != kRecordBytes)
            return false;
    }
    return true;
}

// True when any record in the list bears the entry's name; a null list names nothing.
bool Names(const WatermarkOrderEntry& entry, const WatermarkRecord* list, DWORD count) {
    for (DWORD i = 0; list && i < count; ++i)
        if (IsSameWatermarkName(&entry, &list[i])) return true;
    return false;
}

}  // namespace

// Seeds the shared list with the built-in watermarks unless a sound list at least that long is
// already there. A list that fails the test is replaced: its first records are overwritten and its
// count becomes the number of built-ins.
void WriteDefaultWatermarks(HANDLE printer) {
    if (!printer) return;
    const WatermarkRecord* table = BuiltInWatermarkList();
    const DWORD builtIns = BuiltInCount(table);
    DWORD stored = 0;
    // A list that no longer reads whole (a write cut short, a damaged count) gets the built-ins again.
    if (ReadPrinterCount(printer, &stored) && stored >= builtIns && SharedListWhole(printer, stored)) return;
    // If no registry change could be started, the writes still go ahead singly, and there is then
    // nothing to end below.
    const bool changing = PlatBeginRegistryChange() != FALSE;
    bool ok = true;
    for (DWORD i = 0; i < builtIns && ok; ++i) {
        // SetPrinterDataW takes a non-const pointer, so each table entry is copied first.
        WatermarkRecord record = table[i];
        WCHAR name[32];
        RecordName(name, i + 1);
        ok =
            SetPrinterDataW(printer, name, REG_BINARY, reinterpret_cast<BYTE*>(&record), kRecordBytes) == ERROR_SUCCESS;
    }
    DWORD count = builtIns;
    // The count goes last and only if every record was written, so it does not announce records
    // that failed to store.
    ok = ok && SetPrinterDataW(printer, const_cast<LPWSTR>(u"WMInfoCnt"), REG_DWORD, reinterpret_cast<BYTE*>(&count),
                               4) == ERROR_SUCCESS;
    if (changing) PlatEndRegistryChange(ok ? TRUE : FALSE);
}

// The result is that of closing the printer: 0 says it could not be opened or closed, and nothing
// here reports whether the defaults were written.
LONG WINAPI Prc_RegDefWMarkW(LPCWSTR printerName) {
    if (!printerName) return 0;
    PRINTER_DEFAULTSW defaults{};
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &defaults) || !printer) return 0;
    WriteDefaultWatermarks(printer);
    return ClosePrinter(printer);
}

// A name too long for the buffer makes the conversion return 0, and the call ends there rather
// than opening a shortened name.
LONG WINAPI Prc_RegDefWMarkA(LPCSTR printerName) {
    if (!printerName) return 0;
    WCHAR wide[MAX_PATH] = {};
    if (MultiByteToWideChar(CP_ACP, 0, printerName, -1, wide, MAX_PATH) <= 0) return 0;
    return Prc_RegDefWMarkW(wide);
}

// On success the caller owns the list and frees it with LocalFree. A stored count of 0 still hands
// back a block, so the pointer must be freed even when 0 is returned. On failure *list is not
// written, so the caller should set it to null beforehand.
DWORD ReadPrinterWatermarks(HANDLE printer, WatermarkRecord** list) {
    // Declared before the count is read and alive until the function returns, so the count and all
    // the records fall within its scope.
    const RegistryRead whole;
    DWORD count = 0;
    if (!printer || !list || !ReadPrinterCount(printer, &count)) return 0;
    // The cut comes before the allocation, so a damaged count cannot ask for a huge block.
    if (count > kSharedWatermarksMax) count = kSharedWatermarksMax;
    WatermarkRecord* records = AllocRecords(count);
    if (!records) return 0;
    for (DWORD i = 0; i < count; ++i) {
        WCHAR name[32];
        RecordName(name, i + 1);
        DWORD type = 0, got = 0;
        // A record of another size is damage: the whole list reads as empty.
        if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&records[i]), kRecordBytes, &got) !=
                ERROR_SUCCESS ||
            got != kRecordBytes) {
            LocalFree(records);
            return 0;
        }
        SealWatermarkTexts(records[i]);
    }
    *list = records;
    return count;
}

// The new records go first and the count last, as one registry change, and values an older, longer
// list left behind are emptied afterwards: a write cut short leaves the old list whole.
DWORD WritePrinterWatermarks(LPCWSTR printerName, const WatermarkRecord* records, DWORD count) {
    // A null list is accepted with a count of 0, which stores an empty list.
    if (!printerName || (count && !records)) return 0;
    PRINTER_DEFAULTSW defaults{};
    defaults.DesiredAccess = PRINTER_ACCESS_ADMINISTER;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &defaults) || !printer) return 0;
    const bool changing = PlatBeginRegistryChange() != FALSE;
    DWORD old = 0;
    // The old count must be read before the new one replaces it, because it tells how far the
    // leftovers reach.
    const bool hadOld = ReadPrinterCount(printer, &old);
    DWORD result = 1;
    for (DWORD i = 0; i < count && result; ++i) {
        WatermarkRecord record = records[i];
        WCHAR name[32];
        RecordName(name, i + 1);
        if (SetPrinterDataW(printer, name, REG_BINARY, reinterpret_cast<BYTE*>(&record), kRecordBytes) != ERROR_SUCCESS)
            result = 0;
    }
    DWORD value = count;
    if (result && SetPrinterDataW(printer, const_cast<LPWSTR>(u"WMInfoCnt"), REG_DWORD, reinterpret_cast<BYTE*>(&value),
                                  4) != ERROR_SUCCESS)
        result = 0;
    // Going from 5 records to 2 empties records 3, 4 and 5. The loop ends early at the first value
    // that is absent, and a failure to empty one does not change the result.
    for (DWORD n = count + 1; result && hadOld && n <= old && n <= kLeftoverValuesMax; ++n) {
        WCHAR name[32];
        RecordName(name, n);
        if (!PrinterValuePresent(printer, name)) break;
        BYTE none = 0;
        SetPrinterDataW(printer, name, REG_BINARY, &none, 0);
    }
    // A change that cannot be completed turns the result into a failure even though every single
    // write succeeded.
    if (changing && !PlatEndRegistryChange(result ? TRUE : FALSE)) result = 0;
    ClosePrinter(printer);
    return result;
}

// Ownership is as in ReadPrinterWatermarks: the caller frees the block with LocalFree, even one
// that comes with a count of 0.
DWORD ReadUserWatermarks(LPCWSTR printerName, LPCWSTR driverName, WatermarkRecord** list) {
    if (!list) return 0;
    const RegistryRead whole;
    HKEY key = OpenUserKey(printerName, driverName, nullptr, false);
    if (!key) return 0;
    DWORD count = 0;
    const bool counted = ReadKeyCount(key, u"WMInfoCnt", &count);
    if (count > kPrivateWatermarksMax) count = kPrivateWatermarksMax;
    // Without a readable count nothing is allocated, and the null pointer carries the failure past
    // the loop to the single exit that closes the key.
    WatermarkRecord* records = counted ? AllocRecords(count) : nullptr;
    for (DWORD i = 0; records && i < count; ++i) {
        WCHAR name[32];
        RecordName(name, i + 1);
        // RegQueryValueExW overwrites the size, so it is set again for each record.
        DWORD type = 0, size = kRecordBytes;
        // A shorter value fills the start of its slot; a missing or longer one spoils the list.
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&records[i]), &size) != ERROR_SUCCESS) {
            LocalFree(records);
            records = nullptr;
        } else {
            SealWatermarkTexts(records[i]);
        }
    }
    RegCloseKey(key);
    if (!records) return 0;
    *list = records;
    return count;
}

// As the shared list: the new records, then the count, then the old list's leftovers, as one change.
DWORD WriteUserWatermarks(LPCWSTR printerName, LPCWSTR driverName, const WatermarkRecord* records, DWORD count) {
    if (count && !records) return 0;
    // Creates the key if the user has no settings for this printer yet.
    HKEY key = OpenUserKey(printerName, driverName, nullptr, true);
    if (!key) return 0;
    const bool changing = PlatBeginRegistryChange() != FALSE;
    DWORD old = 0;
    const bool hadOld = ReadKeyCount(key, u"WMInfoCnt", &old);
    DWORD result = 1;
    for (DWORD i = 0; i < count && result; ++i) {
        WatermarkRecord record = records[i];
        WCHAR name[32];
        RecordName(name, i + 1);
        if (RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&record), kRecordBytes) !=
            ERROR_SUCCESS)
            result = 0;
    }
    DWORD value = count;
    if (result &&
        RegSetValueExW(key, u"WMInfoCnt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) != ERROR_SUCCESS)
        result = 0;
    // Here the leftovers are deleted rather than emptied. The old count bounds the loop, and the
    // first value that cannot be deleted ends it.
    for (DWORD n = count + 1; result && hadOld && n <= old && n <= kLeftoverValuesMax; ++n) {
        WCHAR name[32];
        RecordName(name, n);
        if (RegDeleteValueW(key, name) != ERROR_SUCCESS) break;
    }
    if (changing && !PlatEndRegistryChange(result ? TRUE : FALSE)) result = 0;
    RegCloseKey(key);
    return result;
}

// Builds the order in two steps: stored entries that still name a watermark, then the watermarks
// not yet listed. With shared A and B, private C, and a stored order of C, X, the entry X is
// dropped and the result is C, A, B. The caller frees it with LocalFree.
DWORD ReadWatermarkOrder(LPCWSTR printerName, LPCWSTR driverName, DWORD sharedCount, const WatermarkRecord* shared,
                         DWORD privateCount, const WatermarkRecord* privateList, WatermarkOrderEntry** order) {
    if (!order) return 0;
    // A null list is treated as empty whatever count came with it.
    if (!shared) sharedCount = 0;
    if (!privateList) privateCount = 0;
    if (sharedCount > kSharedWatermarksMax) sharedCount = kSharedWatermarksMax;
    if (privateCount > kPrivateWatermarksMax) privateCount = kPrivateWatermarksMax;
    // With no more slots than watermarks, up to the list limit, every loop below must stop at n to
    // stay inside the block.
    const DWORD n = sharedCount + privateCount < kWatermarkOrderMax ? sharedCount + privateCount : kWatermarkOrderMax;
    auto* entries = static_cast<WatermarkOrderEntry*>(LocalAlloc(LPTR, (static_cast<SIZE_T>(n) + 1) * kEntryBytes));
    if (!entries) return 0;
    DWORD taken = 0;
    const RegistryRead whole;
    if (HKEY key = OpenUserKey(printerName, driverName, u"WMOrder", false)) {
        // No count is stored for the order: the first missing value ends it. k also advances over
        // dropped entries, while taken counts only those kept.
        for (DWORD k = 0; taken < n; ++k) {
            WCHAR name[32];
            OrderName(name, k);
            WatermarkOrderEntry entry{};
            DWORD type = 0, size = kEntryBytes;
            if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&entry), &size) != ERROR_SUCCESS)
                break;
            SealEntry(entry);
            // The flag decides which list is searched, so a private entry is not kept alive by a
            // shared watermark of the same name.
            const bool named =
                entry.bPublic ? Names(entry, shared, sharedCount) : Names(entry, privateList, privateCount);
            if (named) entries[taken++] = entry;
        }
        RegCloseKey(key);
    }
    // Watermarks the stored order does not name follow it, the shared ones first.
    for (DWORD i = 0; i < sharedCount && taken < n; ++i) {
        bool listed = false;
        // The flag is compared as well as the name, so a shared and a private watermark with equal
        // names each get their own entry.
        for (DWORD k = 0; k < taken && !listed; ++k)
            listed = entries[k].bPublic && IsSameWatermarkName(&entries[k], &shared[i]);
        if (!listed) MakeWatermarkOrderEntry(&entries[taken++], &shared[i], 1);
    }
    for (DWORD i = 0; i < privateCount && taken < n; ++i) {
        bool listed = false;
        for (DWORD k = 0; k < taken && !listed; ++k)
            listed = !entries[k].bPublic && IsSameWatermarkName(&entries[k], &privateList[i]);
        if (!listed) MakeWatermarkOrderEntry(&entries[taken++], &privateList[i], 0);
    }
    // An empty order gives back no block at all, unlike the record readers; *order is then left as
    // the caller set it.
    if (!taken) {
        LocalFree(entries);
        return 0;
    }
    *order = entries;
    return taken;
}

// The entries first, then the values of a longer old order removed, as one change.
DWORD WriteWatermarkOrder(LPCWSTR printerName, LPCWSTR driverName, const WatermarkOrderEntry* entries, DWORD count) {
    if (count && !entries) return 0;
    // The entries lie in a WMOrder subkey of the key that holds the user's records.
    HKEY key = OpenUserKey(printerName, driverName, u"WMOrder", true);
    if (!key) return 0;
    const bool changing = PlatBeginRegistryChange() != FALSE;
    DWORD result = 1;
    for (DWORD k = 0; k < count && result; ++k) {
        WatermarkOrderEntry entry = entries[k];
        WCHAR name[32];
        OrderName(name, k);
        if (RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&entry), kEntryBytes) !=
            ERROR_SUCCESS)
            result = 0;
    }
    // The first missing value ends the old order.
    for (DWORD k = count; result; ++k) {
        WCHAR name[32];
        OrderName(name, k);
        if (RegDeleteValueW(key, name) != ERROR_SUCCESS) break;
    }
    // Failing to delete a value is the normal end of the loop above and leaves the result at 1;
    // only a failed write or a failed end of the change returns 0.
    if (changing && !PlatEndRegistryChange(result ? TRUE : FALSE)) result = 0;
    RegCloseKey(key);
    return result;
}
