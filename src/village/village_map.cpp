#include "village/village_map.h"

#include <cstdio>

#include "core/media.h"
#include "formats/bmp.h"
#include "village/shipped.h"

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

bool ChosenVillageMapPath(char* out) {
    const char* chosen = ChosenVillageMap();
    if (chosen[0] != '\0') {
        std::snprintf(out, kPathCapacity, "%s", chosen);
        return true;
    }
    // Today's village, map.bmp, stands in the media folder itself.
    out[0] = '\0';
    const ShippedVillage* today = FindShippedVillage(kDefaultVillageName);
    return today != nullptr && MakeMediaPath(out, today->fileName);
}

bool ReadChosenVillageMap(RgbImage& map, char* path) {
    char own[kPathCapacity];
    char* file = path != nullptr ? path : own;
    return ChosenVillageMapPath(file) && ReadBmpFile(file, map) == BmpResult::Ok;
}
