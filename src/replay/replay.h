// Replay files: a race kept as its start and each frame's inputs, so that it runs again bit for
// bit on any build. The header names the format, the simulation, the village (a digest of its
// map's pixels), the seed of the setup's random draws and the race's options; a block of the
// race's moving state at the start follows (a race that began after a restart carries what the
// restart left), then the frames, coded compactly, and the race digests at the first and the
// last frame so that a reader can tell whether it reached the same race.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/image.h"
#include "core/media.h"
#include "race/race.h"

// 2: a frame may carry the vans other players drive and their controls (network races).
constexpr uint16_t kReplayFormatVersion = 2;
// A file is never longer than this: four hours of four players pulling their mice about take
// about 13 MB. The recorder stops taking frames before it would be longer.
constexpr size_t kReplayMaxBytes = 16 * 1024 * 1024;
// Four hours at the game's fastest frame rate.
constexpr uint32_t kReplayMaxFrames = 4u * 3600u * 1000u / 30u;
// What a recorder holds at first: 13 minutes of the busiest mouse driving (12.3 kB a minute),
// 23 of the autopilot, 39 on the keys, where three laps take about five. Between frames it
// grows whenever less than kReplayRecorderHeadroom is left, so that no frame ever finds it
// full; only when memory runs out is a race cut, and its replay says so.
constexpr size_t kReplayRecorderBytes = 160 * 1024;
// Far more than the frames of one game frame can take (eight network steps of the largest).
constexpr size_t kReplayRecorderHeadroom = 64 * 1024;
constexpr const char* kReplayExtension = ".trr";
// The replays folder keeps this many of the newest.
constexpr int kReplaysKept = 20;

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
// Not the race's but the file's: the recording stopped before the race did (Replay::cut).
constexpr uint32_t kReplayCutShort = 0x10000;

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
// False, and the race untouched, when a value could not have come from a race (an index out
// of range, a value that is not finite or far outside any village).
bool ApplyStartState(const RaceStartState& state, Race& race);

struct Replay {
    ReplayHeader header;
    RaceStartState start;
    uint64_t startDigest = 0; // RaceDigest once the start state is set
    uint64_t endDigest = 0;   // after the last frame
    uint32_t frameCount = 0;
    std::vector<uint8_t> frames; // coded, as ReplayFrameReader reads them
    // The recorder ran out of memory: the race went on past the last frame kept.
    bool cut = false;
};

enum class ReplayReadResult {
    Ok,
    CannotOpen,
    Empty,
    NotAReplay,   // no replay's mark at the start
    FutureFormat, // a newer game's file
    Cut,          // shorter than it says
    Damaged,      // its frames do not decode, or values no race has
    TooLarge,
};
// Reads and checks a whole file: every frame is decoded once, so that a replay that reads is
// one that runs to its end. why gets one line naming the cause.
ReplayReadResult DecodeReplay(const uint8_t* data, size_t size, Replay& out, std::string& why);
ReplayReadResult ReadReplayFile(const char* path, Replay& out, std::string& why);
std::vector<uint8_t> EncodeReplay(const Replay& replay);
// The same bytes written to an open file, the frames straight from the replay: no second copy
// of them is made. False when a write fails.
bool WriteReplay(std::FILE* file, const Replay& replay);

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
    void PutPlayers(FrameInputs& out) const;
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

// What a replay's check reached: the result and the digest at its last frame.
struct ReplayOutcome {
    uint32_t frames = 0;
    float seconds = 0;   // the clock from the first frame's start to the last frame
    int32_t winner = -1; // -1: no van won within the replay
    float finishTime = 0;
    uint64_t digest = 0;
    bool startAgrees = false;
    bool endAgrees = false;
    bool cut = false;       // the file says its race went on past its last frame
    uint8_t playerVans = 1; // every van a player drove in some frame (van 0 always)
};
// Sets up a race as the game does (the seed, the drivers' ranges, the map) and puts the start
// state. race must be freshly constructed, with the footprints of what the vans collide with
// already loaded (game/assets.h: LoadRaceShapes), as the game's race has them; reading them
// draws no random number. False when the start state cannot be applied.
bool SetUpReplayRace(const Replay& replay, const RgbImage& map, Race& race);
// The clock reading the replay's frames count from.
float ReplayStartTime(const Replay& replay);
// SetUpReplayRace, and the race there must be the one recorded: its digest the replay's start
// digest (a village, media or race build not the recorder's would start another race). False,
// with why, when it is not; loadShapes (game/assets.h: LoadRaceShapes) gives race, freshly
// constructed, its footprints first.
bool SetUpRecordedRace(const Replay& replay, const RgbImage& map, bool (*loadShapes)(Race&),
                       Race& race, std::string& why);
// The same, then every frame: true when the race ends as recorded too.
bool RacesAsRecorded(const Replay& replay, const RgbImage& map, bool (*loadShapes)(Race&),
                     std::string& why);
// The line a watcher is shown at a replay's end.
const char* PlaybackVerdictLine(bool asRecorded);
// SetUpReplayRace, then every frame.
bool RunReplay(const Replay& replay, const RgbImage& map, Race& race, FrameResult& frame,
               ReplayOutcome& out);

// The player's replays folder: media/replays/ for a portable copy,
// $XDG_DATA_HOME/trolvan-races/replays/ for the installed game. False when there is none.
bool PlayerReplaysFolder(const GameFolders& folders, char* out);
// The player's villages folder, as the launcher lists it.
bool PlayerVillagesFolderOf(const GameFolders& folders, char* out);
// Writes the replay into the folder (made when missing) as replay-NNNNNN.trr, one number past
// the highest there, through a temporary file and a rename, then removes the oldest beyond
// kReplaysKept. The path written, or "" with why.
std::string SaveReplayInFolder(const char* folder, const Replay& replay, std::string& why);
// The same, for a replay already encoded.
std::string SaveReplayBytesInFolder(const char* folder, const std::vector<uint8_t>& bytes,
                                    std::string& why);
