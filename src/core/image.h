// A picture as 8-bit R, G, B rows, top row first: what the BMP reader gives and the track
// builder reads.
#pragma once

#include <cstdint>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height * 3 bytes, row 0 is the top row

    // Colour of pixel (x, y) as 0x00RRGGBB; 0xFFFFFFFF outside the image.
    uint32_t PixelRgb(int x, int y) const;
};
