#include "core/random.h"

namespace {
uint32_t randomState = 1;
}

void SeedRandom(uint32_t seed) {
    randomState = seed;
}

int RandomInt() {
    // The classic C-library linear congruential generator, high 15 bits.
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}

float RandomUnit() {
    return static_cast<float>(RandomInt()) / 32767.0f;
}
