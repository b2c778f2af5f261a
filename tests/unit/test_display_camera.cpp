// The chase camera's leash and the projection.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/game.h"
#include "platform/gl.h"
#include "test_render_support.h"

namespace {

TEST(Camera, FollowKeepsTheEyeOnA15UnitLeash) {
    const struct {
        const char* name;
        Vec3 eye, vehicle, expectedEye;
    } cases[] = {
        {"10 units away: stays", {10, 4, 0}, {0, 0, 0}, {10, 4, 0}},
        {"exactly 15: stays", {15, 4, 0}, {0, 0, 0}, {15, 4, 0}},
        {"vehicle under the eye", {3, 9, -2}, {3, 0, -2}, {3, 9, -2}},
        {"50 away: pulled to 15, height kept", {0, 5, 0}, {30, 1, 40}, {21, 5, 28}},
        {"just over 15", {-15.5f, 2, 0}, {0, 0, 0}, {-15, 2, 0}},
    };
    auto game = std::make_unique<Game>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->eye = c.eye;
        game->race.vehiclePosition[0] = c.vehicle;
        game->race.vehiclePosition[1] = {99, 99, 99};
        game->FollowVehicle();
        EXPECT_NEAR(game->eye.x, c.expectedEye.x, 1e-4f);
        EXPECT_EQ(game->eye.y, c.expectedEye.y);
        EXPECT_NEAR(game->eye.z, c.expectedEye.z, 1e-4f);
        EXPECT_EQ(game->lookAtPoint.x, c.vehicle.x);
        EXPECT_EQ(game->lookAtPoint.y, c.vehicle.y);
        EXPECT_EQ(game->lookAtPoint.z, c.vehicle.z);
    }
}

TEST(CameraGL, ProjectionIsAFrustumOfTheWindowsAspect) {
    REQUIRE_GL();
    auto game = std::make_unique<Game>();
    const double t = std::tan(0.39269875);
    for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 720}}) {
        SCOPED_TRACE(w);
        glMatrixMode(GL_MODELVIEW);
        game->SetProjection(w, h);
        GLint mode = 0, viewport[4] = {};
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(mode, GL_PROJECTION);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], w);
        EXPECT_EQ(viewport[3], h);
        float m[16];
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        const double aspect = double(w) / double(h);
        // near 2 with left/right = -/+2t*aspect and bottom/top = -/+2t
        EXPECT_NEAR(m[0], 1 / (t * aspect), 1e-5);
        EXPECT_NEAR(m[5], 1 / t, 1e-5);
        EXPECT_NEAR(m[10], -(8000.0 + 2) / (8000 - 2), 1e-5);
        EXPECT_NEAR(m[14], -2 * 8000.0 * 2 / (8000 - 2), 1e-4);
        EXPECT_EQ(m[11], -1.0f);
        EXPECT_EQ(m[8], 0.0f);
        EXPECT_EQ(m[9], 0.0f);
    }
    glMatrixMode(GL_MODELVIEW);
}

} // namespace
