// The watermark lists of a device record: the shared records of the printer data, the printing
// user's own records and the user's order, read at enable; and the document's watermark refreshed
// from them.
#include "rdr_watermarks.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "model_lookups.h"
#include "rdr_pdev.h"
#include "user_registry.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

// Fills three slots of the device record and later uses them to update the document's watermark.
// Loading reads the shared records from the printer data and the user's from the registry, then
// merges the stored order with the keys of both, so the order has to come last. Refreshing follows
// one order entry to its list and copies the matching record into the document settings. The
// device record owns the lists until Rdr_FreeWatermarks deletes them.
constexpr DWORD kOrderValuesMax = 100;  // "WMOrder00" to "WMOrder99": more than any list can name

template <typename T>
T* Slot(RDR_PDEV* pdev, int slot) {
    // The slots are untyped, so T must fit the index: RdrWatermarkOrder for RDR_WMK_ORDER,
    // RdrWatermarkList for the other two. A wrong pair would also delete through the wrong type.
    return static_cast<T*>(pdev->apWatermarkLists[slot]);
}

// Reads no further than max characters, so an unterminated field is fine.
size_t WideLen(const WCHAR* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n] != 0) ++n;
    return n;
}

// Record values come one by one through a reader; the whole list is kept only when every value
// from 1 to the (bounded) count was there with its exact form, as the watermark dialogs write it.
template <typename ReadValue>
DWORD ReadRecords(ReadValue read, DWORD limit, RdrWatermarkList* out) {
    // Cleared first, so the early returns leave an empty list.
    std::memset(out, 0, sizeof *out);
    DWORD count = 0, type = 0, size = sizeof count;
    if (!read(u"WMInfoCnt", &type, reinterpret_cast<BYTE*>(&count), &size) || type != REG_DWORD || size != sizeof count)
        return 0;
    if (count > limit) count = limit;  // only the first ones are used: the rest is never read
    for (DWORD i = 0; i < count; ++i) {
        WCHAR name[24];
        if (Rdr_FormatWide(name, 24, u"WaterMark%lu", i + 1) < 0) return 0;
        WatermarkRecord record;
        // Reset each time, because the reader overwrites it with the size it found.
        size = sizeof record;
        if (!read(name, &type, reinterpret_cast<BYTE*>(&record), &size) || type != REG_BINARY ||
            size != sizeof record) {
            // One bad record drops those already copied too.
            std::memset(out, 0, sizeof *out);
            return 0;
        }
        std::memcpy(&out->aRecord[i], &record, sizeof record);
    }
    // Set only after the last record, so a list that was broken off still counts 0.
    out->nCount = count;
    return count;
}

// "Software\vendor\driver\printer" with the printer qualified without a server (the plain name,
// leading backslashes removed, when that fails); empty when a part is missing or it does not fit.
std::u16string UserKeyPath(LPCWSTR vendor, LPCWSTR printer, LPCWSTR driver) {
    if (vendor == nullptr || printer == nullptr || driver == nullptr || !vendor[0] || !printer[0] || !driver[0])
        return {};
    WCHAR qualified[MAX_PATH];
    if (Rdr_QualifyPrinterName(printer, nullptr, qualified, MAX_PATH) != ERROR_SUCCESS) {
        while (*printer == u'\\') ++printer;
        // The name and its terminator must fit the buffer that is filled next.
        if (WideLen(printer, MAX_PATH) >= MAX_PATH) return {};
        std::memcpy(qualified, printer, (WideLen(printer, MAX_PATH) + 1) * sizeof(WCHAR));
    }
    WCHAR path[520];
    if (Rdr_FormatWide(path, 520, u"Software\\%s\\%s\\%s", vendor, driver, qualified) < 0) return {};
    return path;
}

// The keys and titles of a list in aligned copies (the packed records put the texts at odd places).
struct KeyCopies {
    // One character more than is copied, and zeroed at construction, so a full 32-character key or
    // title is still terminated.
    CHAR keys[RDR_SHARED_WATERMARKS_MAX][33];
    WCHAR titles[RDR_SHARED_WATERMARKS_MAX][33];
    // The entries point into keys and titles of the same object. A copied KeyCopies would still
    // refer to the original, so it is built in place and not passed by value.
    WatermarkKey list[RDR_SHARED_WATERMARKS_MAX];
    DWORD count;

    explicit KeyCopies(const RdrWatermarkList* from, DWORD limit) : keys{}, titles{}, list{}, count(0) {
        if (from == nullptr) return;
        // The arrays have room for RDR_SHARED_WATERMARKS_MAX entries, so a limit passed in must
        // not be larger. A null list gives no keys.
        count = from->nCount < limit ? from->nCount : limit;
        for (DWORD i = 0; i < count; ++i) {
            std::memcpy(keys[i], from->aRecord[i].szKey, 32);
            std::memcpy(titles[i],
                        reinterpret_cast<const BYTE*>(&from->aRecord[i]) + offsetof(WatermarkRecord, szWmkTitle),
                        32 * sizeof(WCHAR));
            list[i] = {keys[i], titles[i]};
        }
    }
};

bool SameText(const BYTE* a, const BYTE* b, size_t chars) {
    // Both are packed wide texts: compared as their lengths, then their bytes.
    auto length = [chars](const BYTE* t) {
        // A character ends the text only when both of its bytes are zero. What lies behind the
        // terminator is not compared, so leftovers there do not count as a difference.
        size_t n = 0;
        while (n < chars && (t[2 * n] | t[2 * n + 1]) != 0) ++n;
        return n;
    };
    const size_t n = length(a);
    return n == length(b) && std::memcmp(a, b, n * 2) == 0;
}

}  // namespace

DWORD Rdr_ReadSharedWatermarks(HANDLE hPrinter, RdrWatermarkList* out) {
    if (out == nullptr) return 0;
    auto read = [hPrinter](LPCWSTR name, DWORD* type, BYTE* data, DWORD* size) {
        DWORD need = 0;
        // The size comes back in a separate variable and is handed on, so that ReadRecords can
        // check it exactly.
        const DWORD rc = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(name), type, data, *size, &need);
        *size = need;
        return rc == ERROR_SUCCESS;
    };
    return ReadRecords(read, RDR_SHARED_WATERMARKS_MAX, out);
}

DWORD Rdr_ReadPrivateWatermarks(LPCWSTR vendor, LPCWSTR printer, LPCWSTR driver, RdrWatermarkList* out) {
    if (out == nullptr) return 0;
    // Done before the path is built, so a missing name or key also leaves an empty list.
    std::memset(out, 0, sizeof *out);
    const std::u16string path = UserKeyPath(vendor, printer, driver);
    HKEY key = nullptr;
    if (path.empty() || Rdr_OpenUserRegistryKey(0, FALSE, path.c_str(), &key) != ERROR_SUCCESS) return 0;
    auto read = [key](LPCWSTR name, DWORD* type, BYTE* data, DWORD* size) {
        return RegQueryValueExW(key, name, nullptr, type, data, size) == ERROR_SUCCESS;
    };
    const DWORD n = ReadRecords(read, RDR_USER_WATERMARKS_MAX, out);
    // The reader uses the key, so it is closed only after the records are read.
    RegCloseKey(key);
    return n;
}

DWORD Rdr_ReadWatermarkOrder(LPCWSTR vendor, LPCWSTR printer, LPCWSTR driver, const RdrWatermarkList* shared,
                             const RdrWatermarkList* user, RdrWatermarkOrder* out) {
    if (out == nullptr) return 0;
    std::memset(out, 0, sizeof *out);
    std::unique_ptr<WatermarkOrderEntry[]> stored(new (std::nothrow) WatermarkOrderEntry[kOrderValuesMax]);
    // A list that could not be allocated arrives as null and simply contributes no keys.
    std::unique_ptr<KeyCopies> sharedKeys(new (std::nothrow) KeyCopies(shared, RDR_SHARED_WATERMARKS_MAX));
    std::unique_ptr<KeyCopies> userKeys(new (std::nothrow) KeyCopies(user, RDR_USER_WATERMARKS_MAX));
    if (!stored || !sharedKeys || !userKeys) return 0;
    DWORD count = 0;
    const std::u16string path = UserKeyPath(vendor, printer, driver);
    HKEY key = nullptr;
    if (!path.empty() && Rdr_OpenUserRegistryKey(0, FALSE, (path + u"\\WMOrder").c_str(), &key) == ERROR_SUCCESS) {
        // Reading ends at the first missing number but steps over a malformed value: with 00, 01
        // and 03 stored, only the first two are read. The loop limit also keeps count within the
        // array.
        for (DWORD k = 0; k < kOrderValuesMax; ++k) {
            WCHAR name[16];
            if (Rdr_FormatWide(name, 16, u"WMOrder%02lu", k) < 0) break;
            WatermarkOrderEntry entry;
            DWORD type = 0, size = sizeof entry;
            const LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&entry), &size);
            if (rc == ERROR_FILE_NOT_FOUND) break;  // the end of the stored order
            if (rc != ERROR_SUCCESS || type != REG_BINARY || size != sizeof entry) continue;  // not an entry
            stored[count++] = entry;
        }
        RegCloseKey(key);
    }
    // Runs even without a stored order, with a count of 0, so the merge sees the keys of both
    // lists in that case too.
    out->nCount = Rdr_MergeWatermarkOrder(stored.get(), count, sharedKeys->list, sharedKeys->count, userKeys->list,
                                          userKeys->count, out->aEntry, RDR_WATERMARK_ORDER_MAX);
    return out->nCount;
}

BOOL Rdr_LoadWatermarks(RDR_PDEV* pdev) {
    if (pdev == nullptr) return FALSE;
    WCHAR driver[MAX_PATH] = {}, printer[MAX_PATH] = {};
    Rdr_GetDriverName(pdev->hPrinter, driver, MAX_PATH);
    // Leaves out the last character, so the zeroed buffer stays terminated; szPrinterName must be
    // at least that long.
    std::memcpy(printer, pdev->szPrinterName, sizeof printer - sizeof(WCHAR));
    if (printer[0] == 0) Rdr_GetPrinterName(pdev->hPrinter, printer, MAX_PATH);
    LPCWSTR vendor = Rdr_VendorName();
    BOOL ok = TRUE;
    auto load = [&](int slot, auto read) {
        if (pdev->apWatermarkLists[slot] != nullptr) return;  // once per device record and list
        auto* list = new (std::nothrow) RdrWatermarkList;
        if (list == nullptr) {
            ok = FALSE;
            return;
        }
        // The record count is not looked at: an empty or failed read is stored as an empty list
        // and not tried again until the lists are freed.
        read(list);
        pdev->apWatermarkLists[slot] = list;
    };
    // Both lists are loaded before the order, which takes its keys from them.
    load(RDR_WMK_SHARED, [&](RdrWatermarkList* l) { Rdr_ReadSharedWatermarks(pdev->hPrinter, l); });
    load(RDR_WMK_USER, [&](RdrWatermarkList* l) { Rdr_ReadPrivateWatermarks(vendor, printer, driver, l); });
    if (pdev->apWatermarkLists[RDR_WMK_ORDER] == nullptr) {
        auto* order = new (std::nothrow) RdrWatermarkOrder;
        if (order == nullptr) return FALSE;
        // Without memory for a list the order is built from the lists that exist.
        Rdr_ReadWatermarkOrder(vendor, printer, driver, Slot<RdrWatermarkList>(pdev, RDR_WMK_SHARED),
                               Slot<RdrWatermarkList>(pdev, RDR_WMK_USER), order);
        pdev->apWatermarkLists[RDR_WMK_ORDER] = order;
    }
    return ok;
}

void Rdr_FreeWatermarks(RDR_PDEV* pdev) {
    if (pdev == nullptr) return;
    delete Slot<RdrWatermarkList>(pdev, RDR_WMK_SHARED);
    delete Slot<RdrWatermarkList>(pdev, RDR_WMK_USER);
    delete Slot<RdrWatermarkOrder>(pdev, RDR_WMK_ORDER);
    // Cleared slots make a second call harmless and let a later load read everything afresh.
    for (void*& slot : pdev->apWatermarkLists) slot = nullptr;
}

void Rdr_RefreshDocumentWatermark(RDR_PDEV* pdev) {
    if (pdev == nullptr) return;
    const RdrWatermarkOrder* order = Slot<RdrWatermarkOrder>(pdev, RDR_WMK_ORDER);
    if (order == nullptr || order->nCount == 0) return;
    OEMDEV* dm = Rdr_OemDev(pdev);
    const DWORD entries = order->nCount < RDR_WATERMARK_ORDER_MAX ? order->nCount : RDR_WATERMARK_ORDER_MAX;
    // The reset is written to the document settings themselves, so the new position stays after
    // this call.
    if (dm->wWmkListPos >= entries) dm->wWmkListPos = 0;
    const WatermarkOrderEntry& entry = order->aEntry[dm->wWmkListPos];
    const bool shared = entry.bShared != 0;
    const RdrWatermarkList* list = Slot<RdrWatermarkList>(pdev, shared ? RDR_WMK_SHARED : RDR_WMK_USER);
    if (list == nullptr) return;
    const KeyCopies keys(list, shared ? RDR_SHARED_WATERMARKS_MAX : RDR_USER_WATERMARKS_MAX);
    for (DWORD i = 0; i < keys.count; ++i) {
        // The order entry holds only key and title, so the full record is looked up in the list;
        // without a match the document keeps its watermark.
        if (!Rdr_MatchWatermarkKey(&entry, keys.list[i].key, keys.list[i].title)) continue;
        const BYTE* found = reinterpret_cast<const BYTE*>(&list->aRecord[i]);
        BYTE* current = reinterpret_cast<BYTE*>(&dm->WmkInfo);
        constexpr size_t title = offsetof(WatermarkRecord, szWmkTitle), text = offsetof(WatermarkRecord, szWmkStr);
        // When title and text already agree, the document's other watermark values are kept even
        // if the stored record differs in them. Otherwise the whole record is replaced.
        if (!SameText(found + title, current + title, 32) || !SameText(found + text, current + text, 129))
            std::memcpy(current, found, sizeof(WatermarkRecord));
        return;
    }
}
