// Property sheets: pages made from dialog templates, the sheet that shows them behind a tab control
// with OK, Cancel, Apply and Help, the notifications a page answers through DWLP_MSGRESULT and the
// messages a page sends its sheet.
#pragma once
#include <cstddef>

#include "win/user.h"

struct _PSP;
typedef _PSP* HPROPSHEETPAGE;

struct PROPSHEETPAGEW;
typedef UINT(CALLBACK* LPFNPSPCALLBACKW)(HWND hwnd, UINT uMsg, PROPSHEETPAGEW* ppsp);

// Page flags.
#define PSP_DEFAULT 0x00000000u
#define PSP_DLGINDIRECT 0x00000001u
#define PSP_USEHICON 0x00000002u
#define PSP_USEICONID 0x00000004u
#define PSP_USETITLE 0x00000008u
#define PSP_RTLREADING 0x00000010u
#define PSP_HASHELP 0x00000020u
#define PSP_USEREFPARENT 0x00000040u
#define PSP_USECALLBACK 0x00000080u
#define PSP_PREMATURE 0x00000400u
#define PSP_HIDEHEADER 0x00000800u
#define PSP_USEHEADERTITLE 0x00001000u
#define PSP_USEHEADERSUBTITLE 0x00002000u
#define PSP_USEFUSIONCONTEXT 0x00004000u

// Page callback messages.
#define PSPCB_ADDREF 0u
#define PSPCB_RELEASE 1u
#define PSPCB_CREATE 2u

struct PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    union {
        LPCWSTR pszTemplate;
        LPCDLGTEMPLATEW pResource;
    };
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
    LPCWSTR pszHeaderTitle;
    LPCWSTR pszHeaderSubTitle;
    HANDLE hActCtx;
};
typedef PROPSHEETPAGEW* LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;

// The sizes of the record's versions: up to pcRefParent, up to the header subtitle, and whole.
#define PROPSHEETPAGEW_V1_SIZE (offsetof(PROPSHEETPAGEW, pszHeaderTitle))
#define PROPSHEETPAGEW_V2_SIZE (offsetof(PROPSHEETPAGEW, hActCtx))
#define PROPSHEETPAGEW_V3_SIZE (sizeof(PROPSHEETPAGEW))

static_assert(sizeof(void*) != 8 ||
              (sizeof(PROPSHEETPAGEW) == 96 && offsetof(PROPSHEETPAGEW, lParam) == 48 && PROPSHEETPAGEW_V1_SIZE == 72));
static_assert(sizeof(void*) != 4 ||
              (sizeof(PROPSHEETPAGEW) == 52 && offsetof(PROPSHEETPAGEW, lParam) == 28 && PROPSHEETPAGEW_V1_SIZE == 40));

// Sheet flags.
#define PSH_DEFAULT 0x00000000u
#define PSH_PROPTITLE 0x00000001u
#define PSH_USEHICON 0x00000002u
#define PSH_USEICONID 0x00000004u
#define PSH_PROPSHEETPAGE 0x00000008u
#define PSH_WIZARDHASFINISH 0x00000010u
#define PSH_WIZARD 0x00000020u
#define PSH_USEPSTARTPAGE 0x00000040u
#define PSH_NOAPPLYNOW 0x00000080u
#define PSH_USECALLBACK 0x00000100u
#define PSH_HASHELP 0x00000200u
#define PSH_MODELESS 0x00000400u
#define PSH_RTLREADING 0x00000800u
#define PSH_NOCONTEXTHELP 0x02000000u

// Sheet callback messages: after the sheet is made (lParam 0), and before (lParam the DLGTEMPLATE).
#define PSCB_INITIALIZED 1u
#define PSCB_PRECREATE 2u
typedef int(CALLBACK* PFNPROPSHEETCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam);

struct PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszCaption;
    UINT nPages;
    union {
        UINT nStartPage;
        LPCWSTR pStartPage;
    };
    union {
        LPCPROPSHEETPAGEW ppsp;
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;
    union {
        HBITMAP hbmWatermark;
        LPCWSTR pszbmWatermark;
    };
    HPALETTE hplWatermark;
    union {
        HBITMAP hbmHeader;
        LPCWSTR pszbmHeader;
    };
};
typedef PROPSHEETHEADERW* LPPROPSHEETHEADERW;
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;
#define PROPSHEETHEADERW_V1_SIZE (offsetof(PROPSHEETHEADERW, hbmWatermark))

static_assert(sizeof(void*) != 8 || (sizeof(PROPSHEETHEADERW) == 96 && PROPSHEETHEADERW_V1_SIZE == 72));
static_assert(sizeof(void*) != 4 || (sizeof(PROPSHEETHEADERW) == 52 && PROPSHEETHEADERW_V1_SIZE == 40));

#define MAXPROPPAGES 100

// Notifications a page gets (WM_NOTIFY with a PSHNOTIFY from the sheet).
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)

struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;  // PSN_APPLY: TRUE when OK closes the sheet; PSN_RESET: TRUE when the window closes
};
typedef PSHNOTIFY* LPPSHNOTIFY;

// PSN_APPLY answers.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2
#define PSNRET_MESSAGEHANDLED 3

// Messages a page (or the sheet's owner) sends the sheet.
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_SETCURSELID (WM_USER + 114)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_ISDIALOGMESSAGE (WM_USER + 117)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_SETTITLEW (WM_USER + 120)
#define PSM_HWNDTOINDEX (WM_USER + 129)
#define PSM_INDEXTOHWND (WM_USER + 130)
#define PSM_PAGETOINDEX (WM_USER + 131)
#define PSM_INDEXTOPAGE (WM_USER + 132)
#define PSM_IDTOINDEX (WM_USER + 133)
#define PSM_INDEXTOID (WM_USER + 134)
#define PSM_GETRESULT (WM_USER + 135)

static_assert(PSM_CHANGED == 1128);

// PSM_PRESSBUTTON's buttons.
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

// The sheet's own controls.
#define IDC_PROPSHEET_TAB 0x3020
#define IDC_PROPSHEET_APPLY 0x3021

// What a modal sheet answers besides 1 (applied) and 0 (nothing applied).
#define ID_PSRESTARTWINDOWS 0x2
#define ID_PSREBOOTSYSTEM (ID_PSRESTARTWINDOWS | 0x1)

// A page is copied whole (dwSize bytes, so data a caller keeps after the record travels with it); the
// callback gets PSPCB_ADDREF now. NULL for a record too small or without a template.
WINPLAT_API HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW lppsp);
// Frees a page no sheet took (a sheet frees its own pages when it is destroyed).
WINPLAT_API BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE hPage);
// Modal: runs until OK or Cancel and answers 1 when something was applied, 0 when not, -1 on failure;
// with nobody to answer it (win/automation.h) it is cancelled. PSH_MODELESS answers the sheet's window:
// PSM_GETCURRENTPAGEHWND turns NULL when it has ended, and its owner then destroys it.
WINPLAT_API INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW lppsph);
