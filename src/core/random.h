// The game's own pseudo-random generator: 15-bit results, the same sequence on every build,
// so a seed replays the same village and the same race everywhere.
#pragma once

#include <cstdint>

void SeedRandom(uint32_t seed);
int RandomInt();    // 0 .. 32767
float RandomUnit(); // RandomInt() / 32767, in [0, 1]
// Where the generator stands, to start another from the same place.
uint32_t RandomState();

// A generator of its own, with the same sequence: what only shows (the dust) draws from one,
// so that nothing drawn can change a race.
class RandomStream {
public:
    void Seed(uint32_t seed) { state_ = seed; }
    int Int();
    float Unit() { return static_cast<float>(Int()) / 32767.0f; }
    uint32_t state() const { return state_; }

private:
    uint32_t state_ = 1;
};
