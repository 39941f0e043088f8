// zdevice: plays the printer on this machine. `start` runs net-snmp's snmpd on a loopback port with the
// model's answers, writes the descriptions the driver folder's web-service client and
// device-communication library answer from, installs a network printer whose port names the address,
// and records what it started; `stop` ends exactly the processes it recorded.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "atomic_file.h"
#include "device_options.h"
#include "simulated_printer.h"
#include "error_text.h"
#include "scripted_device.h"
#include "utf8_text.h"
#include "win/ports.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;
using ztool::Narrow;
using ztool::Wide;

constexpr char kAgent[] = "/usr/sbin/snmpd";
constexpr char16_t kDriver[] = u"ZELTOR TL8810 PCL XL";
constexpr char16_t kUdpPorts[] = u"SOFTWARE\\ZeltorPlatform\\UdpPorts";

void Usage(std::ostream& out) {
    out << "usage: zdevice start [--address 127.0.0.1] [--port N] [--auth interim|device|server|none]\n"
           "       zdevice stop [--address 127.0.0.1]\n"
           "  start plays a TL8810 at the loopback address: net-snmp's snmpd answers the model's SNMP\n"
           "  queries on UDP port N (a free one when not given; the driver's port 161 is sent there), the\n"
           "  web-service and device-communication descriptions are written to the machine root (qrvx/\n"
           "  and bdc/ ADDRESS.txt: options, trays, papers, profiles, supplies, users alice/s3cret and\n"
           "  bob/b0b-pass, departments, the interim server's login form, the device key, header and\n"
           "  footer entries, overlays), and the network printer \"ZELTOR TL8810 at ADDRESS\" is\n"
           "  installed with this folder as its driver folder, the device's memory (512 MB, which the\n"
           "  device-communication library does not report) stored with it as its Configure page stores\n"
           "  it. --auth is how the device authenticates its users: on an interim server (the default),\n"
           "  on the printer, on a server, or not at all.\n"
           "  stop ends the processes start recorded and removes the descriptions (the printer stays\n"
           "  installed, as a printer that is switched off). One simulated printer per machine root.\n"
           "  Exit codes: 0 done, 1 failed, 2 bad usage.\n";
}

int Bad(const std::string& what) {
    std::cerr << "zdevice: " << what << "\n";
    Usage(std::cerr);
    return 2;
}

int Failed(const std::string& what) {
    std::cerr << "zdevice: " << what << "\n";
    return 1;
}

// A loopback IPv4 address in its plain dotted form.
bool LoopbackAddress(const std::string& text) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
    char back[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, back, sizeof back);
    return text == back && (ntohl(a.s_addr) >> 24) == 127;
}

std::string Root() { return standin::MachineRoot(); }
std::string StateFolder(const std::string& address) { return Root() + "/zdevice/" + address; }
std::string StateFile(const std::string& address) { return StateFolder(address) + "/started"; }
std::u16string PrinterName(const std::string& address) { return Wide("ZELTOR TL8810 at " + address); }

// What start recorded: the agent's pid, its port and the config it was given.
struct Started {
    long pid = 0;
    int port = 0;
    std::string config;
};

bool ReadStarted(const std::string& address, Started& s) {
    std::ifstream in(StateFile(address));
    if (!in) return false;
    for (std::string key; in >> key;) {
        if (key == "pid")
            in >> s.pid;
        else if (key == "port")
            in >> s.port;
        else if (key == "config")
            std::getline(in >> std::ws, s.config);
    }
    return s.pid > 0;
}

// The process is the agent start made: running (not a zombie) with that configuration file.
bool IsOurAgent(const Started& s) {
    if (zdevice::ProcessGone(s.pid)) return false;
    std::ifstream cmd("/proc/" + std::to_string(s.pid) + "/cmdline", std::ios::binary);
    std::stringstream all;
    all << cmd.rdbuf();
    const std::string args = all.str();
    return args.find("snmpd") != std::string::npos && !s.config.empty() && args.find(s.config) != std::string::npos;
}

// An SNMPv1 GET of sysObjectID.0 with the community.
std::string GetRequest(const std::string& community) {
    const std::string varbinds = std::string("\x30\x0e\x30\x0c\x06\x08\x2b\x06\x01\x02\x01\x01\x02\x00\x05\x00", 16);
    const std::string pdu = std::string("\xa0\x19\x02\x01\x01\x02\x01\x00\x02\x01\x00", 11) + varbinds;
    const std::string body = std::string("\x02\x01\x00\x04", 4) + static_cast<char>(community.size()) + community + pdu;
    return std::string(1, '\x30') + static_cast<char>(body.size()) + body;
}

// True once the agent answers a GET at the address and port.
bool Answers(const std::string& address, int port, const std::string& community) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    const std::string request = GetRequest(community);
    sendto(s, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    pollfd p{s, POLLIN, 0};
    char reply[1500];
    const bool got = poll(&p, 1, 200) == 1 && recv(s, reply, sizeof reply, 0) > 0;
    close(s);
    return got;
}

// The port itself when it is free at the address (0: a free one the system picks), else 0.
int FreeUdpPort(const std::string& address, int port = 0) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &me.sin_addr);
    socklen_t len = sizeof me;
    const bool ok = s >= 0 && bind(s, reinterpret_cast<const sockaddr*>(&me), sizeof me) == 0 &&
                    getsockname(s, reinterpret_cast<sockaddr*>(&me), &len) == 0;
    if (s >= 0) close(s);
    return ok ? ntohs(me.sin_port) : 0;
}

// The agent in a session of its own, so it outlives zdevice; its output goes to its log.
long StartAgent(const std::string& folder, const std::string& address, int port) {
    const std::string config = folder + "/snmpd.conf", log = folder + "/snmpd.log";
    const std::string endpoint = "udp:" + address + ":" + std::to_string(port);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
    setenv("SNMP_PERSISTENT_DIR", (folder + "/persist").c_str(), 1);
    setenv("MIBS", "", 1);
    execl(kAgent, kAgent, "-f", "-C", "-c", config.c_str(), "-Lf", log.c_str(), endpoint.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
}

bool Gone(long pid) { return zdevice::ProcessGone(pid); }

bool EndProcess(long pid) {
    kill(static_cast<pid_t>(pid), SIGTERM);
    for (int i = 0; i < 100 && !Gone(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!Gone(pid)) {
        kill(static_cast<pid_t>(pid), SIGKILL);
        for (int i = 0; i < 40 && !Gone(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Gone(pid);
}

std::string LogTail(const std::string& folder) {
    std::ifstream in(folder + "/snmpd.log");
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

bool WriteText(const std::string& path, const std::string& text, std::string& why) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    return ztool::WriteFileAtomic(path, text.data(), text.size(), &why);
}

// The driver's UDP port 161 goes to the agent's port (for every address of this machine root).
bool SendSnmpTo(int port) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUdpPorts, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const DWORD value = static_cast<DWORD>(port);
    const bool ok =
        RegSetValueExW(key, u"161", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

void StopSendingSnmpTo(int port) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUdpPorts, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    DWORD value = 0, size = 4, type = 0;
    if (RegQueryValueExW(key, u"161", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && static_cast<int>(value) == port)
        RegDeleteValueW(key, u"161");
    RegCloseKey(key);
}

// The driver folder: zdevice's own.
fs::path DriverFolder() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

// The network printer on the port "IP_<address>", with this folder as its driver folder.
bool InstallPrinter(const std::string& address, std::string& why) {
    const std::u16string port = Wide("IP_" + address), ip = Wide(address), name = PrinterName(address);
    SetLastError(0);
    if (!PlatAddPort(port.c_str(), u"Standard TCP/IP Port", PORT_TYPE_WRITE | PORT_TYPE_READ | PORT_TYPE_NET_ATTACHED,
                     ip.c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        why = "cannot add the port IP_" + address + " (" + ztool::ErrorText(GetLastError()) + ")";
        return false;
    }
    const std::u16string folder = Wide(DriverFolder().string());
    SetLastError(0);
    if (!PlatInstallPrinter(name.c_str(), kDriver, folder.c_str(), port.c_str(), nullptr) &&
        GetLastError() != ERROR_PRINTER_ALREADY_EXISTS) {
        why = "cannot install the printer (" + ztool::ErrorText(GetLastError()) + ")";
        return false;
    }
    return true;
}

// The driver's default DEVMODE as the printer's own when it has none yet, as its first printer sheet
// sets it: the printer-wide block stored beside it is kept only while the printer holds the driver's
// DEVMODE, so without it the first sheet would start every setting afresh.
bool EnsurePrinterDevMode(HANDLE printer, std::u16string& name, std::string& why) {
    DWORD need = 0;
    GetPrinterW(printer, 2, nullptr, 0, &need);
    std::vector<BYTE> info(need);
    if (!need || !GetPrinterW(printer, 2, info.data(), need, &need)) {
        why = "cannot read the printer (" + ztool::ErrorText(GetLastError()) + ")";
        return false;
    }
    auto* p2 = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    if (p2->pDevMode) return true;
    const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    std::vector<BYTE> dm(size > 0 ? static_cast<size_t>(size) : 0);
    if (size <= 0 || DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                                         DM_OUT_BUFFER) != IDOK) {
        why = "the driver gives no default DEVMODE (" + ztool::ErrorText(GetLastError()) + ")";
        return false;
    }
    p2->pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
    if (!SetPrinterW(printer, 2, info.data(), 0)) {
        why = "cannot set the printer's default DEVMODE (" + ztool::ErrorText(GetLastError()) + ")";
        return false;
    }
    return true;
}

// What the device has but its device-communication library does not report (the memory size), stored
// with the printer as the Configure page's OK stores an administrator's choice, so that the page shows
// what SNMP tells.
bool StoreUnreportedOptions(const std::string& address, std::string& why) {
    std::u16string name = PrinterName(address);
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, &admin)) {
        why = "cannot open the printer to store its options (" + ztool::ErrorText(GetLastError()) + ")";
        return false;
    }
    const std::u16string data = Wide((DriverFolder() / "ZELTOR_D.ZPD").string());
    bool ok = EnsurePrinterDevMode(printer, name, why);
    for (const zdevice::OptionChoice& c : zdevice::UnreportedOptionChoices())
        if (ok && !StorePrinterDeviceOption(printer, data.c_str(), c.option.c_str(), c.value.c_str())) {
            why = "cannot store the printer's " + c.option + " = " + c.value;
            ok = false;
        }
    ClosePrinter(printer);
    return ok;
}

int Start(const std::string& address, int port, zdevice::AuthMode auth) {
    if (Root().empty()) return Failed("no machine root: set ZELTOR_ROOT");
    Started before;
    if (ReadStarted(address, before) && IsOurAgent(before))
        return Failed("a printer is already played at " + address + " (snmpd pid " + std::to_string(before.pid) +
                      "); run zdevice stop first");
    if (access(kAgent, X_OK) != 0) return Failed(std::string(kAgent) + " is absent: install the Debian package snmpd");
    const int asked = port;
    port = FreeUdpPort(address, asked);
    if (port == 0)
        return Failed(asked ? "UDP port " + std::to_string(asked) + " is in use at " + address
                            : "no free UDP port at " + address);
    const std::string folder = StateFolder(address);
    std::string why;
    if (!WriteText(folder + "/snmpd.conf", zdevice::AgentConfig(zdevice::kModelCommunity), why))
        return Failed("cannot write the agent's configuration: " + why);
    std::error_code ec;
    fs::remove(folder + "/snmpd.log", ec);
    const long pid = StartAgent(folder, address, port);
    if (pid <= 0) return Failed("cannot start " + std::string(kAgent));
    // Recorded at once, so that stop can end it whatever happens next.
    const std::string state =
        "pid " + std::to_string(pid) + "\nport " + std::to_string(port) + "\nconfig " + folder + "/snmpd.conf\n";
    if (!WriteText(StateFile(address), state, why)) {
        EndProcess(pid);
        return Failed("cannot record what was started: " + why);
    }
    const Started started{pid, port, folder + "/snmpd.conf"};
    bool ready = false;
    for (int i = 0; i < 50 && !ready && !Gone(pid); ++i) ready = Answers(address, port, zdevice::kModelCommunity);
    // What answered must be the agent just started, not another one on the port.
    if (ready) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ready || Gone(pid)) {
        EndProcess(pid);
        fs::remove(StateFile(address), ec);
        const std::string told = LogTail(folder);
        return Failed("snmpd did not answer on udp:" + address + ":" + std::to_string(port) +
                      (told.empty() ? "" : " (it said: " + told + ")"));
    }
    const std::string web = Root() + "/qrvx/" + address + ".txt", bdc = Root() + "/bdc/" + address + ".txt";
    if (!SendSnmpTo(port) || !WriteText(web, zdevice::WebServiceDescription(auth), why) ||
        !WriteText(bdc, zdevice::DeviceCommunicationDescription(), why) || !InstallPrinter(address, why) ||
        !StoreUnreportedOptions(address, why)) {
        EndProcess(started.pid);
        fs::remove(StateFile(address), ec);
        return Failed(why.empty() ? "cannot send the driver's SNMP queries to the agent" : why);
    }
    std::cout << "snmpd: pid " << pid << " on udp:" << address << ":" << port << " (community \""
              << zdevice::kModelCommunity << "\")\n"
              << "web service: " << web << " (authentication: " << zdevice::AuthWord(auth) << ")\n"
              << "device communication: " << bdc << "\n"
              << "printer: \"" << Narrow(PrinterName(address)) << "\" on port IP_" << address << "\n"
              << "stop it with: zdevice stop --address " << address << "\n";
    return 0;
}

int Stop(const std::string& address) {
    if (Root().empty()) return Failed("no machine root: set ZELTOR_ROOT");
    Started s;
    if (!ReadStarted(address, s)) return Failed("nothing was started at " + address);
    std::error_code ec;
    int status = 0;
    if (!IsOurAgent(s)) {
        std::cout << "snmpd: pid " << s.pid << " had already ended\n";
    } else if (EndProcess(s.pid)) {
        std::cout << "snmpd: pid " << s.pid << " ended\n";
    } else {
        std::cerr << "zdevice: snmpd pid " << s.pid << " did not end\n";
        status = 1;
    }
    StopSendingSnmpTo(s.port);
    fs::remove(Root() + "/qrvx/" + address + ".txt", ec);
    fs::remove(Root() + "/bdc/" + address + ".txt", ec);
    if (status == 0) fs::remove(StateFile(address), ec);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Bad("give a command: start or stop");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") return Usage(std::cout), 0;
    if (command != "start" && command != "stop") return Bad("unknown command " + command);
    std::string address = "127.0.0.1";
    int port = 0;
    zdevice::AuthMode auth = zdevice::AuthMode::kInterim;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") return Usage(std::cout), 0;
        if (a != "--address" && a != "--port" && a != "--auth") return Bad("unknown argument " + a);
        if (i + 1 >= argc) return Bad(a + " needs a value");
        const std::string v = argv[++i];
        if (a == "--address") {
            if (!LoopbackAddress(v))
                return Bad("--address " + v +
                           ": give a loopback address (127.x.x.x); zdevice plays a printer on this machine only");
            address = v;
        } else if (command == "stop") {
            return Bad(a + " is for start only");
        } else if (a == "--port") {
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < 1024 || n > 65535)
                return Bad("--port " + v + ": give a UDP port from 1024 to 65535");
            port = static_cast<int>(n);
        } else if (!zdevice::ParseAuth(v, auth)) {
            return Bad("--auth " + v + ": give interim, device, server or none");
        }
    }
    return command == "start" ? Start(address, port, auth) : Stop(address);
}
