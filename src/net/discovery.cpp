/*
 * Finds races by sending one Seek to each target and then reading the socket until waitMs has
 * passed. Answers that decode as Here become entries in out, keyed by sender address, and the
 * formatter turns an entry into a line of text.
 */
#include "net/discovery.h"

#include <cstdio>

#include "core/clock.h"
#include "net/session.h"

int DiscoverNetRaces(plat::UdpSocket* socket, const plat::NetAddress* targets, int targetCount,
                     uint32_t waitMs, NetRaceFound* out, int capacity) {
    NetPacket seek;
    seek.header.kind = NetKind::Seek;
    seek.header.clock = 1;
    uint8_t bytes[kNetMaxPacket];
    const size_t size = EncodeNetPacket(seek, bytes, sizeof bytes);
    for (int i = 0; i < targetCount; ++i) {
        plat::SendDatagram(socket, targets[i], bytes, size);
    }
    int found = 0;
    const uint32_t began = ClockMilliseconds();
    // Unsigned subtraction keeps the elapsed time right when the clock wraps, and the wait below
    // gets only what is left of waitMs.
    for (uint32_t now = began; now - began < waitMs; now = ClockMilliseconds()) {
        plat::WaitForDatagram(socket, waitMs - (now - began));
        plat::NetAddress from;
        size_t got = 0;
        NetPacket p;
        while (plat::ReceiveDatagram(socket, from, bytes, sizeof bytes, &got)) {
            if (!DecodeNetPacket(bytes, got, p) || p.header.kind != NetKind::Here) {
                continue;
            }
            bool known = false;
            for (int k = 0; k < found; ++k) {
                known = known || plat::SameAddress(out[k].host, from);
            }
            // A full list drops further hosts, but the loop still drains the socket until the time
            // is up.
            if (!known && found < capacity) {
                out[found++] = {from, p.here};
            }
        }
    }
    return found;
}

void FormatNetRaceFound(const NetRaceFound& race, char* text, size_t capacity) {
    char address[plat::kNetAddressText];
    FormatNetAddress(race.host, address, sizeof address);
    std::snprintf(text, capacity, "%s's race, %d of 4%s%s at %s", race.here.name.text,
                  race.here.players, race.here.code ? " (a code)" : "",
                  race.here.started ? " (started)" : "", address);
}
