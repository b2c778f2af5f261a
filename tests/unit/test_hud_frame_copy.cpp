// The panel's copy into the frame: a textured quad that must land every panel pixel where a
// zoomed pixel copy puts it, and leave GL's state as it found it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hud/hud_canvas.h"
#include "platform/gl.h"
#include "test_render_support.h"

namespace {

constexpr int kWindow = 64;

std::vector<uint8_t> ReadWindow() {
    std::vector<uint8_t> rgb(kWindow * kWindow * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWindow, kWindow, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

void ClearWindow() {
    glClearColor(0.1f, 0.2f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The panel pixel a zoomed pixel copy from window corner (x0, y0) gives a window pixel: the
// one whose zoomed square holds the pixel's centre, its lower and left edges included.
// Worked out exactly for a zoom of num / den; -1 outside the copy.
int Texel(int pixel, int origin, int num, int den, int size) {
    const int twice = (2 * (pixel - origin) + 1) * den; // the centre, in 1 / (2 num) pixels
    if (twice < 0)
        return -1;
    const int texel = twice / (2 * num);
    return texel < size ? texel : -1;
}

TEST(HudFrameCopy, LandsEachPanelPixelWhereAZoomedPixelCopyWouldAndRestoresTheState) {
    REQUIRE_GL();
    glViewport(0, 0, kWindow, kWindow);
    // 21 x 10 pixels from window pixel (5, 10) up: an odd width, so that the rows are padded.
    constexpr int width = 21, height = 10, rowBytes = (width * 3 + 3) & ~3;
    const float x = 2.0f * 5 / kWindow - 1, y = 2.0f * 10 / kWindow - 1;
    HudFrameCopy copy;
    ASSERT_TRUE(copy.Create(width, height));
    std::vector<uint8_t> rows(rowBytes * height);
    auto panel = [&](int px, int py) { return &rows[py * rowBytes + px * 3]; }; // B, G, R
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            panel(px, py)[0] = static_cast<uint8_t>(px * 12);
            panel(px, py)[1] = static_cast<uint8_t>(py * 25);
            panel(px, py)[2] = static_cast<uint8_t>(255 - ((px * 7 + py * 13) & 0xFF));
        }
    }
    ClearWindow();
    const std::vector<uint8_t> cleared = ReadWindow();
    const GLuint texture = copy.texture;
    EXPECT_TRUE(glIsTexture(texture)) << "made with the copy, before any frame";
    GLuint scene = 0;
    glGenTextures(1, &scene);
    // 3/2 puts pixel centres exactly on the lines between panel pixels.
    const struct { int num, den; } zooms[] = {{1, 1}, {2, 1}, {3, 2}, {13, 5}, {16, 5}};
    for (const auto& z : zooms) {
        SCOPED_TRACE(testing::Message() << z.num << "/" << z.den);
        const float zoom = static_cast<float>(z.num) / static_cast<float>(z.den);
        // The state the scene leaves: lit, depth-tested, its last texture bound.
        ClearWindow();
        glMatrixMode(GL_MODELVIEW);
        glEnable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, scene);
        copy.Draw(rows.data(), x, y, zoom);
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
        GLint bound = 0, mode = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), scene);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);

        const std::vector<uint8_t> frame = ReadWindow();
        int wrong = 0, panelPixels = 0;
        for (int py = 0; py < kWindow; ++py) {
            for (int px = 0; px < kWindow; ++px) {
                const int tx = Texel(px, 5, z.num, z.den, width);
                const int ty = Texel(py, 10, z.num, z.den, height);
                const uint8_t* got = &frame[(py * kWindow + px) * 3];
                const uint8_t* want = &cleared[(py * kWindow + px) * 3];
                uint8_t texel[3];
                if (tx >= 0 && ty >= 0) {
                    texel[0] = panel(tx, ty)[2];
                    texel[1] = panel(tx, ty)[1];
                    texel[2] = panel(tx, ty)[0];
                    want = texel;
                    ++panelPixels;
                }
                const bool same = got[0] == want[0] && got[1] == want[1] && got[2] == want[2];
                wrong += same ? 0 : 1;
                if (!same && wrong <= 3)
                    ADD_FAILURE() << "pixel " << px << ", " << py << " is " << int(got[0]) << " "
                                  << int(got[1]) << " " << int(got[2]) << ", not " << int(want[0])
                                  << " " << int(want[1]) << " " << int(want[2]);
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GE(panelPixels, width * height);
    }
    glDeleteTextures(1, &scene);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    copy.Destroy();
    EXPECT_FALSE(glIsTexture(texture));
}

} // namespace
