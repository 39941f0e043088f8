// The registered watermarks of a printer: the shared list in the printer data, the user's own list
// and the user's order over both under the per-user key. Lists that are returned are LocalAlloc
// blocks (zero-filled) that the caller frees with LocalFree.
#pragma once
#include "base/watermark_order.h"
#include "oemdev.h"
#include "win/types.h"

// What every reader keeps of the lists; the rest is dropped.
constexpr DWORD kSharedWatermarksMax = 30, kPrivateWatermarksMax = 20, kWatermarkOrderMax = 50;

DRVEXPORT LONG WINAPI Prc_RegDefWMarkW(LPCWSTR printerName);
DRVEXPORT LONG WINAPI Prc_RegDefWMarkA(LPCSTR printerName);

// Writes the built-in watermarks into the printer data unless it already holds at least as many.
void WriteDefaultWatermarks(HANDLE printer);
DWORD ReadPrinterWatermarks(HANDLE printer, WatermarkRecord** list);
DWORD WritePrinterWatermarks(LPCWSTR printerName, const WatermarkRecord* records, DWORD count);
DWORD ReadUserWatermarks(LPCWSTR printerName, LPCWSTR driverName, WatermarkRecord** list);
DWORD WriteUserWatermarks(LPCWSTR printerName, LPCWSTR driverName, const WatermarkRecord* records, DWORD count);
DWORD ReadWatermarkOrder(LPCWSTR printerName, LPCWSTR driverName, DWORD sharedCount, const WatermarkRecord* shared,
                         DWORD privateCount, const WatermarkRecord* privateList, WatermarkOrderEntry** order);
DWORD WriteWatermarkOrder(LPCWSTR printerName, LPCWSTR driverName, const WatermarkOrderEntry* entries, DWORD count);

// The user's key of the printer, "Software\<vendor>\<driver>\<printer>" with the subkey `tail` when
// given, opened for reading or created for reading and writing; null when it cannot be.
HKEY OpenUserKey(LPCWSTR printerName, LPCWSTR driverName, const WCHAR* tail, bool create);
