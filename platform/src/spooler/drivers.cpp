// The printer's driver record, the machine's driver directory, and whether a driver folder may be loaded.
#include <sys/stat.h>

#include "../security/identity.h"
#include "internal.h"
#include "printer_store.h"

using namespace plat::spool;

namespace {

#if defined(__LP64__) || defined(_WIN64)
// Reports the driver files of a printer, reports the machine's driver directory, and decides
// whether a printer's driver folder is accepted. GetPrinterDriverW and DriverFolderTrusted both
// turn the handle into a PrinterRecord through ReadPrinter and build file paths from its folder,
// the former as Windows paths and the latter as host paths. GetPrinterDriverDirectoryW needs no
// printer and answers with a constant. The environment and directory are fixed at build time by
// pointer size.
constexpr char16_t kEnvironment[] = u"Windows x64";
constexpr char16_t kDriverDirectory[] = u"C:\\Windows\\System32\\spool\\drivers\\x64";
#else
constexpr char16_t kEnvironment[] = u"Windows NT x86";
constexpr char16_t kDriverDirectory[] = u"C:\\Windows\\System32\\spool\\drivers\\W32X86";
#endif
// User-mode printer drivers are version 3.
constexpr DWORD kDriverVersion = 3;

constexpr const char16_t* kDependentFiles[] = {u"ZELTOR_U.DLL", u"ZELTOR_D.DLL", u"ZELTOR_J.DLL",
                                               u"ZELTOR_F.DLL", u"ZELTOR_S.DLL", u"ZELTOR_R.DLL",
                                               u"ZELTOR_C.ZPD", u"ZELTOR_M.ZPD", u"ZELTOR__.ZPD"};

BOOL Fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

// A null or empty name stands for this build's own environment.
bool OurEnvironment(LPCWSTR env) { return !env || !*env || plat::reg::SameName(env, kEnvironment); }

}  // namespace

// Gathers a reason for refusal in why, where empty means none was found. The folder is checked
// first, then the two DLLs, stopping at the first reason; what follows the path under test, so the
// message names the one that failed.
bool plat::spool::DriverFolderTrusted(HANDLE hPrinter) {
    auto h = PrinterOf(hPrinter);
    if (!h) return false;
    PrinterRecord r;
    const LONG rc = ReadPrinter(h->keyName, r);
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return false;
    }
    const std::string folder = plat::ToUtf8(r.folder);
    std::string what = folder;
    // A relative or empty path is refused without consulting WhyNotTrusted.
    std::string why =
        folder.empty() || folder[0] != '/' ? "is not an absolute path" : plat::WhyNotTrusted(folder, true, true);
    for (const char* file : {"/ZELTOR_X.DLL", "/ZELTOR_C.DLL"}) {
        if (!why.empty()) break;
        what = folder + file;
        struct stat st;
        // A DLL that is not there is no reason to refuse. lstat examines the entry itself, so a
        // link counts as present even when its target is missing.
        if (lstat(what.c_str(), &st) == 0) why = plat::WhyNotTrusted(what, false, true);
    }
    if (why.empty()) return true;
    plat::TellOnce("refusing the driver folder of printer \"" + plat::ToUtf8(r.name) + "\": " + what + " " + why);
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

WINPLAT_API BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                          DWORD cbBuf, LPDWORD pcbNeeded) {
    auto h = PrinterOf(hPrinter);
    if (!h) return FALSE;
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    *pcbNeeded = 0;
    if (!OurEnvironment(pEnvironment)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    PrinterRecord r;
    LONG rc = ReadPrinter(h->keyName, r);
    if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
    std::u16string folder = WindowsPath(r.folder);
    // Adds the separator only where it is missing, so "C:\drv" and "C:\drv\" both give
    // "C:\drv\ZELTOR_X.DLL". An empty folder leaves bare file names.
    if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
    std::u16string driverPath = folder + u"ZELTOR_X.DLL";
    std::u16string configFile = folder + u"ZELTOR_C.DLL";
    std::u16string dataFile = folder + u"ZELTOR_D.ZPD";
    switch (Level) {
        case 1:
            return PackRecord<DRIVER_INFO_1W>(pDriverInfo, cbBuf, pcbNeeded,
                                              [&](Packer& p, DRIVER_INFO_1W& i) { i.pName = p.Text(r.driver); });
        case 2:
            return PackRecord<DRIVER_INFO_2W>(pDriverInfo, cbBuf, pcbNeeded, [&](Packer& p, DRIVER_INFO_2W& i) {
                i.cVersion = kDriverVersion;
                i.pName = p.Text(r.driver);
                i.pEnvironment = p.Text(kEnvironment);
                i.pDriverPath = p.Text(driverPath);
                i.pDataFile = p.Text(dataFile);
                i.pConfigFile = p.Text(configFile);
            });
        case 3: {
            // A multi-string: each name ends in a NUL and one more NUL ends the list, so nine
            // names carry ten NULs. It is packed with Raw because the NULs inside are part of the
            // data.
            std::u16string dependent;
            for (const char16_t* f : kDependentFiles) {
                dependent += folder + f;
                dependent += u'\0';
            }
            dependent += u'\0';
            std::u16string helpFile = folder + u"ZELTOR__.HLP";
            return PackRecord<DRIVER_INFO_3W>(pDriverInfo, cbBuf, pcbNeeded, [&](Packer& p, DRIVER_INFO_3W& i) {
                i.cVersion = kDriverVersion;
                i.pName = p.Text(r.driver);
                i.pEnvironment = p.Text(kEnvironment);
                i.pDriverPath = p.Text(driverPath);
                i.pDataFile = p.Text(dataFile);
                i.pConfigFile = p.Text(configFile);
                i.pHelpFile = p.Text(helpFile);
                i.pDependentFiles = p.Raw(dependent);
                // Null tells the caller that the driver names no monitor and no default data type.
                i.pMonitorName = nullptr;
                i.pDefaultDataType = nullptr;
            });
        }
        default: return Fail(ERROR_INVALID_LEVEL);
    }
}

WINPLAT_API BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                   LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    *pcbNeeded = 0;
    // Only this machine: no name, or its own as "\\NAME".
    if (pName && *pName && !plat::reg::SameName(pName, u"\\\\" + plat::sec::ComputerName()))
        return Fail(ERROR_INVALID_NAME);
    // The same mismatch gives ERROR_UNKNOWN_PRINTER_DRIVER in GetPrinterDriverW; here it is the
    // environment that is reported as wrong.
    if (!OurEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    std::u16string dir = kDriverDirectory;
    // In bytes, with the NUL: the x64 path has 37 characters, so need is 38 * 2 = 76. It is stored
    // before the buffer is tested, so a caller can pass a null buffer to learn the size.
    DWORD need = static_cast<DWORD>((dir.size() + 1) * sizeof(WCHAR));
    *pcbNeeded = need;
    if (!pDriverDirectory || cbBuf < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(pDriverDirectory, dir.c_str(), need);
    return TRUE;
}
