// The lists a preset carries. The sheet keeps its watermarks and forms in the Stamp page's lists; its
// per-page lists live in the user's store, so a preset that replaces them keeps its copies here until
// the sheet's settings are stored (a cancelled sheet stores nothing).
#include "stores/preset_lists.h"

#include <cstring>
#include <string>
#include <vector>

#include "device/resident_cache.h"
#include "base/inter_sheet_lists.h"
#include "base/session_accessors.h"
#include "base/watermark_order.h"
#include "framework/framework.h"
#include "stores/settings_lists.h"
#include "model_data.h"
#include "stores/sheet_lists.h"
#include "stores/per_page_entry.h"
#include "stores/preset_session.h"
#include "proc_state.h"
#include "resident_profiles.h"
#include "stores/sheet_lists.h"
#include "sheet_session.h"
#include "stores/form_files.h"
#include "stores/watermark_store.h"
#include "texts/ui_texts.h"
#include "win/memory.h"
#include "win/strings.h"

namespace {

// The overlay forms a preset replaced, stored with the sheet's settings (the per-page lists it
// replaces are the sheet's own, which the sheet stores).
struct PendingLists {
    // The session the mark belongs to. It serves only for comparison and is not dereferenced here.
    const SheetSession* session = nullptr;
    bool forms = false;
};
PendingLists g_pending;

void DropPending() { g_pending = PendingLists{}; }

// Gives the pending record only to the session that owns it. With make, a different session takes
// the record over and the earlier session's mark is lost; without make it gets null, so a sheet
// that applied no preset forms can neither store nor drop another sheet's mark.
PendingLists* PendingOf(SheetPage* param, bool make) {
    const SheetSession* session = param ? SessionOf(param) : nullptr;
    if (!session) return nullptr;
    if (g_pending.session != session) {
        if (!make) return nullptr;
        DropPending();
        g_pending.session = session;
    }
    return &g_pending;
}

// Copies a list into a zeroed process-heap block for the work. An empty list is a success with a
// null pointer and count 0, so false means only that the allocation failed. The items are copied
// by bytes, so T must not own memory.
template <class T>
bool CopyOut(const T* items, size_t n, T*& out, DWORD& count) {
    out = nullptr;
    count = 0;
    if (!n) return true;
    out = static_cast<T*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, n * sizeof(T)));
    if (!out) return false;
    std::memcpy(static_cast<void*>(out), items, n * sizeof(T));
    count = static_cast<DWORD>(n);
    return true;
}

// Dialog types 1 and 2 keep their forms as files with a path (the shared and own lists); other
// types, and a missing model, use the device list.
bool HostForms(const ModelData* m) { return m && (m->Overlay_DlgType == 1 || m->Overlay_DlgType == 2); }

// Writes at most 519 characters and no terminator: the item must come zeroed, as emplace_back()
// delivers it.
void SetPath(OverlayFormItem& item, const WCHAR* path) {
    size_t n = 0;
    while (path[n] && n < 519) ++n;
    std::memcpy(item.szPath, path, n * sizeof(WCHAR));
}

// The sheet's forms as a preset or a store takes them: with shared forms first when asked.
bool FormItems(const ModelData* m, const OverlayFormList& forms, bool withShared, SettingsWork* work) {
    std::vector<OverlayFormItem> items;
    if (HostForms(m)) {
        if (withShared && m->Overlay_Shared)
            for (const OverlayForm& f : forms.shared) SetPath(items.emplace_back(), f.szPath);
        for (const OverlayForm& f : forms.own) SetPath(items.emplace_back(), f.szPath);
    } else {
        for (const DeviceForm& d : forms.device) {
            // Unlisted forms are not carried, and ClampSessionSelections leaves them out of its
            // count in the same way.
            if (!d.bListed) continue;
            OverlayFormItem& item = items.emplace_back();
            // Fixed byte counts, not string copies; ReplaceForms copies the same 40 and 63 bytes
            // back.
            std::memcpy(item.szFname, d.szName, 40);
            std::memcpy(item.szFormName, d.szComment, 63);
            item.dwSrcType = static_cast<DWORD>(d.nLocation);
        }
    }
    return CopyOut(items.data(), items.size(), work->pForms, work->nForms);
}

bool SameText(const WCHAR* a, const WCHAR* b) { return std::u16string_view(a) == std::u16string_view(b); }

// The forms a preset carried become the sheet's: files that are no form files any more are left out.
void ReplaceForms(const ModelData* m, OverlayFormList& forms, const SettingsWork* work) {
    if (HostForms(m)) {
        forms.own.clear();
        for (DWORD i = 0; i < work->nForms; ++i) {
            WCHAR path[521] = {};
            std::memcpy(path, work->pForms[i].szPath, sizeof work->pForms[i].szPath);
            FormFileHeader h;
            std::memset(&h, 0, sizeof h);
            if (!path[0] || !ReadFormFileHeader(path, &h)) continue;
            // The shared folder's forms come with the folder, not with the user's list.
            bool shared = false;
            for (const OverlayForm& f : forms.shared) shared = shared || SameText(f.szPath, path);
            if (shared) continue;
            OverlayForm form{};
            lstrcpynW(form.szPath, path, MAX_PATH);
            std::memcpy(form.szNameA, h.szName, 64);
            std::memcpy(form.szNameW, h.szWideName, sizeof h.szWideName);
            // The wide name was copied by bytes from the file header, so the last character is
            // forced to zero.
            form.szNameW[63] = 0;
            forms.own.push_back(form);
        }
        return;
    }
    forms.device.clear();
    for (DWORD i = 0; i < work->nForms; ++i) {
        DeviceForm d{};
        std::memcpy(d.szName, work->pForms[i].szFname, 40);
        std::memcpy(d.szComment, work->pForms[i].szFormName, 63);
        // FormItems writes only listed forms, so each one that comes back is listed again.
        d.bListed = TRUE;
        d.nLocation = static_cast<LONG>(work->pForms[i].dwSrcType);
        forms.device.push_back(d);
    }
}

// Takes the preset's own watermarks, and its shared ones only when allowed, then rebuilds the
// order against the lists as they now stand. With shared A and B, own C and a preset order of C,
// X, the entry X is dropped because it no longer exists, C is kept, and A and B are appended: C,
// A, B.
void ReplaceWatermarks(SheetPage* param, SheetWatermarkLists& lists, const SettingsWork* work, bool shared) {
    auto take = [](std::vector<WatermarkRecord>& to, const WatermarkRecord* from, DWORD n, DWORD limit) {
        // A null source gives an empty list; a longer one is cut to the limit.
        to.assign(from, from + (from ? (n < limit ? n : limit) : 0));
        for (WatermarkRecord& r : to) ValidateWatermarkFont(&r);
    };
    if (shared) take(lists.shared, work->pShared, work->nShared, kSharedWatermarksMax);
    take(lists.own, work->pPrivate, work->nPrivate, kPrivateWatermarksMax);
    // The preset's order where its watermarks still exist, then every watermark it did not name.
    std::vector<WatermarkOrderEntry> order;
    // bPublic chooses the list to search, so a shared watermark does not vouch for an own one of
    // the same name.
    auto exists = [&](const WatermarkOrderEntry& e) {
        for (const WatermarkRecord& r : e.bPublic ? lists.shared : lists.own)
            if (IsSameWatermarkName(&e, &r)) return true;
        return false;
    };
    for (DWORD i = 0; work->pOrder && i < work->nOrder && order.size() < kWatermarkOrderMax; ++i)
        if (exists(work->pOrder[i])) order.push_back(work->pOrder[i]);
    // The search for unnamed watermarks runs only while the order is shorter than both lists
    // together. Pass 0 appends shared ones, pass 1 own ones, up to kWatermarkOrderMax.
    if (order.size() < lists.shared.size() + lists.own.size()) {
        for (int pass = 0; pass < 2; ++pass)
            for (const WatermarkRecord& r : pass == 0 ? lists.shared : lists.own) {
                bool named = false;
                // Both the list and the name must agree, since a shared and an own watermark may
                // have the same name.
                for (const WatermarkOrderEntry& e : order)
                    named = named || ((e.bPublic != 0) == (pass == 0) && IsSameWatermarkName(&e, &r));
                if (named || order.size() >= kWatermarkOrderMax) continue;
                WatermarkOrderEntry e{};
                MakeWatermarkOrderEntry(&e, &r, pass == 0 ? 1 : 0);
                order.push_back(e);
            }
    }
    lists.order = order;
    lists.changed = true;
    (void)param;
}

}  // namespace

// Numbers start at 1; others give null. A list the sheet holds is returned as a copy, so the
// caller owns the result in either case and may free it without touching the sheet.
PerPageList* SheetPerPageList(SheetPage* param, LONG number) {
    if (number < 1 || number > SETTINGS_PER_PAGE_LISTS) return nullptr;
    if (const PerPageList* held = SheetPerPageListAt(param, number)) return CopyInterSheetList(held);
    PresetNames names;
    PerPageList* list =
        GetPresetNames(param, &names) ? ReadInterSheetList(names.printer, names.driver, number) : nullptr;
    // Only a list read from the store is completed here; the held copy above is returned as it is.
    if (list) InitPerPageList(list, number);
    return list;
}

// The order of the three lists is fixed: index k of records and counts fills profiles[k]. A null
// or empty list is skipped and is no failure. When one allocation fails the others are still
// filled, but the result is FALSE.
BOOL FillProfileNames(SettingsWork* work, const ColorProfileRecord* const records[3], const LONG counts[3]) {
    if (!work) return FALSE;
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
        ProfileNameList& p = work->profiles[k];
        const LONG n = records[k] && counts[k] > 0 ? counts[k] : 0;
        if (!n) continue;
        // Each name has a row of 64 zeroed characters, of which at most 40 are written, so each
        // row ends in zeros. Three names take 3 * 64 * 2 = 384 bytes.
        p.pNames = static_cast<WCHAR(*)[64]>(
            HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<size_t>(n) * 64 * sizeof(WCHAR)));
        if (!p.pNames) {
            ok = false;
            continue;
        }
        for (LONG i = 0; i < n; ++i) {
            const ColorProfileRecord r = records[k][i];
            std::memcpy(p.pNames[i], r.Profile.szProfileName, 40 * sizeof(WCHAR));
        }
        // The count is set only after the rows exist, so a failed allocation leaves no count
        // without names.
        p.nCount = static_cast<DWORD>(n);
    }
    return ok ? TRUE : FALSE;
}

BOOL FillProfileNamesFromPrinter(HANDLE printer, SettingsWork* work) {
    ColorProfileRecord* lists[3] = {};
    LONG counts[3] = {};
    // The results of the three reads are not looked at: a list that stays null with count 0 simply
    // adds no names.
    ReadRGBSourceProfileList(printer, &lists[0], &counts[0]);
    ReadSimulationProfileList(printer, &lists[1], &counts[1]);
    ReadDestinationProfileList(printer, &lists[2], &counts[2]);
    for (int k = 0; k < 3; ++k)
        if (counts[k] > PROFILE_RECORD_LIST_ENTRIES) counts[k] = PROFILE_RECORD_LIST_ENTRIES;
    const ColorProfileRecord* const view[3] = {lists[0], lists[1], lists[2]};
    const BOOL ok = FillProfileNames(work, view, counts);
    // The names were copied into the work, so the record lists can go now.
    for (ColorProfileRecord* l : lists)
        if (l) LocalFree(l);
    return ok;
}

// On FALSE the work may be partly filled. What was allocated stays in it, and the caller has to
// free the work in both cases, as BuildPresetRecord does.
BOOL FillPresetWorkLists(SheetPage* param, SettingsWork* work) {
    if (!work) return FALSE;
    bool ok = true;
    if (!param) {
        const WatermarkRecord* builtIn = BuiltInWatermarkList();
        // The built-in table has no count; a record with an empty key ends it.
        size_t n = 0;
        while (builtIn && builtIn[n].szKey[0]) ++n;
        ok = CopyOut(builtIn, n, work->pShared, work->nShared);
        for (LONG i = 1; i <= SETTINGS_PER_PAGE_LISTS; ++i) {
            auto* list = static_cast<PerPageList*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(PerPageList)));
            if (list) InitPerPageList(list, i);
            work->pLists[i - 1] = list;
            ok = ok && list;
        }
        return ok ? TRUE : FALSE;
    }
    for (LONG i = 1; i <= SETTINGS_PER_PAGE_LISTS; ++i) {
        // A null list, for example when the printer or driver name cannot be read, makes the whole
        // fill fail.
        work->pLists[i - 1] = SheetPerPageList(param, i);
        ok = ok && work->pLists[i - 1];
    }
    // Each call stands left of "&& ok", so it runs even after an earlier failure. Shared forms are
    // included here, unlike in StorePresetWorkLists.
    if (const OverlayFormList* forms = SheetOverlayForms(param)) ok = FormItems(ProcModel(), *forms, true, work) && ok;
    if (const SheetWatermarkLists* w = SheetWatermarks(param)) {
        ok = CopyOut(w->shared.data(), w->shared.size(), work->pShared, work->nShared) && ok;
        ok = CopyOut(w->own.data(), w->own.size(), work->pPrivate, work->nPrivate) && ok;
        ok = CopyOut(w->order.data(), w->order.size(), work->pOrder, work->nOrder) && ok;
    }
    if (const ResidentProfileLists* p = ResidentProfilesOf(GetSessionWorkArea(param))) {
        const ResidentProfileLists lists = *p;
        const ColorProfileRecord* const records[3] = {lists.Rgb.pRecords, lists.Simulation.pRecords,
                                                      lists.Destination.pRecords};
        const LONG counts[3] = {lists.Rgb.nCount, lists.Simulation.nCount, lists.Destination.nCount};
        ok = FillProfileNames(work, records, counts) && ok;
    }
    return ok ? TRUE : FALSE;
}

// A group whose flag is not set leaves the sheet's list alone, so an empty list in the work only
// counts when its flag says that the preset carried it.
void ApplyPresetWorkLists(SheetPage* param, const SettingsWork* work) {
    if (!param || !work) return;
    const BYTE* flags = work->header.groupFlags;
    const ModelData* m = ProcModel();
    // The sheet gets copies, because the work keeps its lists and its caller frees them
    // afterwards. A null list leaves the sheet's list of that number in place.
    if (flags[GROUP_PER_PAGE])
        for (int i = 0; i < SETTINGS_PER_PAGE_LISTS; ++i)
            if (work->pLists[i])
                if (PerPageList* copy = CopyInterSheetList(work->pLists[i]))
                    ReplaceSheetPerPageList(param, i + 1, copy);
    if (flags[GROUP_OVERLAY])
        if (OverlayFormList* forms = SheetOverlayForms(param)) {
            // The sheet's forms change at once, but the store does not: the mark makes
            // StorePresetWorkLists write them at the sheet's apply.
            ReplaceForms(m, *forms, work);
            if (PendingLists* p = PendingOf(param, true)) p->forms = true;
        }
    // The shared watermarks are replaced only when the preset carries them and the user is an
    // administrator of the printer; otherwise just the own ones are.
    if (flags[GROUP_WATERMARK])
        if (SheetWatermarkLists* w = SheetWatermarks(param))
            ReplaceWatermarks(param, *w, work, flags[GROUP_SHARED_WATERMARK] && SessionIsPrinterAdmin(param));
}

// The watermarks go first and need no pending mark. The forms follow only when that succeeded and
// this session has a mark; without a mark or the names, the watermark result alone is returned.
BOOL StorePresetWorkLists(SheetPage* param) {
    bool ok = StoreSheetWatermarks(param) != FALSE;
    PendingLists* p = PendingOf(param, false);
    PresetNames names;
    if (!p || !GetPresetNames(param, &names)) return ok ? TRUE : FALSE;
    if (ok && p->forms)
        if (const OverlayFormList* forms = SheetOverlayForms(param)) {
            // A work that holds nothing but the forms. The shared ones are left out, since they
            // come with their folder and not with the user's list.
            SettingsWork* work = AllocSettingsWork();
            ok = work && FormItems(ProcModel(), *forms, false, work);
            // An empty list is stored too: the preset had no forms.
            if (ok && !work->pForms)
                work->pForms = static_cast<OverlayFormItem*>(
                    HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(OverlayFormItem)));
            ok = ok && work->pForms && StoreSettingsLists(work, names.printer, names.driver, false, nullptr);
            if (work) {
                FreeSettingsWork(work);
                HeapFree(GetProcessHeap(), 0, work);
            }
        }
    // The mark goes once the store was tried, so the next apply does not write the same forms
    // again.
    DropPending();
    return ok ? TRUE : FALSE;
}

void FreePresetWorkLists(SheetPage* param) {
    // Asked without make, so closing one sheet leaves another sheet's mark alone.
    if (PendingOf(param, false)) DropPending();
}
