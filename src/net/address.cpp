/*
 * Writes a network address as text into the caller's buffer: dotted IPv4 with its port, bracketed
 * IPv6 with its longest run of zero groups shortened to "::", or "none" for any other family.
 */
#include <cstdio>

#include "net/session.h"

void FormatNetAddress(const plat::NetAddress& a, char* text, size_t capacity) {
    if (capacity == 0) {
        return;
    }
    if (a.family == 4) {
        std::snprintf(text, capacity, "%u.%u.%u.%u:%u", a.bytes[0], a.bytes[1], a.bytes[2],
                      a.bytes[3], a.port);
        return;
    }
    if (a.family != 6) {
        std::snprintf(text, capacity, "none");
        return;
    }
    unsigned groups[8];
    for (int i = 0; i < 8; ++i) {
        // The high byte comes first: 0x20 and 0x01 make 2001.
        groups[i] = static_cast<unsigned>(a.bytes[2 * i] << 8 | a.bytes[2 * i + 1]);
    }
    int bestAt = -1, bestLength = 1; // a single zero group stays written
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && groups[j] == 0) {
            ++j;
        }
        // Strictly longer, so the first of two equal runs is the one shortened.
        if (j - i > bestLength) {
            bestAt = i;
            bestLength = j - i;
        }
        i = j > i ? j : i + 1;
    }
    char out[64];
    int n = std::snprintf(out, sizeof out, "[");
    for (int i = 0; i < 8; ++i) {
        if (i == bestAt) {
            n += std::snprintf(out + n, sizeof out - static_cast<size_t>(n), "::");
            // For 2001:db8:0:0:0:0:0:1 the run starts at 2 with length 5, so the index moves to 6
            // and the loop goes on at 7.
            i += bestLength - 1;
            continue;
        }
        // The group after the run takes no colon, as "::" already separates it.
        const bool colon = i > 0 && i != bestAt + bestLength;
        n += std::snprintf(out + n, sizeof out - static_cast<size_t>(n), "%s%x", colon ? ":" : "",
                           groups[i]);
    }
    std::snprintf(out + n, sizeof out - static_cast<size_t>(n), "]:%u", a.port);
    std::snprintf(text, capacity, "%s", out);
}
