// The village track's layout, shared by the map writer, its checks and the pictures.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "render/bmp.h"

namespace media {

constexpr int kMapSize = 128;

// The map legend's roles, in legend order.
enum TrackRole {
    kRoleHeavyGround,
    kRoleRoughGround,
    kRoleClearGround,
    kRoleWaterTower,
    kRoleStreet,
    kRoleStreetTurned,
    kRoleStore,
    kRoleCorner,
    kRoleWall,
    kRolePalm,
    kRoleCarabao,
    kRoleHouse,
    kRoleKubo,
    kRoleStart,
    kRoleFence,
    kRoleShelter,
    kRoleCount
};

struct TrackLayout {
    int role[kMapSize][kMapSize]; // [column][row]
};

struct WalkResult {
    std::vector<std::pair<int, int>> waypoints; // cells in the order the walk met them
    int cornerCount = 0;                        // corner pixels on the map, legend's included
};

uint32_t LegendColour(int role);
bool IsRoadRole(int role);
void LayOutTrack(TrackLayout& layout);
RgbImage EncodeTrack(const TrackLayout& layout);
std::string CheckLayout(const TrackLayout& layout);
WalkResult WalkLap(const TrackLayout& layout);
std::string CheckWalk(const TrackLayout& layout, const WalkResult& walk);
float LapLength();
int LapCornerCount();
// Builds the map with the game's own track builder and checks its waypoints against the lap.
std::string CheckWithGameBuilder(const RgbImage& map);

} // namespace media
