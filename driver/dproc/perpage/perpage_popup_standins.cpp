// The popups the Per Page Setting dialog opens come with their own change; until then each closes
// on OK or Cancel and changes nothing.
#include "perpage/perpage_dialog.h"

namespace {

INT_PTR ClosingPopup(HWND dlg, UINT message, WPARAM wp) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

#define PER_PAGE_POPUP(name)                                                                \
    __attribute__((weak)) INT_PTR CALLBACK name(HWND dlg, UINT message, WPARAM wp, LPARAM) { \
        return ClosingPopup(dlg, message, wp);                                              \
    }
PER_PAGE_POPUP(ListNameEditDlgProc)
PER_PAGE_POPUP(PunchSettingDlgProc)
PER_PAGE_POPUP(StapleSettingDlgProc)
PER_PAGE_POPUP(IndexPaperDlgProc)
PER_PAGE_POPUP(CaptionDetailDlgProc)
#undef PER_PAGE_POPUP
