// Ports and their monitors' transceive interface. A port is the key
// HKLM\System\CurrentControlSet\Control\Print\Ports\<name, '\' as ','> with its monitor's name, its
// description and its type; the values its monitor answers through XcvDataW ("IPAddress",
// "DeviceID") stand in its subkey "XcvData". A transceive handle is opened as a printer named
// "[\\server\],XcvPort <port>" or ",XcvMonitor <monitor>".
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "printer_store.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/ports.h"
#include "win/spooler.h"
#include "win/strings.h"

using namespace plat::spool;

namespace {

// Both paths are relative to the hive or port key they are opened under, so neither begins with a
// backslash. A port's own key is this path, one backslash and KeyNameOf(port).
constexpr char16_t kPortsPath[] = u"System\\CurrentControlSet\\Control\\Print\\Ports";
constexpr char16_t kXcvData[] = u"XcvData";
// These two values stand on the port's key itself, not in "XcvData", so XcvDataW does not answer
// them.
constexpr char16_t kComponentLibrary[] = u"Port Component";
constexpr char16_t kComponentData[] = u"Port Component Data";

// Sets the last error and gives FALSE in one expression, so a failing branch can be a single
// return.
BOOL Fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

// A null pointer becomes an empty text, so an omitted argument is stored as an empty REG_SZ.
std::u16string Text(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

// Reads a text value of key, or of its subkey sub when that is given. A missing key or value,
// another type and a text too long for the buffer all give an empty result, so callers cannot tell
// these cases apart.
std::u16string ReadText(HKEY key, const char16_t* sub, const char16_t* name) {
    WCHAR buffer[512] = {};
    // The size offered is one WCHAR less than the zeroed buffer, so a value stored without its NUL
    // still ends. That leaves 1022 bytes: 510 characters and a NUL fit, while a longer text makes
    // the query fail and reads as empty, not cut short.
    DWORD type = 0, size = sizeof buffer - sizeof(WCHAR);
    HKEY k = key;
    if (sub && RegOpenKeyExW(key, sub, 0, KEY_READ, &k) != ERROR_SUCCESS) return {};
    const LONG rc = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    // Closes the subkey opened here; the key passed in stays the caller's to close.
    if (k != key) RegCloseKey(k);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    return std::u16string(buffer);
}

// One port as EnumPortsW reports it; type stays 0 when the key has no usable "Port Type".
struct PortEntry {
    std::u16string name, monitor, description;
    DWORD type = 0;
};

// Takes a snapshot of the ports in the registry's enumeration order. When the Ports key cannot be
// opened the list is empty, which callers see as no ports, not as an error.
std::vector<PortEntry> ReadPorts() {
    std::vector<PortEntry> out;
    HKEY ports = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPortsPath, 0, KEY_READ, &ports) != ERROR_SUCCESS) return out;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        // The enumeration overwrites chars with the length of the name it found, so it is set to
        // the full capacity again in every round.
        DWORD chars = 256;
        if (RegEnumKeyExW(ports, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY port = nullptr;
        if (RegOpenKeyExW(ports, name, 0, KEY_READ, &port) != ERROR_SUCCESS) continue;
        PortEntry e;
        // The name comes from the value, not from the key's own name, because the key's name has
        // ',' where the port's has '\'.
        e.name = ReadText(port, nullptr, u"Name");
        e.monitor = ReadText(port, nullptr, u"Monitor");
        e.description = ReadText(port, nullptr, u"Description");
        DWORD type = 0, size = sizeof type, kind = 0;
        // The number is taken over only when the value is a REG_DWORD; anything else leaves the
        // entry's type at 0.
        if (RegQueryValueExW(port, u"Port Type", nullptr, &kind, reinterpret_cast<BYTE*>(&type), &size) ==
                ERROR_SUCCESS &&
            kind == REG_DWORD)
            e.type = type;
        RegCloseKey(port);
        // A key without a "Name" text is not listed as a port.
        if (!e.name.empty()) out.push_back(e);
    }
    RegCloseKey(ports);
    return out;
}

// Being a PrinterHandle with the same kind, it is found by PrinterOf like a printer's handle;
// XcvDataW tells the two apart with a dynamic cast.
struct TransceiveHandle : PrinterHandle {
    std::u16string port;  // the port's key name; empty for a monitor handle
};

}  // namespace

namespace plat::spool {

// A printer name of the form "[\\server\],XcvPort <port>" or ",XcvMonitor <monitor>": opens the
// transceive handle and answers true (the result in *result); false for any other name.
bool OpenTransceive(std::u16string_view name, HANDLE* out, BOOL* result) {
    // The first comma divides the name, and what stands before it is not looked at. For
    // "\\srv\,XcvPort P1" rest is "XcvPort P1"; for ",XcvPort P1" it is the same.
    size_t comma = name.find(u',');
    if (comma == std::u16string_view::npos) return false;
    std::u16string_view rest = name.substr(comma + 1);
    constexpr std::u16string_view kPort = u"XcvPort ", kMonitor = u"XcvMonitor ";
    auto handle = std::make_shared<TransceiveHandle>();
    // substr shortens itself when rest is shorter than the prefix, so a short name just compares
    // unequal.
    if (rest.substr(0, kPort.size()) == kPort) {
        handle->port = KeyNameOf(rest.substr(kPort.size()));
        HKEY key = nullptr;
        const std::u16string path = std::u16string(kPortsPath) + u"\\" + handle->port;
        // The key is opened merely to prove that the port exists. An empty port name is refused
        // first, since the path would then name no port.
        if (handle->port.empty() ||
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            *result = Fail(ERROR_UNKNOWN_PORT);
            // True although the open failed: the name had the transceive form, so the caller is to
            // report *result and not try it as a printer's name.
            return true;
        }
        RegCloseKey(key);
    } else if (rest.substr(0, kMonitor.size()) != kMonitor) {
        // A comma alone does not make a transceive name, so a printer may have one in its name.
        // *out and *result are untouched here.
        return false;
    }
    handle->access = SERVER_ACCESS_ADMINISTER;
    *out = plat::AddHandle(std::move(handle));
    *result = TRUE;
    return true;
}

}  // namespace plat::spool

// Creates the port's key or updates one that exists. rc holds the first failure, and the writes
// after it are skipped until the function ends.
WINPLAT_API BOOL WINAPI PlatAddPort(const WCHAR* name, const WCHAR* monitor, DWORD type, const WCHAR* ipAddress,
                                    const WCHAR* deviceId) {
    if (!name || !*name) return Fail(ERROR_INVALID_PARAMETER);
    const std::u16string path = std::u16string(kPortsPath) + u"\\" + KeyNameOf(name);
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
    // Does nothing once rc holds an error, so the calls below need no checks of their own. The
    // byte count includes the NUL: "USB" is stored as (3 + 1) * 2 = 8 bytes.
    auto text = [&](HKEY k, const char16_t* value, const std::u16string& s) {
        if (rc == ERROR_SUCCESS)
            rc = RegSetValueExW(k, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()),
                                static_cast<DWORD>((s.size() + 1) * sizeof(WCHAR)));
    };
    text(key, u"Name", Text(name));
    text(key, u"Monitor", Text(monitor));
    // The monitor's name serves as the description too.
    text(key, u"Description", Text(monitor));
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExW(key, u"Port Type", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&type), sizeof type);
    HKEY data = nullptr;
    if (rc == ERROR_SUCCESS)
        rc = RegCreateKeyExW(key, kXcvData, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &data,
                             nullptr);
    // Tested by handle and not by rc, so the key is closed even when a write to it fails. A null
    // argument writes nothing, which leaves a value from an earlier call in place.
    if (data) {
        if (ipAddress) text(data, u"IPAddress", Text(ipAddress));
        if (deviceId) text(data, u"DeviceID", Text(deviceId));
        RegCloseKey(data);
    }
    RegCloseKey(key);
    // The comparison ignores case. For this monitor the port's name is also written below the USB
    // device's enumeration key, under the same comma form of the name.
    if (rc == ERROR_SUCCESS && monitor && lstrcmpiW(monitor, u"USB Monitor") == 0) {
        // The printing device plugged in on that port.
        const std::u16string device =
            u"SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\ZELTOR\\" + KeyNameOf(name) + u"\\Device Parameters";
        HKEY parameters = nullptr;
        rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, device.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &parameters, nullptr);
        if (parameters) {
            text(parameters, u"PortName", Text(name));
            RegCloseKey(parameters);
        }
    }
    return rc == ERROR_SUCCESS ? TRUE : Fail(static_cast<DWORD>(rc));
}

// Works in two passes over one snapshot: the first adds up the bytes, the second writes. The port
// list is read once so that both passes see the same ports.
WINPLAT_API BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                                   LPDWORD pcReturned) {
    if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
    *pcbNeeded = 0;
    *pcReturned = 0;
    if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
    const std::vector<PortEntry> ports = ReadPorts();
    // All records stand together at the front of the buffer, and the texts follow them; both
    // packers therefore start after record * ports.size() bytes.
    const size_t record = Level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
    // Measure: the records, then the texts.
    Packer measure(nullptr, 0, record * ports.size());
    // The texts measured here must be the same as those written below. A text added to one loop
    // alone would make *pcbNeeded differ from what the second pass uses.
    for (const PortEntry& e : ports) {
        measure.Text(e.name);
        if (Level == 2) {
            measure.Text(e.monitor);
            measure.Text(e.description);
        }
    }
    *pcbNeeded = measure.Needed();
    if (!pPort || cbBuf < measure.Needed()) {
        // With no ports nothing is needed, so even a null buffer succeeds, with *pcbNeeded and
        // *pcReturned both 0.
        if (ports.empty()) return TRUE;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    Packer write(pPort, cbBuf, record * ports.size());
    for (size_t i = 0; i < ports.size(); ++i) {
        const PortEntry& e = ports[i];
        if (Level == 1) {
            PORT_INFO_1W info{};
            info.pName = write.Text(e.name);
            // The record is filled in a local and copied to its slot, so the caller's buffer need
            // not be aligned for the structure. Its pointers lead into the same buffer.
            std::memcpy(pPort + i * record, &info, sizeof info);
        } else {
            PORT_INFO_2W info{};
            info.pPortName = write.Text(e.name);
            info.pMonitorName = write.Text(e.monitor);
            info.pDescription = write.Text(e.description);
            info.fPortType = e.type;
            std::memcpy(pPort + i * record, &info, sizeof info);
        }
    }
    *pcReturned = static_cast<DWORD>(ports.size());
    return TRUE;
}

// Answers on two channels: FALSE with a last error means a bad handle or argument, while TRUE
// means the request was processed and *pdwStatus holds its outcome. The input data is not used.
WINPLAT_API BOOL WINAPI XcvDataW(HANDLE hXcv, PCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData,
                                 PBYTE pOutputData, DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus) {
    // An ordinary printer's handle passes PrinterOf but fails this cast, and is refused as an
    // invalid handle.
    auto handle = std::dynamic_pointer_cast<TransceiveHandle>(PrinterOf(hXcv));
    if (!handle) return Fail(ERROR_INVALID_HANDLE);
    if (!pszDataName || !pcbOutputNeeded || !pdwStatus) return Fail(ERROR_INVALID_PARAMETER);
    *pcbOutputNeeded = 0;
    const std::u16string data = std::u16string(kPortsPath) + u"\\" + handle->port + u"\\" + kXcvData;
    HKEY key = nullptr;
    std::u16string value;
    // A monitor handle has an empty port, so it skips the lookup and ends as ERROR_NOT_SUPPORTED.
    if (!handle->port.empty() && RegOpenKeyExW(HKEY_LOCAL_MACHINE, data.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        value = ReadText(key, nullptr, pszDataName);
        RegCloseKey(key);
    }
    // A missing value, a non-text value and an empty one all count as a data name that is not
    // supported.
    if (value.empty()) {
        *pdwStatus = ERROR_NOT_SUPPORTED;
        return TRUE;
    }
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR));
    *pcbOutputNeeded = bytes;
    // The size is already in *pcbOutputNeeded, so the caller can try again with enough room. A
    // value of eight characters needs (8 + 1) * 2 = 18 bytes.
    if (!pOutputData || cbOutputData < bytes) {
        *pdwStatus = ERROR_INSUFFICIENT_BUFFER;
        return TRUE;
    }
    std::memcpy(pOutputData, value.c_str(), bytes);
    *pdwStatus = ERROR_SUCCESS;
    return TRUE;
}

// Sets or clears the component that PortComponent reads back. The port must exist already: its key
// is opened here, not created.
WINPLAT_API BOOL WINAPI PlatSetPortComponent(const WCHAR* port, const WCHAR* library, const WCHAR* configuration) {
    if (!port || !*port) return Fail(ERROR_INVALID_PARAMETER);
    const std::u16string path = std::u16string(kPortsPath) + u"\\" + KeyNameOf(port);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return Fail(ERROR_UNKNOWN_PORT);
    LONG rc = ERROR_SUCCESS;
    // A null library removes both values. The results of the deletions are ignored, so clearing a
    // port that has no component succeeds.
    if (!library) {
        RegDeleteValueW(key, kComponentLibrary);
        RegDeleteValueW(key, kComponentData);
    } else {
        // A null configuration is stored as an empty text beside the library.
        const std::u16string lib = Text(library), data = Text(configuration);
        rc = RegSetValueExW(key, kComponentLibrary, 0, REG_SZ, reinterpret_cast<const BYTE*>(lib.c_str()),
                            static_cast<DWORD>((lib.size() + 1) * sizeof(WCHAR)));
        if (rc == ERROR_SUCCESS)
            rc = RegSetValueExW(key, kComponentData, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                static_cast<DWORD>((data.size() + 1) * sizeof(WCHAR)));
    }
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? TRUE : Fail(static_cast<DWORD>(rc));
}

// The answer depends on the library alone; a port with a library and no readable configuration
// gives true and an empty text. When the port's key cannot be opened, both outputs keep what they
// held.
bool plat::spool::PortComponent(std::u16string_view port, std::u16string& library, std::u16string& configuration) {
    const std::u16string path = std::u16string(kPortsPath) + u"\\" + KeyNameOf(std::u16string(port));
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    library = ReadText(key, nullptr, kComponentLibrary);
    // The configuration may be longer than the texts above: read it at its size.
    configuration.clear();
    DWORD type = 0, size = 0;
    // The first query asks for type and size without data. Up to 65536 bytes are accepted, which
    // is 32767 characters and a NUL; a larger value leaves the configuration empty.
    if (RegQueryValueExW(key, kComponentData, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
        size >= sizeof(WCHAR) && size <= 65536) {
        std::u16string buffer(size / sizeof(WCHAR), u'\0');
        if (RegQueryValueExW(key, kComponentData, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
            ERROR_SUCCESS)
            configuration.assign(buffer.c_str());
    }
    RegCloseKey(key);
    return !library.empty();
}
