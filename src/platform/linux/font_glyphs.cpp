// A font's glyphs on Linux, rendered once per font by cairo and fontconfig.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/linux/font_face.h"
#include "core/utf8.h"
#include "platform/raster_canvas/font_glyphs.h"

namespace plat::raster_canvas {

namespace {

using gdi::Glyph;
using gdi::KeepGlyphInk;

// Writes one to three bytes with no terminator and returns their count, so the caller has to
// supply a zeroed buffer. The euro sign, 0x20AC, takes the last branch and becomes E2 82 AC.
// Values above 0xFFFF do not fit these three forms.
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

// Works in two passes: a probe at a large size gives the face's proportions, from which the em
// size for the requested height follows; then each character is drawn at that size into a bitmap
// of its own.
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
    // With metric hinting on, extents come back rounded to whole pixels. At 1000 pixels that costs
    // about a thousandth of an em; at the size of the HUD text it would distort the ratio.
    cairo_matrix_init_scale(&unit, 1000, 1000);
    cairo_scaled_font_t* probe = cairo_scaled_font_create(fontFace, &unit, &identity, options);
    cairo_font_extents_t unitExtents;
    cairo_scaled_font_extents(probe, &unitExtents);
    cairo_scaled_font_destroy(probe);
    double ascentPerEm = unitExtents.ascent / 1000.0;
    double descentPerEm = unitExtents.descent / 1000.0;
    // The sum is a divisor below, so a face reporting no usable extents gets plausible proportions
    // instead.
    if (ascentPerEm + descentPerEm <= 0) {
        ascentPerEm = 0.9;
        descentPerEm = 0.25;
    }

    // Positive: the cell height; negative: the character (em) height; zero: GDI's default.
    int cell = height;
    double em;
    if (height == 0)
        cell = 16;
    // With ratios 0.9 and 0.25, height 16 gives em 13.91 and ascent 13; height -16 gives em 16,
    // cell 18 and ascent 14.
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

    // Slot i holds Windows-1252 character i + 32, so 'A' (65) is in slot 33. A character that
    // yields no glyph keeps its default entry.
    for (int i = 0; i < 224; ++i) {
        char text[4] = {};
        Utf8Encode(Windows1252ToUnicode(static_cast<unsigned char>(i + 32)), text);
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
        // Bearings run from the pen origin, y downwards. The extra pixels leave room for rounding
        // and soft edges: bearing 0.6 and width 5.2 give x0 = -1 and w = 9, covering -1 to 8.
        int x0 = static_cast<int>(std::floor(ext.x_bearing)) - 1;
        int y0 = static_cast<int>(std::floor(ext.y_bearing)) - 1;
        int w = static_cast<int>(std::ceil(ext.width)) + 3;
        int h = static_cast<int>(std::ceil(ext.height)) + 3;
        // A space has no ink, so it keeps only its advance.
        if (ext.width > 0 && ext.height > 0 && w > 0 && h > 0 && w < 4096 && h < 4096) {
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
            cairo_t* cr = cairo_create(surface);
            cairo_set_scaled_font(cr, font);
            cairo_glyph_t placed = glyphs[0];
            // Moves the pen origin so that bitmap pixel (0, 0) corresponds to (x0, y0).
            placed.x = -x0;
            placed.y = -y0;
            cairo_show_glyphs(cr, &placed, 1);
            // Drawing must be finished before the pixels are read directly.
            cairo_surface_flush(surface);
            const unsigned char* src = cairo_image_surface_get_data(surface);
            // Cairo pads rows, so the stride can exceed w.
            int srcStride = cairo_image_surface_get_stride(surface);
            KeepGlyphInk(*data, g, src, w, h, static_cast<size_t>(srcStride), x0, y0);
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
