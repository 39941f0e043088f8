// The dialog hook that ZELTOR_U offers every message of its pages and dialogs to, and the binding of
// ZELTOR_U's dialog services for the dialogs of this library.
#pragma once
#include "win/modules.h"
#include "win/types.h"

DRVEXPORT LONG WINAPI DDProc_DlgProc(LONG dialogId, HWND window, LONG message, WPARAM wParam, LPARAM lParam,
                                     LONG* handled);

// The full path of "ZELTOR_U.DLL" beside this library into a zero-filled buffer of 260 characters.
BOOL BuildUiProcDllPath(WCHAR* buffer);

// The services of ZELTOR_U that the dialogs of this library call, bound by name; a missing library
// or export leaves its entry null.
enum UiProcService {
  UI_ReplaceDlgDispStringCmnItem, UI_ReplaceDlgDispString, UI_CreateToolWnd, UI_StoreStopIconRectExp,
  UI_DoConstraints, UI_DispHintControl, UI_ReqDrawStopInfoIconExp, UI_IsInstalledDLManager, UI_GetImgResInst,
  UI_MyDialogBox, UI_SERVICE_COUNT
};
extern const char* const UiProcServiceNames[UI_SERVICE_COUNT];
// Loads ZELTOR_U once for the open dialog (WM_INITDIALOG) and binds its services; TRUE when it loaded.
BOOL BindUiProcServices();
// The bound address of a service, null when it is missing or nothing is bound.
FARPROC UiProcEntry(UiProcService service);
// Frees the module at the dialog's WM_DESTROY and clears the bound addresses.
void ReleaseUiProcServices();
