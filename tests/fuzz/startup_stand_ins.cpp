// What the fuzz targets need of the library's start-up, which they leave out (it is DllMain): no hint
// blocks were loaded, and no resource or device-dependent library was bound.
#include "constraints/constraint_engine.h"
#include "sheet_session.h"
#include "startup/startup.h"

HGLOBAL ConstraintHintBlock(int, BOOL) { return nullptr; }
HMODULE ProcDialogResourceModule() { return nullptr; }
void LoadImageResourceOnFirstUse() {}
HMODULE DDProcModule() { return nullptr; }

// The pages and the device probes are left out too: no control is on My Tab, and no printer has a
// device address.
#include "device/devconfig.h"
#include "startup/standins.h"
BOOL IsMyTabItemAvailable(int, SheetPage*) { return FALSE; }
BOOL GetMyTabClonePlacement(HWND, int, RECT*) { return FALSE; }
LONG GetPrinterIPAddress(BOOL, HMODULE, LPCWSTR, const DEVOPTION*, LONG* pUsb, CHAR* address) {
    if (pUsb) *pUsb = 0;
    if (address) address[0] = 0;
    return 1;
}

// Nor the paper sources, the page frame or the web service's popups: no paper profile is chosen, no tip
// is shown, no page stores user settings and no popup opens.
#include "device/user_store.h"
#include "framework/popups.h"
#include "pages/document/page_frame.h"
BOOL IsPaperProfileMismatch(const OEMDEV*, const OemPaperProfile*) { return FALSE; }
BOOL IsCustomPaperProfileUsed(const OEMDEV*) { return FALSE; }
BOOL FormatEntryPaperTip(HWND, int, LONG, WCHAR*, LONG) { return FALSE; }
BOOL FormatPaperProfileTip(HWND, int, LONG, WCHAR*, SheetPage*) { return FALSE; }
BOOL FormatPaperProfileTip2(HWND, int, LONG, WCHAR*) { return FALSE; }
BOOL SaveUserSettingsToReg(HANDLE, const OEMDEV*) { return FALSE; }
INT_PTR CALLBACK UserSettingDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
INT_PTR CALLBACK UserSettingBoxDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
INT_PTR CALLBACK DefaultPaperDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Nor the colour adjust dialog: its option rows keep their own texts.
#include "dialogs/colour/color_dialogs.h"
void LoadColorAdjustOptionTexts(ZpdFile*) {}

// Nor the device-dependent library's entries, the preview pane or the sheet's frame: the change road
// runs without a sheet.
#include "framework/page_neighbours.h"
#include "framework/preview/preview_pane.h"
#include "framework/preview/preview_pane_state.h"
FARPROC DDProcEntryPoint(int) { return nullptr; }
void HoldPaperViewValue(SheetPage*, PaperViewHeldSlot, LONGLONG) {}
void HoldPrinterViewValue(SheetPage*, PrinterViewHeldSlot, LONG) {}
void ReleaseHeldValues(SheetPage*) {}
void MarkEasySetChanged(HWND, SheetPage*) {}
LRESULT NotifySheetChanged(HWND, SheetPage*) { return 0; }
void SetDlgMsgResultTrue(HWND, SheetPage*) {}
void RefreshPreviewPane(HWND) {}
// Nor the presets: no Easy Set names a paper.
void ApplyEasySetPaper(HWND, SheetPage*) {}
