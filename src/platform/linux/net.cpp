// Datagram sockets on BSD sockets: one non-blocking UDP socket, IPv6 with IPv4 mapped into it
// where the system allows, plain IPv4 otherwise.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/net.h"
#include "platform/socket_address.h"

namespace plat {

// Gives the program a UDP socket that does not block, along with address lookup, a list of local
// addresses and random bytes. OpenUdpSocket makes a bound object that the caller passes to the
// send, receive and wait calls and finally to CloseUdpSocket, which frees it. Addresses go through
// the socket_address helpers in both directions, so callers deal in NetAddress and not in
// sockaddr. A reader waits with WaitForDatagram, then calls ReceiveDatagram until it returns
// false.
struct UdpSocket {
    int fd = -1;
    int family = 4; // of the socket itself; a v6 socket carries v4 as mapped addresses
    uint16_t port = 0;
};

using socket_address::AnyAddress;
using socket_address::FromSockaddr;
using socket_address::ResolveHost;
using socket_address::ToSockaddr;

// Returns a bound socket that the caller owns, or nullptr; a failure after socket() closes the
// descriptor first. Any family but 6 means IPv4.
UdpSocket* OpenUdpSocket(uint16_t port, int family) {
    const bool v6 = family == 6;
    const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return nullptr;
    }
    if (v6) {
        int no = 0;
        // The system's default may be IPv6 alone, so the option is cleared here; after bind it can
        // no longer be changed.
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
    } else {
        int yes = 1; // the Join dialog's Seek goes to the local network's broadcast address
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
    }
    sockaddr_storage any;
    const auto length = static_cast<socklen_t>(AnyAddress(v6 ? 6 : 4, port, any));
    const int flags = fcntl(fd, F_GETFL, 0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&any), length) != 0 || flags < 0 ||
        fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    sockaddr_storage bound;
    socklen_t boundLength = sizeof bound;
    NetAddress self;
    // With port 0 the system picks a free port at bind, so the real number is read back for
    // LocalPort.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0 ||
        !FromSockaddr(reinterpret_cast<sockaddr*>(&bound), self)) {
        close(fd);
        return nullptr;
    }
    auto* s = new UdpSocket;
    s->fd = fd;
    s->family = v6 ? 6 : 4;
    s->port = self.port;
    return s;
}

void CloseUdpSocket(UdpSocket* s) {
    if (s) {
        close(s->fd);
        delete s;
    }
}

uint16_t LocalPort(const UdpSocket* s) {
    return s ? s->port : 0;
}

// False also covers a full send buffer, since the socket does not wait, and an address that yields
// length 0 for this socket's family.
bool SendDatagram(UdpSocket* s, const NetAddress& to, const uint8_t* data, size_t size) {
    sockaddr_storage sa;
    const socklen_t length = s ? ToSockaddr(to, s->family, sa) : 0;
    if (length == 0) {
        return false;
    }
    return sendto(s->fd, data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), length) ==
           static_cast<ssize_t>(size);
}

bool ReceiveDatagram(UdpSocket* s, NetAddress& from, uint8_t* data, size_t capacity, size_t* size) {
    if (!s) {
        return false;
    }
    for (;;) {
        sockaddr_storage sa;
        socklen_t length = sizeof sa;
        // MSG_TRUNC: the datagram's whole length, so that one too long is seen and dropped.
        const ssize_t n =
            recvfrom(s->fd, data, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &length);
        if (n < 0) {
            return false;
        }
        // With capacity 512, a datagram of 600 bytes gives n = 600 and is skipped; the loop goes
        // on to the next one.
        if (static_cast<size_t>(n) > capacity ||
            !FromSockaddr(reinterpret_cast<sockaddr*>(&sa), from)) {
            continue;
        }
        *size = static_cast<size_t>(n);
        return true;
    }
}

bool WaitForDatagram(UdpSocket* s, uint32_t milliseconds) {
    if (!s) {
        return false;
    }
    pollfd p{s->fd, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(milliseconds)) > 0;
}

bool ResolveAddress(const char* text, uint16_t defaultPort, NetAddress& out) {
    char host[256];
    uint16_t port = 0;
    if (!text || !SplitHostPort(text, host, sizeof host, defaultPort, port)) {
        return false;
    }
    return ResolveHost(host, port, out);
}

int ListLocalAddresses(NetAddress* out, int capacity) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return 0;
    }
    int n = 0;
    for (ifaddrs* i = list; i && n < capacity; i = i->ifa_next) {
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP)) {
            continue;
        }
        // The entry is written before it is judged; a rejected one leaves n alone, so the next
        // candidate overwrites it.
        if (FromSockaddr(i->ifa_addr, out[n]) && FriendCanUse(out[n])) {
            ++n;
        }
    }
    freeifaddrs(list);
    return n;
}

bool DrawSecureRandom(uint8_t* bytes, size_t size) {
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop asks
    // again for the rest.
    while (got < size) {
        const ssize_t n = getrandom(bytes + got, size - got, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

} // namespace plat
