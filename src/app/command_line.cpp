// The command line, and the village a race is built from: the settings file's choice, or the
// one given for this run.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/cup_play.h"
#include "app/lobby.h"
#include "app/player_settings.h"
#include "app/shell.h"
#include "app/watch_replay.h"
#include "core/settings.h"
#include "net/protocol.h"
#include "platform/system.h"
#include "village/shipped.h"
#include "village/villages.h"

namespace {

std::string chosenName = kDefaultVillageName;

constexpr const char* kUsage =
    "usage: trolvan [--list-villages] [--village NAME|FILE] [--replay FILE] [--cup [NAME,...]]\n"
    "               [--host PORT [--start-when N] | --join ADDRESS:PORT] [--name NAME]\n"
    "               [--code WORD] [--players N] [--help] [--version]\n";

int Usage() {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
}

// The game's options, and whether each takes a value: anything else is refused.
struct KnownOption {
    const char* name;
    bool value;
};
constexpr KnownOption kOptions[] = {
    {"--list-villages", false}, {"--village", true},    {"--replay", true}, {"--host", true},
    {"--join", true},           {"--start-when", true}, {"--name", true},   {"--code", true},
    {"--net-autopilot", false}, {"--players", true},    {"--help", false},  {"-h", false},
    {"--version", false},       {"--cup", false}, // a list of villages may follow
};

// Whether argv[i] is --cup's list of villages: the word after it that is no option.
bool IsCupList(int argc, const char* const* argv, int i) {
    return i > 0 && i < argc && std::strcmp(argv[i - 1], "--cup") == 0 && argv[i][0] != '-';
}

const KnownOption* FindOption(const char* name) {
    for (const KnownOption& option : kOptions) {
        if (std::strcmp(option.name, name) == 0) {
            return &option;
        }
    }
    return nullptr;
}

// On Windows the game has no console of its own: help and version come in a box there.
void Say(const char* text, const char* caption) {
#ifdef _WIN32
    // A box wraps its own lines: the console's indents would only stand in the way.
    std::string boxed;
    for (const char* c = text; *c; ++c) {
        if (*c != ' ' || boxed.empty() || (boxed.back() != '\n' && boxed.back() != ' ')) {
            boxed += *c;
        }
    }
    plat::ShowMessageBox(boxed.c_str(), caption, plat::MessageKind::Information);
#else
    (void)caption;
    std::fputs(text, stdout);
    std::fflush(stdout);
#endif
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
    ChangeSettingsFile([&village](Settings& settings) {
        // By name, as the list shows it, so that a portable copy may move; today's needs none.
        settings.village =
            village.shipped && village.name == kDefaultVillageName ? std::string() : village.name;
    });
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
    plat::ShowMessageBox(text.c_str(), "Trolvan Races - village", plat::MessageKind::Problem);
    ChooseVillageMap("");
    chosenName = kDefaultVillageName;
}

bool RunCommandLine(int argc, const char* const* argv, int& exitCode) {
    bool list = false;
    const char* village = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (IsCupList(argc, argv, i)) {
            continue;
        }
        const KnownOption* option = FindOption(argv[i]);
        if (!option) {
            plat::UseParentConsole();
            std::fprintf(stderr, "trolvan: unknown option %s (trolvan --help lists them)\n",
                         argv[i]);
            exitCode = 2;
            return true;
        }
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            plat::UseParentConsole();
            Say(kUsage, "Trolvan Races - usage");
            exitCode = 0;
            return true;
        }
        if (!std::strcmp(argv[i], "--version")) {
            const uint32_t v = NetGameVersion();
            char line[64];
            std::snprintf(line, sizeof line, "Trolvan Races %u.%u.%u\n", v >> 16, (v >> 8) & 0xFF,
                          v & 0xFF);
            plat::UseParentConsole();
            Say(line, "Trolvan Races - version");
            exitCode = 0;
            return true;
        }
        if (option->value) {
            ++i; // a value is never taken for an option: "--name --help" names the player
        }
    }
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
            SetCommandLineCup(IsCupList(argc, argv, i + 1) ? argv[++i] : nullptr);
        } else if (std::strcmp(argv[i], "--players") == 0) {
            // Two to four on one screen; one is the launcher's own race.
            const char* n = i + 1 < argc ? argv[++i] : "";
            if (n[0] < '1' || n[0] > '4' || n[1] != '\0') {
                plat::UseParentConsole();
                std::fprintf(stderr, "trolvan: --players takes 1 to 4\n");
                exitCode = Usage();
                return true;
            }
            shell.players = static_cast<uint8_t>(n[0] - '0');
        }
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
