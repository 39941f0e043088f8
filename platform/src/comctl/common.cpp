// InitCommonControls(Ex), the class table of the common controls and their shared helpers.
#include "comctl_internal.h"
#include "win/automation.h"

namespace comctl {

// Registers the window classes of the common controls with their procedures, and gives the up-down
// and the track bar a mover that automation can call by class name. Controls report to their owner
// through Notify, which completes the caller's record and sends it synchronously, so changes the
// owner makes in the record can be read afterwards. InitCommonControls and InitCommonControlsEx
// both rely on user::EnsureSystemClasses.
void RegisterClasses() {
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    user::RegisterSystemClass(TOOLTIPS_CLASSW, ToolTipProc, CS_DBLCLKS | CS_SAVEBITS, 0, arrow, nullptr);
    user::RegisterSystemClass(UPDOWN_CLASSW, UpDownProc, CS_HREDRAW | CS_VREDRAW, 0, arrow, nullptr);
    user::RegisterSystemClass(TRACKBAR_CLASSW, TrackBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0, arrow, nullptr);
    user::RegisterSystemClass(PROGRESS_CLASSW, ProgressProc, CS_HREDRAW | CS_VREDRAW, 0, arrow, nullptr);
    user::RegisterSystemClass(WC_LISTVIEWW, ListViewProc, CS_DBLCLKS, 0, arrow, nullptr);
    user::RegisterSystemClass(WC_HEADERW, HeaderProc, CS_DBLCLKS, 0, arrow, nullptr);
    user::RegisterSystemClass(ANIMATE_CLASSW, AnimateProc, CS_DBLCLKS, 0, arrow, nullptr);
    automation::RegisterMover(UPDOWN_CLASSW, MoveUpDown);
    automation::RegisterMover(TRACKBAR_CLASSW, MoveTrackBar);
}

LRESULT Notify(HWND control, UINT code, NMHDR& hdr, HWND to) {
    if (!to) to = GetParent(control);
    if (!to) return 0;
    hdr.hwndFrom = control;
    // The id goes out twice, here and as the message's WPARAM.
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    hdr.code = code;
    return SendMessageW(to, WM_NOTIFY, static_cast<WPARAM>(hdr.idFrom), reinterpret_cast<LPARAM>(&hdr));
}

HBRUSH ColorBrush(COLORREF color, int sysColor) {
    return CreateSolidBrush(color == CLR_DEFAULT ? GetSysColor(sysColor) : color);
}

}  // namespace comctl

WINPLAT_API void WINAPI InitCommonControls(void) { user::EnsureSystemClasses(); }

WINPLAT_API BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    // The size must match exactly; the requested class set is not consulted.
    if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    user::EnsureSystemClasses();
    return TRUE;
}
