// A float kept as the 32 bits it is made of, and back: replays store the race's floats by
// their bits, so that they come back exactly.
#pragma once

#include <cstdint>
#include <cstring>

inline uint32_t Bits(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

inline float FloatOf(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}
