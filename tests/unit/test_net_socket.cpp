// This system's datagram sockets on the loopback addresses: a datagram goes and comes back
// from the address it was sent from, over IPv4, IPv6 and IPv4 into an IPv6 socket; nothing
// waiting is no datagram; names resolve to the addresses they stand for.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "core/clock.h"
#include "net/discovery.h"
#include "net/host.h"
#include "net/socket.h"
#include "platform/net.h"

namespace {

struct Socket {
    plat::UdpSocket* s;
    explicit Socket(int family) : s(plat::OpenUdpSocket(0, family)) {}
    ~Socket() { plat::CloseUdpSocket(s); }
};

// Receives one datagram within a second.
bool ReceiveWithin(plat::UdpSocket* s, plat::NetAddress& from, uint8_t* data, size_t capacity,
                   size_t& size) {
    for (int i = 0; i < 100; ++i) {
        if (plat::ReceiveDatagram(s, from, data, capacity, &size)) {
            return true;
        }
        plat::WaitForDatagram(s, 10);
    }
    return false;
}

TEST(NetSocket, DatagramsGoAndComeBackOnLoopback) {
    struct Case {
        const char* what;
        int senderFamily, receiverFamily;
        const char* address;
    };
    const Case cases[] = {
        {"IPv4", 4, 4, "127.0.0.1"},
        {"IPv6", 6, 6, "::1"},
        {"IPv4 into an IPv6 socket", 4, 6, "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Socket sender(c.senderFamily), receiver(c.receiverFamily);
        ASSERT_NE(sender.s, nullptr);
        ASSERT_NE(receiver.s, nullptr);
        ASSERT_NE(plat::LocalPort(receiver.s), 0);
        plat::NetAddress to;
        ASSERT_TRUE(plat::ResolveAddress(c.address, plat::LocalPort(receiver.s), to));
        uint8_t data[64];
        size_t size = 0;
        plat::NetAddress from;
        EXPECT_FALSE(plat::ReceiveDatagram(receiver.s, from, data, sizeof data, &size));

        const uint8_t hello[] = {'T', 'V', 0, 255, 7};
        ASSERT_TRUE(plat::SendDatagram(sender.s, to, hello, sizeof hello));
        ASSERT_TRUE(ReceiveWithin(receiver.s, from, data, sizeof data, size));
        EXPECT_EQ(size, sizeof hello);
        EXPECT_EQ(std::memcmp(data, hello, sizeof hello), 0);
        EXPECT_EQ(from.family, c.senderFamily);
        EXPECT_EQ(from.port, plat::LocalPort(sender.s));

        // The answer goes to the address the datagram came from.
        const uint8_t answer[] = {1, 2, 3};
        ASSERT_TRUE(plat::SendDatagram(receiver.s, from, answer, sizeof answer));
        plat::NetAddress back;
        ASSERT_TRUE(ReceiveWithin(sender.s, back, data, sizeof data, size));
        EXPECT_EQ(size, sizeof answer);
        EXPECT_TRUE(plat::SameAddress(back, to));

        // One too long for the buffer is dropped whole; the next one still comes, from the
        // same call: a receive that gave up at the long one would leave the game a frame
        // behind for every such datagram a stranger sends.
        uint8_t big[200] = {};
        ASSERT_TRUE(plat::SendDatagram(sender.s, to, big, sizeof big));
        ASSERT_TRUE(plat::SendDatagram(sender.s, to, hello, sizeof hello));
        ASSERT_TRUE(plat::WaitForDatagram(receiver.s, 1000));
        EXPECT_TRUE(plat::ReceiveDatagram(receiver.s, from, data, sizeof data, &size))
            << "the datagram too long for the buffer was not skipped";
        EXPECT_EQ(size, sizeof hello);
    }
}

// Two hosts on loopback, one with a race code, answer a seeker; a stranger's noise does not.
TEST(NetSocket, RacesOnTheNetworkAnswerASeeker) {
    struct Host {
        Socket socket{4};
        NetHost session;
        SocketSender sender;
    };
    Host hosts[2];
    NetSecret secret;
    hosts[0].session.Host(NetRaceSetup{}, "Åsa", 0, secret);
    hosts[1].session.Host(NetRaceSetup{}, "Bo", 0, secret, "kaffe");
    plat::NetAddress targets[3];
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(hosts[i].socket.s, nullptr);
        hosts[i].sender.socket = hosts[i].socket.s;
        ASSERT_TRUE(
            plat::ResolveAddress("127.0.0.1", plat::LocalPort(hosts[i].socket.s), targets[i]));
    }
    Socket stranger(4);
    ASSERT_TRUE(plat::ResolveAddress("127.0.0.1", plat::LocalPort(stranger.s), targets[2]));
    std::atomic<bool> done{false};
    std::thread answering([&] {
        const uint32_t began = ClockMilliseconds();
        while (!done && ClockMilliseconds() - began < 3000) {
            for (Host& h : hosts) {
                uint8_t data[kNetMaxPacket];
                size_t size = 0;
                plat::NetAddress from;
                while (plat::ReceiveDatagram(h.socket.s, from, data, sizeof data, &size)) {
                    h.session.Receive(from, data, size, ClockMilliseconds());
                }
                h.session.Flush(ClockMilliseconds(), h.sender);
            }
            plat::WaitForDatagram(hosts[0].socket.s, 2);
        }
    });
    Socket seeker(4);
    NetRaceFound found[4];
    const int n = DiscoverNetRaces(seeker.s, targets, 3, 400, found, 4);
    done = true;
    answering.join();
    ASSERT_EQ(n, 2);
    for (int i = 0; i < 2; ++i) {
        const int h = plat::SameAddress(found[i].host, targets[0]) ? 0 : 1;
        EXPECT_TRUE(plat::SameAddress(found[i].host, targets[h]));
        EXPECT_STREQ(found[i].here.name.text, h == 0 ? "Åsa" : "Bo");
        EXPECT_EQ(found[i].here.code, h);
        EXPECT_EQ(found[i].here.players, 1);
    }
    char line[128];
    FormatNetRaceFound(found[0], line, sizeof line);
    EXPECT_NE(std::strstr(line, "of 4"), nullptr) << line;
}

TEST(NetSocket, APortInUseCannotBeOpenedTwice) {
    Socket first(4);
    ASSERT_NE(first.s, nullptr);
    plat::UdpSocket* second = plat::OpenUdpSocket(plat::LocalPort(first.s), 4);
    EXPECT_EQ(second, nullptr);
    plat::CloseUdpSocket(second);
}

TEST(NetSocket, NamesAndBracketsResolve) {
    plat::NetAddress a;
    ASSERT_TRUE(plat::ResolveAddress("[::1]:4000", 1, a));
    EXPECT_EQ(a.family, 6);
    EXPECT_EQ(a.bytes[15], 1);
    EXPECT_EQ(a.port, 4000);
    ASSERT_TRUE(plat::ResolveAddress("127.0.0.1", 25252, a));
    EXPECT_EQ(a.family, 4);
    EXPECT_EQ(a.bytes[0], 127);
    EXPECT_EQ(a.port, 25252);
    EXPECT_FALSE(plat::ResolveAddress("127.0.0.1:x", 1, a));
    plat::NetAddress mine[8];
    const int n = plat::ListLocalAddresses(mine, 8);
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(mine[i].family == 4 || mine[i].family == 6);
        EXPECT_TRUE(plat::FriendCanUse(mine[i])) << "no friend could use address " << i;
    }
}

} // namespace
