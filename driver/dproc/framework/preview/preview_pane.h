// The preview pane at the left of every document page, the device pages and several popups: the
// step every page procedure runs for every message, the drawing entry of the page's WM_DRAWITEM,
// the switch between the paper view and the printer view, the printer view's scroll bars, and the
// link to the device's web page. The printer picture itself comes from the device-dependent
// library's DrawPrinterView, bound by name; without it the printer view stays empty.
#pragma once
#include "win/types.h"

struct SheetPage;
struct DeviceOptionRow;
struct DEVOPTION;

// Controls of the pane.
#define PREVIEW_FRAME_ID 1199
#define PREVIEW_FUNCTION_VIEW_ID 1123
#define PREVIEW_SWITCH_ID 1130
#define PREVIEW_LINK_ID 1201
// The widest printer picture; a narrower control scrolls.
#define PRINTER_VIEW_WIDTH 928
// DrawPreviewPane's flag while a popup over the page shows the snapshot.
#define PREVIEW_POPUP_FLAG 0x10000

// What the printer picture is drawn from (packed; 209 bytes in the 64-bit build). Flags are 1 or 0.
#pragma pack(push, 1)
struct PrinterViewInfo {
    BYTE byMode;                            // 1 document page (source and output shown), 0 device page
    const DeviceOptionRow* pDeviceOptions;  // the model's device-option table
    const DEVOPTION* pDevOption;            // the sheet's installed options
    CHAR szPaperSource[32];                 // key of the selected paper source; empty when none matches
    LONG bOutput[15];                       // by output tray code, see BuildPrinterViewInfo
    LONG bCenterStapleFold;
    LONG bInserterCover[5];  // inserter trays 1 to 5 feeding a cover
    LONG bFold3to6[4];       // folding modes 3, 4, 5, 6
    LONG bTrim;
    LONG bFold15;
    LONG bFold13to14[2];
    LONG bFold1to2[2];
    LONG bFold7to12[6];
    LONG bFolding;  // the setting itself
    LONG bPerfectBinding;
    LONG bRingBinding;
};
#pragma pack(pop)
static_assert(sizeof(PrinterViewInfo) == (sizeof(void*) == 8 ? 209 : 201));
static_assert(offsetof(PrinterViewInfo, szPaperSource) == 1 + 2 * sizeof(void*));
static_assert(offsetof(PrinterViewInfo, bCenterStapleFold) == (sizeof(void*) == 8 ? 109 : 101));
static_assert(offsetof(PrinterViewInfo, bTrim) == (sizeof(void*) == 8 ? 149 : 141));
static_assert(offsetof(PrinterViewInfo, bFolding) == (sizeof(void*) == 8 ? 197 : 189));
static_assert(offsetof(PrinterViewInfo, bRingBinding) == (sizeof(void*) == 8 ? 205 : 197));

typedef BOOL(WINAPI* PFN_DrawPrinterView)(HDC hdc, LPCRECT target, const PrinterViewInfo* info);
// For tests: the printer drawer in place of the bound one (null: the bound one).
void SetPrinterViewDrawer(PFN_DrawPrinterView drawer);

// Run by every page procedure first, for every message; consumes none.
void PreviewPaneCommonProc(LONG pageId, HWND page, UINT message, WPARAM wp, LPARAM lp);
// The page's WM_DRAWITEM for its picture control; flags PREVIEW_POPUP_FLAG while a popup is open.
void DrawPreviewPane(LONG pageId, HWND page, HDC hdc, LPCRECT item, SheetPage* sheet, DWORD flags);
// After every change that alters the picture; window is the page or a child of it.
void RefreshPreviewPane(HWND window);
void BuildPrinterViewInfo(BYTE mode, SheetPage* sheet, PrinterViewInfo* info);
void SetViewSwitchCaption(LONG pageId, HWND page, LONG printerView);
void UpdateDeviceLinkButton(HWND page, SheetPage* sheet);
void SubclassPreviewScroll(LONG pageId, HWND page, SheetPage* sheet);
void UpdatePreviewScrollBars(LONG pageId, HWND page, SheetPage* sheet, LONG printerView);
// The page's picture control (1235, 1236 or 1104 by page id); null when the page has none.
HWND GetPreviewControl(LONG pageId, HWND page);
LRESULT CALLBACK PreviewScrollWndProc(HWND control, UINT message, WPARAM wp, LPARAM lp);
void ScrollPreviewHorz(HWND control, WPARAM wp);
void ScrollPreviewVert(HWND control, WPARAM wp);
// The address of the device's web page ("http://%s/", an IPv6 address in brackets without its zone);
// 0 when the address is empty or holds anything but host and IP characters.
BOOL BuildDeviceUrl(const CHAR* address, WCHAR* url, int capacity);
