// The common property sheet UI: a printer driver's sheet callback builds the pages of one property
// sheet (and may add the callbacks of other parts of the driver, each with its own pages); the sheet is
// shown modally and each callback hears how it ended. The same entry is exported by the module
// "compstui.dll", which is how a driver binds it.
#pragma once
#include "win/printui.h"
#include "win/prsht.h"

// What the callback is called for (PROPSHEETUI_INFO::Reason).
#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3

#define PROPSHEETUI_INFO_VERSION 0x0100
#define PSUIINFO_UNICODE 0x0001

// The functions a callback reaches through pfnComPropSheet(hComPropSheet, function, lParam1, lParam2).
#define CPSFUNC_ADD_HPROPSHEETPAGE 0      // lParam1 an HPROPSHEETPAGE; answers the page's handle, 0 on failure
#define CPSFUNC_ADD_PROPSHEETPAGEW 1      // lParam1 a PROPSHEETPAGEW; answers the page's handle
#define CPSFUNC_ADD_PFNPROPSHEETUIW 5     // lParam1 a PFNPROPSHEETUI, lParam2 its lParamInit; answers its handle
#define CPSFUNC_DELETE_HCOMPROPSHEET 6    // lParam1 a page or callback handle under hComPropSheet
#define CPSFUNC_SET_HSTARTPAGE 7          // lParam1 the page (or the callback whose first page) to start on
#define CPSFUNC_GET_PAGECOUNT 8           // answers the pages under hComPropSheet
#define CPSFUNC_SET_RESULT 9              // lParam1 a page or callback handle, lParam2 the result

typedef LONG_PTR(CALLBACK* PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2);

struct PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
};
typedef PROPSHEETUI_INFO* PPROPSHEETUI_INFO;

// The sheet's header, asked of the first callback (PROPSHEETUI_REASON_GET_INFO_HEADER, lParam).
#define PSUIHDRF_NOAPPLYNOW 0x0002
#define PSUIHDRF_PROPTITLE 0x0004
#define PSUIHDRF_USEHICON 0x0008
#define PSUIHDRF_EXACT_PTITLE 0x0020
struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;  // a text, or a string id of hInst (or one of the stock strings below)
  HWND hWndParent;
  HINSTANCE hInst;
  union {
    HICON hIcon;
    ULONG_PTR IconID;
  };
};
typedef PROPSHEETUI_INFO_HEADER* PPROPSHEETUI_INFO_HEADER;

// What a callback hears at PROPSHEETUI_REASON_SET_RESULT (lParam): who set the result, and the result.
struct SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
};
typedef SETRESULT_INFO* PSETRESULT_INFO;

static_assert(sizeof(void*) != 8 || (sizeof(PROPSHEETUI_INFO) == 48 && sizeof(PROPSHEETUI_INFO_HEADER) == 40 &&
                                     sizeof(SETRESULT_INFO) == 24));
static_assert(sizeof(void*) != 4 || (sizeof(PROPSHEETUI_INFO) == 28 && sizeof(PROPSHEETUI_INFO_HEADER) == 20 &&
                                     sizeof(SETRESULT_INFO) == 12));

// Stock texts a driver may name as its title, and the stock icon of a printer.
#define IDS_CPSUI_PRINTER 64717
#define IDI_CPSUI_PRINTER 64062

// Failures CommonPropertySheetUIW answers (a result of 0 or more is how the sheet ended).
#define ERR_CPSUI_GETLASTERROR (-1)
#define ERR_CPSUI_NO_PROPSHEETPAGE (-8)
#define ERR_CPSUI_TOO_MANY_PROPSHEETPAGES (-9)

// Calls pfnPropSheetUI with PROPSHEETUI_REASON_INIT (lParam its lParamInit), then for the header, shows
// the pages the callbacks added as one modal sheet owned by hWndOwner, tells each callback how it ended
// (PROPSHEETUI_REASON_SET_RESULT, unless a page already set that result) and ends each with
// PROPSHEETUI_REASON_DESTROY (lParam TRUE when the sheet was shown). Answers CPSUI_OK or CPSUI_CANCEL,
// with *pResult (when given) the first callback's PROPSHEETUI_INFO::Result; ERR_CPSUI_* when the sheet
// could not be shown (a callback that fails its start is not called again).
WINPLAT_API LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                               LPDWORD pResult);
// The same, under the name the "compstui.dll" module forwards to (its own export shadows the one above
// inside it).
WINPLAT_API LONG WINAPI PlatCommonPropertySheetUI(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                                  LPDWORD pResult);
