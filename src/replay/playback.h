// A replay played on a race: the race set up from the replay's start, then its frames run,
// checked against the digests it recorded.
#pragma once

#include <cstdint>
#include <string>

#include "core/image.h"
#include "race/race.h"
#include "replay/frame_codec.h"
#include "replay/replay_file.h"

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
