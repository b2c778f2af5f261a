// No sockets: every network race fails at its first step, with nothing half open.
#include "platform/net.h"

namespace plat {

UdpSocket* OpenUdpSocket(uint16_t, int) {
    return nullptr;
}
void CloseUdpSocket(UdpSocket*) {}
uint16_t LocalPort(const UdpSocket*) {
    return 0;
}
bool SendDatagram(UdpSocket*, const NetAddress&, const uint8_t*, size_t) {
    return false;
}
bool ReceiveDatagram(UdpSocket*, NetAddress&, uint8_t*, size_t, size_t*) {
    return false;
}
bool WaitForDatagram(UdpSocket*, uint32_t) {
    return false;
}
bool ResolveAddress(const char*, uint16_t, NetAddress&) {
    return false;
}
int ListLocalAddresses(NetAddress*, int) {
    return 0;
}
bool DrawSecureRandom(uint8_t*, size_t) {
    return false;
}

} // namespace plat
