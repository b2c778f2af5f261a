// The texture cache: each BMP from the media folder becomes one GL texture, once per name.
#include "render/texture.h"

#include <cstring>
#include <vector>

#include "core/media.h"
#include "formats/bmp.h"
#include "platform/gl.h"

TextureCache textureCache;

uint8_t TextureAlpha(int alphaMode, uint8_t r, uint8_t g, uint8_t b) {
    const int average = (r + g + b) / 3;
    switch (alphaMode) {
    case 1: // dark is transparent
        return static_cast<uint8_t>(average);
    case 2: // bright is transparent
        return static_cast<uint8_t>(255 - average);
    case 3: // black is transparent
        return (r == 0 && g == 0 && b == 0) ? 0 : 255;
    case 4: // full red is transparent
        return r == 255 ? 0 : 255;
    default:
        return 255;
    }
}

int TextureFormat(int alphaMode) {
    return alphaMode == 0 ? GL_RGB : GL_RGBA;
}

uint8_t LowQualityLevel(uint8_t value, int bits) {
    const int top = (1 << bits) - 1;
    const int level = (2 * value * top + 255) / 510;                  // round(v * top / 255)
    return static_cast<uint8_t>((2 * level * 255 + top) / (2 * top)); // round(level * 255 / top)
}

void ResetTextureCache(bool highQuality) {
    textureCache.highQuality = highQuality;
    textureCache.count = 0;
    for (TextureCacheEntry& entry : textureCache.entries) {
        entry.name[0] = '\0';
        entry.texture = 0;
    }
}

uint32_t LoadTexture(const char* fileName, int alphaMode) {
    if (fileName == nullptr)
        return 0;
    const size_t length = std::strlen(fileName);
    if (length >= sizeof(TextureCacheEntry::name))
        return 0; // would not fit the entry, so it could never be found again
    // A failed name stays in the entry at count until a new name takes its place, so a
    // repeated request for it ends here without touching the disk.
    for (const TextureCacheEntry& entry : textureCache.entries)
        if (std::strcmp(entry.name, fileName) == 0)
            return entry.texture;
    if (textureCache.count >= TextureCache::kCapacity)
        return 0;

    TextureCacheEntry& entry = textureCache.entries[textureCache.count];
    std::memcpy(entry.name, fileName, length + 1);
    entry.texture = 0;

    char path[kPathCapacity];
    RgbImage image;
    if (!MakeMediaPath(path, fileName) || ReadBmpFile(path, image) != BmpResult::Ok)
        return 0;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    entry.texture = texture;
    glBindTexture(GL_TEXTURE_2D, texture);

    // The low-quality look is made here, in the pixels, rather than asked of the driver with a
    // small internal format: the texture is then stored in the format its pixels come in.
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    const bool alpha = alphaMode != 0, low = !textureCache.highQuality;
    const int channels = alpha ? 4 : 3;
    const int bits[4] = {alpha ? 4 : 3, alpha ? 4 : 3, alpha ? 4 : 2, 4};
    std::vector<uint8_t> data(pixels * static_cast<size_t>(channels));
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* src = &image.rgb[i * 3];
        uint8_t* dst = &data[i * static_cast<size_t>(channels)];
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        if (alpha)
            dst[3] = TextureAlpha(alphaMode, src[0], src[1], src[2]);
        for (int c = 0; low && c < channels; ++c)
            dst[c] = LowQualityLevel(dst[c], bits[c]);
    }
    const GLenum format = static_cast<GLenum>(TextureFormat(alphaMode));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // RGB rows of any width
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), image.width, image.height, 0, format,
                 GL_UNSIGNED_BYTE, data.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    ++textureCache.count;
    return texture;
}

void ReleaseTextures() {
    for (TextureCacheEntry& entry : textureCache.entries) {
        if (entry.texture != 0) {
            GLuint texture = entry.texture;
            glDeleteTextures(1, &texture);
        }
        entry.name[0] = '\0';
        entry.texture = 0;
    }
    textureCache.count = 0;
    glGetError();
}
