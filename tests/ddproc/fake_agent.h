// A scripted SNMP agent on loopback for the client tests: it answers each GET it receives with the
// datagrams its script returns, and the platform's port setting sends the client's port 161 to it.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "win/types.h"

namespace ddt {

using Bytes = std::vector<BYTE>;

struct Request {
    std::string community;
    LONG id = 0;
    std::vector<UINT> oid;  // of the first binding
};
// One GetResponse with the first binding's value of that tag and content.
Bytes Response(const std::string& community, LONG id, LONG status, LONG index, const std::vector<UINT>& oid, BYTE tag,
               const Bytes& content);
Bytes IntegerContent(LONG v);
Bytes OidContent(const std::vector<UINT>& ids);

// Values by dotted OID text (no leading dot); what is not there is answered with noSuchName.
struct MibValue {
    BYTE tag;
    Bytes content;
};
using MibMap = std::map<std::string, MibValue>;
MibValue Int(LONG v);
MibValue Text(const std::string& s);
MibValue ObjectId(const std::string& dotted);
std::string DottedOid(const std::vector<UINT>& ids);

// A UDP port of loopback that was free a moment ago.
USHORT FreeUdpPort();

class FakeAgent {
public:
    using Script = std::function<std::vector<Bytes>(const Request&, int number)>;
    explicit FakeAgent(Script script);
    // An agent that answers GETs from the map (with the community of the request).
    explicit FakeAgent(const MibMap& values);
    ~FakeAgent();
    // Sets HKLM\SOFTWARE\ZeltorPlatform\UdpPorts "161" to this agent's port (in the current root).
    void Redirect161() const;
    int requests() const { return requests_.load(); }
    USHORT port() const { return port_; }

private:
    void Run();
    Script script_;
    UINT_PTR socket_ = 0;
    USHORT port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace ddt
