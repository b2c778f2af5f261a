// A font of the HUD's canvas as its glyphs: rendered by cairo and fontconfig on Linux
// (font_glyphs.cpp), by the browser in the page (platform/web/font_glyphs.cpp). The canvas
// (canvas.cpp) is the same for both.
#pragma once

#include <memory>

#include "raster/gdi_raster.h"

namespace linux_backend {

// A font is its glyphs for the 224 printable characters of the ANSI code page, rendered when
// the font is made, so drawing text allocates nothing and needs no font engine.
struct FontData : gdi::GlyphSet {
    char faceName[128] = {}; // the face really drawn with; empty when it cannot be told
};

// CreateFontA's height (positive: the cell, negative: the em, zero: GDI's default), weight,
// slant and face name.
std::unique_ptr<FontData> RenderFont(int height, int weight, bool italic, const char* face);

} // namespace linux_backend
