// What a back end drawing the HUD with the portable rasteriser gives its canvas: the glyphs of
// a font, for the 224 printable characters of the ANSI code page, rendered when the font is
// made, so that drawing text allocates nothing and needs the system's fonts no more.
#pragma once

#include <memory>

#include "raster/gdi_raster.h"

namespace plat::raster_canvas {

struct FontData : gdi::GlyphSet {
    char faceName[128] = {}; // "Family Style" of the face really drawn with; empty: unknown
};

// CreateFontA's height rule: positive the cell height, negative the character (em) height,
// zero the system's default.
std::unique_ptr<FontData> RenderFont(int height, int weight, bool italic, const char* face);

} // namespace plat::raster_canvas
