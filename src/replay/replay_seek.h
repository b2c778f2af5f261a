// A replay played on a race, back and forth. Keyframes of the race's moving state are taken
// as the playback first passes them, so that a jump back restores the nearest one behind the
// target and runs only the few frames after it. The store is made once, when it opens.
#pragma once

#include <cstdint>
#include <vector>

#include "replay/playback.h"

// One keyframe per this many frames: about three seconds at the game's frame rate.
constexpr uint32_t kReplayKeyframeInterval = 100;

class ReplaySeeker {
public:
    ReplaySeeker() = default;
    ReplaySeeker(const ReplaySeeker&) = delete;
    ReplaySeeker& operator=(const ReplaySeeker&) = delete;

    // Keeps its own copy of the replay and sets race (freshly constructed) up from it, at its
    // start. race must outlive the seeker's use. False when the start cannot be set, or is
    // not the recorded one (its digest disagrees).
    bool Open(const Replay& replay, const RgbImage& map, Race& race);
    // Frees the replay and the keyframes.
    void Close();
    // Runs the next frame into frame; false at the end.
    bool Step(FrameResult& frame);
    // The clock reading of the next frame; false at the end.
    bool NextTime(float& now) const;
    // Puts the race at the last frame whose clock is at or before now (the start when none
    // is). A jump back starts from the nearest keyframe behind; frame holds the last step's
    // result, or no events when none was run.
    void SeekTo(float now, FrameResult& frame);

    uint32_t frame() const { return frame_; } // frames run since the start
    uint32_t frames() const { return replay_.frameCount; }
    bool atEnd() const { return frame_ >= replay_.frameCount; }
    float startTime() const { return startTime_; }
    // At the end: whether the race reached the recorded end digest.
    bool asRecorded() const { return asRecorded_; }
    // What the watcher is told at the end (PlaybackVerdictLine), empty before it.
    const char* verdictLine() const;

private:
    struct Keyframe {
        float now = 0;
        RaceStartState state;
        DriverRescue rescue[kVehicleCount];
        uint8_t touching[sizeof(Race::touching)] = {};
        ReplayFrameReader reader;
    };
    void TakeKeyframe();

    Replay replay_;
    Race* race_ = nullptr;
    ReplayFrameReader reader_;
    std::vector<Keyframe> keyframes_; // keyframe k is at frame k * kReplayKeyframeInterval
    uint32_t keyframesTaken_ = 0;
    uint32_t frame_ = 0;
    float startTime_ = 0;
    bool asRecorded_ = false;
};
