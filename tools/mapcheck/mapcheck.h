// trolvan-mapcheck: tells a map painter what the game will build from a map.bmp, draws the
// lap over the map, and races the computer vans on it. Everything comes from the game's own
// code: the BMP reader, the track builder with its waypoint walk, the vans' physics and
// drivers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/image.h"
#include "race/race.h"
#include "race/track_report.h"
#include "render/bmp.h"

namespace mapcheck {

struct Point {
    float x = 0, z = 0;
};
using Cell = std::pair<int, int>; // column, row

struct MapCheck {
    const RgbImage* map = nullptr;
    std::unique_ptr<Race> track; // what the game builds from the map
    std::unique_ptr<TrackBuildReport> report;

    // The route the computer vans drive: the start, then the waypoint slots they head for in
    // turn, and (when there are two or more) back to the first.
    std::vector<Point> route;
    int routeSlots = 0; // waypoint slots the vans cycle through
    bool closed = false;
    float length = 0;  // of the lap when it closes, else of the walk up to where it stopped
    Cell stop{-1, -1}; // open lap: the cell where the walk stopped; -1 when it never ran
    float checkpointDistance = 0;
    int checkpointSegment = -1; // the route segment nearest to the checkpoint
    bool checkpointPassable = false;
    std::vector<Cell> cornersOffLap; // corner pieces the walk never reached (not the legend's)
    std::vector<std::pair<Cell, int>> objectsOnRoute; // cell and role

    int exitCode = 1;
    std::string words;   // the explanation, many lines
    std::string summary; // "corners N", "lap ...", "checkpoint D"
};

void CheckMap(const RgbImage& map, MapCheck& out);

// One line for a file the BMP reader refuses.
const char* ReadFailureReason(BmpResult result);

// The map enlarged with the lap drawn over it.
constexpr int kPictureScale = 6;
RgbImage DrawPicture(const MapCheck& check);

// A van's pass down through the start's row (within kPassWidth of the start) at which no lap
// counted, and why.
constexpr float kPassWidth = 60;
struct LostLap {
    int van = 0;
    float seconds = 0; // race time
    int lap = 0;       // the lap it was driving
    float startDistance = 0;
    bool checkpointPending = false;
    float carabaoDistance = 0; // the nearest on that round, while the checkpoint was pending
    float jump = 0;            // its longest move in one frame on that round
    int jumpColumn = 0, jumpRow = 0;
};
// A van drives at most about 3 units a frame; a move this long is a bump's knock.
constexpr float kKnockedFar = 30;

struct RaceOutcome {
    int winner = -1;   // vehicle index, -1 when no van finished
    float seconds = 0; // the winner's race time, or how long the race ran
    std::vector<LostLap> lost;
    std::string words;
    std::string summary; // "race WINNER SECONDS" or "race none SECONDS"
};
constexpr float kRaceGameSeconds = 30 * 60;
RaceOutcome RaceMap(const RgbImage& map, uint32_t seed);

// The starting map --template writes: a closed lap the game can race.
RgbImage TemplateMap();

// Why a file name cannot be a village's in the player's folder ("" when it can): a plain name,
// no folders, no "..", no control characters, not hidden, and no shipped village's.
std::string VillageNameProblem(const std::string& fileName);

const char* VanName(int vehicle);
const char* RoleName(int role);
void AppendF(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace mapcheck
