// The chase camera's leash and the projection.
#include <gtest/gtest.h>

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
        game->views[0].eye = c.eye;
        game->race.vehiclePosition[0] = c.vehicle;
        game->race.vehiclePosition[1] = {99, 99, 99};
        game->FollowVehicle();
        EXPECT_NEAR(game->views[0].eye.x, c.expectedEye.x, 1e-4f);
        EXPECT_EQ(game->views[0].eye.y, c.expectedEye.y);
        EXPECT_NEAR(game->views[0].eye.z, c.expectedEye.z, 1e-4f);
        EXPECT_EQ(game->views[0].lookAtPoint.x, c.vehicle.x);
        EXPECT_EQ(game->views[0].lookAtPoint.y, c.vehicle.y);
        EXPECT_EQ(game->views[0].lookAtPoint.z, c.vehicle.z);
    }
}

// What the projection shows, for each window size: circles stay round, the view reaches as
// far as the village and no nearer than the van's nose, and the blue van seen from the
// chase camera at the start fills the middle of the picture without leaving it.
TEST(CameraGL, ProjectionShowsTheVillageUndistorted) {
    REQUIRE_GL();
    auto game = std::make_unique<Game>();
    for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 720}}) {
        SCOPED_TRACE(w);
        glMatrixMode(GL_MODELVIEW);
        game->SetProjection(w, h);
        GLint mode = 0, viewport[4] = {};
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(mode, GL_PROJECTION) << "the frame multiplies the view onto it";
        EXPECT_EQ(viewport[2], w);
        EXPECT_EQ(viewport[3], h);
        float m[16];
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        // A point in eye space to window pixels, and whether it lies within the depth range.
        auto project = [&](float x, float y, float z, float& px, float& py) {
            const float cx = m[0] * x + m[4] * y + m[8] * z + m[12];
            const float cy = m[1] * x + m[5] * y + m[9] * z + m[13];
            const float cz = m[2] * x + m[6] * y + m[10] * z + m[14];
            const float cw = m[3] * x + m[7] * y + m[11] * z + m[15];
            px = (cx / cw + 1) * 0.5f * static_cast<float>(w);
            py = (cy / cw + 1) * 0.5f * static_cast<float>(h);
            return cz >= -cw && cz <= cw;
        };
        float cx, cy, px, py, qx, qy;
        ASSERT_TRUE(project(0, 0, -10, cx, cy));
        EXPECT_NEAR(cx, w / 2.0f, 1e-3f);
        EXPECT_NEAR(cy, h / 2.0f, 1e-3f);
        project(1, 0, -10, px, py);
        project(0, 1, -10, qx, qy);
        EXPECT_NEAR(px - cx, qy - cy, 1e-2f) << "square pixels: a circle stays round";
        // Forty-five degrees from the bottom of the picture to the top: 4 up at 10 away
        // (21.8 degrees) is just below the top edge.
        project(0, 4, -10, qx, qy);
        EXPECT_GT(qy, h * 0.85f);
        EXPECT_LT(qy, h);
        EXPECT_FALSE(project(0, 0, -1.9f, px, py)) << "nearer than the van's nose: cut";
        EXPECT_TRUE(project(0, 0, -2.1f, px, py));
        EXPECT_TRUE(project(0, 0, -7900, px, py)) << "the far side of the village and the sky";
        EXPECT_FALSE(project(0, 0, -8100, px, py));
        // The van 15 ahead of the eye and 3 below it (the chase camera's leash and height):
        // the whole of its 2.8-wide, 6-long, 3-tall box is in the picture.
        for (float x : {-1.4f, 1.4f})
            for (float y : {-3.0f, 0.0f})
                for (float z : {-15.0f, -21.0f}) {
                    ASSERT_TRUE(project(x, y, z, px, py));
                    EXPECT_GT(px, 0);
                    EXPECT_LT(px, w);
                    EXPECT_GT(py, 0);
                    EXPECT_LT(py, h / 2.0f + 1);
                }
    }
    glMatrixMode(GL_MODELVIEW);
}

// Players on one screen: the window's parts tile it without overlap, player 1 on top (or top
// left), and only a three-player race's spare quarter looks down on the village.
TEST(Camera, PlayersShareTheWindow) {
    const struct {
        int players;
        int ports[4][4];
    } cases[] = {
        {1, {{0, 0, 1024, 720}}},
        {2, {{0, 360, 1024, 360}, {0, 0, 1024, 360}}},
        {3, {{0, 360, 512, 360}, {512, 360, 512, 360}, {0, 0, 512, 360}, {512, 0, 512, 360}}},
        {4, {{0, 360, 512, 360}, {512, 360, 512, 360}, {0, 0, 512, 360}, {512, 0, 512, 360}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.players);
        View views[kMostViews];
        LayOutViews(views, c.players, 1024, 720);
        const int count = c.players == 3 ? 4 : c.players;
        for (int v = 0; v < count; ++v) {
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(views[v].viewport[k], c.ports[v][k]) << "view " << v;
            }
            EXPECT_EQ(views[v].overhead, c.players == 3 && v == 3) << "view " << v;
        }
    }
    // Odd sizes: the parts still meet, with no row or column left out.
    View views[kMostViews];
    LayOutViews(views, 4, 641, 481);
    EXPECT_EQ(views[0].viewport[1], views[2].viewport[3]);
    EXPECT_EQ(views[0].viewport[1] + views[0].viewport[3], 481);
    EXPECT_EQ(views[1].viewport[0] + views[1].viewport[2], 641);
    EXPECT_EQ(views[3].viewport[0], views[2].viewport[2]);
}

TEST(Camera, OverheadViewStaysAboveTheVillage) {
    auto game = std::make_unique<Game>();
    game->views[1].overhead = true;
    game->viewCount = 2;
    game->race.vehiclePosition[0] = {30, 0, 40};
    game->PlaceCameraAtStart();
    game->FollowVehicle();
    EXPECT_EQ(game->views[1].eye.y, 1900);
    EXPECT_EQ(game->views[1].lookAtPoint.x, 0);
    EXPECT_EQ(game->views[0].lookAtPoint.x, 30) << "the chase views still follow";
}

TEST(Camera, PanelZoomTakesTheViewsShare) {
    const struct {
        float windowZoom;
        int w, h;
        float expected;
    } cases[] = {
        {6.4f, 1024, 360, 3.2f}, // fit to width, half the height
        {2, 1024, 360, 1},       // twice, halved
        {1, 512, 360, 1},        // never below as drawn
        {4, 1024, 720, 4},       // the whole window
    };
    for (const auto& c : cases) {
        View view;
        view.viewport[2] = c.w;
        view.viewport[3] = c.h;
        EXPECT_FLOAT_EQ(ViewPanelZoom(c.windowZoom, view, 1024, 720), c.expected);
    }
}

// A sound near another player's van is heard at the first camera as that player's camera hears
// it: as far ahead, as far to the same side, as high.
TEST(Camera, SoundsAreHeardAsTheNearestPlayersCameraHearsThem) {
    View first, other;
    first.eye = {0, 3, 0};
    first.lookAtPoint = {0, 3, 10}; // down +z
    other.eye = {100, 5, 100};
    other.lookAtPoint = {110, 5, 100}; // down +x
    const struct {
        const char* name;
        Vec3 at, heard;
    } cases[] = {
        {"ahead", {120, 5, 100}, {0, 3, 20}},
        {"above", {100, 9, 100}, {0, 7, 0}},
        {"to one side", {100, 5, 107}, {-7, 3, 0}},
        {"behind, to the other", {96, 5, 97}, {3, 3, -4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 heard = other.HeardFromFirst(first, c.at);
        EXPECT_NEAR(heard.x, c.heard.x, 1e-4f);
        EXPECT_NEAR(heard.y, c.heard.y, 1e-4f);
        EXPECT_NEAR(heard.z, c.heard.z, 1e-4f);
        const Vec3 same = first.HeardFromFirst(first, c.at);
        EXPECT_NEAR(same.x, c.at.x, 1e-3f) << "the first camera hears where it is";
        EXPECT_NEAR(same.z, c.at.z, 1e-3f);
    }
}

} // namespace
