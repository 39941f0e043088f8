// DDProc_GetPrinterIPAddress: the address the user entered for the printer, else the one found from
// its port (the discovery of port_address.cpp, into the caller's buffer).
#include <cstring>

#include "devoption.h"
#include "port_address.h"
#include "win/codepage.h"
#include "win/errors.h"

// Gives the printer's address as 8-bit text by one of two paths, chosen by bCustomAcquisition. A
// typed address is converted to the ANSI code page and does not fall back to the port, so an empty
// one fails. Otherwise UduGetAddressForPrinterName writes straight into the caller's buffer.
DRVEXPORT BOOL WINAPI DDProc_GetPrinterIPAddress(LPCWSTR printerName, const DEVOPTION* devOption, LPSTR out, DWORD size,
                                                 DWORD* needed) {
    if (!devOption) return FALSE;
    if (devOption->bCustomAcquisition) {
        WCHAR typed[65] = {};
        std::memcpy(typed, devOption->szIPAddress, sizeof devOption->szIPAddress);
        if (!typed[0]) return FALSE;
        // Length -1 makes the count include the NUL: eight ASCII characters give 9, which is the
        // smallest accepted size and the value stored in needed.
        const int chars = WideCharToMultiByte(CP_ACP, 0, typed, -1, nullptr, 0, nullptr, nullptr);
        if (chars <= 0) return FALSE;
        if (!out || size < static_cast<DWORD>(chars)) {
            if (needed) *needed = static_cast<DWORD>(chars);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        WideCharToMultiByte(CP_ACP, 0, typed, -1, out, static_cast<int>(size), nullptr, nullptr);
        if (needed) *needed = static_cast<DWORD>(chars);
        return TRUE;
    }
    if (!out && size) return FALSE;
    DWORD length = 0;
    const BOOL found = UduGetAddressForPrinterName(printerName, out, size, &length);
    if (found && needed) *needed = length;
    return found;
}
