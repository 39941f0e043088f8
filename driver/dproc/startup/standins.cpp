// Weak stand-ins for the library's later work: without them the start-up loads no tool-tip texts,
// text-box rules or numbered messages, the popups of later pages close on OK or Cancel, and the
// printer-wide dialogs of the Settings page answer nothing. Each goes when its own definition is
// linked in.
#include "startup/standins.h"

#include "framework/popups.h"
#include "framework/postcard_unit.h"
#include "devcom/user_store.h"
#include "dproc_internal.h"
#include "pages/page_frame.h"
#include "pages/page_neighbours.h"
#include "startup/startup.h"
#include "win/prsht.h"
#include "win/user.h"
#include "win/codepage.h"
#include "password_codec.h"
#include <cstring>

__attribute__((weak)) void LoadTabTooltipTexts(ZpdFile*) {}
__attribute__((weak)) void LoadTextBoxRules(ZpdFile*, const ModelData*) {}
__attribute__((weak)) void FreeTextBoxRules() {}
__attribute__((weak)) BOOL LoadMessageTexts(ZpdFile*) { return FALSE; }
__attribute__((weak)) void FreeMessageTexts() {}
__attribute__((weak)) void DestroyStopIconToolTips() {}

#include "devcom/bidi_exports.h"
#include "devcom/device_auth.h"

// The start-up binds the device-dependent library; without it (tests) no entry point is bound.
__attribute__((weak)) FARPROC DDProcEntryPoint(int) { return nullptr; }

namespace {

// The least popup: OK and Cancel end it with their ids.
INT_PTR ClosingProc(HWND dlg, UINT message, WPARAM wp) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// ---- What the document pages call of their neighbours -------------------------------------------
// The preset machinery, the custom-paper lists, the start-up checks, the My Tab hooks, the entry
// paper and profile combos and the device authentication come with their own pages; until then the
// pages run without them.
__attribute__((weak)) void FirstPageInitChecks(HWND, WPARAM, LPARAM) {}
__attribute__((weak)) void NotifyHostChanged(const void*, LONG) {}

// The popups of later pages: their templates arrive with them, so MyDialogBox finds none and the
// button changes nothing.
#define CLOSING_POPUP(name)                                                                 \
    __attribute__((weak)) INT_PTR CALLBACK name(HWND dlg, UINT message, WPARAM wp, LPARAM) { \
        return ClosingProc(dlg, message, wp);                                                \
    }
CLOSING_POPUP(WatermarkSettingDlgProc)
CLOSING_POPUP(CopyProtectPatternDlgProc)
CLOSING_POPUP(CopyProtectDrvEditDlgProc)
CLOSING_POPUP(CopyProtectEditDlgProc)
CLOSING_POPUP(CopyProtectDlgProc)
CLOSING_POPUP(OverlayInfoDlgProc)
CLOSING_POPUP(DevOverlayInfoDlgProc)
CLOSING_POPUP(ImageShiftDlgProc)
CLOSING_POPUP(PerPageSettingDlgProc)
#undef CLOSING_POPUP
// The staple and punch position marks of the finishing rules.
__attribute__((weak)) LONG MarkFinishingPositions(HWND, const void*) { return 1; }
