// The canvas's glyphs in the page: drawn by the browser's 2-D canvas, one glyph at a time,
// and turned into GDI's smoothing steps as on Linux.
#include "platform/raster_canvas/font_glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/web/page.h"

namespace plat::raster_canvas {

namespace {

using gdi::Glyph;
using gdi::InkFromCoverage;

constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x003F, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x003F, 0x017D, 0x003F, 0x003F, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x003F, 0x017E, 0x0178};

uint32_t AnsiToUnicode(unsigned char c) {
    if (c >= 0x80 && c < 0xA0)
        return kCp1252High[c - 0x80];
    return c;
}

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
        const uint32_t character = AnsiToUnicode(static_cast<unsigned char>(i + 32));
        const bool drawn = trolvan_draw_glyph(css, em, static_cast<int>(character), metrics,
                                              mask.data(), static_cast<int>(mask.size())) != 0;
        Glyph& g = data->glyphs[i];
        g.advance = metrics[0];
        if (!drawn) {
            continue;
        }
        const int x0 = metrics[1], y0 = metrics[2], w = metrics[3], h = metrics[4];
        int minX = w, minY = h, maxX = -1, maxY = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (InkFromCoverage(mask[static_cast<size_t>(y) * w + x])) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        if (maxX < 0) {
            continue;
        }
        g.left = x0 + minX;
        g.top = data->ascent + y0 + minY;
        g.width = maxX - minX + 1;
        g.height = maxY - minY + 1;
        g.offset = data->masks.size();
        data->masks.resize(g.offset + static_cast<size_t>(g.width) * g.height);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                data->masks[g.offset + static_cast<size_t>(y) * g.width + x] =
                    InkFromCoverage(mask[static_cast<size_t>(minY + y) * w + minX + x]);
    }
    return data;
}

} // namespace plat::raster_canvas
