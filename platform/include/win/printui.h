// The records the print system hands a printer driver's configuration library: the document and
// device property headers, the DEVMODE conversion modes and the print query record.
#pragma once
#include "win/devmode.h"
#include "win/types.h"

// DrvConvertDevMode modes.
#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04

struct DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    PDEVMODEW pdmIn;
    PDEVMODEW pdmOut;
    DWORD cbOut;
    DWORD fMode;
};
typedef DOCUMENTPROPERTYHEADER* PDOCUMENTPROPERTYHEADER;

#define DPS_NOPERMISSION 0x0001
struct DEVICEPROPERTYHEADER {
    WORD cbSize;
    WORD Flags;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
};
typedef DEVICEPROPERTYHEADER* PDEVICEPROPERTYHEADER;

struct DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    DWORD cchErrorStr;
    DWORD cchNeeded;
};
typedef DEVQUERYPRINT_INFO* PDEVQUERYPRINT_INFO;

static_assert(sizeof(void*) != 8 || (sizeof(DOCUMENTPROPERTYHEADER) == 48 && sizeof(DEVICEPROPERTYHEADER) == 24));
static_assert(sizeof(void*) != 4 || (sizeof(DOCUMENTPROPERTYHEADER) == 28 && sizeof(DEVICEPROPERTYHEADER) == 12));

// The common property sheet UI's results and the callback a driver's sheet entry points are.
#define CPSUI_CANCEL 2
#define CPSUI_OK 1
struct PROPSHEETUI_INFO;
typedef LONG(WINAPI* PFNPROPSHEETUI)(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam);
