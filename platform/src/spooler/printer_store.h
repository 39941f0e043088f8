// The spooler's printers as stored in the machine hive, and printer handles. Shared by the spooler's
// files (printers, data, drivers, and later jobs, forms and ports). Not part of the Windows surface.
//
// A printer is the key HKLM\System\CurrentControlSet\Control\Print\Printers\<key name> with the values
// below; its printer data is the subkey "PrinterDriverData", other data keys are further subkeys.
// Jobs, forms and ports can be added as subkeys of Print (or of the printer) the same way.
#pragma once
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "../registry/hive.h"
#include "win/registry.h"
#include "handles.h"
#include "win/spooler.h"

namespace plat::spool {

inline constexpr char16_t kPrintersPath[] = u"System\\CurrentControlSet\\Control\\Print\\Printers";
inline constexpr char16_t kDriverDataKey[] = u"PrinterDriverData";
inline constexpr char16_t kPerUserPath[] = u"Printers\\DevModePerUser";

// Value names of a printer's key.
inline constexpr char16_t kName[] = u"Name";
inline constexpr char16_t kDriver[] = u"Printer Driver";
inline constexpr char16_t kPort[] = u"Port";
inline constexpr char16_t kFolder[] = u"Driver Folder";  // host path of the driver's files
inline constexpr char16_t kComment[] = u"Description";
inline constexpr char16_t kLocation[] = u"Location";
inline constexpr char16_t kShareName[] = u"Share Name";
inline constexpr char16_t kSepFile[] = u"Separator File";
inline constexpr char16_t kProcessor[] = u"Print Processor";
inline constexpr char16_t kDatatype[] = u"Datatype";
inline constexpr char16_t kParameters[] = u"Parameters";
inline constexpr char16_t kAttributes[] = u"Attributes";
inline constexpr char16_t kPriority[] = u"Priority";
inline constexpr char16_t kDefaultPriority[] = u"Default Priority";
inline constexpr char16_t kStartTime[] = u"StartTime";
inline constexpr char16_t kUntilTime[] = u"UntilTime";
inline constexpr char16_t kStatus[] = u"Status";
inline constexpr char16_t kDnsTimeout[] = u"dnsTimeout";
inline constexpr char16_t kTxTimeout[] = u"txTimeout";
inline constexpr char16_t kDevMode[] = u"Default DevMode";
inline constexpr char16_t kPublishAction[] = u"DsPublishAction";

struct PrinterRecord {
    std::u16string name, driver, port, folder, comment, location, shareName, sepFile, processor, datatype, parameters;
    DWORD attributes = 0, priority = 0, defaultPriority = 0, startTime = 0, untilTime = 0, status = 0;
    DWORD dnsTimeout = 0, txTimeout = 0;
    std::string devMode;      // the printer's DEVMODE (dmSize + dmDriverExtra bytes) or empty
    DWORD publishAction = 0;  // 0: never set
};

struct PrinterHandle : KernelObject {
    std::u16string keyName;  // the printer's key below kPrintersPath
    DWORD access = 0;
    std::u16string datatype;  // from the defaults, for jobs
    std::string devMode;      // from the defaults, for jobs (may be empty)
    HandleKind kind() const override { return HandleKind::Printer; }
};

// The printer of a handle, or null with ERROR_INVALID_HANDLE set.
std::shared_ptr<PrinterHandle> PrinterOf(HANDLE h);

// '\' becomes ',' so that a connection name is one key.
std::u16string KeyNameOf(std::u16string_view printerName);
// The component library and its configuration of a port (ports.cpp); false when it has none.
bool PortComponent(std::u16string_view port, std::u16string& library, std::u16string& configuration);

// A DEVMODE given by a caller, copied with its private part; false when its sizes are not sane.
bool CopyDevMode(const DEVMODEW* dm, std::string& out);
// A stored DEVMODE that its own sizes describe exactly.
bool ValidDevMode(const std::string& bytes);

// True when the printer's driver folder may be loaded from: a folder this user or root owns that
// nobody else can write, as are the rendering and configuration libraries in it. Else false with
// ERROR_ACCESS_DENIED (and the reason told on stderr once).
bool DriverFolderTrusted(HANDLE hPrinter);

// Tells the configuration library of a newly installed printer's driver that the printer is there
// (its printer-event entry with the initialise event), once, as the print system does after adding a
// printer. False when the library could not be loaded or its initialisation failed.
bool InitializeInstalledPrinter(std::u16string_view printerName);

// The file of a printer's job: its finished spool file, or the one being written (spooling set).
// False when there is neither (a killed job's remains count as neither).
bool JobFile(std::u16string_view printerName, DWORD id, struct stat& st, bool& spooling);

// The numbers of the printer's jobs still being written (started, not yet ended or aborted), by any
// process, in ascending order.
std::vector<DWORD> QueuedJobs(std::u16string_view printerName);

// Reads a printer; ERROR_INVALID_PRINTER_NAME when it is not installed.
LONG ReadPrinter(std::u16string_view keyName, PrinterRecord& out);
// Runs fn on the printer's key in the machine hive (read or write, see plat::reg::ReadHive/WriteHive).
LONG ReadPrinterKey(std::u16string_view keyName, const std::function<LONG(const reg::Key&)>& fn);
LONG WritePrinterKey(std::u16string_view keyName, const std::function<LONG(reg::Hive&, reg::Key&)>& fn);

// The calling (or impersonated) user's own DEVMODE of the printer; empty when none.
LONG ReadUserDevMode(const std::u16string& printerName, std::string& out);
LONG WriteUserDevMode(const std::u16string& printerName, const std::string* devMode);

bool IsAdmin();

// Stored string and number values.
std::u16string TextOf(const reg::Value* v);
DWORD NumberOf(const reg::Value* v, DWORD fallback = 0);
std::string TextBytes(std::u16string_view s);  // with its NUL, as REG_SZ is stored
std::string NumberBytes(DWORD v);

// A host folder as a Windows path: '/' becomes '\'.
std::u16string WindowsPath(std::u16string_view hostPath);

// Lays out a record and the texts and blocks it points to in a caller's buffer: the record first, then
// each piece in order. Measure with a null buffer, then write when it fits.
class Packer {
public:
    Packer(LPBYTE buffer, DWORD size, size_t recordSize) : buf_(buffer), cap_(size), used_(recordSize) {}
    LPWSTR Text(const std::u16string& s);   // NUL-terminated copy
    LPWSTR Raw(const std::u16string& s);    // exactly s (for lists that carry their own NULs)
    void* Block(const std::string& bytes);  // 8-byte aligned copy; null for empty
    DWORD Needed() const { return static_cast<DWORD>(used_); }
    bool Fits() const { return buf_ && used_ <= cap_; }

private:
    void* Place(const void* data, size_t size, size_t align);
    LPBYTE buf_;
    size_t cap_;
    size_t used_;
};

// Writes the record with its pieces when they fit; else ERROR_INSUFFICIENT_BUFFER. build fills the
// record, calling the packer for every pointer, and runs twice (measure, then write).
template <class Record, class Build>
BOOL PackRecord(LPBYTE out, DWORD cbBuf, LPDWORD pcbNeeded, Build build) {
    Packer measure(nullptr, 0, sizeof(Record));
    Record scratch{};
    build(measure, scratch);
    *pcbNeeded = measure.Needed();
    if (!out || cbBuf < measure.Needed()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    Packer write(out, cbBuf, sizeof(Record));
    Record rec{};
    build(write, rec);
    std::memcpy(out, &rec, sizeof rec);
    return TRUE;
}

}  // namespace plat::spool
