// The page-context accessors of the library's dialogs (see page_context.h).
#include "page_context.h"

#include <cstring>

#include "doc_defaults.h"
#include "settings_records.h"
#include "sheet_session.h"
#include "win/user.h"
#include "ids/color_adjust_ids.h"

namespace {

// Reaches the sheet's session through the page record and hands out its parts. The page accessors
// all go through CoreSession, so a null page, an empty lParam or a session of another kind ends in
// a fallback such as null, FALSE, INVALID_HANDLE_VALUE or 1. The settings pointers lead into the
// session or its DEVMODE and are not copies, so writing through them changes the live settings.
SheetSession* CoreSession(const void* page) {
    if (!page) return nullptr;
    SheetSession* s;
    std::memcpy(&s, static_cast<const BYTE*>(page) + PROPSHEETPAGE_LPARAM_OFFSET, sizeof s);
    // Sessions of other kinds (first byte not 0) have a layout of their own, which no part of this
    // driver makes: they read as missing.
    return s && reinterpret_cast<const BYTE*>(s)[0] == 0 ? s : nullptr;
}

}  // namespace

BOOL IsCoreSheetSession(const void* page) { return CoreSession(page) != nullptr; }

OEMDEV* GetDocSettings(const void* page) {
    const SheetSession* s = CoreSession(page);
    return s && s->pDevMode ? &s->pDevMode->OEMDev : nullptr;
}

HANDLE GetSessionPrinter(const void* page) {
    const SheetSession* s = CoreSession(page);
    return s ? s->hPrinter : INVALID_HANDLE_VALUE;
}

LONG HasChangePermission(const void* page) {
    const SheetSession* s = CoreSession(page);
    return s ? s->nPermission : 1;
}

BYTE* GetSessionWorkArea(const void* page) {
    SheetSession* s = CoreSession(page);
    return s ? s->PageContext : nullptr;
}

OEMDEV* GetSavedDocSettings(const void* page) {
    SheetSession* s = CoreSession(page);
    return s ? &s->SavedOemDev : nullptr;
}

DEVOPTION* GetDevOption(const void* page) {
    const SheetSession* s = CoreSession(page);
    // The cast needs pDevMode to point at a whole DevModeWork, since DevOption lies in its
    // DevModeExt part.
    return s && s->pDevMode ? &reinterpret_cast<DevModeWork*>(s->pDevMode)->DevModeExt.DevOption : nullptr;
}

OEMDEV* GetDefaultDocSettings(const void* page) {
    SheetSession* s = CoreSession(page);
    return s ? FillDefaultDocSettings(s->hPrinter, &s->DefaultOemDev) : nullptr;
}

void FocusDefaultButton(HWND dialog) {
    HWND button = dialog ? GetDlgItem(dialog, IDC_COLOR_ADJUST_DEFAULT) : nullptr;
    // With lParam 1, WM_NEXTDLGCTL takes wParam as the window to focus; unlike plain SetFocus it
    // also moves the default-button border.
    if (button && GetFocus() != button) SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), 1);
}
