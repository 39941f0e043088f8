// Debian's SNMP agent (net-snmp snmpd) on loopback with a configuration of the test's own, on a free
// port that the platform's port setting puts in place of 161. Absent when /usr/sbin/snmpd is missing.
#pragma once
#include <string>
#include <sys/types.h>

#include "simulated_printer.h"
#include "win/types.h"

namespace ddt {

class SnmpdPeer {
public:
    // `config` holds the agent's lines (communities, override lines); the peer adds its own set-up.
    explicit SnmpdPeer(const std::string& config);
    ~SnmpdPeer();
    SnmpdPeer(const SnmpdPeer&) = delete;
    SnmpdPeer& operator=(const SnmpdPeer&) = delete;
    bool running() const { return pid_ > 0 && ready_; }
    const std::string& why() const { return why_; }
    USHORT port() const { return port_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
    USHORT port_ = 0;
    std::string why_;
};

}  // namespace ddt
