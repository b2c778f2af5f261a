#include "app/watch_replay.h"

#include <cstdio>
#include <new>
#include <string>

#include "app/shell.h"
#include "core/media.h"
#include "game/game.h"
#include "game/playback.h"
#include "platform/file_dialog.h"
#include "platform/system.h"
#include "replay/replay.h"
#include "resources/resources.h"

namespace {

std::string commandLineReplay;

// One line on standard error and the same in a message box.
void Refuse(const char* file, const std::string& why) {
    plat::UseParentConsole();
    std::fprintf(stderr, "trolvan: %s: %s\n", file, why.c_str());
    std::fflush(stderr);
    const std::string text = "This replay cannot be watched: " + why + ".";
    plat::ShowMessageBox(text.c_str(), "Trolvan Races - replay",
                         plat::kMbOk | plat::kMbIconExclamation);
}

bool LoadToWatch(const char* file) {
    std::string why;
    if (!playback.Load(file, why)) {
        Refuse(file, why);
        return false;
    }
    return true;
}

void StartWatching(plat::Window* launcher) {
    plat::SendWindowMessage(launcher, plat::kMsgCommand, kCommandStart, 0);
}

} // namespace

void SetCommandLineReplay(const char* file) {
    commandLineReplay = file;
}

bool LoadCommandLineReplay() {
    return commandLineReplay.empty() || LoadToWatch(commandLineReplay.c_str());
}

int LauncherShowCommand(int showCommand) {
    constexpr int kHidden = 0;
    return playback.loaded() ? kHidden : showCommand;
}

void StartCommandLineReplay(plat::Window* launcher) {
    if (playback.loaded()) {
        StartWatching(launcher);
    }
}

void ChooseReplayToWatch(plat::Window* launcher) {
    GameFolders folders;
    char folder[kPathCapacity] = "";
    if (CurrentGameFolders(folders)) {
        PlayerReplaysFolder(folders, folder);
    }
    char file[kPathCapacity];
    if (!plat::ChooseFileToOpen(launcher, "Watch Replay", "Replays", kReplayExtension, folder, file,
                                sizeof file)) {
        return;
    }
    if (LoadToWatch(file)) {
        StartWatching(launcher);
    }
}

void EndWatching() {
    game.Shutdown();
    shell.skipNextQuit = 1; // the game window's end posts a quit that ends nothing
    DestroyGameWindow();
    playback.End();
    // The next race or replay starts from a Game as new, as the first one did.
    game.~Game();
    new (&game) Game();
    RegisterLauncherClass();
    shell.mainWindow = plat::CreateLauncherWindow(shell.windowClassName, shell.windowTitle,
                                                  shell.windowWidth, shell.windowHeight);
    if (!shell.mainWindow) {
        shell.quitRequested = 1;
        return;
    }
    plat::ShowWindow(shell.mainWindow, plat::kShowNormal);
    plat::UpdateWindow(shell.mainWindow);
}
