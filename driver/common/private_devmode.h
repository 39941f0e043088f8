// The driver DEVMODE as every library tells it from a foreign one, and the printer-wide block DEVMODEEXT
// as the printer keeps it: eight printer-data values "Private DevMode01" to "Private DevMode08" of
// 1,024 bytes each (the last 932).
#pragma once
#include "settings_records.h"

#define PRIVATE_DEVMODE_CHUNK 1024
#define PRIVATE_DEVMODE_CHUNKS 8

// The layout tests of a driver DEVMODE: dmSpecVersion 0x0401, sizes 220 and 11,348, the marker word,
// OEMDEV's own size, model code "TL8810", page-description language "PCLXL" and the checksum.
// (The user-interface core also compares dmDriverVersion with the library's version.)
BOOL IsDriverDevModeLayout(const DEVMODEW* dm);
// "Private DevModeNN" of chunk n (1 to 8) and its size.
void PrivateDevModeChunkName(DWORD n, WCHAR (&name)[20]);
DWORD PrivateDevModeChunkSize(DWORD n);
// Reads the eight values, each at its own place in ext, as one registry change (a writer's change is
// seen whole or not at all); TRUE only when all read and each is its chunk's size. On FALSE *error (when
// given) is the failed read's code, or ERROR_INVALID_DATA for a value of another size.
BOOL ReadPrivateDevModeChunks(HANDLE hPrinter, DEVMODEEXT* ext, DWORD* error = nullptr);
// Writes them in order as one registry change; FALSE when any write failed (then none is stored).
BOOL WritePrivateDevModeChunks(HANDLE hPrinter, const DEVMODEEXT* ext);
// The printer's own DEVMODE (PRINTER_INFO_2) into out, zero-filled first and cut to out's size; FALSE
// when the printer has none.
BOOL ReadPrinterDriverDevMode(HANDLE hPrinter, DriverDevMode* out);
