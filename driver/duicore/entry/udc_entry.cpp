// The entry points the print system calls outside the property sheets: DEVMODE conversion and driver
// defaults, device capabilities, document properties with and without a sheet, printer properties,
// the print queries, and the exports kept for other modules.
#include <cstring>

#include "udc_devmode.h"
#include "udc_module.h"
#include "udc_sheet.h"
#include "win/errors.h"
#include "win/memory.h"
#include "win/modules.h"
#include "win/printui.h"
#include "win/registry.h"
#include "win/spooler.h"

// C linkage keeps the exported names unmangled and default visibility keeps them in the symbol
// table, so callers can look the entry points up by plain name.
#define DRVEXPORT extern "C" __attribute__((visibility("default")))

namespace {

// UduProc results are cast to these types unchecked, so each must match its callee's parameters
// and calling convention exactly.
typedef LONG(WINAPI* DeviceCapsProc)(DEVMODEW*, OEMDEV*, DEVMODEEXT*, BOOL, WORD, void*, HANDLE);
typedef BOOL(WINAPI* SetEasySetPresetProc)(LPCWSTR);
typedef LONG(WINAPI* CommonPropertySheetUIProc)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);

constexpr DWORD kDevModeSize = DRIVERDEVMODE_SIZE;

// Loads the common property sheet UI for one call; -1 when it or its entry is missing.
LONG UdcCommonPropertySheetUI(HWND owner, PFNPROPSHEETUI callback, LPARAM lParam, LPDWORD result) {
    HMODULE ui = LoadLibraryW(u"compstui.dll");
    if (!ui) return -1;
    auto run = reinterpret_cast<CommonPropertySheetUIProc>(GetProcAddress(ui, "CommonPropertySheetUIW"));
    const LONG answer = run ? run(owner, callback, lParam, result) : -1;
    // The library is freed only after the call has returned, since its code runs for as long as
    // the sheet is open. A missing entry still reaches this line.
    FreeLibrary(ui);
    return answer;
}

// The factory presets are installed once per printer.
void InstallPresetsOnce(HANDLE hPrinter, LPCWSTR printerName) {
    // Only a successful read of a nonzero value skips the install; a missing value or a stored 0
    // leads to the call below. This function only reads the mark and never sets it.
    DWORD installed = 0, type = 0, got = 0;
    if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"SetEasySetPreset"), &type, reinterpret_cast<BYTE*>(&installed),
                        sizeof installed, &got) == ERROR_SUCCESS &&
        installed != 0)
        return;
    if (auto preset = reinterpret_cast<SetEasySetPresetProc>(UduProc("SetEasySetPreset"))) preset(printerName);
}

}  // namespace

// The document properties without a sheet.
LONG DocumentPropertiesWithoutSheet(DOCUMENTPROPERTYHEADER* header) {
    // Read before the next line overwrites cbOut, which then reports the needed size on every
    // path.
    const bool roomy = header->cbOut >= kDevModeSize;
    header->cbOut = kDevModeSize;
    if (header->fMode == 0 || !header->pdmOut) return kDevModeSize;
    if (!(header->fMode & (DM_UPDATE | DM_COPY))) return 1;
    // An output the caller said holds the driver's whole DEVMODE gets it whole.
    if (roomy) MarkWholeDevModeRoom(header->pdmOut);
    // 0x000A is UDC_BUILD_MERGE (8) plus UDC_BUILD_COPY_DEVMODE (2): pdmIn, if present, is merged
    // over the printer's settings and nothing is stored on the printer.
    UdcBuildDevMode(header->pdmOut, header->pdmIn, header->hPrinter, header->pszPrinterName, nullptr, 0x000A, 14);
    return 1;  // IDOK
}

DRVEXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG needed, DWORD mode) {
    if (mode == CDM_CONVERT) {
        if (!in || !out || !needed) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The size is cast to LONG so the comparison stays signed. Compared unsigned, a *needed of
        // -1 would become 4294967295 and pass as large enough.
        if (*needed < static_cast<LONG>(kDevModeSize)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        HANDLE printer = nullptr;
        if (!UduOpenPrinterByMode(printerName, 2, &printer)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The caller's size holds the whole DEVMODE: the conversion gives it whole.
        MarkWholeDevModeRoom(out);
        // An input that fails UdcCheckDevMode, such as one from another driver version, counts
        // only through the merge service; the private part then comes from the printer's settings.
        UdcBuildDevMode(out, in, printer, printerName, nullptr, 0x000A, 15);
        ClosePrinter(printer);
        *needed = kDevModeSize;
        return TRUE;
    }
    if (mode == CDM_DRIVER_DEFAULT) {
        if (!needed) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // A null out counts as a buffer too small, so a caller can pass null with any size, read
        // the needed size and call again.
        if (*needed < static_cast<LONG>(kDevModeSize) || !out) {
            *needed = kDevModeSize;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        HANDLE printer = nullptr;
        if (!UduOpenPrinterByMode(printerName, 2, &printer)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        InstallPresetsOnce(printer, printerName);
        // With no input there is nothing to reject, so UdcBuildDevMode copies the private part
        // whatever sizes out holds. That is why out needs no marking here, unlike in the
        // conversion.
        UdcBuildDevMode(out, nullptr, printer, printerName, nullptr, 0x0002, 16);
        // The stored first preset ("EasySetFirstOEMDev") is kept as it is: a defaults request does not
        // overwrite the user's record.
        ClosePrinter(printer);
        *needed = kDevModeSize;
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

DRVEXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR deviceName, WORD capability, PVOID output,
                                             PDEVMODEW devMode) {
    const DWORD failed = static_cast<DWORD>(-1);
    auto caps = reinterpret_cast<DeviceCapsProc>(UduProc("Prc_DeviceCapabilities"));
    if (!caps) return failed;
    DevModeWork* work = static_cast<DevModeWork*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(DevModeWork)));
    if (!work) return failed;
    DWORD answer = failed;
    // 0x1008 merges devMode and copies the whole work record (UDC_BUILD_COPY_WORK), because the
    // capability service also needs DevModeExt. A build that returns 0 leaves the answer at -1.
    if (UdcBuildDevMode(work, devMode, hPrinter, deviceName, nullptr, 0x1008, 13)) {
        // The build places the handle only when it finds the normalize or merge service. Otherwise
        // the record may still hold the hPrinter that came with the caller's DEVMODE.
        work->DevMode.OEMDev.hPrinter = hPrinter;
        answer = static_cast<DWORD>(
            caps(&work->DevMode.dmPublic, &work->DevMode.OEMDev, &work->DevModeExt, 0, capability, output, hPrinter));
    }
    GlobalFree(work);
    return answer;
}

// DrvDocumentPropertySheets and DrvDevicePropertySheets: sheet/udc_sheet_entry.cpp.

DRVEXPORT LONG WINAPI DrvDocumentProperties(HWND owner, HANDLE hPrinter, PWSTR printerName, PDEVMODEW out, PDEVMODEW in,
                                            DWORD mode) {
    // The size query comes before the pointer checks, so it works with null buffers.
    if (mode == 0) return kDevModeSize;
    if (((mode & DM_OUT_BUFFER) && !out) || ((mode & DM_IN_BUFFER) && !in)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = hPrinter;
    header.pszPrinterName = printerName;
    header.pdmIn = in;
    header.pdmOut = out;
    // Zero means the room is unknown, so without a sheet out is not marked and its own dmSize +
    // dmDriverExtra counts. With dmSize 220, no extra and an equally small foreign input, only the
    // public part is copied and dmDriverExtra becomes 0.
    header.cbOut = 0;
    header.fMode = mode;
    if (mode & DM_PROMPT) {
        DWORD result = 0;
        const LONG ran =
            UdcCommonPropertySheetUI(owner, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), &result);
        // A negative return means the sheet did not run; otherwise the answer is what the sheet
        // left in result, not the return value itself.
        return ran < 0 ? -1 : static_cast<LONG>(result);
    }
    return DocumentPropertiesWithoutSheet(&header);
}

DRVEXPORT LONG WINAPI DrvAdvancedDocumentProperties(HWND owner, HANDLE hPrinter, PWSTR printerName, PDEVMODEW out,
                                                    PDEVMODEW in) {
    // 0x16 includes DM_PROMPT (4) and DM_OUT_BUFFER (2) but not DM_IN_BUFFER (8): the sheet is
    // shown, a null out gives -1 and a null in is accepted.
    return DrvDocumentProperties(owner, hPrinter, printerName, out, in, 0x16);
}

DRVEXPORT BOOL WINAPI PrinterProperties(HWND owner, HANDLE hPrinter) {
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = hPrinter;
    header.pszPrinterName = nullptr;
    // The right to change the printer is asked of the spooler; nothing is written to find out.
    PRINTER_DEFAULTSW admin{};
    admin.DesiredAccess = PRINTER_ACCESS_ADMINISTER;
    WCHAR name[MAX_PATH] = {};
    HANDLE check = nullptr;
    // A failed name lookup also counts as no permission. It skips OpenPrinterW, so check stays
    // null and the close below is guarded.
    if (!UduGetPrinterInfo(hPrinter, nullptr, name, sizeof name, 14) || !OpenPrinterW(name, &check, &admin))
        header.Flags |= DPS_NOPERMISSION;
    if (check) ClosePrinter(check);
    DWORD result = 0;
    const LONG ran =
        UdcCommonPropertySheetUI(owner, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result);
    // Success is judged by the call's own return value, so both 0 and -1 give FALSE; result is not
    // consulted.
    return ran >= 0 && ran != 0;
}

// TRUE with a resource id of 0 lets the job print and names no reason against it.
DRVEXPORT BOOL WINAPI DevQueryPrint(HANDLE, PDEVMODEW, DWORD* resourceId) {
    if (resourceId) *resourceId = 0;
    return TRUE;
}

DRVEXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO) { return TRUE; }

DRVEXPORT BOOL WINAPI DrvQueryColorProfile(HANDLE, PDEVMODEW, ULONG, PVOID, ULONG*, FLONG*) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

// The arguments are not touched, so callers may pass null.
DRVEXPORT void WINAPI ReadRegDMode(void*, void*, void*) {}

DRVEXPORT LONG WINAPI SetChildInfo(void*) { return 0; }
