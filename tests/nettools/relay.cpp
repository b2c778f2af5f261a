// trolvan_netrelay: a bad network between the guests and a host, for the end-to-end tests.
// Guests send to its port; it forwards to the host from a socket of its own per guest (so the
// host sees each as a player) and back, dropping a share of the datagrams and delaying the
// rest. With --fuzz it also sends the host, from a stranger's socket, a damaged copy of every
// datagram it forwards there and a datagram of random bytes.
//
//   trolvan_netrelay PORT HOST:PORT [--drop PERCENT] [--delay MS] [--jitter MS] [--fuzz]
//                    [--seconds S]
// It ends after S seconds (120) or on its own once the guests have been silent for 5 s, and
// prints what it forwarded, dropped and sent as fuzz, and for each guest the longest time
// the host's frames stood still on the way to it once the race had begun (seen from outside
// the games: the frame numbers of the Frames it passed on).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "net/protocol.h"
#include "platform/net.h"

namespace {

constexpr int kGuests = 3;
constexpr int kQueue = 4096;

struct Pending {
    uint32_t due = 0;
    int guest = -1;       // upstream socket of this guest, or
    bool toGuest = false; // from the host back to the guest
    size_t size = 0;
    uint8_t bytes[1500];
};

Pending queue[kQueue];
uint32_t randomState = 20261225;

uint32_t Next() {
    randomState = randomState * 1103515245u + 12345u;
    return randomState >> 8;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: trolvan_netrelay PORT HOST:PORT [--drop P] [--delay MS] "
                             "[--jitter MS] [--fuzz] [--seconds S]\n");
        return 2;
    }
    const long port = std::strtol(argv[1], nullptr, 10);
    plat::NetAddress host;
    if (!plat::ResolveAddress(argv[2], 0, host)) {
        std::fprintf(stderr, "trolvan_netrelay: cannot resolve %s\n", argv[2]);
        return 2;
    }
    long drop = 0, delay = 0, jitter = 0, seconds = 120;
    bool fuzz = false;
    for (int i = 3; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--drop") && more) {
            drop = std::strtol(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--delay") && more) {
            delay = std::strtol(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--jitter") && more) {
            jitter = std::strtol(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--seconds") && more) {
            seconds = std::strtol(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--fuzz")) {
            fuzz = true;
        } else {
            std::fprintf(stderr, "trolvan_netrelay: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    plat::UdpSocket* front = plat::OpenUdpSocket(static_cast<uint16_t>(port), 6);
    plat::UdpSocket* stranger = fuzz ? plat::OpenUdpSocket(0, 6) : nullptr;
    if (!front || (fuzz && !stranger)) {
        std::fprintf(stderr, "trolvan_netrelay: no socket on port %ld\n", port);
        return 2;
    }
    plat::UdpSocket* upstream[kGuests] = {};
    plat::NetAddress guests[kGuests];
    int guestCount = 0;
    unsigned forwarded = 0, dropped = 0, fuzzed = 0;
    uint32_t framesTo[kGuests] = {}, framesAt[kGuests] = {}, longestGap[kGuests] = {};
    const uint32_t began = ClockMilliseconds();
    uint32_t lastGuest = began;
    uint8_t data[1500];
    for (;;) {
        const uint32_t now = ClockMilliseconds();
        if (now - began > static_cast<uint32_t>(seconds) * 1000u ||
            (guestCount > 0 && now - lastGuest > 5000)) {
            break;
        }
        auto enqueue = [&](int guest, bool toGuest, const uint8_t* bytes, size_t size) {
            if (static_cast<long>(Next() % 100) < drop) {
                ++dropped;
                return;
            }
            for (Pending& p : queue) {
                if (p.guest < 0) {
                    const long spread =
                        jitter > 0 ? static_cast<long>(Next() % (2 * jitter + 1)) - jitter : 0;
                    p.due = now + static_cast<uint32_t>(delay + spread < 0 ? 0 : delay + spread);
                    p.guest = guest;
                    p.toGuest = toGuest;
                    p.size = size;
                    std::memcpy(p.bytes, bytes, size);
                    return;
                }
            }
            ++dropped; // a full queue is a lost datagram
        };
        plat::NetAddress from;
        size_t size = 0;
        while (plat::ReceiveDatagram(front, from, data, sizeof data, &size)) {
            int g = 0;
            while (g < guestCount && !plat::SameAddress(guests[g], from)) {
                ++g;
            }
            if (g == guestCount) {
                if (guestCount == kGuests || !(upstream[g] = plat::OpenUdpSocket(0, 6))) {
                    continue;
                }
                guests[guestCount++] = from;
            }
            lastGuest = now;
            enqueue(g, false, data, size);
            if (fuzz) {
                // A damaged copy: a few bytes changed, sometimes cut or lengthened.
                uint8_t copy[1500];
                std::memcpy(copy, data, size);
                size_t n = size;
                for (int k = 0, flips = 1 + static_cast<int>(Next() % 4); k < flips; ++k) {
                    copy[Next() % n] = static_cast<uint8_t>(Next());
                }
                if (Next() % 4 == 0) {
                    n = Next() % (n + 1);
                } else if (Next() % 4 == 0 && n + 8 < sizeof copy) {
                    n += 1 + Next() % 8;
                }
                plat::SendDatagram(stranger, host, copy, n);
                uint8_t noise[64];
                const size_t noiseSize = Next() % sizeof noise;
                for (size_t k = 0; k < noiseSize; ++k) {
                    noise[k] = static_cast<uint8_t>(Next());
                }
                plat::SendDatagram(stranger, host, noise, noiseSize);
                fuzzed += 2;
            }
        }
        for (int g = 0; g < guestCount; ++g) {
            while (plat::ReceiveDatagram(upstream[g], from, data, sizeof data, &size)) {
                enqueue(g, true, data, size);
            }
        }
        if (stranger) {
            while (plat::ReceiveDatagram(stranger, from, data, sizeof data, &size)) {
            }
        }
        for (Pending& p : queue) {
            if (p.guest >= 0 && static_cast<int32_t>(now - p.due) >= 0) {
                NetPacket packet;
                if (p.toGuest && DecodeNetPacket(p.bytes, p.size, packet) &&
                    packet.header.kind == NetKind::Frames) {
                    const uint32_t end = packet.frames.first + packet.frames.count;
                    uint32_t& known = framesTo[p.guest];
                    if (static_cast<int32_t>(end - known) > 0) {
                        if (known > 0 && now - framesAt[p.guest] > longestGap[p.guest]) {
                            longestGap[p.guest] = now - framesAt[p.guest];
                        }
                        known = end;
                        framesAt[p.guest] = now;
                    }
                }
                if (p.toGuest) {
                    plat::SendDatagram(front, guests[p.guest], p.bytes, p.size);
                } else {
                    plat::SendDatagram(upstream[p.guest], host, p.bytes, p.size);
                }
                ++forwarded;
                p.guest = -1;
            }
        }
        plat::WaitForDatagram(front, 1);
    }
    std::printf("relay forwarded %u dropped %u fuzz %u\n", forwarded, dropped, fuzzed);
    for (int g = 0; g < guestCount; ++g) {
        std::printf("frames guest %d up to %u longest gap %u ms\n", g + 1, framesTo[g],
                    longestGap[g]);
    }
    return 0;
}
