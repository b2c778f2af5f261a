// A village's map as a race takes it: the picture the next race's track is built from, and the
// digest that names the village to a replay and to the other players of a network race.
#pragma once

#include <cstdint>

#include "core/image.h"

// 64 bits over a map's size and pixels.
uint64_t MapDigest(const RgbImage& map);

// The full path of the map the next race is built from: the chosen village's, or the media
// folder's map.bmp when none was chosen. False when there is none.
bool ChosenVillageMapPath(char* out);

// The map digest of the village whose map is at path ("" for the media folder's map.bmp): the
// records' and the replays' name of it. False when the map cannot be read.
bool VillageMapDigest(const char* mapPath, uint64_t& digest);

// Reads that map with the game's BMP reader; path (when given) gets its file. False when it
// cannot be read: then the race has no track.
bool ReadChosenVillageMap(RgbImage& map, char* path = nullptr);
