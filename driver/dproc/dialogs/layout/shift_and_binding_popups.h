// The paper and layout popups of this folder: image shift with its two tab pages, the perfect
// binding cover paper, the tab image shift, ring binding, crop marks with their preview, offset and
// outline. Each is run modally with MyDialogBox, the sheet session as its parameter.
#pragma once
#include "dialogs/layout/image_shift_helpers.h"
#include "win/types.h"

struct SheetPage;
struct DRAWITEMSTRUCT;
struct NMHDR;

INT_PTR CALLBACK ImageShiftPodDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ImgShiftPodTab1Proc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ImgShiftPodTab2Proc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UserDefinedPaperDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK TabImageShiftDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK RingBindingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CropMarkDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CropmarkDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK OffsetSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK OutLineDlgProc(HWND, UINT, WPARAM, LPARAM);

// The tab-page protocol of the tabbed popups: refresh a page from the settings, and ask whether
// the shown page may be left (0 yes; 1 through DWLP_MSGRESULT no).
#define TAB_PAGE_REFRESH 33769
#define TAB_PAGE_MAY_LEAVE 33770
LRESULT ShowSelectedTabPage(HWND dlg, const NMHDR* notify);
LRESULT LeaveSelectedTabPage(HWND dlg, const NMHDR* notify);

// The enable rules of the offset, outline and crop mark popups.
void UpdateOffsetControls(HWND dlg, SheetPage* session);
void UpdateOutlineAreaControl(HWND dlg, SheetPage* session);
void UpdateCropMarkControls(HWND dlg, SheetPage* session);

// The crop mark preview: a stylised sheet with the marks where they fall; false only when no
// memory device context can be made.
BOOL DrawCropMarkPreview(HDC dc, const RECT* item, SheetPage* session);
// The crop mark number rules: a lone or doubled sign or point is not a number.
BOOL IsNumberTextValid(const WCHAR* text);
// The edit's text limit and the range label (its display text as a format of the two limits).
void SetCropMarkRange(HWND dlg, LONG minimum, LONG maximum, int edit, int label);
void ShowCropMarkRangeError(HWND dlg, LONG minimum, LONG maximum, LONG entry);

// The image shift dialogs' number rules and conversions.
BOOL ReadDecimalEdit(SheetPage* session, HWND dlg, int id);
BOOL IsDecimalText(const WCHAR* text);
// The value forms of the shared conversions (image_shift_helpers.h), and the precise ones.
LONG MmToInch1000(LONG tenthMm);
LONG InchToMm10(LONG milInch);
LONG Mm100ToInch10000(LONG hundredthMm);
LONG Inch10000ToMm100(LONG inch10000);
