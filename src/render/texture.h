// The texture cache: BMP files from the media folder become GL textures, each name once.
#pragma once

#include <cstdint>

struct TextureCacheEntry {
    char name[260] = {}; // empty = free
    uint32_t texture = 0;
};

struct TextureCache {
    static constexpr int kCapacity = 255;
    TextureCacheEntry entries[kCapacity] = {};
    int count = 0;
    bool highQuality = false;
};

extern TextureCache textureCache;

// The alpha byte that rule alphaMode gives a pixel.
uint8_t TextureAlpha(int alphaMode, uint8_t r, uint8_t g, uint8_t b);
// The GL format of alphaMode's texture, the same for its pixels and as stored: RGB without
// alpha, RGBA with it.
int TextureFormat(int alphaMode);
// A channel at low quality: the nearest of the few levels the small texture formats keep
// (3 bits, or 2 for blue, without alpha; 4 bits a channel with it), widened back to 0..255.
uint8_t LowQualityLevel(uint8_t value, int bits);

void ResetTextureCache(bool highQuality);
// Returns the GL texture of fileName, loading it on first request; 0 when it cannot be read.
uint32_t LoadTexture(const char* fileName, int alphaMode);
void ReleaseTextures();
