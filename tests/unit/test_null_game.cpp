// The game on the back end without devices: real frames of a race with no display, no sound
// device and the OpenGL stand-in, so that the whole frame path runs where nothing can be
// shown. It runs beside the game's own media folder, as the harness does.
#include <gtest/gtest.h>

#include <cmath>

#include "core/clock.h"
#include "game/game.h"
#include "input/keys.h"
#include "platform/null/gl_stand_in.h"
#include "platform/window.h"

namespace {

float Distance(const Vec3& a, const Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// How many of the panel's pixels are not black: the HUD draws its dials and text boxes.
int LitPixels(const HudCanvas& panel) {
    const int stride = (panel.Width() * 3 + 3) & ~3;
    int lit = 0;
    for (int y = 0; y < panel.Height(); ++y) {
        for (int x = 0; x < panel.Width() * 3; ++x) {
            lit += panel.pixels[y * stride + x] != 0;
        }
    }
    return lit;
}

TEST(NullGame, ARaceRunsAndEveryFrameDrawsWithoutADisplay) {
    ScriptedClock clock(4242);
    plat::GameWindowConfig config;
    config.title = "Trolvan Races";
    plat::Window* window = nullptr;
    ASSERT_EQ(plat::OpenGameWindow(config, &window), plat::GameWindowError::Ok);
    ASSERT_NE(window, nullptr);

    Options options;
    options.windowed = 1;
    options.lights = 1;
    options.backgroundMusic = 1;
    game.keepReplays = 0;
    game.trial.keepRecords = 0;
    game.Init(window, 640, 480, options);
    ASSERT_EQ(game.race.raceState, kRaceCountdown);
    ASSERT_GT(game.race.cornerStreets.count, 1) << "the shipped village makes a track";
    ASSERT_TRUE(game.vehicleModels[0].loaded) << "the models come from the media folder";
    EXPECT_GT(null_gl::Counts().texturesLoaded, 0u);
    ASSERT_NE(game.hud.pixels, nullptr) << "the HUD's canvas was made";

    Vec3 start[kVehicleCount];
    std::copy(game.race.vehiclePosition, game.race.vehiclePosition + kVehicleCount, start);
    null_gl::ResetCounts();
    game.keys[kKeyUp] = 1; // the player drives on
    constexpr int kFrames = 300;
    int raceFrames = 0, framesDrawing = 0, framesShown = 0;
    for (int f = 0; f < kFrames; ++f) {
        clock.Advance(33);
        const null_gl::DrawCounts before = null_gl::Counts();
        raceFrames += game.Frame();
        const null_gl::DrawCounts after = null_gl::Counts();
        framesShown += after.swaps > before.swaps;
        // A frame shown cleared the window and drew the scene and the HUD into it.
        framesDrawing += after.clears > before.clears && after.primitives > before.primitives &&
                         after.vertices + after.listCalls > before.vertices + before.listCalls;
    }
    const int32_t state = game.race.raceState;
    const int lit = LitPixels(game.hud);
    game.Shutdown();
    plat::CloseGameWindow(window);

    EXPECT_EQ(state, kRaceRunning) << "the countdown is over after ten seconds";
    EXPECT_GE(raceFrames, kFrames - 1); // a frame every 33 ms of the scripted clock
    EXPECT_EQ(framesShown, kFrames);
    EXPECT_EQ(framesDrawing, kFrames);
    for (int van = 0; van < kVehicleCount; ++van) {
        EXPECT_GT(Distance(game.race.vehiclePosition[van], start[van]), 20) << "van " << van;
    }
    EXPECT_GT(lit, 100);
}

} // namespace
