/*
 * Gives dialog popups their common plumbing. Rows are closed up by measuring controls in client
 * pixels, sliding the ones below and shortening the window. Each message can first go to a library
 * hook, and help requests become driver help calls. Nothing is kept between calls.
 */
#include "dialogs/device/popup_layout.h"

#include "dd_proc_exports.h"
#include "framework/framework.h"
#include "pages/document/page_frame.h"
#include "startup/startup.h"
#include "win/user.h"

namespace {

POINT TopLeft(HWND dlg, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    POINT p{r.left, r.top};
    ScreenToClient(dlg, &p);
    return p;
}

}  // namespace

int ControlTop(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    return c ? TopLeft(dlg, c).y : 0;
}

void MoveControlUp(HWND dlg, int id, int dy) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return;
    const POINT p = TopLeft(dlg, c);
    SetWindowPos(c, nullptr, p.x, p.y - dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CloseGap(HWND dlg, const int* moving, int dy) {
    // A missing control measures as 0, so a gap computed from a missing lower row is negative and
    // moves nothing.
    if (dy <= 0) return;
    for (; *moving; ++moving) MoveControlUp(dlg, *moving, dy);
    RECT w;
    GetWindowRect(dlg, &w);
    SetWindowPos(dlg, nullptr, 0, 0, w.right - w.left, w.bottom - w.top - dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool OfferPopupToHook(WORD dialog, HWND dlg, UINT message, WPARAM wp, LPARAM lp, INT_PTR* result) {
    auto hook = reinterpret_cast<DDProc_DlgProc_fn*>(DDProcEntryPoint(DD_DlgProc));
    if (!hook) return false;
    LONG handled = 0;
    *result = hook(dialog, dlg, message, wp, lp, &handled);
    // *result is written even when the hook declines, so callers must test the return value before
    // using it.
    return handled != 0;
}

bool AnswerHelpMessage(UINT message, WPARAM wp, LPARAM lp, const HelpPair* table) {
    if (message == WM_HELP) {
        if (const auto* info = reinterpret_cast<const HELPINFO*>(lp))
            ShowDriverHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(table));
        return true;
    }
    if (message == WM_CONTEXTMENU) {
        ShowDriverHelp(reinterpret_cast<HWND>(wp), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(table));
        return true;
    }
    return false;
}
