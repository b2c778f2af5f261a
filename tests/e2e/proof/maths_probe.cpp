// Prints a checksum of the C library's float sin, cos, atan2 and hypot over a fixed set of
// inputs, and of the core's own versions, so that the two builds' results can be compared:
//   g++ -std=c++20 -O2 -Isrc tests/e2e/proof/maths_probe.cpp src/core/maths.cpp -o probe
//   x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -static -Isrc tests/e2e/proof/maths_probe.cpp \
//       src/core/maths.cpp -o probe.exe
//   ./probe; bash tests/e2e/wine-env.sh wine probe.exe
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/maths.h"

namespace {
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
} // namespace

int main() {
    uint32_t state = 1;
    uint64_t library = 1469598103934665603ull, core = library;
    auto mix = [](uint64_t& h, float f) { h = (h ^ Bits(f)) * 1099511628211ull; };
    for (int i = 0; i < 1000000; ++i) {
        state = state * 1664525u + 1013904223u;
        float a = (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 16.0f;
        state = state * 1664525u + 1013904223u;
        float b = (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 1000.0f;
        mix(library, std::sin(a));
        mix(library, std::cos(a));
        mix(library, std::atan2(a, b));
        mix(library, std::hypot(a, b));
        mix(core, SinF(a));
        mix(core, CosF(a));
        mix(core, Atan2F(a, b));
        mix(core, HypotF(a, b));
    }
    std::printf("library %016llx core %016llx\n", static_cast<unsigned long long>(library),
                static_cast<unsigned long long>(core));
    return 0;
}
