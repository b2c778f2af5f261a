// The villages' track layouts, shared by the map writer, its checks and the pictures.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/bmp.h"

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

struct LapCell {
    int c, r;
};
struct VillagePlacement {
    int c, r;
    int role;
};
struct GroundArea {
    int c0, r0, c1, r1; // inclusive
    int role;
};

// One village, written from code: its lap, its ground and what stands round the road.
struct VillageDesign {
    const char* fileName;
    std::vector<LapCell> corners; // in driving order, the first one met going +z from the start
    LapCell start;
    std::vector<GroundArea> ground;        // painted in order over rough ground
    std::vector<int> unpavedLegs;          // leg i, corner i to corner i + 1: dirt, no tiles
    std::vector<VillagePlacement> village; // placed after the road
    uint32_t roadsideSeed;                 // the huts, sheds and walls added along the road
    int minCorners;
    // The legend's own pixel takes a place in each list: counted, every hut added gets its
    // model. (Today's village adds one hut too many, kept so that its map stays the same.)
    bool legendCounted;
};

// The shipped villages; the first is map.bmp, today's village.
int VillageCount();
const VillageDesign& Village(int index);

struct TrackLayout {
    int role[kMapSize][kMapSize]; // [column][row]
};

struct WalkResult {
    std::vector<std::pair<int, int>> waypoints; // cells in the order the walk met them
    int cornerCount = 0;                        // corner pixels on the map, legend's included
};

uint32_t LegendColour(int role);
bool IsRoadRole(int role);
void LayOutTrack(const VillageDesign& village, TrackLayout& layout);
RgbImage EncodeTrack(const TrackLayout& layout);
std::string CheckLayout(const VillageDesign& village, const TrackLayout& layout);
WalkResult WalkLap(const TrackLayout& layout);
std::string CheckWalk(const VillageDesign& village, const TrackLayout& layout,
                      const WalkResult& walk);
float LapLength(const VillageDesign& village);
// Builds the map with the game's own track builder and checks its waypoints against the lap.
std::string CheckWithGameBuilder(const VillageDesign& village, const RgbImage& map);
// Lays out, checks and encodes one village; an empty result when all is well, else why not.
std::string MakeVillageMap(const VillageDesign& village, RgbImage& map);

} // namespace media
