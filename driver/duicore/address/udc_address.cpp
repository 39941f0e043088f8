// The printer's address as the UI core uses it: for the print-time authentication by the connection
// kind of DEVOPTION, and the address a new printer keeps in printer data. The discovery itself is
// driver/common/port_address.cpp.
#include "udc_address.h"

#include <cstring>
#include <memory>
#include <new>

#include "devoption.h"
#include "udc_module.h"
#include "win/codepage.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"

namespace {

// Determines the network address of a printer's device, either for one job or for keeping with the
// printer. The job path fills the caller's buffer from the port behind the spooler's printer name
// or from the address typed into DEVOPTION. The store path opens the printer, runs the port
// discovery and writes the result to printer data as wide text. Both work in ANSI buffers sized by
// this limit.
constexpr DWORD kHostChars = 260;

template <typename T>
std::unique_ptr<BYTE[]> PrinterInfo(HANDLE printer, DWORD level) {
    DWORD need = 0;
    GetPrinterW(printer, level, nullptr, 0, &need);
    // A failed size query leaves need at 0, so this test covers failure as well as a block too
    // small for T.
    if (need < sizeof(T)) return nullptr;
    std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[need]);
    if (!info || !GetPrinterW(printer, level, info.get(), need, &need)) return nullptr;
    return info;
}

}  // namespace

void UduGetJobDeviceAddress(HANDLE printer, const DEVOPTION* devOption, LPSTR out, DWORD size) {
    if (!out || size == 0) return;
    std::memset(out, 0, size);
    if (!devOption) return;
    CHAR found[kHostChars + 1] = {};
    DWORD length = 0;
    if (devOption->bCustomAcquisition == 0) {
        auto level2 = PrinterInfo<PRINTER_INFO_2W>(printer, 2);
        // The name points into the level2 block, which must stay alive until the lookup has
        // returned.
        LPCWSTR name = level2 ? reinterpret_cast<const PRINTER_INFO_2W*>(level2.get())->pPrinterName : nullptr;
        if (!name || !UduGetAddressForPrinterName(name, found, kHostChars, &length) || length > kHostChars) return;
    } else if (devOption->bCustomAcquisition == 2) {
        WCHAR typed[65] = {};
        std::memcpy(typed, devOption->szIPAddress, sizeof devOption->szIPAddress);
        WideCharToMultiByte(CP_ACP, 0, typed, -1, found, kHostChars, nullptr, nullptr);
    } else {
        return;
    }
    found[kHostChars] = 0;
    lstrcpynA(out, found, static_cast<int>(size));
}

BOOL UduStorePrinterAddress(LPCWSTR printerName) {
    HANDLE printer = nullptr;
    if (!UduOpenPrinterByMode(printerName, 1, &printer)) return FALSE;
    CHAR address[kHostChars] = {};
    DWORD length = 0;
    BOOL written = FALSE;
    if (UduGetAddressForPrinter(printer, FALSE, address, kHostChars, &length) && length <= kHostChars) {
        WCHAR wide[kHostChars] = {};
        const int chars = MultiByteToWideChar(CP_ACP, 0, address, -1, wide, kHostChars);
        if (chars > 1)
            written = SetPrinterDataW(printer, const_cast<LPWSTR>(u"IPAddress"), REG_SZ, reinterpret_cast<BYTE*>(wide),
                                      static_cast<DWORD>(chars) * sizeof(WCHAR)) == ERROR_SUCCESS;
    }
    ClosePrinter(printer);
    return written;
}
