// The sheet's ten per-page lists: read from the user's registry when the sheet's first page starts,
// written back when the sheet's settings are stored, freed with the sheet's pages.
#include "stores/sheet_lists.h"

#include "constraints/constraint_work_area.h"
#include "base/inter_sheet_lists.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "stores/per_page_entry.h"
#include "settings/registry_change.h"

namespace {

ConstraintWorkArea* Lists(SheetPage* session) {
    return session ? WorkAreaFields(GetSessionWorkArea(session)) : nullptr;
}

// The printer and driver names the lists are keyed by; false without a printer.
bool Names(SheetPage* session, WCHAR (&printer)[MAX_PATH], WCHAR (&driver)[MAX_PATH]) {
    HANDLE h = GetSessionPrinter(session);
    return h && GetPrinterName(h, printer, MAX_PATH) && printer[0] && GetDriverName(h, driver);
}

}  // namespace

void LoadSheetPerPageLists(SheetPage* session) {
    ConstraintWorkArea* w = Lists(session);
    if (!w) return;
    for (PerPageList* l : w->PerPage.pLists)
        if (l) return;  // already loaded (another page, or My Tab's copy)
    WCHAR printer[MAX_PATH] = {}, driver[MAX_PATH] = {};
    if (!Names(session, printer, driver)) return;
    for (LONG n = 1; n <= PER_PAGE_LIST_COUNT; ++n) {
        PerPageList* l = ReadInterSheetList(printer, driver, n);
        if (l) InitPerPageList(l, n);
        w->PerPage.pLists[n - 1] = l;
    }
}

BOOL StoreSheetPerPageLists(SheetPage* session) {
    ConstraintWorkArea* w = Lists(session);
    WCHAR printer[MAX_PATH] = {}, driver[MAX_PATH] = {};
    if (!w || !Names(session, printer, driver)) return TRUE;
    // The ten lists as one change: all of them new, or (one failed) none.
    RegistryChange change;
    if (!change.on) return FALSE;
    for (LONG n = 1; n <= PER_PAGE_LIST_COUNT; ++n)
        if (const PerPageList* l = w->PerPage.pLists[n - 1])
            if (!WriteInterSheetList(printer, driver, n, l)) return FALSE;
    return change.Keep() ? TRUE : FALSE;
}

void FreeSheetPerPageLists(SheetPage* session) {
    ConstraintWorkArea* w = Lists(session);
    if (!w) return;
    for (PerPageList*& l : w->PerPage.pLists)
        if (l) {
            FreeInterSheetList(l);
            l = nullptr;
        }
}

const PerPageList* SheetPerPageListAt(SheetPage* session, LONG number) {
    ConstraintWorkArea* w = Lists(session);
    if (!w || number < 1 || number > PER_PAGE_LIST_COUNT) return nullptr;
    return w->PerPage.pLists[number - 1];
}

BOOL ReplaceSheetPerPageList(SheetPage* session, LONG number, PerPageList* list) {
    ConstraintWorkArea* w = Lists(session);
    if (!w || number < 1 || number > PER_PAGE_LIST_COUNT) {
        FreeInterSheetList(list);
        return FALSE;
    }
    FreeInterSheetList(w->PerPage.pLists[number - 1]);
    w->PerPage.pLists[number - 1] = list;
    return TRUE;
}
