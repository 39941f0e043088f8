// The dialog hook and the binding of ZELTOR_U's services (see dialog_hook.h).
#include "dialog_hook.h"

#include <cstring>

#include "color_setting.h"
#include "dd_module.h"
#include "media_type.h"
#include "device_lists_ui.h"
#include "win/modules.h"
#include "win/strings.h"

namespace {

// The dialogs are modal: one binding serves the open one.
HMODULE g_uiProc = nullptr;
FARPROC g_services[UI_SERVICE_COUNT] = {};

}  // namespace

const char* const UiProcServiceNames[UI_SERVICE_COUNT] = {
    "ReplaceDlgDispStringCmnItem",
    "ReplaceDlgDispString",
    "CreateToolWnd",
    "StoreStopIconRectExp",
    "DoConstraints",
    "DispHintControl",
    "ReqDrawStopInfoIconExp",
    "IsInstalledDLManager",
    "GetImgResInst",
    "MyDialogBox",
};

BOOL BuildUiProcDllPath(WCHAR* buffer) {
    if (!buffer) return FALSE;
    WCHAR path[MAX_PATH] = {};
    if (!DdCompanionPath(u"ZELTOR_U.DLL", path)) return FALSE;
    std::memcpy(buffer, path, sizeof path);
    return TRUE;
}

BOOL BindUiProcServices() {
    if (g_uiProc) return TRUE;
    WCHAR path[MAX_PATH] = {};
    if (!BuildUiProcDllPath(path)) return FALSE;
    g_uiProc = LoadLibraryW(path);
    if (!g_uiProc) return FALSE;
    for (int i = 0; i < UI_SERVICE_COUNT; ++i) g_services[i] = GetProcAddress(g_uiProc, UiProcServiceNames[i]);
    return TRUE;
}

FARPROC UiProcEntry(UiProcService service) {
    return service >= 0 && service < UI_SERVICE_COUNT ? g_services[service] : nullptr;
}

void ReleaseUiProcServices() {
    for (FARPROC& f : g_services) f = nullptr;
    if (g_uiProc) FreeLibrary(g_uiProc);
    g_uiProc = nullptr;
}

// The pages and dialogs of ZELTOR_U pass their own numbers; only the Color Setting dialogs take their
// messages, and of the Configure page (156) only a click of Media Type Setting (1847) is acted on,
// without taking it: the page refills its tray list afterwards.
DRVEXPORT LONG WINAPI DDProc_DlgProc(LONG dialogId, HWND window, LONG message, WPARAM wParam, LPARAM lParam,
                                     LONG* handled) {
    if (dialogId == 156) {
        if (message != WM_COMMAND || wParam != 1847 || !window || !GetWindowLongPtrW(window, DWLP_USER)) return 0;
        return OpenMediaTypeSettingDlg(window, reinterpret_cast<const void*>(GetWindowLongPtrW(window, DWLP_USER)));
    }
    ColorSettingHandler handler = ColorSettingHandlerFor(dialogId);
    return handler ? handler(window, static_cast<UINT>(message), wParam, lParam, handled) : 0;
}

DdDialogBinding& OpenDialogBinding() {
    static DdDialogBinding binding{};
    return binding;
}

void BindDialogServices(HWND dialog, const void* page, const void* ownTable, WORD hintNumber) {
    DdDialogBinding& b = OpenDialogBinding();
    b = DdDialogBinding{nullptr, hintNumber};
    if (!BindUiProcServices()) return;
    // The tables here have the layout of ZELTOR_U's own display-text tables.
    if (auto f = UiProc<ReplaceDlgDispStringCmnItem_fn>(UI_ReplaceDlgDispStringCmnItem))
        f(dialog, reinterpret_cast<const DispStringEntry*>(DdDispTable(kProperty0)));
    if (auto f = UiProc<ReplaceDlgDispString_fn>(UI_ReplaceDlgDispString))
        f(dialog, static_cast<const DispStringEntry*>(ownTable));
    if (auto f = UiProc<CreateToolWnd_fn>(UI_CreateToolWnd)) b.toolWindow = f(dialog);
    if (auto f = UiProc<StoreStopIconRectExp_fn>(UI_StoreStopIconRectExp)) f(dialog);
    RunDialogConstraints(dialog, 0);
    RunDialogHints(dialog, page, hintNumber);
}

LONG RunDialogConstraints(HWND dialog, WORD controlId) {
    auto f = UiProc<DoConstraints_fn>(UI_DoConstraints);
    return f ? f(FALSE, dialog, OpenDialogBinding().toolWindow, controlId, -1, nullptr) : -1;
}

void RunDialogHints(HWND dialog, const void* page, WORD hintNumber) {
    if (auto f = UiProc<DispHintControl_fn>(UI_DispHintControl)) f(dialog, page, hintNumber);
}

void UnbindDialogServices() {
    ReleaseUiProcServices();
    OpenDialogBinding() = DdDialogBinding{};
}
