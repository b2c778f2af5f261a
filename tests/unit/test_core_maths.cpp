// The core's own sin, cos, atan2 and hypot: accurate to the float's last bit, the library's
// answers at the special values, and the same bits on every build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/maths.h"

namespace {

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Distance in units of the float's last place between a result and the exact value.
double UlpError(float got, double exact) {
    const float nearest = static_cast<float>(exact);
    const double ulp = std::nextafter(std::fabs(nearest), std::numeric_limits<float>::infinity()) -
                       std::fabs(nearest);
    return std::fabs(static_cast<double>(got) - exact) / ulp;
}

// Inputs over the range the game meets (headings, bearings, offsets on the map) and beyond.
struct Sweep {
    uint32_t state = 7;
    float Next(float scale) {
        state = state * 1664525u + 1013904223u;
        return (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 2 * scale;
    }
};

TEST(CoreMaths, WithinOneUlpOfTheExactValue) {
    Sweep sweep;
    double worstSin = 0, worstCos = 0, worstAtan = 0, worstHypot = 0;
    for (int i = 0; i < 200000; ++i) {
        const float scale = i % 4 == 0 ? 1000.0f : 10.0f;
        const float a = sweep.Next(scale), b = sweep.Next(scale);
        worstSin = std::max(worstSin, UlpError(SinF(a), std::sin(static_cast<double>(a))));
        worstCos = std::max(worstCos, UlpError(CosF(a), std::cos(static_cast<double>(a))));
        worstAtan = std::max(worstAtan, UlpError(Atan2F(a, b), std::atan2(double{a}, double{b})));
        worstHypot = std::max(worstHypot, UlpError(HypotF(a, b), std::hypot(double{a}, double{b})));
    }
    EXPECT_LE(worstSin, 1.0);
    EXPECT_LE(worstCos, 1.0);
    EXPECT_LE(worstAtan, 1.0);
    EXPECT_LE(worstHypot, 1.0);
}

TEST(CoreMaths, SpecialValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const float pi = 3.14159265f;
    struct Case {
        float y, x, expected;
    };
    const Case atan2Cases[] = {
        {0.0f, 1.0f, 0.0f},          {-0.0f, 1.0f, -0.0f},      {0.0f, -1.0f, pi},
        {-0.0f, -1.0f, -pi},         {0.0f, 0.0f, 0.0f},        {-0.0f, 0.0f, -0.0f},
        {0.0f, -0.0f, pi},           {-0.0f, -0.0f, -pi},       {1.0f, 0.0f, pi / 2},
        {-1.0f, 0.0f, -pi / 2},      {1.0f, 1.0f, pi / 4},      {1.0f, -1.0f, 3 * pi / 4},
        {-1.0f, -1.0f, -3 * pi / 4}, {1.0f, inf, 0.0f},         {1.0f, -inf, pi},
        {inf, 1.0f, pi / 2},         {-inf, -inf, -3 * pi / 4}, {inf, inf, pi / 4},
    };
    for (const Case& c : atan2Cases) {
        const float got = Atan2F(c.y, c.x);
        EXPECT_EQ(Bits(got), Bits(c.expected)) << "atan2(" << c.y << ", " << c.x << ") = " << got;
    }
    EXPECT_TRUE(std::isnan(Atan2F(std::nanf(""), 1.0f)));
    EXPECT_TRUE(std::isnan(SinF(inf)));
    EXPECT_TRUE(std::isnan(CosF(-inf)));
    EXPECT_TRUE(std::isnan(SinF(std::nanf(""))));
    EXPECT_EQ(Bits(SinF(-0.0f)), Bits(-0.0f));
    EXPECT_EQ(CosF(0.0f), 1.0f);
    EXPECT_EQ(HypotF(3.0f, -4.0f), 5.0f);
    // Huge arguments stay in range instead of overflowing the quadrant count.
    for (float big : {3e9f, -1e20f, 3.4e38f}) {
        EXPECT_LE(std::fabs(SinF(big)), 1.0f) << big;
        EXPECT_LE(std::fabs(CosF(big)), 1.0f) << big;
    }
}

// The point of these functions: a race replays identically on both builds only if they give
// the same bits there. This checksum was taken on the Linux build and is checked again when
// the suite runs under Wine; the MinGW C library happens to give the same one.
TEST(CoreMaths, SameBitsOnEveryBuild) {
    Sweep sweep;
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](float f) { hash = (hash ^ Bits(f)) * 1099511628211ull; };
    for (int i = 0; i < 100000; ++i) {
        const float a = sweep.Next(8.0f), b = sweep.Next(500.0f);
        mix(SinF(a));
        mix(CosF(a));
        mix(Atan2F(a, b));
        mix(HypotF(a, b));
    }
    EXPECT_EQ(hash, 0x1381b8f9e74ccf7aull);
}

} // namespace
