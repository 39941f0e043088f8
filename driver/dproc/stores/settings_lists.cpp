// The settings file's list sections come from, and go to, the same stores the sheets and the print
// path use.
#include "stores/settings_lists.h"

#include <cstring>
#include <initializer_list>

#include "settings/text/ini_document.h"
#include "settings/text/serializer_support.h"
#include "model_data.h"
#include "proc_state.h"
#include "stores/form_files.h"
#include "stores/watermark_store.h"
#include "win/memory.h"

namespace {

// A LocalAlloc list moved into a heap block the work frees; at most `limit` items.
template <class T>
bool Take(T* list, DWORD count, DWORD limit, T*& out, DWORD& outCount) {
    // The outputs are cleared before the null check, so a store without a list gives an empty
    // result and success; only a failed allocation returns false.
    out = nullptr;
    outCount = 0;
    if (!list) return true;
    // With a count of 12 and a limit of 10, the first 10 items are kept and the rest dropped.
    const DWORD n = count < limit ? count : limit;
    bool ok = true;
    if (n) {
        // Zero items allocate nothing, so an empty list ends as a null pointer with a count of 0.
        out = static_cast<T*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, n * sizeof(T)));
        ok = out != nullptr;
        if (ok) {
            std::memcpy(static_cast<void*>(out), list, n * sizeof(T));
            outCount = n;
        }
    }
    // The source list is released on every path that received one, including a count of 0 and a
    // failed allocation, so the caller must not touch it again.
    LocalFree(list);
    return ok;
}

// Types 1 and 2 keep overlay forms as files on the host. Type 0 is tested separately by the
// callers and uses the device's list; a null model or another type has no form list at all.
bool HostForms(const ModelData* m) { return m && (m->Overlay_DlgType == 1 || m->Overlay_DlgType == 2); }

}  // namespace

// Reads the three watermark lists through Take, then the form list that suits the model. The work
// should arrive zeroed: pForms is assigned only when there are forms to hold, and the earlier
// pointers are overwritten without being freed. After a failure the lists already taken stay in
// the work for its owner to free.
BOOL LoadSettingsLists(HANDLE printer, LPCWSTR printerName, LPCWSTR driverName, SettingsWork* work) {
    if (!work) return FALSE;
    WatermarkRecord* shared = nullptr;
    WatermarkRecord* own = nullptr;
    WatermarkOrderEntry* order = nullptr;
    const DWORD nShared = ReadPrinterWatermarks(printer, &shared);
    bool ok = Take(shared, nShared, kSharedWatermarksMax, work->pShared, work->nShared);
    const DWORD nOwn = ReadUserWatermarks(printerName, driverName, &own);
    // Take stands left of the && so that it runs even after an earlier failure; the other way
    // round, the short circuit would leak the list just read.
    ok = Take(own, nOwn, kPrivateWatermarksMax, work->pPrivate, work->nPrivate) && ok;
    // The order is read last because its entries are matched against the two lists already in the
    // work, after Take has cut them to their limits.
    const DWORD nOrder = ReadWatermarkOrder(printerName, driverName, work->nShared, work->pShared, work->nPrivate,
                                            work->pPrivate, &order);
    ok = Take(order, nOrder, kWatermarkOrderMax, work->pOrder, work->nOrder) && ok;

    const ModelData* m = ProcModel();
    DWORD count = 0;
    if (HostForms(m)) {
        FormList* list = OpenFormList(ProcVendorKeyName(), printerName, driverName);
        // A first pass counts the entries so that one block of the exact size can be allocated;
        // the second pass must use the same filter or it would run past that block.
        for (const FormListEntry* e = list ? list->pFirst : nullptr; e; e = e->pNext) ++count;
        if (count)
            work->pForms = static_cast<OverlayFormItem*>(
                HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, count * sizeof(OverlayFormItem)));
        DWORD n = 0;
        // The list is walked again only if the allocation succeeded; otherwise n stays 0.
        for (const FormListEntry* e = list && work->pForms ? list->pFirst : nullptr; e; e = e->pNext, ++n) {
            // At most 519 units are copied, so the last unit of a 520-unit path keeps the zero
            // from the zeroed allocation and a longer path is cut.
            size_t units = 0;
            while (units < 519 && e->pszPath[units]) ++units;
            std::memcpy(work->pForms[n].szPath, e->pszPath, units * sizeof(WCHAR));
        }
        work->nForms = work->pForms ? n : 0;
        // No forms is a success. It fails only when there were forms to carry and no memory for
        // them.
        ok = ok && (count == 0 || work->pForms);
        CloseFormList(list);
    } else if (m && m->Overlay_DlgType == 0) {
        DevOverlayList* list = OpenDevOverlayList(ProcVendorKeyName(), printerName, driverName);
        // The device list may also hold entries that are not in the driver's list; these are
        // neither counted here nor copied below.
        for (const DevOverlayListEntry* e = list ? list->pFirst : nullptr; e; e = e->pNext)
            count += e->bInDriverList ? 1 : 0;
        if (count)
            work->pForms = static_cast<OverlayFormItem*>(
                HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, count * sizeof(OverlayFormItem)));
        DWORD n = 0;
        for (const DevOverlayListEntry* e = list && work->pForms ? list->pFirst : nullptr; e; e = e->pNext) {
            if (!e->bInDriverList) continue;
            // n moves on only for entries that are kept, so skipped ones leave no gaps in the
            // array.
            OverlayFormItem& item = work->pForms[n++];
            std::memcpy(item.szFname, e->szFname, sizeof item.szFname);
            // Both names are copied as whole arrays, so their last elements are forced to zero in
            // case the source fills them.
            item.szFname[40] = 0;
            std::memcpy(item.szFormName, e->szFormName, sizeof item.szFormName);
            item.szFormName[63] = 0;
            item.dwSrcType = static_cast<DWORD>(e->dwSrcType);
        }
        work->nForms = work->pForms ? n : 0;
        ok = ok && (count == 0 || work->pForms);
        CloseDevOverlayList(list);
    }
    return ok ? TRUE : FALSE;
}

// A null list pointer means "leave the store alone", while a non-null block with a count of 0
// replaces the stored list with an empty one. The watermark lists go first, and the first failure
// ends the work before the forms are touched.
BOOL StoreSettingsLists(const SettingsWork* work, LPCWSTR printerName, LPCWSTR driverName, bool admin, DWORD* forms) {
    DWORD dummy = 0;
    // The count is kept through a reference, so the code below can add to it whether or not the
    // caller asked for it.
    DWORD& n = forms ? *forms : dummy;
    n = 0;
    if (!work) return FALSE;
    bool ok = true;
    // Without administer rights the shared list is skipped rather than treated as an error, and
    // the user's own lists are still stored.
    if (admin && work->pShared)
        ok = WritePrinterWatermarks(printerName, work->pShared,
                                    work->nShared < kSharedWatermarksMax ? work->nShared : kSharedWatermarksMax) != 0;
    if (ok && work->pPrivate)
        ok = WriteUserWatermarks(printerName, driverName, work->pPrivate,
                                 work->nPrivate < kPrivateWatermarksMax ? work->nPrivate : kPrivateWatermarksMax) != 0;
    if (ok && work->pOrder)
        ok = WriteWatermarkOrder(printerName, driverName, work->pOrder,
                                 work->nOrder < kWatermarkOrderMax ? work->nOrder : kWatermarkOrderMax) != 0;
    if (!ok) return FALSE;
    // A model with neither kind of form list passes through both branches below, and the call
    // succeeds with a form count of 0.
    const ModelData* m = ProcModel();
    if (!work->pForms) {
        // The list stays as it is.
        if (HostForms(m)) {
            // Nothing is changed here; the existing entries are only counted, so the caller learns
            // how many forms remain.
            FormList* list = OpenFormList(ProcVendorKeyName(), printerName, driverName);
            for (const FormListEntry* e = list ? list->pFirst : nullptr; e; e = e->pNext) ++n;
            CloseFormList(list);
        } else if (m && m->Overlay_DlgType == 0) {
            DevOverlayList* list = OpenDevOverlayList(ProcVendorKeyName(), printerName, driverName);
            for (const DevOverlayListEntry* e = list ? list->pFirst : nullptr; e; e = e->pNext)
                n += e->bInDriverList ? 1 : 0;
            CloseDevOverlayList(list);
        }
        return TRUE;
    }
    if (HostForms(m)) {
        // The old entries are removed and the new ones added in the opened list, which is then
        // saved once.
        FormList* list = OpenFormList(ProcVendorKeyName(), printerName, driverName);
        if (!list) return FALSE;
        while (list->pFirst) RemoveFormListEntry(list, list->pFirst);
        for (DWORD i = 0; i < work->nForms; ++i) {
            // The path is copied to a local buffer and terminated there, since the work is const.
            // Empty paths and those starting with two backslashes are skipped, and n counts only
            // the entries that were really added.
            WCHAR path[520] = {};
            std::memcpy(path, work->pForms[i].szPath, sizeof path);
            path[519] = 0;
            // Files that are gone or no form files are not registered.
            if (path[0] && !(path[0] == u'\\' && path[1] == u'\\') && AddFormListEntry(list, path)) ++n;
        }
        ok = SaveFormList(list) != FALSE;
        CloseFormList(list);
    } else if (m && m->Overlay_DlgType == 0) {
        DevOverlayList* list = OpenDevOverlayList(ProcVendorKeyName(), printerName, driverName);
        if (!list) return FALSE;
        while (list->pFirst) RemoveDevOverlayEntry(list, list->pFirst);
        for (DWORD i = 0; i < work->nForms; ++i) {
            // Copying 40 of 41 and 63 of 64 characters into zeroed arrays keeps both strings
            // terminated.
            CHAR name[41] = {}, form[64] = {};
            std::memcpy(name, work->pForms[i].szFname, 40);
            std::memcpy(form, work->pForms[i].szFormName, 63);
            if (DevOverlayListEntry* e = AddDevOverlayEntry(list, name, static_cast<LONG>(work->pForms[i].dwSrcType))) {
                // Without this flag the entry would be passed over by the counting above and by
                // LoadSettingsLists.
                e->bInDriverList = 1;
                std::memcpy(e->szFormName, form, sizeof form);
                ++n;
            }
        }
        ok = SaveDevOverlayList(list) != FALSE;
        CloseDevOverlayList(list);
    }
    return ok ? TRUE : FALSE;
}

// Only reads the document, so it can run before anything is stored. It checks each list's count
// key against the numbered items actually present.
BOOL ListSectionsComplete(const IniDocument* doc) {
    if (!doc) return FALSE;
    // Each announced item must carry its first key (any of the forms the section writes).
    auto whole = [doc](const WCHAR* section, const WCHAR* countKey, const char* prefix,
                       std::initializer_list<const char*> firstKeys, LONG limit = SETTINGS_MAX_LIST_ITEMS) {
        LONG count = 0;
        // A section without its count key carries no list, which counts as complete.
        if (!IniKeyExists(doc, section, countKey)) return true;
        // An unreadable, negative or too large count is refused before the loop, which also bounds
        // the number of key lookups.
        if (!GetIniInt(doc, section, countKey, &count) || count < 0 || count > limit) return false;
        for (LONG n = 1; n <= count; ++n) {
            // With a count of 3, items 1 and 2 alone are not enough: item 3 must have at least one
            // of the first keys too.
            bool found = false;
            for (const char* first : firstKeys) {
                WCHAR key[64];
                NumberedKey(key, 64, prefix, static_cast<DWORD>(n), first);
                found = found || IniKeyExists(doc, section, key);
            }
            if (!found) return false;
        }
        return true;
    };
    // Each per-page list has its own numbered section and a lower item limit than the default.
    for (DWORD n = 1; n <= SETTINGS_PER_PAGE_LISTS; ++n) {
        WCHAR section[16];
        NumberedKey(section, 16, "InterSheet", n, "");
        if (!whole(section, u"ISPerPageNum", "ISPerPage", {".szPageNumber"}, SETTINGS_MAX_PER_PAGE_ITEMS)) return FALSE;
    }
    // An overlay item may begin with either key, because host forms are known by path and device
    // forms by file name.
    return whole(u"Overlay", u"FormListNum", "Form", {".szPath", ".szFname"}) &&
                   whole(u"Watermark_Private", u"WMInfoCnt", "WMInfo", {".szKey"}) &&
                   whole(u"Watermark_Public", u"WMInfoCnt", "WMInfo", {".szKey"}) &&
                   whole(u"Watermark_Order", u"WMOrderCnt", "WMOrder", {".szKey"})
               ? TRUE
               : FALSE;
}
