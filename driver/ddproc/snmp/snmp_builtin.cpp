// The built-in SNMPv1 client: the nine entry points over the platform's Winsock. A request waits for
// its reply with select and the session's time-out, sending again up to the session's retry count.
#include <cstdlib>
#include <cstring>
#include <new>

#include "snmp_engine.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/winsock.h"

namespace {

// Each session owns a connected UDP socket, and one request at a time runs over it: the list is
// encoded, sent, and replies are decoded in the session's buffer until one carries the request's
// id. Its value then replaces that of the list's first binding. Open comes first and Close last,
// and calls on one session must not overlap, because they share the buffer and the id counter.
// Names, values and lists are released through the same allocator that the OID parser uses for its
// blocks. Failures leave their reason in the thread's last error.
constexpr DWORD kErrNoSession = 1;
constexpr DWORD kErrWrongIds = 3;
constexpr DWORD kErrCommunity = 5;
constexpr DWORD kErrMalformed = 11;
constexpr DWORD kErrVersion = 30;
constexpr DWORD kErrNoAnswer = 4102;
constexpr DWORD kErrSocket = 0xFFFFFFFFu;
constexpr int kMaxSends = 5;
constexpr int kMaxForeignReplies = 5;
constexpr int kMaxWaitMs = 10000;
constexpr WORD kAgentPort = 161;
constexpr size_t kReceiveBuffer = 4096;

struct BuiltinSnmpSession {
    SOCKET socket;
    sockaddr_in agent;
    LPCSTR community;  // the caller's text, kept alive by the caller until close
    INT timeout;
    INT retries;
    DWORD requestCounter;
    bool started;
    bool silent;  // a request went unanswered through all its sends
    BYTE buffer[kReceiveBuffer];
};

// Undoes Open from any stage, so the socket is closed before the Winsock start that it depends on
// is given back. Both calls can change the last error, which is why Open saves its code first and
// sets it again afterwards.
void FreeSession(BuiltinSnmpSession* s) {
    if (!s) return;
    if (s->socket != INVALID_SOCKET && s->socket != 0) closesocket(s->socket);
    if (s->started) WSACleanup();
    delete s;
}

bool ResolveAgent(LPCSTR agent, in_addr* out) {
    const ULONG literal = inet_addr(agent);
    if (literal != INADDR_NONE) {
        out->s_addr = literal;
        return true;
    }
    ADDRINFOA hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    ADDRINFOA* found = nullptr;
    const int rc = getaddrinfo(agent, nullptr, &hints, &found);
    if (rc != 0 || !found || !found->ai_addr) {
        if (found) freeaddrinfo(found);
        // Open reads the reason through WSAGetLastError, so the lookup's return code is put there,
        // after the list is freed. A lookup that succeeds without an address counts as host not
        // found.
        WSASetLastError(rc ? rc : WSAHOST_NOT_FOUND);
        return false;
    }
    sockaddr_in in;
    std::memcpy(&in, found->ai_addr, sizeof in);
    freeaddrinfo(found);
    *out = in.sin_addr;
    return true;
}

}  // namespace

// A request for zero bytes still gets a block, so null means only that memory is short. The block
// is zeroed, which makes a new binding start with a null name.
LPVOID WINAPI BuiltinSnmpMemAlloc(UINT nBytes) { return std::calloc(nBytes ? nBytes : 1, 1); }
void WINAPI BuiltinSnmpMemFree(LPVOID pMem) { std::free(pMem); }

void WINAPI BuiltinSnmpOidFree(AsnObjectIdentifier* pOid) {
    if (!pOid) return;
    BuiltinSnmpMemFree(pOid->ids);
    pOid->ids = nullptr;
    pOid->idLength = 0;
}

// The type tag decides which member of the value may hold a block, so it must be right before this
// runs. Strings are freed only when marked dynamic, and number types own nothing.
void WINAPI BuiltinSnmpVarBindFree(SnmpVarBind* pVb) {
    if (!pVb) return;
    BuiltinSnmpOidFree(&pVb->name);
    switch (pVb->value.asnType) {
        case ASN_OCTETSTRING:
        case ASN_NULL:
        case ASN_SEQUENCE:
        case ASN_IPADDRESS:
        case ASN_OPAQUE:
        case ASN_BITS:
            if (pVb->value.asnValue.string.dynamic) BuiltinSnmpMemFree(pVb->value.asnValue.string.stream);
            break;
        case ASN_OBJECTIDENTIFIER: BuiltinSnmpOidFree(&pVb->value.asnValue.object); break;
        default: break;
    }
    // Clearing the pointer and the dynamic flag lets the binding be freed again without harm,
    // since ASN_NULL takes the string branch above.
    std::memset(&pVb->value, 0, sizeof pVb->value);
    pVb->value.asnType = ASN_NULL;
}

// Frees what the bindings own before the array that holds them. The list structure itself stays
// with the caller.
void WINAPI BuiltinSnmpVarBindListFree(SnmpVarBindList* pVbl) {
    if (!pVbl) return;
    if (pVbl->list)
        for (UINT i = 0; i < pVbl->len; ++i) BuiltinSnmpVarBindFree(&pVbl->list[i]);
    BuiltinSnmpMemFree(pVbl->list);
    pVbl->list = nullptr;
    pVbl->len = 0;
}

LPSNMP_MGR_SESSION WINAPI BuiltinSnmpOpen(LPSTR agent, LPSTR community, INT timeout, INT retries) {
    auto* s = new (std::nothrow) BuiltinSnmpSession{};
    if (!s) {
        SetLastError(kErrNoSession);
        return nullptr;
    }
    s->socket = INVALID_SOCKET;
    if (!agent || !*agent || !community) {
        delete s;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    WSADATA data;
    const int rc = WSAStartup(MAKEWORD(1, 1), &data);
    if (rc != 0) {
        delete s;
        // WSAStartup returns its error directly; WSAGetLastError cannot be relied on when the
        // start failed.
        SetLastError(static_cast<DWORD>(rc));
        return nullptr;
    }
    s->started = true;
    // Winsock can start successfully and still report another version than the one asked for. That
    // start counts, so this path goes through FreeSession to balance it.
    if (data.wVersion != MAKEWORD(1, 1)) {
        FreeSession(s);
        SetLastError(kErrVersion);
        return nullptr;
    }
    s->socket = socket(AF_INET, SOCK_DGRAM, 0);
    in_addr address{};
    if (s->socket == INVALID_SOCKET || !ResolveAgent(agent, &address)) {
        const int err = WSAGetLastError();
        FreeSession(s);
        SetLastError(static_cast<DWORD>(err));
        return nullptr;
    }
    s->agent.sin_family = AF_INET;
    s->agent.sin_port = htons(kAgentPort);
    s->agent.sin_addr = address;
    // A connected datagram socket takes replies from the agent's address and port only.
    if (connect(s->socket, reinterpret_cast<const sockaddr*>(&s->agent), sizeof s->agent) != 0) {
        const int err = WSAGetLastError();
        FreeSession(s);
        SetLastError(static_cast<DWORD>(err));
        return nullptr;
    }
    s->community = community;
    s->timeout = timeout;
    s->retries = retries;
    s->requestCounter = 256;
    return s;
}

BOOL WINAPI BuiltinSnmpClose(LPSNMP_MGR_SESSION session) {
    FreeSession(static_cast<BuiltinSnmpSession*>(session));
    return TRUE;
}

DWORD BuiltinSnmpLastRequestId(LPSNMP_MGR_SESSION session) {
    return session ? static_cast<BuiltinSnmpSession*>(session)->requestCounter : 0;
}

INT WINAPI BuiltinSnmpRequest(LPSNMP_MGR_SESSION session, BYTE requestType, SnmpVarBindList* list,
                              AsnInteger32* errorStatus, AsnInteger32* errorIndex) {
    auto* s = static_cast<BuiltinSnmpSession*>(session);
    if (!s || !list || !list->list || list->len == 0 || !errorStatus || !errorIndex) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The id is taken once per call and kept for each resend, so a late answer to the first send
    // also satisfies the second. The counter starts at 256, which makes the first id 257, and it
    // moves on even when the call ends before sending.
    const LONG id = static_cast<LONG>(++s->requestCounter);
    // A device that let a whole request go unanswered is not waited for again in this session.
    if (s->silent) {
        SetLastError(kErrNoAnswer);
        return FALSE;
    }
    std::vector<BYTE> message;
    if (!BerEncodeMessage(message, s->community, requestType, id, list)) {
        SetLastError(kErrMalformed);
        return FALSE;
    }
    // Retries come on top of the first send: -1 gives 1 send, 2 gives 3, and 9 is cut to 5.
    const int sends = s->retries < 0 ? 1 : s->retries + 1 > kMaxSends ? kMaxSends : s->retries + 1;
    // Milliseconds for each send, not for the whole request: 0 becomes 1000 and 15000 becomes
    // 10000. With 5 sends the longest wait is therefore about 50 seconds.
    const int waitMs = s->timeout <= 0 ? 1000 : s->timeout > kMaxWaitMs ? kMaxWaitMs : s->timeout;
    // Counted over all sends of this request, so a resend does not start the count again.
    int foreign = 0;
    for (int attempt = 0; attempt < sends; ++attempt) {
        if (send(s->socket, reinterpret_cast<const char*>(message.data()), static_cast<int>(message.size()), 0) !=
            static_cast<int>(message.size())) {
            SetLastError(kErrSocket);
            return FALSE;
        }
        const DWORD start = GetTickCount();
        for (;;) {
            // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
            // is 32 ms.
            const DWORD spent = GetTickCount() - start;
            if (spent >= static_cast<DWORD>(waitMs)) break;
            const DWORD left = static_cast<DWORD>(waitMs) - spent;
            // select overwrites the set, so it is built again on each pass, with only the time
            // still left: 1500 ms becomes 1 second and 500000 microseconds.
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(s->socket, &ready);
            timeval tv{static_cast<LONG>(left / 1000), static_cast<LONG>(left % 1000 * 1000)};
            const int n = select(0, &ready, nullptr, nullptr, &tv);
            if (n < 0) {
                SetLastError(kErrSocket);
                return FALSE;
            }
            if (n == 0) break;
            const int got = recv(s->socket, reinterpret_cast<char*>(s->buffer), sizeof s->buffer, 0);
            if (got < 0) {
                const int err = WSAGetLastError();
                // Port unreachable, or a datagram larger than the buffer: no usable answer to this send.
                if (err == WSAECONNREFUSED || err == WSAECONNRESET) break;
                if (err == WSAEMSGSIZE) continue;
                SetLastError(kErrSocket);
                return FALSE;
            }
            BerReply reply;
            if (!BerDecodeReply(s->buffer, static_cast<size_t>(got), &reply)) {
                SetLastError(kErrMalformed);
                return FALSE;
            }
            // A late answer to an earlier request can still arrive on this socket. It is passed
            // over without extending the wait, and the fifth such reply ends the request.
            if (reply.requestId != id) {
                if (++foreign >= kMaxForeignReplies) {
                    SetLastError(kErrWrongIds);
                    return FALSE;
                }
                continue;
            }
            const size_t ours = std::strlen(s->community);
            const bool sameCommunity =
                reply.communityLength == ours && std::memcmp(reply.community, s->community, ours) == 0;
            // The value is stored before the binding is touched, so a malformed one leaves the
            // caller's list as it was.
            AsnAny value;
            if (!BerStoreValue(reply, &value)) {
                SetLastError(kErrMalformed);
                return FALSE;
            }
            // The first binding of the reply goes into the first binding of the list.
            SnmpVarBind& target = list->list[0];
            // The name is set aside so that VarBindFree releases only the old value; otherwise the
            // requested OID would be freed with it.
            AsnObjectName keep = target.name;
            target.name = {};
            BuiltinSnmpVarBindFree(&target);
            target.name = keep;
            target.value = value;
            *errorStatus = reply.errorStatus;
            *errorIndex = reply.errorIndex;
            // A different community does not fail the call; it shows only in the last error. TRUE
            // means that a reply was stored, so callers must still check the error status.
            if (!sameCommunity) SetLastError(kErrCommunity);
            return TRUE;
        }
    }
    // Nothing clears this flag, so only a newly opened session can reach the device again.
    s->silent = true;
    SetLastError(kErrNoAnswer);
    return FALSE;
}

BOOL WINAPI BuiltinSnmpStrToOid(LPSTR string, AsnObjectIdentifier* oid) {
    if (!oid) return FALSE;
    oid->idLength = 0;
    oid->ids = nullptr;
    if (!string) return FALSE;
    constexpr UINT kMaxComponents = 128;
    UINT ids[kMaxComponents];
    UINT count = 0;
    const char* p = string;
    if (*p == '.') ++p;
    uint64_t v = 0;
    int digits = 0;
    for (;; ++p) {
        if (*p >= '0' && *p <= '9') {
            v = v * 10 + static_cast<uint64_t>(*p - '0');
            // The digit limit stops the sum long before 64 bits overflow. 4294967295 is accepted
            // and 4294967296 is refused, as are eleven digits even when they are leading zeros.
            if (++digits > 10 || v > 0xFFFFFFFFu) return FALSE;
            continue;
        }
        if (*p != '.' && *p != 0) return FALSE;
        if (count == kMaxComponents) return FALSE;
        // The closing zero byte also ends a component, so "1.3." yields 1, 3, 0 and "1..3" yields
        // 1, 0, 3.
        ids[count++] = static_cast<UINT>(v);  // an empty component is 0
        v = 0;
        digits = 0;
        if (*p == 0) break;
    }
    // BER packs the first two components into one number, 40 times the first plus the second (1.3
    // becomes 43), which is why both are bounded here. Empty text gives a single component and
    // fails the count.
    if (count < 2 || ids[0] >= 3 || ids[1] >= 40) return FALSE;
    auto* block = static_cast<UINT*>(BuiltinSnmpMemAlloc(count * sizeof(UINT)));
    if (!block) return FALSE;
    std::memcpy(block, ids, count * sizeof(UINT));
    oid->ids = block;
    oid->idLength = count;
    return TRUE;
}
