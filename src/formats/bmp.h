// The game's own reader and writer of Windows bitmaps (.bmp).
//
// Reads uncompressed 1, 4, 8, 16, 24 and 32-bit pictures and RLE4 / RLE8, bottom-up and
// top-down, into 8-bit R, G, B with the top row first. A malformed, truncated or oversized
// file is refused with a result code; the reader never reads outside the bytes it was given
// and never allocates more than the file's size can justify.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/image.h"

enum class BmpResult {
    Ok,
    CannotOpen,
    Truncated,   // the file ends before the data it describes
    Malformed,   // header fields that contradict each other
    Unsupported, // a valid bitmap of a kind the game does not read
    TooLarge,    // dimensions beyond the reader's limits
};

// The largest width or height accepted, and the largest pixel count.
constexpr int kBmpMaxDimension = 16384;
constexpr int64_t kBmpMaxPixels = 4096 * 4096;

BmpResult ReadBmp(const uint8_t* data, size_t size, RgbImage& out);
BmpResult ReadBmpFile(const char* path, RgbImage& out);

// Writes a 24-bit bottom-up uncompressed bitmap.
std::vector<uint8_t> EncodeBmp24(const RgbImage& image);
bool WriteBmp24File(const char* path, const RgbImage& image);
