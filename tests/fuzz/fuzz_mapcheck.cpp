// Any bytes given to the map check: whatever the BMP reader accepts is checked and drawn
// without a crash, a read outside the map or the grid, or a hang.
#include <cstdlib>

#include "village/map_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RgbImage map;
    if (ReadBmp(data, size, map) != BmpResult::Ok)
        return 0;
    mapcheck::MapCheck check;
    mapcheck::CheckMap(map, check);
    if (check.exitCode != 0 && check.exitCode != 1)
        std::abort();
    // The lap's figures, or alone the one line of a picture turned or scaled, which fails.
    const bool turned = check.summary.compare(0, 8, "picture ") == 0;
    if (check.summary.compare(0, 8, "corners ") != 0 && !(turned && check.exitCode == 1))
        std::abort();
    const RgbImage picture = mapcheck::DrawPicture(check);
    if (picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * 3)
        std::abort();
    return 0;
}
