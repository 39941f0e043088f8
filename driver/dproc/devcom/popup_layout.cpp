/*
 * Positions are read in screen coordinates and turned into the dialog's client coordinates, which
 * SetWindowPos expects for a child; CloseGap shifts the controls first and then shrinks the dialog
 * itself.
 */
#include "devcom/popup_layout.h"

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
    if (dy <= 0) return;
    for (; *moving; ++moving) MoveControlUp(dlg, *moving, dy);
    RECT w;
    GetWindowRect(dlg, &w);
    // The new height is the outer one, frame included, matching GetWindowRect.
    SetWindowPos(dlg, nullptr, 0, 0, w.right - w.left, w.bottom - w.top - dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
