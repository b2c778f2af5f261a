// A replay's village, found by the digest of its map among the shipped villages and the
// player's maps.
#pragma once

#include <cstdint>
#include <string>

#include "core/image.h"
#include "core/media.h"
#include "replay/replay.h"

// The village a replay was raced on, by its map digest: the shipped villages, then the
// player's maps by name. path gets the map's file.
bool FindReplayVillage(const GameFolders& folders, uint64_t digest, RgbImage& map, char* path);

enum class ReplayLoad {
    Ready,
    OtherRace,  // another simulation version or a village nobody here has
    Unreadable, // not a replay, or a damaged one
};
// Reads a replay file and finds its village; why gets one line when it is not Ready.
ReplayLoad LoadReplayToRace(const char* file, const GameFolders& folders, Replay& replay,
                            RgbImage& map, char* mapPath, std::string& why);
