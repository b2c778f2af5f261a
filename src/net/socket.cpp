/*
 * Thin wrappers over the platform's UDP calls that open sockets, send datagrams and hand arrivals
 * to a session; none of them closes a socket.
 */
#include "net/socket.h"

plat::UdpSocket* OpenRaceSocket(uint16_t port) {
    plat::UdpSocket* socket = plat::OpenUdpSocket(port, 6);
    return socket != nullptr ? socket : plat::OpenUdpSocket(port, 4);
}

plat::UdpSocket* OpenSeekSocket() {
    return plat::OpenUdpSocket(0, 4);
}

void SocketSender::Send(const plat::NetAddress& to, const uint8_t* data, size_t size) {
    plat::SendDatagram(socket, to, data, size);
}

void ReceiveWaiting(plat::UdpSocket* socket, NetSession& session, uint32_t now, uint8_t* buffer,
                    size_t capacity) {
    plat::NetAddress from;
    size_t size = 0;
    // Every pass reuses the one buffer, so the session must take what it needs from a datagram
    // before Receive returns.
    while (plat::ReceiveDatagram(socket, from, buffer, capacity, &size)) {
        session.Receive(from, buffer, size, now);
    }
}
