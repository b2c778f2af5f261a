// The portable rasteriser of GDI's rules on its own: line ties, fill edges, text boxes, and
// (where there is a real GDI) the same pixels as GDI for the shapes the HUD draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <cstdlib>
#include <utility>
#include <vector>

#include "raster/gdi_raster.h"
#include "platform/canvas.h"

namespace {

constexpr uint32_t kInk = 0x0000FF;
constexpr uint32_t kFill = 0x00FF00;

// A black top-down picture to draw on.
struct Picture {
    int width, height;
    std::vector<uint8_t> bytes;
    Picture(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(Stride() * h)) {}
    int Stride() const { return (width * 3 + 3) & ~3; }
    gdi::Surface Surface() {
        gdi::Surface s;
        s.pixels = bytes.data();
        s.width = width;
        s.height = height;
        s.stride = static_cast<size_t>(Stride());
        s.bottomUp = false;
        return s;
    }
    uint32_t At(int x, int y) const {
        const uint8_t* p = &bytes[static_cast<size_t>(y * Stride() + x * 3)];
        return p[2] | (p[1] << 8) | (p[0] << 16);
    }
    std::set<std::pair<int, int>> Drawn() const {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != 0)
                    out.insert({x, y});
        return out;
    }
};

} // namespace

// A line leaves out its end pixel, and a step that falls half-way goes to the smaller minor
// coordinate whichever way the line runs: a line and its reverse share every pixel but the
// one each starts on.
TEST(GdiRaster, LinesAgreeWithTheirReverseExceptAtTheEnds) {
    const gdi::Pen pen{kInk, 1};
    const gdi::Point ends[][2] = {{{0, 0}, {4, 2}},  {{1, 7}, {9, 3}},  {{2, 2}, {2, 9}},
                                  {{0, 5}, {10, 5}}, {{3, 1}, {5, 11}}, {{10, 0}, {0, 10}},
                                  {{0, 0}, {6, 3}},  {{8, 8}, {2, 5}}};
    for (const auto& e : ends) {
        SCOPED_TRACE(testing::Message()
                     << e[0].x << "," << e[0].y << " - " << e[1].x << "," << e[1].y);
        Picture forward(12, 12), backward(12, 12);
        gdi::PenLine(forward.Surface(), pen, e[0], e[1]);
        gdi::PenLine(backward.Surface(), pen, e[1], e[0]);
        auto f = forward.Drawn(), b = backward.Drawn();
        const int steps = std::max(std::abs(e[1].x - e[0].x), std::abs(e[1].y - e[0].y));
        EXPECT_EQ(static_cast<int>(f.size()), steps);
        EXPECT_TRUE(f.count({e[0].x, e[0].y}) && !f.count({e[1].x, e[1].y}));
        f.erase({e[0].x, e[0].y});
        b.erase({e[1].x, e[1].y});
        EXPECT_EQ(f, b);
    }
    // The half-way steps of (0,0)-(4,2) fall on the upper row.
    Picture p(6, 4);
    gdi::PenLine(p.Surface(), pen, {0, 0}, {4, 2});
    EXPECT_EQ(p.Drawn(), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
}

// Fills take left and top edges and leave right and bottom ones, so two polygons that share an
// edge cover each pixel once: no gap, no overlap.
TEST(GdiRaster, FillsThatShareAnEdgeTileWithoutGapOrOverlap) {
    Picture box(12, 12);
    const gdi::Point square[] = {{1, 1}, {4, 1}, {4, 3}, {1, 3}};
    gdi::FillPolygon(box.Surface(), kFill, square, 4);
    std::set<std::pair<int, int>> want;
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 4; ++x)
            want.insert({x, y});
    EXPECT_EQ(box.Drawn(), want);

    // Two triangles a0 a1 a2 and a1 b1 a2 that share the edge a1-a2, and the quadrilateral they
    // make together.
    struct Split {
        gdi::Point a0, a1, a2, b1;
    };
    const Split splits[] = {
        {{0, 0}, {11, 0}, {0, 9}, {11, 9}}, // the diagonal of a box
        {{2, 1}, {10, 4}, {1, 11}, {11, 11}},
        {{5, 0}, {11, 6}, {0, 7}, {9, 11}},
    };
    for (const Split& s : splits) {
        SCOPED_TRACE(testing::Message() << "shared edge " << s.a1.x << "," << s.a1.y << " - "
                                        << s.a2.x << "," << s.a2.y);
        Picture a(12, 12), b(12, 12), whole(12, 12);
        const gdi::Point ta[] = {s.a0, s.a1, s.a2}, tb[] = {s.a1, s.b1, s.a2};
        const gdi::Point quad[] = {s.a0, s.a1, s.b1, s.a2};
        gdi::FillPolygon(a.Surface(), kFill, ta, 3);
        gdi::FillPolygon(b.Surface(), kFill, tb, 3);
        gdi::FillPolygon(whole.Surface(), kFill, quad, 4);
        const auto da = a.Drawn(), db = b.Drawn();
        std::set<std::pair<int, int>> both;
        int twice = 0;
        for (const auto& px : da)
            twice += db.count(px) != 0;
        both.insert(da.begin(), da.end());
        both.insert(db.begin(), db.end());
        EXPECT_EQ(twice, 0) << "pixels filled by both halves";
        EXPECT_EQ(both, whole.Drawn());
        EXPECT_FALSE(da.empty());
        EXPECT_FALSE(db.empty());
    }
}

// Ellipses are the midpoint ellipse: symmetric both ways and touching all four sides of their
// box without crossing the right and bottom edges.
TEST(GdiRaster, EllipsesAreSymmetricAndFillTheirBox) {
    const int sizes[][2] = {{9, 7}, {10, 10}, {11, 4}, {3, 3}, {16, 9}, {40, 28}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
        Picture p(50, 40);
        gdi::Ellipse(p.Surface(), {kInk, 1}, kFill, 2, 3, 2 + s[0], 3 + s[1]);
        const auto drawn = p.Drawn();
        int minX = 99, maxX = -1, minY = 99, maxY = -1;
        for (auto [x, y] : drawn) {
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            EXPECT_TRUE(drawn.count({2 + 2 + s[0] - 1 - x, y})) << "mirror of " << x << "," << y;
            EXPECT_TRUE(drawn.count({x, 3 + 3 + s[1] - 1 - y})) << "mirror of " << x << "," << y;
        }
        EXPECT_EQ(minX, 2);
        EXPECT_EQ(maxX, 2 + s[0] - 1);
        EXPECT_EQ(minY, 3);
        EXPECT_EQ(maxY, 3 + s[1] - 1);
        EXPECT_EQ(p.At(2 + s[0] / 2, 3), kInk);
    }
    Picture flat(10, 10);
    gdi::Ellipse(flat.Surface(), {kInk, 1}, kFill, 2, 2, 8, 2);
    gdi::RoundRect(flat.Surface(), {kInk, 1}, kFill, 3, 1, 3, 9, 4, 4);
    EXPECT_TRUE(flat.Drawn().empty()) << "a box without area draws nothing";
}

// Text: the cell-high opaque box, glyph ink blended into it, centring and the clip.
TEST(GdiRaster, TextDrawsItsCellBoxAndClipsAtTheRectangle) {
    gdi::GlyphSet font;
    font.cellHeight = 4;
    font.ascent = 3;
    gdi::Glyph& x = font.glyphs['x' - 32];
    x.advance = 3;
    x.left = 1;
    x.top = 1;
    x.width = 1;
    x.height = 2;
    x.offset = 0;
    font.masks = {255, 128};

    gdi::TextStyle style;
    style.colour = 0xFFFFFF;
    style.background = kFill;
    style.clipped = false;
    Picture p(12, 6);
    gdi::DrawText(p.Surface(), font, "xx\nx", 1, 1, 11, 5, style);
    for (int y = 0; y < 6; ++y)
        for (int px = 0; px < 12; ++px) {
            SCOPED_TRACE(testing::Message() << px << "," << y);
            const bool box = px >= 1 && px < 7 && y >= 1 && y < 5; // two advances, one cell
            const bool ink = (px == 2 || px == 5) && (y == 2 || y == 3);
            if (!box) {
                EXPECT_EQ(p.At(px, y), 0u);
            } else if (!ink) {
                EXPECT_EQ(p.At(px, y), kFill);
            }
        }
    EXPECT_EQ(p.At(2, 2), 0xFFFFFFu);
    EXPECT_EQ(p.At(5, 3), 0x80FF80u) << "half ink over green";

    Picture centred(12, 6);
    style.centred = true;
    gdi::DrawText(centred.Surface(), font, "xx", 0, 0, 12, 4, style);
    EXPECT_EQ(centred.At(2, 0), 0u);
    EXPECT_EQ(centred.At(3, 0), kFill);
    EXPECT_EQ(centred.At(8, 0), kFill);
    EXPECT_EQ(centred.At(9, 0), 0u);

    Picture clipped(12, 6);
    style.centred = false;
    style.clipped = true;
    gdi::DrawText(clipped.Surface(), font, "xx", 1, 1, 5, 3, style);
    EXPECT_EQ(clipped.At(4, 2), kFill);
    EXPECT_EQ(clipped.At(5, 2), 0u) << "cut at the right edge";
    EXPECT_EQ(clipped.At(2, 3), 0u) << "cut at the bottom edge";
}

#ifdef _WIN32
// Against the system's own GDI: the shapes the HUD draws, pixel for pixel.
TEST(GdiRaster, DrawsTheSamePixelsAsGdi) {
    constexpr int kW = 100, kH = 48;
    struct Shape {
        int kind; // 0 rectangle, 1 ellipse, 2 round rectangle, 3 pie
        int l, t, r, b, a = 0, c = 0, d = 0, e = 0;
    };
    const Shape shapes[] = {
        {0, 1, 2, 7, 6},
        {1, 0, 0, 9, 7},
        {1, 15, 0, 45, 30},
        {1, 3, 5, 60, 44},
        {2, 0, 0, 12, 8, 6, 4},
        {2, 4, 4, 90, 40, 20, 12},
        {3, 0, 0, 11, 11, 10, 5, 5, 0},
        {3, 0, 0, 12, 10, 0, 9, 11, 9},
        {3, 2, 14, 78, 42, 40, 14, 2, 14},
        {3, 2, 14, 78, 42, 61, 14, 2, 14},
        {3, 2, 14, 78, 42, 78, 14, 2, 14},
    };
    plat::CanvasBitmapInfo info;
    info.size = 44;
    info.width = kW;
    info.height = -kH; // top-down, as the Picture
    info.planes = 1;
    info.bitCount = 24;
    plat::CanvasDC* dc = plat::CreateMemoryCanvas();
    ASSERT_NE(dc, nullptr);
    uint8_t* bits = nullptr;
    plat::CanvasObject* bitmap = plat::CreateCanvasBitmap(dc, &info, &bits);
    ASSERT_NE(bitmap, nullptr);
    plat::SelectObject(dc, bitmap);
    plat::CanvasObject* pen = plat::CreateSolidPen(1, kInk);
    plat::CanvasObject* brush = plat::CreateSolidBrush(kFill);
    plat::SelectObject(dc, pen);
    plat::SelectObject(dc, brush);
    for (const Shape& s : shapes) {
        SCOPED_TRACE(testing::Message() << "shape " << s.kind << " at " << s.l << "," << s.t
                                        << " radial " << s.a << "," << s.c);
        Picture ours(kW, kH);
        std::memset(bits, 0, ours.bytes.size());
        const gdi::Pen gdiPen{kInk, 1};
        switch (s.kind) {
        case 0:
            plat::Rectangle(dc, s.l, s.t, s.r, s.b);
            gdi::Rectangle(ours.Surface(), gdiPen, kFill, s.l, s.t, s.r, s.b);
            break;
        case 1:
            plat::Ellipse(dc, s.l, s.t, s.r, s.b);
            gdi::Ellipse(ours.Surface(), gdiPen, kFill, s.l, s.t, s.r, s.b);
            break;
        case 2:
            plat::RoundRect(dc, s.l, s.t, s.r, s.b, s.a, s.c);
            gdi::RoundRect(ours.Surface(), gdiPen, kFill, s.l, s.t, s.r, s.b, s.a, s.c);
            break;
        default:
            plat::Pie(dc, s.l, s.t, s.r, s.b, s.a, s.c, s.d, s.e);
            gdi::Pie(ours.Surface(), gdiPen, kFill, s.l, s.t, s.r, s.b, s.a, s.c, s.d, s.e);
            break;
        }
        plat::FlushCanvas(dc);
        int differ = 0;
        for (size_t i = 0; i < ours.bytes.size(); i += 3)
            differ += std::memcmp(&ours.bytes[i], bits + i, 3) != 0;
        EXPECT_EQ(differ, 0);
    }

    // The empty gauge, a sliver along the left radial, is where the rasteriser and Wine's GDI
    // part: a few pixels, under the 1 % of the box that the HUD panels allow for shapes.
    Picture ours(kW, kH);
    std::memset(bits, 0, ours.bytes.size());
    plat::Pie(dc, 2, 14, 78, 42, 3, 14, 2, 14);
    gdi::Pie(ours.Surface(), {kInk, 1}, kFill, 2, 14, 78, 42, 3, 14, 2, 14);
    plat::FlushCanvas(dc);
    int differ = 0;
    for (size_t i = 0; i < ours.bytes.size(); i += 3)
        differ += std::memcmp(&ours.bytes[i], bits + i, 3) != 0;
    EXPECT_LE(differ, 76 * 28 / 100);
    EXPECT_FALSE(ours.Drawn().empty());
    plat::DeleteCanvas(dc);
    plat::DeleteObject(bitmap);
    plat::DeleteObject(pen);
    plat::DeleteObject(brush);
}
#endif
