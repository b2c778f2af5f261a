// Replay files: a race kept as its start and each frame's inputs, so that it runs again bit for
// bit on any build. The header names the format, the simulation, the village (a digest of its
// map's pixels), the seed of the setup's random draws and the race's options; a block of the
// race's moving state at the start follows (a race that began after a restart carries what the
// restart left), then the frames, coded compactly (replay/frame_codec.h), and the race digests
// at the first and the last frame so that a reader can tell whether it reached the same race.
// The player's replays folder keeps the newest of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "replay/start_state.h"

// A file is never longer than this: four hours of four players pulling their mice about take
// about 13 MB. The recorder stops taking frames before it would be longer.
constexpr size_t kReplayMaxBytes = 16 * 1024 * 1024;
// Four hours at the game's fastest frame rate.
constexpr uint32_t kReplayMaxFrames = 4u * 3600u * 1000u / 30u;
// Everything before the frames: the header, the digests and the start state (its contacts
// packed eight to a byte).
constexpr size_t kReplayHeaderBytes = 48 + kReplayStateWords * 4 + (kReplayTouchingBytes + 7) / 8;
constexpr const char* kReplayExtension = ".trr";
// The replays folder keeps this many of the newest.
constexpr int kReplaysKept = 20;
// Not the race's but the file's: the recording stopped before the race did (Replay::cut).
constexpr uint32_t kReplayCutShort = 0x10000;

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

// Writes the replay into the folder (made when missing) as replay-NNNNNN.trr, one number past
// the highest there, through a temporary file and a rename, then removes the oldest beyond
// kReplaysKept. The path written, or "" with why.
std::string SaveReplayInFolder(const char* folder, const Replay& replay, std::string& why);
// The same, for a replay already encoded.
std::string SaveReplayBytesInFolder(const char* folder, const std::vector<uint8_t>& bytes,
                                    std::string& why);
