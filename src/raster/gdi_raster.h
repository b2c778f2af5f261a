// The portable rasteriser of GDI's shape and text rules, for a canvas that has no GDI: the
// same pixels as Windows draws into a 24-bit DIB, with no antialiasing of shapes. Everything
// here draws on the caller's thread with fixed scratch space: one thread draws at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gdi {

// A 24-bit BGR pixel buffer, rows padded to the stride, bottom-up unless said otherwise.
// Colours are 0x00BBGGRR, as GDI's COLORREF.
struct Surface {
    uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    size_t stride = 0;
    bool bottomUp = true;

    bool Valid() const { return pixels != nullptr; }

    uint8_t* Row(int y) const {
        return pixels + stride * static_cast<size_t>(bottomUp ? height - 1 - y : y);
    }
    void Plot(int x, int y, uint32_t colour) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        uint8_t* p = Row(y) + 3 * static_cast<size_t>(x);
        p[0] = static_cast<uint8_t>(colour >> 16); // blue
        p[1] = static_cast<uint8_t>(colour >> 8);  // green
        p[2] = static_cast<uint8_t>(colour);       // red
    }
    // Mixes colour into the pixel by ink / 255.
    void Blend(int x, int y, uint32_t colour, uint8_t ink) const {
        if (ink == 0 || x < 0 || y < 0 || x >= width || y >= height)
            return;
        uint8_t* p = Row(y) + 3 * static_cast<size_t>(x);
        const int channel[3] = {static_cast<int>(colour >> 16 & 0xFF),
                                static_cast<int>(colour >> 8 & 0xFF),
                                static_cast<int>(colour & 0xFF)};
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<uint8_t>(p[k] + ((channel[k] - p[k]) * ink + 127) / 255);
    }
    // Pixels x0..x1 inclusive of row y.
    void Span(int x0, int x1, int y, uint32_t colour) const {
        if (y < 0 || y >= height)
            return;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, width - 1);
        if (x0 > x1)
            return;
        uint8_t* p = Row(y) + 3 * static_cast<size_t>(x0);
        for (int x = x0; x <= x1; ++x, p += 3) {
            p[0] = static_cast<uint8_t>(colour >> 16);
            p[1] = static_cast<uint8_t>(colour >> 8);
            p[2] = static_cast<uint8_t>(colour);
        }
    }
};

struct Point {
    int x, y;
};

// A solid pen; a pen wider than one pixel draws squares centred on the path.
struct Pen {
    uint32_t colour = 0;
    int width = 1;
};

// Ink coverage 0..255 to GDI's smoothed ink.
uint8_t InkFromCoverage(unsigned coverage);

// GDI's cosmetic line from a to b, the end pixel excluded: Bresenham where a step that falls
// exactly half-way takes the smaller minor coordinate, whichever way the line runs.
void PenLine(const Surface& target, const Pen& pen, Point a, Point b);
// The closed outline through the points, each segment without its end pixel.
void PenPolygon(const Surface& target, const Pen& pen, const Point* points, int count);
// The winding-rule fill of GDI's polygon regions: left and top edges in, right and bottom out.
void FillPolygon(const Surface& target, uint32_t colour, const Point* points, int count);
// One quadrant of the midpoint ellipse inscribed in a width x height box, from the right end
// of the middle row towards the centre column; returns the number of points.
int EllipseQuadrant(int width, int height, Point* out, int capacity);

// GDI's filled shapes: outline with the pen, inside with the brush colour; the right and
// bottom edges of the box are excluded.
void Rectangle(const Surface& target, const Pen& pen, uint32_t brush, int left, int top, int right,
               int bottom);
void RoundRect(const Surface& target, const Pen& pen, uint32_t brush, int left, int top, int right,
               int bottom, int ellipseWidth, int ellipseHeight);
void Ellipse(const Surface& target, const Pen& pen, uint32_t brush, int left, int top, int right,
             int bottom);
// The pie counter-clockwise from the radial through (x1, y1) to the one through (x2, y2).
void Pie(const Surface& target, const Pen& pen, uint32_t brush, int left, int top, int right,
         int bottom, int x1, int y1, int x2, int y2);

// Whether the radials through (x1, y1) and (x2, y2) meet the outline of the box's ellipse at
// the same point. GDI then draws a pie between them as the whole ellipse, however close the
// two radials are; callers that want a thin wedge must avoid it.
bool PieRadialsMeet(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);

// A font as its glyphs for the 224 printable characters of the ANSI code page, each with its
// smoothed ink, so that drawing text allocates nothing.
struct Glyph {
    int advance = 0;
    int left = 0, top = 0; // ink box relative to the cell's top-left corner
    int width = 0, height = 0;
    size_t offset = 0; // into GlyphSet::masks, width * height bytes of ink, 0 .. 255
};

struct GlyphSet {
    int cellHeight = 0;
    int ascent = 0;
    Glyph glyphs[224];
    std::vector<uint8_t> masks;
};

// A glyph rendered as coverage (w x h bytes, rows stride apart, its top-left corner at x0, y0
// from the pen on the baseline), trimmed to its ink and kept in the set's masks; nothing is kept
// of a glyph without ink.
void KeepGlyphInk(GlyphSet& set, Glyph& glyph, const uint8_t* coverage, int w, int h, size_t stride,
                  int x0, int y0);

struct TextStyle {
    uint32_t colour = 0;
    uint32_t background = 0xFFFFFF;
    bool centred = false; // else left aligned
    bool clipped = true;  // cut at the rectangle
};

// One line of text (up to its first line break) on an opaque box the size of its cell.
void DrawText(const Surface& target, const GlyphSet& font, const char* text, int left, int top,
              int right, int bottom, const TextStyle& style);

} // namespace gdi
