// The registered watermarks (shared ones in the printer's data, private ones and their order in the
// user's registry) and the refresh of a job's watermark copy from them on Windows NT 4.0.
//
// A document whose watermark is no longer registered keeps its own copy: handing the rendering core
// an empty record would silently drop the watermark from the job.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "settings_records.h"
#include "udc_events.h"
#include "udc_job_dc.h"
#include "udc_watermarks.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"

namespace {

// Decides which registered watermark a job prints and hands it over when the job's copy has gone
// stale. UduRefreshJobWatermark drives the path: it reads the shared list from the printer and the
// private one from the user's registry, arranges both in the user's order, and picks the entry at
// the job's list position. The order must be built from the same two lists that are later
// searched, because its entries carry only a key, a title and a shared flag, and the full record
// is looked up again.
constexpr DWORD kSharedMax = 30, kPrivateMax = 20, kOrderMax = 50;

LONG OpenUserJobKey(LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName, LPCWSTR sub, HKEY* key) {
    WCHAR path[1024];
    wsprintfW(path, u"Software\\%s\\%s\\%s%s", vendor, driverName, UduSkipBackslashes(printerName), sub);
    return UduOpenUserKey(FALSE, path, key);
}

// A list of count records read by read(number, record) from 1 on; all or nothing.
template <class Read>
std::vector<WatermarkRecord> ReadRecords(DWORD count, DWORD limit, Read read) {
    std::vector<WatermarkRecord> out;
    // The limit applies before the resize, so a stored count of 4000 with a limit of 30 allocates
    // and reads 30 records.
    if (count > limit) count = limit;
    out.resize(count);
    for (DWORD i = 0; i < count; ++i) {
        std::memset(&out[i], 0, sizeof out[i]);
        // One unreadable record empties the whole list, so callers see either a complete list or
        // none. Element i holds the value numbered i + 1.
        if (!read(i + 1, &out[i])) return {};
        SealWatermarkTexts(out[i]);
    }
    return out;
}

}  // namespace

std::vector<WatermarkRecord> UduReadSharedWatermarks(HANDLE printer) {
    DWORD type = 0, count = 0, size = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"WMInfoCnt"), &type, reinterpret_cast<BYTE*>(&count), 4, &size) !=
            ERROR_SUCCESS ||
        size != 4)
        return {};
    return ReadRecords(count, kSharedMax, [&](DWORD n, WatermarkRecord* record) {
        WCHAR name[32];
        wsprintfW(name, u"WaterMark%d", static_cast<int>(n));
        DWORD got = 0;
        // The stored value must have exactly the record's size; a shorter one fails here and so
        // empties the shared list.
        return GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(record), sizeof *record, &got) ==
                   ERROR_SUCCESS &&
               got == sizeof *record;
    });
}

std::vector<WatermarkRecord> UduReadPrivateWatermarks(LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName) {
    HKEY key = nullptr;
    if (OpenUserJobKey(vendor, printerName, driverName, u"", &key) != ERROR_SUCCESS) return {};
    DWORD type = 0, count = 0, size = 4;
    std::vector<WatermarkRecord> out;
    if (RegQueryValueExW(key, u"WMInfoCnt", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) == ERROR_SUCCESS &&
        size == 4) {
        out = ReadRecords(count, kPrivateMax, [&](DWORD n, WatermarkRecord* record) {
            WCHAR name[32];
            wsprintfW(name, u"WaterMark%d", static_cast<int>(n));
            DWORD got = sizeof *record;
            // Unlike the shared list, a value shorter than the record is accepted, and the bytes
            // it doesn't fill stay zero from the memset in ReadRecords. A longer value fails with
            // ERROR_MORE_DATA and empties the list.
            return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(record), &got) == ERROR_SUCCESS;
        });
    }
    RegCloseKey(key);
    return out;
}

// The key decides when the entry has one, so a watermark whose title changed still matches.
// Without a key on either side the whole title array is compared, including what follows the
// terminator; an entry with a key never matches a record without one.
BOOL UduWatermarkMatches(const WatermarkOrderEntry& entry, const WatermarkRecord& record) {
    if (entry.szKey[0] == 0)
        return record.szKey[0] == 0 && std::memcmp(entry.szName, record.szWmkTitle, sizeof entry.szName) == 0;
    return record.szKey[0] != 0 && std::memcmp(entry.szKey, record.szKey, sizeof entry.szKey) == 0;
}

void UduMakeOrderEntry(WatermarkOrderEntry* entry, const WatermarkRecord& record, BOOL shared) {
    std::memset(entry, 0, sizeof *entry);
    std::memcpy(entry->szKey, record.szKey, sizeof entry->szKey);
    entry->bPublic = shared ? 1 : 0;
    std::memcpy(entry->szName, record.szWmkTitle, sizeof entry->szName);
}

// Stored entries that still match a record come first, then the shared records not yet listed,
// then the private ones. With shared A and B, private C and a stored order of C, X, A, the
// unregistered X is dropped and the result is C, A, B.
std::vector<WatermarkOrderEntry> UduReadWatermarkOrder(LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName,
                                                       const std::vector<WatermarkRecord>& shared,
                                                       const std::vector<WatermarkRecord>& own) {
    std::vector<WatermarkOrderEntry> order;
    const size_t records = shared.size() + own.size();
    auto matchesAny = [](const WatermarkOrderEntry& e, const std::vector<WatermarkRecord>& list) {
        for (const WatermarkRecord& r : list)
            if (UduWatermarkMatches(e, r)) return true;
        return false;
    };
    HKEY key = nullptr;
    if (records && OpenUserJobKey(vendor, printerName, driverName, u"\\WMOrder", &key) == ERROR_SUCCESS) {
        // Reading stops at the first missing number, so a gap after WMOrder04 hides WMOrder06 and
        // later; their records are then appended below as unlisted ones.
        for (DWORD k = 0; order.size() < records && k < 100; ++k) {
            WCHAR name[32];
            wsprintfW(name, u"WMOrder%02d", static_cast<int>(k));
            WatermarkOrderEntry entry{};
            DWORD type = 0, size = sizeof entry;
            if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&entry), &size) != ERROR_SUCCESS)
                break;
            // The entry comes as raw registry bytes, so both texts get a terminator before they
            // are compared.
            entry.szKey[sizeof entry.szKey - 1] = 0;
            entry.szName[sizeof entry.szName / sizeof entry.szName[0] - 1] = 0;
            if (matchesAny(entry, entry.bPublic ? shared : own)) order.push_back(entry);
        }
        RegCloseKey(key);
    }
    // The shared flag has to agree too, so a shared and a private watermark with the same key or
    // title each keep their own entry.
    auto listed = [&](const WatermarkRecord& r, bool isShared) {
        for (const WatermarkOrderEntry& e : order)
            if ((e.bPublic != 0) == isShared && UduWatermarkMatches(e, r)) return true;
        return false;
    };
    for (bool isShared : {true, false}) {
        for (const WatermarkRecord& r : isShared ? shared : own) {
            if (listed(r, isShared)) continue;
            WatermarkOrderEntry entry;
            UduMakeOrderEntry(&entry, r, isShared);
            order.push_back(entry);
        }
    }
    if (order.size() > kOrderMax) order.resize(kOrderMax);
    return order;
}

BOOL UduSelectWatermark(const std::vector<WatermarkRecord>& shared, const std::vector<WatermarkRecord>& own,
                        const std::vector<WatermarkOrderEntry>& order, OEMDEV* oem, WatermarkRecord* out) {
    // A position beyond the registered count falls back to the first entry and is written back to
    // oem, where the caller reads it. With both lists empty it becomes 0, and the next check
    // returns FALSE because the order is empty too.
    if (oem->wWmkListPos >= shared.size() + own.size()) oem->wWmkListPos = 0;
    const size_t at = oem->wWmkListPos;
    if (at >= order.size()) return FALSE;
    const WatermarkOrderEntry& entry = order[at];
    for (const WatermarkRecord& r : entry.bPublic ? shared : own) {
        if (!UduWatermarkMatches(entry, r)) continue;
        *out = r;
        return TRUE;
    }
    return FALSE;
}

// Returns TRUE on every path, including when nothing needed changing, so the result doesn't tell
// whether a record was sent.
BOOL UduRefreshJobWatermark(HANDLE printer, HDC hdc) {
    WCHAR maker[MAX_PATH], name[MAX_PATH], driver[MAX_PATH];
    if (!UduJobNames(printer, maker, name, driver)) return TRUE;
    UduPdevCopy copy = UduReadPdevCopy(hdc);
    if (!copy || !copy.oem()->bWmk) return TRUE;
    const std::vector<WatermarkRecord> shared = UduReadSharedWatermarks(printer);
    const std::vector<WatermarkRecord> own = UduReadPrivateWatermarks(maker, name, driver);
    const std::vector<WatermarkOrderEntry> order = UduReadWatermarkOrder(maker, name, driver, shared, own);
    OEMDEV* oem = copy.oem();
    WatermarkRecord found{};
    if (!UduSelectWatermark(shared, own, order, oem, &found)) return TRUE;
    // Nothing is sent when both the title and the string equal those the job already holds.
    if (std::memcmp(found.szWmkTitle, oem->WmkInfo.szWmkTitle, sizeof found.szWmkTitle) == 0 &&
        std::memcmp(found.szWmkStr, oem->WmkInfo.szWmkStr, sizeof found.szWmkStr) == 0)
        return TRUE;
    BYTE handOver[2 + sizeof(WatermarkRecord)];
    // Read after UduSelectWatermark, which may have reset the position to 0, so the position and
    // the record sent belong together.
    const WORD pos = oem->wWmkListPos;
    std::memcpy(handOver, &pos, 2);
    // The record starts at offset 2, straight after the position, so it is copied bytewise and not
    // assigned through a pointer.
    std::memcpy(handOver + 2, &found, sizeof found);
    UduEscape(hdc, 0x30018, handOver, sizeof handOver);
    return TRUE;
}
