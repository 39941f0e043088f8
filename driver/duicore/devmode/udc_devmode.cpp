// The work record every entry point starts from: the printer's stored DEVMODE and printer-wide
// settings, merged with the caller's DEVMODE through the user-interface procedure library's services,
// and the values stamped into every DEVMODE handed out.
#include "udc_devmode.h"

#include <cstring>
#include <mutex>

#include "device_options.h"
#include "private_devmode.h"
#include "udc_module.h"
#include "win/errors.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/user.h"

#define DRVEXPORT extern "C" __attribute__((visibility("default")))

namespace {

typedef WORD(WINAPI* GetDriverVersionProc)();
typedef BOOL(WINAPI* ResetDocProc)(DEVMODEW*, OEMDEV*, BOOL, LPCWSTR);
typedef BOOL(WINAPI* ResetDevProc)(DEVMODEEXT*);
typedef BOOL(WINAPI* NormalizeProc)(DEVMODEW*, OEMDEV*, DWORD, DWORD);
// The merge service takes the printer name where the caller's code might be expected.
typedef void(WINAPI* MergeProc)(DEVMODEW*, OEMDEV*, BOOL, const DEVMODEW*, LPCWSTR, DEVOPTION*);
typedef void(WINAPI* UpdateProc)(DEVMODEW*, OEMDEV*, DEVMODEEXT*, BOOL, LPCWSTR);

constexpr DWORD kPublicFields = 33570575;  // orientation, paper, copies, source, quality, colour, duplex, ...
static_assert(kPublicFields ==
              (DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE |
               DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_MEDIATYPE));
constexpr BYTE kSecurePrint = 3;

// The user half of the application list, read once per process by the first build that hands out a
// DEVMODE.
UdcAppList g_userApps = {};
std::once_flag g_userAppsOnce;

void PlaceHandle(DevModeWork* work, HANDLE hPrinter) { work->DevMode.OEMDev.hPrinter = hPrinter; }

bool SameNoCase(const WCHAR* a, const WCHAR* b) { return lstrcmpiW(a, b) == 0; }

// "Software\<vendor>\<driver>\<printer>" of the printer (its name without leading backslashes).
bool UserKeyPath(HANDLE hPrinter, LPCWSTR printerName, WCHAR (&path)[520]) {
    WCHAR driver[MAX_PATH] = {};
    if (!UduGetPrinterInfo(hPrinter, nullptr, driver, sizeof driver, 0) || !printerName) return false;
    while (*printerName == u'\\') ++printerName;
    const int n = wsprintfW(path, u"Software\\%s\\%s\\%s", UdcVendorName(), driver, printerName);
    return n > 0 && n < 520;
}

void ReadUserApps(HANDLE hPrinter, LPCWSTR printerName) {
    WCHAR path[520];
    if (!UserKeyPath(hPrinter, printerName, path)) return;
    lstrcpynW(path + lstrlenW(path), u"\\ChkPclGlyphMode", 520 - lstrlenW(path));
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    WCHAR text[256] = {};
    DWORD type = 0, size = 510;
    if (RegQueryValueExW(key, u"AppFileName", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        text[255] = 0;
        UdcParseAppList(text, g_userApps);
    }
    RegCloseKey(key);
}

bool OnList(const UdcAppList& list, const WCHAR* name) {
    for (DWORD i = 0; i < list.count; ++i)
        if (SameNoCase(list.names[i], name)) return true;
    return false;
}

// The standard header of a DEVMODE handed out.
void WriteHeader(DEVMODEW& dm) {
    dm.dmSpecVersion = 0x0401;
    dm.dmDriverVersion = UdcGetDriverVersion();
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = DRIVERDEVMODE_EXTRA;
    dm.dmFields = kPublicFields;
}

// One copy: the collate field is fixed off. The spreadsheet program: no duplex field.
void CollateAndExcelRules(DEVMODEW& dm, HANDLE hPrinter, LPCWSTR printerName) {
    const ModelData* model = UdcModel();
    if (model && model->Copies_Max == 1) {
        dm.dmFields |= DM_COLLATE;
        dm.dmCollate = DMCOLLATE_FALSE;
    }
    WCHAR host[MAX_PATH] = {};
    UduHostProgram(host, MAX_PATH, nullptr);
    if (SameNoCase(host, u"EXCEL.EXE") && UdcExcelJobCtrl(hPrinter, printerName) == 1) dm.dmFields &= ~DM_DUPLEX;
}

void Normalize(DevModeWork* work, HANDLE hPrinter, LPCWSTR printerName, DWORD callerCode) {
    auto normalize = reinterpret_cast<NormalizeProc>(UduProc("Prc_NormalizeDMode"));
    if (!normalize) return;
    PlaceHandle(work, hPrinter);
    normalize(&work->DevMode.dmPublic, &work->DevMode.OEMDev, 0, callerCode);
    CollateAndExcelRules(work->DevMode.dmPublic, hPrinter, printerName);
}

void Merge(DevModeWork* work, const DEVMODEW* in, HANDLE hPrinter, LPCWSTR printerName) {
    auto merge = reinterpret_cast<MergeProc>(UduProc("Prc_MergeDMode"));
    if (!merge) return;
    PlaceHandle(work, hPrinter);
    merge(&work->DevMode.dmPublic, &work->DevMode.OEMDev, 0, in, printerName, &work->DevModeExt.DevOption);
}

// Secure print is fixed on this printer.
bool ForcesSecurePrint(const DevModeWork* work, HANDLE hPrinter) {
    return IsSecurePrintFixedOnPrinter(hPrinter, UdcModel(), &work->DevModeExt.DevOption, UdcDeviceOptions()) != FALSE;
}

void CopyPrivatePart(DriverDevMode* out, const DriverDevMode* from) {
    std::memcpy(&out->OEMDev, &from->OEMDev, sizeof(OEMDEV));
    out->dwMarker = from->dwMarker;
    out->dwMarkerTail = from->dwMarkerTail;
}

DWORD TotalSize(const DEVMODEW* dm) { return static_cast<DWORD>(dm->dmSize) + dm->dmDriverExtra; }

// Host program, its version, the glyph-mode flag and the checksum of a DEVMODE handed out.
void Stamp(DriverDevMode* out, HANDLE hPrinter, LPCWSTR printerName) {
    OEMDEV& s = out->OEMDev;
    DWORD version = 0;
    UduHostProgram(s.szHostModule, 16, &version);
    s.dwHostVersion = version;
    std::call_once(g_userAppsOnce, [&] { ReadUserApps(hPrinter, printerName); });
    const bool glyph = OnList(UdcModelAppList(), s.szHostModule) || OnList(g_userApps, s.szHostModule);
    s.bGlyphMode = glyph ? 1 : 0;
    OEMDevStoreChecksum(&s);
}

}  // namespace

WORD UdcGetDriverVersion() {
    auto version = reinterpret_cast<GetDriverVersionProc>(UduProc("Prc_GetDriverVersion"));
    return version ? version() : 0;
}

LONG UdcExcelJobCtrl(HANDLE hPrinter, LPCWSTR printerName, BOOL createKey) {
    WCHAR path[520];
    LONG value = UdcExcelJobCtrlDefault();
    HKEY key = nullptr;
    if (!UserKeyPath(hPrinter, printerName, path)) return value;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        // The sheet makes the user's key of the printer for the pages that store values under it.
        if (createKey && RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                         nullptr, &key, nullptr) == ERROR_SUCCESS)
            RegCloseKey(key);
        return value;
    }
    DWORD stored = 0, type = 0, size = sizeof stored;
    if (RegQueryValueExW(key, u"ExcelJobCtrl", nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size) ==
            ERROR_SUCCESS &&
        size == 4)
        value = static_cast<LONG>(stored);
    RegCloseKey(key);
    return value;
}

BOOL UdcCheckDevMode(const DEVMODEW* dm) {
    return IsDriverDevModeLayout(dm) && dm->dmDriverVersion == UdcGetDriverVersion();
}

DRVEXPORT BOOL WINAPI _UdcResetSelfDMode(DevModeWork* work, HANDLE hPrinter, LPCWSTR printerName) {
    if (!work) return FALSE;
    DEVMODEW& dm = work->DevMode.dmPublic;
    std::memset(&dm, 0, sizeof dm);
    WriteHeader(dm);
    CollateAndExcelRules(dm, hPrinter, printerName);
    PlaceHandle(work, hPrinter);
    auto resetDoc = reinterpret_cast<ResetDocProc>(UduProc("Prc_ResetDocDMode"));
    if (!resetDoc) return FALSE;
    const BOOL doc = resetDoc(&dm, &work->DevMode.OEMDev, 0, printerName);
    auto resetDev = reinterpret_cast<ResetDevProc>(UduProc("Prc_ResetDevDMode"));
    if (doc && resetDev) return resetDev(&work->DevModeExt);
    return doc;
}

void UdcResetDevModeWork(DevModeWork* work, HANDLE hPrinter, LPCWSTR printerName) {
    _UdcResetSelfDMode(work, hPrinter, printerName);
    work->DevMode.dwMarker = DRIVERDEVMODE_MARKER;
}

BOOL UdcReadPrivateDevMode(DevModeWork* work, HANDLE hPrinter, LPCWSTR printerName) {
    std::memset(work, 0, sizeof *work);
    const bool own = ReadPrinterDriverDevMode(hPrinter, &work->DevMode) && UdcCheckDevMode(&work->DevMode.dmPublic);
    if (own && ReadPrivateDevModeChunks(hPrinter, &work->DevModeExt)) return TRUE;
    // A foreign DEVMODE or a missing, cut or overlong chunk: the document settings and the printer-wide
    // block were stored together, so neither is trusted without the other.
    std::memset(work, 0, sizeof *work);
    UdcResetDevModeWork(work, hPrinter, printerName);
    OEMDevStoreChecksum(&work->DevMode.OEMDev);
    return TRUE;
}

void MarkWholeDevModeRoom(DEVMODEW* out) {
    if (!out) return;
    out->dmSize = sizeof(DEVMODEW);
    out->dmDriverExtra = DRIVERDEVMODE_EXTRA;
}

BOOL UdcWritePrivateDevMode(const DevModeWork* work, HANDLE hPrinter, LPCWSTR) {
    return WritePrivateDevModeChunks(hPrinter, &work->DevModeExt);
}

LONG UdcBuildDevMode(void* out, const DEVMODEW* in, HANDLE hPrinter, LPCWSTR printerName, void*, WORD flags,
                     DWORD callerCode) {
    if (flags == 0) return DEVMODEWORK_SIZE;
    DevModeWork* work = static_cast<DevModeWork*>(GlobalAlloc(GMEM_FIXED, sizeof(DevModeWork)));
    if (!work) return 0;
    UdcReadPrivateDevMode(work, hPrinter, printerName);

    BOOL accepted = TRUE;
    if ((flags & (UDC_BUILD_MERGE | UDC_BUILD_MERGE2)) && in) {
        accepted = UdcCheckDevMode(in);
        if (accepted) CopyPrivatePart(&work->DevMode, reinterpret_cast<const DriverDevMode*>(in));
        Normalize(work, hPrinter, printerName, callerCode);
        Merge(work, in, hPrinter, printerName);
    } else {
        Normalize(work, hPrinter, printerName, callerCode);
    }

    if (flags & UDC_BUILD_WRITE) {
        UdcWritePrivateDevMode(work, hPrinter, printerName);
        DWORD_PTR result = 0;
        SendMessageTimeoutW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(printerName),
                            SMTO_ABORTIFHUNG, 5000, &result);
    }
    DriverDevMode* target = static_cast<DriverDevMode*>(out);
    bool privatePart = false;  // the output holds the private settings: only then are they stamped
    if ((flags & UDC_BUILD_COPY_DEVMODE) && target) {
        // A caller whose buffer holds only the standard part gets only that, unless what it gave was ours.
        const bool roomy = TotalSize(&target->dmPublic) >= DRIVERDEVMODE_SIZE;
        const bool inRoomy = in && TotalSize(in) >= DRIVERDEVMODE_SIZE;
        std::memcpy(&target->dmPublic, &work->DevMode.dmPublic, sizeof(DEVMODEW));
        if (roomy || accepted || inRoomy) {
            CopyPrivatePart(target, &work->DevMode);
            privatePart = true;
        } else {
            // The standard part alone must not claim the private part it did not get.
            target->dmPublic.dmDriverExtra = 0;
        }
    }
    if ((flags & UDC_BUILD_COPY_WORK) && target) {
        std::memcpy(out, work, sizeof(DevModeWork));
        privatePart = true;
    }
    if (target && privatePart && ForcesSecurePrint(work, hPrinter)) target->OEMDev.nOutputMethod = kSecurePrint;
    GlobalFree(work);
    if (!target) return 1;
    if (privatePart) Stamp(target, hPrinter, printerName);
    return 1;
}
