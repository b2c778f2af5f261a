// Datagram sockets: the whole of what a network race needs from the system. One socket per
// game, opened on a port, sending to and receiving from addresses without ever blocking.
// IPv4 and IPv6 both; an address is kept in a plain value the core can compare and copy.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// An IPv4 or IPv6 address and port, in network order bytes (v4 in the first four).
struct NetAddress {
    uint8_t family = 0; // 0 none, 4 or 6
    uint8_t bytes[16] = {};
    uint16_t port = 0;
    uint32_t scope = 0; // an IPv6 link-local address's interface
};

inline bool SameAddress(const NetAddress& a, const NetAddress& b) {
    if (a.family != b.family || a.port != b.port) {
        return false;
    }
    const int n = a.family == 4 ? 4 : 16;
    for (int i = 0; i < n; ++i) {
        if (a.bytes[i] != b.bytes[i]) {
            return false;
        }
    }
    return true;
}
// FormatNetAddress (net/session.h) writes one as "1.2.3.4:5" or "[::1]:5" in this many bytes.
constexpr size_t kNetAddressText = 64;

struct UdpSocket;

// Opens a socket bound to port (0: any) on every address of the family (6 takes IPv4 as well
// where the system allows it); an IPv4 one may send to a broadcast address. nullptr when the system
// has no sockets or the port is taken.
UdpSocket* OpenUdpSocket(uint16_t port, int family);
void CloseUdpSocket(UdpSocket* socket);
// The port the socket is bound to.
uint16_t LocalPort(const UdpSocket* socket);
// False when the datagram could not go out; a datagram may still be lost on the way.
bool SendDatagram(UdpSocket* socket, const NetAddress& to, const uint8_t* data, size_t size);
// One waiting datagram into data, its size in *size; false when none waits. A datagram longer
// than capacity is dropped whole.
bool ReceiveDatagram(UdpSocket* socket, NetAddress& from, uint8_t* data, size_t capacity,
                     size_t* size);
// Waits up to milliseconds for a datagram to arrive; false when none did.
bool WaitForDatagram(UdpSocket* socket, uint32_t milliseconds);

// "host:port", "[v6]:port", "v4", a name the system resolves; defaultPort where none is given.
bool ResolveAddress(const char* text, uint16_t defaultPort, NetAddress& out);
// This machine's own addresses to tell friends (only those FriendCanUse); the count written.
int ListLocalAddresses(NetAddress* out, int capacity);

// Whether a friend on another machine could send to the address: not loopback, not an
// unspecified or multicast one, and not IPv6 link-local, whose interface is this machine's
// own name for it and means nothing on theirs.
inline bool FriendCanUse(const NetAddress& a) {
    if (a.family == 4) {
        return a.bytes[0] != 127 && a.bytes[0] != 0 && a.bytes[0] < 224;
    }
    if (a.family != 6) {
        return false;
    }
    bool zeros = true;
    for (int i = 0; i < 15; ++i) {
        zeros = zeros && a.bytes[i] == 0;
    }
    const bool loopbackOrNone = zeros && a.bytes[15] <= 1;
    const bool linkLocal = a.bytes[0] == 0xFE && (a.bytes[1] & 0xC0) == 0x80;
    return !loopbackOrNone && !linkLocal && a.bytes[0] != 0xFF;
}

// Fills bytes from the system's secure random source (what a host's secrets are drawn from);
// false when there is none.
bool DrawSecureRandom(uint8_t* bytes, size_t size);

// The host and port of "host:port", "[v6]:port", "host" or "v6" (more than one colon, no
// brackets): what both back ends hand to the system's resolver.
inline bool SplitHostPort(const char* text, char* host, size_t capacity, uint16_t defaultPort,
                          uint16_t& port) {
    size_t n = 0;
    while (text[n] != '\0') {
        ++n;
    }
    const char* hostBegin = text;
    size_t hostLength = n;
    const char* portText = nullptr;
    if (n > 0 && text[0] == '[') {
        size_t close = 1;
        while (close < n && text[close] != ']') {
            ++close;
        }
        if (close == n) {
            return false;
        }
        hostBegin = text + 1;
        hostLength = close - 1;
        if (close + 1 < n) {
            if (text[close + 1] != ':') {
                return false;
            }
            portText = text + close + 2;
        }
    } else {
        int colons = 0;
        size_t last = 0;
        for (size_t i = 0; i < n; ++i) {
            if (text[i] == ':') {
                ++colons;
                last = i;
            }
        }
        if (colons == 1) {
            hostLength = last;
            portText = text + last + 1;
        }
    }
    if (hostLength == 0 || hostLength + 1 > capacity) {
        return false;
    }
    for (size_t i = 0; i < hostLength; ++i) {
        host[i] = hostBegin[i];
    }
    host[hostLength] = '\0';
    port = defaultPort;
    if (portText) {
        uint32_t value = 0;
        if (*portText == '\0') {
            return false;
        }
        for (const char* c = portText; *c; ++c) {
            if (*c < '0' || *c > '9' ||
                (value = value * 10 + static_cast<uint32_t>(*c - '0')) > 65535) {
                return false;
            }
        }
        port = static_cast<uint16_t>(value);
    }
    return port != 0;
}

} // namespace plat
