// The property-sheet session of the UI core: one record per open sheet on a private heap, with the
// DEVMODE work record and its saved copy, the page list and the page work area, handed to every page as
// its parameter. The procedure library reads it at fixed places (driver/common/sheet_session.h names
// them), so its layout is a format: offsets static_asserted for both builds.
#pragma once
#include "settings_records.h"
#include "sheet_session.h"
#include "win/compstui.h"
#include "win/printui.h"

#define UDC_SHEET_MAX_PAGES 20
#define UDC_SHEET_TITLE_CHARS 48
#define UDC_PAGE_HAS_HELP 1
#define UDC_PAGE_ICON_ID 2
#define UDC_PAGE_MODULE 4
#define UDC_SHEET_KIND_DEVICE 256
#define UDC_STAGE_START ')'
#define UDC_STAGE_END '*'

#pragma pack(push, 1)

struct SheetPageDesc {
    DLGPROC pfnDlgProc;  // a page thunk
    DWORD dwTemplateId;
    HMODULE hTemplateModule;
    HICON hIcon;
    DWORD dwFlags;  // UDC_PAGE_*
    WCHAR szTitle[UDC_SHEET_TITLE_CHARS];
};

struct UdcSheetPageRecord {
    HANDLE hPage;  // what the common property sheet UI answered for the page
    BYTE byRest[84];
};

struct UdcSheetSession {
    DWORD dwKind;  // 0 document sheet, 256 device sheet
#if UINTPTR_MAX > 0xFFFFFFFFu
    BYTE byPad4[4];
#endif
    UdcSheetSession* pSelf;
    DWORD dwSize;
    DWORD dwPageCount;
    SheetPageDesc Pages[UDC_SHEET_MAX_PAGES];
    BYTE byZero[32];
    WCHAR szHelpFile[260];
    DWORD dwSheetFlags;  // bit 0: store the printer-wide settings on OK
#if UINTPTR_MAX > 0xFFFFFFFFu
    BYTE byPadPrinter[12];
#endif
    HANDLE hPrinter;
    WCHAR szPrinterName[260];
    BYTE byNameTail[1560];
    WCHAR szHelpPath[260];
    LONG nPermission;
    DWORD fMode;
    LONG nSheetMode;  // SHEET_MODE_*
#if UINTPTR_MAX > 0xFFFFFFFFu
    BYTE byPadMode[4];
#endif
    DevModeWork* pWork;
    DevModeWork* pSaved;
    BYTE byGap1[sizeof(void*)];
    HANDLE hHeap;
#if UINTPTR_MAX > 0xFFFFFFFFu
    BYTE byGap2[16];
#else
    BYTE byGap2[8];
#endif
    DevModeWork Saved;
    DevModeWork Work;
    UdcSheetPageRecord PageRecords[UDC_SHEET_MAX_PAGES];
    PFNCOMPROPSHEET pfnComPropSheet;
    HANDLE hComPropSheet;
#if UINTPTR_MAX > 0xFFFFFFFFu
    BYTE byGap3[13176];
#else
    BYTE byGap3[11472];
#endif
    WORD wZero;
    BYTE byGap4[6];
    OEMDEV Scratch1;
    OEMDEV Scratch2;
#if UINTPTR_MAX > 0xFFFFFFFFu
    BYTE byGap5[8];
#endif
    DWORD dwWords[5];  // the third is 1 for user-default and device sheets
    BYTE byHead[162];
    BYTE PageContext[PAGE_CONTEXT_SIZE];
    DWORD dwAcquired;
    DWORD dwAcquiredCount;
    DWORD dwAcquiredValues[64];
    BYTE byPaperRows[DEVOPTION_TRAY_COUNT * DEVOPTION_TRAY_ROW_SIZE];
#if UINTPTR_MAX > 0xFFFFFFFFu
    BYTE byTail[8568];
#else
    BYTE byTail[7824];
#endif
    UdcSheetSession* pSelf2;
};

#pragma pack(pop)

static_assert(sizeof(SheetPageDesc) == (sizeof(void*) == 8 ? 128 : 116));
static_assert(sizeof(UdcSheetSession) == SHEET_SESSION_SIZE && sizeof(UdcSheetSession) == sizeof(SheetSession));
static_assert(offsetof(UdcSheetSession, hPrinter) == offsetof(SheetSession, hPrinter));
static_assert(offsetof(UdcSheetSession, nPermission) == offsetof(SheetSession, nPermission));
static_assert(offsetof(UdcSheetSession, nSheetMode) == offsetof(SheetSession, nSheetMode));
static_assert(offsetof(UdcSheetSession, pWork) == offsetof(SheetSession, pDevMode));
static_assert(offsetof(UdcSheetSession, Scratch1) == offsetof(SheetSession, DefaultOemDev));
static_assert(offsetof(UdcSheetSession, Scratch2) == offsetof(SheetSession, SavedOemDev));
static_assert(offsetof(UdcSheetSession, dwWords) == offsetof(SheetSession, dwChangeReport));
static_assert(offsetof(UdcSheetSession, PageContext) == offsetof(SheetSession, PageContext));
static_assert(offsetof(UdcSheetSession, byTail) <= offsetof(SheetSession, DefaultDevOption));
static_assert(sizeof(void*) != 4 ||
              (offsetof(UdcSheetSession, Pages) == 16 && offsetof(UdcSheetSession, szHelpFile) == 2368 &&
               offsetof(UdcSheetSession, dwSheetFlags) == 2888 && offsetof(UdcSheetSession, szHelpPath) == 4980 &&
               offsetof(UdcSheetSession, hHeap) == 5524 && offsetof(UdcSheetSession, Saved) == 5536 &&
               offsetof(UdcSheetSession, Work) == 25216 && offsetof(UdcSheetSession, PageRecords) == 44896 &&
               offsetof(UdcSheetSession, pfnComPropSheet) == 46656 && offsetof(UdcSheetSession, wZero) == 58136 &&
               offsetof(UdcSheetSession, dwAcquired) == 420768 && offsetof(UdcSheetSession, byPaperRows) == 421032 &&
               offsetof(UdcSheetSession, pSelf2) == 435624));

// Session lifetime and its parts.
UdcSheetSession* UdcCreateSheetSession(const DOCUMENTPROPERTYHEADER* doc, const DEVICEPROPERTYHEADER* dev);
void UdcFreeSheetSession(UdcSheetSession* session);
// Windows 2000's shell asks for the user's defaults with a mode-0 call (same input and output, no
// output size) from "explorer.exe" of the Windows folder (compared without regard to case).
bool UdcIsShellUserDefaultCall(const DOCUMENTPROPERTYHEADER* doc, LONG osCode, LPCWSTR mainModule,
                               LPCWSTR windowsFolder);
// Both self addresses and the size must hold: anything else is not a session (or was overwritten).
bool UdcIsValidSheetSession(const UdcSheetSession* session);
void UdcResetSheetWorkArea(UdcSheetSession* session, LPCWSTR printerName, LONG mode, char stage);
void UdcBuildPageList(UdcSheetSession* session, LPCWSTR printerName, LONG mode);
void UdcLoadPageTitles(SheetPageDesc* pages, DWORD count);
// The My Tab mode of an access context (0 administrator, 1 user, 2 connection): 0 none, 1 with the
// document tabs, 2 alone.
LONG UdcGetMyTabMode(const DEVOPTION* devOption, int context);
BOOL UdcIsPrinterConnection(HANDLE hPrinter);
// The data-file key and entry of a page's tab title; false for a page without one.
bool UdcGetPageTitleKey(DWORD templateId, const char** key, const char** entry);
// The standard DEVMODE fields from the private settings, through the procedure library.
void UdcUpdateCmnDModeArea(DevModeWork* work, HANDLE hPrinter, LPCWSTR printerName);

// The common body of the page thunks.
INT_PTR UdcCallPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LPCSTR procName);
INT_PTR CALLBACK UdcDocMyTabProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UdcDocPaper1Proc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UdcDocPaper2Proc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UdcDocFinishingProc_T2(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UdcDocCoverPageProc_T3(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UdcDocWOProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UdcDocQualityMonoProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UdcDocOtherProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UdcPrnDeviceOptionProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UdcPrnSettingsProc(HWND, UINT, WPARAM, LPARAM);

// The document properties without a sheet (entry/udc_entry.cpp).
LONG DocumentPropertiesWithoutSheet(DOCUMENTPROPERTYHEADER* header);

// The sheet callbacks (exports).
extern "C" __attribute__((visibility("default"))) LONG WINAPI DrvDocumentPropertySheets(PROPSHEETUI_INFO* info,
                                                                                        LPARAM lParam);
extern "C" __attribute__((visibility("default"))) LONG WINAPI DrvDevicePropertySheets(PROPSHEETUI_INFO* info,
                                                                                      LPARAM lParam);
