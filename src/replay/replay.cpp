/*
 * Records a race as its start state and a packed stream of per-frame inputs, puts both in a file,
 * and plays them back by stepping the race again with those inputs. ReplayRecorder and
 * ReplayFrameReader are the two halves of one delta coding, so their memories of clock, steering,
 * throttle and vans must change in step, or later frames decode wrongly. Recording runs from Begin
 * or BeginNext through Record after a step, with MakeRoom growing the buffer that Record does not,
 * to Finish or TakeFinished. Playback rebuilds the race from the seed and the start state, and
 * compares digests at both ends. The last part numbers, saves and prunes replays in the player's
 * folder.
 */
#include "replay/replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>

#include "core/bytes.h"
#include "core/file.h"
#include "core/random.h"
#include "platform/system.h"
#include "replay/whole_file.h"

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kMagic[4] = {'T', 'R', 'V', 'R'};
// One bit for a contact flag, rounded up to whole bytes: 9 flags would take (9 + 7) / 8 = 2 bytes.
constexpr size_t kTouchingPackedBytes = (kReplayTouchingBytes + 7) / 8;
// The 48 bytes are the fixed fields: 4 of magic, 2 + 2 of versions, 8 of map digest, 4 x 4 for
// seed, options, frame count and frame bytes, and 8 + 8 for the two digests. EncodeReplayHead and
// DecodeReplay both depend on this sum.
constexpr size_t kHeaderBytes = 48 + kReplayStateWords * 4 + kTouchingPackedBytes;
// No village is this far across, no race this long: such a value came from no race.
constexpr float kLargestValue = 1.0e7f;

// A frame's tag byte. A set top bit is a run: (low bits + 1) frames that repeat the frame
// before with the same clock step. Otherwise the low three bits are the clock step (0 the
// last one, 1 to 6 the real clock's usual 30 to 35 ms, 7 a zigzag varint follows) and the
// others say what changed and what follows, in this order.
constexpr uint8_t kTagRun = 0x80;
constexpr uint8_t kTagStepMask = 0x07;
constexpr uint8_t kTagStepVarint = 0x07;
// A step code is the step less this base: code 1 is 30 ms and code 6 is 35 ms. Changing it changes
// the meaning of files already written.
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
// Goes only with step code 0, since a raw reading replaces the step; the reader refuses the two
// together.
constexpr uint8_t kFlagRawClock = 0x04; // the reading's float bits follow: it is no count
constexpr uint8_t kFlagsKnown = 0x07;
// The seven low bits of a run tag hold the length less one, so 0 to 127 stand for 1 to 128 frames.
constexpr uint32_t kLongestRun = 128;
// The most a frame can take: tag, flags, three varints, a raw reading and the players.
constexpr size_t kLargestFrame = 1 + 1 + 5 + 5 + 5 + 4 + 1 + 6 * 5;

// Controls and clock readings are compared and stored by bit pattern, so that 0.0 and -0.0 stay
// apart and a value comes back exactly as it was.
uint32_t Bits(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

float FloatOf(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// The game's clock in seconds from its millisecond count, exactly as core/clock.cpp makes it.
float SecondsOf(int64_t ms) {
    return static_cast<float>(static_cast<double>(ms) * 0.001);
}

// The millisecond count a clock reading came from, when it came from one.
bool MillisecondsOf(float now, int64_t& ms) {
    // Rounds to the nearest count and accepts it only if that count makes the same float again:
    // 0.033f gives 33 and passes, 0.0335f rounds to a whole count whose float differs and fails.
    // Such a reading is then stored raw.
    const double scaled = static_cast<double>(now) * 1000.0;
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // before llround sees it.
    if (!(scaled >= 0.0 && scaled < 1.0e12)) {
        return false;
    }
    ms = std::llround(scaled);
    return Bits(SecondsOf(ms)) == Bits(now);
}

// Where the frames' clock counts from: the start's reading, rounded when it is no count.
int64_t StartMilliseconds(float startNow) {
    const double scaled = static_cast<double>(startNow) * 1000.0;
    // A negative, NaN or huge reading counts from 0. Recorder and reader both take their origin
    // from here, so the steps add up to the same counts.
    return scaled >= 0.0 && scaled < 1.0e12 ? std::llround(scaled) : 0;
}

// Folds the sign into the lowest bit so that small steps either way give short varints: 0, -1, 1,
// -2 become 0, 1, 2, 3.
uint32_t ZigZag(int32_t v) {
    return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}

// The inverse of ZigZag: 3 gives 1 xor all ones, which is -2.
int32_t UnZigZag(uint32_t v) {
    return static_cast<int32_t>((v >> 1) ^ (0u - (v & 1)));
}

void AppendLe64(std::vector<uint8_t>& out, uint64_t v) {
    AppendLe32(out, static_cast<uint32_t>(v));
    AppendLe32(out, static_cast<uint32_t>(v >> 32));
}

uint64_t ReadLe64(const uint8_t* p) {
    return ReadLe32(p) | (static_cast<uint64_t>(ReadLe32(p + 4)) << 32);
}

// The start state's words, in the file's order.
struct StateWords {
    // The caller's array of kReplayStateWords words. The cursor n moves on by one word in both
    // directions; write true copies the race into the words, false the words into the race.
    uint32_t* w;
    int n = 0;
    void F(float& f, bool write) {
        if (write) {
            w[n] = Bits(f);
        } else {
            f = FloatOf(w[n]);
        }
        ++n;
    }
    void I(int32_t& i, bool write) {
        if (write) {
            w[n] = static_cast<uint32_t>(i);
        } else {
            i = static_cast<int32_t>(w[n]);
        }
        ++n;
    }
    void B(uint8_t& b, bool write) {
        if (write) {
            w[n] = b;
        } else {
            // Narrows to a byte, which loses nothing once StartStateIsPossible has held the word
            // to 0 or 1.
            b = static_cast<uint8_t>(w[n]);
        }
        ++n;
    }
    void V(Vec3& v, bool write) {
        F(v.x, write);
        F(v.y, write);
        F(v.z, write);
    }
};

// One walk over the moving state serves both directions, so that they cannot drift apart.
template <typename RaceRef> void WalkState(RaceRef& race, uint32_t* words, bool write) {
    // With write true the walk only reads the race, so a const one may be passed; with write false
    // the race given must be one that may be changed.
    Race& r = const_cast<Race&>(race);
    StateWords s{words};
    s.F(r.raceStartTime, write);
    // This must stay the second word: DecodeReplay and ReplayStartTime take the start's clock
    // reading from words[1].
    s.F(r.frameTime, write);
    s.F(r.frameDelta, write);
    s.F(r.raceTimer, write);
    s.F(r.finishTime, write);
    s.B(r.paused, write);
    // A van takes 37 words: 12 for its four vectors, 4 single floats, 16 of matrix, then target,
    // laps, checkpoint flag, steering and throttle. StartStateIsPossible finds its fields by these
    // positions, so a change of order here needs the same change there.
    for (int i = 0; i < kVehicleCount; ++i) {
        s.V(r.vehiclePosition[i], write);
        s.V(r.vehicleRotation[i], write);
        s.V(r.vehiclePreviousPosition[i], write);
        s.V(r.knockVelocity[i], write);
        s.F(r.knockSpin[i], write);
        s.F(r.vehicleSpeed[i], write);
        s.F(r.wheelRoll[i], write);
        s.F(r.wheelSteer[i], write);
        for (float& m : r.vehicleMatrix[i].m) {
            s.F(m, write);
        }
        s.I(r.targetWaypoint[i], write);
        s.I(r.lapCount[i], write);
        s.B(r.checkpointPending[i], write);
        s.F(r.steerInput[i], write);
        s.F(r.throttleInput[i], write);
    }
    s.I(r.raceState, write);
    s.I(r.winner, write);
}

// The values no race has, by word: the floats not finite or beyond any village, the flags
// not 0 or 1, the indices out of range.
bool StartStateIsPossible(const RaceStartState& state) {
    static_assert(kReplayStateWords == 6 + kVehicleCount * 37 + 2);
    auto finite = [](uint32_t w) {
        const float f = FloatOf(w);
        return std::isfinite(f) && std::fabs(f) <= kLargestValue;
    };
    const uint32_t* w = state.words;
    // Words 0 to 4 are the clock floats and word 5 is the paused flag, in the order WalkState puts
    // them.
    for (int i = 0; i < 5; ++i) {
        if (!finite(w[i])) {
            return false;
        }
    }
    if (w[5] > 1) {
        return false;
    }
    for (int v = 0; v < kVehicleCount; ++v) {
        const uint32_t* van = w + kReplayStateClockWords + v * kReplayStateVanWords;
        // The first 32 words of a van are floats: 16 of motion and wheels, then the 16 of its
        // matrix.
        for (int i = 0; i < 32; ++i) {
            if (!finite(van[i])) {
                return false;
            }
        }
        // Read as signed so that a word with its top bit set shows as negative and is refused, not
        // taken for a huge index.
        const int32_t target = static_cast<int32_t>(van[32]);
        const int32_t laps = static_cast<int32_t>(van[33]);
        if (target < 0 || target >= kWaypointCapacity || laps < 0 || laps > 1000000 ||
            van[34] > 1 || !finite(van[35]) || !finite(van[36])) {
            return false;
        }
    }
    // State and winner are the last two words, after the vans.
    const int32_t state_ = static_cast<int32_t>(w[kReplayStateWords - 2]);
    const int32_t winner = static_cast<int32_t>(w[kReplayStateWords - 1]);
    if (state_ < kRaceCountdown || state_ > kRaceFinished || winner < 0 ||
        winner >= kVehicleCount) {
        return false;
    }
    for (uint8_t t : state.touching) {
        if (t > 1) {
            return false;
        }
    }
    return true;
}

} // namespace

// The contact flags travel beside the words, as plain bytes; they are packed to bits only in the
// file.
void CaptureStartState(const Race& race, RaceStartState& out) {
    WalkState(race, out.words, true);
    static_assert(sizeof(race.touching) == kReplayTouchingBytes);
    std::memcpy(out.touching, race.touching, kReplayTouchingBytes);
}

// Checks the whole state before the first write, so a refused one leaves the race as it was.
bool ApplyStartState(const RaceStartState& state, Race& race) {
    if (!StartStateIsPossible(state)) {
        return false;
    }
    // The cast only fits the shared walk: with write false the words are read and not changed.
    WalkState(race, const_cast<uint32_t*>(state.words), false);
    std::memcpy(race.touching, state.touching, kReplayTouchingBytes);
    return true;
}

// --- frames -------------------------------------------------------------------------------

ReplayFrameReader::ReplayFrameReader(const uint8_t* data, size_t size, float startNow,
                                     uint16_t format)
    : data_(data), size_(size), milliseconds_(StartMilliseconds(startNow)), players_(format >= 2) {}

// Reads seven bits a byte, the lowest first, a set top bit meaning that more follow: AC 02 gives
// 0x2C + (2 << 7) = 300. Running out of bytes is a failure.
bool ReplayFrameReader::ReadVarint(uint32_t& out) {
    out = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (position_ >= size_) {
            return false;
        }
        const uint8_t b = data_[position_++];
        // The fifth byte has room for four bits only; this test also refuses a sixth byte, as the
        // continuation bit is above 0x0F.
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

// Fills in the other vans' controls on every frame, changed or not, so the caller may use one
// FrameInputs throughout.
void ReplayFrameReader::PutPlayers(FrameInputs& out) const {
    out.playerVans = playerVans_;
    for (int van = 0; van < kVehicleCount; ++van) {
        out.vanSteer[van] = FloatOf(vanSteerBits_[van]);
        out.vanThrottle[van] = FloatOf(vanThrottleBits_[van]);
    }
}

// False means either the end of the bytes or a bad frame; failed() tells which. A failure lasts:
// later calls stop at the first test.
bool ReplayFrameReader::Next(FrameInputs& out) {
    if (failed_) {
        return false;
    }
    if (runLeft_ == 0) {
        if (position_ >= size_) {
            return false;
        }
        const uint8_t tag = data_[position_++];
        if (tag & kTagRun) {
            // Only sets the count; the first frame of the run is then given out by the code below
            // the block. 0x80 is one frame, 0xFF is 128.
            runLeft_ = (tag & 0x7F) + 1u;
        } else {
            // Format 1 has no players byte, so this bit in such a file is damage and not something
            // to read.
            if ((tag & kTagPlayers) && !players_) {
                failed_ = true;
                return false;
            }
            uint32_t v = 0;
            bool ok = true;
            // Code 0 leaves deltaMs_ alone, which repeats the last step.
            const uint8_t stepCode = tag & kTagStepMask;
            if (stepCode == kTagStepVarint) {
                ok = ReadVarint(v);
                deltaMs_ = UnZigZag(v);
            } else if (stepCode != 0) {
                deltaMs_ = kTagStepBase + stepCode;
            }
            // Without a flags byte a held restart stays held, while the pause press, which belongs
            // to one frame, is off.
            uint8_t flags = restart_ ? kFlagRestart : 0;
            if (ok && (tag & kTagFlags)) {
                ok = position_ < size_;
                flags = ok ? data_[position_++] : 0;
                // Unknown flag bits fail the frame, since what would follow them cannot be known.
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
                // The varint holds the changed bits, so xor onto the last pattern gives the new
                // one.
                steerBits_ ^= v;
            }
            if (ok && (tag & kTagThrottle)) {
                ok = ReadVarint(v);
                throttleBits_ ^= v;
            }
            if (ok && (tag & kTagPlayers)) {
                ok = position_ < size_;
                // The low half says who drives, the high half whose controls follow. 0x22 is van 1
                // driving with new controls; 0x42 fails, because van 2 changed but only van 1
                // drives.
                const uint8_t players = ok ? data_[position_++] : 0;
                // Van 0 is always a player's; a van that changed must be a player's.
                ok = ok && (players & 0x11) == 0 && ((players >> 4) & ~players) == 0;
                playerVans_ = players & 0x0F;
                for (int van = 1; ok && van < kVehicleCount; ++van) {
                    if (players & (0x10 << van)) {
                        ok = ReadVarint(v);
                        vanSteerBits_[van] ^= v;
                        ok = ok && ReadVarint(v);
                        vanThrottleBits_[van] ^= v;
                        ok = ok && std::isfinite(FloatOf(vanSteerBits_[van])) &&
                             std::isfinite(FloatOf(vanThrottleBits_[van]));
                    }
                }
            }
            if (!ok) {
                failed_ = true;
                return false;
            }
            // A raw reading leaves the count and the step as they were, as Record does, so the
            // next counted frame steps from the last counted one.
            if (!(flags & kFlagRawClock)) {
                milliseconds_ += deltaMs_;
                // Within 2^50 either way a 32-bit step cannot overflow the sum, and the count is
                // still exact as a double. The run path below keeps the same bound.
                if (milliseconds_ < -(int64_t{1} << 50) || milliseconds_ > (int64_t{1} << 50)) {
                    failed_ = true;
                    return false;
                }
                now = SecondsOf(milliseconds_);
            }
            restart_ = (flags & kFlagRestart) != 0;
            out.now = now;
            out.steer = FloatOf(steerBits_);
            out.throttle = FloatOf(throttleBits_);
            out.pausePressed = (flags & kFlagPause) != 0;
            out.restartHeld = restart_;
            PutPlayers(out);
            return true;
        }
    }
    // A repeated frame takes just the last step; controls and restart stay, and no pause is given,
    // because Record does not put a frame with a pause press into a run.
    --runLeft_;
    milliseconds_ += deltaMs_;
    if (milliseconds_ < -(int64_t{1} << 50) || milliseconds_ > (int64_t{1} << 50)) {
        failed_ = true;
        return false;
    }
    out.now = SecondsOf(milliseconds_);
    out.steer = FloatOf(steerBits_);
    out.throttle = FloatOf(throttleBits_);
    out.pausePressed = false;
    out.restartHeld = restart_;
    PutPlayers(out);
    return true;
}

// Makes the recorder idle and forgets a replay that waits. A capacity of 0 returns false, and
// Start then marks the recording full at once.
bool ReplayRecorder::Open(size_t capacityBytes) {
    if (buffer_.size() != capacityBytes) {
        buffer_.assign(capacityBytes, 0);
    }
    recording_ = false;
    waiting_ = false;
    start_ = used_ = 0;
    return !buffer_.empty();
}

// Grows the buffer between frames, since Record itself stops when room runs out. False only when
// the allocation throws; having nothing to do counts as success.
bool ReplayRecorder::MakeRoom() {
    if (!recording_ || full_ || growFailed_ || buffer_.size() - used_ >= kReplayRecorderHeadroom) {
        return true;
    }
    // Room for all the frames a file may hold past a replay that waits, and no more.
    const size_t most = start_ + kReplayMaxBytes - kHeaderBytes;
    // Doubles, or makes the headroom if that is more, up to the cap. The cap counts from start_,
    // so a waiting replay takes nothing from the new one's limit.
    const size_t size =
        std::min(most, std::max(buffer_.size() * 2, used_ + kReplayRecorderHeadroom));
    if (size <= buffer_.size()) {
        return true; // as large as a replay can be: the frame limit stops it
    }
    try {
        buffer_.resize(size);
    } catch (const std::exception&) {
        // Also stops further attempts until Start clears it; resize leaves the bytes recorded so
        // far in place when it throws.
        growFailed_ = true; // the frames stop at the end of the buffer, and the replay says so
        return false;
    }
    return true;
}

// Codes the skill as 0 normal, 1 easy, 2 hard, and adds the time trial bit: an easy time trial is
// 1 | kRaceOptionTimeTrial. ApplyRaceOptions undoes it.
uint32_t RaceOptionsOf(const Race& race) {
    uint32_t options = 0;
    switch (race.driverSkill) {
    case DriverSkill::Easy:
        options = 1;
        break;
    case DriverSkill::Hard:
        options = 2;
        break;
    default:
        break;
    }
    return race.computerVansAbsent != 0 ? options | kRaceOptionTimeTrial : options;
}

bool ApplyRaceOptions(uint32_t options, Race& race) {
    // The order must match the codes of RaceOptionsOf, as the code is the index.
    const DriverSkill skills[] = {DriverSkill::Normal, DriverSkill::Easy, DriverSkill::Hard};
    const uint32_t skill = options & ~kRaceOptionTimeTrial;
    // Any other bit left in the word also lands here, and the race is not yet touched.
    if (skill > 2) {
        return false;
    }
    race.driverSkill = skills[skill];
    race.computerVansAbsent = (options & kRaceOptionTimeTrial) != 0 ? 1 : 0;
    return true;
}

// Drops a replay that waits, since the new frames start at the front of the buffer.
void ReplayRecorder::Begin(const ReplayHeader& header, const Race& race) {
    waiting_ = false;
    start_ = 0;
    Start(header, race);
}

// Keeps the race just recorded for TakeFinished while the next is recorded behind it in the same
// buffer. One replay can wait at a time: if one does, the current recording is overwritten from
// start_ and the waiting one stays.
void ReplayRecorder::BeginNext(const ReplayHeader& header, const Race& race) {
    if (recording_ && frameCount_ > 0 && !waiting_) {
        // The order matters: the run's tag must be in the buffer before used_ becomes the
        // boundary, and the head must be copied before Start fills it anew.
        FlushRun();
        CopyHeadTo(finished_);
        start_ = used_;
        waiting_ = true;
    }
    Start(header, race);
}

// Hands over the waiting replay and lets the current recording go on. It allocates for the frames,
// unlike Record.
bool ReplayRecorder::TakeFinished(Replay& out) {
    if (!waiting_) {
        return false;
    }
    out = finished_; // all but the frames, which it never holds
    out.frames.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    // The frames recorded since move down to the buffer's start.
    std::memmove(buffer_.data(), buffer_.data() + start_, used_ - start_);
    // With start_ at 1000 and used_ at 1300, the 300 newer bytes now lie at the front and used_
    // becomes 300. The move may overlap itself, hence memmove.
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
    // A replay of no frames ends where it starts.
    head_.endDigest = head_.startDigest;
    // Drops the bytes of an earlier recording from start_ on, but keeps those of a waiting replay
    // in front.
    used_ = start_;
    frameCount_ = 0;
    run_ = 0;
    // The same reading that goes into words[1], from which the reader gets its origin.
    milliseconds_ = StartMilliseconds(race.frameTime);
    deltaMs_ = 0;
    // The first frames are coded against zero bits, so a control that is not zero is written in
    // full the first time.
    steerBits_ = throttleBits_ = 0;
    playerVans_ = 0;
    for (int van = 0; van < kVehicleCount; ++van) {
        vanSteerBits_[van] = vanThrottleBits_[van] = 0;
    }
    restart_ = false;
    // With no buffer, Record does nothing and the replay comes out marked as cut.
    full_ = buffer_.empty();
    growFailed_ = false;
    recording_ = true;
}

// Seven bits a byte, lowest first: 300 goes out as AC 02. ReadVarint takes it back.
void ReplayRecorder::PutVarint(uint32_t value) {
    while (value >= 0x80) {
        Put(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    Put(static_cast<uint8_t>(value));
}

// Writes the waiting repeats as one tag. Needed before any other tag and before the bytes are
// copied out, or those frames would be counted but missing.
void ReplayRecorder::FlushRun() {
    if (run_ > 0) {
        Put(static_cast<uint8_t>(kTagRun | (run_ - 1)));
        run_ = 0;
    }
}

// Takes the inputs of a step and the race after it. A frame is either added to the waiting run,
// which writes nothing yet, or written with just what changed.
void ReplayRecorder::Record(const FrameInputs& in, const Race& after) {
    if (!recording_ || full_) {
        return;
    }
    // Room for the waiting run's tag and the largest frame, always, within what a file holds.
    if (used_ + 1 + kLargestFrame > buffer_.size() ||
        used_ - start_ + 1 + kLargestFrame > kReplayMaxBytes - kHeaderBytes ||
        frameCount_ >= kReplayMaxFrames) {
        // From here the recording stands still: the frame count and end digest remain those of the
        // last frame kept, so the part recorded still plays back and agrees.
        full_ = true;
        return;
    }
    int64_t ms = 0;
    // Counted means the reading is a whole number of milliseconds and its step fits well inside 32
    // bits. Otherwise step repeats deltaMs_ below, so that no step code is written beside the raw
    // reading.
    const bool counted = MillisecondsOf(in.now, ms) && ms - milliseconds_ >= INT32_MIN / 2 &&
                         ms - milliseconds_ <= INT32_MAX / 2;
    const int32_t step = counted ? static_cast<int32_t>(ms - milliseconds_) : deltaMs_;
    const uint32_t steer = Bits(in.steer), throttle = Bits(in.throttle);
    ++frameCount_;
    head_.endDigest = RaceDigest(after);
    // Keeps the bits of vans 1 to 3; van 0's controls are steer and throttle.
    const uint8_t playerVans = in.playerVans & 0x0E;
    // When the last extra player leaves, playerVans is 0 and so is this byte. That is why the
    // tests below compare playerVans with playerVans_ as well.
    uint8_t players = playerVans != playerVans_ ? playerVans : 0;
    // A van nobody drives is not compared: its old bits stay on both sides and serve as the base
    // if it is driven again.
    for (int van = 1; van < kVehicleCount; ++van) {
        if ((playerVans & (1u << van)) && (Bits(in.vanSteer[van]) != vanSteerBits_[van] ||
                                           Bits(in.vanThrottle[van]) != vanThrottleBits_[van])) {
            players = static_cast<uint8_t>(players | playerVans | (0x10 << van));
        }
    }
    // Everything a run tag implies must hold: the same step, controls, restart and players, and no
    // pause press.
    if (counted && step == deltaMs_ && steer == steerBits_ && throttle == throttleBits_ &&
        !in.pausePressed && in.restartHeld == restart_ && players == 0 &&
        playerVans == playerVans_) {
        milliseconds_ = ms;
        // 128 is the most one tag can say, so a longer stretch becomes several runs.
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
        // Steps of 30 to 35 ms fit in the tag, 33 ms as code 4. Others, such as 29 or 36, take
        // code 7 and a varint; 36 is written as 72.
        tag = step > kTagStepBase && step < kTagStepBase + kTagStepVarint
                  ? static_cast<uint8_t>(step - kTagStepBase)
                  : kTagStepVarint;
    }
    tag |= steer != steerBits_ ? kTagSteer : 0;
    tag |= throttle != throttleBits_ ? kTagThrottle : 0;
    // The restart bit goes into each flags byte that is written, not only when it changes, because
    // the reader takes the held state from that byte.
    tag |= in.pausePressed || in.restartHeld != restart_ || !counted ? kTagFlags : 0;
    tag |= players != 0 || playerVans != playerVans_ ? kTagPlayers : 0;
    // The fields follow in the order the reader takes them: step, flags, raw reading, steering,
    // throttle, players.
    Put(tag);
    if ((tag & kTagStepMask) == kTagStepVarint) {
        PutVarint(ZigZag(step));
    }
    // After a raw reading the count and step stay at the last counted frame, as in the reader.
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
        // Close values share their sign, exponent and top bits, so the xor is small: from
        // 0x3F000000 to 0x3F000001 it is 1, a single byte, where a first 0x3F000000 takes five.
        PutVarint(steer ^ steerBits_);
        steerBits_ = steer;
    }
    if (tag & kTagThrottle) {
        PutVarint(throttle ^ throttleBits_);
        throttleBits_ = throttle;
    }
    if (tag & kTagPlayers) {
        // The low half is the whole set of driving vans, not the change, so the reader simply
        // replaces its own.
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
    restart_ = in.restartHeld;
}

// Everything but the frames, so BeginNext can call it without copying the buffer. A recording that
// ran out of room is marked as cut.
void ReplayRecorder::CopyHeadTo(Replay& out) const {
    out.header = head_.header;
    out.start = head_.start;
    out.startDigest = head_.startDigest;
    out.endDigest = head_.endDigest;
    out.frameCount = frameCount_;
    out.cut = full_;
}

// Copies out the current recording and leaves it open: frames may still follow, a repeat then
// starting a new run. A waiting replay is not touched; TakeFinished gets that one.
void ReplayRecorder::Finish(Replay& out) {
    FlushRun();
    CopyHeadTo(out);
    out.frames.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(start_),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
}

// --- the file -----------------------------------------------------------------------------

namespace {

// Everything of the file before the frames.
std::vector<uint8_t> EncodeReplayHead(const Replay& r, size_t reserve) {
    std::vector<uint8_t> out;
    // The caller's reserve leaves room for the frames it appends, so that they cause no second
    // allocation.
    out.reserve(kHeaderBytes + reserve);
    for (uint8_t b : kMagic) {
        out.push_back(b);
    }
    AppendLe16(out, r.header.formatVersion);
    AppendLe16(out, r.header.simulationVersion);
    AppendLe64(out, r.header.mapDigest);
    AppendLe32(out, r.header.seed);
    // The cut mark shares the options word; DecodeReplay takes it out again before the options are
    // checked.
    AppendLe32(out, r.header.raceOptions | (r.cut ? kReplayCutShort : 0));
    AppendLe32(out, r.frameCount);
    AppendLe32(out, static_cast<uint32_t>(r.frames.size()));
    AppendLe64(out, r.startDigest);
    AppendLe64(out, r.endDigest);
    for (uint32_t w : r.start.words) {
        AppendLe32(out, w);
    }
    for (size_t i = 0; i < kTouchingPackedBytes; ++i) {
        // The first flag goes to the lowest bit: flags 0 and 3 set give 0x09. Bits past the last
        // flag stay 0, which DecodeReplay checks.
        uint8_t packed = 0;
        for (size_t b = 0; b < 8 && i * 8 + b < kReplayTouchingBytes; ++b) {
            packed |= static_cast<uint8_t>((r.start.touching[i * 8 + b] & 1) << b);
        }
        out.push_back(packed);
    }
    return out;
}

} // namespace

std::vector<uint8_t> EncodeReplay(const Replay& r) {
    std::vector<uint8_t> out = EncodeReplayHead(r, r.frames.size());
    out.insert(out.end(), r.frames.begin(), r.frames.end());
    return out;
}

// Gives the same bytes as EncodeReplay without a second copy of the frames in memory.
bool WriteReplay(std::FILE* file, const Replay& replay) {
    const std::vector<uint8_t> head = EncodeReplayHead(replay, 0);
    const size_t frames = replay.frames.size();
    // With no frames the second write is skipped, as an empty vector's data may be null.
    return std::fwrite(head.data(), 1, head.size(), file) == head.size() &&
           (frames == 0 || std::fwrite(replay.frames.data(), 1, frames, file) == frames);
}

// Checks from the front, so that why names the earliest thing wrong. Up to the header's full
// length a failure leaves out as it was; after that out may be partly filled, and counts only when
// the result is Ok.
ReplayReadResult DecodeReplay(const uint8_t* data, size_t size, Replay& out, std::string& why) {
    char line[160];
    if (size == 0) {
        why = "an empty file";
        return ReplayReadResult::Empty;
    }
    // Compares as many bytes as there are, so a file of just "TR" is called cut short and not a
    // stranger.
    if (std::memcmp(data, kMagic, std::min<size_t>(size, 4)) != 0) {
        why = "not a replay: it does not begin as one";
        return ReplayReadResult::NotAReplay;
    }
    if (size < 8) {
        why = "cut short: it ends inside its header";
        return ReplayReadResult::Cut;
    }
    const uint16_t format = ReadLe16(data + 4);
    // Looked at before the header's length, because a newer format may have another header and
    // should be reported as newer.
    if (format > kReplayFormatVersion) {
        std::snprintf(line, sizeof line,
                      "written by a newer game: replay format %u, this game reads up to %u", format,
                      kReplayFormatVersion);
        why = line;
        return ReplayReadResult::FutureFormat;
    }
    if (format == 0) {
        why = "damaged: replay format 0";
        return ReplayReadResult::Damaged;
    }
    if (size < kHeaderBytes) {
        why = "cut short: it ends inside its header";
        return ReplayReadResult::Cut;
    }
    out = Replay{};
    out.header.formatVersion = format;
    out.header.simulationVersion = ReadLe16(data + 6);
    out.header.mapDigest = ReadLe64(data + 8);
    out.header.seed = ReadLe32(data + 16);
    out.header.raceOptions = ReadLe32(data + 20) & ~kReplayCutShort;
    out.cut = (ReadLe32(data + 20) & kReplayCutShort) != 0;
    out.frameCount = ReadLe32(data + 24);
    const uint32_t frameBytes = ReadLe32(data + 28);
    out.startDigest = ReadLe64(data + 32);
    out.endDigest = ReadLe64(data + 40);
    // Bounds both claims before any space is made for the frames.
    if (out.frameCount > kReplayMaxFrames || frameBytes > kReplayMaxBytes - kHeaderBytes) {
        why = "damaged: it claims more frames than any race has";
        return ReplayReadResult::Damaged;
    }
    if (size < kHeaderBytes + frameBytes) {
        std::snprintf(line, sizeof line, "cut short: %zu of its %zu bytes", size,
                      kHeaderBytes + frameBytes);
        why = line;
        return ReplayReadResult::Cut;
    }
    if (size > kHeaderBytes + frameBytes) {
        why = "damaged: bytes follow its last frame";
        return ReplayReadResult::Damaged;
    }
    // With the time trial bit out, what remains must be one of the three skill codes, as
    // ApplyRaceOptions demands.
    if ((out.header.raceOptions & ~kRaceOptionTimeTrial) > 2) {
        why = "damaged: race options this game does not have";
        return ReplayReadResult::Damaged;
    }
    const uint8_t* p = data + 48;
    for (uint32_t& w : out.start.words) {
        w = ReadLe32(p);
        p += 4;
    }
    for (size_t i = 0; i < kReplayTouchingBytes; ++i) {
        out.start.touching[i] = (p[i / 8] >> (i % 8)) & 1;
    }
    // The spare bits of the last byte must be 0: 9 flags in 2 bytes would leave 7, and shifting by
    // 1 brings those 7 down to be tested.
    const size_t padBits = kTouchingPackedBytes * 8 - kReplayTouchingBytes;
    if (padBits > 0 && (p[kTouchingPackedBytes - 1] >> (8 - padBits)) != 0) {
        why = "damaged: its start has contacts no race has";
        return ReplayReadResult::Damaged;
    }
    if (!StartStateIsPossible(out.start)) {
        why = "damaged: its start has values no race has";
        return ReplayReadResult::Damaged;
    }
    out.frames.assign(data + kHeaderBytes, data + kHeaderBytes + frameBytes);
    ReplayFrameReader reader(out.frames.data(), out.frames.size(), FloatOf(out.start.words[1]),
                             format);
    FrameInputs in;
    uint32_t n = 0;
    // Decodes the whole stream once without running a race. The <= lets one frame too many
    // through, so that a stream of 4 under a claim of 3 ends with n at 4 and is refused.
    while (n <= out.frameCount && reader.Next(in)) {
        ++n;
    }
    if (reader.failed() || n != out.frameCount || !reader.atEnd()) {
        std::snprintf(line, sizeof line, "damaged: frame %u of %u does not decode", n + 1,
                      out.frameCount);
        why = line;
        return ReplayReadResult::Damaged;
    }
    return ReplayReadResult::Ok;
}

// A file over kReplayMaxBytes is refused by that limit; for one that is read, DecodeReplay gives
// both the result and why.
ReplayReadResult ReadReplayFile(const char* path, Replay& out, std::string& why) {
    static constexpr FileReadFailures<ReplayReadResult> kFailures = {
        {ReplayReadResult::TooLarge, "not a replay: longer than any replay"},
        ReplayReadResult::Cut,
        {ReplayReadResult::CannotOpen, "cannot be opened"},
        ReplayReadResult::CannotOpen};
    return DecodeWholeFile(
        path, kReplayMaxBytes, kFailures, why,
        [&](const uint8_t* data, size_t size) { return DecodeReplay(data, size, out, why); });
}

// --- running one --------------------------------------------------------------------------

float ReplayStartTime(const Replay& replay) {
    // The race's frameTime as captured, the second word of WalkState.
    return FloatOf(replay.start.words[1]);
}

bool SetUpReplayRace(const Replay& replay, const RgbImage& map, Race& race) {
    // The game's own setup order, so that the seed draws the same numbers.
    SeedRandom(replay.header.seed);
    race.DrawDriverRanges();
    race.BuildTrackFromImage(&map);
    if (!ApplyRaceOptions(replay.header.raceOptions, race)) {
        return false;
    }
    race.Reset(ReplayStartTime(replay));
    // Comes last, so that the recorded state replaces what Reset has set. A false here or above
    // leaves the race partly set up and not fit to be stepped.
    return ApplyStartState(replay.start, race);
}

// The strict setup: a start digest that disagrees is a failure, where RunReplay only notes it and
// plays on.
bool SetUpRecordedRace(const Replay& replay, const RgbImage& map, bool (*loadShapes)(Race&),
                       Race& race, std::string& why) {
    if (loadShapes != nullptr) {
        loadShapes(race);
    }
    if (!SetUpReplayRace(replay, map, race)) {
        why = "damaged: its start cannot be set";
        return false;
    }
    // Compared before the first step, while a difference can still be told from one that arises
    // during the race.
    if (RaceDigest(race) != replay.startDigest) {
        why = "the race at its start is not the recorded one (its start digest disagrees: "
              "another village, other media or another build of the race)";
        return false;
    }
    return true;
}

// Plays the replay in a race of its own and gives only the verdict. Both a stream that ends early
// and a different end digest count as not as recorded.
bool RacesAsRecorded(const Replay& replay, const RgbImage& map, bool (*loadShapes)(Race&),
                     std::string& why) {
    const auto race = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    if (!SetUpRecordedRace(replay, map, loadShapes, *race, why)) {
        return false;
    }
    ReplayFrameReader reader(replay.frames.data(), replay.frames.size(), ReplayStartTime(replay),
                             replay.header.formatVersion);
    FrameInputs in;
    uint32_t frames = 0;
    while (frames < replay.frameCount && reader.Next(in)) {
        race->Step(in, *frame);
        ++frames;
    }
    if (frames != replay.frameCount || RaceDigest(*race) != replay.endDigest) {
        why = "the race does not end as recorded (its end digest disagrees)";
        return false;
    }
    return true;
}

const char* PlaybackVerdictLine(bool asRecorded) {
    return asRecorded ? "Played back as recorded"
                      : "NOT the recorded race: it played back otherwise";
}

// Plays to the end even when the digests disagree and reports it in out; false only when the race
// cannot be set up.
bool RunReplay(const Replay& replay, const RgbImage& map, Race& race, FrameResult& frame,
               ReplayOutcome& out) {
    out = ReplayOutcome{};
    out.cut = replay.cut;
    if (!SetUpReplayRace(replay, map, race)) {
        return false;
    }
    const float startNow = ReplayStartTime(replay);
    out.startAgrees = RaceDigest(race) == replay.startDigest;
    // A recording may begin in the pause after a finish, when the win is already past and its
    // event is not in the frames.
    if (race.raceState == kRaceFinished) {
        out.winner = race.winner;
        out.finishTime = race.finishTime;
    }
    ReplayFrameReader reader(replay.frames.data(), replay.frames.size(), startNow,
                             replay.header.formatVersion);
    FrameInputs in;
    while (out.frames < replay.frameCount && reader.Next(in)) {
        race.Step(in, frame);
        ++out.frames;
        // Gathers the vans driven by other players at any time: 0x02 in one frame and 0x04 in
        // another give 0x06.
        out.playerVans = static_cast<uint8_t>(out.playerVans | in.playerVans);
        // The last event stands: a restart clears the winner, and a later win sets it again.
        for (int n = 0; n < frame.eventCount; ++n) {
            if (frame.events[n].kind == RaceEventKind::Won) {
                out.winner = frame.events[n].van;
                out.finishTime = frame.events[n].seconds;
            } else if (frame.events[n].kind == RaceEventKind::Restarted) {
                out.winner = -1;
            }
        }
    }
    out.seconds = race.frameTime - startNow;
    out.digest = RaceDigest(race);
    out.endAgrees = out.digest == replay.endDigest;
    return true;
}

// --- the player's folder ------------------------------------------------------------------

namespace {

fs::path PathOf(const char* utf8) {
    // Through char8_t the path is taken as UTF-8 on every platform; a plain char string would be
    // read in the local code page on Windows.
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8)));
}

std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// The number of a file named replay-NNNNNN.trr, or -1.
long ReplayNumber(const std::string& name) {
    // The length 17 is 7 for "replay-", 6 digits and 4 of extension. replay-000012.trr gives 12;
    // the best-lap and best-race files give -1 and so stay out of the pruning.
    unsigned long n = 0;
    char tail[8] = {};
    if (name.size() != 17 || name.compare(0, 7, "replay-") != 0 ||
        std::sscanf(name.c_str() + 7, "%6lu%4s", &n, tail) != 2 ||
        std::strcmp(tail, kReplayExtension) != 0) {
        return -1;
    }
    return static_cast<long>(n);
}

bool PlayerDataSubfolder(const GameFolders& folders, const char* name, char* out) {
    out[0] = '\0';
    // A portable copy keeps its folders inside the media folder, the installed game under the
    // user's data folder. With no media folder known the answer is false.
    if (!folders.installed) {
        return folders.media[0] && JoinPath(out, folders.media, name);
    }
    char data[kPathCapacity], game[kPathCapacity];
    return plat::UserDataFolder(data, sizeof(data)) && JoinPath(game, data, "trolvan-races") &&
           JoinPath(out, game, name);
}

} // namespace

bool PlayerReplaysFolder(const GameFolders& folders, char* out) {
    return PlayerDataSubfolder(folders, "replays", out);
}

bool PlayerVillagesFolderOf(const GameFolders& folders, char* out) {
    return PlayerDataSubfolder(folders, "villages", out);
}

namespace {

// The saving shared by both functions below: write gets the open file and says whether everything
// went in. Returns the path of the new replay, or an empty string with why set.
template <typename Write>
std::string SaveInFolder(const char* folder, Write write, std::string& why) {
    if (!folder || !folder[0] || !CreateFolders(folder)) {
        why = "the replays folder cannot be made";
        return "";
    }
    std::vector<long> numbers;
    std::error_code error;
    fs::directory_iterator it(PathOf(folder), fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const long n = ReplayNumber(Utf8Of(it->path().filename()));
        if (n >= 0) {
            numbers.push_back(n);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    // One past the highest number, not the first gap, so that higher numbers are later saves and
    // the pruning can go by number.
    const long next = numbers.empty() ? 1 : numbers.back() + 1;
    char name[32], path[kPathCapacity], temporary[kPathCapacity];
    std::snprintf(name, sizeof name, "replay-%06ld%s", next, kReplayExtension);
    // The temporary file lies in the same folder, so the rename stays on one file system, and its
    // name is none that ReplayNumber accepts.
    if (!JoinPath(path, folder, name) || !JoinPath(temporary, folder, ".replay.new")) {
        why = "the replays folder's path is too long";
        return "";
    }
    std::FILE* file = plat::OpenFile(temporary, "wb");
    if (!file) {
        why = "the replay cannot be written";
        return "";
    }
    // The outcome of the writing is passed on with the file, so a short write does not become a
    // numbered replay.
    if (!CommitTemporaryFile(file, write(file), temporary, path)) {
        why = "the replay could not be written whole";
        return "";
    }
    // Pruning comes after the new file stands, so a save that fails costs no older replay.
    numbers.push_back(next);
    std::sort(numbers.begin(), numbers.end());
    // Added on the left because the sizes are unsigned: with 3 files and a limit of 5, 3 - 5 would
    // wrap, while 0 + 5 < 3 is simply false. The lowest numbers go first.
    for (size_t i = 0; i + kReplaysKept < numbers.size(); ++i) {
        char old[32], oldPath[kPathCapacity];
        std::snprintf(old, sizeof old, "replay-%06ld%s", numbers[i], kReplayExtension);
        if (JoinPath(oldPath, folder, old)) {
            plat::RemoveFile(oldPath);
        }
    }
    return path;
}

} // namespace

// For a replay already encoded, as EncodeReplay returns it; the bytes are written without being
// checked.
std::string SaveReplayBytesInFolder(const char* folder, const std::vector<uint8_t>& bytes,
                                    std::string& why) {
    return SaveInFolder(
        folder,
        [&](std::FILE* file) {
            return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        },
        why);
}

std::string SaveReplayInFolder(const char* folder, const Replay& replay, std::string& why) {
    return SaveInFolder(
        folder, [&](std::FILE* file) { return WriteReplay(file, replay); }, why);
}
