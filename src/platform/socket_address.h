// What Winsock 2 and BSD sockets have in common: the conversion between the game's network
// addresses and the socket API's, and the resolver. Included by a back end's net.cpp after its
// own socket headers.
#pragma once

#include <cstring>

#include "platform/net.h"

namespace plat {
namespace socket_address {

// ::ffff:0:0/96, IPv4 carried on an IPv6 socket.
constexpr uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

inline bool FromSockaddr(const sockaddr* sa, NetAddress& out) {
    out = NetAddress{};
    if (sa->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
        out.family = 4;
        std::memcpy(out.bytes, &in->sin_addr, 4);
        out.port = ntohs(in->sin_port);
        return true;
    }
    if (sa->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
        out.port = ntohs(in6->sin6_port);
        if (std::memcmp(&in6->sin6_addr, kMappedPrefix, 12) == 0) {
            out.family = 4;
            std::memcpy(out.bytes, reinterpret_cast<const uint8_t*>(&in6->sin6_addr) + 12, 4);
        } else {
            out.family = 6;
            std::memcpy(out.bytes, &in6->sin6_addr, 16);
            out.scope = in6->sin6_scope_id;
        }
        return true;
    }
    return false;
}

// The length of what was written, 0 when the address cannot go through a socket of
// socketFamily (4 or 6).
inline int ToSockaddr(const NetAddress& a, int socketFamily, sockaddr_storage& out) {
    std::memset(&out, 0, sizeof out);
    if (socketFamily == 4) {
        if (a.family != 4) {
            return 0;
        }
        auto* in = reinterpret_cast<sockaddr_in*>(&out);
        in->sin_family = AF_INET;
        in->sin_port = htons(a.port);
        std::memcpy(&in->sin_addr, a.bytes, 4);
        return sizeof(sockaddr_in);
    }
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&out);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(a.port);
    if (a.family == 4) {
        uint8_t mapped[16];
        std::memcpy(mapped, kMappedPrefix, 12);
        std::memcpy(mapped + 12, a.bytes, 4);
        std::memcpy(&in6->sin6_addr, mapped, 16);
    } else if (a.family == 6) {
        std::memcpy(&in6->sin6_addr, a.bytes, 16);
        in6->sin6_scope_id = a.scope;
    } else {
        return 0;
    }
    return sizeof(sockaddr_in6);
}

// The wildcard address of the socket family (4 or 6) on port, to bind to; its length.
inline int AnyAddress(int socketFamily, uint16_t port, sockaddr_storage& out) {
    NetAddress any;
    any.family = socketFamily == 6 ? 6 : 4;
    any.port = port;
    return ToSockaddr(any, any.family, out);
}

// The resolver's datagram addresses of host, either family; nullptr when it has none. Freed
// with freeaddrinfo.
inline addrinfo* LookUpHost(const char* host) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0) {
        return nullptr;
    }
    return found;
}

// The first address the resolver gives for host, with port.
inline bool ResolveHost(const char* host, uint16_t port, NetAddress& out) {
    addrinfo* found = LookUpHost(host);
    if (!found) {
        return false;
    }
    const bool ok = FromSockaddr(found->ai_addr, out);
    freeaddrinfo(found);
    out.port = port;
    return ok;
}

} // namespace socket_address
} // namespace plat
