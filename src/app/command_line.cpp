// The command line, and the village a race is built from: the settings file's choice, or the
// one given for this run.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/lobby.h"
#include "app/cup_play.h"
#include "app/shell.h"
#include "app/villages.h"
#include "app/watch_replay.h"
#include "core/settings.h"
#include "core/villages.h"
#include "platform/system.h"

namespace {

std::string chosenName = kDefaultVillageName;

int Usage() {
    std::fprintf(stderr, "usage: trolvan [--list-villages] [--village NAME|FILE] [--replay FILE] "
                         "[--cup [NAME,NAME...]] [--host PORT [--start-when N] | --join "
                         "ADDRESS:PORT] [--name NAME]\n");
    return 2;
}

} // namespace

const char* ChosenVillageName() {
    return chosenName.c_str();
}

void SetChosenVillage(const VillageEntry& village, bool remember) {
    ChooseVillage(village);
    chosenName = village.name;
    if (!remember) {
        return;
    }
    GameFolders folders;
    if (!CurrentGameFolders(folders) || !folders.settings[0]) {
        return;
    }
    if (folders.installed) {
        CreateFolders(folders.settings);
    }
    Settings settings;
    LoadSettingsFrom(folders.settings, settings); // keeps what other versions wrote
    // By name, as the list shows it, so that a portable copy may move; today's needs none.
    settings.village =
        village.shipped && village.name == kDefaultVillageName ? std::string() : village.name;
    SaveSettingsTo(folders.settings, settings);
}

void LoadChosenVillage() {
    GameFolders folders;
    if (!CurrentGameFolders(folders)) {
        return;
    }
    Settings settings;
    LoadSettingsFrom(folders.settings, settings);
    if (settings.village.empty()) {
        return;
    }
    // A village that has gone since is said so at Start; until then it stays chosen.
    VillageEntry village;
    std::string why;
    FindVillage(folders, settings.village.c_str(), village, why);
    if (village.path.empty()) {
        return; // no such name at all: today's village
    }
    ChooseVillage(village);
    chosenName = village.name;
}

void CheckChosenVillageBeforeRace() {
    if (ChosenVillageMap()[0] == '\0') {
        return;
    }
    VillageEntry village;
    village.name = chosenName;
    village.path = ChosenVillageMap();
    CheckVillageMap(village, false);
    if (village.ok) {
        return;
    }
    const std::string text = "The village " + village.name + " cannot be raced: " + village.reason +
                             ".\n\nThe race is round " + kDefaultVillageName + " instead.";
    plat::ShowMessageBox(text.c_str(), "Trolvan Races - village",
                         plat::kMbOk | plat::kMbIconExclamation);
    ChooseVillageMap("");
    chosenName = kDefaultVillageName;
}

bool RunCommandLine(int argc, const char* const* argv, int& exitCode) {
    bool list = false;
    const char* village = nullptr;
    if (!ReadNetworkRaceOptions(argc, argv)) {
        plat::UseParentConsole();
        exitCode = Usage();
        return true;
    }
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--list-villages") == 0) {
            list = true;
        } else if (std::strcmp(argv[i], "--village") == 0) {
            if (i + 1 >= argc) {
                plat::UseParentConsole();
                exitCode = Usage();
                return true;
            }
            village = argv[++i];
        } else if (std::strcmp(argv[i], "--replay") == 0) {
            if (i + 1 >= argc) {
                plat::UseParentConsole();
                exitCode = Usage();
                return true;
            }
            SetCommandLineReplay(argv[++i]);
        } else if (std::strcmp(argv[i], "--cup") == 0) {
            // A list of villages may follow: anything but another option.
            const bool listed = i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0;
            SetCommandLineCup(listed ? argv[++i] : nullptr);
        }
        // Anything else is left alone: GTK reads its own options (--display, ...).
    }
    GameFolders folders;
    CurrentGameFolders(folders);
    if (list) {
        plat::UseParentConsole();
        for (const VillageEntry& entry : ListVillages(folders, false)) {
            std::printf("%s\n", VillageLine(entry).c_str());
        }
        std::fflush(stdout);
        exitCode = 0;
        return true;
    }
    LoadChosenVillage();
    if (village) {
        VillageEntry entry;
        std::string why;
        if (!FindVillage(folders, village, entry, why)) {
            plat::UseParentConsole();
            std::fprintf(stderr, "trolvan: %s\n", why.c_str());
            exitCode = 2;
            return true;
        }
        SetChosenVillage(entry, false); // for this run only
    }
    return false;
}
