// The DEVMODE build, check and storage of the UI core: the check that tells this driver's DEVMODE from
// any other, the printer-wide settings in printer data, the reset to defaults (exported to the
// rendering core), and the build of the work record driven by a flag word.
#pragma once
#include "settings_records.h"

#define UDC_BUILD_MERGE 0x0008
#define UDC_BUILD_MERGE2 0x2000
#define UDC_BUILD_WRITE 0x0001
#define UDC_BUILD_COPY_DEVMODE 0x0002
#define UDC_BUILD_COPY_WORK 0x1000

BOOL UdcCheckDevMode(const DEVMODEW* dm);
BOOL UdcReadPrivateDevMode(DevModeWork* work, HANDLE hPrinter, LPCWSTR printerName);
BOOL UdcWritePrivateDevMode(const DevModeWork* work, HANDLE hPrinter, LPCWSTR printerName);
void UdcResetDevModeWork(DevModeWork* work, HANDLE hPrinter, LPCWSTR printerName);
// flags 0: the size a caller provides for a work record (19,680); else 1, or 0 without memory.
LONG UdcBuildDevMode(void* out, const DEVMODEW* in, HANDLE hPrinter, LPCWSTR printerName, void* reserved, WORD flags,
                     DWORD callerCode);
WORD UdcGetDriverVersion();
// Shows UdcBuildDevMode that the output has room for the whole driver DEVMODE (the caller said so).
void MarkWholeDevModeRoom(DEVMODEW* out);
// The printer's ExcelJobCtrl value: the per-user value, else the model default (then the user's key of
// the printer is made when createKey says so).
LONG UdcExcelJobCtrl(HANDLE hPrinter, LPCWSTR printerName, BOOL createKey = FALSE);

extern "C" BOOL WINAPI _UdcResetSelfDMode(DevModeWork* work, HANDLE hPrinter, LPCWSTR printerName);
