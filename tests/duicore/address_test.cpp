// The printer address from the port: the parsers of URL, share and location texts (the expected hosts
// are those Python's urllib.parse gives for the same texts), and the search on installed printers
// through the monitor's transceive answer, the WSD device entries, the monitor keys and the printer
// data fallback, which a local port never uses.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "devoption.h"
#include "installed_printer.h"
#include "test_root.h"
#include "udc_address.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/ports.h"
#include "win/spooler.h"

namespace {

// Checks how a printer's network address is found, first by parsing plain texts and then by
// searching from an installed printer. The parser tests feed tables of texts straight to the
// functions. The Address fixture installs a printer on a chosen port, plants registry values or
// printer data, and reads the result through Found, which turns a failed search into "(none)".
// Planted values stay in place within a test, so the order of the steps decides which source
// answers. Narrow keeps one byte of each character, so compared texts must be ASCII.
std::string Narrow(const WCHAR* s) {
    std::string out;
    for (; *s; ++s) out += static_cast<char>(*s);
    return out;
}

// Scheme, network location and path as urlsplit() splits each port name.
struct UrlCase {
    const char16_t* port;
    const char* scheme;
    // Keeps the port number and the IPv6 brackets, since the URL port parser is expected to return
    // them too.
    const char* netloc;
    const char* path;
};
// Two rows are refused: "/print/queue" for its path, and the ftp row for its scheme although its
// path is "/ipp".
constexpr UrlCase kUrlPorts[] = {
    {u"http://192.168.10.20:631/ipp/print", "http", "192.168.10.20:631", "/ipp/print"},
    {u"HTTPS://printer.example:443/IPP", "https", "printer.example:443", "/IPP"},
    {u"http://10.1.2.3", "http", "10.1.2.3", ""},
    {u"http://10.1.2.3/print/queue", "http", "10.1.2.3", "/print/queue"},
    {u"https://[2001:db8::7]:8443/ipp/", "https", "[2001:db8::7]:8443", "/ipp/"},
    {u"ftp://10.1.2.3/ipp", "ftp", "10.1.2.3", "/ipp"},
};

TEST(AddressParsers, UrlPortNamesNeedAnIppPath) {
    for (const UrlCase& c : kUrlPorts) {
        const std::string path = c.path;
        std::string lowPath = path;
        for (char& ch : lowPath) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const bool web = std::string(c.scheme) == "http" || std::string(c.scheme) == "https";
        // rfind with start 0 is a prefix test, so "/IPP" passes once lowered, "/ipp/print" passes,
        // and an empty path is accepted as well.
        const bool taken = web && (path.empty() || lowPath.rfind("/ipp", 0) == 0);
        WCHAR host[260] = {};
        EXPECT_EQ(UduHostFromUrlPort(c.port, host, 260), taken ? TRUE : FALSE) << c.netloc;
        if (taken) {
            EXPECT_EQ(Narrow(host), c.netloc);
        }
    }
    WCHAR tiny[4];
    EXPECT_FALSE(UduHostFromUrlPort(u"http://10.1.2.3/ipp", tiny, 4));  // never cut
    EXPECT_FALSE(UduHostFromUrlPort(u"http:///ipp", tiny, 4));          // no host
}

// Unlike a URL port name, a location yields the bare host: "[::1]" becomes "::1", and ":5357" is
// dropped.
TEST(AddressParsers, LocationHostsWithoutPortOrBrackets) {
    // Location URL and urlsplit(url).hostname.
    const struct {
        const char16_t* url;
        const char* host;
    } cases[] = {
        {u"http://[fe80::1c2:3ff:fe44:5566]:5357/a1b2", "fe80::1c2:3ff:fe44:5566"},
        {u"http://192.168.0.9:80/wsd/", "192.168.0.9"},
        {u"https://printer.local/", "printer.local"},
        {u"http://[::1]/x", "::1"},
        {u"http://10.0.0.7:5357", "10.0.0.7"},
    };
    for (const auto& c : cases) {
        WCHAR host[260] = {};
        ASSERT_TRUE(UduHostFromLocationBuiltIn(c.url, host, 260)) << c.host;
        EXPECT_EQ(Narrow(host), c.host);
        // UduHostFromLocation must give the same host as the built-in parser for each of these
        // texts.
        WCHAR viaSystem[260] = {};
        ASSERT_TRUE(UduHostFromLocation(c.url, viaSystem, 260));
        EXPECT_EQ(Narrow(viaSystem), c.host);
    }
    WCHAR host[260];
    EXPECT_FALSE(UduHostFromLocationBuiltIn(u"no scheme here", host, 260));
    EXPECT_FALSE(UduHostFromLocationBuiltIn(u"http:///path", host, 260));
    ASSERT_TRUE(UduHostFromSharePort(u"\\\\PRINTSRV\\Office", host, 260));
    EXPECT_EQ(Narrow(host), "PRINTSRV");
    // Unescaped this is three backslashes and "Office", so the server name between the second and
    // third is empty.
    EXPECT_FALSE(UduHostFromSharePort(u"\\\\\\Office", host, 260));
    EXPECT_FALSE(UduHostFromSharePort(u"LPT1:", host, 260));
}

class Address : public zt::MachineTest {
protected:
    void Install(const char16_t* name, const char16_t* port) {
        printer_.Install(name, u"ZELTOR TL8810", PRINTER_ALL_ACCESS, port);
    }
    // The WSD test raises the reported Windows version; setting 6.1 again keeps that from reaching
    // the next test.
    void TearDown() override { PlatSetVersion(6, 1, 7601); }
    void KeepAddress(const char16_t* text) {
        const std::u16string value(text);
        ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"IPAddress"), REG_SZ,
                                  reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.c_str())),
                                  static_cast<DWORD>((value.size() + 1) * 2)),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    // Missing parent keys are created on the way, and a second call with the same path adds a
    // value to the existing key.
    void MachineValue(const std::u16string& path, const char16_t* name, const std::u16string& text) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * 2));
        RegCloseKey(key);
    }
    std::string Found(BOOL fallback = TRUE) {
        CHAR out[64] = {};
        DWORD length = 0;
        if (!UduGetAddressForPrinter(printer_, fallback, out, sizeof out, &length)) return "(none)";
        // The reported length counts the terminating zero; it is checked only when the search
        // succeeds.
        EXPECT_EQ(length, std::strlen(out) + 1);
        return out;
    }
    zt::InstalledPrinter printer_;
};

TEST_F(Address, LocalPortNeverUsesAStaleAddress) {
    Install(u"Desk Printer", u"LPT1:");
    KeepAddress(u"10.9.9.9");
    EXPECT_EQ(Found(), "(none)");
    // The same kept address on a network-attached port is the last resort.
    ASSERT_TRUE(
        PlatAddPort(u"NET_10", u"Standard TCP/IP Port", PORT_TYPE_WRITE | PORT_TYPE_NET_ATTACHED, nullptr, nullptr));
    // The fixture has a single printer handle, so the first printer is closed before the next is
    // installed.
    printer_.Close();
    Install(u"Net Printer", u"NET_10");
    KeepAddress(u"10.9.9.9");
    EXPECT_EQ(Found(), "10.9.9.9");
    // The same printer and value give nothing once the caller rules out the fallback.
    EXPECT_EQ(Found(FALSE), "(none)");
}

TEST_F(Address, HttpPortNamesByTheIppRule) {
    Install(u"Ipp Printer", u"http://192.168.10.20:631/ipp/print");
    EXPECT_EQ(Found(), "192.168.10.20:631");
    printer_.Close();
    Install(u"Web Printer", u"http://192.168.10.21/print/queue");
    // The kept value names the same host as the URL, so "(none)" shows that neither the port name
    // nor the fallback was used.
    KeepAddress(u"192.168.10.21");
    EXPECT_EQ(Found(), "(none)");  // not a URL port, and not network-attached
}

TEST_F(Address, TransceiveMonitorKeysAndTheSizeRule) {
    ASSERT_TRUE(PlatAddPort(u"IP_172.16.0.4", u"Standard TCP/IP Port", PORT_TYPE_WRITE | PORT_TYPE_NET_ATTACHED,
                            u"172.16.0.4", nullptr));
    Install(u"Floor Printer", u"IP_172.16.0.4");
    KeepAddress(u"10.9.9.9");
    EXPECT_EQ(Found(), "172.16.0.4");  // the monitor's answer comes before the kept value
    CHAR small[8];
    // The fill pattern shows whether the call wrote anything into a buffer that is too small.
    std::memset(small, 'x', sizeof small);
    DWORD length = 0;
    SetLastError(0);
    // The call still returns TRUE for a short buffer. A caller has to compare the length, here 10
    // characters and the zero, with its buffer size or look at the last error.
    EXPECT_TRUE(UduGetAddressForPrinter(printer_, TRUE, small, sizeof small, &length));
    EXPECT_EQ(length, 11u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(small[0], 'x');  // untouched
    // The address is stored in printer data.
    EXPECT_TRUE(UduStorePrinterAddress(u"Floor Printer"));
    WCHAR kept[64] = {};
    DWORD type = 0, got = 0;
    ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"IPAddress"), &type, reinterpret_cast<BYTE*>(kept),
                              sizeof kept, &got),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(Narrow(kept), "172.16.0.4");
    // Eleven two-byte characters; the address kept earlier would have given 18 bytes, so it was
    // replaced.
    EXPECT_EQ(got, 22u);

    // A port a monitor knows only through its port key.
    MachineValue(u"System\\CurrentControlSet\\Control\\Print\\Monitors\\LPR Port\\Ports\\LPR_A", u"Server Name",
                 u"lpr-host");
    CHAR out[64] = {};
    // LPR_A was never added as a port; only its registry key exists, and "Server Name" there
    // supplies the host. COM7: below has neither.
    EXPECT_TRUE(UduGetPortAddress(out, u"LPR_A", nullptr, sizeof out, &length));
    EXPECT_STREQ(out, "lpr-host");
    EXPECT_FALSE(UduGetPortAddress(out, u"COM7:", nullptr, sizeof out, &length));
}

TEST_F(Address, WsdDeviceEntriesGiveTheLocationHost) {
    // This one text ties the data together: it is the port's device identifier and also part of
    // the registry paths below.
    const char16_t kDevice[] = u"uuid:5f1e2d3c-0000-1111-2222-333344445555";
    ASSERT_TRUE(PlatAddPort(u"WSD-5f1e", u"WSD Port", PORT_TYPE_WRITE | PORT_TYPE_NET_ATTACHED, nullptr, kDevice));
    Install(u"Wsd Printer", u"WSD-5f1e");
    // Windows 7: the device's UMB entries are walked for the print device class.
    const std::u16string umb = std::u16string(u"SYSTEM\\CurrentControlSet\\Enum\\") + kDevice + u"\\UMB";
    // The first entry has another class, so the walk must go on to "b-print" to find the location.
    MachineValue(umb + u"\\a-other", u"Class", u"Printer");
    MachineValue(umb + u"\\b-print", u"Class", u"WSDPrintDevice");
    MachineValue(umb + u"\\b-print", u"LocationInformation", u"http://[fe80::1c2:3ff:fe44:5566]:5357/a1b2");
    EXPECT_EQ(Found(), "fe80::1c2:3ff:fe44:5566");
    // Without a print-device entry of its own the IP bus enumerator's entries that name the device are
    // looked at in turn, up to the first whose location gives a host.
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, (umb + u"\\b-print").c_str()), ERROR_SUCCESS);
    const std::u16string bus = u"SYSTEM\\CurrentControlSet\\Enum\\IPBusEnumRoot\\UMB\\";
    // Only the third bus entry can answer: this one names the device but has no location,
    // "b-other" has a location but does not name the device.
    MachineValue(bus + u"a-" + kDevice + u"-0", u"Class", u"WSDPrintDevice");
    MachineValue(bus + u"b-other", u"LocationInformation", u"http://10.9.9.9/");
    MachineValue(bus + u"c-" + kDevice + u"-1", u"LocationInformation", u"http://10.1.2.3:5357/x");
    EXPECT_EQ(Found(), "10.1.2.3");
    // Windows 8 and later: the WSD provider's entry.
    PlatSetVersion(10, 0, 19045);
    // The bus entries still exist, but from this version on they are not consulted. No address was
    // kept in printer data either, so the fallback finds nothing.
    EXPECT_EQ(Found(), "(none)");
    MachineValue(std::u16string(u"SYSTEM\\CurrentControlSet\\Enum\\SWD\\DAFWSDProvider\\") + kDevice,
                 u"LocationInformation", u"http://192.168.0.9:80/wsd/");
    EXPECT_EQ(Found(), "192.168.0.9");
}

TEST_F(Address, JobAddressByConnectionKind) {
    ASSERT_TRUE(PlatAddPort(u"IP_172.16.0.8", u"Standard TCP/IP Port", PORT_TYPE_WRITE | PORT_TYPE_NET_ATTACHED,
                            u"172.16.0.8", nullptr));
    Install(u"Job Printer", u"IP_172.16.0.8");
    DEVOPTION option{};
    CHAR out[32];
    // With the option zeroed the address comes from the printer's own port.
    UduGetJobDeviceAddress(printer_, &option, out, sizeof out);
    EXPECT_STREQ(out, "172.16.0.8");
    option.bCustomAcquisition = 2;
    const char16_t typed[] = u"printer-7.lan";
    std::memcpy(option.szIPAddress, typed, sizeof typed);
    // A size of 8 leaves room for seven characters and the zero. Here the text is cut, whereas
    // UduGetAddressForPrinter leaves a short buffer untouched.
    UduGetJobDeviceAddress(printer_, &option, out, 8);
    EXPECT_STREQ(out, "printer");  // at most size - 1 bytes and the zero
    UduGetJobDeviceAddress(printer_, &option, out, sizeof out);
    EXPECT_STREQ(out, "printer-7.lan");
    // With 1 the result is empty, although the typed address is still in the option and the port
    // has one too. The buffer held "printer-7.lan" before, so the empty string proves that it was
    // written.
    option.bCustomAcquisition = 1;
    UduGetJobDeviceAddress(printer_, &option, out, sizeof out);
    EXPECT_STREQ(out, "");
}

}  // namespace
