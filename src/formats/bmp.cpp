// Windows bitmap reader and 24-bit writer.
//
// Everything is read through bounds-checked little-endian helpers, and every size is checked
// in 64-bit arithmetic against the bytes of the file before anything is allocated. A palette
// index past the end of the colour table gives black, as GDI does for short tables.
#include "formats/bmp.h"
#include "core/bytes.h"
#include "core/file.h"
#include "platform/system.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

// An RLE stream cannot describe more pixels than this many per byte of data; a file that
// claims more is refused before its picture is allocated. Honest encoders stay near 128.
constexpr int64_t kRleMaxPixelsPerByte = 1024;

// A file larger than the biggest picture we accept, plus room for headers, is refused unread.
constexpr int64_t kBmpMaxFileSize = kBmpMaxPixels * 4 + (1 << 20);

// One channel of a BI_BITFIELDS pixel: the mask's position and width, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // False for a mask whose bits are not contiguous.
    bool Set(uint32_t m) {
        mask = m;
        shift = 0;
        bits = 0;
        // A zero mask is accepted as an absent channel, which Extract turns into 0. Returning here
        // also keeps the shift loop below from searching for a set bit that does not exist.
        if (m == 0)
            return true;
        while (((m >> shift) & 1) == 0)
            ++shift;
        uint32_t v = m >> shift;
        while (bits < 32 && ((v >> bits) & 1))
            ++bits;
        // After the low run of ones is counted, any bit left above it means a gap. 0x7C00 gives
        // shift 10 and bits 5 with nothing left; 0x0A gives shift 1 and bits 1 with 2 left over,
        // so it is refused. A full 32-bit run is tested first because shifting by 32 is undefined.
        return bits == 32 || (v >> bits) == 0;
    }
    uint8_t Extract(uint32_t pixel) const {
        if (bits == 0)
            return 0;
        uint32_t v = (pixel & mask) >> shift;
        // Wide channels keep their top 8 bits. Taking them here also keeps bits below 8 for the
        // shift and the multiplication that follow.
        if (bits >= 8)
            return static_cast<uint8_t>(v >> (bits - 8));
        uint32_t maxValue = (1u << bits) - 1;
        // Adding half of maxValue rounds to nearest, and full scale maps exactly to 255. With 5
        // bits, 16 becomes (4080 + 15) / 31 = 132 and 31 becomes 255.
        return static_cast<uint8_t>((v * 255 + maxValue / 2) / maxValue);
    }
};

// Colours are held as R, G, B. Only the first count entries come from the file, and Put checks
// each index against count, so callers may pass raw pixel values.
struct Palette {
    uint8_t rgb[256][3] = {};
    int count = 0;

    void Put(uint8_t* dst, uint32_t index) const {
        if (static_cast<int>(index) < count) {
            dst[0] = rgb[index][0];
            dst[1] = rgb[index][1];
            dst[2] = rgb[index][2];
        } else {
            dst[0] = dst[1] = dst[2] = 0;
        }
    }
};

// Decodes RLE8 (nibbles false) or RLE4 into palette indices, clipping what falls outside the
// picture. Pixels the stream skips stay black.
BmpResult DecodeRle(const uint8_t* data, size_t size, bool nibbles, int width, int height,
                    bool topDown, const Palette& palette, RgbImage& out) {
    size_t pos = 0;
    int64_t x = 0;
    int64_t y = 0; // rows counted from the first stored row
    auto put = [&](uint32_t index) {
        // x and y can run past the picture after a delta, so the bounds are tested at each write.
        // They are 64-bit, as is the row arithmetic.
        if (x < width && y < height) {
            int64_t row = topDown ? y : height - 1 - y;
            palette.Put(&out.rgb[static_cast<size_t>((row * width + x) * 3)], index);
        }
        ++x;
    };
    while (y < height) {
        // Each advance of pos is preceded by a check like this one, so pos never exceeds size and
        // the unsigned subtraction cannot wrap.
        if (size - pos < 2)
            return BmpResult::Truncated;
        uint8_t count = data[pos];
        uint8_t value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            // A run stops at the right edge and does not wrap into the next row; only an end of
            // line or a delta changes y. In RLE4 the two nibbles of value alternate, high one
            // first.
            for (int i = 0; i < count && x < width; ++i)
                put(nibbles ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            // Ending early is valid: rows not reached keep the black that ReadBmp filled in.
            return BmpResult::Ok;
        } else if (value == 2) { // delta
            if (size - pos < 2)
                return BmpResult::Truncated;
            // A delta moves relative to the current position and leaves x where it lands, unlike
            // an end of line, which resets it.
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
        } else { // absolute run, padded to a 16-bit boundary
            // Five RLE4 pixels take 3 bytes, padded to 4; three RLE8 pixels take 3 bytes, also
            // padded to 4.
            size_t bytes = nibbles ? (value + 1u) / 2 : value;
            bytes += bytes & 1;
            if (size - pos < bytes)
                return BmpResult::Truncated;
            for (int i = 0; i < value && x < width; ++i) {
                uint8_t b = data[pos + (nibbles ? i / 2 : i)];
                put(nibbles ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            // The whole padded run is consumed even when the loop stopped at the right edge,
            // otherwise leftover pixels would be read as commands.
            pos += bytes;
        }
    }
    // Moving past the last row also completes the picture, so a stream without an end-of-bitmap
    // code is accepted once all rows are passed.
    return BmpResult::Ok;
}

} // namespace

// Checks run from the header outwards: sizes, dimensions, compression, masks, palette, then pixel
// data. The picture is built in a local image and moved to out only on success, so every failure
// leaves out empty.
BmpResult ReadBmp(const uint8_t* data, size_t size, RgbImage& out) {
    out = RgbImage{};
    // 14 bytes of file header plus the smallest info header, 12 bytes. This makes the fixed reads
    // below and the subtraction size - 14 valid.
    if (data == nullptr || size < 14 + 12)
        return BmpResult::Truncated;
    if (data[0] != 'B' || data[1] != 'M')
        return BmpResult::Malformed;
    const uint32_t pixelOffset = ReadLe32(data + 10);
    const uint32_t headerSize = ReadLe32(data + 14);
    if (headerSize < 12)
        return BmpResult::Malformed;
    // Once this holds, each field read through info lies inside the file, because each branch
    // below reads only within the header size it requires.
    if (headerSize > size - 14)
        return BmpResult::Truncated;
    const uint8_t* info = data + 14;

    int64_t width, height;
    uint32_t bitCount, compression = kBiRgb, colourCount = 0;
    size_t paletteEntrySize;
    if (headerSize == 12) { // OS/2 core header
        width = ReadLe16(info + 4);
        height = static_cast<int16_t>(ReadLe16(info + 6));
        bitCount = ReadLe16(info + 10);
        paletteEntrySize = 3;
    } else if (headerSize >= 40) {
        width = static_cast<int32_t>(ReadLe32(info + 4));
        height = static_cast<int32_t>(ReadLe32(info + 8));
        bitCount = ReadLe16(info + 14);
        compression = ReadLe32(info + 16);
        colourCount = ReadLe32(info + 32);
        paletteEntrySize = 4;
    } else {
        return BmpResult::Unsupported; // the rare 16..36-byte OS/2 2.x headers
    }

    const bool topDown = height < 0;
    // The height is already 64-bit, so negating even the lowest 32-bit value cannot overflow.
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0)
        return BmpResult::Malformed;
    if (width > kBmpMaxDimension || height > kBmpMaxDimension || width * height > kBmpMaxPixels)
        return BmpResult::TooLarge;

    switch (compression) {
    case kBiRgb:
        if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
            bitCount != 32)
            return BmpResult::Unsupported;
        break;
    case kBiRle8:
    case kBiRle4:
        // RLE8 goes only with 8 bits per pixel and RLE4 only with 4. Top-down RLE is refused, so
        // DecodeRle is always called here with topDown false.
        if (bitCount != (compression == kBiRle8 ? 8u : 4u) || topDown)
            return BmpResult::Malformed;
        break;
    case kBiBitfields:
        if (bitCount != 16 && bitCount != 32)
            return BmpResult::Malformed;
        break;
    default:
        return BmpResult::Unsupported;
    }

    // Colour masks: inside a V2+ header, or right after a 40-byte one.
    size_t tableStart = 14 + static_cast<size_t>(headerSize);
    Channel red, green, blue;
    if (compression == kBiBitfields) {
        // The three masks take bytes 40 to 51 of the header, so a header must be at least 52 bytes
        // long to contain them; a shorter one has them directly after it.
        const uint8_t* masks = info + 40;
        if (headerSize < 52) {
            if (size - tableStart < 12)
                return BmpResult::Truncated;
            masks = data + tableStart;
            tableStart += 12;
        }
        if (!red.Set(ReadLe32(masks)) || !green.Set(ReadLe32(masks + 4)) ||
            !blue.Set(ReadLe32(masks + 8)))
            return BmpResult::Malformed;
    } else if (bitCount == 16) {
        // Uncompressed 16-bit pixels are 5-5-5 with the top bit unused.
        red.Set(0x7C00);
        green.Set(0x03E0);
        blue.Set(0x001F);
    } else if (bitCount == 32) {
        red.Set(0x00FF0000);
        green.Set(0x0000FF00);
        blue.Set(0x000000FF);
    }

    Palette palette;
    if (bitCount <= 8) {
        const uint32_t maxColours = 1u << bitCount;
        // Zero means a full table. Capping the count at 1 << bitCount also keeps it within the 256
        // entries of Palette.
        if (colourCount == 0 || colourCount > maxColours)
            colourCount = maxColours;
        // A table cut short by the pixel data or the end of the file holds what fits.
        uint64_t tableEnd = pixelOffset > tableStart ? pixelOffset : size;
        if (tableEnd > size)
            tableEnd = size;
        // With a 40-byte header the table starts at 54. If the pixels start at 94, only (94 - 54)
        // / 4 = 10 colours fit, and indices from 10 up give black.
        uint64_t fit = tableEnd > tableStart ? (tableEnd - tableStart) / paletteEntrySize : 0;
        if (fit < colourCount)
            colourCount = static_cast<uint32_t>(fit);
        palette.count = static_cast<int>(colourCount);
        for (uint32_t i = 0; i < colourCount; ++i) {
            const uint8_t* e = data + tableStart + i * paletteEntrySize;
            // Entries are stored blue, green, red; the fourth byte of a 4-byte entry is ignored.
            palette.rgb[i][0] = e[2];
            palette.rgb[i][1] = e[1];
            palette.rgb[i][2] = e[0];
        }
    }

    // Past this check at least one pixel byte exists and size - pixelOffset cannot wrap.
    if (pixelOffset >= size)
        return BmpResult::Truncated;
    const uint8_t* pixels = data + pixelOffset;
    const size_t pixelBytes = size - pixelOffset;
    const int64_t pixelCount = width * height;

    if (compression == kBiRle8 || compression == kBiRle4) {
        if (pixelCount > static_cast<int64_t>(pixelBytes) * kRleMaxPixelsPerByte)
            return BmpResult::TooLarge;
        RgbImage image;
        image.width = static_cast<int>(width);
        image.height = static_cast<int>(height);
        // The zero fill matters: pixels the stream skips are never written by DecodeRle.
        image.rgb.assign(static_cast<size_t>(pixelCount) * 3, 0);
        BmpResult result = DecodeRle(pixels, pixelBytes, compression == kBiRle4, image.width,
                                     image.height, topDown, palette, image);
        if (result == BmpResult::Ok)
            out = std::move(image);
        return result;
    }

    // Rows are padded to 32 bits. Five 24-bit pixels are 120 bits, (120 + 31) / 32 = 4 words, so
    // 16 bytes. The comparison below covers every row before memory is taken and lets the loop
    // read without further checks.
    const int64_t stride = ((width * bitCount + 31) / 32) * 4;
    if (stride * height > static_cast<int64_t>(pixelBytes))
        return BmpResult::Truncated;

    RgbImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgb.resize(static_cast<size_t>(pixelCount) * 3);
    for (int64_t stored = 0; stored < height; ++stored) {
        const uint8_t* src = pixels + stored * stride;
        int64_t row = topDown ? stored : height - 1 - stored;
        uint8_t* dst = &image.rgb[static_cast<size_t>(row * width * 3)];
        for (int64_t x = 0; x < width; ++x, dst += 3) {
            switch (bitCount) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
                palette.Put(dst, (src[x >> 3] >> (7 - (x & 7))) & 1);
                break;
            case 4:
                palette.Put(dst, (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4));
                break;
            case 8:
                palette.Put(dst, src[x]);
                break;
            case 24:
                dst[0] = src[x * 3 + 2];
                dst[1] = src[x * 3 + 1];
                dst[2] = src[x * 3];
                break;
            default: {
                // Only 16 and 32 bits reach this case, since other depths were refused above; both
                // have their channels set by then.
                uint32_t v = bitCount == 16 ? ReadLe16(src + x * 2) : ReadLe32(src + x * 4);
                dst[0] = red.Extract(v);
                dst[1] = green.Extract(v);
                dst[2] = blue.Extract(v);
                break;
            }
            }
        }
    }
    out = std::move(image);
    return BmpResult::Ok;
}

// Turns the file reader's results into bitmap results; a path that is not a file counts as
// CannotOpen.
BmpResult ReadBmpFile(const char* path, RgbImage& out) {
    out = RgbImage{};
    std::vector<uint8_t> bytes;
    switch (ReadWholeFile(path, kBmpMaxFileSize, bytes)) {
    case FileReadResult::Ok:
        return ReadBmp(bytes.data(), bytes.size(), out);
    case FileReadResult::TooLarge:
        return BmpResult::TooLarge;
    case FileReadResult::Truncated:
        return BmpResult::Truncated;
    case FileReadResult::CannotOpen:
    case FileReadResult::NotAFile:
        break;
    }
    return BmpResult::CannotOpen;
}

// Returns an empty vector when the dimensions are out of range or the pixel data does not match
// them exactly; WriteBmp24File relies on that as its failure signal.
std::vector<uint8_t> EncodeBmp24(const RgbImage& image) {
    std::vector<uint8_t> out;
    if (image.width <= 0 || image.height <= 0 || image.width > kBmpMaxDimension ||
        image.height > kBmpMaxDimension ||
        image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3)
        return out;
    // Rounds the row up to a multiple of 4: width 5 gives 15 bytes, stored as 16. At the largest
    // dimensions the image takes 49152 * 16384 = 805306368 bytes, so the 32-bit sizes hold.
    const uint32_t stride = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
    const uint32_t imageSize = stride * static_cast<uint32_t>(image.height);
    out.reserve(54 + imageSize);
    out.push_back('B');
    out.push_back('M');
    AppendLe32(out, 54 + imageSize);
    AppendLe32(out, 0);
    AppendLe32(out, 54);
    AppendLe32(out, 40);
    AppendLe32(out, static_cast<uint32_t>(image.width));
    // A positive height marks the rows as bottom-up, matching the loop below that starts from the
    // last row.
    AppendLe32(out, static_cast<uint32_t>(image.height));
    AppendLe16(out, 1);
    AppendLe16(out, 24);
    AppendLe32(out, kBiRgb);
    AppendLe32(out, imageSize);
    AppendLe32(out, 2835); // 72 dpi
    AppendLe32(out, 2835);
    AppendLe32(out, 0);
    AppendLe32(out, 0);
    for (int row = image.height - 1; row >= 0; --row) {
        const uint8_t* src = &image.rgb[static_cast<size_t>(row) * image.width * 3];
        for (int x = 0; x < image.width; ++x) {
            out.push_back(src[x * 3 + 2]);
            out.push_back(src[x * 3 + 1]);
            out.push_back(src[x * 3]);
        }
        for (uint32_t pad = static_cast<uint32_t>(image.width) * 3; pad < stride; ++pad)
            out.push_back(0);
    }
    return out;
}

bool WriteBmp24File(const char* path, const RgbImage& image) {
    // Encoding comes before opening, so an image that cannot be encoded leaves an existing file at
    // path untouched.
    std::vector<uint8_t> bytes = EncodeBmp24(image);
    if (bytes.empty() || path == nullptr)
        return false;
    std::FILE* file = plat::OpenFile(path, "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may fail only at this point.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}
