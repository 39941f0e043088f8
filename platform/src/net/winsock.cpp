// Windows Sockets 1.1 for UDP clients over the host's sockets (host_sockets.cpp). A SOCKET is the host
// descriptor; only descriptors made here are accepted. The error code of a call is the thread's last
// error, as on Windows.
#include "win/winsock.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "host_sockets.h"
#include "win/errors.h"
#include "win/registry.h"

namespace {

// Checks Winsock calls, passes them to the host functions and turns negative results into the
// thread's last error through Fail. This counter tracks WSAStartup against WSACleanup; socket and
// select refuse to work while it is zero. A map guarded by g_lock holds the descriptors made by
// socket, and Known tests against it before a descriptor is used. The map also remembers a
// redirected target port: connect and sendto may send to another port found in the registry, and
// recvfrom then reports the port the caller asked for.
std::atomic<int> g_started{0};
std::mutex g_lock;
struct SocketState {
    uint16_t redirectedTo = 0;  // the port the asked one was sent to instead
    uint16_t asked = 0;
};
// Callers must hold g_lock while they use the returned map.
std::map<int, SocketState>& Sockets() {
    static std::map<int, SocketState> sockets;
    return sockets;
}

// Accepts either sign, so host results such as -10035 and constants such as WSAEINVAL can both be
// passed as they are.
int Fail(long code) {
    SetLastError(static_cast<DWORD>(code < 0 ? -code : code));
    return SOCKET_ERROR;
}

bool Known(SOCKET s) {
    // The upper bound ensures that the cast to int below keeps the value; without it a large
    // SOCKET could be cut down to a known descriptor.
    if (s == INVALID_SOCKET || s > 0x7FFFFFFF) return false;
    std::lock_guard<std::mutex> hold(g_lock);
    return Sockets().count(static_cast<int>(s)) != 0;
}

// The port a test has put in place of this one, or the port itself.
uint16_t RedirectedPort(uint16_t port) {
    HKEY key = nullptr;
    // Without the key, which is the normal case, ports stay as they are. It is read afresh on each
    // call, so a change takes effect with the next connect or sendto.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZeltorPlatform\\UdpPorts", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return port;
    const std::string digits = std::to_string(port);
    WCHAR name[8] = {};
    // A port has at most five digits, so the name fits and the zeroed array supplies the
    // terminator.
    for (size_t i = 0; i < digits.size() && i < 7; ++i) name[i] = static_cast<WCHAR>(digits[i]);
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // Only a DWORD from 1 to 65535 counts as a port; with anything else the original port is used.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != 4 || value == 0 || value > 0xFFFF) return port;
    return static_cast<uint16_t>(value);
}

// Writes the outputs only when it returns true. The port is handed on in host order, the address
// stays in network order.
bool ReadTarget(const sockaddr* name, int namelen, uint32_t& addr, uint16_t& port) {
    if (!name || namelen < static_cast<int>(sizeof(sockaddr_in))) return false;
    sockaddr_in in;
    // Copied rather than cast, so the caller's buffer need not be aligned for sockaddr_in.
    std::memcpy(&in, name, sizeof in);
    if (in.sin_family != AF_INET) return false;
    addr = in.sin_addr.s_addr;
    port = ntohs(in.sin_port);
    return true;
}

// Returns the port to send to and stores the pair for ReportedPort. If 5000 is redirected to 6000,
// the entry becomes {6000, 5000}. Each socket has one entry, so a later redirect replaces it. The
// registry is read before the lock is taken, which keeps g_lock from being held across those
// calls.
uint16_t NoteRedirect(SOCKET s, uint16_t asked) {
    const uint16_t real = RedirectedPort(asked);
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Sockets().find(static_cast<int>(s));
    if (it != Sockets().end() && real != asked) it->second = {real, asked};
    return real;
}

uint16_t ReportedPort(SOCKET s, uint16_t from) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Sockets().find(static_cast<int>(s));
    // Undoes the redirect for replies: with {6000, 5000} stored, a datagram from port 6000 is
    // reported as coming from 5000, which is what a client comparing the sender with its target
    // expects. Zero means that no redirect was noted.
    if (it != Sockets().end() && it->second.redirectedTo && it->second.redirectedTo == from) return it->second.asked;
    return from;
}

}  // namespace

WINPLAT_API int WINAPI __WSAFDIsSet(SOCKET s, fd_set* set) {
    if (!set) return 0;
    // The count comes from the caller's structure, so it is limited to the array's size before the
    // loop.
    const UINT n = set->fd_count < FD_SETSIZE ? set->fd_count : FD_SETSIZE;
    for (UINT i = 0; i < n; ++i)
        if (set->fd_array[i] == s) return 1;
    return 0;
}

// Returns its error code directly instead of through the last error, as Winsock specifies for this
// call.
WINPLAT_API int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
    if (!lpWSAData) return WSAEFAULT;
    const BYTE major = LOBYTE(wVersionRequested), minor = static_cast<BYTE>(wVersionRequested >> 8);
    std::memset(lpWSAData, 0, sizeof *lpWSAData);
    lpWSAData->wHighVersion = MAKEWORD(2, 2);
    // Versions below 1.1 are refused. From there up to 2.2 the caller gets the version it asked
    // for, and anything higher is answered with 2.2: a request for 1.1 gives 1.1, one for 3.0
    // gives 2.2.
    if (major < 1 || (major == 1 && minor < 1)) {
        lpWSAData->wVersion = MAKEWORD(2, 2);
        return WSAVERNOTSUPPORTED;
    }
    lpWSAData->wVersion = major > 2 || (major == 2 && minor > 2) ? MAKEWORD(2, 2) : wVersionRequested;
    std::strcpy(lpWSAData->szDescription, "ZELTOR platform sockets");
    std::strcpy(lpWSAData->szSystemStatus, "Running");
    lpWSAData->iMaxUdpDg = 65467;
    ++g_started;
    return 0;
}

WINPLAT_API int WINAPI WSACleanup(void) {
    int n = g_started.load();
    // Decrements only while the count is above zero, so surplus calls cannot make it negative. A
    // failed exchange reloads n, so the loop tests the current value again; n is still positive
    // afterwards only if this call did the decrement.
    while (n > 0 && !g_started.compare_exchange_weak(n, n - 1)) {}
    if (n <= 0) return Fail(WSANOTINITIALISED);
    return 0;
}

WINPLAT_API int WINAPI WSAGetLastError(void) { return static_cast<int>(GetLastError()); }
WINPLAT_API void WINAPI WSASetLastError(int iError) { SetLastError(static_cast<DWORD>(iError)); }

WINPLAT_API SOCKET WINAPI socket(int af, int type, int protocol) {
    // Fail returns SOCKET_ERROR as an int; the comma drops that and returns INVALID_SOCKET, the
    // failure value for this call.
    if (g_started.load() <= 0) return Fail(WSANOTINITIALISED), INVALID_SOCKET;
    if (af != AF_INET) return Fail(WSAEAFNOSUPPORT), INVALID_SOCKET;
    if (type != SOCK_DGRAM || (protocol != 0 && protocol != IPPROTO_UDP)) return Fail(WSAEINVAL), INVALID_SOCKET;
    const long fd = plat::net::HostUdpSocket();
    if (fd < 0) return Fail(fd), INVALID_SOCKET;
    std::lock_guard<std::mutex> hold(g_lock);
    Sockets()[static_cast<int>(fd)] = {};
    return static_cast<SOCKET>(fd);
}

WINPLAT_API int WINAPI closesocket(SOCKET s) {
    if (!Known(s)) return Fail(WSAENOTSOCK);
    {
        // The entry must go before the descriptor is closed. Once closed, its number can be given
        // to a socket opened on another thread, and a late erase would remove that new socket's
        // entry.
        std::lock_guard<std::mutex> hold(g_lock);
        Sockets().erase(static_cast<int>(s));
    }
    const long rc = plat::net::HostClose(static_cast<int>(s));
    return rc < 0 ? Fail(rc) : 0;
}

WINPLAT_API int WINAPI bind(SOCKET s, const sockaddr* name, int namelen) {
    if (!Known(s)) return Fail(WSAENOTSOCK);
    uint32_t addr;
    uint16_t port;
    if (!ReadTarget(name, namelen, addr, port)) return Fail(WSAEFAULT);
    // The port is used as given; redirection applies to targets, not to the local port.
    const long rc = plat::net::HostBind(static_cast<int>(s), addr, port);
    return rc < 0 ? Fail(rc) : 0;
}

WINPLAT_API int WINAPI connect(SOCKET s, const sockaddr* name, int namelen) {
    if (!Known(s)) return Fail(WSAENOTSOCK);
    uint32_t addr;
    uint16_t port;
    if (!ReadTarget(name, namelen, addr, port)) return Fail(WSAEFAULT);
    const long rc = plat::net::HostConnect(static_cast<int>(s), addr, NoteRedirect(s, port));
    return rc < 0 ? Fail(rc) : 0;
}

WINPLAT_API int WINAPI send(SOCKET s, const char* buf, int len, int flags) {
    if (!Known(s)) return Fail(WSAENOTSOCK);
    if (!buf || len < 0) return Fail(WSAEFAULT);
    const long rc = plat::net::HostSend(static_cast<int>(s), buf, static_cast<size_t>(len));
    return rc < 0 ? Fail(rc) : static_cast<int>(rc);
}

WINPLAT_API int WINAPI sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
    if (!Known(s)) return Fail(WSAENOTSOCK);
    if (!buf || len < 0) return Fail(WSAEFAULT);
    // Without a target the datagram goes to the peer set by connect.
    if (!to) return send(s, buf, len, flags);
    uint32_t addr;
    uint16_t port;
    if (!ReadTarget(to, tolen, addr, port)) return Fail(WSAEFAULT);
    const long rc =
        plat::net::HostSendTo(static_cast<int>(s), buf, static_cast<size_t>(len), addr, NoteRedirect(s, port));
    return rc < 0 ? Fail(rc) : static_cast<int>(rc);
}

WINPLAT_API int WINAPI recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
    if (!Known(s)) return Fail(WSAENOTSOCK);
    if (!buf || len < 0) return Fail(WSAEFAULT);
    // Checked before receiving, because a datagram taken from the queue could not be put back if
    // the address then had no room.
    if (from && (!fromlen || *fromlen < static_cast<int>(sizeof(sockaddr_in)))) return Fail(WSAEFAULT);
    uint32_t addr = 0;
    uint16_t port = 0;
    // Address and port are fetched even when from is null, which lets recv share this path.
    const long rc = plat::net::HostRecvFrom(static_cast<int>(s), buf, static_cast<size_t>(len), &addr, &port);
    if (rc < 0) return Fail(rc);
    if (from) {
        sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = addr;
        in.sin_port = htons(ReportedPort(s, port));
        std::memcpy(from, &in, sizeof in);
        *fromlen = sizeof in;
    }
    return static_cast<int>(rc);
}

WINPLAT_API int WINAPI recv(SOCKET s, char* buf, int len, int flags) {
    return recvfrom(s, buf, len, flags, nullptr, nullptr);
}

WINPLAT_API int WINAPI select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout) {
    if (g_started.load() <= 0) return Fail(WSANOTINITIALISED);
    // Only reading is watched, so the other two sets come back empty and the result counts
    // readable sockets alone.
    if (writefds) writefds->fd_count = 0;
    if (exceptfds) exceptfds->fd_count = 0;
    if (!readfds || readfds->fd_count == 0 || readfds->fd_count > FD_SETSIZE) return Fail(WSAEINVAL);
    std::vector<int> fds;
    for (UINT i = 0; i < readfds->fd_count; ++i) {
        // One unknown socket fails the whole call before any waiting, with the read set unchanged.
        if (!Known(readfds->fd_array[i])) return Fail(WSAENOTSOCK);
        fds.push_back(static_cast<int>(readfds->fd_array[i]));
    }
    int ms = 60000;
    if (timeout) {
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0) return Fail(WSAEINVAL);
        // Computed in 64 bits so that a large tv_sec cannot overflow before the cap. 1 s and
        // 500000 us give 1500 ms; less than 1000 us rounds down to 0, a poll without waiting.
        // Waits are limited to 60000 ms, which is also the value without a timeout.
        const long long total = static_cast<long long>(timeout->tv_sec) * 1000 + timeout->tv_usec / 1000;
        ms = total > 60000 ? 60000 : static_cast<int>(total);
    }
    std::vector<bool> ready;
    const long n = plat::net::HostWaitReadable(fds, ms, ready);
    if (n < 0) return Fail(n);
    UINT out = 0;
    // The ready sockets are moved to the front of the caller's set. This may overwrite the array
    // in place because fds is a separate copy. If the first and third of three are ready, they
    // fill slots 0 and 1 and the count becomes 2.
    for (size_t i = 0; i < fds.size(); ++i)
        if (ready[i]) readfds->fd_array[out++] = static_cast<SOCKET>(fds[i]);
    readfds->fd_count = out;
    return static_cast<int>(out);
}

WINPLAT_API int WINAPI ioctlsocket(SOCKET s, LONG cmd, ULONG* argp) {
    if (!Known(s)) return Fail(WSAENOTSOCK);
    if (!argp) return Fail(WSAEFAULT);
    if (cmd != FIONREAD) return Fail(WSAEINVAL);
    const long n = plat::net::HostBytesWaiting(static_cast<int>(s));
    if (n < 0) return Fail(n);
    *argp = static_cast<ULONG>(n);
    return 0;
}

WINPLAT_API int WINAPI getsockname(SOCKET s, sockaddr* name, int* namelen) {
    if (!Known(s)) return Fail(WSAENOTSOCK);
    if (!name || !namelen || *namelen < static_cast<int>(sizeof(sockaddr_in))) return Fail(WSAEFAULT);
    uint32_t addr = 0;
    uint16_t port = 0;
    const long rc = plat::net::HostSockName(static_cast<int>(s), &addr, &port);
    if (rc < 0) return Fail(rc);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = addr;
    in.sin_port = htons(port);
    std::memcpy(name, &in, sizeof in);
    *namelen = sizeof in;
    return 0;
}

// Accepts exactly four decimal parts of one to three digits and nothing after them, so short forms
// such as "127.1" are refused. Leading zeros do not mean octal: "010" is 10.
WINPLAT_API ULONG WINAPI inet_addr(const char* cp) {
    if (!cp) return INADDR_NONE;
    ULONG parts[4] = {};
    int count = 0;
    const char* p = cp;
    while (true) {
        // Each part must begin with a digit, which rejects an empty string, "1..2" and a trailing
        // dot after fewer than four parts.
        if (*p < '0' || *p > '9') return INADDR_NONE;
        unsigned long v = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + static_cast<unsigned long>(*p - '0');
            // Checked on every digit, so v cannot grow far enough to overflow, however long the
            // text is.
            if (++digits > 3 || v > 255) return INADDR_NONE;
            ++p;
        }
        parts[count++] = static_cast<ULONG>(v);
        if (*p == 0) break;
        // With four parts stored, a further dot is an error; this also keeps the index within the
        // array.
        if (*p != '.' || count == 4) return INADDR_NONE;
        ++p;
    }
    if (count != 4) return INADDR_NONE;
    const ULONG host = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
    return htonl(host);
}

WINPLAT_API int WINAPI getaddrinfo(PCSTR pNodeName, PCSTR pServiceName, const ADDRINFOA* pHints, PADDRINFOA* ppResult) {
    if (!ppResult) return WSAEFAULT;
    *ppResult = nullptr;
    if (!pNodeName || !*pNodeName) return WSAHOST_NOT_FOUND;
    if (pHints && pHints->ai_family != AF_UNSPEC && pHints->ai_family != AF_INET) return WSAEAFNOSUPPORT;
    unsigned long port = 0;
    // Services must be numeric; a name such as "http" gives WSATYPE_NOT_FOUND. The range is tested
    // after each digit, so port cannot overflow.
    if (pServiceName && *pServiceName) {
        for (const char* p = pServiceName; *p; ++p) {
            if (*p < '0' || *p > '9') return WSATYPE_NOT_FOUND;
            port = port * 10 + static_cast<unsigned long>(*p - '0');
            if (port > 0xFFFF) return WSAEINVAL;
        }
    }
    std::vector<uint32_t> addrs;
    const ULONG literal = inet_addr(pNodeName);
    if (literal != INADDR_NONE) {
        addrs.push_back(literal);
    } else {
        const long rc = plat::net::HostResolve(pNodeName, addrs);
        if (rc < 0) {
            SetLastError(static_cast<DWORD>(-rc));
            return static_cast<int>(-rc);
        }
    }
    ADDRINFOA* head = nullptr;
    // tail points to the link to be filled next, at first head itself, so nodes are appended in
    // the resolver's order without a special case for the first.
    ADDRINFOA** tail = &head;
    for (uint32_t a : addrs) {
        auto* node = new (std::nothrow) ADDRINFOA{};
        auto* in = new (std::nothrow) sockaddr_in{};
        // Either allocation may have failed, and deleting null does nothing. The nodes linked so
        // far already form a proper list because each starts with a null ai_next, so freeaddrinfo
        // can release them.
        if (!node || !in) {
            delete node;
            delete in;
            freeaddrinfo(head);
            return WSA_NOT_ENOUGH_MEMORY;
        }
        in->sin_family = AF_INET;
        in->sin_addr.s_addr = a;
        in->sin_port = htons(static_cast<USHORT>(port));
        node->ai_family = AF_INET;
        node->ai_socktype = pHints ? pHints->ai_socktype : 0;
        node->ai_protocol = pHints ? pHints->ai_protocol : 0;
        node->ai_addrlen = sizeof(sockaddr_in);
        node->ai_addr = reinterpret_cast<sockaddr*>(in);
        *tail = node;
        tail = &node->ai_next;
    }
    *ppResult = head;
    return 0;
}

// Releases what getaddrinfo allocated, address and node separately, so it must not be given a list
// from the host's resolver. ai_canonname stays null in those nodes, which delete[] accepts. The
// next pointer is read before its node is deleted.
WINPLAT_API void WINAPI freeaddrinfo(PADDRINFOA pAddrInfo) {
    while (pAddrInfo) {
        ADDRINFOA* next = pAddrInfo->ai_next;
        delete reinterpret_cast<sockaddr_in*>(pAddrInfo->ai_addr);
        delete[] pAddrInfo->ai_canonname;
        delete pAddrInfo;
        pAddrInfo = next;
    }
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
WINPLAT_API USHORT WINAPI htons(USHORT v) { return __builtin_bswap16(v); }
WINPLAT_API ULONG WINAPI htonl(ULONG v) { return __builtin_bswap32(v); }
#else
// Network order is big-endian, so on such a host the value is already right.
WINPLAT_API USHORT WINAPI htons(USHORT v) { return v; }
WINPLAT_API ULONG WINAPI htonl(ULONG v) { return v; }
#endif
// Swapping bytes twice restores the value, so the same function serves both directions.
WINPLAT_API USHORT WINAPI ntohs(USHORT v) { return htons(v); }
WINPLAT_API ULONG WINAPI ntohl(ULONG v) { return htonl(v); }
