// The lap map over the frame: drawn in the viewport's top right corner, and GL's state as it
// found it afterwards.
#include <gtest/gtest.h>

#include <memory>

#include "formats/bmp.h"
#include "hud/lap_map.h"
#include "platform/gl.h"
#include "test_render_support.h"

namespace {

TEST(LapMapGL, DrawsInTheTopRightCornerAndPutsBackWhatItChanges) {
    REQUIRE_GL();
    RgbImage map;
    ASSERT_EQ(ReadBmpFile("game-media/map.bmp", map), BmpResult::Ok);
    const auto race = std::make_unique<Race>();
    race->BuildTrackFromImage(&map);
    ASSERT_GT(race->cornerStreets.count, 1);

    // A viewport larger than the map, and the state the scene and the HUD copy leave.
    glViewport(0, 0, 64, 64);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const GLenum caps[] = {GL_LIGHTING, GL_TEXTURE_2D, GL_DEPTH_TEST, GL_BLEND};
    for (GLenum cap : caps)
        glEnable(cap);
    glLineWidth(3);
    glMatrixMode(GL_MODELVIEW);

    DrawLapMap(*race, 0.5f);

    for (GLenum cap : caps)
        EXPECT_TRUE(glIsEnabled(cap)) << cap;
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 3.0f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    // The map's black square at zoom 0.5 (48 pixels, 6 from the edges): its corner inside
    // the square is dark, the window's opposite corner is still the clear colour.
    uint8_t inside[4] = {}, outside[4] = {};
    glReadPixels(63 - 6 - 46, 63 - 6 - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, inside);
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, outside);
    EXPECT_LT(inside[0] + inside[1] + inside[2], 60);
    EXPECT_EQ(outside[0] + outside[1] + outside[2], 3 * 255);

    for (GLenum cap : caps)
        glDisable(cap);
    glLineWidth(1);
}

} // namespace
