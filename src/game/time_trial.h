// The time trial and the records: the player races alone against a ghost, the best race of
// this village replayed by a race of its own that follows the player's race clock; every race
// is watched for a lap or a race record, and one that falls is kept with its replay.
#pragma once

#include <cstdint>
#include <memory>

#include "core/image.h"
#include "race/race.h"
#include "replay/records.h"
#include "replay/replay.h"

// A replay run as a second race beside the player's, frame by frame as the player's race time
// reaches each of its frames. It collides with nothing: it is only ever drawn.
class GhostRace {
public:
    GhostRace();
    // Sets the race up as the replay's was, its footprints read by loadShapes. False, with no
    // ghost, when it cannot be.
    bool Load(const Replay& replay, const RgbImage& map, bool (*loadShapes)(Race&) = nullptr);
    void Clear() { loaded_ = false; }
    // Back to the replay's first frame, for a race that starts again.
    void Restart();
    // Runs every frame whose race time is not past raceSeconds (seconds since the race's
    // countdown began, pauses left out). Allocates nothing.
    void StepTo(float raceSeconds);

    bool loaded() const { return loaded_; }
    // Loaded and not run past its last frame.
    bool shown() const { return loaded_ && !ended_; }
    const Race& race() const { return *race_; } // once loaded
    uint32_t framesRun() const { return framesRun_; }

private:
    void ReadNext();
    Replay replay_;
    std::unique_ptr<Race> start_; // the race as the replay's first frame finds it
    std::unique_ptr<Race> race_;
    std::unique_ptr<FrameResult> frame_;
    ReplayFrameReader reader_{nullptr, 0, 0};
    FrameInputs pending_;
    float startNow_ = 0;
    uint32_t framesRun_ = 0;
    bool havePending_ = false;
    bool loaded_ = false;
    bool ended_ = false;
};

// The race time a ghost follows: the clock since the countdown began, pauses left out.
inline float RaceClockOf(const Race& race) {
    return race.frameTime - race.raceStartTime;
}

struct TrialState {
    uint8_t keepRecords = 0; // the player's folder is written (never in a harness)
    Records records;         // as the file had them, with this session's added
    RecordWatch watch;       // of the race being recorded
    GhostRace ghost;         // time trials only
    RgbImage map;            // the village, for a ghost that changes
    char recordsPath[kPathCapacity] = "";
};

struct Game;
// After the race's setup: reads the records and, in a time trial, loads the ghost.
void StartRecordsAndTrial(Game& game, const RgbImage* map);
// After each step: the records watch.
void WatchRaceForRecords(Game& game, int32_t stateBefore);
// After each step of a time trial: the ghost following the race.
void FollowRaceWithGhost(Game& game);
// With each finished replay: a record that fell is kept, with the replay that set it.
void KeepRecordsOf(Game& game, const Replay& replay);
// The ghost van, see-through, after the scene's solid parts.
void DrawGhost(Game& game);
