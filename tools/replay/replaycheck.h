// A replay checked from its file: the village found by its map digest, the race run again.
#pragma once

#include <cstdint>
#include <string>

#include "core/media.h"

namespace replaycheck {

struct Report {
    int exitCode = 2;  // 0 checked; 1 another village or simulation, a digest disagrees or cut
    std::string lines; // what goes to standard output
    std::string why;   // one line for standard error, when the exit code is not 0
};

// Checks the replay at path against the villages of these folders.
Report CheckReplay(const char* path, const GameFolders& folders);

} // namespace replaycheck
