// The HUD's 2-D canvas on Linux: GDI's drawing rules rasterised straight into the DIB memory,
// with glyphs rendered once per font by cairo and fontconfig.
//
// Shapes are scan-converted here rather than by cairo so that every pixel lands where GDI puts
// it: the ellipse outline is the integer midpoint ellipse GDI uses, lines follow its Bresenham
// tie rules, polygon fills sample pixel corners with the top-left rule of GDI regions.
// Drawing writes the DIB at once, so the caller may also write the pixels directly between
// calls (the HUD restores its black background that way).
#include "platform/canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/linux/font_face.h"

namespace plat {

namespace {

enum class Kind : uint8_t { Bitmap, Pen, Brush, Font };

struct Glyph {
    int advance = 0;
    int left = 0, top = 0; // ink box relative to the cell's top-left corner
    int width = 0, height = 0;
    size_t offset = 0; // into FontData::masks, width * height bytes of ink, 0 .. 255
};

// Text is smoothed the way GDI smooths it on a DIB: coverage in 17 steps, the two faintest
// dropped, the rest blended by this ramp (measured from GDI's own output, a gamma of 2.3).
constexpr uint8_t kInkRamp[17] = {0,   0,   104, 124, 140, 154, 167, 178, 189,
                                  199, 208, 217, 225, 233, 240, 248, 255};

uint8_t InkFromCoverage(unsigned coverage) {
    return kInkRamp[coverage * 17 / 256];
}

// A font is its glyphs for the 224 printable characters of the ANSI code page, rendered when
// the font is made, so drawing text allocates nothing and needs no cairo context.
struct FontData {
    int cellHeight = 0;
    int ascent = 0;
    char faceName[128] = {}; // the face cairo really drew the glyphs with
    Glyph glyphs[224];
    std::vector<uint8_t> masks;
};

} // namespace

struct CanvasObject {
    Kind kind = Kind::Pen;
    bool stock = false;
    bool pooled = false;        // a pen or brush from the pool below, not the heap
    bool deletePending = false; // deleted while selected: freed when it is deselected
    int selections = 0;
    uint32_t colour = 0;
    int penWidth = 1;
    // Bitmap
    int width = 0, height = 0;
    size_t stride = 0;
    bool bottomUp = true;
    std::unique_ptr<uint8_t[]> pixels;
    // Font
    std::shared_ptr<const FontData> font;
};

struct CanvasDC {
    CanvasObject* bitmap = nullptr;
    CanvasObject* pen = nullptr;
    CanvasObject* brush = nullptr;
    CanvasObject* font = nullptr;
    uint32_t textColour = 0x000000;
    uint32_t backgroundColour = 0xFFFFFF;
};

namespace {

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

// The objects a fresh memory context holds, as on Windows: a 1 x 1 bitmap, the black pen, the
// white brush and the system font.
CanvasObject* DefaultBitmap() {
    static CanvasObject bitmap = [] {
        CanvasObject o;
        o.kind = Kind::Bitmap;
        o.stock = true;
        return o;
    }();
    return &bitmap;
}

CanvasObject* BlackPen() {
    static CanvasObject pen = [] {
        CanvasObject o;
        o.kind = Kind::Pen;
        o.stock = true;
        o.colour = 0x000000;
        return o;
    }();
    return &pen;
}

CanvasObject* WhiteBrush() {
    static CanvasObject brush = [] {
        CanvasObject o;
        o.kind = Kind::Brush;
        o.stock = true;
        o.colour = 0xFFFFFF;
        return o;
    }();
    return &brush;
}

// The HUD makes a new pen and brush for every colour change, several times a tick, and a new
// font at every race reset: they come from a fixed pool so that drawing allocates nothing.
// Only the game thread draws.
// The pool is raw storage, made on first use and never destroyed, so that a canvas released
// during exit (the game's own is) still finds it.
constexpr int kPoolSize = 64;
alignas(CanvasObject) unsigned char gPoolStorage[kPoolSize][sizeof(CanvasObject)];
CanvasObject* gFreePool[kPoolSize];
int gFreeCount = -1; // -1 until the pool is first used

CanvasObject* NewPooledObject(Kind kind, uint32_t colour) {
    if (gFreeCount < 0) {
        for (int i = 0; i < kPoolSize; ++i)
            gFreePool[i] = new (gPoolStorage[kPoolSize - 1 - i]) CanvasObject;
        gFreeCount = kPoolSize;
    }
    const bool pooled = gFreeCount > 0;
    CanvasObject* object = pooled ? gFreePool[--gFreeCount] : new CanvasObject;
    object->kind = kind;
    object->stock = false;
    object->pooled = pooled;
    object->deletePending = false;
    object->selections = 0;
    object->colour = colour & 0xFFFFFF;
    object->penWidth = 1;
    return object;
}

void FreeObject(CanvasObject* object) {
    if (!object || object->stock)
        return;
    if (object->pooled) {
        object->pooled = false;
        object->font.reset();
        gFreePool[gFreeCount++] = object;
        return;
    }
    delete object;
}

// Drops one selection of the object and frees it when it was deleted while selected.
void Deselect(CanvasObject* object) {
    if (!object || object->stock)
        return;
    --object->selections;
    if (object->selections <= 0 && object->deletePending)
        FreeObject(object);
}

// --- pixels --------------------------------------------------------------------------------

struct Target {
    uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    size_t stride = 0;
    bool bottomUp = true;

    explicit Target(const CanvasDC* dc) {
        const CanvasObject* b = dc ? dc->bitmap : nullptr;
        if (b && b->pixels) {
            pixels = b->pixels.get();
            width = b->width;
            height = b->height;
            stride = b->stride;
            bottomUp = b->bottomUp;
        }
    }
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

// Row extents of an outline, gathered before it is drawn so the brush can fill inside it.
struct RowExtents {
    static constexpr int kMaxRows = 4097;
    int top = 0, rows = 0;
    int minX[kMaxRows], maxX[kMaxRows];

    void Reset(int firstRow, int rowCount) {
        top = firstRow;
        rows = std::min(rowCount, kMaxRows);
        for (int i = 0; i < rows; ++i) {
            minX[i] = 1 << 30;
            maxX[i] = -(1 << 30);
        }
    }
    void Add(int x, int y) {
        int row = y - top;
        if (row < 0 || row >= rows)
            return;
        minX[row] = std::min(minX[row], x);
        maxX[row] = std::max(maxX[row], x);
    }
};
// Shapes are drawn on the game thread only; one scratch set serves them all.
RowExtents gExtents;
RowExtents* gRecording = nullptr;

// A pen pixel; pens wider than one pixel are drawn as squares centred on the path.
void PenDot(const Target& target, const CanvasObject* pen, int x, int y) {
    if (gRecording) {
        gRecording->Add(x, y);
        return;
    }
    int w = pen->penWidth;
    if (w <= 1) {
        target.Plot(x, y, pen->colour);
        return;
    }
    int from = -(w - 1) / 2;
    for (int dy = 0; dy < w; ++dy)
        target.Span(x + from, x + from + w - 1, y + from + dy, pen->colour);
}

// GDI's cosmetic line from a to b, the end pixel excluded: Bresenham where a step that falls
// exactly half-way takes the smaller minor coordinate, whichever way the line runs.
void PenLine(const Target& target, const CanvasObject* pen, Point a, Point b) {
    int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    int sx = b.x >= a.x ? 1 : -1, sy = b.y >= a.y ? 1 : -1;
    if (dx == 0 && dy == 0)
        return;
    int x = a.x, y = a.y;
    if (dx >= dy) {
        int err = 2 * dy - dx;
        for (int i = 0; i < dx; ++i) {
            PenDot(target, pen, x, y);
            bool tie = err == 0;
            if (err > 0 || (tie && sy < 0)) {
                y += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
            x += sx;
        }
    } else {
        int err = 2 * dx - dy;
        for (int i = 0; i < dy; ++i) {
            PenDot(target, pen, x, y);
            bool tie = err == 0;
            if (err > 0 || (tie && sx < 0)) {
                x += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
            y += sy;
        }
    }
}

void PenPolygon(const Target& target, const CanvasObject* pen, const Point* points, int count) {
    // Every segment leaves out its end pixel, which the next one starts with; an outline
    // whose points all coincide draws nothing, as in GDI.
    for (int i = 0; i < count; ++i)
        PenLine(target, pen, points[i], points[(i + 1) % count]);
}

// Fills a polygon with the winding rule the way GDI's polygon regions do: the pixel at (x, y)
// is inside when the point (x, y) is, with left and top edges counted in, right and bottom
// edges out.
void FillPolygon(const Target& target, uint32_t colour, const Point* points, int count) {
    if (count < 3)
        return;
    int minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < count; ++i) {
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    minY = std::max(minY, 0);
    maxY = std::min(maxY, target.height);
    constexpr int kMaxCrossings = 64;
    struct Crossing {
        int x; // first pixel column at or right of the edge
        int winding;
    };
    for (int y = minY; y < maxY; ++y) {
        Crossing crossings[kMaxCrossings];
        int n = 0;
        for (int i = 0; i < count && n < kMaxCrossings; ++i) {
            Point a = points[i], b = points[(i + 1) % count];
            if (a.y == b.y)
                continue;
            int winding = a.y < b.y ? 1 : -1;
            if (a.y > b.y)
                std::swap(a, b);
            if (y < a.y || y >= b.y)
                continue;
            // ceil(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) in integers.
            long num = static_cast<long>(y - a.y) * (b.x - a.x);
            long den = b.y - a.y;
            long q = num / den, r = num % den;
            if (r > 0)
                ++q;
            crossings[n++] = {static_cast<int>(a.x + q), winding};
        }
        std::sort(crossings, crossings + n,
                  [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
        int winding = 0;
        for (int i = 0; i + 1 < n; ++i) {
            winding += crossings[i].winding;
            if (winding != 0)
                target.Span(crossings[i].x, crossings[i + 1].x - 1, y, colour);
        }
    }
}

// One quadrant of the midpoint ellipse inscribed in a width x height box (Alois Zingl's
// integer algorithm), from the right end of the middle row towards the centre column, in box
// coordinates with y growing away from the middle row.
int EllipseQuadrant(int width, int height, Point* out, int capacity) {
    const long a = width - 1, b = height - 1;
    const long asq = 8 * a * a, bsq = 8 * b * b;
    long dx = 4 * b * b * (1 - a);
    long dy = 4 * a * a * (1 + (b % 2));
    long err = dx + dy + a * a * (b % 2);
    Point pt{static_cast<int>(a), height / 2};
    int n = 0;
    while (pt.x >= width / 2 && n < capacity) {
        long e2 = 2 * err;
        out[n++] = pt;
        if (e2 >= dx) {
            --pt.x;
            err += dx += bsq;
        }
        if (e2 <= dy) {
            ++pt.y;
            err += dy += asq;
        }
    }
    return n;
}

constexpr int kMaxShapePoints = 4 * 4096 + 8;
Point gOutline[kMaxShapePoints];

struct Box {
    int left, top, right, bottom; // right and bottom excluded
};

bool NormaliseBox(int l, int t, int r, int b, Box* box) {
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    if (l == r || t == b)
        return false;
    // Keep the point arrays bounded: curves larger than this, or this far out, are not drawn.
    constexpr int64_t kFar = int64_t{1} << 24;
    if (int64_t{r} - l > 4096 || int64_t{b} - t > 4096 || l < -kFar || t < -kFar || r > kFar ||
        b > kFar) {
        return false;
    }
    *box = {l, t, r, b};
    return true;
}

// A radial's direction from the centre, scaled down until it is small enough to multiply.
Point RadialDirection(int x, int y, int cx, int cy) {
    int64_t dx = int64_t{x} - cx, dy = int64_t{y} - cy;
    while (dx > (1 << 20) || dx < -(1 << 20) || dy > (1 << 20) || dy < -(1 << 20)) {
        dx /= 2;
        dy /= 2;
    }
    return {static_cast<int>(dx), static_cast<int>(dy)};
}

// Fills between the outermost outline pixels of every row: the inside of a convex outline.
void FillInsideOutline(const Target& target, const CanvasObject* pen, uint32_t colour,
                       const Point* points, int count, const Box& box) {
    gExtents.Reset(box.top, box.bottom - box.top);
    gRecording = &gExtents;
    PenPolygon(target, pen, points, count);
    gRecording = nullptr;
    for (int i = 0; i < gExtents.rows; ++i)
        if (gExtents.minX[i] + 1 <= gExtents.maxX[i] - 1)
            target.Span(gExtents.minX[i] + 1, gExtents.maxX[i] - 1, gExtents.top + i, colour);
}

// The closed outline of a rounded rectangle in counter-clockwise order; an ellipse is the
// case where the corner ellipse is the whole box.
int RoundRectOutline(const Box& box, int ew, int eh, Point* points) {
    int count = EllipseQuadrant(ew, eh, points, kMaxShapePoints / 4);
    for (int i = 0; i < count; ++i) {
        points[i].x = box.right - ew + points[i].x;
        points[i].y = box.top + eh - 1 - points[i].y;
    }
    // Left half: the mirror of the right, walked the other way.
    int end = 2 * count - 1;
    if (ew % 2 && ew == box.right - box.left)
        --end; // the middle column belongs to both halves once
    for (int i = 0; i < count; ++i) {
        points[end - i].x = box.left + box.right - 1 - points[i].x;
        points[end - i].y = points[i].y;
    }
    count = end + 1;
    // Bottom half: the mirror of the top.
    end = 2 * count - 1;
    if (eh % 2 && eh == box.bottom - box.top)
        --end;
    for (int i = 0; i < count; ++i) {
        points[end - i].x = points[i].x;
        points[end - i].y = box.top + box.bottom - 1 - points[i].y;
    }
    return end + 1;
}

// Index along the full outline (four quadrants of `count` points each, counter-clockwise from
// the right end) of the first point at or past the radial through (x, y); y points up here.
int RadialIndex(const Point* q, int count, long x, long y) {
    int i;
    if (y >= 0) {
        if (x >= 0) {
            for (i = 0; i < count; ++i)
                if (q[i].x * y <= q[i].y * x)
                    break;
            return i;
        }
        for (i = 0; i < count; ++i)
            if (q[i].x * y < q[i].y * -x)
                break;
        return 2 * count - i;
    }
    if (x >= 0) {
        for (i = 0; i < count; ++i)
            if (q[i].x * -y <= q[i].y * x)
                break;
        return 4 * count - i;
    }
    for (i = 0; i < count; ++i)
        if (q[i].x * -y < q[i].y * -x)
            break;
    return 2 * count + i;
}

// The arc of the box's ellipse counter-clockwise (on screen) from the radial through start to
// the radial through end, both relative to the centre. Returns the number of points.
int ArcPoints(const Box& box, Point start, Point end, Point* points) {
    int width = box.right - box.left, height = box.bottom - box.top;
    int count = EllipseQuadrant(width, height, points, kMaxShapePoints / 8);
    for (int i = 0; i < count; ++i) {
        points[i].x -= width / 2;
        points[i].y -= height / 2;
    }
    // Screen y grows downward; counter-clockwise on screen is counter-clockwise with y up.
    long sx = start.x, sy = -static_cast<long>(start.y);
    long ex = end.x, ey = -static_cast<long>(end.y);
    int startPos = RadialIndex(points, count, sx, sy);
    // The arc stops at the last point before the end radial.
    int endPos = RadialIndex(points, count, ex, ey) - 1;
    if (endPos <= startPos) {
        // Two radials a little apart can meet the same outline points: that is a sliver
        // (the empty gauge), not the whole ellipse that coinciding radials give.
        long cross = sx * ey - sy * ex, dot = sx * ex + sy * ey;
        bool sameRadial = cross == 0 && dot >= 0;
        if (!sameRadial && cross > 0 && endPos + 4 * count - startPos > 2 * count)
            endPos = startPos;
        else
            endPos += 4 * count;
    }
    int pos = count;
    for (int i = startPos; i <= endPos && pos < kMaxShapePoints - 2; ++i, ++pos) {
        int k = i % count;
        const Point& p = points[k];
        const Point& m = points[count - 1 - k];
        Point& out = points[pos];
        switch ((i / count) % 4) {
        case 0:
            out = {box.left + width / 2 + p.x, box.bottom - 1 - height / 2 - p.y};
            break;
        case 1:
            out = {box.right - 1 - width / 2 - m.x, box.bottom - 1 - height / 2 - m.y};
            break;
        case 2:
            out = {box.right - 1 - width / 2 - p.x, box.top + height / 2 + p.y};
            break;
        default:
            out = {box.left + width / 2 + m.x, box.top + height / 2 + m.y};
            break;
        }
    }
    std::memmove(points, points + count, sizeof(Point) * static_cast<size_t>(pos - count));
    return pos - count;
}

void ReplaceSelection(CanvasObject*& slot, CanvasObject* object, CanvasObject** previous) {
    *previous = slot;
    slot = object;
    if (!object->stock)
        ++object->selections;
}

} // namespace

// --- objects -----------------------------------------------------------------------------

CanvasDC* CreateMemoryCanvas() {
    auto* dc = new CanvasDC;
    dc->bitmap = DefaultBitmap();
    dc->pen = BlackPen();
    dc->brush = WhiteBrush();
    dc->font = StockSystemFont();
    return dc;
}

void DeleteCanvas(CanvasDC* dc) {
    if (!dc)
        return;
    Deselect(dc->bitmap);
    Deselect(dc->pen);
    Deselect(dc->brush);
    Deselect(dc->font);
    delete dc;
}

CanvasObject* CreateCanvasBitmap(CanvasDC*, const CanvasBitmapInfo* info, uint8_t** pixels) {
    if (pixels)
        *pixels = nullptr;
    if (!info || info->size < 40 || info->planes != 1 || info->bitCount != 24 ||
        info->compression != 0 || info->width <= 0 || info->height == 0) {
        return nullptr;
    }
    int64_t width = info->width;
    int64_t height = info->height < 0 ? -static_cast<int64_t>(info->height) : info->height;
    int64_t stride = (width * 3 + 3) & ~int64_t{3};
    if (width > 65536 || height > 65536 || stride * height > (int64_t{1} << 30))
        return nullptr;
    auto* bitmap = new CanvasObject;
    bitmap->kind = Kind::Bitmap;
    bitmap->width = static_cast<int>(width);
    bitmap->height = static_cast<int>(height);
    bitmap->stride = static_cast<size_t>(stride);
    bitmap->bottomUp = info->height > 0;
    bitmap->pixels.reset(new uint8_t[static_cast<size_t>(stride * height)]());
    if (pixels)
        *pixels = bitmap->pixels.get();
    return bitmap;
}

CanvasObject* CreateSolidPen(int width, uint32_t colour) {
    CanvasObject* pen = NewPooledObject(Kind::Pen, colour);
    pen->penWidth = std::max(1, width);
    return pen;
}

CanvasObject* CreateSolidBrush(uint32_t colour) {
    return NewPooledObject(Kind::Brush, colour);
}

// Every race reset makes its font again: each face, size and style is rendered once and kept
// for the run, so that a reset (every tick while R is held) allocates nothing.
struct CachedFont {
    int height = 0;
    int weight = 0;
    bool italic = false;
    char face[64] = {};
    std::shared_ptr<const FontData> data;
};
CachedFont gFontCache[8];

std::shared_ptr<const FontData> FindOrRenderFont(int height, int weight, bool italic,
                                                 const char* face) {
    const char* name = face ? face : "";
    for (const CachedFont& entry : gFontCache) {
        if (entry.data && entry.height == height && entry.weight == weight &&
            entry.italic == italic && std::strncmp(entry.face, name, sizeof(entry.face)) == 0) {
            return entry.data;
        }
    }
    std::shared_ptr<const FontData> data = RenderFont(height, weight, italic, face);
    for (CachedFont& entry : gFontCache) {
        if (!entry.data && std::strlen(name) < sizeof(entry.face)) {
            entry.height = height;
            entry.weight = weight;
            entry.italic = italic;
            std::strncpy(entry.face, name, sizeof(entry.face) - 1);
            entry.data = data;
            break;
        }
    }
    return data;
}

CanvasObject* CreateCanvasFont(int height, int weight, bool italic, const char* face) {
    if (height < -4096 || height > 4096)
        return nullptr;
    CanvasObject* font = NewPooledObject(Kind::Font, 0);
    font->font = FindOrRenderFont(height, weight, italic, face);
    return font;
}

bool DescribeCanvasFont(const CanvasObject* font, char* out, size_t capacity) {
    if (!out || capacity == 0) {
        return false;
    }
    out[0] = '\0';
    if (!font || font->kind != Kind::Font || !font->font || !font->font->faceName[0]) {
        return false;
    }
    std::snprintf(out, capacity, "%s", font->font->faceName);
    return true;
}

CanvasObject* StockSystemFont() {
    // GDI's system font: a bold sans with a 16-pixel cell.
    static CanvasObject font = [] {
        CanvasObject o;
        o.kind = Kind::Font;
        o.stock = true;
        o.font = RenderFont(16, 700, false, "sans");
        return o;
    }();
    return &font;
}

CanvasObject* SelectObject(CanvasDC* dc, CanvasObject* object) {
    if (!dc || !object)
        return nullptr;
    CanvasObject* previous = nullptr;
    switch (object->kind) {
    case Kind::Bitmap:
        // A bitmap lives in one context at a time.
        if (object != dc->bitmap && !object->stock && object->selections > 0)
            return nullptr;
        ReplaceSelection(dc->bitmap, object, &previous);
        break;
    case Kind::Pen:
        ReplaceSelection(dc->pen, object, &previous);
        break;
    case Kind::Brush:
        ReplaceSelection(dc->brush, object, &previous);
        break;
    case Kind::Font:
        ReplaceSelection(dc->font, object, &previous);
        break;
    }
    Deselect(previous);
    return previous;
}

bool DeleteObject(CanvasObject* object) {
    if (!object)
        return false;
    if (object->stock)
        return true;
    if (object->selections > 0) {
        object->deletePending = true;
        return true;
    }
    FreeObject(object);
    return true;
}

void SetTextColour(CanvasDC* dc, uint32_t colour) {
    if (dc)
        dc->textColour = colour & 0xFFFFFF;
}

void SetBackgroundColour(CanvasDC* dc, uint32_t colour) {
    if (dc)
        dc->backgroundColour = colour & 0xFFFFFF;
}

// --- shapes ------------------------------------------------------------------------------

void Rectangle(CanvasDC* dc, int left, int top, int right, int bottom) {
    Target target(dc);
    if (!target.Valid())
        return;
    int64_t l = std::min(left, right), r = std::max(left, right);
    int64_t t = std::min(top, bottom), b = std::max(top, bottom);
    if (l == r || t == b)
        return;
    // The outermost pixels; edges beyond the bitmap (and the pen) are pulled in to just
    // outside it, which leaves every visible pixel where it was.
    const int64_t margin = dc->pen->penWidth + 1;
    auto clampX = [&](int64_t x) {
        return static_cast<int>(std::clamp<int64_t>(x, -margin, target.width + margin));
    };
    auto clampY = [&](int64_t y) {
        return static_cast<int>(std::clamp<int64_t>(y, -margin, target.height + margin));
    };
    const int x0 = clampX(l), x1 = clampX(r - 1), y0 = clampY(t), y1 = clampY(b - 1);
    for (int y = std::max(y0 + 1, 0); y < std::min(y1, target.height); ++y)
        target.Span(x0 + 1, x1 - 1, y, dc->brush->colour);
    Point corners[4] = {{x1, y1}, {x1, y0}, {x0, y0}, {x0, y1}};
    PenPolygon(target, dc->pen, corners, 4);
}

void RoundRect(CanvasDC* dc, int left, int top, int right, int bottom, int ellipseWidth,
               int ellipseHeight) {
    Target target(dc);
    Box box;
    if (!target.Valid() || !NormaliseBox(left, top, right, bottom, &box))
        return;
    int ew = std::min(box.right - box.left, std::abs(ellipseWidth));
    int eh = std::min(box.bottom - box.top, std::abs(ellipseHeight));
    if (ew <= 2 || eh <= 2) {
        Rectangle(dc, left, top, right, bottom);
        return;
    }
    int count = RoundRectOutline(box, ew, eh, gOutline);
    FillInsideOutline(target, dc->pen, dc->brush->colour, gOutline, count, box);
    PenPolygon(target, dc->pen, gOutline, count);
}

void Ellipse(CanvasDC* dc, int left, int top, int right, int bottom) {
    RoundRect(dc, left, top, right, bottom, right - left, bottom - top);
}

void Pie(CanvasDC* dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    Target target(dc);
    Box box;
    if (!target.Valid() || !NormaliseBox(left, top, right, bottom, &box))
        return;
    int cx = box.left + (box.right - box.left) / 2, cy = box.top + (box.bottom - box.top) / 2;
    int count =
        ArcPoints(box, RadialDirection(x1, y1, cx, cy), RadialDirection(x2, y2, cx, cy), gOutline);
    gOutline[count++] = {cx, cy};
    if (count < 2)
        return;
    FillPolygon(target, dc->brush->colour, gOutline, count);
    PenPolygon(target, dc->pen, gOutline, count);
}

// --- text --------------------------------------------------------------------------------

void DrawCanvasText(CanvasDC* dc, const char* text, int left, int top, int right, int bottom,
                    uint32_t format) {
    Target target(dc);
    if (!target.Valid() || !text || !dc->font || !dc->font->font)
        return;
    const FontData& font = *dc->font->font;
    // One line: the text up to its first line break.
    int64_t length = 0, width = 0;
    while (text[length] && text[length] != '\n' && text[length] != '\r') {
        unsigned char c = static_cast<unsigned char>(text[length]);
        if (c >= 32)
            width += font.glyphs[c - 32].advance;
        ++length;
    }
    int64_t x = left;
    if (format & kTextCenter)
        x = left + (int64_t{right} - left - width) / 2;
    const int64_t y = top;

    // Without kTextNoClip the text is cut at the rectangle.
    int clipL = 0, clipT = 0, clipR = target.width, clipB = target.height;
    if (!(format & kTextNoClip)) {
        clipL = std::max(clipL, std::min(left, right));
        clipT = std::max(clipT, std::min(top, bottom));
        clipR = std::min(clipR, std::max(left, right));
        clipB = std::min(clipB, std::max(top, bottom));
    }
    if (clipL >= clipR || clipT >= clipB)
        return;

    // The opaque box: the text's cell.
    const int boxLeft = static_cast<int>(std::max<int64_t>(x, clipL));
    const int boxRight = static_cast<int>(std::min<int64_t>(x + width, clipR));
    for (int64_t row = std::max<int64_t>(y, clipT);
         row < std::min<int64_t>(y + font.cellHeight, clipB); ++row) {
        target.Span(boxLeft, boxRight - 1, static_cast<int>(row), dc->backgroundColour);
    }

    int64_t penX = x;
    for (int64_t i = 0; i < length && penX < clipR; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 32)
            continue;
        const Glyph& g = font.glyphs[c - 32];
        const uint8_t* mask = font.masks.data() + g.offset;
        for (int gy = 0; gy < g.height; ++gy) {
            int64_t py = y + g.top + gy;
            if (py < clipT || py >= clipB)
                continue;
            for (int gx = 0; gx < g.width; ++gx) {
                int64_t px = penX + g.left + gx;
                if (px >= clipL && px < clipR)
                    target.Blend(static_cast<int>(px), static_cast<int>(py), dc->textColour,
                                 mask[gy * g.width + gx]);
            }
        }
        penX += g.advance;
    }
}

void FlushCanvas(CanvasDC*) {}

} // namespace plat
