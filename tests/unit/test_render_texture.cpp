// The texture cache: alpha rules, formats, exact-name caching and its failure rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/bmp.h"
#include "platform/gl.h"
#include "render/texture.h"
#include "test_render_support.h"

namespace {

// Tests how pictures become GL textures: the alpha computed per pixel, the stored format at both
// quality levels, and the cache that returns an earlier texture for a known name. The cache tests
// write small BMP files, call LoadTexture and then inspect both the global textureCache and the
// texture that the call leaves bound. ResetTextureCache sets the quality and gives an empty cache,
// and ReleaseTextures deletes what was made. Since the cache is global, each fixture test starts
// with a reset and ends with a release.
TEST(TextureAlpha, FiveRules) {
    const struct {
        int mode;
        uint8_t r, g, b, alpha;
    } cases[] = {
        {0, 0, 0, 0, 255},     {1, 10, 20, 31, 20},   {2, 10, 20, 31, 235}, {1, 255, 255, 254, 254},
        {3, 0, 0, 0, 0},       {3, 1, 0, 0, 255},     {3, 0, 0, 1, 255},    {4, 255, 0, 255, 0},
        {4, 255, 255, 255, 0}, {4, 254, 0, 255, 255}, {7, 0, 0, 0, 255},    {-1, 10, 20, 31, 255},
        {5, 255, 0, 0, 255},
    };
    // Mode 1 is the truncated mean, (10 + 20 + 31) / 3 = 20, and mode 2 is 255 minus that, 235.
    // Mode 3 clears black, so a single step in one channel already makes a pixel opaque. Mode 4
    // clears pixels with red and blue both at 255, here magenta and white. The other modes tried
    // give 255.
    for (const auto& c : cases)
        EXPECT_EQ(TextureAlpha(c.mode, c.r, c.g, c.b), c.alpha)
            << c.mode << " " << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

// Four different pixels make a swapped row, column or channel visible, and the black one is the
// pixel that alpha mode 3 makes transparent.
std::vector<uint8_t> TwoByTwo() {
    RgbImage image;
    image.width = 2;
    image.height = 2;
    // top row: red, black; bottom row: white, (10, 20, 31)
    image.rgb = {255, 0, 0, 0, 0, 0, 255, 255, 255, 10, 20, 31};
    return EncodeBmp24(image);
}

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL();
        ResetTextureCache(true);
        ASSERT_TRUE(WriteMediaFile("cache_a.bmp", TwoByTwo()));
        // On a file system that ignores case this is the same file as the one above. The contents
        // are equal, so the test holds either way.
        ASSERT_TRUE(WriteMediaFile("Cache_A.bmp", TwoByTwo()));
        // A copy left by an interrupted run would turn the expected failure into a successful
        // load.
        RemoveMediaFile("cache_missing.bmp");
    }
    void TearDown() override {
        if (RenderTestContext())
            ReleaseTextures();
        RemoveMediaFile("cache_a.bmp");
        RemoveMediaFile("Cache_A.bmp");
        RemoveMediaFile("cache_missing.bmp");
    }
    // Reads the texture bound at this moment, so it must directly follow a LoadTexture that made a
    // texture, or an explicit bind.
    static GLint Level0(GLenum what) {
        GLint value = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &value);
        return value;
    }
};

TEST_F(TextureCacheTest, SameNameOnceOtherCaseTwice) {
    const uint32_t first = LoadTexture("cache_a.bmp", 0);
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(glIsTexture(first));
    // The name alone is the key: another alpha rule gets the texture as first made.
    EXPECT_EQ(LoadTexture("cache_a.bmp", 3), first);
    EXPECT_EQ(textureCache.count, 1);
    const uint32_t other = LoadTexture("Cache_A.bmp", 0);
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, first);
    EXPECT_EQ(textureCache.count, 2);
    // Entries fill in the order of loading, so the second name is at index 1, and its spelling is
    // kept as given.
    EXPECT_STREQ(textureCache.entries[1].name, "Cache_A.bmp");
    EXPECT_EQ(textureCache.entries[1].texture, other);
}

TEST_F(TextureCacheTest, PixelsTopRowFirstWithAlphaAndFormat) {
    const uint32_t texture = LoadTexture("cache_a.bmp", 3);
    ASSERT_NE(texture, 0u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), texture); // left bound
    EXPECT_EQ(Level0(GL_TEXTURE_WIDTH), 2);
    EXPECT_EQ(Level0(GL_TEXTURE_HEIGHT), 2);
    EXPECT_EQ(Level0(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    uint8_t pixels[16] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The first eight bytes are the top row. Black at bytes 4 to 7 has alpha 0 from mode 3, while
    // the other pixels have 255.
    const uint8_t expected[16] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255, 10, 20, 31, 255};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pixels[i], expected[i]) << i;
}

// Low quality looks as the small formats the textures once asked the driver for: 3-3-2
// without alpha, and RGBA2, which the driver widens to 4 bits a channel. The textures are
// stored in their pixels' own format at either quality.
TEST_F(TextureCacheTest, LowQualityKeepsTheLevelsOfTheSmallFormats) {
    // Red rises, green falls and blue steps by 7 modulo 256, so 40 gives 280 - 256 = 24. As 7 is
    // odd, blue too passes through all 256 values, and rounding is tested at each level of the
    // three channels.
    RgbImage ramp;
    ramp.width = 256;
    ramp.height = 1;
    for (int i = 0; i < 256; ++i)
        for (int v : {i, 255 - i, (i * 7) & 0xFF})
            ramp.rgb.push_back(static_cast<uint8_t>(v));
    ASSERT_TRUE(WriteMediaFile("cache_ramp.bmp", EncodeBmp24(ramp)));
    const struct {
        int alphaMode;
        GLenum small, format;
        int sizes[4]; // red, green, blue and alpha bits the driver keeps for the small format
    } cases[] = {{0, GL_R3_G3_B2, GL_RGB, {3, 3, 2, 0}}, {1, GL_RGBA2, GL_RGBA, {4, 4, 4, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alphaMode);
        // What the driver makes of the small format, from the same pixels and alpha.
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 256; ++i) {
            const uint8_t* p = &ramp.rgb[i * 3];
            rgba.insert(rgba.end(),
                        {p[0], p[1], p[2], TextureAlpha(c.alphaMode, p[0], p[1], p[2])});
        }
        // This reference texture is made directly with GL, so the cache does not know it and it
        // has to be deleted by hand.
        GLuint small = 0;
        glGenTextures(1, &small);
        glBindTexture(GL_TEXTURE_2D, small);
        glTexImage2D(GL_TEXTURE_2D, 0, c.small, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        const GLenum sizeQueries[4] = {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE,
                                       GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_ALPHA_SIZE};
        // Drivers may choose other bit depths for the small formats. Their rounding would then
        // differ, so the low-quality pixels are compared just when the sizes match the table.
        bool asKnown = true;
        for (int k = 0; k < 4; ++k)
            asKnown = asKnown && Level0(sizeQueries[k]) == c.sizes[k];
        std::vector<uint8_t> expected(256 * 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, expected.data());
        glDeleteTextures(1, &small);

        for (bool high : {true, false}) {
            // The name is the sole key, so without emptying the cache the second load would return
            // the texture made at the other quality or alpha mode.
            ResetTextureCache(high);
            ASSERT_NE(LoadTexture("cache_ramp.bmp", c.alphaMode), 0u);
            EXPECT_EQ(Level0(GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(c.format)) << high;
            std::vector<uint8_t> got(256 * 4);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
            if (high) {
                // This holds for the format without alpha as well: GL reads a missing alpha back
                // as 255, which is what mode 0 computes.
                EXPECT_EQ(got, rgba);
            } else if (asKnown) {
                EXPECT_EQ(got, expected);
            }
            ReleaseTextures();
        }
        // The format and high-quality checks of this case have run by now. What could not be
        // compared is the low-quality rounding, so the test reports a skip instead of a pass.
        if (!asKnown)
            GTEST_SKIP() << "this driver keeps other sizes for the small formats";
    }
    RemoveMediaFile("cache_ramp.bmp");
}

TEST_F(TextureCacheTest, FailedNameHoldsItsEntryUntilTheNextLoad) {
    EXPECT_EQ(LoadTexture("cache_missing.bmp", 0), 0u);
    EXPECT_EQ(textureCache.count, 0);
    // The name is kept in the entry at index count although count was not raised. That entry is
    // how the next call recognises the failed name.
    EXPECT_STREQ(textureCache.entries[0].name, "cache_missing.bmp");
    // Not tried again, even once the file exists.
    ASSERT_TRUE(WriteMediaFile("cache_missing.bmp", TwoByTwo()));
    EXPECT_EQ(LoadTexture("cache_missing.bmp", 0), 0u);
    EXPECT_EQ(textureCache.count, 0);
    // The next new name takes the same entry.
    const uint32_t texture = LoadTexture("cache_a.bmp", 0);
    EXPECT_NE(texture, 0u);
    EXPECT_EQ(textureCache.count, 1);
    EXPECT_STREQ(textureCache.entries[0].name, "cache_a.bmp");
    EXPECT_EQ(textureCache.entries[0].texture, texture);
}

TEST_F(TextureCacheTest, FullCacheAndOverlongNamesAreRefused) {
    for (int i = 0; i < TextureCache::kCapacity; ++i)
        std::snprintf(textureCache.entries[i].name, sizeof(textureCache.entries[i].name), "n%d", i);
    // Setting the count by hand makes the cache full without creating real textures. The names
    // checked below show that a refused load overwrites neither the first entry nor entry 254.
    textureCache.count = TextureCache::kCapacity;
    EXPECT_EQ(LoadTexture("cache_a.bmp", 0), 0u);
    EXPECT_EQ(textureCache.count, TextureCache::kCapacity);
    EXPECT_STREQ(textureCache.entries[254].name, "n254");
    EXPECT_STREQ(textureCache.entries[0].name, "n0");

    // Needed before the next checks, since a full cache would refuse the names for the wrong
    // reason.
    ResetTextureCache(true);
    const std::string longName(260, 'x');
    EXPECT_EQ(LoadTexture(longName.c_str(), 0), 0u);
    // An overlong name is refused before it is stored, unlike a missing file, whose name stays in
    // the entry.
    EXPECT_EQ(textureCache.entries[0].name[0], '\0');
    EXPECT_EQ(LoadTexture(nullptr, 0), 0u);
    EXPECT_EQ(textureCache.count, 0);
}

TEST_F(TextureCacheTest, ReleaseDeletesEveryTextureAndEmptiesTheCache) {
    const uint32_t a = LoadTexture("cache_a.bmp", 0);
    const uint32_t b = LoadTexture("Cache_A.bmp", 1);
    ASSERT_TRUE(a != 0 && b != 0);
    ReleaseTextures();
    EXPECT_FALSE(glIsTexture(a));
    EXPECT_FALSE(glIsTexture(b));
    EXPECT_EQ(textureCache.count, 0);
    // Goes through the whole array and not just the used part: a name left behind could match a
    // later load and return a texture that no longer exists.
    for (const TextureCacheEntry& entry : textureCache.entries) {
        EXPECT_EQ(entry.name[0], '\0');
        EXPECT_EQ(entry.texture, 0u);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
