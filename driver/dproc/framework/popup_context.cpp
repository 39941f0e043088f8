/*
 * Gives popup code one view of its settings, printer and work area, whichever way the popup was
 * opened. CheckPPOPRecord decides whether the parameter is a stand-alone context or a sheet page,
 * and the target is filled from that source. StorePopupParam has to run before PopupTargetOf and
 * IsStandalonePopup, which read back what it put into the window.
 */
#include "framework/popup_context.h"

#include <cstring>

#include "base/popup_records.h"
#include "base/session_accessors.h"
#include "framework/page_param.h"
#include "win/user.h"

PopupTarget ResolvePopupTarget(LPARAM param) {
    PopupTarget t;
    const void* p = reinterpret_cast<const void*>(param);
    // A dialog that has not stored its parameter yet gets a target with all pointers null.
    if (!p) return t;
    if (CheckPPOPRecord(p)) {
        const auto* c = static_cast<const PopupContext*>(p);
        t.standalone = true;
        if (c->bHasWorkArea) t.workArea = c->pWorkArea;
        // A pointer the count does not cover reads as absent.
        t.o = c->pOemDev;
        if (c->nPointers >= 2) t.d = c->pDevOption;
        if (c->nPointers >= 3 && c->phPrinter) t.printer = *c->phPrinter;
        if (c->nPointers >= 4) t.block = c->pComBlock;
        // The slot is reached by a cast, so a context's work area must be the start of a whole
        // StandalonePopupArea.
        if (t.workArea) t.saveSlot = &reinterpret_cast<StandalonePopupArea*>(t.workArea)->SaveSlot;
        return t;
    }
    t.session = PageOf(param);
    t.o = GetDocSettings(t.session);
    t.d = GetDevOption(t.session);
    t.printer = GetSessionPrinter(t.session);
    t.workArea = GetSessionWorkArea(t.session);
    // The block pointer lies at a byte offset in the work area, so it is copied out bytewise,
    // whatever its alignment.
    if (t.workArea) std::memcpy(&t.block, t.workArea + PAGE_CONTEXT_COM_BLOCK, sizeof t.block);
    t.saveSlot = GetSavedDocSettings(t.session);
    return t;
}

void StorePopupParam(HWND dlg, LPARAM param) {
    if (CheckPPOPRecord(reinterpret_cast<const void*>(param)))
        SetWindowLongPtrW(dlg, GWLP_USERDATA, static_cast<LONG_PTR>(POPUP_CONTEXT_TAG));
    SetWindowLongPtrW(dlg, DWLP_USER, param);
}

PopupTarget PopupTargetOf(HWND dlg) { return ResolvePopupTarget(GetWindowLongPtrW(dlg, DWLP_USER)); }

BOOL IsStandalonePopup(HWND dlg) {
    return static_cast<DWORD>(GetWindowLongPtrW(dlg, GWLP_USERDATA)) == POPUP_CONTEXT_TAG;
}
