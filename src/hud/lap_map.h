// A small map of the lap in a corner of the view: the route as a line, an arrow the way the
// lap goes, a dot of each van's colour. Drawn with GL over the finished scene.
#pragma once

#include "race/race.h"

// The map's side in pixels at zoom 1, and its distance from the view's edges.
constexpr int kLapMapSide = 96;
constexpr int kLapMapMargin = 6;

// Into the current viewport's top right corner; zoom as the HUD's copy.
void DrawLapMap(const Race& race, float zoom);
