// Shared value types of the game: vectors, placement matrices, settings and colours.
#pragma once

#include <cstdint>

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// Sixteen floats in OpenGL column-major order: row r, column c is element 4c + r.
// Elements 12, 13, 14 hold the translation.
struct Matrix4 {
    float m[16] = {};
    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
};

// The six settings kept in options.opt, in file order.
struct Options {
    int32_t width = 640;
    int32_t windowed = 0;
    int32_t lights = 0;
    int32_t backgroundMusic = 0;
    int32_t useJoystick = 0;
    int32_t highQualityTextures = 0;
};
static_assert(sizeof(Options) == 24, "options.opt holds exactly six 32-bit values");

// HUD colours are 0x00BBGGRR, red in the low byte.
using Colour = uint32_t;
constexpr Colour MakeColour(int r, int g, int b) {
    return static_cast<Colour>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// Fixed-capacity list of placements with a count; an entry that does not fit is dropped.
template <int Capacity> struct InstanceList {
    static constexpr int capacity = Capacity;
    Matrix4 items[Capacity] = {};
    int count = 0;
};
