#include "replay/frame_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "core/bytes.h"
#include "replay/float_words.h"

namespace {

// A frame's tag byte. A set top bit is a run: (low bits + 1) frames that repeat the frame
// before with the same clock step. Otherwise the low three bits are the clock step (0 the
// last one, 1 to 6 the real clock's usual 30 to 35 ms, 7 a zigzag varint follows) and the
// others say what changed and what follows, in this order.
constexpr uint8_t kTagRun = 0x80;
constexpr uint8_t kTagStepMask = 0x07;
constexpr uint8_t kTagStepVarint = 0x07;
constexpr int32_t kTagStepBase = 29;
constexpr uint8_t kTagSteer = 0x08;    // a varint: the steering's bits xor the last ones
constexpr uint8_t kTagThrottle = 0x10; // the same for the throttle
constexpr uint8_t kTagFlags = 0x20;    // a flags byte
// Version 2: the other players' byte follows the throttle. Its low bits are the vans they
// drive (1 to 3, as FrameInputs has them), its high bits the vans whose controls changed, and
// for each of those the steering's and the throttle's varints (xor the last ones) follow.
constexpr uint8_t kTagPlayers = 0x40;
constexpr uint8_t kFlagPause = 0x01;
constexpr uint8_t kFlagRestart = 0x02;  // held from this frame on
constexpr uint8_t kFlagRawClock = 0x04; // the reading's float bits follow: it is no count
constexpr uint8_t kFlagsKnown = 0x07;
constexpr uint32_t kLongestRun = 128;
// The most a frame can take: tag, flags, three varints, a raw reading and the players.
constexpr size_t kLargestFrame = 1 + 1 + 5 + 5 + 5 + 4 + 1 + 6 * 5;

// The game's clock in seconds from its millisecond count, exactly as core/clock.cpp makes it.
float SecondsOf(int64_t ms) {
    return static_cast<float>(static_cast<double>(ms) * 0.001);
}

// The millisecond count a clock reading came from, when it came from one.
bool MillisecondsOf(float now, int64_t& ms) {
    const double scaled = static_cast<double>(now) * 1000.0;
    if (!(scaled >= 0.0 && scaled < 1.0e12)) {
        return false;
    }
    ms = std::llround(scaled);
    return Bits(SecondsOf(ms)) == Bits(now);
}

// Where the frames' clock counts from: the start's reading, rounded when it is no count.
int64_t StartMilliseconds(float startNow) {
    const double scaled = static_cast<double>(startNow) * 1000.0;
    return scaled >= 0.0 && scaled < 1.0e12 ? std::llround(scaled) : 0;
}

uint32_t ZigZag(int32_t v) {
    return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}

int32_t UnZigZag(uint32_t v) {
    return static_cast<int32_t>((v >> 1) ^ (0u - (v & 1)));
}

} // namespace

ReplayFrameReader::ReplayFrameReader(const uint8_t* data, size_t size, float startNow,
                                     uint16_t format)
    : data_(data), size_(size), milliseconds_(StartMilliseconds(startNow)), players_(format >= 2) {}

bool ReplayFrameReader::ReadVarint(uint32_t& out) {
    out = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (position_ >= size_) {
            return false;
        }
        const uint8_t b = data_[position_++];
        if (shift == 28 && b > 0x0F) {
            return false; // more than 32 bits
        }
        out |= static_cast<uint32_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) {
            return true;
        }
    }
    return false;
}

bool ReplayFrameReader::Fail() {
    failed_ = true;
    return false;
}

bool ReplayFrameReader::AdvanceClock() {
    milliseconds_ += deltaMs_;
    return (milliseconds_ >= -(int64_t{1} << 50) && milliseconds_ <= (int64_t{1} << 50)) || Fail();
}

void ReplayFrameReader::Put(FrameInputs& out, float now, bool pausePressed) const {
    out.now = now;
    out.steer = FloatOf(steerBits_);
    out.throttle = FloatOf(throttleBits_);
    out.pausePressed = pausePressed;
    out.restartHeld = restart_;
    out.playerVans = playerVans_;
    for (int van = 0; van < kVehicleCount; ++van) {
        out.vanSteer[van] = FloatOf(vanSteerBits_[van]);
        out.vanThrottle[van] = FloatOf(vanThrottleBits_[van]);
    }
}

bool ReplayFrameReader::ReadPlayers() {
    if (position_ >= size_) {
        return false;
    }
    const uint8_t players = data_[position_++];
    // Van 0 is always a player's; a van that changed must be a player's.
    if ((players & 0x11) != 0 || ((players >> 4) & ~players) != 0) {
        return false;
    }
    playerVans_ = players & 0x0F;
    uint32_t v = 0;
    for (int van = 1; van < kVehicleCount; ++van) {
        if (!(players & (0x10 << van))) {
            continue;
        }
        if (!ReadVarint(v)) {
            return false;
        }
        vanSteerBits_[van] ^= v;
        if (!ReadVarint(v)) {
            return false;
        }
        vanThrottleBits_[van] ^= v;
        if (!std::isfinite(FloatOf(vanSteerBits_[van])) ||
            !std::isfinite(FloatOf(vanThrottleBits_[van]))) {
            return false;
        }
    }
    return true;
}

bool ReplayFrameReader::ReadFrame(uint8_t tag, FrameInputs& out) {
    if ((tag & kTagPlayers) && !players_) {
        return Fail();
    }
    uint32_t v = 0;
    bool ok = true;
    const uint8_t stepCode = tag & kTagStepMask;
    if (stepCode == kTagStepVarint) {
        ok = ReadVarint(v);
        deltaMs_ = UnZigZag(v);
    } else if (stepCode != 0) {
        deltaMs_ = kTagStepBase + stepCode;
    }
    uint8_t flags = restart_ ? kFlagRestart : 0;
    if (ok && (tag & kTagFlags)) {
        ok = position_ < size_;
        flags = ok ? data_[position_++] : 0;
        ok = ok && (flags & ~kFlagsKnown) == 0 && !((flags & kFlagRawClock) && stepCode);
    }
    float now = 0;
    if (ok && (flags & kFlagRawClock)) {
        ok = position_ + 4 <= size_;
        if (ok) {
            now = FloatOf(ReadLe32(data_ + position_));
            position_ += 4;
        }
    }
    if (ok && (tag & kTagSteer)) {
        ok = ReadVarint(v);
        steerBits_ ^= v;
    }
    if (ok && (tag & kTagThrottle)) {
        ok = ReadVarint(v);
        throttleBits_ ^= v;
    }
    if (!ok || ((tag & kTagPlayers) && !ReadPlayers())) {
        return Fail();
    }
    if (!(flags & kFlagRawClock)) {
        if (!AdvanceClock()) {
            return false;
        }
        now = SecondsOf(milliseconds_);
    }
    restart_ = (flags & kFlagRestart) != 0;
    Put(out, now, (flags & kFlagPause) != 0);
    return true;
}

bool ReplayFrameReader::Next(FrameInputs& out) {
    if (failed_) {
        return false;
    }
    if (runLeft_ == 0) {
        if (position_ >= size_) {
            return false;
        }
        const uint8_t tag = data_[position_++];
        if (!(tag & kTagRun)) {
            return ReadFrame(tag, out);
        }
        runLeft_ = (tag & 0x7F) + 1u;
    }
    // A frame of a run repeats the one before, a clock step later.
    --runLeft_;
    if (!AdvanceClock()) {
        return false;
    }
    Put(out, SecondsOf(milliseconds_), false);
    return true;
}

bool ReplayRecorder::Open(size_t capacityBytes) {
    if (buffer_.size() != capacityBytes) {
        buffer_.assign(capacityBytes, 0);
    }
    recording_ = false;
    waiting_ = false;
    start_ = used_ = 0;
    return !buffer_.empty();
}

bool ReplayRecorder::MakeRoom() {
    if (!recording_ || full_ || growFailed_ || buffer_.size() - used_ >= kReplayRecorderHeadroom) {
        return true;
    }
    // Room for all the frames a file may hold past a replay that waits, and no more.
    const size_t most = start_ + kReplayMaxBytes - kReplayHeaderBytes;
    const size_t size =
        std::min(most, std::max(buffer_.size() * 2, used_ + kReplayRecorderHeadroom));
    if (size <= buffer_.size()) {
        return true; // as large as a replay can be: the frame limit stops it
    }
    try {
        buffer_.resize(size);
    } catch (const std::exception&) {
        growFailed_ = true; // the frames stop at the end of the buffer, and the replay says so
        return false;
    }
    return true;
}

void ReplayRecorder::Begin(const ReplayHeader& header, const Race& race) {
    waiting_ = false;
    start_ = 0;
    Start(header, race);
}

void ReplayRecorder::BeginNext(const ReplayHeader& header, const Race& race) {
    if (recording_ && frameCount_ > 0 && !waiting_) {
        FlushRun();
        CopyHeadTo(finished_);
        start_ = used_;
        waiting_ = true;
    }
    Start(header, race);
}

bool ReplayRecorder::TakeFinished(Replay& out) {
    if (!waiting_) {
        return false;
    }
    out = finished_; // all but the frames, which it never holds
    out.frames.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    // The frames recorded since move down to the buffer's start.
    std::memmove(buffer_.data(), buffer_.data() + start_, used_ - start_);
    used_ -= start_;
    start_ = 0;
    waiting_ = false;
    return true;
}

void ReplayRecorder::Start(const ReplayHeader& header, const Race& race) {
    head_.header = header;
    head_.header.raceOptions = RaceOptionsOf(race);
    CaptureStartState(race, head_.start);
    head_.startDigest = RaceDigest(race);
    head_.endDigest = head_.startDigest;
    used_ = start_;
    frameCount_ = 0;
    run_ = 0;
    milliseconds_ = StartMilliseconds(race.frameTime);
    deltaMs_ = 0;
    steerBits_ = throttleBits_ = 0;
    playerVans_ = 0;
    for (int van = 0; van < kVehicleCount; ++van) {
        vanSteerBits_[van] = vanThrottleBits_[van] = 0;
    }
    restart_ = false;
    full_ = buffer_.empty();
    growFailed_ = false;
    recording_ = true;
}

void ReplayRecorder::PutVarint(uint32_t value) {
    while (value >= 0x80) {
        Put(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    Put(static_cast<uint8_t>(value));
}

void ReplayRecorder::FlushRun() {
    if (run_ > 0) {
        Put(static_cast<uint8_t>(kTagRun | (run_ - 1)));
        run_ = 0;
    }
}

uint8_t ReplayRecorder::PlayersByte(const FrameInputs& in, uint8_t playerVans) const {
    uint8_t players = playerVans != playerVans_ ? playerVans : 0;
    for (int van = 1; van < kVehicleCount; ++van) {
        if ((playerVans & (1u << van)) && (Bits(in.vanSteer[van]) != vanSteerBits_[van] ||
                                           Bits(in.vanThrottle[van]) != vanThrottleBits_[van])) {
            players = static_cast<uint8_t>(players | playerVans | (0x10 << van));
        }
    }
    return players;
}

void ReplayRecorder::PutPlayers(const FrameInputs& in, uint8_t players, uint8_t playerVans) {
    Put(static_cast<uint8_t>((players & 0xF0) | playerVans));
    for (int van = 1; van < kVehicleCount; ++van) {
        if (players & (0x10 << van)) {
            const uint32_t s = Bits(in.vanSteer[van]), t = Bits(in.vanThrottle[van]);
            PutVarint(s ^ vanSteerBits_[van]);
            PutVarint(t ^ vanThrottleBits_[van]);
            vanSteerBits_[van] = s;
            vanThrottleBits_[van] = t;
        }
    }
    playerVans_ = playerVans;
}

void ReplayRecorder::Record(const FrameInputs& in, const Race& after) {
    if (!recording_ || full_) {
        return;
    }
    // Room for the waiting run's tag and the largest frame, always, within what a file holds.
    if (used_ + 1 + kLargestFrame > buffer_.size() ||
        used_ - start_ + 1 + kLargestFrame > kReplayMaxBytes - kReplayHeaderBytes ||
        frameCount_ >= kReplayMaxFrames) {
        full_ = true;
        return;
    }
    int64_t ms = 0;
    const bool counted = MillisecondsOf(in.now, ms) && ms - milliseconds_ >= INT32_MIN / 2 &&
                         ms - milliseconds_ <= INT32_MAX / 2;
    const int32_t step = counted ? static_cast<int32_t>(ms - milliseconds_) : deltaMs_;
    const uint32_t steer = Bits(in.steer), throttle = Bits(in.throttle);
    ++frameCount_;
    head_.endDigest = RaceDigest(after);
    const uint8_t playerVans = in.playerVans & 0x0E;
    const uint8_t players = PlayersByte(in, playerVans);
    if (counted && step == deltaMs_ && steer == steerBits_ && throttle == throttleBits_ &&
        !in.pausePressed && in.restartHeld == restart_ && players == 0 &&
        playerVans == playerVans_) {
        milliseconds_ = ms;
        if (++run_ == kLongestRun) {
            FlushRun();
        }
        return;
    }
    FlushRun();
    uint8_t flags = 0;
    flags |= in.pausePressed ? kFlagPause : 0;
    flags |= in.restartHeld ? kFlagRestart : 0;
    flags |= counted ? 0 : kFlagRawClock;
    uint8_t tag = 0;
    if (counted && step != deltaMs_) {
        tag = step > kTagStepBase && step < kTagStepBase + kTagStepVarint
                  ? static_cast<uint8_t>(step - kTagStepBase)
                  : kTagStepVarint;
    }
    tag |= steer != steerBits_ ? kTagSteer : 0;
    tag |= throttle != throttleBits_ ? kTagThrottle : 0;
    tag |= in.pausePressed || in.restartHeld != restart_ || !counted ? kTagFlags : 0;
    tag |= players != 0 || playerVans != playerVans_ ? kTagPlayers : 0;
    Put(tag);
    if ((tag & kTagStepMask) == kTagStepVarint) {
        PutVarint(ZigZag(step));
    }
    if (counted) {
        deltaMs_ = step;
        milliseconds_ = ms;
    }
    if (tag & kTagFlags) {
        Put(flags);
    }
    if (flags & kFlagRawClock) {
        const uint32_t raw = Bits(in.now);
        for (int i = 0; i < 4; ++i) {
            Put(static_cast<uint8_t>(raw >> (8 * i)));
        }
    }
    if (tag & kTagSteer) {
        PutVarint(steer ^ steerBits_);
        steerBits_ = steer;
    }
    if (tag & kTagThrottle) {
        PutVarint(throttle ^ throttleBits_);
        throttleBits_ = throttle;
    }
    if (tag & kTagPlayers) {
        PutPlayers(in, players, playerVans);
    }
    restart_ = in.restartHeld;
}

void ReplayRecorder::CopyHeadTo(Replay& out) const {
    out.header = head_.header;
    out.start = head_.start;
    out.startDigest = head_.startDigest;
    out.endDigest = head_.endDigest;
    out.frameCount = frameCount_;
    out.cut = full_;
}

void ReplayRecorder::Finish(Replay& out) {
    FlushRun();
    CopyHeadTo(out);
    out.frames.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(start_),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
}
