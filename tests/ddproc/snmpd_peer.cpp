/*
 * Starts snmpd on a free loopback port, enters that port in the registry in place of 161, and
 * polls with the client's own GET until it answers or ten seconds pass. The port entry must come
 * before the first poll, because sessions are opened by address alone. Early exits leave their
 * reason in why_, and the destructor stops a process that was started.
 */
#include "snmpd_peer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fake_agent.h"
#include "run_program.h"
#include "snmp/snmp_engine.h"
#include "test_root.h"
#include "win/registry.h"

namespace ddt {

SnmpdPeer::SnmpdPeer(const std::string& config) {
    const std::string agent = "/usr/sbin/snmpd";
    if (!std::filesystem::exists(agent)) {
        why_ = agent + " is absent (Debian package snmpd)";
        return;
    }
    const std::string dir = zt::ScratchDir("snmpd");
    std::ofstream(dir + "/snmpd.conf") << config;
    setenv("SNMP_PERSISTENT_DIR", (dir + "/persist").c_str(), 1);
    setenv("MIBS", "", 1);
    port_ = FreeUdpPort();
    pid_ = zt::StartProgram({agent, "-f", "-C", "-c", dir + "/snmpd.conf", "-Lf", dir + "/snmpd.log", "-p",
                             dir + "/snmpd.pid", "udp:127.0.0.1:" + std::to_string(port_)});
    if (pid_ <= 0) {
        why_ = "snmpd did not start";
        return;
    }
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZeltorPlatform\\UdpPorts", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    // Widened from USHORT because a REG_DWORD value is four bytes long.
    const DWORD port = port_;
    RegSetValueExW(key, u"161", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), sizeof port);
    RegCloseKey(key);
    // Ready once it answers a GET (whatever the community).
    BindSnmpFunctions();
    // The community is the word between character 12 and the next space, so the configuration must
    // open with an eleven-letter keyword and a space: "rocommunity office default" gives "office".
    // A text shorter than 12 characters throws.
    std::string community = config.substr(12, config.find(' ', 12) - 12);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready_ && std::chrono::steady_clock::now() < deadline) {
        LPSNMP_MGR_SESSION s = SnmpTable().Open(const_cast<LPSTR>("127.0.0.1"), community.data(), 100, 0);
        SnmpVarBindList list{};
        if (s && AllocOneBindingList(&list) && SetVarBindOid(&list.list[0], ".1.3.6.1.2.1.1.2.0")) {
            AsnInteger32 st, ix;
            ready_ = SnmpTable().Request(s, SNMP_PDU_GET, &list, &st, &ix) != FALSE;
        }
        if (list.list) SnmpTable().VarBindListFree(&list);
        if (s) SnmpTable().Close(s);
        if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ready_) why_ = "snmpd did not answer on port " + std::to_string(port_);
}

SnmpdPeer::~SnmpdPeer() {
    // pid_ stays -1 when nothing was started, and kill with -1 would signal every process it may
    // reach.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        zt::WaitProgram(pid_);
    }
}

}  // namespace ddt
