// Printer events and upgrade: a new printer gets its first settings (built-in watermarks, factory
// presets, the per-printer key material and the printer-wide defaults), and the outside driver-
// interface library is kept current in the system folder where the model has it.
#include <cstring>

#include "bidi_entry_points.h"
#include "udc_devmode.h"
#include "udc_address.h"
#include "udc_module.h"
#include "udc_user_store.h"
#include "ui_proc_exports.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"

#define DRVEXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr DWORD kEventAddConnection = 1, kEventDeleteConnection = 2, kEventInitialize = 3, kEventCacheRefresh = 5,
                kEventCacheDelete = 6;

typedef BOOL(WINAPI* PrinterNameProc)(LPCWSTR);
typedef HANDLE(WINAPI* RevertProc)();
typedef BOOL(WINAPI* ImpersonateProc)(HANDLE);

LPWSTR Mutable(LPCWSTR text) { return const_cast<LPWSTR>(text); }

bool DapiSupported() {
    const ModelData* model = UdcModel();
    return model && model->DAPI_PrintSupport != 0;
}

// The last-write time of a regular file that is not a link; false for anything else.
bool RegularFileTime(LPCWSTR path, ULONGLONG* time) {
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return false;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(path, &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    *time = (static_cast<ULONGLONG>(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime;
    return true;
}

}  // namespace

// The driver-interface library is copied into the system folder: only a regular file (never through a
// link), only when it is strictly newer than the one there, and into place whole (a copy beside the
// target, then a rename), so a failed copy leaves the old file.
BOOL UduInstallDrvAPIIF(HMODULE module, LPCWSTR fileName) {
    WCHAR source[MAX_PATH] = {}, target[MAX_PATH] = {}, staged[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(module, source, MAX_PATH);
    DWORD folder = n;
    while (folder > 0 && source[folder - 1] != u'\\' && source[folder - 1] != u'/') --folder;
    const int nameChars = lstrlenW(fileName);
    if (n == 0 || folder + nameChars >= MAX_PATH - 1) return FALSE;
    lstrcpynW(source + folder, fileName, MAX_PATH - static_cast<int>(folder));
    const UINT system = GetSystemDirectoryW(target, MAX_PATH);
    if (system == 0 || system + nameChars + 8 >= MAX_PATH) return FALSE;
    if (target[system - 1] != u'\\') lstrcpynW(target + system, u"\\", 2);
    lstrcpynW(target + lstrlenW(target), fileName, MAX_PATH - lstrlenW(target));

    ULONGLONG sourceTime = 0, targetTime = 0;
    if (!RegularFileTime(source, &sourceTime)) return FALSE;
    const DWORD existing = GetFileAttributesW(target);
    if (existing != INVALID_FILE_ATTRIBUTES) {
        if (!RegularFileTime(target, &targetTime)) return FALSE;  // a folder or link where the file goes
        if (sourceTime <= targetTime) return TRUE;                // up to date
    }
    wsprintfW(staged, u"%s.~new", target);
    DeleteFileW(staged);
    if (!CopyFileW(source, staged, TRUE)) return FALSE;
    if (!MoveFileExW(staged, target, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(staged);
        return FALSE;
    }
    return TRUE;
}

BOOL UduIsPrinterInitialized(LPCWSTR printerName) {
    HANDLE printer = nullptr;
    if (!UduOpenPrinterByMode(printerName, 1, &printer)) return TRUE;
    DWORD value = 0, type = 0, got = 0;
    DWORD status = GetPrinterDataW(printer, Mutable(u"InitializeData"), &type, reinterpret_cast<BYTE*>(&value),
                                   sizeof value, &got);
    BOOL result = TRUE;
    if (status == ERROR_SUCCESS) {
        result = value != 0;
    } else if (status == ERROR_FILE_NOT_FOUND) {
        value = 0;
        SetPrinterDataW(printer, Mutable(u"InitializeData"), REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
        status = GetPrinterDataW(printer, Mutable(u"InitializeData"), &type, reinterpret_cast<BYTE*>(&value),
                                 sizeof value, &got);
        result = status == ERROR_SUCCESS ? value != 0 : TRUE;
    }
    ClosePrinter(printer);
    return result;
}

BOOL UduSetPrinterInitialized(LPCWSTR printerName, BOOL flag) {
    HANDLE printer = nullptr;
    if (!UduOpenPrinterByMode(printerName, 1, &printer)) return FALSE;
    DWORD value = flag ? 1 : 0;
    const BOOL written = SetPrinterDataW(printer, Mutable(u"InitializeData"), REG_DWORD,
                                         reinterpret_cast<BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
    ClosePrinter(printer);
    return written;
}

// The device's own settings (installed options, authentication, encryption) read into the work record
// when the printer asks for automatic acquisition, and stored for the printer when asked and read.
void UduBidiPrinterEventInit(HANDLE printer, LPCWSTR printerName, DevModeWork* work, BOOL store) {
    if (!work || work->DevModeExt.DevOption.nAutoAcquisition == 0) return;
    auto create = reinterpret_cast<QrvxComCreateProc>(UduBoundProc(kQRVXCom_Create));
    auto remove = reinterpret_cast<QrvxComDeleteProc>(UduBoundProc(kQRVXCom_Delete));
    auto init = reinterpret_cast<BidiPrinterEventInitProc>(UduBoundProc(kBidi_PrnterEvent_Initialize));
    if (!create || !remove || !init) return;
    QrvxComBlock* block = create();
    if (!block) return;
    if (init(printer, printerName, block, &work->DevMode.OEMDev, &work->DevModeExt.DevOption) == 0 && store) {
        HANDLE all = nullptr;
        if (UduOpenPrinterByMode(printerName, 1, &all)) {
            UdcWritePrivateDevMode(work, all, printerName);
            ClosePrinter(all);
        }
    }
    remove(block);
}

// Every step runs even when one before it failed; the answer says whether all of them succeeded, so
// that a printer left without its first settings is reported, not hidden.
DRVEXPORT BOOL WINAPI _UduPrinterEventInitialize(LPCWSTR printerName) {
    bool ok = true;
    const bool haveProcs = UduLoadProcLibrary() != nullptr;
    // The device address from the port; a printer without one (a local port) is no failed step.
    UduStorePrinterAddress(printerName);
    if (haveProcs) {
        if (auto marks = reinterpret_cast<PrinterNameProc>(UduProc("Prc_RegDefWMarkW"))) marks(printerName);
        if (auto presets = reinterpret_cast<PrinterNameProc>(UduProc("SetEasySetPreset"))) presets(printerName);
        if (auto keys = reinterpret_cast<SetUIAesKeyInfo_fn*>(UduProc("SetUIAesKeyInfo"))) {
            HANDLE printer = nullptr;
            if (UduOpenPrinterByMode(printerName, 1, &printer)) {
                keys(printer);
                ClosePrinter(printer);
            } else {
                ok = false;
            }
        }
    }
    HANDLE printer = nullptr;
    if (!UduOpenPrinterByMode(printerName, 1, &printer)) return FALSE;
    DevModeWork* work = static_cast<DevModeWork*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(DevModeWork)));
    if (work) {
        UdcResetDevModeWork(work, printer, printerName);
        // The installing user's saved credentials; values the user never saved keep the defaults.
        UduReadUserSettings(printer, UdcVendorName(), &work->DevMode.OEMDev, UdcModel(), &work->DevModeExt.DevOption);
        UduBidiPrinterEventInit(printer, printerName, work, TRUE);
        OEMDevStoreChecksum(&work->DevMode.OEMDev);
        if (!UdcWritePrivateDevMode(work, printer, printerName)) ok = false;
        GlobalFree(work);
    } else {
        ok = false;
    }
    if (UduGetOSVersionCode() == 102) {
        static constexpr char16_t kChild[] = u"ZELTOR_Y";
        SetPrinterDataW(printer, Mutable(u"SPLUserModePrinterDriver"), REG_SZ,
                        reinterpret_cast<BYTE*>(const_cast<char16_t*>(kChild)), (sizeof kChild / 2 - 1) * 2);
    }
    if (DapiSupported()) {
        if (!UduInstallDrvAPIIF(UdcModule(), u"ZELDrvAPIIF.DLL")) ok = false;
        static constexpr char16_t kProc[] = u"@*Sub*(DAPIIFNM).DLL";
        static_assert(sizeof kProc == 42);
        if (SetPrinterDataW(printer, Mutable(u"DriverAPI_DDAProc"), REG_SZ,
                            reinterpret_cast<BYTE*>(const_cast<char16_t*>(kProc)), sizeof kProc) != ERROR_SUCCESS)
            ok = false;
    }
    ClosePrinter(printer);
    return ok;
}

DRVEXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT event, DWORD, LPARAM) {
    switch (static_cast<DWORD>(event)) {
        case kEventAddConnection:
        case kEventDeleteConnection:
        case kEventCacheDelete: return TRUE;
        case kEventInitialize: {
            const BOOL done = _UduPrinterEventInitialize(printerName);
            UduSetPrinterInitialized(printerName, TRUE);
            return done;
        }
        case kEventCacheRefresh: {
            if (!DapiSupported()) return TRUE;
            // The copy runs in the spooler's own context where the spooler offers the switch.
            WCHAR spoolss[MAX_PATH] = {};
            const UINT n = GetSystemDirectoryW(spoolss, MAX_PATH);
            HMODULE spooler = nullptr;
            if (n > 0 && n + 12 < MAX_PATH) {
                lstrcpynW(spoolss + n, u"\\spoolss.dll", MAX_PATH - static_cast<int>(n));
                spooler = LoadLibraryW(spoolss);
            }
            auto revert =
                spooler ? reinterpret_cast<RevertProc>(GetProcAddress(spooler, "RevertToPrinterSelf")) : nullptr;
            auto impersonate =
                spooler ? reinterpret_cast<ImpersonateProc>(GetProcAddress(spooler, "ImpersonatePrinterClient"))
                        : nullptr;
            HANDLE token = revert && impersonate ? revert() : nullptr;
            UduInstallDrvAPIIF(UdcModule(), u"ZELDrvAPIIF.DLL");
            if (token) impersonate(token);
            if (spooler) FreeLibrary(spooler);
            return TRUE;
        }
        default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
}

DRVEXPORT BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE info) {
    if (DapiSupported()) UduInstallDrvAPIIF(UdcModule(), u"ZELDrvAPIIF.DLL");
    if (level == 1 && info) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
