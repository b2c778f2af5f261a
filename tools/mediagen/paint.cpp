// Painting on pictures: fills, noise, discs, lines and a small pixel font.
#include <algorithm>
#include <cstring>

#include "media.h"

namespace media {

namespace {

// Halves round up after the clamp, so 0.5 becomes 127.5 + 0.5 = 128. The clamp has to come first:
// converting a float outside the byte's range is undefined.
uint8_t ToByte(float v) {
    const float c = std::clamp(v, 0.0f, 1.0f);
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

// 5 x 7 glyphs, one string of 35 cells per character ('#' set).
struct Glyph {
    char ch;
    // The seven rows run on without separators, so the cell at (row, col) is rows[row * 5 + col].
    // Text reads all 35 cells without looking for the end, so a new glyph must have its blanks
    // written out too.
    const char* rows;
};
const Glyph kGlyphs[] = {
    {'A', " ### #   ##   #######   ##   ##   #"}, {'B', "#### #   ##### #   ##   ##   ##### "},
    {'C', " ### #   ##    #    #    #   # ### "}, {'D', "#### #   ##   ##   ##   ##   ##### "},
    {'E', "######    #### #    #    #    #####"}, {'F', "######    #### #    #    #    #    "},
    {'G', " ### #   ##    # ####   ##   # ### "}, {'H', "#   ##   #######   ##   ##   ##   #"},
    {'I', " ###   #    #    #    #    #   ### "}, {'J', "  ###    #    #    ##   ##   # ### "},
    {'K', "#   ##  # # #  ##   # #  #  # #   #"}, {'L', "#    #    #    #    #    #    #####"},
    {'M', "#   ### ### # ##   ##   ##   ##   #"}, {'N', "#   ###  ## # ##  ###   ##   ##   #"},
    {'O', " ### #   ##   ##   ##   ##   # ### "}, {'P', "#### #   ##   ##### #    #    #    "},
    {'Q', " ### #   ##   ##   ## # ##  #  ## #"}, {'R', "#### #   ##   ##### # #  #  # #   #"},
    {'S', " ####    #     ###     #    #####  "}, {'T', "#####  #    #    #    #    #    #  "},
    {'U', "#   ##   ##   ##   ##   ##   # ### "}, {'V', "#   ##   ##   ##   # # #  # #   #  "},
    {'W', "#   ##   ##   ## # ## # ## # # # # "}, {'X', "#   ##   # # #   #   # # #   ##   #"},
    {'Y', "#   ##   # # #   #    #    #    #  "}, {'Z', "#####    #   #   #   #   #    #####"},
    {'a', "           ###     # #####   # ####"}, {'c', "           ### #    #    #     ### "},
    {'e', "           ### #   #######    #### "}, {'l', " ##    #    #    #    #    #   ### "},
    {'n', "          # ## ##  ##   ##   ##   #"}, {'o', "           ### #   ##   ##   # ### "},
    {'r', "          # ## ##  ##    #    #    "}, {'s', "           ####     ###     #####  "},
    {'v', "          #   ##   ##   # # #   #  "}, {'-', "               ###                 "},
    {'0', " ### #   ##  ### # ###  ##   # ### "}, {'1', "  #   ##    #    #    #    #   ### "},
    {'2', " ### #   #    #   #   #   #   #####"}, {'3', "#####   #   #     #     ##   # ### "},
    {'4', "   #   ##  # # #  # #####   #    # "}, {'5', "######    ####     #    ##   # ### "},
    {'6', "  ##  #   #    #### #   ##   # ### "}, {'7', "#####    #   #   #   #    #    #   "},
    {'8', " ### #   ##   # ### #   ##   # ### "}, {'9', " ### #   ##   # ####    #   #  ##  "},
    {'.', "                              ##   "}, {' ', "                                   "},
};

const Glyph* FindGlyph(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.ch == c)
            return &g;
    // The second pass runs only when no exact match exists: 'a' finds its own glyph, while 'b'
    // (98) is looked up as 98 - 32 = 66, 'B'.
    for (const Glyph& g : kGlyphs) // lower case falls back to the capital
        if (g.ch == c - 32)
            return &g;
    // Text draws nothing for a null glyph but still moves on by one character cell.
    return nullptr;
}

} // namespace

Canvas::Canvas(int w, int h) {
    image.width = w;
    image.height = h;
    image.rgb.assign(static_cast<size_t>(w) * h * 3, 0);
}

// Points outside the picture are dropped here, so Fill, Noise, Disc, Line and Text can run over
// the edges without clipping for themselves.
void Canvas::Set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return;
    uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
}

// Outside the picture this returns the nearest edge pixel. The picture must be at least one pixel
// each way, since std::clamp needs a low bound no greater than the high one.
Rgb Canvas::Get(int x, int y) const {
    x = std::clamp(x, 0, image.width - 1);
    y = std::clamp(y, 0, image.height - 1);
    const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

// x1 and y1 are exclusive, so rectangles that share an edge never overlap, and one with x1 <= x0
// or y1 <= y0 paints nothing.
void Canvas::Fill(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            Set(x, y, c);
}

// One number is drawn per pixel, even for pixels that Set then drops, so resizing the rectangle
// shifts what later users of the same generator receive.
void Canvas::Noise(int x0, int y0, int x1, int y1, Rgb c, float amount, Rng& rng) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            Set(x, y, Scale(c, 1 + amount * rng.Signed()));
}

void Canvas::Disc(float cx, float cy, float r, Rgb c) {
    for (int y = static_cast<int>(cy - r - 1); y <= cy + r + 1; ++y)
        for (int x = static_cast<int>(cx - r - 1); x <= cx + r + 1; ++x) {
            // A pixel counts when its centre lies within the radius. With centre (2, 2) and radius
            // 1, the centres at 1.5 and 2.5 pass both ways, giving a 2 x 2 block.
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            if (dx * dx + dy * dy <= r * r)
                Set(x, y, c);
        }
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, Rgb c) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float len = std::max(1.0f, std::sqrt(dx * dx + dy * dy));
    for (float t = 0; t <= len; t += 0.5f)
        Disc(x0 + dx * t / len, y0 + dy * t / len, width / 2, c);
}

int Canvas::Text(int x, int y, const char* text, int scale, Rgb c) {
    int cx = x;
    for (const char* p = text; *p; ++p) {
        const Glyph* g = FindGlyph(*p);
        if (g) {
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g->rows[row * 5 + col] == '#')
                        Fill(cx + col * scale, y + row * scale, cx + (col + 1) * scale,
                             y + (row + 1) * scale, c);
        }
        // Five columns of glyph and one of space, each scale pixels wide.
        cx += 6 * scale;
    }
    // The advance includes the gap after the last character, so a following text can start at x
    // plus this value. "AB" at scale 2 returns 24, where TextWidth gives 22.
    return cx - x;
}

int Canvas::TextWidth(const char* text, int scale) {
    return static_cast<int>(std::strlen(text)) * 6 * scale - scale;
}

} // namespace media
