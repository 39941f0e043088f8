// The printer address from the port.
#include "port_address.h"

#include <cstring>
#include <memory>
#include <new>

#include "win/codepage.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/registry.h"
#include "win/ports.h"
#include "win/spooler.h"
#include "win/strings.h"

namespace {

// In characters with the terminator, so the longest host kept is 259 characters.
constexpr DWORD kHostChars = 260;

// Must match XcvDataW exactly, since the pointer comes from GetProcAddress and the compiler cannot
// check the cast.
typedef BOOL(WINAPI* XcvDataProc)(HANDLE, PCWSTR, PBYTE, DWORD, PBYTE, DWORD, PDWORD, PDWORD);

// The system's URL cracker, bound for one call.
struct UrlComponents {
    // The fields follow the system's URL_COMPONENTSW in order and width, because the cracker reads
    // and writes this memory directly. This one must hold the structure's size before the call.
    DWORD dwStructSize;
    LPWSTR lpszScheme;
    DWORD dwSchemeLength;
    int nScheme;
    LPWSTR lpszHostName;
    DWORD dwHostNameLength;
    WORD nPort;
    LPWSTR lpszUserName;
    DWORD dwUserNameLength;
    LPWSTR lpszPassword;
    DWORD dwPasswordLength;
    LPWSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPWSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
};
typedef BOOL(WINAPI* CrackUrlProc)(LPCWSTR, DWORD, DWORD, UrlComponents*);
// Decoding requires buffers supplied by the caller, which is why UduHostFromLocation passes its
// own host buffer and does not ask for pointers into the URL.
constexpr DWORD kIcuDecode = 0x10000000;

// Port monitors whose port keys hold the address, in the order they are asked.
struct MonitorKey {
    // Ends in a backslash so that the port name can be appended directly.
    const char16_t* key;
    const char16_t* value;
};
constexpr MonitorKey kMonitors[] = {
    {u"Standard TCP/IP Port\\Ports\\", u"IPAddress"},    {u"TAVREN TCP/IP Port\\Ports\\", u"IPAddress"},
    {u"TAVREN Network Port\\Ports\\", u"IPAddress"},     {u"LPR Port\\Ports\\", u"Server Name"},
    {u"TAVREN Print Port\\Ports\\", u"IPAddress"},       {u"Digital Network Port\\Ports\\", u"TCP/IP Address"},
    {u"HP Standard TCP/IP Port\\Ports\\", u"IPAddress"},
};
constexpr char16_t kMonitorsPath[] = u"System\\CurrentControlSet\\Control\\Print\\Monitors\\";

// Null counts as empty, and the limit allows text that has no terminator.
DWORD WideLen(const WCHAR* s, DWORD max) {
    DWORD n = 0;
    while (s && n < max && s[n] != 0) ++n;
    return n;
}

// Folds A to Z only, so comparisons do not depend on the user's locale.
WCHAR Lower(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + 32) : c; }

// A text shorter than the prefix fails at its own terminator, before anything behind it is read.
bool StartsWithNoCase(const WCHAR* text, const char16_t* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (*text == 0 || Lower(*text) != Lower(*prefix)) return false;
    return true;
}

// An empty part matches any text, and only the first 1024 characters of a longer part are
// compared.
bool ContainsNoCase(const WCHAR* text, const WCHAR* part) {
    const DWORD n = WideLen(part, 1024);
    if (n == 0) return true;
    for (; *text; ++text) {
        DWORD i = 0;
        while (i < n && text[i] && Lower(text[i]) == Lower(part[i])) ++i;
        if (i == n) return true;
    }
    return false;
}

// Copies count characters into host (chars); false when empty or too long.
bool TakeHost(const WCHAR* from, DWORD count, LPWSTR host, DWORD chars) {
    // A host that does not fit is refused, not cut, since a shortened name could point to another
    // device. The extra 1 is the terminator.
    if (count == 0 || !host || count + 1 > chars) return false;
    std::memcpy(host, from, count * sizeof(WCHAR));
    host[count] = 0;
    return true;
}

// The text answered in the ANSI code page under the size rule.
BOOL Answer(const WCHAR* text, LPSTR out, DWORD size, DWORD* length) {
    // The count includes the terminator, so empty text gives 1 and is answered with FALSE.
    const int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 1) return FALSE;
    // TRUE means that an address exists, not that it was written. "printer1" needs 9 bytes: with
    // size 8, out stays untouched, length becomes 9 and the last error is
    // ERROR_INSUFFICIENT_BUFFER. Callers have to compare length with size.
    if (!out || static_cast<DWORD>(needed) > size) {
        if (length) *length = static_cast<DWORD>(needed);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return TRUE;
    }
    WideCharToMultiByte(CP_ACP, 0, text, -1, out, needed, nullptr, nullptr);
    if (length) *length = static_cast<DWORD>(needed);
    return TRUE;
}

// Loads by full path, so the library search order cannot pick a file of the same name from another
// folder. A non-null result has to be released with FreeLibrary.
HMODULE LoadSystemLibrary(const char16_t* name) {
    WCHAR path[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(path, MAX_PATH);
    const DWORD nameChars = WideLen(name, MAX_PATH);
    // Leaves room for the backslash and the terminator.
    if (n == 0 || n + nameChars + 2 >= MAX_PATH) return nullptr;
    path[n] = u'\\';
    std::memcpy(path + n + 1, name, (nameChars + 1) * sizeof(WCHAR));
    return LoadLibraryW(path);
}

// A text value the transceive handle answers ("IPAddress", "DeviceID"), at most chars - 1 characters.
bool AskTransceive(XcvDataProc xcv, HANDLE handle, const char16_t* name, LPWSTR out, DWORD chars) {
    DWORD needed = 0, status = 0;
    // The sizing call's status is not examined, because a too-small buffer is the expected
    // outcome. Only the call itself and a size from 1 byte to 64 KB count.
    if (!xcv(handle, name, nullptr, 0, nullptr, 0, &needed, &status) || needed == 0 || needed > 64 * 1024) return false;
    // One zeroed character beyond the answer terminates text that the monitor returned without a
    // 0.
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed + sizeof(WCHAR)]);
    if (!buffer) return false;
    std::memset(buffer.get(), 0, needed + sizeof(WCHAR));
    // The return value only says that the request was delivered; the monitor's own result is in
    // status, so both are checked.
    if (!xcv(handle, name, nullptr, 0, buffer.get(), needed, &needed, &status) || status != ERROR_SUCCESS) return false;
    const WCHAR* text = reinterpret_cast<const WCHAR*>(buffer.get());
    const DWORD n = WideLen(text, needed / sizeof(WCHAR));
    return TakeHost(text, n, out, chars);
}

// Reads one value into out, whose size in bytes includes the terminator. A missing key, a value
// too long for the buffer and an empty text all give false, so the caller simply moves on to its
// next source.
bool ReadKeyText(HKEY root, LPCWSTR path, LPCWSTR value, LPWSTR out, DWORD bytes) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    std::memset(out, 0, bytes);
    // Registry text may be stored without a 0. Offering one character less than the cleared buffer
    // holds keeps out terminated.
    DWORD type = 0, got = bytes - sizeof(WCHAR);
    const LONG rc = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(out), &got);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && out[0] != 0;
}

// The WSD device entry's location for the device id, by the system's version.
bool WsdLocation(const WCHAR* deviceId, LPWSTR location, DWORD chars) {
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!GetVersionExW(&v)) return false;
    // wsprintfW writes at most 1024 characters, the size of this array.
    WCHAR path[1024];
    const DWORD bytes = chars * sizeof(WCHAR);
    // Version 6.2 is Windows 8. From there on the device id leads straight to one key and no
    // search is needed.
    if (v.dwMajorVersion > 6 || (v.dwMajorVersion == 6 && v.dwMinorVersion >= 2)) {
        if (wsprintfW(path, u"SYSTEM\\CurrentControlSet\\Enum\\SWD\\DAFWSDProvider\\%s", deviceId) <= 0) return false;
        return ReadKeyText(HKEY_LOCAL_MACHINE, path, u"LocationInformation", location, bytes);
    }
    if (v.dwMajorVersion != 6) return false;
    // Vista and 7: the device's own UMB entries, then those of the IP bus enumerator. An entry counts
    // when its location gives a host; one that cannot be opened ends the search.
    enum class Walk { found, exhausted, stopped };
    // Calls wanted twice per subkey: first with the name and a null entry, to skip it without
    // opening, then with the open key. On found, location holds the accepted entry's text.
    auto walk = [&](HKEY parent, auto&& wanted) {
        for (DWORD i = 0;; ++i) {
            WCHAR sub[256];
            DWORD subChars = 256;
            // Any enumeration error counts as the end of the list, not just the one for no more
            // items.
            if (RegEnumKeyExW(parent, i, sub, &subChars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                return Walk::exhausted;
            HKEY entry = nullptr;
            if (!wanted(sub, nullptr)) continue;
            if (RegOpenKeyExW(parent, sub, 0, KEY_QUERY_VALUE, &entry) != ERROR_SUCCESS) return Walk::stopped;
            bool found = false;
            if (wanted(sub, entry)) {
                // An earlier entry may have left text here without giving a host, so the buffer is
                // cleared for each try.
                std::memset(location, 0, bytes);
                DWORD type = 0, got = bytes - sizeof(WCHAR);
                WCHAR host[kHostChars] = {};
                // The host is only a trial to see whether the location is usable;
                // TransceiveAddress extracts it again from location.
                found = RegQueryValueExW(entry, u"LocationInformation", nullptr, &type,
                                         reinterpret_cast<BYTE*>(location), &got) == ERROR_SUCCESS &&
                        location[0] != 0 && UduHostFromLocation(location, host, kHostChars);
            }
            RegCloseKey(entry);
            if (found) return Walk::found;
        }
    };
    // Without the device's UMB key there is no address.
    HKEY umb = nullptr;
    if (wsprintfW(path, u"SYSTEM\\CurrentControlSet\\Enum\\%s\\UMB", deviceId) <= 0 ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &umb) != ERROR_SUCCESS)
        return false;
    // Every subkey is looked at; its class decides once it is open.
    const Walk own = walk(umb, [](const WCHAR*, HKEY entry) {
        // The first call has no key yet, so each name is let through.
        if (!entry) return true;
        WCHAR kind[64] = {};
        DWORD type = 0, got = sizeof kind - sizeof(WCHAR);
        return RegQueryValueExW(entry, u"Class", nullptr, &type, reinterpret_cast<BYTE*>(kind), &got) ==
                   ERROR_SUCCESS &&
               lstrcmpiW(kind, u"WSDPrintDevice") == 0;
    });
    RegCloseKey(umb);
    // Only a list searched to its end leads on to the bus enumerator. Walk::stopped gives up here,
    // as the comment above the enum says.
    if (own != Walk::exhausted) return own == Walk::found;
    HKEY bus = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Enum\\IPBusEnumRoot\\UMB", 0, KEY_READ, &bus) !=
        ERROR_SUCCESS)
        return false;
    // Here the key name decides alone: it must contain the device id, in either case of letters.
    const Walk w = walk(bus, [deviceId](const WCHAR* name, HKEY) { return ContainsNoCase(name, deviceId); });
    RegCloseKey(bus);
    return w == Walk::found;
}

// Step 1: the monitor's transceive answer, else the WSD entry it names.
bool TransceiveAddress(LPCWSTR portName, LPCWSTR serverName, LPWSTR host, DWORD chars) {
    WCHAR name[MAX_PATH + 64];
    // For server "\\srv" and port "P1" the name is "\\srv\,XcvPort P1"; without a server it is
    // ",XcvPort P1", which addresses the local spooler.
    int n = serverName && serverName[0] ? wsprintfW(name, u"%s\\,XcvPort %s", serverName, portName)
                                        : wsprintfW(name, u",XcvPort %s", portName);
    if (n <= 0) return false;
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW admin = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    // Administrative access is tried first; a caller without that right gets a second attempt with
    // default access.
    if (!OpenPrinterW(name, &handle, &admin) && !OpenPrinterW(name, &handle, nullptr)) return false;
    HMODULE spooler = LoadSystemLibrary(u"WINSPOOL.DRV");
    XcvDataProc xcv = spooler ? reinterpret_cast<XcvDataProc>(GetProcAddress(spooler, "XcvDataW")) : nullptr;
    // Where the system folder holds no spooler library, the platform's own interface serves.
    if (!xcv) xcv = &XcvDataW;
    bool found = AskTransceive(xcv, handle, u"IPAddress", host, chars);
    if (!found) {
        WCHAR deviceId[kHostChars] = {}, location[kHostChars] = {};
        // Each step needs the one before: the device id finds the registry entry, the entry gives
        // the location, and the location gives the host.
        found = AskTransceive(xcv, handle, u"DeviceID", deviceId, kHostChars) &&
                WsdLocation(deviceId, location, kHostChars) && UduHostFromLocation(location, host, chars);
    }
    // xcv may point into this library, so it is released only after the last request.
    if (spooler) FreeLibrary(spooler);
    ClosePrinter(handle);
    return found;
}

// Finds the port by name, ignoring case, and tests its type flag. An unknown port and a failed
// enumeration both count as not attached.
bool IsNetAttachedPort(LPCWSTR portName, LPCWSTR serverName) {
    DWORD needed = 0, count = 0;
    LPWSTR server = const_cast<LPWSTR>(serverName);
    EnumPortsW(server, 2, nullptr, 0, &needed, &count);
    if (needed == 0) return false;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
    // If ports were added since the sizing call, the buffer is too small and the answer is false.
    if (!buffer || !EnumPortsW(server, 2, buffer.get(), needed, &needed, &count)) return false;
    const PORT_INFO_2W* ports = reinterpret_cast<const PORT_INFO_2W*>(buffer.get());
    for (DWORD i = 0; i < count; ++i)
        if (ports[i].pPortName && lstrcmpiW(ports[i].pPortName, portName) == 0)
            return (ports[i].fPortType & PORT_TYPE_NET_ATTACHED) != 0;
    return false;
}

bool IsNT4() {
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    return GetVersionExW(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion == 4;
}

// Info only sets the smallest acceptable size. The strings of the returned structure lie in the
// same buffer, so it must be kept for as long as they are used.
template <class Info>
std::unique_ptr<BYTE[]> PrinterInfo(HANDLE printer, DWORD level) {
    DWORD needed = 0;
    GetPrinterW(printer, level, nullptr, 0, &needed);
    if (needed < sizeof(Info)) return nullptr;
    std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[needed]);
    if (!info || !GetPrinterW(printer, level, info.get(), needed, &needed)) return nullptr;
    return info;
}

}  // namespace

BOOL UduHostFromUrlPort(LPCWSTR portName, LPWSTR host, DWORD chars) {
    if (!portName) return FALSE;
    const WCHAR* start = nullptr;
    if (StartsWithNoCase(portName, u"http://"))
        start = portName + 7;
    else if (StartsWithNoCase(portName, u"https://"))
        start = portName + 8;
    else
        return FALSE;
    const WCHAR* slash = start;
    while (*slash && *slash != u'/') ++slash;
    // A path is accepted only if it starts with "/ipp"; a port name without a path is fine too.
    if (*slash == u'/' && !StartsWithNoCase(slash, u"/ipp")) return FALSE;
    // The port number is kept: what follows the scheme in "printer1:631/ipp/p1" gives
    // "printer1:631".
    return TakeHost(start, static_cast<DWORD>(slash - start), host, chars) ? TRUE : FALSE;
}

// Takes the server part of a share name: "\\srv\queue" gives "srv".
BOOL UduHostFromSharePort(LPCWSTR portName, LPWSTR host, DWORD chars) {
    if (!portName || portName[0] != u'\\' || portName[1] != u'\\') return FALSE;
    const WCHAR* start = portName + 2;
    const WCHAR* end = start;
    while (*end && *end != u'\\') ++end;
    return TakeHost(start, static_cast<DWORD>(end - start), host, chars) ? TRUE : FALSE;
}

BOOL UduHostFromLocationBuiltIn(LPCWSTR url, LPWSTR host, DWORD chars) {
    if (!url) return FALSE;
    const WCHAR* start = url;
    while (*start && !(start[0] == u'/' && start[1] == u'/')) ++start;
    // Without "//" there is no host part to take.
    if (!*start) return FALSE;
    start += 2;
    const WCHAR* end = start;
    while (*end && *end != u'/') ++end;
    // The port separator is the first ":" outside the brackets of an IPv6 literal.
    bool inBrackets = false;
    const WCHAR* stop = start;
    for (; stop < end; ++stop) {
        if (*stop == u'[')
            inBrackets = true;
        else if (*stop == u']')
            inBrackets = false;
        else if (*stop == u':' && !inBrackets)
            break;
    }
    const WCHAR* from = start;
    // For "[a::b]:80" the scan stops at the colon behind the bracket, and removing the pair leaves
    // "a::b". An empty "[]" is refused by TakeHost.
    if (stop - from >= 2 && from[0] == u'[' && stop[-1] == u']') {
        ++from;
        --stop;
    }
    return TakeHost(from, static_cast<DWORD>(stop - from), host, chars) ? TRUE : FALSE;
}

BOOL UduHostFromLocation(LPCWSTR url, LPWSTR host, DWORD chars) {
    if (!url || !host || chars == 0) return FALSE;
    if (HMODULE wininet = LoadSystemLibrary(u"wininet.dll")) {
        auto crack = reinterpret_cast<CrackUrlProc>(GetProcAddress(wininet, "InternetCrackUrlW"));
        WCHAR buffer[kHostChars] = {};
        UrlComponents parts{};
        parts.dwStructSize = sizeof parts;
        parts.lpszHostName = buffer;
        parts.dwHostNameLength = kHostChars;
        // The length 0 tells the cracker that url is terminated. The host is copied into buffer,
        // so the library can be released before it is used.
        const bool cracked = crack && crack(url, 0, kIcuDecode, &parts);
        FreeLibrary(wininet);
        // Where the system's cracker exists its verdict is final, even a failure. The built-in
        // parser serves only when the library or the function is missing.
        if (crack) return cracked && TakeHost(buffer, WideLen(buffer, kHostChars), host, chars) ? TRUE : FALSE;
    }
    return UduHostFromLocationBuiltIn(url, host, chars);
}

// Asks the sources in a fixed order and answers with the first hit: the port monitor itself, the
// monitors' registry keys, a URL port name, then a share name. NT 4 skips the first and the third.
BOOL UduGetPortAddress(LPSTR out, LPCWSTR portName, LPCWSTR serverName, DWORD size, DWORD* length) {
    if (!portName || !portName[0]) return FALSE;
    WCHAR host[kHostChars] = {};
    const bool nt4 = IsNT4();
    if (!nt4 && TransceiveAddress(portName, serverName, host, kHostChars)) return Answer(host, out, size, length);
    for (const MonitorKey& monitor : kMonitors) {
        WCHAR path[MAX_PATH * 2];
        if (wsprintfW(path, u"%s%s%s", kMonitorsPath, monitor.key, portName) <= 0) continue;
        WCHAR value[256 + 1] = {};  // 512 bytes and a terminator
        // 514 bytes is the whole array; ReadKeyText holds back the last character for the
        // terminator.
        if (ReadKeyText(HKEY_LOCAL_MACHINE, path, monitor.value, value, 512 + sizeof(WCHAR)))
            return Answer(value, out, size, length);
    }
    if (!nt4 && UduHostFromUrlPort(portName, host, kHostChars)) return Answer(host, out, size, length);
    if (UduHostFromSharePort(portName, host, kHostChars)) return Answer(host, out, size, length);
    return FALSE;
}

BOOL UduGetAddressForPrinter(HANDLE printer, BOOL fallback, LPSTR out, DWORD size, DWORD* length) {
    auto level4 = PrinterInfo<PRINTER_INFO_4W>(printer, 4);
    auto level2 = level4 ? PrinterInfo<PRINTER_INFO_2W>(printer, 2) : nullptr;
    if (!level2) return FALSE;
    // server and port point into level4 and level2, which therefore stay alive to the end of the
    // method.
    LPCWSTR server = reinterpret_cast<const PRINTER_INFO_4W*>(level4.get())->pServerName;
    LPCWSTR port = reinterpret_cast<const PRINTER_INFO_2W*>(level2.get())->pPortName;
    if (!port) return FALSE;
    // A local port that reaches no network device has no address; an old value in printer data is stale.
    bool allowed = fallback != FALSE;
    // A share name is exempt from the port check. The check can only withdraw the caller's
    // permission, never grant it.
    if (!(port[0] == u'\\' && port[1] == u'\\') && !IsNetAttachedPort(port, server)) allowed = false;
    // Tried whatever allowed says, since that flag governs only the address kept in printer data.
    if (UduGetPortAddress(out, port, server, size, length)) return TRUE;
    if (!allowed) return FALSE;
    WCHAR kept[260 + 1] = {};
    DWORD type = 0, got = 0;
    // 520 bytes are 260 characters, so the zeroed last element still ends a value that fills them.
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"IPAddress"), &type, reinterpret_cast<BYTE*>(kept), 520, &got) !=
            ERROR_SUCCESS ||
        kept[0] == 0)
        return FALSE;
    return Answer(kept, out, size, length);
}

BOOL UduGetAddressForPrinterName(LPCWSTR printerName, LPSTR out, DWORD size, DWORD* length) {
    HANDLE printer = nullptr;
    if (!printerName || !OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return FALSE;
    // Stored first so that the handle is closed on success and failure alike.
    const BOOL found = UduGetAddressForPrinter(printer, TRUE, out, size, length);
    ClosePrinter(printer);
    return found;
}
