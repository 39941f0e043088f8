// Facts of the printer and the system: names, connection, raw spooling, the spreadsheet job control, the OS.
// Defined in settings/session_access.cpp.
#pragma once
#include "win/types.h"

struct ModelData;

// Printer and system helpers.
BOOL GetPrinterName(HANDLE hPrinter, WCHAR* pBuffer, DWORD cchBuffer);
BOOL GetDriverName(HANDLE hPrinter, WCHAR (&buffer)[MAX_PATH]);
BOOL IsPrinterConnection(HANDLE hPrinter);
BOOL IsRawOnlyPrinter(HANDLE hPrinter);
LONG ReadExcelJobCtrl(const ModelData* model, HANDLE hPrinter);
BOOL WriteExcelJobCtrl(HANDLE hPrinter, DWORD value);
// The sheet's spreadsheet job control, where the user-interface core put it in the page work area.
LONG GetSheetExcelJobCtrl(const BYTE* workArea);
void SetSheetExcelJobCtrl(BYTE* workArea, LONG value);
LONG GetOSVersionKind();
