// The frames of a replay, coded compactly: a tag byte says what changed since the frame
// before (the clock's step, the controls' bits, the flags, the other players' vans), and runs
// of frames that repeat the one before take one byte. The recorder codes a race as it runs;
// the reader gives the frames back exactly as Race::Step got them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "race/race.h"
#include "replay/replay_file.h"

// What a recorder holds at first: 13 minutes of the busiest mouse driving (12.3 kB a minute),
// 23 of the autopilot, 39 on the keys, where three laps take about five. Between frames it
// grows whenever less than kReplayRecorderHeadroom is left, so that no frame ever finds it
// full; only when memory runs out is a race cut, and its replay says so.
constexpr size_t kReplayRecorderBytes = 160 * 1024;
// Far more than the frames of one game frame can take (eight network steps of the largest).
constexpr size_t kReplayRecorderHeadroom = 64 * 1024;

// The frames of a decoded replay, one FrameInputs at a time, exactly as Race::Step got them.
class ReplayFrameReader {
public:
    ReplayFrameReader() : ReplayFrameReader(nullptr, 0, 0) {}
    // format: the file's; version 1 has no other players' vans.
    ReplayFrameReader(const uint8_t* data, size_t size, float startNow,
                      uint16_t format = kReplayFormatVersion);
    // False at the end, or at a frame that does not decode (then failed() says so).
    bool Next(FrameInputs& out);
    bool failed() const { return failed_; }
    bool atEnd() const { return position_ == size_ && runLeft_ == 0; }

private:
    bool ReadVarint(uint32_t& out);
    // A frame that is not a run's, after its tag.
    bool ReadFrame(uint8_t tag, FrameInputs& out);
    bool ReadPlayers();
    // The clock a step on; false, failed, when it runs beyond any race.
    bool AdvanceClock();
    void Put(FrameInputs& out, float now, bool pausePressed) const;
    bool Fail();
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    uint32_t runLeft_ = 0;
    int64_t milliseconds_;
    int32_t deltaMs_ = 0;
    uint32_t steerBits_ = 0, throttleBits_ = 0;
    bool restart_ = false;
    bool failed_ = false;
    bool players_ = true;
    uint8_t playerVans_ = 0;
    uint32_t vanSteerBits_[kVehicleCount] = {}, vanThrottleBits_[kVehicleCount] = {};
};

// Records one race into a buffer of its own; each frame is coded as it comes, with no
// allocation. MakeRoom, between frames, grows the buffer before a frame could find it full;
// a race that fills it all the same (memory ran out) keeps its first part, marked cut.
class ReplayRecorder {
public:
    bool Open(size_t capacityBytes = kReplayRecorderBytes);
    // Between frames (this allocates): when less than the headroom is left, the buffer grows,
    // up to what a file may hold. False when it needed to and could not.
    bool MakeRoom();
    size_t capacity() const { return buffer_.size(); }
    // The race as it stands now; forgets everything recorded, a finished replay waiting too.
    void Begin(const ReplayHeader& header, const Race& race);
    // The same without allocating, inside a frame, keeping the replay recorded so far when it
    // has a frame: it waits in the buffer, ahead of the new one, for TakeFinished. While one
    // waits, the new one has the rest of the buffer, and a second call drops the one being
    // recorded: take the waiting one first.
    void BeginNext(const ReplayHeader& header, const Race& race);
    // One frame's inputs as Step got them, and the race after the step (its digest is the
    // replay's end should this be the last frame).
    void Record(const FrameInputs& inputs, const Race& after);
    // The replay up to the last recorded frame.
    void Finish(Replay& out);
    // The replay BeginNext ended, copied out (between frames: this allocates); the one being
    // recorded then has the whole buffer again. False when none waits.
    bool TakeFinished(Replay& out);
    bool finishedWaiting() const { return waiting_; }
    void Stop() { recording_ = false; }
    uint32_t frames() const { return frameCount_; }
    bool full() const { return full_; }
    bool recording() const { return recording_; }

private:
    void Put(uint8_t byte) { buffer_[used_++] = byte; }
    void PutVarint(uint32_t value);
    // The other players' byte: the vans they drive when those changed, and the vans whose
    // controls changed; 0 when nothing did.
    uint8_t PlayersByte(const FrameInputs& in, uint8_t playerVans) const;
    void PutPlayers(const FrameInputs& in, uint8_t players, uint8_t playerVans);
    void FlushRun();
    // Everything of the race being recorded but its frames, into out.
    void CopyHeadTo(Replay& out) const;
    void Start(const ReplayHeader& header, const Race& race);
    std::vector<uint8_t> buffer_;
    size_t start_ = 0; // where the frames being recorded begin: past a finished replay waiting
    size_t used_ = 0;
    Replay finished_; // the waiting replay's header, start and digests; its frames are the
                      // buffer's first start_ bytes
    bool waiting_ = false;
    Replay head_; // header, start and start digest; frames stay empty here
    uint32_t frameCount_ = 0;
    uint32_t run_ = 0;
    int64_t milliseconds_ = 0;
    int32_t deltaMs_ = 0;
    uint32_t steerBits_ = 0, throttleBits_ = 0;
    uint8_t playerVans_ = 0;
    uint32_t vanSteerBits_[kVehicleCount] = {}, vanThrottleBits_[kVehicleCount] = {};
    bool restart_ = false;
    bool full_ = false;
    bool growFailed_ = false; // tried once for this race: it is not tried again
    bool recording_ = false;
};
