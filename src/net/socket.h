// The sockets of network races: the race's own, and the one that asks the local network who
// hosts; a session's datagrams go out through the one and come in from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/session.h"
#include "platform/net.h"

// The race's socket on port (0: any): IPv6, which takes IPv4 too where the system lets it,
// else IPv4 alone. nullptr when neither opens.
plat::UdpSocket* OpenRaceSocket(uint16_t port);
// The search's socket: IPv4, which broadcast needs.
plat::UdpSocket* OpenSeekSocket();

struct SocketSender : NetSender {
    plat::UdpSocket* socket = nullptr;
    void Send(const plat::NetAddress& to, const uint8_t* data, size_t size) override;
};

// Every datagram waiting on the socket, into the session; buffer holds the largest.
void ReceiveWaiting(plat::UdpSocket* socket, NetSession& session, uint32_t now, uint8_t* buffer,
                    size_t capacity);
