// A cup: one race in each village of a list, in turn, against the computer; points for the
// places of each race, the table after each, and the winner of the whole. Pure bookkeeping:
// the game and the harness race the races and hand over each finishing order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "race/race.h"

// Points for first to fourth. A win is worth more than a second and a third together, so
// that winning races wins the cup, and the last van still scores, so that a cup of
// fourth places is not a cup of nothing.
constexpr int kCupPoints[kVehicleCount] = {10, 6, 3, 1};
// A cup of more villages than this is no evening's racing: the list is cut there.
constexpr int kCupMaxVillages = 16;

// "blue", "green", "yellow", "purple": the vans by number, as the table names them.
const char* VanColour(int van);

// How far a van got when the race was won: its laps, whether it has passed the carabao on
// this lap, and how far it still is from the next of the carabao or the start.
struct VanProgress {
    int32_t laps = 0;
    bool pastCheckpoint = false;
    float toNextGoal = 0;
};

// The vans from first to last: the winner, then by laps, then those past the carabao, then
// the nearer to their next goal; equal in all, the lower number first.
void FinishingOrder(int winner, const VanProgress (&progress)[kVehicleCount],
                    int (&order)[kVehicleCount]);
// The order of a race in the frame it was won.
void FinishingOrderOf(const Race& race, int (&order)[kVehicleCount]);

struct CupVillage {
    std::string name;
    std::string path; // its map's full path
};

struct CupRow {
    int van = 0;
    int points = 0;
    int place = 0; // 1 to 4
};

class Cup {
public:
    // Starts a cup over the list (cut at kCupMaxVillages); false for an empty list.
    bool Begin(std::vector<CupVillage> villages);
    void End() { villages_.clear(); }

    bool active() const { return !villages_.empty(); }
    int raceCount() const { return static_cast<int>(villages_.size()); }
    // The race to run next, 0 on; raceCount() once every race is scored.
    int raceIndex() const { return raced_; }
    bool finished() const { return active() && raced_ >= raceCount(); }
    // The village of race i (the current one by default), when there is one.
    const CupVillage* Village(int i = -1) const;

    // The current race's finishing order, from first to last, and its village's map digest.
    // False (and nothing scored) when the cup is over or the order is no order of the vans.
    bool Score(const int (&order)[kVehicleCount], uint64_t mapDigest);

    int points(int van) const { return points_[van]; }
    // The vans by points, then by wins, seconds and thirds, then by the last race's place;
    // the places are 1 to 4 and never shared, since the last race's places never are.
    void Table(CupRow (&rows)[kVehicleCount]) const;
    // The van that leads the table: once finished, the cup's winner.
    int Leader() const;
    // Names the list of villages raced, by their map digests in order: the cup's record key.
    uint64_t ListDigest() const;

private:
    std::vector<CupVillage> villages_;
    std::vector<uint64_t> digests_;
    int raced_ = 0;
    int points_[kVehicleCount] = {};
    int placeCounts_[kVehicleCount][kVehicleCount] = {}; // [van][place - 1]
    int lastPlace_[kVehicleCount] = {};
};

// The panel's line after a race: "Cup 1 of 3: yellow 10, purple 6, blue 3, green 1. Next:
// Riverside", and after the last "Cup winner blue 23: blue 23, yellow 19, ...". Short, since
// the panel's line scrolls past only about a hundred characters in the result pause.
void FormatCupLine(const Cup& cup, char* out, size_t capacity);

// The key of a list of villages from their map digests in order (FNV-1a over their bytes).
uint64_t CupListDigest(const uint64_t* digests, int count);
