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
__attribute__((weak)) INT_PTR CALLBACK MyTabSettingDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
__attribute__((weak)) INT_PTR CALLBACK CustomPaperDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
__attribute__((weak)) INT_PTR CALLBACK CustomPaperDlgProc2(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
__attribute__((weak)) INT_PTR CALLBACK UserAuthSettingsDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
__attribute__((weak)) INT_PTR CALLBACK SecurePrintSettingDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
__attribute__((weak)) INT_PTR CALLBACK OverlaySharedFolderDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
