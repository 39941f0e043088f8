// Printers: install and remove (host tools), open and close, read and change their settings.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "../security/identity.h"
#include "internal.h"
#include "printer_store.h"
#include "win/files.h"

using namespace plat::spool;
namespace reg = plat::reg;

// Transceive handles of ports and monitors (ports.cpp).
namespace plat::spool {
// A true return means the name was one of these handles' and *result is the answer for the caller;
// false lets OpenPrinterW go on to the installed printers.
bool OpenTransceive(std::u16string_view name, HANDLE* out, BOOL* result);
}

namespace {

// The request for as much access as the caller can get. MapPrinterAccess replaces it by real
// printer rights, so it does not end up in a handle's access.
constexpr DWORD kMaximumAllowed = 0x02000000u;

// Sets the last error and gives FALSE, so that a failing path of the exported functions can leave
// in one statement.
BOOL Fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

// Maps generic rights onto printer rights; 0 asks for use.
DWORD MapPrinterAccess(DWORD access, bool admin) {
    if (access == 0) return PRINTER_ACCESS_USE;
    // Keeps the specific and standard rights in the low 24 bits and drops the generic bits above
    // them: GENERIC_READ | PRINTER_ACCESS_ADMINISTER (0x80000004) leaves 0x4, and the next line
    // adds PRINTER_READ.
    DWORD out = access & 0x00FFFFFFu & ~kMaximumAllowed;
    // Generic write gives no more than read here; of the generic rights just GENERIC_ALL brings
    // the right to administer.
    if (access & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE)) out |= PRINTER_READ;
    if (access & GENERIC_ALL) out |= PRINTER_ALL_ACCESS;
    // Adapts to the caller, so this request passes the administrator check in OpenPrinterW, where
    // GENERIC_ALL from someone else is refused.
    if (access & kMaximumAllowed) out |= admin ? PRINTER_ALL_ACCESS : PRINTER_READ;
    return out;
}

// The length limit is that of a registry key name, since each printer is stored under a key made
// from its name. A comma is refused because GetPrinterW level 1 joins name, driver and location
// with commas, and a reader could not split them again.
bool ValidPrinterName(const WCHAR* name) {
    size_t n = plat::WideLength(name);
    if (n == 0 || n > reg::kMaxKeyName) return false;
    for (size_t i = 0; i < n; ++i)
        if (name[i] == u',' || name[i] < 0x20) return false;
    return true;
}

// Null becomes an empty string, so an optional argument such as the port name of
// PlatInstallPrinter is stored as empty text.
std::u16string Text(const WCHAR* s) { return s ? std::u16string(s, plat::WideLength(s)) : std::u16string(); }

// The path in single key names, because the hive callbacks walk down one key at a time: installing
// creates what is absent, removing stops there.
std::vector<std::u16string> PrintersPathParts() {
    std::vector<std::u16string> parts;
    reg::SplitPath(kPrintersPath, parts);
    return parts;
}

// The DEVMODE that level 2 reports: the user's own when there is one, else the printer's.
std::string EffectiveDevMode(const PrinterRecord& r) {
    std::string mine;
    // A failed read counts like an absent setting here and falls back to the printer's DEVMODE;
    // level 9 of GetPrinterW reports the failure instead.
    if (ReadUserDevMode(r.name, mine) == ERROR_SUCCESS && !mine.empty()) return mine;
    return r.devMode;
}

// Folders without the driver's configuration library (stand-in drivers of tests) have nothing to load.
bool DriverHasConfigFile(const std::filesystem::path& folder) {
    // The overload with an error code does not throw; a folder that cannot be examined counts as
    // having no library.
    std::error_code ec;
    return std::filesystem::is_regular_file(folder / "ZELTOR_C.DLL", ec);
}

// Judges by the rights granted when the handle was opened, not by who is calling now. A handle
// opened without defaults has PRINTER_ACCESS_USE alone, so it fails here even for an
// administrator.
BOOL NeedAdmin(const PrinterHandle& h) {
    if (h.access & PRINTER_ACCESS_ADMINISTER) return TRUE;
    return Fail(ERROR_ACCESS_DENIED);
}

}  // namespace

// Checks every argument before touching the hive, writes the complete record in one callback, and
// then lets the driver set itself up. TRUE means that the record exists, not that the driver
// succeeded.
WINPLAT_API BOOL WINAPI PlatInstallPrinter(const WCHAR* name, const WCHAR* driverName, const WCHAR* driverFolder,
                                           const WCHAR* portName, const DEVMODEW* devMode) {
    if (!ValidPrinterName(name)) return Fail(ERROR_INVALID_PRINTER_NAME);
    if (!driverName || !*driverName || !driverFolder || !*driverFolder) return Fail(ERROR_INVALID_PARAMETER);
    std::string dm;
    // Copied and checked ahead of the write, so a bad DEVMODE refuses the installation with
    // nothing stored. Without a DEVMODE dm stays empty and the value is left out of the record.
    if (devMode && !CopyDevMode(devMode, dm)) return Fail(ERROR_INVALID_PARAMETER);
    std::error_code ec;
    // The stored folder must not depend on the current directory of the installing process,
    // because other processes read it later.
    std::filesystem::path folder = std::filesystem::absolute(plat::ToUtf8(driverFolder), ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) return Fail(ERROR_PATH_NOT_FOUND);
    std::u16string printer = Text(name);
    std::u16string keyName = KeyNameOf(printer);
    LONG rc = reg::WriteHive(reg::MachineHive(), false, [&](reg::Hive& hive) -> LONG {
        reg::Key* k = &hive.root;
        // Creates the path on the way down, so the first printer on a machine needs no
        // preparation; for later printers the same walk reaches the existing keys.
        for (const auto& part : PrintersPathParts()) k = k->MakeSub(part, hive.NewId(), nullptr);
        // Duplicates are judged by key name, so two spellings that KeyNameOf maps to the same key
        // are one printer. The test sits in the same callback as the creation, before any value is
        // set, so an existing record is not overwritten.
        if (k->Sub(keyName)) return ERROR_PRINTER_ALREADY_EXISTS;
        reg::Key* p = k->MakeSub(keyName, hive.NewId(), nullptr);
        // The name is stored as the caller spelled it, because the key name may differ from it.
        // Reports to callers and the per-user settings use this value.
        p->Set(kName, REG_SZ, TextBytes(printer));
        p->Set(kDriver, REG_SZ, TextBytes(Text(driverName)));
        p->Set(kPort, REG_SZ, TextBytes(Text(portName)));
        p->Set(kFolder, REG_SZ, TextBytes(plat::FromUtf8(folder.lexically_normal().string())));
        // From here on come the defaults of a new printer. Text values are written even when
        // empty, so the record has the full set from the start.
        p->Set(kComment, REG_SZ, TextBytes(u""));
        p->Set(kLocation, REG_SZ, TextBytes(u""));
        p->Set(kShareName, REG_SZ, TextBytes(u""));
        p->Set(kSepFile, REG_SZ, TextBytes(u""));
        p->Set(kProcessor, REG_SZ, TextBytes(u"winprint"));
        p->Set(kDatatype, REG_SZ, TextBytes(u"RAW"));
        p->Set(kParameters, REG_SZ, TextBytes(u""));
        p->Set(kAttributes, REG_DWORD, NumberBytes(PRINTER_ATTRIBUTE_LOCAL));
        p->Set(kPriority, REG_DWORD, NumberBytes(1));
        p->Set(kDefaultPriority, REG_DWORD, NumberBytes(0));
        p->Set(kStartTime, REG_DWORD, NumberBytes(0));
        p->Set(kUntilTime, REG_DWORD, NumberBytes(0));
        p->Set(kStatus, REG_DWORD, NumberBytes(0));
        // Both timeouts are in milliseconds, as PRINTER_INFO_5 reports them: 15 and 45 seconds.
        p->Set(kDnsTimeout, REG_DWORD, NumberBytes(15000));
        p->Set(kTxTimeout, REG_DWORD, NumberBytes(45000));
        if (!dm.empty()) p->Set(kDevMode, REG_BINARY, dm);
        p->MakeSub(kDriverDataKey, hive.NewId(), nullptr);
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
    // Only a printer just added reaches here, so its driver initialises it exactly once. The printer is
    // installed whatever the driver answers; it can initialise later (its printer sheet checks).
    if (DriverHasConfigFile(folder)) InitializeInstalledPrinter(printer);
    // The driver may have left an error code behind; a successful installation should not show it.
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Works in three steps: the machine record goes first, then the cached drivers, then each user's
// own DEVMODE for the printer. If the first step fails, the others do not run.
WINPLAT_API BOOL WINAPI PlatRemovePrinter(const WCHAR* name) {
    if (!name || !*name) return Fail(ERROR_INVALID_PRINTER_NAME);
    std::u16string keyName = KeyNameOf(Text(name));
    std::u16string stored;
    LONG rc = reg::WriteHive(reg::MachineHive(), false, [&](reg::Hive& hive) -> LONG {
        reg::Key* k = &hive.root;
        // Without the path no printer was ever installed, which the caller sees as the same error
        // as an unknown name.
        for (const auto& part : PrintersPathParts())
            if (!(k = k->Sub(part))) return ERROR_INVALID_PRINTER_NAME;
        const reg::Key* p = k->Sub(keyName);
        if (!p) return ERROR_INVALID_PRINTER_NAME;
        // Must be read while the key still exists. The users' settings are filed under this stored
        // name, which can be spelled differently from the name passed in.
        stored = TextOf(p->Find(kName));
        k->RemoveSub(keyName);
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
    // Its driver is started afresh for the next printer: nothing it kept for this one stays.
    PlatReleaseCachedDrivers();
    // A printer installed again under this name must not inherit the users' old settings.
    std::vector<std::u16string> perUser;
    reg::SplitPath(kPerUserPath, perUser);
    // The results of these writes are not looked at: the printer itself is already gone, so
    // trouble with one user's hive neither stops the loop nor turns the removal into a failure.
    for (const auto& user : reg::ListUserHives()) {
        reg::WriteHive(reg::UserHive(user), true, [&](reg::Hive& hive) -> LONG {
            reg::Key* k = &hive.root;
            // A user who never stored a setting lacks the path; the callback then reports that it
            // changed nothing.
            for (const auto& part : perUser)
                if (!(k = k->Sub(part))) return reg::kUnchanged;
            return k->Remove(stored) ? ERROR_SUCCESS : reg::kUnchanged;
        });
    }
    return TRUE;
}

// Opens in a fixed order: clear the output, try ports and monitors, look up the printer, settle
// the rights, and create the handle last, so a failure on the way leaves no handle to clean up.
WINPLAT_API BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
    if (!phPrinter) return Fail(ERROR_INVALID_PARAMETER);
    *phPrinter = nullptr;
    if (!pPrinterName || !*pPrinterName) return Fail(ERROR_INVALID_PRINTER_NAME);
    // When the name belongs to a port or monitor, the handle is already in *phPrinter and opened
    // holds the result, failure included; the printer lookup is then skipped.
    if (BOOL opened = FALSE; OpenTransceive(Text(pPrinterName), phPrinter, &opened)) return opened;
    auto handle = std::make_shared<PrinterHandle>();
    // The handle keeps the key name and not the record. Later calls read the record again and so
    // see changes made through other handles.
    handle->keyName = KeyNameOf(Text(pPrinterName));
    PrinterRecord rec;
    // Read just to learn whether the printer exists; the contents of rec are not used further.
    LONG rc = ReadPrinter(handle->keyName, rec);
    if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
    bool admin = IsAdmin();
    handle->access = MapPrinterAccess(pDefault ? pDefault->DesiredAccess : 0, admin);
    // Asking for too much fails instead of being cut down. InitializeInstalledPrinter counts on
    // this and tries again with default access.
    if ((handle->access & PRINTER_ACCESS_ADMINISTER) && !admin) return Fail(ERROR_ACCESS_DENIED);
    if (pDefault) {
        handle->datatype = Text(pDefault->pDatatype);
        // An unusable default DEVMODE is dropped and the printer still opens, whereas SetPrinterW
        // refuses the call in that case.
        if (pDefault->pDevMode && !CopyDevMode(pDefault->pDevMode, handle->devMode)) handle->devMode.clear();
    }
    *phPrinter = plat::AddHandle(std::move(handle));
    return TRUE;
}

// Nothing is taken out of the handle table unless PrinterOf recognises the handle as a printer's.
WINPLAT_API BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
    if (!PrinterOf(hPrinter)) return FALSE;
    plat::RemoveHandle(hPrinter);
    return TRUE;
}

// Follows the usual two-call pattern: a call with no buffer yields the size in *pcbNeeded, a
// second one fills the buffer. The record is read anew each time, so the size can change between
// the two calls.
WINPLAT_API BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
    auto h = PrinterOf(hPrinter);
    if (!h) return FALSE;
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    *pcbNeeded = 0;
    PrinterRecord r;
    LONG rc = ReadPrinter(h->keyName, r);
    if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
    switch (Level) {
        case 1: {
            // For instance "Office,Laser,Room 2"; an empty location still leaves its comma at the
            // end.
            std::u16string description = r.name + u"," + r.driver + u"," + r.location;
            return PackRecord<PRINTER_INFO_1W>(pPrinter, cbBuf, pcbNeeded, [&](Packer& p, PRINTER_INFO_1W& i) {
                i.Flags = PRINTER_ENUM_ICON8;
                i.pDescription = p.Text(description);
                i.pName = p.Text(r.name);
                i.pComment = p.Text(r.comment);
            });
        }
        case 2: {
            // Level 2 shows what the calling user would print with, level 8 the printer's own
            // DEVMODE, and level 9 the user's own without a fallback.
            std::string dm = EffectiveDevMode(r);
            const DWORD jobs = static_cast<DWORD>(QueuedJobs(r.name).size());
            return PackRecord<PRINTER_INFO_2W>(pPrinter, cbBuf, pcbNeeded, [&](Packer& p, PRINTER_INFO_2W& i) {
                i.pServerName = nullptr;
                i.pDevMode = static_cast<LPDEVMODEW>(p.Block(dm));
                i.pPrinterName = p.Text(r.name);
                i.pShareName = p.Text(r.shareName);
                i.pPortName = p.Text(r.port);
                i.pDriverName = p.Text(r.driver);
                i.pComment = p.Text(r.comment);
                i.pLocation = p.Text(r.location);
                i.pSepFile = p.Text(r.sepFile);
                i.pPrintProcessor = p.Text(r.processor);
                i.pDatatype = p.Text(r.datatype);
                i.pParameters = p.Text(r.parameters);
                i.pSecurityDescriptor = nullptr;
                i.Attributes = r.attributes;
                i.Priority = r.priority;
                i.DefaultPriority = r.defaultPriority;
                i.StartTime = r.startTime;
                i.UntilTime = r.untilTime;
                i.Status = r.status;
                i.cJobs = jobs;
                i.AveragePPM = 0;
            });
        }
        case 4:
            return PackRecord<PRINTER_INFO_4W>(pPrinter, cbBuf, pcbNeeded, [&](Packer& p, PRINTER_INFO_4W& i) {
                i.pPrinterName = p.Text(r.name);
                i.pServerName = nullptr;
                i.Attributes = r.attributes;
            });
        case 5:
            return PackRecord<PRINTER_INFO_5W>(pPrinter, cbBuf, pcbNeeded, [&](Packer& p, PRINTER_INFO_5W& i) {
                i.pPrinterName = p.Text(r.name);
                i.pPortName = p.Text(r.port);
                i.Attributes = r.attributes;
                i.DeviceNotSelectedTimeout = r.dnsTimeout;
                i.TransmissionRetryTimeout = r.txTimeout;
            });
        case 7:
            return PackRecord<PRINTER_INFO_7W>(pPrinter, cbBuf, pcbNeeded, [&](Packer&, PRINTER_INFO_7W& i) {
                i.pszObjectGUID = nullptr;
                // A printer whose publishing was never set has 0 stored, which is reported as
                // unpublished.
                i.dwAction = r.publishAction ? r.publishAction : DSPRINT_UNPUBLISH;
            });
        case 8:
            return PackRecord<PRINTER_INFO_8W>(pPrinter, cbBuf, pcbNeeded, [&](Packer& p, PRINTER_INFO_8W& i) {
                i.pDevMode = static_cast<LPDEVMODEW>(p.Block(r.devMode));
            });
        case 9: {
            std::string mine;
            rc = ReadUserDevMode(r.name, mine);
            if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
            return PackRecord<PRINTER_INFO_9W>(pPrinter, cbBuf, pcbNeeded, [&](Packer& p, PRINTER_INFO_9W& i) {
                i.pDevMode = static_cast<LPDEVMODEW>(p.Block(mine));
            });
        }
        default: return Fail(ERROR_INVALID_LEVEL);
    }
}

// Levels 2, 7 and 8 and the queue commands change the machine's record and need a handle with the
// right to administer; level 9 changes the user's own DEVMODE and does not. Input is checked
// before the hive is written.
WINPLAT_API BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
    auto h = PrinterOf(hPrinter);
    if (!h) return FALSE;
    // Level 0 carries a command alone: pausing or resuming the queue.
    if (Level == 0 && (Command == PRINTER_CONTROL_PAUSE || Command == PRINTER_CONTROL_RESUME)) {
        if (!NeedAdmin(*h)) return FALSE;
        // Reads and writes the status inside one callback, so the other status bits survive:
        // pausing sets just PRINTER_STATUS_PAUSED and resuming clears just that bit.
        const LONG rc = WritePrinterKey(h->keyName, [&](reg::Hive&, reg::Key& k) -> LONG {
            DWORD status = NumberOf(k.Find(kStatus));
            status =
                Command == PRINTER_CONTROL_PAUSE ? status | PRINTER_STATUS_PAUSED : status & ~PRINTER_STATUS_PAUSED;
            k.Set(kStatus, REG_DWORD, NumberBytes(status));
            return ERROR_SUCCESS;
        });
        return rc == ERROR_SUCCESS ? TRUE : Fail(static_cast<DWORD>(rc));
    }
    // Other commands end here at any level. Level 0 with command 0 gets through this test and ends
    // in the default case with ERROR_INVALID_LEVEL.
    if (Command != 0 || (!pPrinter && Level != 0)) return Fail(ERROR_INVALID_PARAMETER);
    LONG rc = ERROR_SUCCESS;
    switch (Level) {
        case 2: {
            if (!NeedAdmin(*h)) return FALSE;
            PRINTER_INFO_2W info;
            // Copying the structure spares the caller's buffer any alignment demand. The pointers
            // inside still lead to the caller's memory, which must stay valid until the write
            // below is done.
            std::memcpy(&info, pPrinter, sizeof info);
            std::string dm;
            if (info.pDevMode && !CopyDevMode(info.pDevMode, dm)) return Fail(ERROR_INVALID_PARAMETER);
            rc = WritePrinterKey(h->keyName, [&](reg::Hive&, reg::Key& k) -> LONG {
                // Of the whole structure just these four fields are taken over. Null or 0 means
                // "leave as it is", so an empty comment clears the stored one while a null comment
                // keeps it, and the attributes cannot be set to 0 this way.
                if (!dm.empty()) k.Set(kDevMode, REG_BINARY, dm);
                if (info.pComment) k.Set(kComment, REG_SZ, TextBytes(Text(info.pComment)));
                if (info.pPortName) k.Set(kPort, REG_SZ, TextBytes(Text(info.pPortName)));
                if (info.Attributes) k.Set(kAttributes, REG_DWORD, NumberBytes(info.Attributes));
                return ERROR_SUCCESS;
            });
            break;
        }
        case 7: {
            if (!NeedAdmin(*h)) return FALSE;
            PRINTER_INFO_7W info;
            std::memcpy(&info, pPrinter, sizeof info);
            DWORD known = DSPRINT_PUBLISH | DSPRINT_UPDATE | DSPRINT_UNPUBLISH | DSPRINT_REPUBLISH;
            // At least one action must be given and no unknown bit may be set; known actions may
            // be combined, and the value is stored as it came.
            if (!info.dwAction || (info.dwAction & ~known)) return Fail(ERROR_INVALID_PARAMETER);
            rc = WritePrinterKey(h->keyName, [&](reg::Hive&, reg::Key& k) -> LONG {
                k.Set(kPublishAction, REG_DWORD, NumberBytes(info.dwAction));
                return ERROR_SUCCESS;
            });
            break;
        }
        case 8: {
            if (!NeedAdmin(*h)) return FALSE;
            PRINTER_INFO_8W info;
            std::memcpy(&info, pPrinter, sizeof info);
            std::string dm;
            // The DEVMODE is all that level 8 carries, so a refused copy fails the call, where
            // level 2 may come without one.
            if (!CopyDevMode(info.pDevMode, dm)) return Fail(ERROR_INVALID_PARAMETER);
            rc = WritePrinterKey(h->keyName, [&](reg::Hive&, reg::Key& k) -> LONG {
                k.Set(kDevMode, REG_BINARY, dm);
                return ERROR_SUCCESS;
            });
            break;
        }
        case 9: {
            PRINTER_INFO_9W info;
            std::memcpy(&info, pPrinter, sizeof info);
            std::string dm;
            if (info.pDevMode && !CopyDevMode(info.pDevMode, dm)) return Fail(ERROR_INVALID_PARAMETER);
            PrinterRecord r;
            rc = ReadPrinter(h->keyName, r);
            // The record was read for its stored name, since the handle has the key name alone and
            // users' settings are filed under the stored one. A null pDevMode is handed on as a
            // null pointer, which keeps it apart from an empty DEVMODE.
            if (rc == ERROR_SUCCESS) rc = WriteUserDevMode(r.name, info.pDevMode ? &dm : nullptr);
            break;
        }
        default: return Fail(ERROR_INVALID_LEVEL);
    }
    return rc == ERROR_SUCCESS ? TRUE : Fail(static_cast<DWORD>(rc));
}
