/*
 * Answers SNMP GET requests on loopback from a thread of its own. Run waits for a datagram,
 * ParseRequest takes out the community, request id and first OID, and the script turns them into
 * datagrams that go back to the sender. The map constructor is a ready-made script that looks up
 * the dotted OID and encodes the answer with Response. The content helpers give bare value bytes,
 * to which Response adds the tag and length.
 */
#include "fake_agent.h"

#include <cstring>

#include "snmp/snmp_engine.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/winsock.h"

namespace ddt {

Bytes IntegerContent(LONG v) {
    BerItem seq;
    BerEncodeTlv(seq, 0x30, 0, nullptr);
    BerAppendInteger(seq, v);
    // Skips two headers of two bytes, the sequence's and the integer's: 5 is encoded as 30 03 02
    // 01 05, which leaves 05.
    return Bytes(seq.bytes.begin() + 4, seq.bytes.end());
}

Bytes OidContent(const std::vector<UINT>& ids) {
    BerItem item;
    BerEncodeOid(item, ids.data(), static_cast<UINT>(ids.size()));
    size_t length = 0, used = 0;
    const BYTE* content = nullptr;
    // The OID is encoded whole and decoded again to find where its content starts, so the header
    // size need not be assumed.
    BerDecodeTlv(item.bytes.data(), item.bytes.size(), nullptr, &length, &content, &used);
    return Bytes(content, content + length);
}

// Nested parts are built from the inside out, so a part is complete before it is appended to its
// parent: binding, list, PDU, message.
Bytes Response(const std::string& community, LONG id, LONG status, LONG index, const std::vector<UINT>& oid, BYTE tag,
               const Bytes& content) {
    BerItem name, value, vb, list, pdu, text, message;
    BerEncodeOid(name, oid.data(), static_cast<UINT>(oid.size()));
    BerEncodeTlv(value, tag, content.size(), content.data());
    BerEncodeTlv(vb, 0x30, 0, nullptr);
    BerAppend(vb, name);
    BerAppend(vb, value);
    BerEncodeTlv(list, 0x30, 0, nullptr);
    BerAppend(list, vb);
    BerEncodeTlv(pdu, 0xA2, 0, nullptr);
    BerAppendInteger(pdu, id);
    BerAppendInteger(pdu, status);
    BerAppendInteger(pdu, index);
    BerAppend(pdu, list);
    BerEncodeTlv(message, 0x30, 0, nullptr);
    // Version 0 stands for SNMPv1.
    BerAppendInteger(message, 0);
    BerEncodeTlv(text, 0x04, community.size(), reinterpret_cast<const BYTE*>(community.data()));
    BerAppend(message, text);
    BerAppend(message, pdu);
    return message.bytes;
}

namespace {

// Reads one element if it has the wanted tag. With into set, at and end narrow to its content, so
// whatever follows the element is out of reach; otherwise at moves past it. On failure both stay
// as they were.
bool Enter(const BYTE*& at, const BYTE*& end, BYTE want, bool into, const BYTE** c = nullptr, size_t* n = nullptr) {
    BYTE tag;
    size_t length, used;
    const BYTE* content;
    if (!BerDecodeTlv(at, static_cast<size_t>(end - at), &tag, &length, &content, &used) || tag != want) return false;
    if (c) *c = content;
    if (n) *n = length;
    if (into) {
        at = content;
        end = content + length;
    } else {
        at += used;
    }
    return true;
}

bool ParseRequest(const BYTE* data, size_t size, Request& r) {
    const BYTE* at = data;
    const BYTE* end = data + size;
    const BYTE* c;
    size_t n;
    if (!Enter(at, end, 0x30, true) || !Enter(at, end, 0x02, false) || !Enter(at, end, 0x04, false, &c, &n))
        return false;
    r.community.assign(reinterpret_cast<const char*>(c), n);
    if (!Enter(at, end, 0xA0, true) || !Enter(at, end, 0x02, false, &c, &n)) return false;
    r.id = BerDecodeInteger(c, n);
    // Steps over error status and error index, enters the binding list and its first binding, and
    // reads the name there. Later bindings are not looked at.
    if (!Enter(at, end, 0x02, false) || !Enter(at, end, 0x02, false) || !Enter(at, end, 0x30, true) ||
        !Enter(at, end, 0x30, true) || !Enter(at, end, 0x06, false, &c, &n))
        return false;
    AsnObjectIdentifier oid{};
    if (!BerDecodeOid(&oid, c, n)) return false;
    // The ids are copied out before the decoded OID is freed.
    r.oid.assign(oid.ids, oid.ids + oid.idLength);
    BuiltinSnmpOidFree(&oid);
    return true;
}

}  // namespace

MibValue Int(LONG v) { return {ASN_INTEGER, IntegerContent(v)}; }
MibValue Text(const std::string& s) { return {ASN_OCTETSTRING, Bytes(s.begin(), s.end())}; }
MibValue ObjectId(const std::string& dotted) {
    std::vector<UINT> ids;
    size_t at = 0;
    while (at <= dotted.size()) {
        const size_t dot = dotted.find('.', at);
        // For the last part dot is npos and the substring runs to the end, so "1.3.6" gives 1, 3,
        // 6. An empty part, as in empty text, makes stoul throw.
        ids.push_back(static_cast<UINT>(std::stoul(dotted.substr(at, dot - at))));
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    return {ASN_OBJECTIDENTIFIER, OidContent(ids)};
}
std::string DottedOid(const std::vector<UINT>& ids) {
    std::string out;
    for (UINT v : ids) out += (out.empty() ? "" : ".") + std::to_string(v);
    return out;
}

USHORT FreeUdpPort() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = inet_addr("127.0.0.1");
    // The port is still zero, so the system picks one, and getsockname reads it back. Once the
    // socket is closed another program may take it.
    bind(s, reinterpret_cast<const sockaddr*>(&me), sizeof me);
    int len = sizeof me;
    getsockname(s, reinterpret_cast<sockaddr*>(&me), &len);
    closesocket(s);
    WSACleanup();
    return ntohs(me.sin_port);
}

FakeAgent::FakeAgent(const MibMap& values)
    : FakeAgent([values](const Request& r, int) {
          const auto it = values.find(DottedOid(r.oid));
          // Error status 2 is noSuchName, and index 1 points at the first binding. The map is
          // captured by value, so the caller's may go away.
          if (it == values.end()) return std::vector<Bytes>{Response(r.community, r.id, 2, 1, r.oid, ASN_NULL, {})};
          return std::vector<Bytes>{Response(r.community, r.id, 0, 0, r.oid, it->second.tag, it->second.content)};
      }) {}

FakeAgent::FakeAgent(Script script) : script_(std::move(script)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(socket_, reinterpret_cast<const sockaddr*>(&me), sizeof me);
    int len = sizeof me;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&me), &len);
    port_ = ntohs(me.sin_port);
    // Started last, because Run uses the socket and the script at once.
    thread_ = std::thread([this] { Run(); });
}

FakeAgent::~FakeAgent() {
    stop_ = true;
    // The thread is joined before the socket is closed, so Run never waits on a closed one.
    thread_.join();
    closesocket(socket_);
    WSACleanup();
}

void FakeAgent::Redirect161() const {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZeltorPlatform\\UdpPorts", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    // Widened to a DWORD because a REG_DWORD value needs four bytes and port_ has two.
    const DWORD port = port_;
    RegSetValueExW(key, u"161", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), sizeof port);
    RegCloseKey(key);
}

void FakeAgent::Run() {
    BYTE buffer[4096];
    while (!stop_) {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(socket_, &ready);
        // Waits at most 20 milliseconds, so a stop request is noticed soon even when nothing
        // arrives.
        timeval tv{0, 20000};
        if (select(0, &ready, nullptr, nullptr, &tv) <= 0) continue;
        sockaddr_in from{};
        int fromLen = sizeof from;
        const int n = recvfrom(socket_, reinterpret_cast<char*>(buffer), sizeof buffer, 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n <= 0) continue;
        Request r;
        if (!ParseRequest(buffer, static_cast<size_t>(n), r)) continue;
        // Counts parsed requests from 1; a datagram that does not parse gets no number and no
        // answer.
        const int number = ++requests_;
        // The script runs on this thread. It may return no datagrams, which leaves the client
        // waiting, or several, which are sent in order.
        for (const Bytes& d : script_(r, number))
            sendto(socket_, reinterpret_cast<const char*>(d.data()), static_cast<int>(d.size()), 0,
                   reinterpret_cast<const sockaddr*>(&from), fromLen);
    }
}

}  // namespace ddt
