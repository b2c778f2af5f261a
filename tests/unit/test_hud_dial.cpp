// The speed dial drawn on this system's own canvas (GDI itself on Windows) at every reading
// from empty to full: the fan grows with the reading and never becomes a whole ellipse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "hud/hud_canvas.h"

namespace {

constexpr int kPanelWidth = 160, kPanelHeight = 30;
constexpr Colour kFan = 0xFF;
// The dial as the panel places it: box (0, 10)-(80, 30), the face inset by 2, the fan's box
// (2, 14)-(78, 42) centred on (40, 28).
constexpr int kFaceLeft = 2, kFaceRight = 78, kCentreX = 40, kCentreY = 28;

Colour PixelAt(const HudCanvas& canvas, int x, int y) {
    const int rowBytes = (kPanelWidth * 3 + 3) & ~3;
    const uint8_t* p = canvas.pixels + (kPanelHeight - 1 - y) * rowBytes + x * 3;
    return MakeColour(p[2], p[1], p[0]);
}

struct FanPixels {
    int count = 0;
    int rightmost = -1;
    int belowCentre = 0;
    uint64_t digest = 0; // of where its pixels are
};

FanPixels Fan(const HudCanvas& canvas) {
    FanPixels fan;
    fan.digest = 14695981039346656037u;
    for (int y = 10; y < 30; ++y) {
        for (int x = 0; x < 80; ++x) {
            if (PixelAt(canvas, x, y) == kFan) {
                fan.digest = (fan.digest ^ static_cast<uint64_t>(y * 80 + x)) * 1099511628211u;
                ++fan.count;
                fan.rightmost = std::max(fan.rightmost, x);
                fan.belowCentre += y > kCentreY;
            }
        }
    }
    return fan;
}

} // namespace

TEST(HudDial, GrowsWithTheReadingAndIsNeverAWholeEllipse) {
    HudCanvas hud;
    ASSERT_TRUE(hud.Create(0, 450, 160, 480, 640, 480));
    ASSERT_NE(hud.pixels, nullptr);
    hud.SetColour(kFan);
    constexpr int kSteps = 2000; // 0.05 % a step: every column the fan's end passes, many times
    FanPixels previous;
    int previousStep = 0;
    uint64_t sweep = 0;
    for (int step = 0; step <= kSteps; ++step) {
        const float fraction = static_cast<float>(step) / kSteps;
        hud.RestoreBackground();
        hud.DrawDial(0, 10, 80, 30, fraction);
        plat::FlushCanvas(hud.dc);
        const FanPixels fan = Fan(hud);
        const int end = static_cast<int>(static_cast<float>(kFaceLeft) +
                                         static_cast<float>(kFaceRight - kFaceLeft) * fraction);
        SCOPED_TRACE(testing::Message() << "reading " << 100.0f * fraction << " %");
        // The wedge lies between the left radial and the one through (end, 14): nothing of it
        // right of the centre or of that radial's end, nothing below the centre.
        ASSERT_EQ(fan.belowCentre, 0) << "the fan reaches below its centre: a whole ellipse";
        ASSERT_LE(fan.rightmost, std::max(kCentreX, end) + 1)
            << "the fan reaches right of its radial's end (x " << end << "): a whole ellipse";
        // A pixel or two may move as the radial turns, never a part of the fan.
        ASSERT_GE(fan.count, previous.count - 4)
            << "the fan shrank from " << previous.count << " pixels at "
            << 100.0f * static_cast<float>(previousStep) / kSteps << " % to " << fan.count;
        previous = fan;
        previousStep = step;
        sweep = (sweep ^ fan.digest) * 1099511628211u;
    }
    EXPECT_GT(previous.count, 300) << "a full reading fills the upper half";
    // GDI and the portable rasteriser draw every reading to the same pixels.
    EXPECT_EQ(sweep, 0x78a7fec30cccd60full)
        << std::hex << "the sweep's pixels differ from what both canvases draw";
    hud.Destroy();
}
