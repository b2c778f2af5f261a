/*
 * Holds the table of shipped villages with the lookups over it, and the one path that says which
 * map the next race is built from. The lookups return pointers into the static table, so nobody
 * frees them. The chosen path is copied into a static buffer, so a later choice changes the text
 * behind a pointer already handed out.
 */
#include "village/shipped.h"

#include <cstdio>
#include <cstring>

const ShippedVillage kShippedVillages[kShippedVillageCount] = {
    {"Lowland", "map.bmp", false,
     "Rice fields inside the lap, the carabao grazing on the far side."},
    {"Riverside", "riverside.bmp", true,
     "A long lap: dirt lanes through the paddies, then the back straight along the river."},
    {"Market", "market.bmp", true,
     "A tight market village: twenty-six corners between the stalls, huts and walls."},
};

const char* const kDefaultVillageName = "Lowland";

namespace {
char chosenMap[kPathCapacity] = {};
} // namespace

const ShippedVillage* FindShippedVillage(const char* name) {
    for (const ShippedVillage& v : kShippedVillages)
        if (std::strcmp(v.name, name) == 0)
            return &v;
    return nullptr;
}

// Looks only at maps kept in villages/: riverside.bmp gives Riverside, map.bmp gives nullptr.
const ShippedVillage* FindShippedVillageFile(const char* fileName) {
    for (const ShippedVillage& v : kShippedVillages)
        if (v.inVillagesFolder && std::strcmp(v.fileName, fileName) == 0)
            return &v;
    return nullptr;
}

bool ShippedVillagePath(const GameFolders& folders, const ShippedVillage& village, char* out) {
    if (!village.inVillagesFolder)
        return JoinPath(out, folders.media, village.fileName);
    char folder[kPathCapacity];
    return JoinPath(folder, folders.media, "villages") && JoinPath(out, folder, village.fileName);
}

void ChooseVillageMap(const char* path) {
    const int written = std::snprintf(chosenMap, sizeof(chosenMap), "%s", path ? path : "");
    // snprintf returns the length it wanted, so a path that does not fit is dropped whole rather
    // than kept cut short.
    if (written < 0 || written >= kPathCapacity)
        chosenMap[0] = '\0';
}

const char* ChosenVillageMap() {
    return chosenMap;
}
