// The page's villages: a map picked or dropped on the page is checked as trolvan-mapcheck
// --add checks it (the map's check, then the computer vans' race on it) and added to the
// player's villages when the game can race it; the list of villages with the chosen one, and
// the choice, for the page's HTML beside the launcher.
#include <cstdio>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "app/shell.h"
#include "core/file.h"
#include "core/player_folders.h"
#include "game/assets.h"
#include "platform/system.h"
#include "village/map_check.h"
#include "village/villages.h"

namespace {

std::string lastReport;

// 0 added, 1 the game cannot race it, 2 unreadable or not written; the report says why.
int AddVillage(const char* path, const char* name) {
    const std::string file = mapcheck::WithBmpExtension(name);
    const std::string badName = mapcheck::VillageNameProblem(file);
    if (!badName.empty()) {
        lastReport = "\"" + std::string(name) + "\": " + badName + "\n";
        return 2;
    }
    std::vector<uint8_t> bytes;
    RgbImage map;
    const std::string unreadable = mapcheck::ReadMapFile(path, bytes, map);
    if (!unreadable.empty()) {
        lastReport = std::string(name) + ": " + unreadable + "\n";
        return 2;
    }
    mapcheck::MapCheck check;
    mapcheck::CheckMap(map, check);
    lastReport = "Map: " + std::string(name) + "\n" + check.words + "\n";
    const mapcheck::RaceOutcome outcome = mapcheck::RaceMap(map, 1, LoadRaceShapes);
    lastReport += outcome.words + "\n";
    if (check.exitCode != 0 || !outcome.Raceable()) {
        lastReport += "Not added: the game cannot race this map (the problems above).\n";
        return 1;
    }
    GameFolders folders;
    char folder[kPathCapacity], target[kPathCapacity], temporary[kPathCapacity];
    const std::string hidden = "." + file + ".part"; // the villages' list skips hidden files
    if (!CurrentGameFolders(folders) ||
        !PlayerFolder(folders, PlayerFolderKind::Villages, folder) ||
        !JoinPath(target, folder, file.c_str()) || !JoinPath(temporary, folder, hidden.c_str())) {
        lastReport += "There is no villages folder to add to.\n";
        return 2;
    }
    if (std::FILE* existing = plat::OpenFile(target, "rb")) {
        std::fclose(existing);
        lastReport += "Not added: a village " + file + " exists already.\n";
        return 2;
    }
    std::FILE* out = CreateFolders(folder) ? plat::OpenFile(temporary, "wb") : nullptr;
    const bool written =
        out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out == nullptr || !CommitTemporaryFile(out, written, temporary, target)) {
        lastReport += "Not added: the village cannot be written.\n";
        return 2;
    }
    lastReport += "Added, listed as \"" + file.substr(0, file.size() - 4) + "\".\n";
    return 0;
}

std::string villageList;

} // namespace

// A map the page has written to path, picked or dropped as name: see AddVillage. What the
// check says is in trolvan_village_report().
extern "C" EMSCRIPTEN_KEEPALIVE int trolvan_add_village(const char* path, const char* name) {
    return AddVillage(path, name != nullptr ? name : "");
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* trolvan_village_report() {
    return lastReport.c_str();
}

// Every village, one line each as trolvan --list-villages prints it, the chosen one marked
// with "* " in front.
extern "C" EMSCRIPTEN_KEEPALIVE const char* trolvan_villages() {
    GameFolders folders;
    villageList.clear();
    if (!CurrentGameFolders(folders)) {
        return villageList.c_str();
    }
    const std::string chosen = ChosenVillageName();
    for (const VillageEntry& village : ListVillages(folders, false)) {
        villageList += (village.name == chosen ? "* " : "  ") + VillageLine(village) + "\n";
    }
    return villageList.c_str();
}

// Races the village of that name from the next Start on, and keeps the choice in the
// settings. False when there is no such village or the game cannot race it.
extern "C" EMSCRIPTEN_KEEPALIVE int trolvan_choose_village(const char* name) {
    GameFolders folders;
    VillageEntry village;
    std::string why;
    if (!CurrentGameFolders(folders) || !FindVillage(folders, name, village, why)) {
        lastReport = std::string(name) + ": " + why + "\n";
        return 0;
    }
    SetChosenVillage(village, true);
    return 1;
}
