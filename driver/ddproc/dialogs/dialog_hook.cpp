// The dialog hook and the binding of ZELTOR_U's services (see dialog_hook.h).
#include "dialog_hook.h"

#include <cstring>

#include "dd_module.h"
#include "win/modules.h"
#include "win/strings.h"

namespace {

// The dialogs are modal: one binding serves the open one.
HMODULE g_uiProc = nullptr;
FARPROC g_services[UI_SERVICE_COUNT] = {};

}  // namespace

const char* const UiProcServiceNames[UI_SERVICE_COUNT] = {
    "ReplaceDlgDispStringCmnItem", "ReplaceDlgDispString", "CreateToolWnd", "StoreStopIconRectExp",
    "DoConstraints", "DispHintControl", "ReqDrawStopInfoIconExp", "IsInstalledDLManager", "GetImgResInst",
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

// The pages and dialogs of ZELTOR_U pass their own numbers; only the dialogs this library builds take
// their messages. The Color Setting dialogs and the Media Type Setting opener of the Configure page
// (156, button 1847) are not part of this library yet, so every message goes back to its page with
// `handled` left as the caller set it.
DRVEXPORT LONG WINAPI DDProc_DlgProc(LONG, HWND, LONG, WPARAM, LPARAM, LONG*) { return 0; }
