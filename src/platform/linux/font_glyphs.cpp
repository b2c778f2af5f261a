// A font's glyphs on Linux, rendered once per font by cairo and fontconfig.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/linux/font_face.h"
#include "platform/raster_canvas/font_glyphs.h"

namespace plat::raster_canvas {

namespace {

using gdi::Glyph;
using gdi::InkFromCoverage;

// ANSI code page 1252 for the bytes 0x80..0x9F; the rest of 0xA0..0xFF is Latin-1.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x003F, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x003F, 0x017D, 0x003F, 0x003F, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x003F, 0x017E, 0x0178};

uint32_t AnsiToUnicode(unsigned char c) {
    if (c >= 0x80 && c < 0xA0)
        return kCp1252High[c - 0x80];
    return c;
}

int Utf8Encode(uint32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
}

// GDI's cell height is ascent + descent; fontconfig's faces give both per unit of em size.
} // namespace

std::unique_ptr<FontData> RenderFont(int height, int weight, bool italic, const char* face) {
    auto data = std::make_unique<FontData>();
    cairo_font_face_t* fontFace = linux_backend::OpenFontFace(face, weight, italic);
    cairo_font_options_t* options = cairo_font_options_create();
    // Grey coverage, turned into GDI's smoothing steps below; full hinting keeps the 10-pixel
    // HUD text on the pixel grid and readable.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);

    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_matrix_t unit;
    cairo_matrix_init_scale(&unit, 1000, 1000);
    cairo_scaled_font_t* probe = cairo_scaled_font_create(fontFace, &unit, &identity, options);
    cairo_font_extents_t unitExtents;
    cairo_scaled_font_extents(probe, &unitExtents);
    cairo_scaled_font_destroy(probe);
    double ascentPerEm = unitExtents.ascent / 1000.0;
    double descentPerEm = unitExtents.descent / 1000.0;
    if (ascentPerEm + descentPerEm <= 0) {
        ascentPerEm = 0.9;
        descentPerEm = 0.25;
    }

    // Positive: the cell height; negative: the character (em) height; zero: GDI's default.
    int cell = height;
    double em;
    if (height == 0)
        cell = 16;
    if (cell > 0) {
        em = cell / (ascentPerEm + descentPerEm);
    } else {
        em = -cell;
        cell = std::max(1, static_cast<int>(std::lround(em * (ascentPerEm + descentPerEm))));
    }
    data->cellHeight = cell;
    data->ascent = std::clamp(static_cast<int>(std::lround(em * ascentPerEm)), 0, cell);

    cairo_matrix_t scale;
    cairo_matrix_init_scale(&scale, em, em);
    cairo_scaled_font_t* font = cairo_scaled_font_create(fontFace, &scale, &identity, options);
    linux_backend::DescribeScaledFont(font, data->faceName, sizeof(data->faceName));

    for (int i = 0; i < 224; ++i) {
        char text[4] = {};
        Utf8Encode(AnsiToUnicode(static_cast<unsigned char>(i + 32)), text);
        cairo_glyph_t* glyphs = nullptr;
        int glyphCount = 0;
        if (cairo_scaled_font_text_to_glyphs(font, 0, 0, text, -1, &glyphs, &glyphCount, nullptr,
                                             nullptr, nullptr) != CAIRO_STATUS_SUCCESS ||
            glyphCount < 1) {
            continue;
        }
        cairo_text_extents_t ext;
        cairo_scaled_font_glyph_extents(font, glyphs, 1, &ext);
        Glyph& g = data->glyphs[i];
        g.advance = static_cast<int>(std::lround(ext.x_advance));
        int x0 = static_cast<int>(std::floor(ext.x_bearing)) - 1;
        int y0 = static_cast<int>(std::floor(ext.y_bearing)) - 1;
        int w = static_cast<int>(std::ceil(ext.width)) + 3;
        int h = static_cast<int>(std::ceil(ext.height)) + 3;
        if (ext.width > 0 && ext.height > 0 && w > 0 && h > 0 && w < 4096 && h < 4096) {
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
            cairo_t* cr = cairo_create(surface);
            cairo_set_scaled_font(cr, font);
            cairo_glyph_t placed = glyphs[0];
            placed.x = -x0;
            placed.y = -y0;
            cairo_show_glyphs(cr, &placed, 1);
            cairo_surface_flush(surface);
            const unsigned char* src = cairo_image_surface_get_data(surface);
            int srcStride = cairo_image_surface_get_stride(surface);
            // Trim the mask to its ink.
            int minX = w, minY = h, maxX = -1, maxY = -1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (InkFromCoverage(src[y * srcStride + x])) {
                        minX = std::min(minX, x);
                        maxX = std::max(maxX, x);
                        minY = std::min(minY, y);
                        maxY = std::max(maxY, y);
                    }
            if (maxX >= 0) {
                g.left = x0 + minX;
                g.top = data->ascent + y0 + minY;
                g.width = maxX - minX + 1;
                g.height = maxY - minY + 1;
                g.offset = data->masks.size();
                data->masks.resize(g.offset + static_cast<size_t>(g.width) * g.height);
                for (int y = 0; y < g.height; ++y)
                    for (int x = 0; x < g.width; ++x)
                        data->masks[g.offset + static_cast<size_t>(y) * g.width + x] =
                            InkFromCoverage(src[(minY + y) * srcStride + minX + x]);
            }
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
        cairo_glyph_free(glyphs);
    }
    cairo_scaled_font_destroy(font);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(fontFace);
    return data;
}

} // namespace plat::raster_canvas
