// The 2-D canvas against its contract: GDI's pixel rules for the HUD's shapes and text, the
// same on every system.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace {

constexpr uint32_t kPen = 0x0000FF;   // red outline
constexpr uint32_t kBrush = 0x00FF00; // green fill

plat::CanvasBitmapInfo BitmapInfo(int width, int height) {
    plat::CanvasBitmapInfo info;
    info.size = 44;
    info.width = width;
    info.height = height;
    info.planes = 1;
    info.bitCount = 24;
    info.xPelsPerMeter = 3072;
    info.yPelsPerMeter = 3072;
    return info;
}

// A memory context with a black bottom-up bitmap, a red pen and a green brush selected.
class CanvasTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 100;
    static constexpr int kHeight = 48;

    void SetUp() override {
        dc = plat::CreateMemoryCanvas();
        ASSERT_NE(dc, nullptr);
        plat::CanvasBitmapInfo info = BitmapInfo(kWidth, kHeight);
        bitmap = plat::CreateCanvasBitmap(dc, &info, &pixels);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_NE(pixels, nullptr);
        plat::SelectObject(dc, bitmap);
        pen = plat::CreateSolidPen(1, kPen);
        brush = plat::CreateSolidBrush(kBrush);
        plat::SelectObject(dc, pen);
        plat::SelectObject(dc, brush);
    }

    // Torn down the way the HUD does it: everything deleted while still selected.
    void TearDown() override {
        plat::DeleteObject(bitmap);
        plat::DeleteObject(pen);
        plat::DeleteObject(brush);
        plat::DeleteCanvas(dc);
    }

    uint8_t* At(int x, int y) const { return pixels + (kHeight - 1 - y) * kWidth * 3 + x * 3; }
    uint32_t Pixel(int x, int y) {
        plat::FlushCanvas(dc);
        const uint8_t* p = At(x, y);
        return p[2] | (p[1] << 8) | (p[0] << 16);
    }
    void Fill(uint32_t colour) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = At(x, y);
                p[0] = colour >> 16;
                p[1] = colour >> 8;
                p[2] = colour;
            }
    }
    // The whole bitmap as rows of '.', 'R' (pen) 'G' (brush) and '?' (anything else).
    std::vector<std::string> Mask() {
        std::vector<std::string> rows;
        for (int y = 0; y < kHeight; ++y) {
            std::string row;
            for (int x = 0; x < kWidth; ++x) {
                uint32_t c = Pixel(x, y);
                row += c == 0 ? '.' : c == kPen ? 'R' : c == kBrush ? 'G' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Expects exactly `expected` at the top-left corner and nothing anywhere else.
    void ExpectMask(const std::vector<std::string>& expected) {
        std::vector<std::string> actual = Mask();
        for (int y = 0; y < kHeight; ++y) {
            std::string want(kWidth, '.');
            if (y < static_cast<int>(expected.size()))
                want.replace(0, expected[y].size(), expected[y]);
            EXPECT_EQ(actual[y], want) << "row " << y;
        }
    }
    int CountDrawn(int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += Pixel(x, y) != 0;
        return n;
    }

    plat::CanvasDC* dc = nullptr;
    plat::CanvasObject* bitmap = nullptr;
    plat::CanvasObject* pen = nullptr;
    plat::CanvasObject* brush = nullptr;
    uint8_t* pixels = nullptr;
};

TEST_F(CanvasTest, RectangleOutlinesTheOuterPixelsAndExcludesRightAndBottom) {
    struct Case {
        int l, t, r, b;
    };
    // The last case gives the corners in reverse: GDI orders them first.
    for (Case c : {Case{1, 2, 7, 6}, Case{3, 3, 4, 9}, Case{7, 6, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << c.l << "," << c.t << "," << c.r << "," << c.b);
        Fill(0);
        plat::Rectangle(dc, c.l, c.t, c.r, c.b);
        int l = std::min(c.l, c.r), r = std::max(c.l, c.r);
        int t = std::min(c.t, c.b), b = std::max(c.t, c.b);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                uint32_t want = 0;
                if (x >= l && x < r && y >= t && y < b)
                    want = (x == l || x == r - 1 || y == t || y == b - 1) ? kPen : kBrush;
                ASSERT_EQ(Pixel(x, y), want) << "at " << x << "," << y;
            }
    }
}

// Small shapes as GDI draws them, pixel for pixel.
TEST_F(CanvasTest, EllipseRoundRectAndPieMatchGdi) {
    plat::Ellipse(dc, 0, 0, 9, 7);
    ExpectMask(
        {"..RRRRR", ".RGGGGGR", "RGGGGGGGR", "RGGGGGGGR", "RGGGGGGGR", ".RGGGGGR", "..RRRRR"});

    Fill(0);
    plat::RoundRect(dc, 0, 0, 12, 8, 6, 4);
    ExpectMask({".RRRRRRRRRR", "RGGGGGGGGGGR", "RGGGGGGGGGGR", "RGGGGGGGGGGR", "RGGGGGGGGGGR",
                "RGGGGGGGGGGR", "RGGGGGGGGGGR", ".RRRRRRRRRR"});

    // A quarter: counter-clockwise from the radial pointing right to the one pointing up.
    Fill(0);
    plat::Pie(dc, 0, 0, 11, 11, 10, 5, 5, 0);
    ExpectMask(
        {"......RR", "......RGR", "......RGGR", ".....RGGGGR", ".....RGGGGR", ".....RRRRRR"});

    // From lower-left to lower-right, counter-clockwise: the wedge below the centre.
    Fill(0);
    plat::Pie(dc, 0, 0, 12, 10, 0, 9, 11, 9);
    ExpectMask({"", "", "", "", "", "......R", "....RRGR", "...RGGGGR", "..RRGGGGRR", "....RRRR"});
}

// The speed gauge's fan on the box (2, 14)-(78, 42), centred on (40, 28), from the radial
// through (x, 14) counter-clockwise to the radial through (2, 14).
TEST_F(CanvasTest, DialFanFollowsTheRadialEnd) {
    struct Case {
        int x;
        int minCovered, maxCovered; // pixels drawn
    };
    int previous = 0;
    for (Case c : {Case{3, 20, 120}, Case{40, 150, 350}, Case{78, 330, 600}}) {
        SCOPED_TRACE(c.x);
        Fill(0);
        plat::Pie(dc, 2, 14, 78, 42, c.x, 14, 2, 14);
        int covered = CountDrawn(0, 0, kWidth, kHeight);
        EXPECT_GE(covered, c.minCovered);
        EXPECT_LE(covered, c.maxCovered);
        EXPECT_GT(covered, previous) << "the fan grows with x";
        previous = covered;
        // The fan lies on the upper half of the ellipse, inside its box, and meets the centre.
        EXPECT_EQ(CountDrawn(0, 29, kWidth, kHeight), 0);
        EXPECT_EQ(CountDrawn(0, 0, kWidth, 14), 0);
        EXPECT_EQ(CountDrawn(0, 0, 2, kHeight) + CountDrawn(78, 0, kWidth, kHeight), 0);
        EXPECT_NE(Pixel(40, 28), 0u);
        // Far left, under the radial to (2, 14): never part of the fan.
        EXPECT_EQ(Pixel(5, 26), 0u);
    }

    // x = 3 is a sliver along the left radial, not a whole ellipse.
    Fill(0);
    plat::Pie(dc, 2, 14, 78, 42, 3, 14, 2, 14);
    EXPECT_EQ(CountDrawn(41, 0, kWidth, kHeight), 0);
    EXPECT_EQ(Pixel(30, 16), 0u);

    // x = 40: the left half, filled inside its outline.
    Fill(0);
    plat::Pie(dc, 2, 14, 78, 42, 40, 14, 2, 14);
    EXPECT_EQ(Pixel(30, 18), kBrush);
    EXPECT_EQ(Pixel(40, 16), kPen); // the upright radial
    EXPECT_EQ(CountDrawn(42, 0, kWidth, kHeight), 0);

    // x = 78: the whole upper band, both ends at the top corners.
    Fill(0);
    plat::Pie(dc, 2, 14, 78, 42, 78, 14, 2, 14);
    EXPECT_EQ(Pixel(40, 20), kBrush);
    EXPECT_EQ(Pixel(40, 14), kPen);
    EXPECT_EQ(Pixel(20, 18), kBrush);
    EXPECT_EQ(Pixel(60, 18), kBrush);
}

// Coordinates far outside the bitmap: only what falls inside is drawn, and promptly.
TEST_F(CanvasTest, FarCoordinatesDrawOnlyWhatFallsInside) {
    plat::Rectangle(dc, -1000000, -1000000, 1000000, 1000000);
    EXPECT_EQ(Pixel(0, 0), kBrush);
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), kBrush);

    // Radial points far away still only give directions: right, then left, is the upper half.
    Fill(0);
    const int far = 1 << 30;
    plat::Pie(dc, 2, 14, 78, 42, far, 28, -far, 28);
    EXPECT_EQ(Pixel(40, 20), kBrush);
    EXPECT_EQ(Pixel(40, 35), 0u);

    Fill(0);
    plat::Rectangle(dc, 200000, 200000, 300000, 300000);
    plat::Ellipse(dc, -500000, -500000, -400000, -400000);
    plat::DrawCanvasText(dc, "far", 1 << 30, 1 << 30, (1 << 30) + 80, (1 << 30) + 10,
                         plat::kTextLeft | plat::kTextNoClip);
    EXPECT_EQ(CountDrawn(0, 0, kWidth, kHeight), 0);
}

TEST_F(CanvasTest, SelectObjectReturnsTheObjectItReplaced) {
    plat::CanvasObject* otherPen = plat::CreateSolidPen(1, 0xFFFFFF);
    EXPECT_EQ(plat::SelectObject(dc, otherPen), pen);
    EXPECT_EQ(plat::SelectObject(dc, pen), otherPen);
    EXPECT_TRUE(plat::DeleteObject(otherPen));

    plat::CanvasObject* otherBrush = plat::CreateSolidBrush(0xFFFFFF);
    EXPECT_EQ(plat::SelectObject(dc, otherBrush), brush);
    EXPECT_EQ(plat::SelectObject(dc, brush), otherBrush);
    EXPECT_TRUE(plat::DeleteObject(otherBrush));

    // A font replaces the context's own font and comes back out again.
    plat::CanvasObject* font = plat::CreateCanvasFont(10, 400, true, "Verdana");
    ASSERT_NE(font, nullptr);
    plat::CanvasObject* original = plat::SelectObject(dc, font);
    EXPECT_NE(original, nullptr);
    EXPECT_EQ(plat::SelectObject(dc, plat::StockSystemFont()), font);
    EXPECT_TRUE(plat::DeleteObject(font));

    // Drawing uses whatever is selected now.
    plat::CanvasObject* white = plat::CreateSolidPen(1, 0xFFFFFF);
    plat::DeleteObject(plat::SelectObject(dc, white));
    pen = white;
    plat::Rectangle(dc, 0, 0, 3, 3);
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(1, 1), kBrush);
}

// Many pens alive at once, more than a back end might keep ready: each keeps its own colour.
TEST_F(CanvasTest, EveryLivePenKeepsItsColour) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        constexpr int kPens = 100;
        plat::CanvasObject* pens[kPens];
        for (int i = 0; i < kPens; ++i)
            pens[i] = plat::CreateSolidPen(1, 0x010000u * (round + 1) + i);
        for (int i = 0; i < kPens; ++i) {
            plat::SelectObject(dc, pens[i]);
            plat::Rectangle(dc, i, 0, i + 1, 2); // a column of two pixels
        }
        plat::SelectObject(dc, pen);
        for (int i = 0; i < kPens; ++i) {
            EXPECT_EQ(Pixel(i, 0), 0x010000u * (round + 1) + i) << i;
            EXPECT_TRUE(plat::DeleteObject(pens[i]));
        }
    }
}

TEST(CanvasBitmap, RowsArePaddedAndStoredInTheRequestedOrder) {
    plat::CanvasDC* dc = plat::CreateMemoryCanvas();
    ASSERT_NE(dc, nullptr);
    for (int height : {3, -3}) {
        SCOPED_TRACE(height);
        plat::CanvasBitmapInfo info = BitmapInfo(5, height);
        uint8_t* pixels = nullptr;
        plat::CanvasObject* bitmap = plat::CreateCanvasBitmap(dc, &info, &pixels);
        ASSERT_NE(pixels, nullptr);
        plat::CanvasObject* previousBitmap = plat::SelectObject(dc, bitmap);
        plat::CanvasObject* pen = plat::CreateSolidPen(1, 0x123456);
        plat::CanvasObject* previousPen = plat::SelectObject(dc, pen);
        // Two pixels of the top row, (0, 0) and (1, 0), and the ones below them.
        plat::Rectangle(dc, 0, 0, 2, 2);
        plat::FlushCanvas(dc);
        const int stride = 16; // 15 bytes padded to a multiple of 4
        const uint8_t* top = pixels + (height > 0 ? 2 * stride : 0);
        EXPECT_EQ(top[0], 0x12);
        EXPECT_EQ(top[1], 0x34);
        EXPECT_EQ(top[2], 0x56);
        const uint8_t* bottom = pixels + (height > 0 ? 0 : 2 * stride);
        for (int i = 0; i < stride; ++i)
            EXPECT_EQ(bottom[i], 0) << i;
        plat::SelectObject(dc, previousPen);
        plat::SelectObject(dc, previousBitmap);
        plat::DeleteObject(pen);
        plat::DeleteObject(bitmap);
    }
    plat::DeleteCanvas(dc);
}

TEST(CanvasBitmap, RefusesWhatIsNotA24BitPicture) {
    struct Case {
        int width, height, bitCount;
    };
    for (Case c : {Case{0, 10, 24}, Case{10, 0, 24}, Case{-4, 10, 24}, Case{10, 10, 13}}) {
        plat::CanvasBitmapInfo info = BitmapInfo(c.width, c.height);
        info.bitCount = static_cast<uint16_t>(c.bitCount);
        uint8_t* pixels = reinterpret_cast<uint8_t*>(&info);
        EXPECT_EQ(plat::CreateCanvasBitmap(nullptr, &info, &pixels), nullptr);
        EXPECT_EQ(pixels, nullptr);
    }
}

// Text lands in the text colour on a black box that starts at the rectangle's top line.
TEST_F(CanvasTest, TextIsDrawnOnAnOpaqueBoxInsideItsRectangle) {
    const uint32_t grey = 0x808080, red = 0x0000FF;
    plat::CanvasObject* font = plat::CreateCanvasFont(10, 400, true, "Verdana");
    ASSERT_NE(font, nullptr);
    plat::CanvasObject* previousFont = plat::SelectObject(dc, font);
    plat::SetTextColour(dc, red);
    plat::SetBackgroundColour(dc, 0);

    struct Case {
        const char* text;
        int left, top, right, bottom;
        uint32_t format;
    };
    for (Case c : {Case{"mph", 0, 0, 80, 10, plat::kTextCenter | plat::kTextNoClip},
                   Case{"laps:3", 80, 15, 160, 30, plat::kTextLeft | plat::kTextNoClip}}) {
        SCOPED_TRACE(c.text);
        Fill(grey);
        // Shift the second case into the bitmap's 100 columns.
        int shift = c.left >= kWidth ? 70 : 0;
        plat::DrawCanvasText(dc, c.text, c.left - shift, c.top, c.right - shift, c.bottom,
                             c.format);
        // Smoothed edges may mix the text colour into the box: shades of red, nothing else.
        int minX = kWidth, maxX = -1, minY = kHeight, maxY = -1, inked = 0, full = 0, boxed = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint32_t p = Pixel(x, y);
                if (p == grey)
                    continue;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
                if (p != 0) {
                    ASSERT_EQ(p & 0xFFFF00u, 0u)
                        << "a colour that is not the text's at " << x << "," << y;
                    ++inked;
                }
                full += p == red;
                boxed += p == 0;
            }
        EXPECT_GT(inked, 10);
        EXPECT_GT(full, 0);
        EXPECT_GT(boxed, inked) << "the box is larger than the ink";
        EXPECT_EQ(minY, c.top) << "the box starts on the top line";
        EXPECT_LE(maxY, c.top + 11);
        EXPECT_GE(minX, c.left - shift);
        EXPECT_LT(maxX, c.right - shift);
        if (c.format & plat::kTextCenter) {
            int middle = (c.left + c.right) / 2 - shift;
            EXPECT_LE(std::abs((minX + maxX) / 2 - middle), 2);
        } else {
            EXPECT_EQ(Pixel(c.left - shift, c.top), 0u) << "left-aligned box starts at left";
        }
    }
    plat::SelectObject(dc, previousFont);
    plat::DeleteObject(font);
}

// The larger result font is taller than the HUD's small one, and both draw.
TEST_F(CanvasTest, FontHeightIsTheCellHeight) {
    plat::SetTextColour(dc, 0xFFFFFF);
    plat::SetBackgroundColour(dc, 0x00FF00);
    for (int height : {10, 24}) {
        SCOPED_TRACE(height);
        Fill(0);
        plat::CanvasObject* font =
            plat::CreateCanvasFont(height, height == 24 ? 700 : 400, true, "Verdana");
        plat::CanvasObject* previous = plat::SelectObject(dc, font);
        plat::DrawCanvasText(dc, "WINS", 0, 0, kWidth, kHeight, plat::kTextLeft);
        int boxRows = 0;
        for (int y = 0; y < kHeight; ++y) {
            bool boxed = false;
            for (int x = 0; x < kWidth; ++x)
                boxed = boxed || Pixel(x, y) == 0x00FF00u;
            boxRows += boxed;
        }
        EXPECT_EQ(boxRows, height);
        plat::SelectObject(dc, previous);
        plat::DeleteObject(font);
    }
}

} // namespace

// The HUD's two fonts are drawn with a real oblique face, not a slanted upright one, and on
// Linux always with DejaVu Sans, whatever else fontconfig would answer for "Verdana".
TEST(CanvasFont, TheHudFontsUseARealObliqueFace) {
    struct Case {
        int height, weight;
        const char* linuxFace;
    };
    for (Case c :
         {Case{10, 400, "DejaVu Sans Oblique"}, Case{24, 700, "DejaVu Sans Bold Oblique"}}) {
        SCOPED_TRACE(c.height);
        plat::CanvasObject* font = plat::CreateCanvasFont(c.height, c.weight, true, "Verdana");
        ASSERT_NE(font, nullptr);
        char face[128];
        ASSERT_TRUE(plat::DescribeCanvasFont(font, face, sizeof(face)));
        std::printf("HUD font %d px, weight %d: %s\n", c.height, c.weight, face);
        const std::string name = face;
#if defined(_WIN32)
        EXPECT_TRUE(name.find("Italic") != std::string::npos ||
                    name.find("Oblique") != std::string::npos)
            << name;
        EXPECT_EQ(name.find("Bold") != std::string::npos, c.weight >= 600) << name;
#else
        EXPECT_EQ(name, c.linuxFace);
#endif
        plat::DeleteObject(font);
    }
    char face[16] = "unchanged";
    EXPECT_FALSE(plat::DescribeCanvasFont(nullptr, face, sizeof(face)));
    EXPECT_STREQ(face, "");
}
