// Winsock for UDP clients: start-up, address texts, datagrams on loopback, bounded waits and the
// port setting a test uses in place of a device's port.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "test_root.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/winsock.h"

namespace {

// Checks the socket calls in three steps: address and byte-order conversion, which needs no
// start-up; UDP traffic over loopback, where the Udp fixture starts and cleans up Winsock around
// the test; and the refusals before start-up. The traffic tests bind to a port picked by the
// system, so they do not depend on a fixed one being free, and a registry setting leads a client
// that asks for port 161 to it.
TEST(Winsock, DottedAddresses) {
    const struct {
        const char* text;
        ULONG host;  // host order; INADDR_NONE for refused
    } cases[] = {
        {"127.0.0.1", 0x7F000001},       {"192.168.10.200", 0xC0A80AC8}, {"0.0.0.0", 0},
        {"255.255.255.254", 0xFFFFFFFE}, {"256.1.1.1", INADDR_NONE},     {"1.2.3", INADDR_NONE},
        {"1.2.3.4.5", INADDR_NONE},      {"1.2.3.x", INADDR_NONE},       {"", INADDR_NONE},
        {" 1.2.3.4", INADDR_NONE},       {"1..3.4", INADDR_NONE},
    };
    for (const auto& c : cases) {
        const ULONG a = inet_addr(c.text);
        EXPECT_EQ(a == INADDR_NONE ? INADDR_NONE : ntohl(a), c.host) << c.text;
    }
    EXPECT_EQ(htons(0x1234), __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0x3412 : 0x1234);
}

// Start-up and clean-up are paired for each test, which leaves Winsock stopped for the test that
// needs it so.
class Udp : public zt::MachineTest {
protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
        EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    }
    void TearDown() override { EXPECT_EQ(WSACleanup(), 0); }
    // The port is left 0, so the system picks a free one; getsockname then tells which, and it is
    // returned in host order. The caller closes the socket.
    static SOCKET Bound(USHORT* port) {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in me{};
        me.sin_family = AF_INET;
        me.sin_addr.s_addr = inet_addr("127.0.0.1");
        EXPECT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&me), sizeof me), 0);
        int len = sizeof me;
        EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&me), &len), 0);
        *port = ntohs(me.sin_port);
        return s;
    }
    // Returns 1 when a datagram is waiting and 0 when the time runs out. The time is split into
    // seconds and microseconds: 1500 ms becomes 1 and 500000. Winsock ignores the first argument
    // of select.
    static int Wait(SOCKET s, LONG ms) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval tv{ms / 1000, ms % 1000 * 1000};
        return select(0, &set, nullptr, nullptr, &tv);
    }
};

TEST_F(Udp, DatagramsTheirSenderAndTheRedirectedPort) {
    USHORT agentPort = 0;
    SOCKET agent = Bound(&agentPort);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZeltorPlatform\\UdpPorts", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The value is named after the port asked for and holds the agent's real port. It is written
    // before the client connects.
    const DWORD value = agentPort;
    RegSetValueExW(key, u"161", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);

    SOCKET client = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(client, INVALID_SOCKET);
    sockaddr_in device{};
    device.sin_family = AF_INET;
    device.sin_port = htons(161);
    device.sin_addr.s_addr = inet_addr("127.0.0.1");
    ASSERT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&device), sizeof device), 0);
    ASSERT_EQ(send(client, "ping", 4, 0), 4);
    // Waiting first keeps a lost datagram from blocking recvfrom for good.
    ASSERT_EQ(Wait(agent, 1000), 1);
    char buffer[16] = {};
    sockaddr_in from{};
    int fromLen = sizeof from;
    ASSERT_EQ(recvfrom(agent, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen), 4);
    EXPECT_STREQ(buffer, "ping");
    // Starts at 99 so that the 0 below must have been written by the call; it shows the one
    // datagram was fully taken.
    ULONG waiting = 99;
    EXPECT_EQ(ioctlsocket(agent, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0u);

    // Answers to the address the datagram came from, since the client never bound a port itself.
    ASSERT_EQ(sendto(agent, "pong", 4, 0, reinterpret_cast<const sockaddr*>(&from), fromLen), 4);
    ASSERT_EQ(Wait(client, 1000), 1);
    sockaddr_in replier{};
    int replierLen = sizeof replier;
    ASSERT_EQ(recvfrom(client, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&replier), &replierLen), 4);
    EXPECT_EQ(ntohs(replier.sin_port), 161) << "the reply reads as coming from the port asked for";

    // A datagram larger than the buffer is refused whole.
    sendto(agent, "0123456789abcdefXYZ", 19, 0, reinterpret_cast<const sockaddr*>(&from), fromLen);
    ASSERT_EQ(Wait(client, 1000), 1);
    // 19 bytes do not fit into 16, so the call fails with WSAEMSGSIZE instead of passing off the
    // first 16 as the whole message.
    EXPECT_EQ(recv(client, buffer, 16, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(closesocket(client), 0);
    EXPECT_EQ(closesocket(agent), 0);
}

TEST_F(Udp, WaitsAreBoundedAndBadSocketsRefused) {
    USHORT port = 0;
    SOCKET s = Bound(&port);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Wait(s, 50), 0);
    // The limit is far above the 50 ms asked for, so a slow machine does not fail the test but an
    // endless wait does.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(closesocket(s), 0);
    // A second close must fail and must not touch another descriptor that may have taken the
    // number.
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(send(static_cast<SOCKET>(0), "x", 1, 0), SOCKET_ERROR) << "standard input is no socket of ours";
    // Only datagram sockets are offered, so a stream socket is refused.
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(socket(23, SOCK_DGRAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    ADDRINFOA* found = nullptr;
    EXPECT_EQ(getaddrinfo("127.0.0.1", "161", nullptr, &found), 0);
    ASSERT_NE(found, nullptr);
    sockaddr_in a;
    // The address is copied out before freeaddrinfo releases the list it lives in.
    std::memcpy(&a, found->ai_addr, sizeof a);
    EXPECT_EQ(ntohs(a.sin_port), 161);
    freeaddrinfo(found);
    // The top-level name "invalid" is reserved and never resolves, so the result does not depend
    // on the network.
    EXPECT_NE(getaddrinfo("no-such-host.invalid", nullptr, nullptr, &found), 0);
}

// Uses no fixture on purpose: Winsock must not be started when this runs. The refused version at
// the end leaves nothing started, so no clean-up follows.
TEST(Winsock, SocketsNeedTheStartUp) {
    EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    WSADATA data;
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &data), WSAVERNOTSUPPORTED);
}

}  // namespace
