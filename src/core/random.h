// The game's own pseudo-random generator: 15-bit results, the same sequence on every build,
// so a seed replays the same village and the same race everywhere.
#pragma once

#include <cstdint>

void SeedRandom(uint32_t seed);
int RandomInt();    // 0 .. 32767
float RandomUnit(); // RandomInt() / 32767, in [0, 1]
