// No fonts: a font keeps its cell (as GDI sizes one of DejaVu Sans' proportions) but has no
// ink, so text draws its opaque box and nothing in it.
#include <algorithm>
#include <cmath>

#include "platform/raster_canvas/font_glyphs.h"

namespace plat::raster_canvas {

std::unique_ptr<FontData> RenderFont(int height, int, bool, const char*) {
    constexpr double kAscentPerEm = 0.928, kDescentPerEm = 0.236;
    auto data = std::make_unique<FontData>();
    const int cell = height > 0 ? height
                     : height == 0
                         ? 16
                         : static_cast<int>(std::lround(-height * (kAscentPerEm + kDescentPerEm)));
    data->cellHeight = std::max(1, cell);
    data->ascent = static_cast<int>(
        std::lround(data->cellHeight * kAscentPerEm / (kAscentPerEm + kDescentPerEm)));
    return data;
}

} // namespace plat::raster_canvas
