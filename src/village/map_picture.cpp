// The picture: the map enlarged, the lap the vans drive drawn over it in driving order.
#include <algorithm>
#include <cmath>

#include "village/map_check.h"

namespace mapcheck {

namespace {

// Turns a finished map check into an RGB image: each map cell becomes a square of kScale pixels,
// with the lap and its trouble spots painted on top. DrawPicture is the entry point and passes one
// Canvas through the drawing helpers, which rest on Canvas::Set. Nothing is blended between
// layers, so a later call covers an earlier one and the order in DrawPicture decides what stays
// visible. World positions go through PictureX, while cell positions are just multiplied by
// kScale.
constexpr int kScale = kPictureScale;
constexpr int kSize = kGridSize * kScale;

// Digits and the start's "S", 3 x 5, one row per byte, the high bit of three on the left.
const uint8_t kGlyphs[11][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {3, 4, 2, 1, 6},
};
// Index of the last row of kGlyphs; indices 0 to 9 are the digits themselves, so a digit needs no
// lookup.
constexpr int kGlyphS = 10;

constexpr uint32_t kRouteColour = 0xFFE030;
constexpr uint32_t kOutline = 0x101010;
constexpr uint32_t kCornerColour = 0xFFFFFF;
constexpr uint32_t kStartColour = 0x30E0FF;
constexpr uint32_t kCheckpointColour = 0xFF40FF;
constexpr uint32_t kStopColour = 0xFF2020;
constexpr uint32_t kOffLapColour = 0xFF8020;

struct Canvas {
    RgbImage image;

    // The buffer gets its full size here, three bytes a pixel, because Set writes by index and
    // never grows it.
    Canvas() {
        image.width = kSize;
        image.height = kSize;
        image.rgb.assign(static_cast<size_t>(kSize) * kSize * 3, 0);
    }
    // Pixels outside the image are dropped, so the other shapes may run over an edge without
    // clipping themselves.
    void Set(int x, int y, uint32_t colour) {
        if (x < 0 || y < 0 || x >= kSize || y >= kSize)
            return;
        // Rows from the top, three bytes a pixel; widening y first keeps the product out of int
        // arithmetic.
        uint8_t* p = &image.rgb[(static_cast<size_t>(y) * kSize + x) * 3];
        p[0] = static_cast<uint8_t>(colour >> 16);
        p[1] = static_cast<uint8_t>(colour >> 8);
        p[2] = static_cast<uint8_t>(colour);
    }
    void Rect(int x0, int y0, int x1, int y1, uint32_t colour) { // inclusive
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Set(x, y, colour);
    }
    // The corners are inclusive and the thickness grows inward: Frame(0, 0, 9, 9, 2, c) fills rows
    // and columns 0 to 1 and 8 to 9.
    void Frame(int x0, int y0, int x1, int y1, int thickness, uint32_t colour) {
        Rect(x0, y0, x1, y0 + thickness - 1, colour);
        Rect(x0, y1 - thickness + 1, x1, y1, colour);
        Rect(x0, y0, x0 + thickness - 1, y1, colour);
        Rect(x1 - thickness + 1, y0, x1, y1, colour);
    }
    void Disc(float cx, float cy, float radius, uint32_t colour) {
        const int r = static_cast<int>(std::ceil(radius));
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x)
                if (static_cast<float>(x * x + y * y) <= radius * radius)
                    Set(static_cast<int>(cx) + x, static_cast<int>(cy) + y, colour);
    }
    // Stamps discs about half a pixel apart, so the line has no gaps and its ends are round. At
    // least one step is taken, which keeps the division for t valid when both ends coincide.
    void Segment(float x0, float y0, float x1, float y1, float radius, uint32_t colour) {
        const float length = std::hypot(x1 - x0, y1 - y0);
        const int steps = std::max(1, static_cast<int>(length * 2));
        for (int k = 0; k <= steps; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(steps);
            Disc(x0 + t * (x1 - x0), y0 + t * (y1 - y0), radius, colour);
        }
    }
    // The width straddles the radius, half inside and half outside. The square scanned reaches a
    // full width beyond the radius, so the outer edge is not cut off.
    void Ring(float cx, float cy, float radius, float width, uint32_t colour) {
        const int r = static_cast<int>(std::ceil(radius + width));
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x) {
                const float d = std::sqrt(static_cast<float>(x * x + y * y));
                if (std::fabs(d - radius) <= width / 2)
                    Set(static_cast<int>(cx) + x, static_cast<int>(cy) + y, colour);
            }
    }
    // A label: glyphs at 2 x on a dark box, its top left at (x, y).
    void Label(int x, int y, const int* glyphs, int count, uint32_t colour) {
        // Each glyph takes 8 pixels: three columns doubled make 6, and 2 remain as a gap.
        const int width = count * 8;
        Rect(x - 1, y - 1, x + width, y + 11, kOutline);
        for (int g = 0; g < count; ++g)
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (kGlyphs[glyphs[g]][row] & (4 >> col))
                        Rect(x + g * 8 + col * 2 + 1, y + row * 2 + 1, x + g * 8 + col * 2 + 2,
                             y + row * 2 + 2, colour);
    }
    // Starts at the highest power of ten in the value, so there are no leading zeros: 12 starts at
    // divisor 10, gives 1, then 2, and stops when the divisor reaches 0. Zero still gives one
    // digit. From 10000 up only the last four digits would show.
    void Number(int x, int y, int value, uint32_t colour) {
        int digits[4];
        int count = 0;
        int divisor = value >= 1000 ? 1000 : value >= 100 ? 100 : value >= 10 ? 10 : 1;
        for (; divisor > 0 && count < 4; divisor /= 10)
            digits[count++] = (value / divisor) % 10;
        Label(x, y, digits, count, colour);
    }
};

// Picture coordinates of a world point: the centre of cell c is at (c + 0.5) x scale.
float PictureX(float worldX) {
    // World x and z both use this. A cell is 12 units wide and cell 0 is centred on -768, so world
    // 0 falls at 64.5 x kScale, the centre of cell 64.
    return ((worldX + 768) / 12 + 0.5f) * kScale;
}

// Mixes each channel in eighths, rounding down. With weight 6 against 0x80, a channel of 255
// becomes (1530 + 256) / 8 = 223 and one of 0 becomes 32.
uint32_t Blend(uint32_t a, uint32_t b, int weightOfA) { // weight in 0..8
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int va = static_cast<int>((a >> shift) & 0xFF),
                  vb = static_cast<int>((b >> shift) & 0xFF);
        out |= static_cast<uint32_t>((va * weightOfA + vb * (8 - weightOfA)) / 8) << shift;
    }
    return out;
}

// The map, toned down a little so that the drawing stands out; beyond the picture a chequer of
// grey.
void DrawMap(Canvas& canvas, const RgbImage& map) {
    for (int r = 0; r < kGridSize; ++r)
        for (int c = 0; c < kGridSize; ++c) {
            uint32_t colour = map.PixelRgb(c, r);
            // PixelRgb's mark for a cell beyond the picture; a real 24-bit colour has a clear top
            // byte and cannot equal it.
            if (colour == 0xFFFFFFFF)
                colour = (c + r) % 2 ? 0x606060 : 0x707070;
            else
                colour = Blend(colour, 0x808080, 6);
            canvas.Rect(c * kScale, r * kScale, c * kScale + kScale - 1, r * kScale + kScale - 1,
                        colour);
        }
}

// The route in driving order, with an arrowhead halfway along each leg.
void DrawRoute(Canvas& canvas, const std::vector<Point>& route) {
    // All outlines go down before any colour. In a single pass, the dark edge of a later leg would
    // cut through earlier legs where they meet or cross.
    for (int pass = 0; pass < 2; ++pass) {
        // Written as i + 1 < size so that an empty route draws nothing instead of wrapping below
        // zero.
        for (size_t i = 0; i + 1 < route.size(); ++i) {
            const float x0 = PictureX(route[i].x), y0 = PictureX(route[i].z);
            const float x1 = PictureX(route[i + 1].x), y1 = PictureX(route[i + 1].z);
            canvas.Segment(x0, y0, x1, y1, pass == 0 ? 2.5f : 1.2f,
                           pass == 0 ? kOutline : kRouteColour);
            const float length = std::hypot(x1 - x0, y1 - y0);
            // A leg this short has no room for an arrowhead; this also keeps a zero length out of
            // the division below.
            if (length < 16)
                continue;
            const float ux = (x1 - x0) / length, uy = (y1 - y0) / length;
            const float mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
            for (int side = -1; side <= 1; side += 2) {
                // Each barb ends 7 pixels back along the leg and 5 to one side. For a leg running
                // right, (ux, uy) = (1, 0), the ends are (mx - 7, my - 5) and (mx - 7, my + 5), so
                // the tip points the way the vans drive.
                const float bx = mx - 7 * ux + 5 * side * uy, by = my - 7 * uy - 5 * side * ux;
                canvas.Segment(mx, my, bx, by, pass == 0 ? 2.5f : 1.2f,
                               pass == 0 ? kOutline : kRouteColour);
            }
        }
    }
}

// Where an open lap stops, plainly: a red box with a cross, and the two cells it looked at in
// orange.
void DrawStop(Canvas& canvas, const MapCheck& check) {
    const TrackBuildReport& rep = *check.report;
    const int x = check.stop.first * kScale, y = check.stop.second * kScale;
    const float mx = static_cast<float>(x) + kScale / 2.0f,
                my = static_cast<float>(y) + kScale / 2.0f;
    canvas.Segment(mx - 9, my - 9, mx + 9, my + 9, 1.5f, kStopColour);
    canvas.Segment(mx - 9, my + 9, mx + 9, my - 9, 1.5f, kStopColour);
    canvas.Frame(x - 5, y - 5, x + kScale + 4, y + kScale + 4, 2, kStopColour);
    // The wider dark ring goes first, leaving a dark rim on both sides of the red one.
    canvas.Ring(mx, my, 20, 5, kOutline);
    canvas.Ring(mx, my, 20, 3, kStopColour);
    if (rep.walkEnd == TrackBuildReport::kWalkNoTurn) {
        for (int side = 0; side < 2; ++side) {
            const int sx = rep.sideColumn[side] * kScale, sy = rep.sideRow[side] * kScale;
            canvas.Frame(sx - 2, sy - 2, sx + kScale + 1, sy + kScale + 1, 2, kOffLapColour);
        }
    }
}

// The corners in driving order, numbered from 1.
void DrawCorners(Canvas& canvas, const Race& g, int found) {
    // The count found may exceed what the waypoint array holds, so the capacity bounds the loop
    // too.
    for (int i = 0; i < found && i < kWaypointCapacity; ++i) {
        const float x = PictureX(g.waypoints[i][0]), y = PictureX(g.waypoints[i][1]);
        canvas.Rect(static_cast<int>(x) - 3, static_cast<int>(y) - 3, static_cast<int>(x) + 3,
                    static_cast<int>(y) + 3, kOutline);
        canvas.Rect(static_cast<int>(x) - 2, static_cast<int>(y) - 2, static_cast<int>(x) + 2,
                    static_cast<int>(y) + 2, kCornerColour);
        // The label's box starts 5 pixels right and 4 below the centre, clear of the marker, which
        // ends at 3.
        canvas.Number(static_cast<int>(x) + 6, static_cast<int>(y) + 5, i + 1, kCornerColour);
    }
}

} // namespace

RgbImage DrawPicture(const MapCheck& check) {
    // The check's report, track and map are dereferenced without a test, so all three must be set
    // before the call.
    Canvas canvas;
    const TrackBuildReport& rep = *check.report;
    const Race& g = *check.track;
    DrawMap(canvas, *check.map);
    DrawRoute(canvas, check.route);

    // The checkpoint's circle: a van must come inside it for its lap to count.
    const float cx = PictureX(g.Shape(RaceShape::Carabao).position.x),
                cy = PictureX(g.Shape(RaceShape::Carabao).position.z);
    // World units to pixels: 12 units make one cell, and one cell kScale pixels.
    const float radius = std::sqrt(kCheckpointRadiusSq) / 12 * kScale;
    canvas.Ring(cx, cy, radius, 4, kOutline);
    canvas.Ring(cx, cy, radius, 2, kCheckpointColour);
    canvas.Disc(cx, cy, 3, kCheckpointColour);

    // Corner pieces the walk never reaches.
    for (const Cell& cell : check.cornersOffLap) {
        const int x = cell.first * kScale, y = cell.second * kScale;
        canvas.Frame(x - 3, y - 3, x + kScale + 2, y + kScale + 2, 2, kOffLapColour);
    }

    // The start.
    if (rep.haveStart) {
        const int x = rep.startColumn * kScale, y = rep.startRow * kScale;
        canvas.Frame(x - 4, y - 4, x + kScale + 3, y + kScale + 3, 3, kStartColour);
        const int s = kGlyphS;
        // The box ends 6 pixels left of the cell, just outside the frame, which begins 4 pixels
        // left.
        canvas.Label(x - 14, y - 2, &s, 1, kStartColour);
    }

    // A negative stop column means there is no stopping cell to mark.
    if (!check.closed && check.stop.first >= 0)
        DrawStop(canvas, check);
    // The corner numbers go on top.
    DrawCorners(canvas, g, rep.waypointsFound);
    return canvas.image;
}

} // namespace mapcheck
