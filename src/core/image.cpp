/*
 * Packs a pixel's three bytes into one word whose top byte stays zero, so no real colour equals
 * the outside marker.
 */
#include "core/image.h"

#include <cstddef>

uint32_t RgbImage::PixelRgb(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0xFFFFFFFFu;
    size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    if (at + 3 > rgb.size())
        return 0xFFFFFFFFu;
    return (static_cast<uint32_t>(rgb[at]) << 16) | (static_cast<uint32_t>(rgb[at + 1]) << 8) |
           rgb[at + 2];
}
