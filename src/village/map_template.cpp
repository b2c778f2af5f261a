// The starting map --template writes: the legend, rough ground inside a frame of heavy ground,
// and a small closed lap with its start and carabao, for a painter to paint over.
#include "village/map_check.h"

namespace mapcheck {

namespace {

// Colours far apart, so that a painter's brush cannot mistake one for another.
const uint32_t kTemplateLegend[16] = {
    0x2E5A1E, 0x8CA45A, 0xD8D2B4, 0x3C64DC, 0x3A3A46, 0x50505E, 0xE08A1E, 0x14141E,
    0xA0A0A0, 0x1EC850, 0x8A6A4E, 0xF5E6D2, 0xC8965A, 0xF01464, 0xE6D21E, 0x9632C8,
};

enum : int {
    kHeavy = 0,
    kRough = 1,
    kStreet = 4,
    kStreetAcross = 5,
    kCorner = 7,
    kCarabao = 10,
    kStart = 13,
};

} // namespace

RgbImage TemplateMap() {
    int role[kGridSize][kGridSize]; // [column][row]
    for (int c = 0; c < kGridSize; ++c)
        for (int r = 0; r < kGridSize; ++r) {
            const bool frame = c < 2 || c >= kGridSize - 2 || r < 3 || r >= kGridSize - 2;
            role[c][r] = frame ? kHeavy : kRough;
        }
    // Down from the start, right along the bottom, up the right side, left along the top and
    // down again into the start: four corners, counter-clockwise on the picture.
    const int corners[4][2] = {{30, 90}, {96, 90}, {96, 30}, {30, 30}};
    for (int i = 0; i < 4; ++i) {
        const int* a = corners[i];
        const int* b = corners[(i + 1) % 4];
        const int dc = (b[0] > a[0]) - (b[0] < a[0]), dr = (b[1] > a[1]) - (b[1] < a[1]);
        for (int c = a[0] + dc, r = a[1] + dr; c != b[0] || r != b[1]; c += dc, r += dr)
            role[c][r] = dc == 0 ? kStreet : kStreetAcross;
    }
    for (const auto& corner : corners)
        role[corner[0]][corner[1]] = kCorner;
    role[30][50] = kStart;
    role[99][60] = kCarabao; // beside the right-hand road, three cells out

    RgbImage image;
    image.width = image.height = kGridSize;
    image.rgb.resize(static_cast<size_t>(kGridSize) * kGridSize * 3);
    for (int r = 0; r < kGridSize; ++r)
        for (int c = 0; c < kGridSize; ++c) {
            const uint32_t colour =
                r == 0 && c < 16 ? kTemplateLegend[c] : kTemplateLegend[role[c][r]];
            uint8_t* p = &image.rgb[(static_cast<size_t>(r) * kGridSize + c) * 3];
            p[0] = static_cast<uint8_t>(colour >> 16);
            p[1] = static_cast<uint8_t>(colour >> 8);
            p[2] = static_cast<uint8_t>(colour);
        }
    return image;
}

} // namespace mapcheck
