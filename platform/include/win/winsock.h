// Windows Sockets 1.1 for UDP clients, over the host's sockets. The Windows names link to platform
// symbols of their own (the asm labels), so they never stand in for the host C library's functions of
// the same names; a file that includes this header must not include the host's socket headers.
// Not Windows; for tests: HKLM\SOFTWARE\ZeltorPlatform\UdpPorts holds REG_DWORD values named by a
// decimal port number ("161"); a datagram socket that connects or sends to that port goes to the
// value's port instead, and replies from there are reported as coming from the port asked for.
#pragma once
// The host C library declares its own fd_set, timeval and select (the C++ library pulls them in);
// they come first, and the Windows forms below take those names through macros.
#include <cstdlib>
#include <sys/types.h>
#include "win/types.h"

#undef FD_SETSIZE
#undef FD_ZERO
#undef FD_SET
#undef FD_ISSET
#define fd_set WSAFdSet
#define timeval WSATimeval
#define select WSASelectSockets

typedef UINT_PTR SOCKET;
#define INVALID_SOCKET (static_cast<SOCKET>(~static_cast<SOCKET>(0)))
#define SOCKET_ERROR (-1)

#define AF_UNSPEC 0
#define AF_INET 2
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define IPPROTO_UDP 17
#define INADDR_ANY 0x00000000UL
#define INADDR_NONE 0xFFFFFFFFUL
#define FIONREAD 0x4004667FL

#define WSABASEERR 10000
#define WSAEINTR 10004L
#define WSAEBADF 10009L
#define WSAEFAULT 10014L
#define WSAEINVAL 10022L
#define WSAEMFILE 10024L
#define WSAEWOULDBLOCK 10035L
#define WSAEMSGSIZE 10040L
#define WSAEAFNOSUPPORT 10047L
#define WSAENETUNREACH 10051L
#define WSAECONNRESET 10054L
#define WSAENOTSOCK 10038L
#define WSAECONNREFUSED 10061L
#define WSAEHOSTUNREACH 10065L
#define WSASYSNOTREADY 10091L
#define WSAVERNOTSUPPORTED 10092L
#define WSANOTINITIALISED 10093L
#define WSAHOST_NOT_FOUND 11001L
#define WSATRY_AGAIN 11002L
#define WSANO_RECOVERY 11003L
#define WSANO_DATA 11004L
#define WSATYPE_NOT_FOUND 10109L
#define WSA_NOT_ENOUGH_MEMORY 8L

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
#if defined(__LP64__) || defined(_WIN64)
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
#else
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
#endif
};
typedef WSADATA* LPWSADATA;
static_assert(sizeof(WSADATA) == (sizeof(void*) == 8 ? 408 : 400));

struct in_addr {
    ULONG s_addr;  // network byte order
};
struct sockaddr {
    USHORT sa_family;
    char sa_data[14];
};
struct sockaddr_in {
    SHORT sin_family;
    USHORT sin_port;  // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};
static_assert(sizeof(sockaddr) == 16 && sizeof(sockaddr_in) == 16);

#define FD_SETSIZE 64
struct fd_set {
    UINT fd_count;
    SOCKET fd_array[FD_SETSIZE];
};
struct timeval {
    LONG tv_sec;
    LONG tv_usec;
};
#define FD_ZERO(set) ((set)->fd_count = 0)
#define FD_SET(s, set)                                                              \
    do {                                                                            \
        if ((set)->fd_count < FD_SETSIZE) (set)->fd_array[(set)->fd_count++] = (s); \
    } while (0)
WINPLAT_API int WINAPI __WSAFDIsSet(SOCKET s, fd_set* set) __asm__("PlatWsFdIsSet");
#define FD_ISSET(s, set) __WSAFDIsSet((s), (set))

struct ADDRINFOA {
    int ai_flags;
    int ai_family;
    int ai_socktype;
    int ai_protocol;
    size_t ai_addrlen;
    char* ai_canonname;
    sockaddr* ai_addr;
    ADDRINFOA* ai_next;
};
typedef ADDRINFOA* PADDRINFOA;
typedef ADDRINFOA addrinfo;
static_assert(sizeof(ADDRINFOA) == (sizeof(void*) == 8 ? 48 : 32));

// Versions are MAKEWORD(major, minor); 1.1 and 2.x are granted as asked (anything from 1.1 up).
WINPLAT_API int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) __asm__("PlatWsStartup");
WINPLAT_API int WINAPI WSACleanup(void) __asm__("PlatWsCleanup");
WINPLAT_API int WINAPI WSAGetLastError(void) __asm__("PlatWsGetLastError");
WINPLAT_API void WINAPI WSASetLastError(int iError) __asm__("PlatWsSetLastError");

// AF_INET datagram sockets only (WSAEAFNOSUPPORT otherwise); WSANOTINITIALISED before WSAStartup.
WINPLAT_API SOCKET WINAPI socket(int af, int type, int protocol) __asm__("PlatWsSocket");
WINPLAT_API int WINAPI closesocket(SOCKET s) __asm__("PlatWsCloseSocket");
WINPLAT_API int WINAPI bind(SOCKET s, const sockaddr* name, int namelen) __asm__("PlatWsBind");
WINPLAT_API int WINAPI connect(SOCKET s, const sockaddr* name, int namelen) __asm__("PlatWsConnect");
WINPLAT_API int WINAPI send(SOCKET s, const char* buf, int len, int flags) __asm__("PlatWsSend");
WINPLAT_API int WINAPI recv(SOCKET s, char* buf, int len, int flags) __asm__("PlatWsRecv");
WINPLAT_API int WINAPI sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to,
                              int tolen) __asm__("PlatWsSendTo");
WINPLAT_API int WINAPI recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from,
                                int* fromlen) __asm__("PlatWsRecvFrom");
// Read sockets only; the time-out is bounded (NULL waits at most a minute). The sets are rewritten with
// the sockets that are ready.
WINPLAT_API int WINAPI select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds,
                              const timeval* timeout) __asm__("PlatWsSelect");
WINPLAT_API int WINAPI ioctlsocket(SOCKET s, LONG cmd, ULONG* argp) __asm__("PlatWsIoctlSocket");
WINPLAT_API int WINAPI getsockname(SOCKET s, sockaddr* name, int* namelen) __asm__("PlatWsGetSockName");

// Dotted IPv4 text to an address in network order; INADDR_NONE for anything else.
WINPLAT_API ULONG WINAPI inet_addr(const char* cp) __asm__("PlatWsInetAddr");
// IPv4 addresses only (AF_INET results); errors are the WSA codes above.
WINPLAT_API int WINAPI getaddrinfo(PCSTR pNodeName, PCSTR pServiceName, const ADDRINFOA* pHints,
                                   PADDRINFOA* ppResult) __asm__("PlatWsGetAddrInfo");
WINPLAT_API void WINAPI freeaddrinfo(PADDRINFOA pAddrInfo) __asm__("PlatWsFreeAddrInfo");

WINPLAT_API USHORT WINAPI htons(USHORT hostshort) __asm__("PlatWsHtons");
WINPLAT_API USHORT WINAPI ntohs(USHORT netshort) __asm__("PlatWsNtohs");
WINPLAT_API ULONG WINAPI htonl(ULONG hostlong) __asm__("PlatWsHtonl");
WINPLAT_API ULONG WINAPI ntohl(ULONG netlong) __asm__("PlatWsNtohl");

#ifndef MAKEWORD
#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
#endif
