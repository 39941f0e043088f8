// What the preview pane keeps per sheet in the framework's part of the page work area: the view, the
// printer view's scroll state and subclassed picture controls, and the values held while a change
// runs the constraint engine (a preview painted meanwhile shows the value from before the change).
#pragma once
#include "win/types.h"

struct SheetPage;
struct OEMDEV;

// Held-value slots of the paper view, in their order in the work area.
enum PaperViewHeldSlot {
    HELD_ORIENTATION,
    HELD_PAPER_SIZE,
    HELD_OUT_PAPER_SIZE,
    HELD_NUP_ON,
    HELD_NUP,
    HELD_LAYOUT_ON,
    HELD_LAYOUT_MODE,
    HELD_DUPLEX,
    HELD_BINDING,
    HELD_STAPLE_ON,
    HELD_STAPLE_MODE,
    HELD_PUNCH_ON,
    HELD_PUNCH_NUM,
    HELD_IN_USER_SIZE_MM,
    HELD_IN_USER_SIZE_IN,
    HELD_OUT_USER_SIZE_MM,
    HELD_OUT_USER_SIZE_IN,
    HELD_PAGE_LAYOUT,
    PAPER_VIEW_HELD_SLOTS
};
// ... of the printer view.
enum PrinterViewHeldSlot {
    HELD_DEFAULT_SOURCE,
    HELD_OUT_BIN,
    HELD_CENTER_STAPLE_FOLD,
    HELD_FRONT_COVER_ON,
    HELD_FRONT_COVER_TRAY,
    HELD_BACK_COVER_ON,
    HELD_BACK_COVER_TRAY,
    HELD_FOLDING_ON,
    HELD_FOLDING_MODE,
    HELD_RING_BINDING,
    HELD_PERFECT_BINDING,
    PRINTER_VIEW_HELD_SLOTS
};

#define PREVIEW_SUBCLASS_ROWS 32
#define PREVIEW_SUBCLASS_USED 31  // rows ever used

typedef LRESULT(CALLBACK* PREVIEW_WNDPROC)(HWND, UINT, WPARAM, LPARAM);

#pragma pack(push, 1)
struct PreviewHeldValue4 {
    BYTE bHeld;
    BYTE Value[4];
};
struct PreviewHeldValue8 {
    BYTE bHeld;
    BYTE Value[8];  // a pair of sizes: the first, then the second
};
struct PreviewSubclassEntry {
    HWND hPage;
    HWND hControl;
    PREVIEW_WNDPROC pPrevious;
};
struct PreviewPaneState {
    LONG bPrinterView;  // 0 paper view, 1 printer view
    LONG bAddressFetched;
    PreviewSubclassEntry Subclass[PREVIEW_SUBCLASS_ROWS];
    LONG nSubclass;
    LONG bScrollSet;
    LONG nScrollX;
    LONG nScrollY;
    PreviewHeldValue4 PrinterHeld[PRINTER_VIEW_HELD_SLOTS];
    PreviewHeldValue8 PaperHeld[PAPER_VIEW_HELD_SLOTS];
};
#pragma pack(pop)

// The pane state of the sheet; null for no session or a host-built one.
PreviewPaneState* PreviewState(SheetPage* session);
// Holds a slot's value (a size: cx in the low 32 bits, cy in the high 32 bits) or lets it go.
void HoldPaperViewValue(SheetPage* session, PaperViewHeldSlot slot, LONGLONG value);
void HoldPrinterViewValue(SheetPage* session, PrinterViewHeldSlot slot, LONG value);
void ReleaseHeldValues(SheetPage* session);
// Writes each held paper-view value into the record.
void ApplyPaperViewHeldValues(const PreviewPaneState* state, OEMDEV* settings);
