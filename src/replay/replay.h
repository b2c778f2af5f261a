// Replays, whole: a race kept as its start and its frames' inputs, so that it runs again bit
// for bit. Each part has its own header; this one is for the callers that use them all.
//   replay/start_state.h  the header's set-up and the race's moving state at the start
//   replay/frame_codec.h  the frames, recorded and read back
//   replay/replay_file.h  the file: reading, writing, the replays folder
//   replay/playback.h     a replay run on a race and checked; its village found
//   replay/replay_seek.h  played back and forth, with keyframes
#pragma once

#include "replay/frame_codec.h"
#include "replay/playback.h"
#include "replay/replay_file.h"
#include "replay/start_state.h"
