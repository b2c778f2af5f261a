// What shows one player's race: the chase camera, the HUD panel it draws on, the part of the
// window it fills. The first view's camera is also where the voices are heard from.
#pragma once

#include "core/types.h"
#include "hud/hud_canvas.h"
#include "race/race.h"

struct View {
    Vec3 eye{0.0f, 0.0f, 0.0f};
    Vec3 lookAtPoint{0.0f, 0.0f, 0.0f};
    Vec3 up{0.0f, 1.0f, 0.0f};
    int followedVan = 0;
    HudCanvas* panel = nullptr;  // the game's canvas this view's HUD draws on
    HudCanvas* info = nullptr;   // the race information beside it; none when it is off
    HudCanvas* result = nullptr; // with the information, the whole result after the finish
    float hudScrollX = 0;        // where the panel's result line starts
    // The window's pixels it fills, from the lower left, as glViewport takes them.
    int viewport[4] = {0, 0, 0, 0};
    // The spare quarter of a three-player race: the whole village from above, no panel.
    bool overhead = false;

    // Behind the vans on the grid, looking down the start.
    void PlaceAtStart(const Race& race);
    // The leash behind the followed van.
    void Follow(const Race& race);
    // Where a sound at p would be from the first view's camera, so that it is heard as this
    // view's camera would hear it: the same distance, the same side, the same height.
    Vec3 HeardFromFirst(const View& first, const Vec3& p) const;
    // The perspective of this view's part of the window; the frame multiplies the camera onto
    // it, so the projection matrix stays selected.
    void Project() const;
};

// One view per van at most.
constexpr int kMostViews = kVehicleCount;
// Players on one screen: each drives the van of its number (0 the blue one) in its own view.
constexpr int kMostLocalPlayers = kMostViews;

// The window's parts for players views, in view order: one fills it, two share it top
// (player 1) and bottom, three or four take quarters left to right, top row first; a
// three-player race's fourth quarter shows the village from above.
void LayOutViews(View* views, int players, int width, int height);
// The panel's zoom in a view: the HUD size setting's zoom for the whole window, scaled by the
// view's share of it, never below as drawn.
float ViewPanelZoom(float windowZoom, const View& view, int width, int height);
