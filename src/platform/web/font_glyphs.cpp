// The canvas's glyphs in the page: drawn by the browser's 2-D canvas, one glyph at a time,
// and turned into GDI's smoothing steps as on Linux.
#include "platform/raster_canvas/font_glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/utf8.h"
#include "platform/web/page.h"

namespace plat::raster_canvas {

namespace {

using gdi::Glyph;
using gdi::KeepGlyphInk;

} // namespace

std::unique_ptr<FontData> RenderFont(int height, int weight, bool italic, const char* face) {
    auto data = std::make_unique<FontData>();
    // The HUD names Verdana; a machine without it draws with DejaVu Sans, as the Linux build.
    const char* asked = face != nullptr && face[0] != '\0' ? face : "sans-serif";
    char css[160];
    std::snprintf(css, sizeof css, "%s%d EMpx \"%s\", \"DejaVu Sans\", sans-serif",
                  italic ? "italic " : "", std::clamp(weight == 0 ? 400 : weight, 100, 900), asked);
    double perEm[2] = {0.9, 0.25};
    trolvan_font_extents(css, perEm);
    if (perEm[0] + perEm[1] <= 0) {
        perEm[0] = 0.9;
        perEm[1] = 0.25;
    }
    int cell = height == 0 ? 16 : height;
    double em;
    if (cell > 0) {
        em = cell / (perEm[0] + perEm[1]);
    } else {
        em = -cell;
        cell = std::max(1, static_cast<int>(std::lround(em * (perEm[0] + perEm[1]))));
    }
    data->cellHeight = cell;
    data->ascent = std::clamp(static_cast<int>(std::lround(em * perEm[0])), 0, cell);

    std::vector<uint8_t> mask(static_cast<size_t>(std::max(64, cell * 4)) * std::max(64, cell * 4));
    for (int i = 0; i < 224; ++i) {
        int metrics[5] = {};
        const uint32_t character = Windows1252ToUnicode(static_cast<unsigned char>(i + 32));
        const bool drawn = trolvan_draw_glyph(css, em, static_cast<int>(character), metrics,
                                              mask.data(), static_cast<int>(mask.size())) != 0;
        Glyph& g = data->glyphs[i];
        g.advance = metrics[0];
        if (!drawn) {
            continue;
        }
        const int x0 = metrics[1], y0 = metrics[2], w = metrics[3], h = metrics[4];
        KeepGlyphInk(*data, g, mask.data(), w, h, static_cast<size_t>(w), x0, y0);
    }
    return data;
}

} // namespace plat::raster_canvas
