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
// The GL internal format used for alphaMode under the quality switch.
int TextureInternalFormat(int alphaMode, bool highQuality);

void ResetTextureCache(bool highQuality);
// Returns the GL texture of fileName, loading it on first request; 0 when it cannot be read.
uint32_t LoadTexture(const char* fileName, int alphaMode);
void ReleaseTextures();
