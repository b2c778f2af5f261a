// The map checker: tells a map painter what the game will build from a map, draws the lap over
// the map, and races the computer vans on it. Everything comes from the game's own code: the
// BMP reader, the track builder with its waypoint walk, the vans' physics and drivers. The
// Village dialog and trolvan-mapcheck both ask it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/image.h"
#include "formats/bmp.h"
#include "race/race.h"
#include "race/track_report.h"

namespace mapcheck {

// The carabao must stand at least this share of the lap round from the start, either way.
constexpr float kCheckpointShareOfLap = 1.0f / 3;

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
    float checkpointAlong = 0;       // how far round the closed lap from the start it stands
    std::vector<Cell> cornersOffLap; // corner pieces the walk never reached (not the legend's)
    std::vector<std::pair<Cell, int>> objectsOnRoute; // cell and role

    int exitCode = 1;
    std::string words;   // the explanation, many lines
    std::string summary; // "corners N", "lap ...", "checkpoint D"; or "picture flipped" ...
};

void CheckMap(const RgbImage& map, MapCheck& out);

// One line for a file the BMP reader refuses.
const char* ReadFailureReason(BmpResult result);
// Why a map file is unreadable, in those words, or "" when it was read into map; its bytes
// stay in bytes, for a copy of the file as it is.
std::string ReadMapFile(const char* path, std::vector<uint8_t>& bytes, RgbImage& map);
// A village's file name: name, with ".bmp" unless it ends so.
std::string WithBmpExtension(std::string name);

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

// A van that gets no nearer to the corner it heads for in this long is jammed.
constexpr float kJamSeconds = 10;
// Put back on the route this often on the way to one corner, a van is jammed as well.
constexpr int kJamPutBacks = 3;
// A lap over this many times the race's median lap is a van held up on it.
constexpr float kSlowLapFactor = 2;

// The longest a van went without getting nearer to its corner, where, and what held it.
struct Jam {
    int putBack = 0; // times the game put it back on the route on the way to that corner
    float seconds = 0;
    float since = 0; // race time it began
    int column = 0, row = 0;
    std::string against;
};

struct RaceOutcome {
    bool raced = false; // false: the map has problems, and a race on it would say nothing
    int winner = -1;    // vehicle index, -1 when no van finished
    float seconds = 0;  // the winner's race time, or how long the race ran
    std::vector<float> laps[kVehicleCount];  // each van's lap times in seconds
    std::vector<Jam> lapJams[kVehicleCount]; // the longest hold-up on each of those laps
    Jam jam[kVehicleCount];                  // each van's longest, over the race
    Jam putBack[kVehicleCount];              // the one with the most puttings back
    std::vector<LostLap> lost;
    std::vector<std::string> problems;
    std::string words;
    std::string summary; // "race WINNER SECONDS", "race none SECONDS" or "race not run"

    // The game can race the map well: a winner, and no van jammed, slowed or robbed of a lap.
    bool Raceable() const { return raced && winner >= 0 && lost.empty() && problems.empty(); }
};
constexpr float kRaceGameSeconds = 30 * 60;

// Who drives the blue van in the checker's race.
enum class BlueVan : uint8_t {
    Parked,    // stands at the start, as a player who walked away
    Autopilot, // follows the corners as the race harness's autopilot does
};
struct RaceSetup {
    BlueVan blue = BlueVan::Parked;
    bool evenWithProblems = false; // race a map the check refuses (for the checker's own tests)
};
// loadShapes reads the vans' and the objects' footprints into the race (the game's manifest):
// false when the van's own is missing, and then nothing collides.
RaceOutcome RaceMap(const RgbImage& map, uint32_t seed, bool (*loadShapes)(Race&),
                    const RaceSetup& setup = RaceSetup());

// The starting map --template writes: a closed lap the game can race.
RgbImage TemplateMap();

// Why a file name cannot be a village's in the player's folder ("" when it can): a plain name,
// no folders, no "..", no control characters, not hidden, and no shipped village's.
std::string VillageNameProblem(const std::string& fileName);

const char* VanName(int vehicle);
const char* RoleName(int role);
void AppendF(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace mapcheck
