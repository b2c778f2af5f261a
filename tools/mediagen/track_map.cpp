// The villages' maps: the village track of map.bmp and the others in villages/, and the
// check that the waypoint walk follows each whole lap.
#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "media.h"
#include "track_map.h"

namespace media {

namespace {

// The legend, role by role; they double as the map picture's colours.
const uint32_t kLegendColours[kRoleCount] = {
    0x2F4A1E, // heavy ground: paddies and thicket
    0x6B8C3A, // rough ground
    0xC8C090, // clear ground
    0x3A7FD0, // water tower
    0x404040, // street along z
    0x505050, // street along x
    0xE07030, // store
    0x202020, // corner
    0x9A948A, // wall
    0x1F9A4A, // palm
    0x707888, // carabao
    0xF0E6C8, // house
    0xB08A4A, // kubo
    0xFF2020, // start
    0xD0C060, // fence
    0x8050A0, // shelter
};

// Today's village: rice fields inside the lap, thicket beyond the far side.
const VillageDesign kLowland = {
    "map.bmp",
    // The lap's corners in driving order, starting with the first one met going +z from the
    // start.
    {
        {30, 78},
        {48, 78},
        {48, 92},
        {72, 92},
        {72, 82},
        {88, 82},
        {88, 56},
        {78, 56},
        {78, 32},
        {62, 32},
        {62, 44},
        {44, 44},
        {44, 30},
        {30, 30},
    },
    {30, 60},
    {
        {52, 50, 70, 76, kRoleHeavyGround},   // the rice fields inside the lap
        {100, 0, 127, 127, kRoleHeavyGround}, // thicket beyond the far side
        // Open ground: the start area and the yards in front of the store and the sheds.
        {29, 54, 29, 64, kRoleClearGround},
        {31, 50, 31, 72, kRoleClearGround},
    },
    {},
    {
        // The village round the road.
        // Home straight: the store, the house and the water tower just before the start, huts
        // behind a fence beyond it, palms on both sides.
        {33, 54, kRoleStore},
        {36, 46, kRoleHouse},
        {39, 53, kRoleWaterTower},
        {35, 50, kRolePalm},
        {36, 57, kRoleKubo},
        {25, 61, kRoleKubo},
        {25, 69, kRoleKubo},
        {24, 74, kRoleKubo},
        {25, 47, kRoleKubo},
        {34, 68, kRoleKubo},
        {36, 72, kRoleKubo},
        {28, 64, kRoleFence},
        {28, 65, kRoleFence},
        {28, 66, kRoleFence},
        {28, 67, kRoleFence},
        {28, 68, kRoleFence},
        {28, 72, kRoleFence},
        {28, 73, kRoleFence},
        {28, 74, kRoleFence},
        {28, 38, kRolePalm},
        {32, 42, kRolePalm},
        {28, 50, kRolePalm},
        {32, 58, kRolePalm},
        {28, 58, kRolePalm},
        {32, 70, kRolePalm},
        {26, 82, kRolePalm},
        {33, 81, kRolePalm},
        {33, 34, kRoleWall},
        {33, 35, kRoleWall},
        {33, 36, kRoleWall},
        // The bend toward the rice fields: waiting sheds face the road from the south.
        {38, 79, kRoleShelter},
        {45, 79, kRoleShelter},
        {34, 83, kRoleKubo},
        {42, 84, kRoleKubo},
        {36, 76, kRolePalm},
        {44, 75, kRolePalm},
        // The south road: huts and palms on both sides.
        {56, 93, kRoleShelter},
        {66, 93, kRoleShelter},
        {53, 96, kRoleKubo},
        {61, 96, kRoleKubo},
        {70, 96, kRoleKubo},
        {52, 89, kRolePalm},
        {62, 89, kRolePalm},
        {69, 89, kRolePalm},
        {58, 95, kRolePalm},
        {46, 86, kRoleFence},
        {46, 87, kRoleFence},
        {46, 88, kRoleFence},
        {74, 86, kRoleFence},
        {74, 87, kRoleFence},
        {74, 88, kRoleFence},
        {80, 86, kRoleKubo},
        {86, 86, kRoleKubo},
        {84, 88, kRolePalm},
        // The far side: the carabao grazes beside the road, with walls and palms.
        {90, 70, kRoleCarabao},
        {91, 64, kRolePalm},
        {92, 78, kRolePalm},
        {95, 62, kRoleKubo},
        {95, 74, kRoleKubo},
        {86, 64, kRoleWall},
        {86, 65, kRoleWall},
        {86, 66, kRoleWall},
        {86, 72, kRoleWall},
        {86, 73, kRoleWall},
        {86, 74, kRoleWall},
        {91, 84, kRoleFence},
        {91, 85, kRoleFence},
        {91, 86, kRoleFence},
        {84, 52, kRolePalm},
        // The north: sheds along the top road, huts behind them.
        {68, 33, kRoleShelter},
        {74, 33, kRoleShelter},
        {70, 28, kRoleKubo},
        {76, 28, kRoleKubo},
        {64, 28, kRolePalm},
        {80, 36, kRolePalm},
        {81, 44, kRolePalm},
        {76, 46, kRoleWall},
        {76, 47, kRoleWall},
        {76, 48, kRoleWall},
        {76, 49, kRoleWall},
        {59, 38, kRoleKubo},
        {56, 45, kRoleShelter},
        {48, 47, kRolePalm},
        {40, 27, kRoleKubo},
        {46, 36, kRolePalm},
        {38, 26, kRolePalm},
        // In the middle of the fields.
        {60, 70, kRoleKubo},
        {62, 72, kRolePalm},
        {66, 60, kRolePalm},
        {58, 56, kRolePalm},
    },
    77,
    12,
    false,
};

// A long lap by the river: dirt lanes through the fields, then the paved back straight along
// the water, where the vans run flat out for a kilometre.
const VillageDesign kRiverside = {
    "riverside.bmp",
    {
        {20, 100},
        {44, 100},
        {44, 112},
        {76, 112},
        {76, 104},
        {104, 104},
        {104, 12},
        {84, 12},
        {84, 24},
        {60, 24},
        {60, 12},
        {36, 12},
        {36, 20},
        {20, 20},
    },
    {20, 76},
    {
        {108, 0, 127, 127, kRoleHeavyGround}, // the river and its reeds
        {30, 34, 94, 94, kRoleHeavyGround},   // paddies inside the lap
        {40, 44, 84, 84, kRoleRoughGround},   // the dry middle of the fields
        {18, 70, 18, 82, kRoleClearGround},   // the yard at the start
    },
    // Unpaved: the lanes through the fields (leg i runs from corner i + 1 to corner i + 2).
    {0, 2, 4, 6, 8, 10},
    {
        {23, 72, kRoleStore},
        {23, 80, kRoleHouse},
        {16, 74, kRoleWaterTower},
        {23, 50, kRoleKubo},
        {16, 52, kRoleKubo},
        {16, 60, kRoleKubo},
        {23, 62, kRolePalm},
        {16, 30, kRolePalm},
        {23, 28, kRoleShelter},
        // Along the river: palms on the bank, sheds and huts on the landward side.
        {106, 20, kRolePalm},
        {106, 30, kRolePalm},
        {106, 40, kRolePalm},
        {106, 50, kRolePalm},
        {106, 66, kRolePalm},
        {106, 76, kRolePalm},
        {106, 86, kRolePalm},
        {106, 96, kRolePalm},
        {101, 58, kRoleCarabao}, // grazing by the back straight
        {101, 40, kRoleShelter},
        {101, 80, kRoleShelter},
        {100, 90, kRoleKubo},
        {100, 30, kRoleKubo},
        // The fields' edges.
        {48, 106, kRoleKubo},
        {64, 108, kRoleKubo},
        {88, 100, kRolePalm},
        {72, 18, kRoleKubo},
        {48, 16, kRoleKubo},
        {28, 16, kRolePalm},
        {62, 60, kRoleKubo},
        {64, 62, kRolePalm},
    },
    4242,
    12,
    true,
};

// A tight market village: the lane winds between stalls, huts and walls, corner after corner.
const VillageDesign kMarket = {
    "market.bmp",
    {
        {40, 70}, {48, 70}, {48, 78}, {56, 78}, {56, 86}, {66, 86}, {66, 80}, {74, 80}, {74, 72},
        {82, 72}, {82, 62}, {88, 62}, {88, 50}, {80, 50}, {80, 42}, {86, 42}, {86, 34}, {76, 34},
        {76, 28}, {66, 28}, {66, 36}, {58, 36}, {58, 28}, {50, 28}, {50, 34}, {40, 34},
    },
    {40, 54},
    {
        {0, 0, 127, 127, kRoleHeavyGround},  // gardens and thicket round the village
        {30, 20, 100, 96, kRoleRoughGround}, // the village's beaten earth
        {52, 44, 72, 70, kRoleClearGround},  // the market square inside the lap
        {38, 52, 38, 64, kRoleClearGround},  // the yard at the start
    },
    {},
    {
        {43, 54, kRoleStore},
        {43, 62, kRoleHouse},
        {35, 56, kRoleWaterTower},
        {91, 56, kRoleCarabao}, // tethered by the far lane
        // Stalls round the square.
        {54, 46, kRoleShelter},
        {58, 46, kRoleShelter},
        {62, 46, kRoleShelter},
        {66, 46, kRoleShelter},
        {54, 56, kRoleShelter},
        {58, 56, kRoleShelter},
        {62, 56, kRoleShelter},
        {66, 56, kRoleShelter},
        {54, 66, kRoleKubo},
        {60, 66, kRoleKubo},
        {66, 66, kRoleKubo},
        {70, 50, kRolePalm},
        {70, 60, kRolePalm},
        {56, 51, kRoleWall},
        {57, 51, kRoleWall},
        {58, 51, kRoleWall},
        {64, 61, kRoleWall},
        {65, 61, kRoleWall},
        {66, 61, kRoleWall},
        // Huts packed outside the lane.
        {36, 62, kRoleKubo},
        {36, 74, kRoleKubo},
        {44, 82, kRoleKubo},
        {52, 90, kRoleKubo},
        {62, 90, kRoleKubo},
        {78, 84, kRoleKubo},
        {86, 76, kRoleKubo},
        {92, 64, kRoleKubo},
        {92, 46, kRoleKubo},
        {90, 30, kRoleKubo},
        {72, 24, kRoleKubo},
        {62, 24, kRoleKubo},
        {54, 24, kRoleKubo},
        {44, 30, kRoleKubo},
        {36, 30, kRolePalm},
        {92, 38, kRolePalm},
        {70, 92, kRolePalm},
    },
    9,
    12,
    true,
};

const VillageDesign* const kDesigns[] = {&kLowland, &kRiverside, &kMarket};

// More huts, sheds, walls and fences along the roads, wherever the ground is still empty, up to
// what the game's lists hold (the legend's own pixels take one place in each).
void FillRoadsides(const VillageDesign& v, TrackLayout& t) {
    int counts[kRoleCount] = {};
    for (int c = 0; c < kMapSize; ++c)
        for (int r = 0; r < kMapSize; ++r)
            ++counts[t.role[c][r]];
    if (v.legendCounted)
        for (int& count : counts)
            ++count;
    const int capacity[kRoleCount] = {0, 0, 0, 0, 0, 0, 0, 0, 32, 32, 0, 0, 32, 0, 32, 32};
    auto roomy = [&](int c, int r) {
        for (int dc = -1; dc <= 1; ++dc)
            for (int dr = -1; dr <= 1; ++dr) {
                const int cc = c + dc, rr = r + dr;
                if (cc < 0 || rr < 1 || cc >= kMapSize || rr >= kMapSize)
                    return false;
                const int role = t.role[cc][rr];
                const bool open = role == kRoleRoughGround || role == kRoleHeavyGround;
                if (!open && (dc == 0 && dr == 0 ? true : !IsRoadRole(role)))
                    return false;
            }
        return true;
    };
    auto place = [&](int c, int r, int role) {
        if (counts[role] >= capacity[role] || !roomy(c, r))
            return false;
        t.role[c][r] = role;
        ++counts[role];
        return true;
    };
    Rng rng(v.roadsideSeed);
    const int n = static_cast<int>(v.corners.size());
    for (int i = 0; i < n; ++i) {
        const LapCell a = v.corners[i], b = v.corners[(i + 1) % n];
        const int dc = (b.c > a.c) - (b.c < a.c), dr = (b.r > a.r) - (b.r < a.r);
        const int length = std::abs(b.c - a.c) + std::abs(b.r - a.r);
        for (int k = 4; k + 4 < length; k += 4) {
            const int c = a.c + dc * k, r = a.r + dr * k;
            const int side = rng.Next() % 2 ? 1 : -1;
            if (dc == 0) { // a road along z: walls and fences run beside it
                const int role = rng.Next() % 3 == 0 ? kRoleKubo
                                 : (k / 5) % 2       ? kRoleWall
                                                     : kRoleFence;
                const int off = role == kRoleKubo ? 3 : 2;
                if (place(c + side * off, r, role) && role != kRoleKubo)
                    place(c + side * off, r + 1, role);
            } else { // a road along x: sheds open to -z, so they stand on the +z side
                if (rng.Next() % 3 != 0)
                    place(c, r + 1, kRoleShelter);
                place(c + 2, r - 3, kRoleKubo);
            }
        }
    }
}

bool Unpaved(const VillageDesign& v, int leg) {
    return std::find(v.unpavedLegs.begin(), v.unpavedLegs.end(), leg) != v.unpavedLegs.end();
}

} // namespace

int VillageCount() {
    return static_cast<int>(sizeof(kDesigns) / sizeof(kDesigns[0]));
}

const VillageDesign& Village(int index) {
    return *kDesigns[index];
}

uint32_t LegendColour(int role) {
    return kLegendColours[role];
}

bool IsRoadRole(int role) {
    return role == kRoleStreet || role == kRoleStreetTurned || role == kRoleCorner ||
           role == kRoleStart;
}

void LayOutTrack(const VillageDesign& v, TrackLayout& t) {
    for (int c = 0; c < kMapSize; ++c)
        for (int r = 0; r < kMapSize; ++r)
            t.role[c][r] = kRoleRoughGround;
    for (const GroundArea& a : v.ground)
        for (int c = a.c0; c <= a.c1; ++c)
            for (int r = a.r0; r <= a.r1; ++r)
                t.role[c][r] = a.role;
    const int n = static_cast<int>(v.corners.size());
    for (int i = 0; i < n; ++i) {
        const LapCell a = v.corners[i], b = v.corners[(i + 1) % n];
        const int dc = (b.c > a.c) - (b.c < a.c), dr = (b.r > a.r) - (b.r < a.r);
        const int paved = dc == 0 ? kRoleStreet : kRoleStreetTurned;
        for (LapCell p{a.c + dc, a.r + dr}; p.c != b.c || p.r != b.r; p.c += dc, p.r += dr)
            t.role[p.c][p.r] = Unpaved(v, i) ? kRoleClearGround : paved;
    }
    for (const LapCell& corner : v.corners)
        t.role[corner.c][corner.r] = kRoleCorner;
    t.role[v.start.c][v.start.r] = kRoleStart;
    for (const VillagePlacement& p : v.village)
        t.role[p.c][p.r] = p.role;
    FillRoadsides(v, t);
    for (int i = 0; i < kRoleCount; ++i) // the legend's own pixels are cells too
        t.role[i][0] = i;
}

std::string CheckLayout(const VillageDesign& v, const TrackLayout& t) {
    char why[200];
    // Objects must stand off the road.
    for (const VillagePlacement& p : v.village) {
        int roadNear = 0;
        for (const LapCell& corner : v.corners)
            roadNear += corner.c == p.c && corner.r == p.r;
        for (int i = 0; i < static_cast<int>(v.corners.size()); ++i) {
            const LapCell a = v.corners[i], b = v.corners[(i + 1) % v.corners.size()];
            roadNear += p.c >= std::min(a.c, b.c) && p.c <= std::max(a.c, b.c) &&
                        p.r >= std::min(a.r, b.r) && p.r <= std::max(a.r, b.r);
        }
        if (roadNear) {
            std::snprintf(why, sizeof why, "an object covers the road at (%d, %d)", p.c, p.r);
            return why;
        }
    }
    // Every street pixel must get its tile: the game's list holds 256 of them.
    int streets = 0;
    for (int c = 0; c < kMapSize; ++c)
        for (int r = 0; r < kMapSize; ++r)
            streets += t.role[c][r] == kRoleStreet || t.role[c][r] == kRoleStreetTurned;
    if (streets > 256) {
        std::snprintf(why, sizeof why, "%d street pixels, more than the game's 256 tiles", streets);
        return why;
    }
    // The start lies on a street along z, with streets along z before and after it.
    if (t.role[v.start.c][v.start.r - 1] != kRoleStreet ||
        t.role[v.start.c][v.start.r + 1] != kRoleStreet)
        return "the start does not lie on a street along z";
    return "";
}

// The game's waypoint walk on the track's cell classes, from the start going +z.
WalkResult WalkLap(const TrackLayout& t) {
    static const uint8_t kClassOfRole[kRoleCount] = {2, 1, 0, 2, 0, 0, 2, 10,
                                                     2, 2, 1, 2, 2, 0, 1, 2};
    uint8_t grid[kMapSize][kMapSize];
    int corners = 0;
    for (int c = 0; c < kMapSize; ++c)
        for (int r = 0; r < kMapSize; ++r) {
            grid[c][r] = kClassOfRole[t.role[c][r]];
            corners += t.role[c][r] == kRoleCorner;
        }
    auto clear = [&](int c, int r) {
        return c >= 0 && r >= 0 && c < kMapSize && r < kMapSize && grid[c][r] == 0;
    };
    WalkResult w;
    int c = -1, r = -1;
    for (int row = 0; row < kMapSize; ++row) // the last start pixel in scan order counts
        for (int col = 0; col < kMapSize; ++col)
            if (t.role[col][row] == kRoleStart) {
                c = col;
                r = row;
            }
    int dc = 0, dr = 1;
    while (static_cast<int>(w.waypoints.size()) < corners && c >= 0) {
        if (grid[c][r] == 10) {
            grid[c][r] = 0;
            w.waypoints.push_back({c, r});
            if (dc == 0) {
                if (clear(c + 2, r)) {
                    dc = 1, dr = 0;
                } else if (clear(c - 2, r)) {
                    dc = -1, dr = 0;
                } else {
                    break;
                }
            } else {
                if (clear(c, r + 2)) {
                    dc = 0, dr = 1;
                } else if (clear(c, r - 2)) {
                    dc = 0, dr = -1;
                } else {
                    break;
                }
            }
        }
        if (c + dc < 0 || r + dr < 0 || c + dc >= kMapSize || r + dr >= kMapSize)
            break;
        c += dc;
        r += dr;
    }
    w.cornerCount = corners;
    return w;
}

std::string CheckWalk(const VillageDesign& v, const TrackLayout& t, const WalkResult& w) {
    char why[240];
    const int lapCorners = static_cast<int>(v.corners.size());
    if (static_cast<int>(w.waypoints.size()) < lapCorners) {
        std::snprintf(why, sizeof why, "the waypoint walk stops after %d of the lap's %d corners",
                      static_cast<int>(w.waypoints.size()), lapCorners);
        return why;
    }
    for (int i = 0; i < lapCorners; ++i)
        if (w.waypoints[i].first != v.corners[i].c || w.waypoints[i].second != v.corners[i].r) {
            std::snprintf(why, sizeof why, "waypoint %d is (%d, %d), not the lap's corner (%d, %d)",
                          i, w.waypoints[i].first, w.waypoints[i].second, v.corners[i].c,
                          v.corners[i].r);
            return why;
        }
    if (lapCorners < v.minCorners) {
        std::snprintf(why, sizeof why, "the lap has fewer than %d corners", v.minCorners);
        return why;
    }
    const float lap = LapLength(v);
    if (lap < 2000 || lap > 5000) {
        std::snprintf(why, sizeof why, "the lap is %.0f units long", lap);
        return why;
    }
    // The carabao stands within 45 units of the road's centre line.
    int cc = -1, cr = -1;
    for (int row = 0; row < kMapSize; ++row)
        for (int col = 0; col < kMapSize; ++col)
            if (t.role[col][row] == kRoleCarabao) {
                cc = col;
                cr = row;
            }
    float nearest = 1e9f;
    for (int col = 0; col < kMapSize; ++col)
        for (int row = 1; row < kMapSize; ++row)
            if (IsRoadRole(t.role[col][row])) {
                const float dx = 12.0f * (col - cc), dz = 12.0f * (row - cr);
                nearest = std::min(nearest, std::sqrt(dx * dx + dz * dz));
            }
    if (nearest > 45)
        return "the carabao stands too far from the road";
    return "";
}

float LapLength(const VillageDesign& v) {
    const int n = static_cast<int>(v.corners.size());
    float length = 0;
    for (int i = 0; i < n; ++i) {
        const LapCell a = v.corners[i], b = v.corners[(i + 1) % n];
        length += 12.0f * (std::abs(b.c - a.c) + std::abs(b.r - a.r));
    }
    return length;
}

RgbImage EncodeTrack(const TrackLayout& t) {
    RgbImage map;
    map.width = kMapSize;
    map.height = kMapSize;
    map.rgb.resize(kMapSize * kMapSize * 3);
    for (int r = 0; r < kMapSize; ++r)
        for (int c = 0; c < kMapSize; ++c) {
            const uint32_t colour = kLegendColours[t.role[c][r]];
            uint8_t* p = &map.rgb[(r * kMapSize + c) * 3];
            p[0] = static_cast<uint8_t>(colour >> 16);
            p[1] = static_cast<uint8_t>(colour >> 8);
            p[2] = static_cast<uint8_t>(colour);
        }
    return map;
}

std::string MakeVillageMap(const VillageDesign& v, RgbImage& map) {
    TrackLayout t;
    LayOutTrack(v, t);
    std::string why = CheckLayout(v, t);
    if (why.empty())
        why = CheckWalk(v, t, WalkLap(t));
    map = EncodeTrack(t);
    if (why.empty())
        why = CheckWithGameBuilder(v, map);
    return why;
}

std::string MakeTrackMap(MediaFiles& out) {
    for (int i = 0; i < VillageCount(); ++i) {
        const VillageDesign& v = Village(i);
        RgbImage map;
        const std::string why = MakeVillageMap(v, map);
        if (!why.empty())
            return std::string(v.fileName) + ": " + why;
        // Today's village stays the media folder's own map.bmp; the others go to villages/.
        out.AddPicture(i == 0 ? v.fileName : std::string("villages/") + v.fileName, map);
    }
    return "";
}

} // namespace media
