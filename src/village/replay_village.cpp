/*
 * Finds the map a replay was raced on by hashing candidate maps until one gives the replay's
 * digest, so a renamed file is still found. LoadReplayToRace reads the replay and compares
 * simulation versions before any map is opened; FindReplayVillage then tries the shipped maps and,
 * after them, the player's folder. The first match ends the search, with its pixels left in map
 * and its path in the caller's buffer.
 */
#include "village/replay_village.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/player_folders.h"
#include "formats/bmp.h"
#include "village/shipped.h"
#include "village/village_map.h"
#include "village/villages.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be read counts as no match, so one damaged map does not end the search. After
// a false result map may hold another village's pixels; use it only on true.
bool MapOfDigest(const char* path, uint64_t digest, RgbImage& map) {
    return ReadBmpFile(path, map) == BmpResult::Ok && MapDigest(map) == digest;
}

// path may be null when only the pixels are wanted; otherwise it needs room for kPathCapacity
// chars.
bool Found(const char* from, char* path) {
    if (path != nullptr) {
        std::snprintf(path, kPathCapacity, "%s", from);
    }
    return true;
}

} // namespace

bool FindReplayVillage(const GameFolders& folders, uint64_t digest, RgbImage& map, char* path) {
    for (const ShippedVillage& village : kShippedVillages) {
        char shipped[kPathCapacity];
        if (ShippedVillagePath(folders, village, shipped) && MapOfDigest(shipped, digest, map)) {
            return Found(shipped, path);
        }
    }
    char folder[kPathCapacity];
    if (!PlayerFolder(folders, PlayerFolderKind::Villages, folder)) {
        return false;
    }
    std::error_code error;
    const fs::path base(std::u8string(reinterpret_cast<const char8_t*>(folder)));
    fs::directory_iterator it(base, fs::directory_options::skip_permission_denied, error);
    std::vector<std::string> names;
    for (; !error && it != fs::directory_iterator() && names.size() < kPlayerVillageLimit;
         it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || typeError) {
            continue; // a pipe could keep the reader waiting
        }
        const std::u8string name = it->path().filename().u8string();
        names.emplace_back(reinterpret_cast<const char*>(name.data()), name.size());
    }
    // A directory iterator promises no order; sorting decides which file wins when two maps share
    // a digest.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        char file[kPathCapacity];
        // Five characters at least leave one before a four-character ending. The ending itself is
        // not tested: the BMP reader decides.
        if (name.size() > 4 && name[0] != '.' && JoinPath(file, folder, name.c_str()) &&
            MapOfDigest(file, digest, map)) {
            return Found(file, path);
        }
    }
    return false;
}

ReplayLoad LoadReplayToRace(const char* file, const GameFolders& folders, Replay& replay,
                            RgbImage& map, char* mapPath, std::string& why) {
    if (ReadReplayFile(file, replay, why) != ReplayReadResult::Ok) {
        return ReplayLoad::Unreadable;
    }
    char line[160];
    // Tested before the search, so a replay of another version costs no map reading.
    if (replay.header.simulationVersion != kSimulationVersion) {
        std::snprintf(line, sizeof line,
                      "raced with simulation version %u; this game races version %u",
                      replay.header.simulationVersion, kSimulationVersion);
        why = line;
        return ReplayLoad::OtherRace;
    }
    if (!FindReplayVillage(folders, replay.header.mapDigest, map, mapPath)) {
        std::snprintf(line, sizeof line,
                      "another village: map digest %016" PRIx64
                      " is none of the shipped villages nor the player's",
                      replay.header.mapDigest);
        why = line;
        return ReplayLoad::OtherRace;
    }
    return ReplayLoad::Ready;
}
