// The one Game object: the race (race/race.h) with its window, settings, joystick and HUD, and
// the setup, frame and tick that run it. display/ adds the camera.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "hud/hud_canvas.h"
#include "input/joystick.h"
#include "platform/window.h"
#include "race/race.h"

// Virtual-key codes the game reads.
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyP = 80;
constexpr int kKeyQ = 81;
constexpr int kKeyR = 82;

struct Game : Race {
    // display
    plat::Window* window = nullptr;
    bool deviceContext = false; // the window's device context was obtained

    // setup
    uint32_t nextDisplayList = 0;
    uint8_t active = 0;
    Options options; // the settings Game::Init was given

    Joystick joystick;

    HudCanvas hud;

    // HUD state
    float hudScrollX = 0;

    // The first frame draws the whole village, so that nothing is met for the first time later.
    uint8_t sceneShownWhole = 0;

    // Test harnesses only: ticks run as usual but nothing is drawn or presented, so that long
    // soaks need no rasteriser time.
    uint8_t simulateOnly = 0;

    // setup and frame
    void Init(plat::Window* window, int width, int height, const Options& options);
    void LoadAssets();
    void Frame();
    void Tick();
    // Milliseconds until the next frame is due (0 when it is due now).
    uint32_t MillisecondsUntilFrame() const;
    void Shutdown();

    // camera
    void SetProjection(int width, int height);
    void FollowVehicle();

    // scene
    void DrawScene();

    // HUD contents
    void DrawHud();
};

extern Game game;
