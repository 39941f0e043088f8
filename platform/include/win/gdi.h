// Device contexts. A printer DC drives the printer's rendering core through its graphics entry points
// (win/winddi.h) and calls the printer's configuration library's DrvDocumentEvent around the document,
// when that library exports it.
#pragma once
#include "win/devmode.h"
#include "win/errors.h"
#include "win/types.h"
#include "win/winddi.h"

#ifndef ERROR_GEN_FAILURE
#define ERROR_GEN_FAILURE 31L
#endif
#ifndef ERROR_BUSY
#define ERROR_BUSY 170L
#endif

// Failure of the document and page calls.
#define SP_ERROR (-1)

struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;  // handed to the spooler, which takes none
  LPCWSTR lpszDatatype;
  DWORD fwType;
};
typedef DOCINFOW* LPDOCINFOW;
#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(DOCINFOW) == 40);
#else
static_assert(sizeof(DOCINFOW) == 20);
#endif

// GetDeviceCaps indexes.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113

// A DC on an installed printer. pwszDriver is NULL, empty or "WINSPOOL"; pszPort is ignored. Without a
// DEVMODE the printer's (or the user's) default is used. The printer's rendering core (its driver path)
// is loaded and enabled: DrvEnablePDEV, DrvCompletePDEV, DrvEnableSurface. NULL on failure, with the
// error of the step that failed (ERROR_MOD_NOT_FOUND for a missing core, ERROR_PROC_NOT_FOUND for a core
// without its table or a required entry point, ERROR_CANCELLED when DOCUMENTEVENT_CREATEDCPRE fails).
WINPLAT_API HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
// Aborts an open document, then DrvDisableSurface and DrvDisablePDEV.
WINPLAT_API BOOL WINAPI DeleteDC(HDC hdc);
// Enables a new device record with the DEVMODE and hands the old one's state over (DrvResetPDEV); the old
// record is disabled only once the new one has its surface, so a failure leaves the DC as it was.
// Returns hdc, or NULL.
WINPLAT_API HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* pdm);

// A print job on the DC: StartDocW opens a spooler job (StartDocPrinterW) and returns its id; EndDoc
// closes it (a page still open is sent first), AbortDoc drops it. Each returns SP_ERROR on failure,
// also when called out of order (ERROR_INVALID_PRINTER_STATE). DOCUMENTEVENT_STARTDOCPRE receives a
// pointer to the DOCINFOW pointer, DOCUMENTEVENT_STARTDOCPOST a pointer to the job id.
WINPLAT_API int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi);
WINPLAT_API int WINAPI StartPage(HDC hdc);
WINPLAT_API int WINAPI EndPage(HDC hdc);
WINPLAT_API int WINAPI EndDoc(HDC hdc);
WINPLAT_API int WINAPI AbortDoc(HDC hdc);

// DrvEscape of the DC's device record: its result; 0 when the core has no DrvEscape, -1 for bad
// arguments. May be called from inside DrvDocumentEvent.
WINPLAT_API int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);
// Answers from the GDIINFO the rendering core filled; 0 for an unknown index or DC.
WINPLAT_API int WINAPI GetDeviceCaps(HDC hdc, int index);
