// The host side of the Winsock layer: POSIX sockets behind neutral names, so that the Windows side
// never sees the host's socket headers. Addresses are IPv4 in network order, ports in host order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::net {

// Results are >= 0 on success, else -(WSA error code).
long HostUdpSocket();
long HostClose(int fd);
long HostBind(int fd, uint32_t addr, uint16_t port);
long HostConnect(int fd, uint32_t addr, uint16_t port);
long HostSend(int fd, const void* data, size_t size);
long HostSendTo(int fd, const void* data, size_t size, uint32_t addr, uint16_t port);
// Reads one datagram; the sender's address and port when asked for.
long HostRecvFrom(int fd, void* data, size_t size, uint32_t* addr, uint16_t* port);
// Waits at most timeoutMs for any of the sockets to be readable; ready[i] says which. Returns the count.
long HostWaitReadable(const std::vector<int>& fds, int timeoutMs, std::vector<bool>& ready);
long HostBytesWaiting(int fd);
long HostSockName(int fd, uint32_t* addr, uint16_t* port);
// Name to IPv4 addresses (network order).
long HostResolve(const char* name, std::vector<uint32_t>& out);
bool HostIsSocket(int fd);

}  // namespace plat::net
