// What the HUD adds to the game: the panel's contents, drawn from the race's readings.
#pragma once

#include <cstdint>

#include "hud/hud_canvas.h"

// The figures the panel shows, read from the race once a frame.
struct HudReadings {
    int32_t raceState = 0;
    float raceTimer = 0;   // seconds left of the countdown or the result pause
    float playerSpeed = 0; // the player's distance per second
    float frameDelta = 0;
    float raceSeconds = 0; // since the green light
    int32_t playerLaps = 0;
    int32_t winner = 0;
    float finishTime = 0;
    bool paused = false; // the panel says so, and nothing else
    // A record that fell in this race, said after the result ("New best lap 1:28.40").
    const char* recordLine = nullptr;
    // A network race's news ("Ana left; the computer drives van 2."), shown while it is set
    // in place of the gauge and counters.
    const char* notice = nullptr;
};

// Draws the starting light, the gauge and counters or the result line. scrollX is where the
// result line starts; each frame moves it on.
void DrawHudPanel(HudCanvas& hud, const HudReadings& race, float& scrollX);
