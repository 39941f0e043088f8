// DDProc_GetPrinterIPAddress: the address kept in DEVOPTION, else the one found from the printer's
// port; and the URL rules of the discovery, with Python's urllib.parse as the oracle.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "devoption.h"
#include "port_address.h"
#include "run_program.h"
#include "test_root.h"
#include "win/ports.h"
#include "win/spooler.h"

// Checks where a printer's address comes from and how a host is cut out of a URL. The first two
// tests call the exported function with a kept address and then with an installed port, watching
// the result, the size needed and the buffer limits. The last one has Python split the same URLs
// and compares its answers line by line with the two parsing functions. The declaration is
// repeated here by hand, so it has to match the library's own.
extern "C" BOOL DDProc_GetPrinterIPAddress(LPCWSTR printerName, const DEVOPTION* devOption, LPSTR out, DWORD size,
                                           DWORD* needed);

namespace {

// Widens byte by byte, which is right for ASCII text only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class PrinterAddress : public zt::MachineTest {
protected:
    void Install(const char16_t* printer, const char16_t* port, const char16_t* ip) {
        // The port comes first because the printer is then installed on it by name.
        ASSERT_TRUE(PlatAddPort(port, u"Standard TCP/IP Port", PORT_TYPE_WRITE | PORT_TYPE_NET_ATTACHED, ip, nullptr));
        const std::u16string folder = Wide(zt::BinDir());
        ASSERT_TRUE(PlatInstallPrinter(printer, u"ZELTOR TL8810 PCL XL", folder.c_str(), port, nullptr));
    }
    DEVOPTION option_{};
};

TEST_F(PrinterAddress, TheKeptAddressComesFirst) {
    std::memset(&option_, 0, sizeof option_);
    // With this setting only the kept address counts; the next test leaves it at 0 and gets the
    // port's address.
    option_.bCustomAcquisition = 2;
    CHAR out[64] = "x";
    DWORD needed = 0;
    EXPECT_FALSE(DDProc_GetPrinterIPAddress(u"nobody", &option_, out, sizeof out, &needed))
        << "empty: the port is not asked";
    // The address has 14 characters, so 15 with the terminator, at two bytes each: 30.
    std::memcpy(option_.szIPAddress, u"192.168.100.20", 30);
    CHAR small[8] = {};
    EXPECT_FALSE(DDProc_GetPrinterIPAddress(u"nobody", &option_, small, sizeof small, &needed));
    // The size counts the terminator: 14 + 1. Unlike an address from the port, a kept one that
    // does not fit makes the call fail.
    EXPECT_EQ(needed, 15u);
    EXPECT_TRUE(DDProc_GetPrinterIPAddress(u"nobody", &option_, out, sizeof out, &needed));
    EXPECT_STREQ(out, "192.168.100.20");
    // Without a DEVOPTION there is no kept address, and no printer of this name is installed to
    // ask for a port.
    EXPECT_FALSE(DDProc_GetPrinterIPAddress(u"nobody", nullptr, out, sizeof out, &needed));
}

TEST_F(PrinterAddress, OtherwiseThePortTellsIt) {
    Install(u"Net TL8810", u"IP_10.1.2.3", u"10.1.2.3");
    std::memset(&option_, 0, sizeof option_);
    CHAR out[64] = {};
    DWORD needed = 0;
    EXPECT_TRUE(DDProc_GetPrinterIPAddress(u"Net TL8810", &option_, out, sizeof out, &needed));
    EXPECT_STREQ(out, "10.1.2.3");
    EXPECT_EQ(needed, 9u);
    // Found but too long for the buffer: it answered, with the size needed.
    CHAR small[4] = {};
    // Cleared so that the 9 below must come from this call.
    needed = 0;
    EXPECT_TRUE(DDProc_GetPrinterIPAddress(u"Net TL8810", &option_, small, sizeof small, &needed));
    EXPECT_EQ(needed, 9u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_FALSE(DDProc_GetPrinterIPAddress(u"No such printer", &option_, out, sizeof out, &needed));
}

// Port names and location URLs with what Python's urllib.parse makes of them.
TEST(PortUrls, AgreeWithUrllib) {
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is absent: no oracle";
    const std::vector<std::string> ports = {"http://h:631/ipp/print", "https://printer.example:443/ipp",
                                            "http://10.0.0.9/ipp/", "http://h", "http://h:631"};
    // Refused for a path that does not begin with /ipp, for another scheme, and for /ipp further
    // down the path.
    const std::vector<std::string> refused = {"http://h:631/printers/tl8810", "ftp://h/ipp", "http://h/x/ipp"};
    const std::vector<std::string> locations = {"http://[fe80::1%25eth0]:5357/abc", "http://[2001:db8::5]/ws",
                                                "http://dev.example:80/x", "https://10.2.3.4:8443/", "http://host"};
    std::string script = "import urllib.parse\n";
    for (const auto& u : ports) script += "print(urllib.parse.urlsplit('" + u + "').netloc)\n";
    for (const auto& u : locations) script += "print(urllib.parse.urlsplit('" + u + "').hostname)\n";
    const auto r = zt::RunProgram({"/usr/bin/python3", "-c", script});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::istringstream lines(r.output);
    // The answers are read in the order the script prints them, ports and then locations. The
    // refused URLs are not in the script, so their loop reads no line.
    for (const auto& u : ports) {
        std::string want;
        std::getline(lines, want);
        WCHAR host[260] = {};
        const std::u16string url = Wide(u);
        ASSERT_TRUE(UduHostFromUrlPort(url.c_str(), host, 260)) << u;
        EXPECT_EQ(std::u16string(host), Wide(want)) << u;
    }
    for (const auto& u : refused) {
        WCHAR host[260] = {};
        const std::u16string url = Wide(u);
        EXPECT_FALSE(UduHostFromUrlPort(url.c_str(), host, 260)) << u;
    }
    for (const auto& u : locations) {
        std::string want;
        std::getline(lines, want);
        WCHAR host[260] = {};
        const std::u16string url = Wide(u);
        ASSERT_TRUE(UduHostFromLocationBuiltIn(url.c_str(), host, 260)) << u;
        EXPECT_EQ(std::u16string(host), Wide(want)) << u;
    }
}

}  // namespace
