// What a replayed race starts from: the header's set-up (the village's digest, the seed, the
// race's options) and the race's moving state at the start, as words in a fixed order.
#pragma once

#include <cstdint>

#include "race/race.h"

// 2: a frame may carry the vans other players drive and their controls (network races).
constexpr uint16_t kReplayFormatVersion = 2;

struct ReplayHeader {
    uint16_t formatVersion = kReplayFormatVersion;
    uint16_t simulationVersion = kSimulationVersion;
    uint64_t mapDigest = 0;
    uint32_t seed = 0; // SeedRandom's argument before the driver ranges and the track
    // What else decides the race: the computer drivers' skill (0 Normal, 1 Easy, 2 Hard) and
    // kRaceOptionTimeTrial for the player alone; every race is three laps.
    uint32_t raceOptions = 0;
};
// The player raced alone, without the computer vans.
constexpr uint32_t kRaceOptionTimeTrial = 0x100;

uint32_t RaceOptionsOf(const Race& race);
// False when the options name nothing this game has.
bool ApplyRaceOptions(uint32_t options, Race& race);

// What of the race moves during a race, as its words (floats by their bits), in a fixed order.
constexpr int kReplayStateClockWords = 6;
constexpr int kReplayStateVanWords = 37;
constexpr int kReplayStateWords = kReplayStateClockWords + kVehicleCount * kReplayStateVanWords + 2;
constexpr int kReplayTouchingBytes = kVanPairCount + kObjectContactCount;
struct RaceStartState {
    uint32_t words[kReplayStateWords] = {};
    uint8_t touching[kReplayTouchingBytes] = {};
};
void CaptureStartState(const Race& race, RaceStartState& out);
// Whether every value could have come from a race: no index out of range, no value that is
// not finite or far outside any village, no flag but 0 or 1.
bool StartStateIsPossible(const RaceStartState& state);
// False, and the race untouched, when the state is not possible.
bool ApplyStartState(const RaceStartState& state, Race& race);
// The race's clock at the start: the reading the frames count from.
float StartStateTime(const RaceStartState& state);
