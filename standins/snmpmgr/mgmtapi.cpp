// Stand-in of the system's SNMP manager library. An agent is a text file of the machine root,
// <ZELTOR_ROOT>/snmp/<agent>.txt, one object a line: "<dotted OID> int <decimal>", "<dotted OID> str
// <text to the end of the line>" or "<dotted OID> oid <dotted OID>". A GET of an object the file lacks
// answers noSuchName; an agent without a file does not answer (the request fails). The line "community
// <name>" makes every other community answer as a wrong one would: not at all. Blocks come from the C
// heap, as the utility stand-in's frees expect.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "win/snmp.h"

#define SNMP_API extern "C" __attribute__((visibility("default")))

namespace {

struct Session {
    std::string agent, community;
};

bool ParseOid(const char* text, AsnObjectIdentifier* oid) {
    if (!text || !oid) return false;
    if (*text == '.') ++text;
    UINT ids[128];
    UINT n = 0;
    while (*text) {
        if (*text < '0' || *text > '9' || n == 128) return false;
        unsigned long long v = 0;
        while (*text >= '0' && *text <= '9') {
            v = v * 10 + static_cast<unsigned>(*text++ - '0');
            if (v > 0xFFFFFFFFull) return false;
        }
        ids[n++] = static_cast<UINT>(v);
        if (*text == '.')
            ++text;
        else if (*text)
            return false;
    }
    if (n < 2) return false;
    oid->ids = static_cast<UINT*>(std::calloc(n, sizeof(UINT)));
    if (!oid->ids) return false;
    std::memcpy(oid->ids, ids, n * sizeof(UINT));
    oid->idLength = n;
    return true;
}

std::string OidText(const AsnObjectIdentifier& oid) {
    std::string out;
    for (UINT i = 0; i < oid.idLength && oid.ids; ++i) out += (i ? "." : "") + std::to_string(oid.ids[i]);
    return out;
}

std::string AgentFile(const std::string& agent) {
    const char* root = std::getenv("ZELTOR_ROOT");
    if (!root || agent.empty() || agent.find('/') != std::string::npos || agent.find("..") != std::string::npos)
        return {};
    return std::string(root) + "/snmp/" + agent + ".txt";
}

// The value of one object into a binding: 1 found, 0 not in the file.
int Answer(std::ifstream& in, const std::string& oid, AsnAny* value) {
    in.clear();
    in.seekg(0);
    for (std::string line; std::getline(in, line);) {
        const size_t a = line.find(' ');
        if (a == std::string::npos || line.compare(0, a, oid) != 0 || a != oid.size()) continue;
        const size_t b = line.find(' ', a + 1);
        if (b == std::string::npos) continue;
        const std::string kind = line.substr(a + 1, b - a - 1), text = line.substr(b + 1);
        if (kind == "int") {
            value->asnType = ASN_INTEGER;
            value->asnValue.number = std::atoi(text.c_str());
        } else if (kind == "str") {
            BYTE* bytes = static_cast<BYTE*>(std::calloc(1, text.size() + 1));
            if (!bytes) return 0;
            std::memcpy(bytes, text.data(), text.size());
            value->asnValue.string = {bytes, static_cast<UINT>(text.size()), TRUE};
            value->asnType = ASN_OCTETSTRING;
        } else if (kind == "oid") {
            AsnObjectIdentifier o{};
            if (!ParseOid(text.c_str(), &o)) return 0;
            value->asnValue.object = o;
            value->asnType = ASN_OBJECTIDENTIFIER;
        } else {
            continue;
        }
        return 1;
    }
    return 0;
}

}  // namespace

SNMP_API LPSNMP_MGR_SESSION WINAPI SnmpMgrOpen(LPSTR agent, LPSTR community, INT timeout, INT retries) {
    if (!agent || !community) return nullptr;
    return new Session{agent, community};
}

SNMP_API BOOL WINAPI SnmpMgrClose(LPSNMP_MGR_SESSION session) {
    delete static_cast<Session*>(session);
    return TRUE;
}

// The incomplete build keeps the entry point to itself.
#ifdef MGMTAPI_INCOMPLETE
#define REQUEST_API extern "C" __attribute__((visibility("hidden")))
#else
#define REQUEST_API SNMP_API
#endif
REQUEST_API INT WINAPI SnmpMgrRequest(LPSNMP_MGR_SESSION session, BYTE requestType, SnmpVarBindList* list,
                                      AsnInteger32* errorStatus, AsnInteger32* errorIndex) {
    auto* s = static_cast<Session*>(session);
    if (!s || !list || !errorStatus || !errorIndex || requestType != SNMP_PDU_GET) return FALSE;
    const std::string path = AgentFile(s->agent);
    std::ifstream in(path);
    if (path.empty() || !in) return FALSE;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("community ", 0) == 0 && line.substr(10) != s->community) return FALSE;
    *errorStatus = SNMP_ERRORSTATUS_NOERROR;
    *errorIndex = 0;
    for (UINT i = 0; i < list->len; ++i) {
        SnmpVarBind& vb = list->list[i];
        AsnAny value{};
        if (!Answer(in, OidText(vb.name), &value)) {
            *errorStatus = SNMP_ERRORSTATUS_NOSUCHNAME;
            *errorIndex = static_cast<AsnInteger32>(i + 1);
            continue;
        }
        vb.value = value;
    }
    return TRUE;
}

SNMP_API BOOL WINAPI SnmpMgrStrToOid(LPSTR string, AsnObjectIdentifier* oid) {
    return ParseOid(string, oid) ? TRUE : FALSE;
}
