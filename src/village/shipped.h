// The villages: the three shipped with the game, and which map the next race is built from.
#pragma once

#include "core/media.h"

struct ShippedVillage {
    const char* name;     // one word: the command line and the settings file use it
    const char* fileName; // in the media folder, or in its villages/ folder
    bool inVillagesFolder;
    const char* description; // one line
};

constexpr int kShippedVillageCount = 3;
extern const ShippedVillage kShippedVillages[kShippedVillageCount];

// The name of today's village, map.bmp: the one raced when nothing else is chosen.
extern const char* const kDefaultVillageName;

// The shipped village of this name, or of this file name in media/villages/; nullptr if none.
const ShippedVillage* FindShippedVillage(const char* name);
const ShippedVillage* FindShippedVillageFile(const char* fileName);

// The full path of a shipped village's map in the media folder given. False when it does not
// fit the path limit.
bool ShippedVillagePath(const GameFolders& folders, const ShippedVillage& village, char* out);

// The map the next race is built from: a full path, or "" for the media folder's map.bmp.
void ChooseVillageMap(const char* path);
const char* ChosenVillageMap();
