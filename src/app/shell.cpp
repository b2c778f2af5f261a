// Start-up, the one event loop, the launcher and the handling of every event of the launcher
// and the game window.
#include "app/shell.h"

#include <cstring>
#include <new>

#include "app/cup_play.h"
#include "app/lobby.h"
#include "app/options.h"
#include "app/player_settings.h"
#include "app/watch_replay.h"
#include "core/media.h"
#include "formats/bmp.h"
#include "game/game.h"
#include "game/playback.h"
#include "platform/system.h"
#include "resources/resources.h"

Shell shell;

namespace {
constexpr int kTitlePictureWidth = 202;
constexpr int kTitlePictureHeight = 139;
constexpr int kGameWindowBits = 16;
// True from BeginFineTimer until EndFineTimer, so a second race does not raise the timer again and
// AppMain lowers it just once.
bool fineTimerRaised = false;

// A network race that could not begin: the player is back where they asked for it.
void BackToLauncher() {
    ForgetAskedNetworkRace();
    game.Shutdown();
    DestroyGameWindow();
    game.~Game();
    new (&game) Game();
    if (!OpenLauncher()) {
        shell.quitRequested = 1;
    }
}

void StartRace(bool timeTrial = false) {
    if (game.active) {
        return;
    }
    // A time trial and a cup are one player's.
    const bool cup = game.cupRace.active();
    game.timeTrial = timeTrial ? 1 : 0;
    game.players = timeTrial || cup ? 1 : shell.players;
    if (!cup) {
        CheckChosenVillageBeforeRace();
    }
    if (shell.mainWindow) {
        plat::CloseLauncher(shell.mainWindow);
        shell.mainWindow = nullptr;
    }
    if (!CreateGameWindow(shell.windowTitle, shell.windowWidth, shell.windowHeight, kGameWindowBits,
                          shell.fullscreen != 0)) {
        shell.quitRequested = 1; // the launcher is gone: nothing is left to do
        return;
    }
    ApplyPlayerSettings(shell.windowWidth);
    game.playerSteer = game.playerThrottle = 0; // the launcher's pointer does not drive
    game.Init(shell.mainWindow, shell.windowWidth, shell.windowHeight, shell.options);
    if (!OpenAskedNetworkRace()) {
        BackToLauncher();
        return;
    }
    if (!fineTimerRaised) {
        plat::BeginFineTimer();
        fineTimerRaised = true;
    }
}

// A key pressed and let go again before any frame read it (both events waiting in one pass
// of the loop, as on a busy machine) is held until a frame has run: a tap always reaches
// the race.
uint8_t pressUnseen[sizeof(game.keys)] = {};
uint8_t releaseAfterFrame[sizeof(game.keys)] = {};

void ReleaseHeldKeys() {
    std::memset(game.keys, 0, sizeof(game.keys));
    std::memset(pressUnseen, 0, sizeof(pressUnseen));
    std::memset(releaseAfterFrame, 0, sizeof(releaseAfterFrame));
}

// The cup's first village in the race window; false when it cannot be raced.
bool StartCup() {
    if (game.active || !BeginCup()) {
        return false;
    }
    StartRace();
    return game.active;
}

} // namespace

void FramesSawTheKeys() {
    for (size_t k = 0; k < sizeof(game.keys); ++k) {
        pressUnseen[k] = 0;
        if (releaseAfterFrame[k] != 0) {
            releaseAfterFrame[k] = 0;
            game.keys[k] = 0;
        }
    }
}

// Must run after each change to shell.options. The width alone picks the size, and 1024 goes with
// a height of 720.
void ApplyDisplayOptions() {
    switch (shell.options.width) {
    case 1024:
        shell.windowWidth = 1024;
        shell.windowHeight = 720;
        break;
    case 800:
        shell.windowWidth = 800;
        shell.windowHeight = 600;
        break;
    default:
        // An unlisted width, such as 1280, is also written back as 640, so the options and the
        // window agree.
        shell.options.width = 640;
        shell.windowWidth = 640;
        shell.windowHeight = 480;
        break;
    }
    shell.fullscreen = shell.options.windowed == 0;
}

// Maps the window onto -1 to 1 on both axes, with throttle negated because y grows downwards. In a
// 640 x 480 window, x = 480 gives steer 960 / 640 - 1 = 0.5, and y = 120 gives throttle -(240 /
// 480 - 1) = 0.5. Both window sizes must be non-zero.
void MouseToInputs(int x, int y, int windowWidth, int windowHeight, float& steer, float& throttle) {
    steer = 2.0f * static_cast<float>(x) / static_cast<float>(windowWidth) - 1.0f;
    throttle = -(2.0f * static_cast<float>(y) / static_cast<float>(windowHeight) - 1.0f);
}

bool OpenLauncher() {
    RgbImage picture;
    // The picture is made once and kept for later openings, such as the one after a replay. If it
    // cannot be read the launcher opens all the same, Paint draws nothing, and the next opening
    // tries again.
    if (!shell.titlePicture && ReadBmpFile(shell.titlePicturePath, picture) == BmpResult::Ok) {
        shell.titlePicture =
            plat::CreateTitlePicture(picture.rgb.data(), picture.width, picture.height);
    }
    plat::LauncherConfig config;
    config.title = shell.windowTitle;
    config.outerWidth = shell.windowWidth;
    config.outerHeight = shell.windowHeight;
    config.handler = HandleEvent;
    shell.mainWindow = plat::OpenLauncher(config);
    return shell.mainWindow != nullptr;
}

void RunCommand(int command) {
    plat::Window* window = shell.mainWindow;
    switch (command) {
    case kCommandAbout:
        plat::RunModalDialog(kDialogAbout, window, AboutDialogProc);
        break;
    case kCommandExit:
        if (!game.active) {
            plat::CloseLauncher(window);
            shell.mainWindow = nullptr;
        }
        shell.quitRequested = 1;
        break;
    case kCommandStart:
        StartRace();
        break;
    case kCommandTimeTrial:
        StartRace(true);
        break;
    case kCommandCup:
        StartCup();
        break;
    case kCommandStartForTwo:
        shell.players = 2;
        StartRace();
        break;
    case kCommandHostNetworkRace:
        if (AskToHostNetworkRace(window)) {
            StartRace();
        }
        break;
    case kCommandJoinNetworkRace:
        if (AskToJoinNetworkRace(window)) {
            StartRace();
        }
        break;
    case kCommandOptions:
        if (TakeOptionsDialogResult(plat::RunModalDialog(kDialogOptions, window, OptionsDialogProc),
                                    shell.options)) {
            ApplyDisplayOptions();
            SaveOptions(shell.options);
        }
        break;
    case kCommandVillage:
        plat::RunModalDialog(kDialogVillage, window, VillageDialogProc);
        break;
    case kCommandControls:
        plat::RunModalDialog(kDialogControls, window, ControlsDialogProc);
        break;
    case kCommandWatchReplay:
        ChooseReplayToWatch(window);
        break;
    case kCommandWatchBestRace:
        WatchBestRace();
        break;
    case kCommandHelp:
        plat::OpenDocument(window, shell.helpPath);
        break;
    default:
        break;
    }
}

void HandleEvent(const plat::Event& event) {
    switch (event.kind) {
    case plat::EventKind::Paint:
        if (!game.active && shell.titlePicture) {
            plat::DrawTitlePicture(event.window, shell.titlePicture, kTitlePictureWidth,
                                   kTitlePictureHeight, shell.windowWidth, shell.windowHeight);
        }
        break;
    case plat::EventKind::KeyDown:
        if (event.key < sizeof(game.keys)) {
            game.keys[event.key] = 1;
            pressUnseen[event.key] = game.active;
            releaseAfterFrame[event.key] = 0;
        }
        if (event.key == kKeyP || event.key == kKeyR) {
            game.controls.presses.Down(event.key);
        }
        if (playback.active()) {
            if (event.key == kKeyQ || event.key == kKeyEscape) {
                EndWatching();
                break;
            }
            playback.KeyPressed(event.key);
        }
        if (game.active && game.session == &game.cupRace &&
            (event.key == kKeyQ || event.key == kKeyEscape)) {
            BackToLauncher(); // the race so far is kept, as when quitting
            break;
        }
        if (game.active && (event.key == kKeyQ || event.key == kKeyEscape)) {
            shell.quitRequested = 1;
        }
        if (!game.active && event.key == kKeyEnter) {
            RunCommand(kCommandStart);
        }
        break;
    case plat::EventKind::KeyUp:
        if (event.key < sizeof(game.keys)) {
            if (pressUnseen[event.key] != 0) {
                releaseAfterFrame[event.key] = 1;
            } else {
                game.keys[event.key] = 0;
            }
        }
        break;
    case plat::EventKind::FocusLost:
        ReleaseHeldKeys();
        break;
    case plat::EventKind::MouseMove:
        // Only the race window's pointer drives, and only once it has moved there.
        if (game.active && game.controls.pointer.Admits(event.x, event.y)) {
            MouseToInputs(event.x, event.y, shell.windowWidth, shell.windowHeight, game.playerSteer,
                          game.playerThrottle);
        }
        break;
    case plat::EventKind::Command:
        RunCommand(event.command);
        break;
    case plat::EventKind::Close:
        // The launcher's close box is Exit; the race window's ends the program as Q does.
        RunCommand(kCommandExit);
        break;
    case plat::EventKind::Size:
        break; // the GL viewport stays as it was set
    }
}

bool RunEventLoopOnce() {
    if (plat::DispatchNextEvent()) {
        return !shell.quitRequested;
    }
    if (game.active) {
        if (game.Frame() > 0) {
            FramesSawTheKeys();
        }
        if (game.endWithCode >= 0) {
            shell.quitRequested = 1;
            return false;
        }
        if (game.backToLauncher) {
            BackToLauncher();
            return !shell.quitRequested;
        }
        game.KeepFinishedReplay(); // written between frames
        // Sleep until an event arrives or the next frame is due, instead of spinning.
        plat::WaitForEvent(game.MillisecondsUntilFrame());
    } else {
        plat::WaitForEvent(plat::kWaitForever);
    }
    return !shell.quitRequested;
}

bool StartApp(int& exitCode) {
    exitCode = 0;
    LoadOptions(shell.options);
    ApplyDisplayOptions();
    LoadPlayerSettings();
    plat::LoadGameString(kStringWindowTitle, shell.windowTitle, 100);
    plat::LoadGameString(kStringTitlePicture, shell.titlePicturePath, 100);
    MakeMediaPathInPlace(shell.titlePicturePath);
    plat::LoadGameString(kStringHelpPage, shell.helpPath, 100);
    MakeMediaPathInPlace(shell.helpPath);

    if (!LoadCommandLineReplay()) {
        exitCode = 1;
        return false;
    }
    if (WatchingFromCommandLine()) {
        RunCommand(kCommandStart); // --replay: the game window opens in the launcher's place
    } else if (!CupFromCommandLine() || !StartCup()) { // --cup: its first race in its place
        if (!OpenLauncher()) {
            return false;
        }
        if (NetworkRaceAsked()) {
            RunCommand(kCommandStart); // --host or --join: straight to the lobby in the game window
        } else if (shell.players > 1) {
            RunCommand(kCommandStart); // --players: straight to the race
        }
    }
    return true;
}

bool AppQuitRequested() {
    return shell.quitRequested;
}

int EndApp() {
    if (fineTimerRaised) {
        plat::EndFineTimer();
        fineTimerRaised = false;
    }
    return game.endWithCode > 0 ? game.endWithCode : 0;
}

int AppMain() {
    int exitCode = 0;
    if (!StartApp(exitCode)) {
        return exitCode;
    }
    while (!shell.quitRequested && RunEventLoopOnce()) {
    }
    return EndApp();
}
