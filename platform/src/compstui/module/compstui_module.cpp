// The module "compstui.dll": the common property sheet UI as a driver binds it, by file name and
// exported name. The work is the platform's.
#include "win/compstui.h"

extern "C" __attribute__((visibility("default"))) LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner,
                                                                                     PFNPROPSHEETUI pfnPropSheetUI,
                                                                                     LPARAM lParam, LPDWORD pResult) {
    return PlatCommonPropertySheetUI(hWndOwner, pfnPropSheetUI, lParam, pResult);
}
