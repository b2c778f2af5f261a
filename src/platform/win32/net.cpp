// Datagram sockets on Winsock 2: one non-blocking UDP socket, IPv6 with IPv4 mapped into it
// where the system allows, plain IPv4 otherwise.
#include <winsock2.h>
#include <ws2tcpip.h>
// After the socket headers, which must come before windows.h.
#include <bcrypt.h>
#include <iphlpapi.h>

#include <cstdlib>
#include <cstring>

#include "platform/net.h"
#include "platform/socket_address.h"

namespace plat {

using socket_address::AnyAddress;
using socket_address::FromSockaddr;
using socket_address::ResolveHost;
using socket_address::ToSockaddr;

// One bound socket. OpenUdpSocket makes it only after every step that can refuse has passed, and
// CloseUdpSocket frees it along with its handle. The family, 4 or 6, decides the form of address
// SendDatagram builds.
struct UdpSocket {
    SOCKET handle = INVALID_SOCKET;
    int family = 4;
    uint16_t port = 0;
};

namespace {

// Starts Winsock at the first need and keeps the answer, so a failed start is not tried again.
bool Started() {
    static bool tried = false, started = false;
    if (!tried) {
        tried = true;
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    return started;
}

} // namespace

UdpSocket* OpenUdpSocket(uint16_t port, int family) {
    if (!Started()) {
        return nullptr;
    }
    // Any family other than 6 counts as IPv4.
    const bool v6 = family == 6;
    SOCKET h = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (h == INVALID_SOCKET) {
        return nullptr;
    }
    if (v6) {
        // Windows makes an IPv6 socket refuse IPv4 by default, and this can only be changed before
        // bind.
        DWORD no = 0;
        setsockopt(h, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&no), sizeof no);
    } else {
        BOOL yes = TRUE; // the Join dialog's Seek goes to the local network's broadcast address
        setsockopt(h, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&yes), sizeof yes);
    }
    sockaddr_storage any;
    const int length = AnyAddress(v6 ? 6 : 4, port, any);
    u_long nonBlocking = 1;
    // Non-blocking mode lets ReceiveDatagram drain the queue and return when it is empty instead
    // of stalling the caller. No UdpSocket owns the handle yet, so a failure here must close it
    // directly.
    if (bind(h, reinterpret_cast<sockaddr*>(&any), length) != 0 ||
        ioctlsocket(h, FIONBIO, &nonBlocking) != 0) {
        closesocket(h);
        return nullptr;
    }
    // A datagram refused at the far end must not fail the next receive.
    DWORD off = 0;
    DWORD unused = 0;
    WSAIoctl(h, _WSAIOW(IOC_VENDOR, 12), &off, sizeof off, nullptr, 0, &unused, nullptr, nullptr);
    sockaddr_storage bound;
    int boundLength = sizeof bound;
    NetAddress self;
    // Port 0 lets the system pick a port, so the number LocalPort reports is read back from the
    // bound socket rather than taken from the argument.
    if (getsockname(h, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0 ||
        !FromSockaddr(reinterpret_cast<sockaddr*>(&bound), self)) {
        closesocket(h);
        return nullptr;
    }
    auto* s = new UdpSocket;
    s->handle = h;
    s->family = v6 ? 6 : 4;
    s->port = self.port;
    return s;
}

void CloseUdpSocket(UdpSocket* s) {
    if (s) {
        closesocket(s->handle);
        delete s;
    }
}

uint16_t LocalPort(const UdpSocket* s) {
    return s ? s->port : 0;
}

bool SendDatagram(UdpSocket* s, const NetAddress& to, const uint8_t* data, size_t size) {
    sockaddr_storage sa;
    // A null socket gives length 0, so the check below turns it away together with an address
    // ToSockaddr returns 0 for. The size limit also keeps the casts to int exact.
    const int length = s ? ToSockaddr(to, s->family, sa) : 0;
    if (length == 0 || size > 65507) {
        return false;
    }
    return sendto(s->handle, reinterpret_cast<const char*>(data), static_cast<int>(size), 0,
                  reinterpret_cast<sockaddr*>(&sa), length) == static_cast<int>(size);
}

// Takes at most one datagram per call. False covers an empty queue as well as a real error, and
// size is written only on success; an empty datagram is a success with size 0.
bool ReceiveDatagram(UdpSocket* s, NetAddress& from, uint8_t* data, size_t capacity, size_t* size) {
    if (!s) {
        return false;
    }
    for (;;) {
        sockaddr_storage sa;
        int length = sizeof sa;
        const int n = recvfrom(s->handle, reinterpret_cast<char*>(data), static_cast<int>(capacity),
                               0, reinterpret_cast<sockaddr*>(&sa), &length);
        if (n == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            // Too long, or a refusal from an earlier send: that datagram only.
            if (error == WSAEMSGSIZE || error == WSAECONNRESET) {
                continue;
            }
            return false;
        }
        // A sender whose address cannot be converted is skipped and the next datagram tried, so it
        // does not hide those queued behind it.
        if (!FromSockaddr(reinterpret_cast<sockaddr*>(&sa), from)) {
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
    // Winsock ignores select's first argument, hence the 0 below.
    fd_set read;
    FD_ZERO(&read);
    FD_SET(s->handle, &read);
    timeval wait;
    // The microseconds must stay under a million, so whole seconds are split off: 1500 ms becomes
    // 1 s and 500000 µs. A wait of 0 only polls.
    wait.tv_sec = static_cast<long>(milliseconds / 1000);
    wait.tv_usec = static_cast<long>((milliseconds % 1000) * 1000);
    // A timeout gives 0 and an error a negative value, both false. True takes nothing from the
    // queue, and ReceiveDatagram may still find only datagrams it skips.
    return select(0, &read, nullptr, nullptr, &wait) > 0;
}

bool ResolveAddress(const char* text, uint16_t defaultPort, NetAddress& out) {
    char host[256];
    uint16_t port = 0;
    // Winsock is started last, so malformed text is refused without it, but still before
    // ResolveHost runs.
    if (!text || !SplitHostPort(text, host, sizeof host, defaultPort, port) || !Started()) {
        return false;
    }
    return ResolveHost(host, port, out);
}

int ListLocalAddresses(NetAddress* out, int capacity) {
    // The adapters' own addresses: the host name's lookup lists none under Wine.
    ULONG size = 16 * 1024;
    // When the buffer is too small the call writes the size it needs into size, and the next round
    // allocates that much. The list can grow between two calls, so one retry may not be enough;
    // the limit keeps the loop finite.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto* adapters = static_cast<IP_ADAPTER_ADDRESSES*>(std::malloc(size));
        if (!adapters) {
            return 0;
        }
        const ULONG flags =
            GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
        const ULONG result = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr, adapters, &size);
        if (result == ERROR_BUFFER_OVERFLOW) {
            std::free(adapters);
            continue;
        }
        int n = 0;
        if (result == NO_ERROR) {
            for (IP_ADAPTER_ADDRESSES* a = adapters; a && n < capacity; a = a->Next) {
                if (a->OperStatus != IfOperStatusUp) {
                    continue;
                }
                for (IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u && n < capacity;
                     u = u->Next) {
                    // Each address is converted straight into the next free slot, and n moves on
                    // only when it is accepted, so a refused one is overwritten. Entries from the
                    // returned count onwards mean nothing.
                    if (FromSockaddr(u->Address.lpSockaddr, out[n]) && FriendCanUse(out[n])) {
                        ++n;
                    }
                }
            }
        }
        std::free(adapters);
        return n;
    }
    return 0;
}

// The generator takes a 32-bit count, so a larger size is refused rather than cut short with the
// tail left unfilled. The null algorithm handle is valid only together with the system-preferred
// flag.
bool DrawSecureRandom(uint8_t* bytes, size_t size) {
    return size <= 0xFFFFFFFFu && BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size),
                                                  BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

} // namespace plat
