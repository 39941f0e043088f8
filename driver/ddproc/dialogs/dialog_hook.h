// The dialog hook that ZELTOR_U offers every message of its pages and dialogs to, and the binding of
// ZELTOR_U's dialog services for the dialogs of this library.
#pragma once
#include "dd_proc_exports.h"
#include "ui_proc_exports.h"
#include "win/modules.h"
#include "win/types.h"
#include "win/user.h"

// DDProc_DlgProc: dd_proc_exports.h.

// The full path of "ZELTOR_U.DLL" beside this library into a zero-filled buffer of 260 characters.
BOOL BuildUiProcDllPath(WCHAR* buffer);

// The services of ZELTOR_U that the dialogs of this library call, bound by name; a missing library
// or export leaves its entry null.
enum UiProcService {
    UI_ReplaceDlgDispStringCmnItem,
    UI_ReplaceDlgDispString,
    UI_CreateToolWnd,
    UI_StoreStopIconRectExp,
    UI_DoConstraints,
    UI_DispHintControl,
    UI_ReqDrawStopInfoIconExp,
    UI_IsInstalledDLManager,
    UI_GetImgResInst,
    UI_MyDialogBox,
    UI_SERVICE_COUNT
};
extern const char* const UiProcServiceNames[UI_SERVICE_COUNT];
// Loads ZELTOR_U once for the open dialog (WM_INITDIALOG) and binds its services; TRUE when it loaded.
BOOL BindUiProcServices();
// The bound address of a service, null when it is missing or nothing is bound.
FARPROC UiProcEntry(UiProcService service);
// Frees the module at the dialog's WM_DESTROY and clears the bound addresses.
void ReleaseUiProcServices();

// A bound service as its own type (ui_proc_exports.h), e.g. UiProc<DoConstraints_fn>(UI_DoConstraints).
template <class F>
F* UiProc(UiProcService service) {
    return reinterpret_cast<F*>(UiProcEntry(service));
}

// The state of the one open dialog of this library (its tool-tip window and hint number), shared by
// the Color Setting and Media Type Setting dialogs.
struct DdDialogBinding {
    HWND toolWindow;
    WORD hintNumber;
};
DdDialogBinding& OpenDialogBinding();
// The opening steps every dialog of this library shares: ZELTOR_U bound, the common and the dialog's
// own display texts, tool tips and stop icons, one constraint pass over the whole dialog and the hints.
void BindDialogServices(HWND dialog, const void* page, const void* ownTable, WORD hintNumber);
// A constraint pass for one control (0: the whole dialog); -1 without the engine.
LONG RunDialogConstraints(HWND dialog, WORD controlId);
// The hints and stop icons for a hint number.
void RunDialogHints(HWND dialog, const void* page, WORD hintNumber);
// WM_DESTROY: ZELTOR_U given back, the binding cleared.
void UnbindDialogServices();
// The constraint engine refused a change (it has told the user).
inline bool RefusedChange(LONG r) { return r == 100 || r == 101; }
