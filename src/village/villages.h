// The villages the player can race: the shipped ones, then each map in the player's villages
// folder, every one checked as the map checker checks it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/media.h"
#include "formats/bmp.h"

// A folder may hold anything; only this many of its files are looked at, and a file longer
// than this is not read (a 128 x 128 map is 48 kB).
constexpr int kPlayerVillageLimit = 200;
constexpr size_t kVillageMapMaxBytes = 4 * 1024 * 1024;
// The dialog's pictures: the checker's picture, made small.
constexpr int kVillagePictureSize = 96;

struct VillageEntry {
    std::string name;
    std::string path; // its map's full path
    bool shipped = false;
    const char* description = ""; // shipped villages only
    bool ok = false;
    int corners = 0;     // the lap's corners, the legend's own pixel not counted
    float lapLength = 0; // world units
    std::string reason;  // one line, when it cannot be raced
    RgbImage picture;    // kVillagePictureSize square, when asked for and readable
};

// Shipped first, in their own order, then the player's by file name.
std::vector<VillageEntry> ListVillages(const GameFolders& folders, bool withPictures);

// "NAME corners N lap LENGTH ok" or "NAME broken: REASON".
std::string VillageLine(const VillageEntry& village);

// A village by name (as listed) or by a map file's path; the result is checked. False, with
// why, when there is no such village or it cannot be raced.
bool FindVillage(const GameFolders& folders, const char* nameOrFile, VillageEntry& out,
                 std::string& why);

// Checks the map at entry.path with the game's BMP reader, track builder and the map checker:
// fills ok, corners, lapLength, reason and, when asked, the picture. Never reads more than
// kVillageMapMaxBytes.
void CheckVillageMap(VillageEntry& entry, bool withPicture);

// The village the next race is built from: the settings' choice, unless the command line gave
// one. Chooses map.bmp when the name is empty or today's village.
void ChooseVillage(const VillageEntry& village);
