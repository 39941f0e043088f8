// The preview pane's per-sheet state and the values held while a change runs the constraint engine.
#include "framework/preview/preview_pane_state.h"

#include <cstring>

#include "framework/work_area.h"
#include "oemdev.h"

// The functions below that take a session reach the held values through this lookup, so a sheet
// without a work area makes them do nothing.
PreviewPaneState* PreviewState(SheetPage* session) {
    FrameworkWorkArea* w = FrameworkArea(session);
    return w ? &w->Preview : nullptr;
}

// Holding a slot a second time replaces its earlier value. The bytes are copied because Value
// follows a one-byte flag in a packed struct and so has no alignment for a direct 64-bit store.
void HoldPaperViewValue(SheetPage* session, PaperViewHeldSlot slot, LONGLONG value) {
    PreviewPaneState* p = PreviewState(session);
    if (!p || slot < 0 || slot >= PAPER_VIEW_HELD_SLOTS) return;
    p->PaperHeld[slot].bHeld = 1;
    std::memcpy(p->PaperHeld[slot].Value, &value, sizeof value);
}

void HoldPrinterViewValue(SheetPage* session, PrinterViewHeldSlot slot, LONG value) {
    PreviewPaneState* p = PreviewState(session);
    if (!p || slot < 0 || slot >= PRINTER_VIEW_HELD_SLOTS) return;
    p->PrinterHeld[slot].bHeld = 1;
    std::memcpy(p->PrinterHeld[slot].Value, &value, sizeof value);
}

// Clearing the flags is enough: the old bytes stay in Value, but ApplyPaperViewHeldValues looks at
// a slot only while its bHeld is set.
void ReleaseHeldValues(SheetPage* session) {
    PreviewPaneState* p = PreviewState(session);
    if (!p) return;
    for (PreviewHeldValue4& h : p->PrinterHeld) h.bHeld = 0;
    for (PreviewHeldValue8& h : p->PaperHeld) h.bHeld = 0;
}

// Slots that are not held leave their field in the record as it is. The flags are not cleared
// here, so the same values can be applied again until ReleaseHeldValues runs.
void ApplyPaperViewHeldValues(const PreviewPaneState* p, OEMDEV* o) {
    if (!p || !o) return;
    for (int slot = 0; slot < PAPER_VIEW_HELD_SLOTS; ++slot) {
        if (!p->PaperHeld[slot].bHeld) continue;
        LONGLONG v;
        std::memcpy(&v, p->PaperHeld[slot].Value, sizeof v);
        // A size of 2100 by 2970 is held as 2970 * 2^32 + 2100, which gives first = 2100 and
        // second = 2970. Plain values use only the low half.
        const LONG first = static_cast<LONG>(v & 0xFFFFFFFF), second = static_cast<LONG>(v >> 32);
        const BYTE b = static_cast<BYTE>(first);
        switch (slot) {
            case HELD_ORIENTATION: o->nOrientation = b; break;
            case HELD_PAPER_SIZE: o->nPaperSize = static_cast<SHORT>(first); break;
            case HELD_OUT_PAPER_SIZE: o->nOutPaperSize = static_cast<SHORT>(first); break;
            case HELD_NUP_ON: o->bNup = b; break;
            case HELD_NUP: o->nNup = b; break;
            case HELD_LAYOUT_ON: o->bLayout = b; break;
            case HELD_LAYOUT_MODE: o->nLayoutMode = b; break;
            case HELD_DUPLEX: o->nDuplex = b; break;
            case HELD_BINDING: o->nBinding = b; break;
            case HELD_STAPLE_ON: o->bStaple = b; break;
            case HELD_STAPLE_MODE: o->nStapleMode = b; break;
            case HELD_PUNCH_ON: o->bPunch = b; break;
            case HELD_PUNCH_NUM: o->nPunchNum = b; break;
            // The millimetre sizes are stored as 16-bit pairs, so both halves are narrowed; the
            // inch sizes keep all 32 bits.
            case HELD_IN_USER_SIZE_MM:
                o->sizInUserDefPaperMM.cx = static_cast<SHORT>(first),
                o->sizInUserDefPaperMM.cy = static_cast<SHORT>(second);
                break;
            case HELD_IN_USER_SIZE_IN: o->sizInUserDefPaperIN.cx = first, o->sizInUserDefPaperIN.cy = second; break;
            case HELD_OUT_USER_SIZE_MM:
                o->sizOutUserDefPaperMM.cx = static_cast<SHORT>(first),
                o->sizOutUserDefPaperMM.cy = static_cast<SHORT>(second);
                break;
            case HELD_OUT_USER_SIZE_IN: o->sizOutUserDefPaperIN.cx = first, o->sizOutUserDefPaperIN.cy = second; break;
            case HELD_PAGE_LAYOUT: o->nPageLayout = b; break;
            default: break;
        }
    }
}
