/*
 * Turns a village choice into a file path, its pixels or its digest. VillageMapPath is the shared
 * step: it takes a given path whole, or falls back to the default shipped village for null or
 * empty text.
 */
#include "village/village_map.h"

#include <cstdio>

#include "core/media.h"
#include "formats/bmp.h"
#include "village/shipped.h"

// 64-bit FNV-1a, except that width and height each go in as one 32-bit word. The size is mixed in
// so that a 2 x 8 and an 8 x 2 map with equal bytes differ. Any change to the order or the
// constants would leave the digests in existing replays matching no map.
uint64_t MapDigest(const RgbImage& map) {
    uint64_t h = 14695981039346656037ull;
    auto word = [&](uint32_t w) {
        h ^= w;
        h *= 1099511628211ull;
    };
    word(static_cast<uint32_t>(map.width));
    word(static_cast<uint32_t>(map.height));
    for (uint8_t b : map.rgb) {
        word(b);
    }
    return h;
}

namespace {

// A village's map by its path, "" for today's village: map.bmp in the media folder itself.
bool VillageMapPath(const char* mapPath, char* out) {
    if (mapPath != nullptr && mapPath[0] != '\0') {
        // A path cut short would name another file: none at all, then.
        const int written = std::snprintf(out, kPathCapacity, "%s", mapPath);
        return written >= 0 && written < kPathCapacity;
    }
    out[0] = '\0';
    const ShippedVillage* today = FindShippedVillage(kDefaultVillageName);
    return today != nullptr && MakeMediaPath(out, today->fileName);
}

} // namespace

bool ChosenVillageMapPath(char* out) {
    return VillageMapPath(ChosenVillageMap(), out);
}

bool VillageMapDigest(const char* mapPath, uint64_t& digest) {
    char path[kPathCapacity];
    RgbImage map;
    if (!VillageMapPath(mapPath, path) || ReadBmpFile(path, map) != BmpResult::Ok) {
        return false;
    }
    digest = MapDigest(map);
    return true;
}

bool ReadChosenVillageMap(RgbImage& map, char* path) {
    char own[kPathCapacity];
    char* file = path != nullptr ? path : own;
    return ChosenVillageMapPath(file) && ReadBmpFile(file, map) == BmpResult::Ok;
}
