// Races on the local network: a Seek datagram that hosts answer with Here (net/protocol.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/protocol.h"
#include "platform/net.h"

struct NetRaceFound {
    plat::NetAddress host; // where its answer came from: the address to join
    NetHere here;
};

// Sends Seek to each target, then gathers the answers for waitMs: the races found (each host
// once), at most capacity. Blocks for waitMs.
int DiscoverNetRaces(plat::UdpSocket* socket, const plat::NetAddress* targets, int targetCount,
                     uint32_t waitMs, NetRaceFound* out, int capacity);

// "Ana's race, 2 of 4 (a code) at 192.168.1.20:25252", as the Join dialog lists it.
void FormatNetRaceFound(const NetRaceFound& race, char* text, size_t capacity);
