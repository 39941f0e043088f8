// What the sheet keeps of the stores while it is open: its ten per-page lists in its work area (the
// user's registry behind them), its watermark lists and its overlay form lists.
#pragma once
#include <vector>

#include "base/watermark_order.h"
#include "oemdev.h"
#include "win/types.h"

struct SheetPage;

void LoadSheetPerPageLists(SheetPage* session);
BOOL StoreSheetPerPageLists(SheetPage* session);
void FreeSheetPerPageLists(SheetPage* session);
struct PerPageList;
// The sheet's list `number` (1 to 10) while the sheet holds it, else null.
const PerPageList* SheetPerPageListAt(SheetPage* session, LONG number);
// The sheet's list `number` becomes `list` (taken over; the one it held is freed). FALSE, with `list`
// freed, when the sheet has no work area.
BOOL ReplaceSheetPerPageList(SheetPage* session, LONG number, PerPageList* list);

// ---- Watermarks ----
// The sheet's registered watermarks and the user's order of them.
struct SheetWatermarkLists {
    std::vector<WatermarkRecord> shared, own;
    std::vector<WatermarkOrderEntry> order;
    bool loaded = false;
    bool changed = false;  // edited since loading: stored when the sheet's settings are
    // The lists as the stores held them: only a list that differs is written back, so a list that read
    // as damaged (and so empty) stays as it is stored unless the sheet changed it.
    std::vector<WatermarkRecord> sharedAsStored, ownAsStored;
    std::vector<WatermarkOrderEntry> orderAsStored;
};
// Loaded once per sheet: the printer's shared watermarks (the built-in ones when it has none
// registered), the user's own and the user's order list.
SheetWatermarkLists* SheetWatermarks(SheetPage* param);

// The record behind an entry of the order list; whether the choice changed when kept in step with the
// lists (a position past the end becomes 0; a record that differs in title or text replaces the copy);
// shared entries naming a built-in watermark get its definition back.
// Writes the sheet's lists when they were edited: the shared list (refused without the right to
// administer the printer, and not from the defaults of a connection), the user's own, the order.
BOOL StoreSheetWatermarks(SheetPage* param);
BOOL FindWatermarkIn(const SheetWatermarkLists& lists, LONG index, WatermarkRecord* out);
BOOL ReconcileWatermarkIn(const SheetWatermarkLists& lists, OEMDEV* o);
void ResetBuiltInWatermarksIn(SheetWatermarkLists& lists, const WatermarkRecord* builtIns);

// ---- Overlay forms ----
struct OverlayForm {
    WCHAR szPath[MAX_PATH];
    CHAR szNameA[65];
    WCHAR szNameW[65];
    BOOL bShared;
};
struct DeviceForm {
    CHAR szName[41];
    CHAR szComment[64];
    BOOL bListed;
    LONG nLocation;
};
// The sheet's overlay form list: the forms registered under the user's key, the forms of the printer's
// shared form folder and the forms stored on the device.
struct OverlayFormList {
    std::vector<OverlayForm> own, shared;
    std::vector<DeviceForm> device;
};
OverlayFormList* SheetOverlayForms(SheetPage* param);
// The form at a list position: with sharing, the shared forms first and then the user's (past both:
// the first shared form); without, the user's (past them: the last).
const OverlayForm* OverlayFormAt(bool shared, const OverlayFormList& forms, LONG pos);
