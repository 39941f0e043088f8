// The job settings merge at enable.
#include "job_settings.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "devoption.h"
#include "model_lookups.h"
#include "oemdev.h"
#include "private_devmode.h"
#include "win/modules.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "setting_kinds.h"

namespace {

// Builds the settings a job runs with. The merge starts from the printer's stored record, or from
// fresh defaults when a stored part cannot be read, then either lays the application's private
// part over it and normalises the result, or brings the stored settings into the model's range.
// The flags decide what is stored and what is copied out. The secure-print rule and the final
// checksum come last and touch only the caller's record, so the stored chunks do not carry them.
constexpr DWORD kOemDevOffset = offsetof(DriverDevMode, OEMDev);
constexpr DWORD kMarkerOffset = offsetof(DriverDevMode, dwMarker);
constexpr DWORD kMarkerBytes = 8;  // the marker and the word that travels with it

typedef BOOL(WINAPI* ResetSelfDModeProc)(DevModeWork* work, HANDLE hPrinter, LPCWSTR printerName);

// Defaults when the user-interface core cannot make them: the compiled images of the settings.
void CompiledDefaults(DevModeWork* work) {
    // Cleared first, so what the fill calls leave alone reads as zero. Rdr_ReadPrivateDevMode adds
    // the marker and the checksum afterwards, whichever source made the defaults.
    std::memset(work, 0, sizeof *work);
    DEVMODEW& head = work->DevMode.dmPublic;
    head.dmSpecVersion = 0x0401;
    head.dmSize = sizeof(DEVMODEW);
    head.dmDriverExtra = DRIVERDEVMODE_EXTRA;
    FillCompiledOemDevDefaults(&work->DevMode.OEMDev);
    FillCompiledHalftoneHeader(&work->DevModeExt.HTInfo);
    FillCompiledDevOptionDefaults(&work->DevModeExt.DevOption);
}

// TRUE means that the export was found and called; on FALSE the callers fall back to
// CompiledDefaults.
bool ResetThroughUiCore(DevModeWork* work, HANDLE hPrinter, LPCWSTR printerName) {
    WCHAR path[MAX_PATH];
    if (!Rdr_ModuleFolder(path)) return false;
    static const WCHAR kFile[] = u"ZELTOR_C.DLL";
    size_t len = 0;
    while (len < MAX_PATH && path[len] != 0) ++len;
    // kFile counts its terminator: 13 characters, so a folder of up to 247 fits in MAX_PATH. The
    // name is appended as it is, so the folder text must already end in a backslash.
    if (len + sizeof kFile / sizeof kFile[0] > MAX_PATH) return false;
    std::memcpy(path + len, kFile, sizeof kFile);
    HMODULE module = LoadLibraryW(path);
    if (module == nullptr) return false;
    auto reset = reinterpret_cast<ResetSelfDModeProc>(GetProcAddress(module, "_UdcResetSelfDMode"));
    if (reset != nullptr) reset(work, hPrinter, printerName);
    FreeLibrary(module);
    return reset != nullptr;
}

// Reads the first character by memcpy, so the text may lie unaligned inside a settings record.
bool WideEmpty(const void* text) {
    WCHAR first;
    std::memcpy(&first, text, sizeof first);
    return first == 0;
}

}  // namespace

DWORD Rdr_DevModeSum(const OEMDEV* settings) { return settings ? OEMDevChecksum(settings) : 0; }

BOOL Rdr_ReadPrivateDevMode(DevModeWork* work, HANDLE hPrinter, LPCWSTR printerName) {
    if (work == nullptr) return FALSE;
    std::memset(work, 0, sizeof *work);
    // All three steps must succeed. When a later one fails, what was already read is wiped below,
    // so stored and default parts are not mixed.
    if (ReadPrinterDriverDevMode(hPrinter, &work->DevMode) && IsDriverDevModeLayout(&work->DevMode.dmPublic) &&
        ReadPrivateDevModeChunks(hPrinter, &work->DevModeExt))
        return TRUE;
    // Fresh defaults: the user-interface core's own, else the compiled images.
    std::memset(work, 0, sizeof *work);
    if (!ResetThroughUiCore(work, hPrinter, printerName)) CompiledDefaults(work);
    work->DevMode.dwMarker = DRIVERDEVMODE_MARKER;
    // Must follow the filling of OEMDev, because the sum is taken over its contents.
    OEMDevStoreChecksum(&work->DevMode.OEMDev);
    return TRUE;
}

void Rdr_KeepSettingsInModel(OEMDEV* settings, HANDLE hPrinter, LPCWSTR printerName) {
    // This count runs without defaults, so it can include a value that is the printer's own
    // default; the second pass, which knows the defaults, leaves such a value alone.
    if (settings == nullptr || Rdr_SettingsOutsideModel(settings, nullptr) == 0) return;
    std::unique_ptr<DevModeWork> fresh(new (std::nothrow) DevModeWork);
    if (!fresh) return;
    std::memset(fresh.get(), 0, sizeof *fresh);
    if (!ResetThroughUiCore(fresh.get(), hPrinter, printerName)) CompiledDefaults(fresh.get());
    Rdr_BringSettingsIntoModel(settings, &fresh->DevMode.OEMDev);
}

BOOL Rdr_WritePrivateDevMode(const DevModeWork* work, HANDLE hPrinter, LPCWSTR) {
    // Only the extension part is stored here; the DEVMODE and OEMDEV in front of it are not
    // written by this call.
    return work != nullptr && WritePrivateDevModeChunks(hPrinter, &work->DevModeExt);
}

BOOL Rdr_MergeDevMode(DevModeWork* out, const DEVMODEW* app, HANDLE hPrinter, LPCWSTR printerName, DWORD flags) {
    std::unique_ptr<DevModeWork> work(new (std::nothrow) DevModeWork);
    if (!work) return FALSE;
    if (!Rdr_ReadPrivateDevMode(work.get(), hPrinter, printerName)) return FALSE;

    bool appPassed = true;  // no application DEVMODE tested counts as passed
    if ((flags & (RDR_MERGE_APPLY_APP | RDR_MERGE_APPLY_APP2)) && app != nullptr) {
        appPassed = IsDriverDevModeLayout(app) != 0;
        if (appPassed) {
            const BYTE* src = reinterpret_cast<const BYTE*>(app);
            BYTE* dst = reinterpret_cast<BYTE*>(&work->DevMode);
            std::memcpy(dst + kOemDevOffset, src + kOemDevOffset, sizeof(OEMDEV));
            std::memcpy(dst + kMarkerOffset, src + kMarkerOffset, kMarkerBytes);
        }
        // Runs even when the layout test failed: the private part then stays the stored one, while
        // the application's DEVMODE is still handed on for its standard fields.
        Rdr_NormalizeDevMode(&work->DevMode, app, hPrinter, printerName);
    } else {
        // The stored settings are outside input as well: any program can store a printer DEVMODE.
        Rdr_KeepSettingsInModel(&work->DevMode.OEMDev, hPrinter, printerName);
    }
    if (flags & RDR_MERGE_WRITE_BACK) Rdr_WritePrivateDevMode(work.get(), hPrinter, printerName);

    DriverDevMode* target = out ? &out->DevMode : nullptr;
    if ((flags & RDR_MERGE_COPY_DEVMODE) && target != nullptr) {
        // Both sums are taken before the copy below, which overwrites the target's dmSize and
        // dmDriverExtra.
        DWORD workSum = static_cast<DWORD>(work->DevMode.dmPublic.dmSize) + work->DevMode.dmPublic.dmDriverExtra;
        DWORD targetSum = static_cast<DWORD>(target->dmPublic.dmSize) + target->dmPublic.dmDriverExtra;
        std::memcpy(&target->dmPublic, &work->DevMode.dmPublic, sizeof(DEVMODEW));
        // After a failed layout test the private part is copied only if the target declares at
        // least as much room as the work record. A target of 220 + 0 bytes then receives just the
        // public part.
        if (appPassed || workSum <= targetSum) {
            std::memcpy(&target->OEMDev, &work->DevMode.OEMDev, sizeof(OEMDEV));
            std::memcpy(&target->dwMarker, &work->DevMode.dwMarker, kMarkerBytes);
        }
    }
    if ((flags & RDR_MERGE_COPY_WORK) && out != nullptr) std::memcpy(out, work.get(), sizeof(DevModeWork));

    if (target != nullptr) {
        // Read from the work record, since out may be no more than a DriverDevMode with no options
        // behind it.
        const DEVOPTION& options = work->DevModeExt.DevOption;
        OEMDEV& s = target->OEMDev;
        // Secure output with no ID, no fixed setting and no dialog to ask for one falls back to
        // normal output.
        if (s.nOutputMethod == OutputMethodKind_Secure && options.nFixSecurePrint == 0 &&
            options.nPopupUserSettingDlg == 0 && WideEmpty(&s.szSecurePrintId))
            s.nOutputMethod = OutputMethodKind_Normal;
        // Comes after the fallback so that a printer fixed to secure print wins over it.
        if (Rdr_IsFixSecurePrintForPrinter(Rdr_Model(), &options, Rdr_DeviceOptions(), hPrinter))
            s.nOutputMethod = OutputMethodKind_Secure;
        // nOutputMethod may just have changed, so the sum is stored after the last write to the
        // settings.
        OEMDevStoreChecksum(&s);
    }
    return TRUE;
}
