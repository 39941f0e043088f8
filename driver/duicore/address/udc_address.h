// The printer's address as the UI core uses it (the discovery from the port is port_address.h).
#pragma once
#include "port_address.h"
#include "win/types.h"

struct DEVOPTION;

// The address for the print-time authentication by the connection kind of DEVOPTION; out is
// zero-filled and receives at most size - 1 bytes (empty when nothing is found).
void UduGetJobDeviceAddress(HANDLE printer, const DEVOPTION* devOption, LPSTR out, DWORD size);
// Writes the address found from the port (no printer-data fallback) as "IPAddress"; 1 when written.
BOOL UduStorePrinterAddress(LPCWSTR printerName);
