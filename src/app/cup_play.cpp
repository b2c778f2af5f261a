#include "app/cup_play.h"

#include <cstdio>
#include <new>

#include "app/shell.h"
#include "core/media.h"
#include "game/game.h"
#include "platform/system.h"
#include "replay/records.h"
#include "resources/resources.h"
#include "village/shipped.h"
#include "village/villages.h"

namespace {

Cup cup;
bool fromCommandLine = false;
std::string commandLineNames;
// The village chosen before the cup, chosen again after it.
VillageEntry chosenBefore;
int32_t lastState = kRaceCountdown;
bool raceScored = false;
char line[256] = "";

// The race window closed and the Game as new, as after a watched replay.
void CloseRace() {
    game.Shutdown();
    DestroyGameWindow();
    game.~Game();
    new (&game) Game();
}

void StartCurrentVillage() {
    VillageEntry village;
    village.name = cup.Village()->name;
    village.path = cup.Village()->path;
    SetChosenVillage(village, false);
    lastState = kRaceCountdown;
    raceScored = false;
    line[0] = '\0';
    RunCommand(kCommandStart);
}

// The player's points, kept when they beat the record of this list of villages.
void KeepCupRecord() {
    GameFolders folders;
    char path[kPathCapacity] = "", date[16];
    std::string why;
    TodayAsRecordDate(date, sizeof date);
    if (CurrentGameFolders(folders) && PlayerRecordsFile(folders, path) &&
        !KeepCupPoints(path, cup.ListDigest(), cup.points(0), cup.raceCount(), date, why) &&
        !why.empty()) {
        std::fprintf(stderr, "trolvan: the cup's record was not kept: %s\n", why.c_str());
    }
}

void EndCup() {
    cup.End();
    SetChosenVillage(chosenBefore, false);
    if (!OpenLauncher()) {
        shell.quitRequested = 1;
    }
}

} // namespace

bool CupVillageList(const char* names, std::vector<CupVillage>& out, std::string& why) {
    GameFolders folders;
    CurrentGameFolders(folders);
    std::vector<std::string> list;
    if (names == nullptr || names[0] == '\0') {
        for (const ShippedVillage& v : kShippedVillages) {
            list.emplace_back(v.name);
        }
    } else {
        std::string rest = names;
        for (size_t comma; (comma = rest.find(',')) != std::string::npos;
             rest.erase(0, comma + 1)) {
            list.push_back(rest.substr(0, comma));
        }
        list.push_back(rest);
    }
    out.clear();
    for (const std::string& name : list) {
        VillageEntry village;
        if (!FindVillage(folders, name.c_str(), village, why)) {
            why = name + ": " + why;
            return false;
        }
        out.push_back(CupVillage{village.name, village.path});
    }
    return !out.empty();
}

void SetCommandLineCup(const char* names) {
    fromCommandLine = true;
    commandLineNames = names != nullptr ? names : "";
}

bool CupFromCommandLine() {
    return fromCommandLine;
}

bool CupActive() {
    return cup.active();
}

bool StartCup() {
    if (game.active || cup.active()) {
        return false;
    }
    std::vector<CupVillage> villages;
    std::string why;
    if (!CupVillageList(commandLineNames.c_str(), villages, why) ||
        !cup.Begin(std::move(villages))) {
        const std::string text = "The cup cannot be raced: " + why + ".";
        plat::ShowMessageBox(text.c_str(), "Trolvan Races - cup", plat::MessageKind::Problem);
        return false;
    }
    chosenBefore = VillageEntry{};
    chosenBefore.name = ChosenVillageName();
    chosenBefore.path = ChosenVillageMap();
    StartCurrentVillage();
    return game.active != 0;
}

void FollowCup() {
    if (!cup.active() || !game.active) {
        return;
    }
    const int32_t state = game.race.raceState;
    if (lastState == kRaceRunning && state == kRaceFinished && !raceScored) {
        int order[kVehicleCount];
        FinishingOrderOf(game.race, order);
        raceScored = cup.Score(order, game.replayHeader.mapDigest);
        char table[128];
        FormatCupLine(cup, table, sizeof table);
        // The table first: the pause shows the line's start.
        const char* record = game.trial.watch.line();
        std::snprintf(line, sizeof line, "%s%s%s", table, record[0] ? "   " : "", record);
        game.cupLine = line;
    } else if (lastState == kRaceFinished && state == kRaceCountdown && raceScored) {
        // The pause is over: the finished race is kept, the restart it began is not.
        game.KeepFinishedReplay();
        game.replayRecorder.Stop();
        CloseRace();
        if (cup.finished()) {
            KeepCupRecord();
            EndCup();
        } else {
            StartCurrentVillage();
        }
        return;
    }
    lastState = state;
}

void LeaveCup() {
    CloseRace(); // the race so far is kept, as when quitting
    EndCup();
}
