// Services of the pages' neighbours (presets, custom papers, start-up checks, the My Tab hooks, the
// entry-paper and profile combos, the device authentication) that the document pages call.
#pragma once
#include "win/types.h"
#include "win/user.h"

struct SheetPage;
struct OEMDEV;
struct DEVOPTION;

void EasySetPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp);
void MarkEasySetChanged(HWND page, SheetPage* param);
// A host-built context's standard items (form, orientation, paper type, source, copies and collate,
// N-up, duplex, colour matching, TrueType, print quality) from the settings; nothing on a sheet of the
// user-interface core.
void ApplyEasySetPaper(HWND page, SheetPage* param);
LONG OnPageActivateCustomPaper(HWND page, UINT message, WPARAM wp, LPARAM lp);
void ResetPaperItemLists(HWND page, LPARAM lp);
void FirstPageInitChecks(HWND page, SheetPage* session);
void CaptureMyTabPageControls(HWND page, SheetPage* param, int templateId);
void FreeMyTabPageControls(HWND page, SheetPage* param, int templateId);
BOOL OnMyTabPageContextMenu(HWND page, int templateId, HWND control, LPARAM lp);
// The normalisers RefreshPageSettingsState runs after its constraint pass, one bit each.
enum PageNormaliser : DWORD {
    NORMALISE_HOST_LAYOUT = 0x01,  // the host's pages-per-sheet item
    NORMALISE_HOST_DUPLEX = 0x02,  // the host's two-sided item
    NORMALISE_PAGE_LAYOUT = 0x04,
    NORMALISE_BINDING = 0x08,
    NORMALISE_EDGE = 0x10,  // the binding edge by the orientation
    NORMALISE_SHEET_KIND = 0x20,
    NORMALISE_STAPLE = 0x40,
    NORMALISE_PUNCH = 0x80,
    NORMALISE_HOST_ITEMS = NORMALISE_HOST_LAYOUT | NORMALISE_HOST_DUPLEX,
    NORMALISE_ALL_BUT_FINISHING = 0x3F,
    NORMALISE_ALL = 0xFF,
};
void RefreshPageSettingsState(HWND page, SheetPage* param, WORD hookId, BOOL constraints, LONG runAgain,
                              DWORD normalisers);
void SetMyTabComboListTips(HWND page, SheetPage* param);
void NotifyHostChanged(SheetPage* param, LONG reason);
// Whether the sheet's current preset asks that a staple or punch position moved to suit the binding
// counts as a change of the preset (the flag byte after its setting-group flags); no preset: no.
BOOL PresetMarksFinishingChanges(SheetPage* param);
// The entry-paper and paper-profile combos of the paper sources.
void CheckStopEntryPapers(HWND page, SheetPage* param, int id);
void MarkPaperProfileMismatches(HWND page, SheetPage* param, int id);
void InitPaperProfileCombo(HWND page, SheetPage* param, int id);
void InitEntryPaperNameCombo(HWND page, SheetPage* param, int id);
BOOL GetEntryNameForPaper1(HWND page, SheetPage* param, int id);
void EnablePaperTypeControls(HWND page, SheetPage* param);
// The device's user authentication.
void RefreshAuthFromDevice(HWND page, SheetPage* param);
BOOL IsDevUserAuthenticInterSV(SheetPage* param);
LONG ShowMiddleServerAuthentic(HWND page, SheetPage* param);

// The watermark sample block's text font from the watermark (face, size, style, colour, angle).
struct WatermarkRecord;
void SetupTextFont(BYTE* sampleBlock, const WatermarkRecord* watermark);

// The stored copy-protect password decoded and widened from code page 1252 (at most capacity - 1
// characters); the copy-guard combo 3175 filled, selected and read.
void DecodeCopyProtectPassword(HANDLE printer, const BYTE* stored, LONG length, LONG capacity, WCHAR* out);
void InitCopyGuardCombo(HWND page, SheetPage* param, int id);
void SetCopyGuardCombo(HWND page, SheetPage* param, int id);
void GetCopyGuardCombo(HWND page, SheetPage* param, int id);
void DrawCopyGuardItem(HWND page, const DRAWITEMSTRUCT* item);

// Popups of later pages, opened through MyDialogBox with their template ids.
INT_PTR CALLBACK CustomSizeDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UserAuthenticDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK OffsetSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK EntryNameSelectDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PaperProfileSelectDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PaperSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK AutoTrayPaperDlgProc(HWND, UINT, WPARAM, LPARAM);
// ... of the Quality page.
INT_PTR CALLBACK ColorAdjustDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ColorAdjustTabDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK FontSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK OutLineDlgProc(HWND, UINT, WPARAM, LPARAM);
// ... of the Stamp/Composition page.
INT_PTR CALLBACK WatermarkSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
// The shared and the private watermarks of the open Watermark Setting dialog's list.
LONG CountPublicWatermarks(HWND dialog);
LONG CountPrivateWatermarks(HWND dialog);
INT_PTR CALLBACK HeaderFooterDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK StampEditDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK NumberingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CopyProtectPatternDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CopyProtectDrvEditDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CopyProtectEditDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CopyProtectDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK OverlayInfoDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK DevOverlayInfoDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CropmarkDlgProc(HWND, UINT, WPARAM, LPARAM);
// ... of the Layout and Finishing pages.
INT_PTR CALLBACK StyleSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK BookletSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PrintPositionDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK BindingMarginDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ImageShiftDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ImageShiftPodDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK TabImageShiftDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK RingBindingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PerfectBindingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PerPageSettingDlgProc(HWND, UINT, WPARAM, LPARAM);

// My Tab state of the sheet (the answers without a My Tab page: not inside, not enabled).
BOOL IsPageInMyTab(SheetPage* param);
BOOL IsMyTabEnabled(HWND page);
LRESULT NotifySheetChanged(HWND page, SheetPage* param);
void SetDlgMsgResultTrue(HWND page, SheetPage* param);
void FitControlTextsToWidth(HWND page, const int* ids);

// ---- What the framework asks of the device layer ----
// The printer's network address (or its USB port) as the device layer finds it.
struct DEVOPTION;
LONG GetPrinterIPAddress(BOOL usbCheck, HMODULE ddproc, LPCWSTR printerName, const DEVOPTION* pDevOption, LONG* pUsb,
                         CHAR* address);
// The header/footer settings the device reported, converted for the sheet: only when the page context
// holds the buffer and the device filled it; sets the page context's empty-list flag when the device
// reported no setting.
void ConvertHeaderFooterSetting(SheetPage* sheet);
