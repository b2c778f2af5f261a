/*
 * Loads a replay into the shared playback, from the command line, a file chooser or the records,
 * and tells the player when that fails. The menu's two ways start the game only after a successful
 * load; the command line's path is stored first and loaded by a later call. EndWatching takes the
 * game and playback down and reopens the launcher.
 */
#include "app/watch_replay.h"

#include <cstdio>
#include <new>
#include <string>

#include "app/shell.h"
#include "app/village_records.h"
#include "core/media.h"
#include "core/player_folders.h"
#include "game/game.h"
#include "game/playback.h"
#include "platform/file_dialog.h"
#include "platform/system.h"
#include "replay/replay.h"
#include "resources/resources.h"
#include "village/shipped.h"
#include "village/village_map.h"

namespace {

std::string commandLineReplay;

// One line on standard error and the same in a message box.
void Refuse(const char* file, const std::string& why) {
    plat::UseParentConsole();
    std::fprintf(stderr, "trolvan: %s: %s\n", file, why.c_str());
    std::fflush(stderr);
    const std::string text = "This replay cannot be watched: " + why + ".";
    plat::ShowMessageBox(text.c_str(), "Trolvan Races - replay", plat::MessageKind::Problem);
}

bool LoadToWatch(const char* file) {
    std::string why;
    if (!playback.Load(file, why)) {
        Refuse(file, why);
        return false;
    }
    return true;
}

void StartWatching() {
    RunCommand(kCommandStart);
}

} // namespace

void SetCommandLineReplay(const char* file) {
    commandLineReplay = file;
}

bool LoadCommandLineReplay() {
    // An empty path means no replay was asked for, which counts as success.
    return commandLineReplay.empty() || LoadToWatch(commandLineReplay.c_str());
}

bool WatchingFromCommandLine() {
    return playback.loaded();
}

void ChooseReplayToWatch(plat::Window* launcher) {
    GameFolders folders;
    char folder[kPathCapacity] = "";
    if (CurrentGameFolders(folders)) {
        PlayerFolder(folders, PlayerFolderKind::Replays, folder);
    }
    char file[kPathCapacity];
    if (!plat::ChooseFileToOpen(launcher, "Watch Replay", "Replays", kReplayExtension, folder, file,
                                sizeof file)) {
        return;
    }
    if (LoadToWatch(file)) {
        StartWatching();
    }
}

void WatchBestRace() {
    uint64_t digest = 0;
    char file[kPathCapacity];
    // This reason stands if the digest cannot be read; otherwise BestRaceReplay replaces it with
    // its own when it fails.
    std::string why = "the village's map cannot be read";
    if (VillageMapDigest(ChosenVillageMap(), digest) &&
        BestRaceReplay(ReadPlayerRecords(), digest, file, why)) {
        if (LoadToWatch(file)) {
            StartWatching();
        }
        // Returns even after a failed load, since Refuse has already told the player why.
        return;
    }
    const std::string text =
        std::string("There is no best race of ") + ChosenVillageName() + " to watch: " + why + ".";
    plat::ShowMessageBox(text.c_str(), "Trolvan Races - replay", plat::MessageKind::Information);
}

void EndWatching() {
    game.Shutdown();
    DestroyGameWindow();
    playback.End();
    // The next race or replay starts from a Game as new, as the first one did.
    game.~Game();
    // Built in the same storage, so the global keeps its address; placement new destroys nothing
    // itself, hence the explicit destructor call before it.
    new (&game) Game();
    if (!OpenLauncher()) {
        shell.quitRequested = 1;
    }
}
