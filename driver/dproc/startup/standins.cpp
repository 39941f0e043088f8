// Weak stand-ins for the dialog framework's loads and the per-page dialogs' tables: without them the
// start-up loads no tool-tip texts, text-box rules or numbered messages, and hands on no headings.
#include "startup/standins.h"

__attribute__((weak)) void LoadTabTooltipTexts(ZpdFile*) {}
__attribute__((weak)) void LoadTextBoxRules(ZpdFile*, const ModelData*) {}
__attribute__((weak)) void FreeTextBoxRules() {}
__attribute__((weak)) BOOL LoadMessageTexts(ZpdFile*) { return FALSE; }
__attribute__((weak)) void FreeMessageTexts() {}
__attribute__((weak)) void DestroyStopIconToolTips() {}
__attribute__((weak)) void HandOnTextOnlyEntries(LPCSTR, const DispStringEntry*) {}
__attribute__((weak)) void AssignPerPageColumnLists(const ModelData*) {}
__attribute__((weak)) BOOL IsMyTabItemAvailable(int, const void*) { return TRUE; }
__attribute__((weak)) BOOL GetMyTabClonePlacement(HWND, int, RECT*) { return FALSE; }
__attribute__((weak)) BOOL FormatEntryPaperTip(HWND, int, LONG, WCHAR*, LONG) { return FALSE; }
__attribute__((weak)) BOOL FormatPaperProfileTip(HWND, int, LONG, WCHAR*, const void*) { return FALSE; }
__attribute__((weak)) BOOL FormatPaperProfileTip2(HWND, int, LONG, WCHAR*) { return FALSE; }

// Until the printer-properties pages bring the device query, the sheets and printer events ask the
// device for nothing but its web service.
#include "devcom/bidi_exports.h"
#include "devcom/device_auth.h"
__attribute__((weak)) LONG DeviceOptionRequest(DWORD, DWORD, LONG, LPCSTR, HMODULE, LPCWSTR, BOOL, BOOL, LONG, LONG,
                                               LONG, DEVOPTION*, DWORD*, DWORD*, LONG, LPCSTR, DeviceQueryWaitRecord*) {
    return 0;
}
// Until the middle-server login dialog is built: no parameter list (the login sends the credential
// record) and no initial input for a new setting.
__attribute__((weak)) void* BuildLoginParamList(HANDLE, const BYTE*) { return nullptr; }
__attribute__((weak)) void FreeLoginParamList(void*) {}
__attribute__((weak)) void SaveMiddleServerInput(HANDLE, const BYTE*) {}
__attribute__((weak)) void MarkEasySetChanged(const void*) {}
__attribute__((weak)) void RefreshEntryPaperNamesAtPageStart(HWND, const void*, BOOL) {}
__attribute__((weak)) void RefreshPaperProfilesAtPageStart(HWND, const void*) {}
