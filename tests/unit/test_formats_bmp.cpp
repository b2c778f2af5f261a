// The bitmap reader and writer, on small pictures built byte by byte here.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/bmp.h"
#include "test_file_support.h"

namespace {

// Describes small bitmaps as data, turns them into file bytes and checks what the reader and
// writer do with them. A layout goes through BuildBmp to ReadBmp, and Pixels flattens the result,
// top row first, for comparison with the expected colours. DepthCases serves two tests: one reads
// each picture whole, the other cuts the same files at each length. The remaining tests feed in
// contradictory headers, palette indices and run lengths that go too far, and pictures for the
// encoder.
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;

// Colours as 0xRRGGBB, the form that PixelRgb returns and that BuildBmp takes for palettes.
constexpr uint32_t K = 0x000000, W = 0xFFFFFF, R = 0xFF0000, G = 0x00FF00, B = 0x0000FF;

// What BuildBmp needs to write one file. Nothing here is checked for agreement, so that a test can
// ask for a negative width, missing rows or a compression that does not fit the depth.
struct BmpLayout {
    int32_t width, height;
    uint16_t bits;
    uint32_t compression;
    std::vector<uint32_t> palette; // 0xRRGGBB
    std::vector<uint8_t> pixels;
    // 12 selects the short core header with 16-bit sizes and 3-byte palette entries; 40 and 108
    // use the long form.
    uint32_t headerSize;
    // With a 40-byte header and kBitfields there must be exactly three: BuildBmp reserves 12 bytes
    // for them but writes as many as it is given, so another count would move the pixels away from
    // the stated offset.
    std::vector<uint32_t> masks; // red, green, blue

    // The defaults let the tables leave out the header size and masks in the common case of a
    // 40-byte header.
    BmpLayout(int32_t w, int32_t h, uint16_t bitCount, uint32_t comp, std::vector<uint32_t> pal,
              std::vector<uint8_t> px, uint32_t header = 40, std::vector<uint32_t> m = {})
        : width(w), height(h), bits(bitCount), compression(comp), palette(std::move(pal)),
          pixels(std::move(px)), headerSize(header), masks(std::move(m)) {}
};

// Little-endian; bits above the low 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Writes the 14-byte file header, the info header, masks if they stand apart, the palette and the
// pixels as given. Row padding is not added: the layout's pixel bytes must already contain it.
std::vector<uint8_t> BuildBmp(const BmpLayout& s) {
    const bool core = s.headerSize == 12;
    const size_t entry = core ? 3 : 4;
    // Where the pixels start. The 4-bit case with its 16 colours gives 14 + 40 + 16 * 4 = 118; the
    // core header case with 4 colours gives 14 + 12 + 4 * 3 = 38.
    size_t offset = 14 + s.headerSize + s.palette.size() * entry;
    // Only after a 40-byte header do the masks take extra room; a longer header holds them inside
    // itself.
    if (s.compression == kBitfields && s.headerSize == 40)
        offset += 12;
    std::vector<uint8_t> out{'B', 'M'};
    Put32(out, static_cast<uint32_t>(offset + s.pixels.size()));
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(offset));
    Put32(out, s.headerSize);
    if (core) {
        Put16(out, static_cast<uint32_t>(s.width));
        Put16(out, static_cast<uint32_t>(s.height));
        Put16(out, 1);
        Put16(out, s.bits);
    } else {
        Put32(out, static_cast<uint32_t>(s.width));
        Put32(out, static_cast<uint32_t>(s.height));
        Put16(out, 1);
        Put16(out, s.bits);
        Put32(out, s.compression);
        Put32(out, static_cast<uint32_t>(s.pixels.size()));
        Put32(out, 2835);
        Put32(out, 2835);
        Put32(out, static_cast<uint32_t>(s.palette.size()));
        Put32(out, 0);
        // Fills a longer header up to its stated size. For 108 bytes that is 17 more words, the
        // masks first and zeros after them; for 40 the loop does not run.
        for (uint32_t i = 40; i < s.headerSize; i += 4)
            Put32(out, (i - 40) / 4 < s.masks.size() ? s.masks[(i - 40) / 4] : 0);
        if (s.compression == kBitfields && s.headerSize == 40)
            for (uint32_t m : s.masks)
                Put32(out, m);
    }
    // Palette entries are stored blue, green, red, with a fourth zero byte except under the core
    // header.
    for (uint32_t c : s.palette) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c >> 16));
        if (!core)
            out.push_back(0);
    }
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
    return out;
}

// Row by row from the top, the same order as the expected lists.
std::vector<uint32_t> Pixels(const RgbImage& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            out.push_back(image.PixelRgb(x, y));
    return out;
}

struct DepthCase {
    const char* name;
    BmpLayout layout;
    std::vector<uint32_t> expected; // 3 x 2, top row first
};

// Each picture is 3 x 2; rows are stored bottom row first unless the height is negative.
std::vector<DepthCase> DepthCases() {
    // The two rows mirror each other, so a flipped picture or swapped red and blue fails. Most
    // files store the lower row first: in the 1-bit case 0x40 is 010, the lower row K W K, and
    // 0xA0 is 101, the upper row W K W.
    const std::vector<uint32_t> rgbTopBgrBottom = {R, G, B, B, G, R};
    // Indices 1 to 3 match the 8-bit palette, so the nibbles 3 2 1 give B G R. In the RLE4 case
    // the run 3, 0x32 alternates its two nibbles: 3 2 3, that is B G B.
    std::vector<uint32_t> sixteen(16, K);
    sixteen[1] = R;
    sixteen[2] = G;
    sixteen[3] = B;
    return {
        {"1-bit", {3, 2, 1, kRgb, {K, W}, {0x40, 0, 0, 0, 0xA0, 0, 0, 0}}, {W, K, W, K, W, K}},
        {"4-bit", {3, 2, 4, kRgb, sixteen, {0x32, 0x10, 0, 0, 0x12, 0x30, 0, 0}}, rgbTopBgrBottom},
        {"8-bit", {3, 2, 8, kRgb, {K, R, G, B}, {3, 2, 1, 0, 1, 2, 3, 0}}, rgbTopBgrBottom},
        {"8-bit core header",
         {3, 2, 8, kRgb, {K, R, G, B}, {3, 2, 1, 0, 1, 2, 3, 0}, 12},
         rgbTopBgrBottom},
        {"16-bit 5-5-5",
         {3,
          2,
          16,
          kRgb,
          {},
          {0x1F, 0, 0xE0, 0x03, 0, 0x7C, 0, 0, 0, 0x7C, 0xE0, 0x03, 0x1F, 0, 0, 0}},
         rgbTopBgrBottom},
        // Mid values expand by bit replication: 5-bit 16 -> 132, 6-bit 32 -> 130.
        {"16-bit 5-6-5 bitfields",
         {3,
          2,
          16,
          kBitfields,
          {},
          {0x1F, 0, 0xE0, 0x07, 0, 0xF8, 0, 0, 0x10, 0x84, 0xE0, 0x07, 0x1F, 0, 0, 0},
          40,
          {0xF800, 0x07E0, 0x001F}},
         {0x848284, G, B, B, G, R}},
        {"16-bit 5-6-5 in a V4 header",
         {3,
          2,
          16,
          kBitfields,
          {},
          {0x1F, 0, 0xE0, 0x07, 0, 0xF8, 0, 0, 0, 0xF8, 0xE0, 0x07, 0x1F, 0, 0, 0},
          108,
          {0xF800, 0x07E0, 0x001F}},
         rgbTopBgrBottom},
        {"24-bit",
         {3, 2, 24, kRgb, {}, {255, 0, 0,   0, 255, 0, 0,   0, 255, 0, 0, 0,
                               0,   0, 255, 0, 255, 0, 255, 0, 0,   0, 0, 0}},
         rgbTopBgrBottom},
        {"24-bit top-down",
         {3, -2, 24, kRgb, {}, {0,   0, 255, 0, 255, 0, 255, 0, 0,   0, 0, 0,
                                255, 0, 0,   0, 255, 0, 0,   0, 255, 0, 0, 0}},
         rgbTopBgrBottom},
        {"32-bit",
         {3, 2, 32, kRgb, {}, {255, 0, 0,   9, 0, 255, 0, 9, 0,   0, 255, 9,
                               0,   0, 255, 9, 0, 255, 0, 9, 255, 0, 0,   9}},
         rgbTopBgrBottom},
        // Red in the low byte: the masks, not the usual order, decide.
        {"32-bit bitfields",
         {3,
          2,
          32,
          kBitfields,
          {},
          {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0},
          40,
          {0x000000FF, 0x0000FF00, 0x00FF0000}},
         rgbTopBgrBottom},
        // Bottom row absolute, top row as three runs, then end of bitmap.
        {"RLE8",
         {3, 2, 8, kRle8, {K, R, G, B}, {0, 3, 3, 2, 1, 0, 0, 0, 1, 1, 1, 2, 1, 3, 0, 1}},
         rgbTopBgrBottom},
        // Bottom row one run of alternating nibbles, top row absolute nibbles.
        {"RLE4",
         {3, 2, 4, kRle4, sixteen, {3, 0x32, 0, 0, 0, 3, 0x12, 0x30, 0, 1}},
         {R, G, B, B, G, B}},
    };
}

TEST(BmpRead, EveryDepthGivesTopRowFirstRgb) {
    for (const DepthCase& c : DepthCases()) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = BuildBmp(c.layout);
        RgbImage image;
        ASSERT_EQ(ReadBmp(file.data(), file.size(), image), BmpResult::Ok);
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(Pixels(image), c.expected);
    }
}

// Cut anywhere, a valid file must be refused without reading past the cut (ASan watches).
TEST(BmpRead, EveryPrefixOfAValidFileIsRefused) {
    for (const DepthCase& c : DepthCases()) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = BuildBmp(c.layout);
        // The last byte is often mere row padding, and a file without it must be refused too. In
        // the RLE cases the last byte belongs to the end-of-bitmap mark.
        for (size_t length = 0; length < file.size(); ++length) {
            // A copy of just this length puts the cut at the end of its own heap block; within the
            // full file, a read past the cut would go unnoticed.
            std::vector<uint8_t> cut(file.begin(), file.begin() + length);
            RgbImage image;
            ASSERT_NE(ReadBmp(cut.data(), cut.size(), image), BmpResult::Ok) << length;
            EXPECT_TRUE(image.rgb.empty());
        }
    }
}

TEST(BmpRead, HostileHeadersAreRefused) {
    struct Case {
        const char* name;
        BmpLayout layout;
        BmpResult expected;
    };
    // One row of three 24-bit pixels: 9 bytes padded to 12. It is enough for a 3 x 1 picture, so
    // those cases fail by their header and not for want of bytes.
    const std::vector<uint8_t> row24(12, 0);
    // The expected results also fix an order of checks. 4096 x 4097 with 12 bytes is TooLarge, not
    // Truncated, so the size limits come before the byte count; 4000 x 4000 is within them and
    // fails on its bytes. INT32_MIN has no positive counterpart in 32 bits, so plain negation
    // would overflow.
    const Case cases[] = {
        {"width beyond the limit",
         {kBmpMaxDimension + 1, 1, 24, kRgb, {}, row24},
         BmpResult::TooLarge},
        {"pixel count beyond the limit", {4096, 4097, 24, kRgb, {}, row24}, BmpResult::TooLarge},
        {"most negative height", {3, INT32_MIN, 24, kRgb, {}, row24}, BmpResult::TooLarge},
        {"negative width", {-3, 1, 24, kRgb, {}, row24}, BmpResult::Malformed},
        {"zero height", {3, 0, 24, kRgb, {}, row24}, BmpResult::Malformed},
        {"rows missing", {3, 2, 24, kRgb, {}, row24}, BmpResult::Truncated},
        {"huge picture with few bytes", {4000, 4000, 24, kRgb, {}, row24}, BmpResult::Truncated},
        {"RLE with 24 bits", {3, 1, 24, kRle8, {}, {0, 1}}, BmpResult::Malformed},
        {"top-down RLE", {3, -1, 8, kRle8, {K}, {0, 1}}, BmpResult::Malformed},
        {"bitfields with 24 bits",
         {3, 1, 24, kBitfields, {}, row24, 40, {0xFF, 0xFF00, 0xFF0000}},
         BmpResult::Malformed},
        {"non-contiguous mask",
         {1, 1, 32, kBitfields, {}, {0, 0, 0, 0}, 40, {0xF0F, 0xF000, 0xFF0000}},
         BmpResult::Malformed},
        {"JPEG inside", {3, 1, 24, 4, {}, row24}, BmpResult::Unsupported},
        {"2 bits per pixel", {3, 1, 2, kRgb, {}, {0, 0, 0, 0}}, BmpResult::Unsupported},
        // An RLE stream of one end-of-bitmap cannot justify sixteen million pixels.
        {"RLE far beyond its bytes", {4096, 4096, 8, kRle8, {K}, {0, 1}}, BmpResult::TooLarge},
        {"RLE absolute run past the end",
         {3, 1, 8, kRle8, {K}, {0, 5, 1, 1}},
         BmpResult::Truncated},
        {"RLE without an end", {3, 2, 8, kRle8, {K}, {3, 0, 0, 0}}, BmpResult::Truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = BuildBmp(c.layout);
        RgbImage image;
        EXPECT_EQ(ReadBmp(file.data(), file.size(), image), c.expected);
        // A refusal leaves no pixels behind, even when decoding had already begun, as in the RLE
        // streams that break off.
        EXPECT_TRUE(image.rgb.empty());
    }
}

TEST(BmpRead, BrokenFileHeaderFields) {
    std::vector<uint8_t> good = BuildBmp({3, 1, 24, kRgb, {}, std::vector<uint8_t>(12, 0)});
    RgbImage image;
    // The unchanged file must read well first; otherwise the refusals below would prove nothing
    // about the changed field.
    ASSERT_EQ(ReadBmp(good.data(), good.size(), image), BmpResult::Ok);

    std::vector<uint8_t> notBm = good;
    notBm[0] = 'P';
    EXPECT_EQ(ReadBmp(notBm.data(), notBm.size(), image), BmpResult::Malformed);

    std::vector<uint8_t> offsetPastEnd = good;
    // Bytes 10 to 13 hold the pixel offset. It becomes 0x7F0000FF, far past the 66 bytes of the
    // file but still positive if taken as signed.
    offsetPastEnd[10] = 0xFF;
    offsetPastEnd[13] = 0x7F;
    EXPECT_EQ(ReadBmp(offsetPastEnd.data(), offsetPastEnd.size(), image), BmpResult::Truncated);

    std::vector<uint8_t> hugeHeader = good;
    // A header size of 0xFFFFFFFF: adding the 14 bytes before it in 32 bits would wrap to 13 and
    // seem to fit.
    hugeHeader[14] = hugeHeader[15] = hugeHeader[16] = hugeHeader[17] = 0xFF;
    EXPECT_EQ(ReadBmp(hugeHeader.data(), hugeHeader.size(), image), BmpResult::Truncated);

    // No bytes at all counts as a file cut short; the null pointer must not be read.
    EXPECT_EQ(ReadBmp(nullptr, 0, image), BmpResult::Truncated);
}

TEST(BmpRead, PaletteIndexPastTheTableIsBlack) {
    // Two colours in the table, indices 1, 2 and 200 used.
    std::vector<uint8_t> file = BuildBmp({3, 1, 8, kRgb, {R, G}, {1, 2, 200, 0}});
    RgbImage image;
    ASSERT_EQ(ReadBmp(file.data(), file.size(), image), BmpResult::Ok);
    // Index 2 would fall on the pixel bytes that follow the two-entry table and give 0xC80201 if
    // it were looked up there.
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{G, K, K}));
}

TEST(BmpRead, RleOverrunsAreClippedToThePicture) {
    // A run of 255 in a 3-wide row, an absolute run longer than the row, then a delta that
    // jumps far past the top: nothing is written outside the picture and the rest is black.
    std::vector<uint8_t> file =
        BuildBmp({3,
                  3,
                  8,
                  kRle8,
                  {K, R, G, B},
                  {255, 1, 0, 0, 0, 5, 2, 2, 2, 2, 2, 0, 0, 0, 0, 2, 200, 200}});
    RgbImage image;
    ASSERT_EQ(ReadBmp(file.data(), file.size(), image), BmpResult::Ok);
    // The stream has no end-of-bitmap mark, yet the result is Ok, since the delta has already left
    // the picture. The top row was never written and stays black.
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{K, K, K, G, G, G, R, R, R}));
}

TEST(BmpRead, PixelOutsideThePictureIsAllOnes) {
    std::vector<uint8_t> file = BuildBmp({3, 1, 8, kRgb, {R, G}, {1, 1, 1, 0}});
    RgbImage image;
    ASSERT_EQ(ReadBmp(file.data(), file.size(), image), BmpResult::Ok);
    // One step beyond each side. The answer differs from white, 0x00FFFFFF, because a colour uses
    // only the low 24 bits.
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, 1}, {0, -1}})
        EXPECT_EQ(image.PixelRgb(x, y), 0xFFFFFFFFu);
    EXPECT_EQ(image.PixelRgb(2, 0), G);
}

TEST(BmpWrite, Writes24BitBottomUpAndReadsBack) {
    RgbImage image;
    image.width = 3; // 9 bytes a row, padded to 12
    image.height = 2;
    // Top row first, red, green, blue, without padding. The bottom row starts with 10, 11, 12, so
    // the file's pixel data must start with 12, 11, 10.
    image.rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    std::vector<uint8_t> file = EncodeBmp24(image);
    // 14 + 40 bytes of headers, then two rows of 12.
    ASSERT_EQ(file.size(), 54u + 24u);
    EXPECT_EQ(file[28], 24); // bits per pixel
    EXPECT_EQ(file[22], 2);  // positive height: bottom-up
    EXPECT_EQ(file[54], 12); // first stored pixel is the bottom-left one, as B G R
    EXPECT_EQ(file[56], 10);
    RgbImage back;
    ASSERT_EQ(ReadBmp(file.data(), file.size(), back), BmpResult::Ok);
    EXPECT_EQ(back.rgb, image.rgb);

    const std::string path = (ScratchFolder("bmp-write") / "written.bmp").string();
    ASSERT_TRUE(WriteBmp24File(path.c_str(), image));
    RgbImage fromFile;
    EXPECT_EQ(ReadBmpFile(path.c_str(), fromFile), BmpResult::Ok);
    EXPECT_EQ(fromFile.rgb, image.rgb);
    std::filesystem::remove(path);
    // The picture from the earlier read is still in fromFile; a missing file must be reported all
    // the same.
    EXPECT_EQ(ReadBmpFile(path.c_str(), fromFile), BmpResult::CannotOpen);
}

TEST(BmpWrite, RefusesAnImageWhosePixelsDoNotMatchItsSize) {
    RgbImage image;
    image.width = 2;
    image.height = 2;
    // 2 * 2 * 3 = 12 bytes are needed, so one is missing. The encoder reports this by returning no
    // bytes, as it does for a default image.
    image.rgb.assign(11, 0);
    EXPECT_TRUE(EncodeBmp24(image).empty());
    EXPECT_TRUE(EncodeBmp24(RgbImage{}).empty());
}

} // namespace
