/*
 * Plays a replay on a race the caller owns and moves it to a chosen moment. The race, the frame
 * count and the frame reader advance together, so a jump back has to restore all three from a
 * keyframe before frames are run again. Open has to succeed first; without a race, stepping and
 * seeking do nothing.
 */
#include "replay/replay_seek.h"

#include <algorithm>

bool ReplaySeeker::Open(const Replay& replay, const RgbImage& map, Race& race) {
    replay_ = replay;
    race_ = &race;
    frame_ = 0;
    keyframesTaken_ = 0;
    // One slot for the start and one per full interval: 250 frames give 250 / 100 + 1 = 3, for
    // frames 0, 100 and 200.
    keyframes_.assign(replay_.frameCount / kReplayKeyframeInterval + 1, Keyframe{});
    asRecorded_ = false;
    // A start that is not the recorded one would play another race as if it were this one.
    if (!SetUpReplayRace(replay_, map, race) || RaceDigest(race) != replay_.startDigest) {
        race_ = nullptr;
        return false;
    }
    startTime_ = ReplayStartTime(replay_);
    reader_ = ReplayFrameReader(replay_.frames.data(), replay_.frames.size(), startTime_,
                                replay_.header.formatVersion);
    TakeKeyframe();
    // A replay without frames is at its end already, and Step will not run to set this.
    asRecorded_ = replay_.frameCount == 0 && RaceDigest(race) == replay_.endDigest;
    return true;
}

void ReplaySeeker::Close() {
    replay_ = Replay{};
    std::vector<Keyframe>().swap(keyframes_);
    race_ = nullptr;
    reader_ = ReplayFrameReader();
    frame_ = keyframesTaken_ = 0;
    asRecorded_ = false;
}

const char* ReplaySeeker::verdictLine() const {
    if (race_ == nullptr || !atEnd()) {
        return "";
    }
    return PlaybackVerdictLine(asRecorded_);
}

void ReplaySeeker::TakeKeyframe() {
    if (frame_ % kReplayKeyframeInterval != 0) {
        return;
    }
    const uint32_t k = frame_ / kReplayKeyframeInterval;
    // Only the next keyframe due is stored; frames run again after a jump back find theirs already
    // taken.
    if (k != keyframesTaken_ || k >= keyframes_.size()) {
        return;
    }
    Keyframe& key = keyframes_[k];
    key.now = race_->frameTime;
    CaptureStartState(*race_, key.state);
    std::copy(race_->rescue, race_->rescue + kVehicleCount, key.rescue);
    std::copy(race_->touching, race_->touching + sizeof race_->touching, key.touching);
    key.reader = reader_;
    ++keyframesTaken_;
}

bool ReplaySeeker::NextTime(float& now) const {
    if (race_ == nullptr || atEnd()) {
        return false;
    }
    // Reading from a copy leaves reader_ where it is, so Step still gets this frame.
    ReplayFrameReader ahead = reader_;
    FrameInputs in;
    if (!ahead.Next(in)) {
        return false;
    }
    now = in.now;
    return true;
}

bool ReplaySeeker::Step(FrameResult& frame) {
    FrameInputs in;
    if (race_ == nullptr || atEnd() || !reader_.Next(in)) {
        return false;
    }
    race_->Step(in, frame);
    ++frame_;
    TakeKeyframe();
    if (atEnd()) {
        asRecorded_ = RaceDigest(*race_) == replay_.endDigest;
    }
    return true;
}

void ReplaySeeker::SeekTo(float now, FrameResult& frame) {
    if (race_ == nullptr) {
        return;
    }
    if (now < race_->frameTime) {
        // The keyframes were taken in order, so the ones taken lie behind the race.
        uint32_t k = keyframesTaken_ - 1;
        // Keyframe 0 is the fallback when now lies before the start.
        while (k > 0 && keyframes_[k].now > now) {
            --k;
        }
        const Keyframe& key = keyframes_[k];
        if (ApplyStartState(key.state, *race_)) {
            // A start state holds neither the drivers' rescues nor the last frame's contacts,
            // which they read: at a start none is under way and the countdown renews them.
            std::copy(key.rescue, key.rescue + kVehicleCount, race_->rescue);
            std::copy(key.touching, key.touching + sizeof key.touching, race_->touching);
            reader_ = key.reader;
            frame_ = k * kReplayKeyframeInterval;
        }
        // If no frame follows the jump, the caller must not be left with the events of an earlier
        // step.
        frame.eventCount = 0;
        frame.stepped = false;
        frame.engineNote = EngineNote::Unchanged;
    }
    float next = 0;
    // The clock is looked at before the step, so the first frame later than now stays unread. A
    // jump forward simply runs the frames between.
    while (NextTime(next) && next <= now && Step(frame)) {
    }
}
