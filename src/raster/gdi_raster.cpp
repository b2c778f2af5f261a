// GDI's shape and text rules in plain code: every pixel lands where GDI puts it.
//
// The ellipse outline is the integer midpoint ellipse GDI uses, lines follow its Bresenham
// tie rules, polygon fills sample pixel corners with the top-left rule of GDI regions.
#include "raster/gdi_raster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gdi {

// Text is smoothed the way GDI smooths it on a DIB: coverage in 17 steps, the two faintest
// dropped, the rest blended by this ramp (measured from GDI's own output, a gamma of 2.3).
constexpr uint8_t kInkRamp[17] = {0,   0,   104, 124, 140, 154, 167, 178, 189,
                                  199, 208, 217, 225, 233, 240, 248, 255};

uint8_t InkFromCoverage(unsigned coverage) {
    return kInkRamp[std::min(coverage, 255u) * 17 / 256];
}

void KeepGlyphInk(GlyphSet& set, Glyph& glyph, const uint8_t* coverage, int w, int h, size_t stride,
                  int x0, int y0) {
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (InkFromCoverage(coverage[static_cast<size_t>(y) * stride + x])) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < 0) {
        return;
    }
    glyph.left = x0 + minX;
    glyph.top = set.ascent + y0 + minY;
    glyph.width = maxX - minX + 1;
    glyph.height = maxY - minY + 1;
    glyph.offset = set.masks.size();
    set.masks.resize(glyph.offset + static_cast<size_t>(glyph.width) * glyph.height);
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            set.masks[glyph.offset + static_cast<size_t>(y) * glyph.width + x] = InkFromCoverage(
                coverage[static_cast<size_t>(minY + y) * stride + static_cast<size_t>(minX + x)]);
        }
    }
}

namespace {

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
void PenDot(const Surface& target, const Pen& pen, int x, int y) {
    if (gRecording) {
        gRecording->Add(x, y);
        return;
    }
    int w = pen.width;
    if (w <= 1) {
        target.Plot(x, y, pen.colour);
        return;
    }
    int from = -(w - 1) / 2;
    for (int dy = 0; dy < w; ++dy)
        target.Span(x + from, x + from + w - 1, y + from + dy, pen.colour);
}

} // namespace

// GDI's cosmetic line from a to b, the end pixel excluded: Bresenham where a step that falls
// exactly half-way takes the smaller minor coordinate, whichever way the line runs.
void PenLine(const Surface& target, const Pen& pen, Point a, Point b) {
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

void PenPolygon(const Surface& target, const Pen& pen, const Point* points, int count) {
    // Every segment leaves out its end pixel, which the next one starts with; an outline
    // whose points all coincide draws nothing, as in GDI.
    for (int i = 0; i < count; ++i)
        PenLine(target, pen, points[i], points[(i + 1) % count]);
}

// Fills a polygon with the winding rule the way GDI's polygon regions do: the pixel at (x, y)
// is inside when the point (x, y) is, with left and top edges counted in, right and bottom
// edges out.
void FillPolygon(const Surface& target, uint32_t colour, const Point* points, int count) {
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

namespace {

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
void FillInsideOutline(const Surface& target, const Pen& pen, uint32_t colour, const Point* points,
                       int count, const Box& box) {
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

} // namespace

void Rectangle(const Surface& target, const Pen& pen, uint32_t brush, int left, int top, int right,
               int bottom) {
    if (!target.Valid())
        return;
    int64_t l = std::min(left, right), r = std::max(left, right);
    int64_t t = std::min(top, bottom), b = std::max(top, bottom);
    if (l == r || t == b)
        return;
    // The outermost pixels; edges beyond the bitmap (and the pen) are pulled in to just
    // outside it, which leaves every visible pixel where it was.
    const int64_t margin = pen.width + 1;
    auto clampX = [&](int64_t x) {
        return static_cast<int>(std::clamp<int64_t>(x, -margin, target.width + margin));
    };
    auto clampY = [&](int64_t y) {
        return static_cast<int>(std::clamp<int64_t>(y, -margin, target.height + margin));
    };
    const int x0 = clampX(l), x1 = clampX(r - 1), y0 = clampY(t), y1 = clampY(b - 1);
    for (int y = std::max(y0 + 1, 0); y < std::min(y1, target.height); ++y)
        target.Span(x0 + 1, x1 - 1, y, brush);
    Point corners[4] = {{x1, y1}, {x1, y0}, {x0, y0}, {x0, y1}};
    PenPolygon(target, pen, corners, 4);
}

void RoundRect(const Surface& target, const Pen& pen, uint32_t brush, int left, int top, int right,
               int bottom, int ellipseWidth, int ellipseHeight) {
    Box box;
    if (!target.Valid() || !NormaliseBox(left, top, right, bottom, &box))
        return;
    int ew = std::min(box.right - box.left, std::abs(ellipseWidth));
    int eh = std::min(box.bottom - box.top, std::abs(ellipseHeight));
    if (ew <= 2 || eh <= 2) {
        Rectangle(target, pen, brush, left, top, right, bottom);
        return;
    }
    int count = RoundRectOutline(box, ew, eh, gOutline);
    FillInsideOutline(target, pen, brush, gOutline, count, box);
    PenPolygon(target, pen, gOutline, count);
}

void Ellipse(const Surface& target, const Pen& pen, uint32_t brush, int left, int top, int right,
             int bottom) {
    RoundRect(target, pen, brush, left, top, right, bottom, right - left, bottom - top);
}

void Pie(const Surface& target, const Pen& pen, uint32_t brush, int left, int top, int right,
         int bottom, int x1, int y1, int x2, int y2) {
    Box box;
    if (!target.Valid() || !NormaliseBox(left, top, right, bottom, &box))
        return;
    int cx = box.left + (box.right - box.left) / 2, cy = box.top + (box.bottom - box.top) / 2;
    int count =
        ArcPoints(box, RadialDirection(x1, y1, cx, cy), RadialDirection(x2, y2, cx, cy), gOutline);
    gOutline[count++] = {cx, cy};
    if (count < 2)
        return;
    FillPolygon(target, brush, gOutline, count);
    PenPolygon(target, pen, gOutline, count);
}

bool PieRadialsMeet(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    Box box;
    if (!NormaliseBox(left, top, right, bottom, &box))
        return false;
    const int width = box.right - box.left, height = box.bottom - box.top;
    const int cx = box.left + width / 2, cy = box.top + height / 2;
    // The arc's ends as Pie finds them: on the outline's quadrant, relative to the centre.
    const int count = EllipseQuadrant(width, height, gOutline, kMaxShapePoints / 8);
    for (int i = 0; i < count; ++i) {
        gOutline[i].x -= width / 2;
        gOutline[i].y -= height / 2;
    }
    const Point start = RadialDirection(x1, y1, cx, cy), end = RadialDirection(x2, y2, cx, cy);
    return RadialIndex(gOutline, count, start.x, -static_cast<long>(start.y)) ==
           RadialIndex(gOutline, count, end.x, -static_cast<long>(end.y));
}

void DrawText(const Surface& target, const GlyphSet& font, const char* text, int left, int top,
              int right, int bottom, const TextStyle& style) {
    if (!target.Valid() || !text)
        return;
    // One line: the text up to its first line break.
    int64_t length = 0, width = 0;
    while (text[length] && text[length] != '\n' && text[length] != '\r') {
        unsigned char c = static_cast<unsigned char>(text[length]);
        if (c >= 32)
            width += font.glyphs[c - 32].advance;
        ++length;
    }
    int64_t x = left;
    if (style.centred)
        x = left + (int64_t{right} - left - width) / 2;
    const int64_t y = top;

    // A clipped text is cut at the rectangle.
    int clipL = 0, clipT = 0, clipR = target.width, clipB = target.height;
    if (style.clipped) {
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
        target.Span(boxLeft, boxRight - 1, static_cast<int>(row), style.background);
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
                    target.Blend(static_cast<int>(px), static_cast<int>(py), style.colour,
                                 mask[gy * g.width + gx]);
            }
        }
        penX += g.advance;
    }
}

} // namespace gdi
