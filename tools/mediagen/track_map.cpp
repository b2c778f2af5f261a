// map.bmp: the village track, and the check that the waypoint walk follows its whole lap.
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

// The lap's corners in driving order, starting with the first one met going +z from the start.
struct Cell {
    int c, r;
};
const Cell kLapCorners[] = {
    {30, 78}, {48, 78}, {48, 92}, {72, 92}, {72, 82}, {88, 82}, {88, 56},
    {78, 56}, {78, 32}, {62, 32}, {62, 44}, {44, 44}, {44, 30}, {30, 30},
};
const Cell kStart{30, 60};

struct Placement {
    int c, r;
    int role;
};

// The village round the road.
const Placement kVillage[] = {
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
};

// Open ground: the start area and the yards in front of the store and the sheds.
const struct {
    int c0, r0, c1, r1; // inclusive
} kClearAreas[] = {
    {29, 54, 29, 64},
    {31, 50, 31, 72},
};

// More huts, sheds, walls and fences along the roads, wherever the ground is still empty, up to
// what the game's lists hold (the legend's own pixels take one place in each).
void FillRoadsides(TrackLayout& t) {
    int counts[kRoleCount] = {};
    for (int c = 0; c < kMapSize; ++c)
        for (int r = 0; r < kMapSize; ++r)
            ++counts[t.role[c][r]];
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
    Rng rng(77);
    const int n = sizeof(kLapCorners) / sizeof(kLapCorners[0]);
    for (int i = 0; i < n; ++i) {
        const Cell a = kLapCorners[i], b = kLapCorners[(i + 1) % n];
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

} // namespace

uint32_t LegendColour(int role) {
    return kLegendColours[role];
}

bool IsRoadRole(int role) {
    return role == kRoleStreet || role == kRoleStreetTurned || role == kRoleCorner ||
           role == kRoleStart;
}

void LayOutTrack(TrackLayout& t) {
    for (int c = 0; c < kMapSize; ++c)
        for (int r = 0; r < kMapSize; ++r)
            t.role[c][r] = kRoleRoughGround;
    for (int c = 52; c <= 70; ++c) // the rice fields inside the lap
        for (int r = 50; r <= 76; ++r)
            t.role[c][r] = kRoleHeavyGround;
    for (int c = 100; c < 128; ++c) // thicket beyond the far side
        for (int r = 0; r < 128; ++r)
            t.role[c][r] = kRoleHeavyGround;
    for (const auto& a : kClearAreas)
        for (int c = a.c0; c <= a.c1; ++c)
            for (int r = a.r0; r <= a.r1; ++r)
                t.role[c][r] = kRoleClearGround;
    const int n = sizeof(kLapCorners) / sizeof(kLapCorners[0]);
    for (int i = 0; i < n; ++i) {
        const Cell a = kLapCorners[i], b = kLapCorners[(i + 1) % n];
        const int dc = (b.c > a.c) - (b.c < a.c), dr = (b.r > a.r) - (b.r < a.r);
        for (Cell p{a.c + dc, a.r + dr}; p.c != b.c || p.r != b.r; p.c += dc, p.r += dr)
            t.role[p.c][p.r] = dc == 0 ? kRoleStreet : kRoleStreetTurned;
    }
    for (const Cell& corner : kLapCorners)
        t.role[corner.c][corner.r] = kRoleCorner;
    t.role[kStart.c][kStart.r] = kRoleStart;
    for (const Placement& p : kVillage)
        t.role[p.c][p.r] = p.role;
    FillRoadsides(t);
    for (int i = 0; i < kRoleCount; ++i) // the legend's own pixels are cells too
        t.role[i][0] = i;
}

std::string CheckLayout(const TrackLayout& t) {
    char why[200];
    // Objects must stand off the road.
    for (const Placement& p : kVillage) {
        int roadNear = 0;
        for (const Cell& corner : kLapCorners)
            roadNear += corner.c == p.c && corner.r == p.r;
        if (roadNear) {
            std::snprintf(why, sizeof why, "an object covers the corner at (%d, %d)", p.c, p.r);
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
    if (t.role[kStart.c][kStart.r - 1] != kRoleStreet ||
        t.role[kStart.c][kStart.r + 1] != kRoleStreet)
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

std::string CheckWalk(const TrackLayout& t, const WalkResult& w) {
    char why[240];
    const int lapCorners = sizeof(kLapCorners) / sizeof(kLapCorners[0]);
    if (static_cast<int>(w.waypoints.size()) < lapCorners) {
        std::snprintf(why, sizeof why, "the waypoint walk stops after %d of the lap's %d corners",
                      static_cast<int>(w.waypoints.size()), lapCorners);
        return why;
    }
    for (int i = 0; i < lapCorners; ++i)
        if (w.waypoints[i].first != kLapCorners[i].c || w.waypoints[i].second != kLapCorners[i].r) {
            std::snprintf(why, sizeof why, "waypoint %d is (%d, %d), not the lap's corner (%d, %d)",
                          i, w.waypoints[i].first, w.waypoints[i].second, kLapCorners[i].c,
                          kLapCorners[i].r);
            return why;
        }
    if (lapCorners < 12)
        return "the lap has fewer than 12 corners";
    const float lap = LapLength();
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

float LapLength() {
    const int n = sizeof(kLapCorners) / sizeof(kLapCorners[0]);
    float length = 0;
    for (int i = 0; i < n; ++i) {
        const Cell a = kLapCorners[i], b = kLapCorners[(i + 1) % n];
        length += 12.0f * (std::abs(b.c - a.c) + std::abs(b.r - a.r));
    }
    return length;
}

int LapCornerCount() {
    return sizeof(kLapCorners) / sizeof(kLapCorners[0]);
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

std::string MakeTrackMap(MediaFiles& out) {
    TrackLayout t;
    LayOutTrack(t);
    std::string why = CheckLayout(t);
    if (why.empty())
        why = CheckWalk(t, WalkLap(t));
    if (why.empty())
        why = CheckWithGameBuilder(EncodeTrack(t));
    if (!why.empty())
        return why;
    out.AddPicture("map.bmp", EncodeTrack(t));
    return "";
}

} // namespace media
