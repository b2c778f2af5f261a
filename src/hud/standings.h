// Where each van stands in the race: its place from the laps it counted and how far along the
// lap it is, its last and best lap, and how long ago the van ahead stood where it stands now.
// Kept by the game from each frame the race runs; no allocation.
#pragma once

#include <cstdint>

#include "race/race.h"
#include "race/race_constants.h"

// The lap as the drivers take it: from the start through the waypoints, back to the start;
// the number of points.
int LapRoutePoints(const Race& race, float (&points)[kWaypointCapacity + 1][2]);

// Laps counted plus the fraction of the lap driven, in the race's own direction: what the
// vans' places are sorted by.
float LapProgress(const Race& race, int van);

struct RaceStandings {
    // Marks along the lap at which each van's passing time is kept, for the gaps.
    static constexpr int kMarksPerLap = 64;
    static constexpr int kMarkCount = (kLapsToWin + 1) * kMarksPerLap;

    int32_t place[kVehicleCount] = {};       // 1 = leading; 0 for a van that does not race
    float lastLap[kVehicleCount] = {};       // seconds; 0 before its first lap
    float bestLap[kVehicleCount] = {};       // seconds; 0 before its first lap
    float gapAhead[kVehicleCount] = {};      // seconds behind the van one place ahead; < 0: none
    float finishSeconds[kVehicleCount] = {}; // race seconds at its last lap; 0 before it finished
    int32_t vanCount = 0;
    // A time trial's ghost: how far the player's van is behind it in seconds (ahead of it
    // when below zero), while ghostShown.
    bool ghostShown = false;
    float ghostGap = 0;

    // The race from its start: no laps, every van on the grid.
    void Reset(const Race& race);
    // After a frame the race ran (its events in frame); ghost, when given, is the time
    // trial's ghost race at the same race time.
    void Update(const Race& race, const FrameResult& frame, const Race* ghost = nullptr);

private:
    // The vans and, after them, the ghost's van.
    static constexpr int kGhost = kVehicleCount;
    static constexpr int kTracked = kVehicleCount + 1;
    float lapStart_[kVehicleCount] = {};
    int32_t markReached_[kTracked] = {};
    float markTime_[kTracked][kMarkCount] = {};
    float markProgress_[kTracked][kMarkCount] = {}; // where each passing was seen
    void Order(const Race& race);
    void Mark(int tracked, float progress, float now);
    // Seconds since the van ahead stood at progress; < 0 when it never did in this race.
    float GapBehind(int ahead, float progress, float aheadProgress, float now) const;
};

// "1st", "2nd", "3rd", "4th" ...; "" for 0.
const char* PlaceName(int place);
// Minutes, seconds and hundredths: "1:05.32".
void FormatLapTime(char* out, int size, float seconds);
