// POSIX sockets for the Winsock layer (see host_sockets.h).
#include "host_sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::net {
namespace {

// Wraps the host's IPv4 UDP calls so that each failure comes back as a negative Winsock code, made
// here from errno, and a success as zero, a count or a descriptor. Errors without an entry of
// their own become -10022. Addresses pass through in network order, while ports are swapped on the
// way in by Make and on the way out by the receiving and name calls. No state is kept between
// calls; descriptors belong to the caller, which must close them with HostClose.
long Wsa(int err) {
    switch (err) {
        case EBADF: return -10009;
        case EFAULT: return -10014;
        case EINVAL: return -10022;
        case EMFILE:
        case ENFILE: return -10024;
        case EAGAIN: return -10035;
        case EMSGSIZE: return -10040;
        case EAFNOSUPPORT: return -10047;
        case ENETUNREACH: return -10051;
        case ECONNRESET: return -10054;
        case ENOTSOCK: return -10038;
        case ECONNREFUSED: return -10061;
        case EHOSTUNREACH: return -10065;
        case EINTR: return -10004;
        default: return -10022;
    }
}

// The address is stored as given because it is already in network order; only the port is
// converted. Port 80 (0x0050) is laid out as the bytes 00 50.
sockaddr_in Make(uint32_t addr, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = addr;
    a.sin_port = htons(port);
    return a;
}

}  // namespace

long HostUdpSocket() {
    // SOCK_CLOEXEC keeps the descriptor from leaking into programs this process starts.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return fd < 0 ? Wsa(errno) : fd;
}

long HostClose(int fd) { return ::close(fd) == 0 ? 0 : Wsa(errno); }

long HostBind(int fd, uint32_t addr, uint16_t port) {
    const sockaddr_in a = Make(addr, port);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 ? 0 : Wsa(errno);
}

// On a UDP socket this sends nothing: it sets the peer for HostSend and limits what is received to
// that peer.
long HostConnect(int fd, uint32_t addr, uint16_t port) {
    const sockaddr_in a = Make(addr, port);
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 ? 0 : Wsa(errno);
}

long HostSend(int fd, const void* data, size_t size) {
    // MSG_NOSIGNAL turns a possible SIGPIPE into an ordinary error code.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    return n < 0 ? Wsa(errno) : static_cast<long>(n);
}

long HostSendTo(int fd, const void* data, size_t size, uint32_t addr, uint16_t port) {
    const sockaddr_in a = Make(addr, port);
    const ssize_t n = ::sendto(fd, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    return n < 0 ? Wsa(errno) : static_cast<long>(n);
}

long HostRecvFrom(int fd, void* data, size_t size, uint32_t* addr, uint16_t* port) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ssize_t n;
    do {
        // MSG_TRUNC makes the call return the datagram's full length even if the buffer is
        // smaller. A 1500-byte datagram read into 512 bytes returns 1500, which the check below
        // turns into -10040; the rest of that datagram is lost.
        n = ::recvfrom(fd, data, size, MSG_TRUNC, reinterpret_cast<sockaddr*>(&a), &len);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return Wsa(errno);
    if (static_cast<size_t>(n) > size) return -10040;  // WSAEMSGSIZE: the datagram did not fit
    if (addr) *addr = a.sin_addr.s_addr;
    if (port) *port = ntohs(a.sin_port);
    return static_cast<long>(n);
}

long HostWaitReadable(const std::vector<int>& fds, int timeoutMs, std::vector<bool>& ready) {
    std::vector<pollfd> p(fds.size());
    for (size_t i = 0; i < fds.size(); ++i) p[i] = {fds[i], POLLIN, 0};
    int n;
    do {
        n = ::poll(p.data(), p.size(), timeoutMs);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return Wsa(errno);
    // Filled only once the poll has succeeded; on an error the caller's vector is left as it was.
    ready.assign(fds.size(), false);
    long count = 0;
    // Errors and hang-ups count as readable too, so that the caller's next receive fetches the
    // pending error instead of waiting on.
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i].revents & (POLLIN | POLLERR | POLLHUP)) ready[i] = true, ++count;
    return count;
}

// For a UDP socket Linux reports the size of the next datagram, not the sum of those queued. A
// result of 0 can also mean that an empty datagram is waiting.
long HostBytesWaiting(int fd) {
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : Wsa(errno);
}

long HostSockName(int fd, uint32_t* addr, uint16_t* port) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return Wsa(errno);
    if (addr) *addr = a.sin_addr.s_addr;
    if (port) *port = ntohs(a.sin_port);
    return 0;
}

long HostResolve(const char* name, std::vector<uint32_t>& out) {
    out.clear();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing the same address once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    const int rc = ::getaddrinfo(name, nullptr, &hints, &res);
    // A temporary failure, a permanent one and everything else map to separate codes; -11004 below
    // is for a lookup that succeeded but gave no IPv4 address.
    if (rc != 0) return rc == EAI_AGAIN ? -11002 : rc == EAI_FAIL ? -11003 : -11001;
    for (addrinfo* p = res; p; p = p->ai_next)
        if (p->ai_family == AF_INET && p->ai_addrlen >= sizeof(sockaddr_in))
            out.push_back(reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(res);
    return out.empty() ? -11004 : 0;
}

// A closed or invalid descriptor makes fstat fail and so answers false.
bool HostIsSocket(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace plat::net
