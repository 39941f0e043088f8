// The printer's user interface as the print system reaches it: document properties, printer properties
// and device capabilities go to the configuration library of the printer's driver (loaded for the call,
// from a trusted driver folder only), through the common property sheet UI when a sheet is shown.
#include <vector>

#include "internal.h"
#include "printer_store.h"
#include "win/compstui.h"
#include "win/modules.h"
#include "win/printui.h"

using namespace plat::spool;

namespace {

// The signatures of the entry points that a driver's configuration library exports.
// UiLibrary::Proc casts to them unchecked, so each must match the driver interface exactly,
// calling convention included.
typedef LONG(WINAPI* DocumentSheetsProc)(PROPSHEETUI_INFO*, LPARAM);
typedef LONG(WINAPI* DocumentPropertiesProc)(HWND, HANDLE, PWSTR, PDEVMODEW, PDEVMODEW, DWORD);
typedef DWORD(WINAPI* DeviceCapsProc)(HANDLE, PWSTR, WORD, PVOID, PDEVMODEW);
typedef BOOL(WINAPI* PrinterPropertiesProc)(HWND, HANDLE);
typedef BOOL(WINAPI* PrinterEventProc)(LPWSTR, INT, DWORD, LPARAM);

// The event number that tells DrvPrinterEvent about a newly added printer.
constexpr INT kPrinterEventInitialize = 3;

// A printer handle of our own when the caller gave only a name.
class PrinterRef {
public:
    // A given handle wins and the name is then ignored; it stays the caller's and is not closed
    // here. A printer opened by name gets default access, which is enough for use but not for
    // administering.
    PrinterRef(HANDLE given, LPCWSTR name) : h_(given) {
        if (!h_ && name && *name) {
            if (OpenPrinterW(const_cast<LPWSTR>(name), &h_, nullptr))
                owned_ = true;
            else
                h_ = nullptr;
        }
        // Sets a code just for the case of neither handle nor name; when the opening failed, the
        // code from OpenPrinterW stays.
        if (!h_ && !name) SetLastError(ERROR_INVALID_HANDLE);
    }
    ~PrinterRef() {
        if (owned_) ClosePrinter(h_);
    }
    // A copy would close the same owned handle a second time.
    PrinterRef(const PrinterRef&) = delete;
    PrinterRef& operator=(const PrinterRef&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_ = nullptr;
    bool owned_ = false;
};

// The printer's configuration library for one call.
class UiLibrary {
public:
    ~UiLibrary() {
        if (module_) {
            // FreeLibrary can change the last error, yet the code the driver or a failed lookup
            // left is the one the caller should see.
            const DWORD code = GetLastError();
            FreeLibrary(module_);
            SetLastError(code);
        }
    }
    // Finds the library through the printer's driver record and loads it. Call it once per object:
    // a second load would overwrite module_, and the first library would not be released.
    bool Load(HANDLE hPrinter) {
        if (!PrinterOf(hPrinter)) return false;
        // Has to come before LoadLibraryW, because loading already runs the library's own start-up
        // code.
        if (!DriverFolderTrusted(hPrinter)) return false;
        DWORD need = 0;
        // Expected to fail for want of a buffer; just the size in need matters.
        GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &need);
        if (!need) return false;
        std::vector<BYTE> buffer(need);
        if (!GetPrinterDriverW(hPrinter, nullptr, 2, buffer.data(), need, &need)) return false;
        // The strings of info lie inside buffer, so the buffer must live until the library is
        // loaded.
        const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
        if (!info->pConfigFile || !*info->pConfigFile) {
            SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
            return false;
        }
        module_ = LoadLibraryW(info->pConfigFile);
        return module_ != nullptr;
    }
    // Gives null when nothing is loaded or the entry is absent, which lets callers try a newer
    // entry first and then an older one. The pointer is good just as long as this object lives.
    template <class F>
    F Proc(const char* name) const {
        return module_ ? reinterpret_cast<F>(GetProcAddress(module_, name)) : nullptr;
    }

private:
    HMODULE module_ = nullptr;
};

// Asks for the size, then for the data; any failure gives an empty name. The result is a copy,
// since the buffer ends with the function.
std::u16string NameOf(HANDLE hPrinter) {
    DWORD need = 0;
    GetPrinterW(hPrinter, 2, nullptr, 0, &need);
    if (!need) return {};
    std::vector<BYTE> buffer(need);
    if (!GetPrinterW(hPrinter, 2, buffer.data(), need, &need)) return {};
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    return info->pPrinterName ? std::u16string(info->pPrinterName) : std::u16string();
}

}  // namespace

// Returns -1 on failure, the driver's DEVMODE size when fMode is 0, and otherwise IDOK or
// IDCANCEL, apart from older libraries, whose answer is passed on as it is.
WINPLAT_API LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                            PDEVMODEW pDevModeInput, DWORD fMode) {
    if (((fMode & DM_OUT_BUFFER) && !pDevModeOutput) || ((fMode & DM_IN_BUFFER) && !pDevModeInput)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    PrinterRef printer(hPrinter, pDeviceName);
    // Declared after the printer so that it is destroyed first: the library is unloaded while the
    // handle is still open.
    UiLibrary ui;
    if (!printer.get() || !ui.Load(printer.get())) return -1;
    // A local copy, because the driver's entries take a writable string; the header points into
    // it, so it must outlive the calls below.
    std::u16string name = pDeviceName && *pDeviceName ? std::u16string(pDeviceName) : NameOf(printer.get());
    auto sheets = ui.Proc<DocumentSheetsProc>("DrvDocumentPropertySheets");
    if (!sheets) {
        // A library of the older kind answers the call itself.
        if (auto properties = ui.Proc<DocumentPropertiesProc>("DrvDocumentProperties"))
            return properties(hWnd, printer.get(), name.data(), pDevModeOutput, pDevModeInput, fMode);
        SetLastError(ERROR_PROC_NOT_FOUND);
        return -1;
    }
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer.get();
    header.pszPrinterName = name.data();
    // First the size of the driver's DEVMODE, which is the size of the caller's output buffer.
    const LONG size = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
    // With fMode 0 the size is the whole answer. A driver that reports 0 or less stops the call
    // here, before it gets the caller's buffers.
    if (fMode == 0 || size <= 0) return size;
    header.pdmIn = (fMode & DM_IN_BUFFER) ? pDevModeInput : nullptr;
    header.pdmOut = (fMode & DM_OUT_BUFFER) ? pDevModeOutput : nullptr;
    // The driver is told its own size, not one the caller gave, so the output buffer must hold at
    // least as many bytes as a call with fMode 0 returns.
    header.cbOut = static_cast<DWORD>(size);
    header.fMode = fMode;
    if (fMode & DM_PROMPT) {
        DWORD result = 0;
        const LONG ended = CommonPropertySheetUIW(hWnd, sheets, reinterpret_cast<LPARAM>(&header), &result);
        return ended < 0 ? -1 : ended;  // IDOK or IDCANCEL
    }
    // Without a prompt the driver is called directly; the null first argument tells it that there
    // are no sheets to add, just the DEVMODE to work out.
    return sheets(nullptr, reinterpret_cast<LPARAM>(&header)) > 0 ? IDOK : -1;
}

// Both buffers are required, because the flags name both and DocumentPropertiesW then refuses a
// null one. Cancelling and failing both give 0.
WINPLAT_API LONG WINAPI AdvancedDocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                                    PDEVMODEW pDevModeOutput, PDEVMODEW pDevModeInput) {
    const LONG r = DocumentPropertiesW(hWnd, hPrinter, pDeviceName, pDevModeOutput, pDevModeInput,
                                       DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT | DM_ADVANCED);
    return r == IDOK ? 1 : 0;
}

WINPLAT_API BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter) {
    auto handle = PrinterOf(hPrinter);
    UiLibrary ui;
    if (!handle || !ui.Load(hPrinter)) return FALSE;
    std::u16string name = NameOf(hPrinter);
    if (auto sheets = ui.Proc<DocumentSheetsProc>("DrvDevicePropertySheets")) {
        DEVICEPROPERTYHEADER header{};
        header.cbSize = sizeof header;
        // Changing the printer needs a handle opened for it.
        if (!(handle->access & PRINTER_ACCESS_ADMINISTER)) header.Flags |= DPS_NOPERMISSION;
        header.hPrinter = hPrinter;
        header.pszPrinterName = name.data();
        DWORD result = 0;
        // Closing the sheet with Cancel counts as success too; just a negative result means that
        // it could not be shown.
        return CommonPropertySheetUIW(hWnd, sheets, reinterpret_cast<LPARAM>(&header), &result) >= 0;
    }
    // Older libraries export this entry in place of the sheet function and show their own dialog.
    if (auto properties = ui.Proc<PrinterPropertiesProc>("PrinterProperties")) return properties(hWnd, hPrinter);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
}

WINPLAT_API int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                                           const DEVMODEW* pDevMode) {
    (void)pPort;
    if (!pDevice || !*pDevice) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // The printer is found by its name alone; the port plays no part.
    PrinterRef printer(nullptr, pDevice);
    UiLibrary ui;
    if (!printer.get() || !ui.Load(printer.get())) return -1;
    auto caps = ui.Proc<DeviceCapsProc>("DrvDeviceCapabilities");
    if (!caps) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return -1;
    }
    std::u16string name(pDevice);
    // The driver's DWORD becomes a signed result, so its failure value 0xFFFFFFFF reaches the
    // caller as -1.
    return static_cast<int>(caps(printer.get(), name.data(), fwCapability, pOutput, const_cast<PDEVMODEW>(pDevMode)));
}

bool plat::spool::InitializeInstalledPrinter(std::u16string_view printerName) {
    std::u16string name(printerName);
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // Tries for full access, since a driver may want to store settings while it initialises, and
    // settles for default access when that is refused.
    if (!OpenPrinterW(name.data(), &h, &defaults) && !OpenPrinterW(name.data(), &h, nullptr)) return false;
    bool done = false;
    {
        // The inner block unloads the library before ClosePrinter, so the driver's code is gone
        // before its handle is.
        UiLibrary ui;
        if (ui.Load(h)) {
            // A library without the entry has nothing to set up for a new printer.
            if (auto event = ui.Proc<PrinterEventProc>("DrvPrinterEvent"))
                done = event(name.data(), kPrinterEventInitialize, 0, 0) != FALSE;
        }
    }
    // ClosePrinter may change the last error, so the driver's code is kept across it.
    const DWORD code = GetLastError();
    ClosePrinter(h);
    SetLastError(code);
    return done;
}
