// What the HUD adds to the game: the panel's contents, drawn from the race's readings.
#pragma once

#include <cstdint>

#include "hud/hud_canvas.h"
#include "race/race.h"

constexpr int kMostPlayers = 4;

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
    // The result is shown whole on its board: the panel names the winner, still.
    bool resultOnBoard = false;
    // A network race's news ("Ana left; the computer drives van 2."), shown while it is set
    // in place of the gauge and counters.
    const char* notice = nullptr;
};

// Draws the starting light, the gauge and counters or the result line. scrollX is where the
// result line starts; each frame moves it on.
void DrawHudPanel(HudCanvas& hud, const HudReadings& race, float& scrollX);

// What the race information beside the panel shows for one view's van.
struct RaceInfoReadings {
    int32_t raceState = 0;
    bool paused = false;
    int32_t place = 0; // 1st to 4th; 0 while no place is known
    int32_t vanCount = 0;
    float lastLap = 0, bestLap = 0; // seconds; 0 before the first lap
    float gapAhead = -1;            // seconds behind the van ahead; < 0: none
    // In a race of more than one player: each player's van and its place.
    int32_t playerCount = 0;
    int32_t playerVan[kMostPlayers] = {};
    int32_t playerPlace[kMostPlayers] = {};
    // A time trial: the player's van behind its ghost in seconds (ahead below zero).
    bool ghostShown = false;
    float ghostGap = 0;
    // A replay watched: the speed it runs at (1 or 4); 0 in a race.
    int32_t replaySpeed = 0;
};

// Draws the place, the gap to the van ahead and the lap times while the race runs and after
// it; nothing on the grid or in a pause, whose panel says so.
void DrawRaceInformation(HudCanvas& info, const RaceInfoReadings& race);

// A cup's table after one of its races: the vans from first to last with their points.
struct CupTableReadings {
    int32_t racesRun = 0, raceCount = 0; // the races scored so far, of the cup's
    int32_t van[kVehicleCount] = {};     // by place in the table, the leader first
    int32_t points[kVehicleCount] = {};
    const char* nextVillage = ""; // empty after the last race: the leader has won the cup
};

// The result after the finish, whole: the winner and its time, each van's place with its time
// or its laps, and every record that fell; all times in minutes, seconds and hundredths.
struct ResultReadings {
    int32_t raceState = 0;
    bool paused = false;
    int32_t winner = -1;
    float finishTime = 0;
    int32_t vanCount = 0;
    int32_t place[kVehicleCount] = {};
    float finishSeconds[kVehicleCount] = {}; // 0: not finished
    int32_t laps[kVehicleCount] = {};
    // "New best lap 1:28.40", "New best race 4:31.20", both three spaces apart, or empty.
    const char* recordLine = nullptr;
    // In a cup, its table after this race, in rows below the result.
    const CupTableReadings* cup = nullptr;
};

// The board's own size, drawn in the middle of the window; a cup's board has room for its
// table (a heading, four rows and the next village) below the result.
constexpr int kResultBoardWidth = 200;
constexpr int kResultBoardHeight = 72;
constexpr int kCupResultBoardHeight = kResultBoardHeight + 64;

// Draws the result board, still, for as long as the race is over; empty otherwise.
void DrawResultBoard(HudCanvas& board, const ResultReadings& result);
