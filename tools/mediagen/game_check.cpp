// The map checked with the game's own track builder: what the race will really see.
#include <cstdio>
#include <memory>

#include "race/race.h"
#include "track_map.h"

namespace media {

// Builds the map with the race code, walks the design separately, and compares corner count,
// street count and waypoint positions in that order. The first difference is returned as text; an
// empty string means both agree.
std::string CheckWithGameBuilder(const VillageDesign& village, const RgbImage& map) {
    const std::unique_ptr<Race> built = std::make_unique<Race>(); // large: not on the stack
    Race& track = *built;
    track.BuildTrackFromImage(&map);
    TrackLayout layout;
    LayOutTrack(village, layout);
    const WalkResult own = WalkLap(layout);
    char why[200];
    if (track.cornerStreets.count != own.cornerCount) {
        std::snprintf(why, sizeof why, "the game's builder finds %d corners, not %d",
                      track.cornerStreets.count, own.cornerCount);
        return why;
    }
    // Both street roles count, since a turned street is still one tile.
    int streets = 0;
    for (int c = 0; c < kMapSize; ++c)
        for (int r = 0; r < kMapSize; ++r)
            streets += layout.role[c][r] == kRoleStreet || layout.role[c][r] == kRoleStreetTurned;
    if (track.straightStreets.count != streets) {
        std::snprintf(why, sizeof why, "the game's builder lays %d street tiles for %d pixels",
                      track.straightStreets.count, streets);
        return why;
    }
    // The lap's corners are waypoint slots 0 .. count - 2, in driving order.
    const int lap = static_cast<int>(village.corners.size());
    // The builder's count must be one above the lap's corners: 20 corners need a count of 21. With
    // the earlier count check this also fixes own.cornerCount, so the loop below reads matching
    // slots.
    if (lap != track.cornerStreets.count - 1)
        return "the map has corners off the lap";
    for (int i = 0; i < lap; ++i) {
        // One pixel is 12 world units and pixel 64 lands on 0: pixel 0 gives -768, pixel 65 gives
        // 12. The comparison has no tolerance.
        const float x = 12.0f * own.waypoints[i].first - 768;
        const float z = 12.0f * own.waypoints[i].second - 768;
        if (track.waypoints[i][0] != x || track.waypoints[i][1] != z) {
            std::snprintf(why, sizeof why,
                          "the game's waypoint %d is (%.0f, %.0f), not the corner at (%.0f, %.0f)",
                          i, track.waypoints[i][0], track.waypoints[i][1], x, z);
            return why;
        }
    }
    return "";
}

} // namespace media
