#include "core/random.h"

namespace {
RandomStream raceRandom;
} // namespace

int RandomStream::Int() {
    // The classic C-library linear congruential generator, high 15 bits.
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
}

void SeedRandom(uint32_t seed) {
    raceRandom.Seed(seed);
}

int RandomInt() {
    return raceRandom.Int();
}

float RandomUnit() {
    return raceRandom.Unit();
}

uint32_t RandomState() {
    return raceRandom.state();
}
