// Start-up, the one message loop, the launcher window and the window procedure that serves
// both the launcher and the game window.
#include "app/shell.h"

#include <cstring>

#include "app/options.h"
#include "app/player_settings.h"
#include "app/watch_replay.h"
#include "core/media.h"
#include "game/game.h"
#include "game/playback.h"
#include "platform/system.h"
#include "render/bmp.h"
#include "resources/resources.h"

Shell shell;

namespace {
constexpr int kTitlePictureWidth = 202;
constexpr int kTitlePictureHeight = 139;
constexpr int kGameWindowBits = 16;
bool fineTimerRaised = false;

void StartRace(plat::Window* launcher) {
    if (game.active) {
        return;
    }
    CheckChosenVillageBeforeRace();
    plat::DestroyWindow(launcher); // posts a quit message
    shell.mainWindow = nullptr;
    shell.skipNextQuit = 1;
    plat::UnregisterWindowClass(shell.windowClassName);
    if (!CreateGameWindow(shell.windowClassName, shell.windowWidth, shell.windowHeight,
                          kGameWindowBits, shell.fullscreen != 0)) {
        // The waiting quit message now ends the program.
        shell.skipNextQuit = 0;
        return;
    }
    ApplyPlayerSettings(shell.windowWidth);
    game.Init(shell.mainWindow, shell.windowWidth, shell.windowHeight, shell.options);
    if (!fineTimerRaised) {
        plat::BeginFineTimer();
        fineTimerRaised = true;
    }
}
} // namespace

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
        shell.options.width = 640;
        shell.windowWidth = 640;
        shell.windowHeight = 480;
        break;
    }
    shell.fullscreen = shell.options.windowed == 0;
}

void MouseToInputs(int x, int y, int windowWidth, int windowHeight, float& steer, float& throttle) {
    steer = 2.0f * static_cast<float>(x) / static_cast<float>(windowWidth) - 1.0f;
    throttle = -(2.0f * static_cast<float>(y) / static_cast<float>(windowHeight) - 1.0f);
}

bool RegisterLauncherClass() {
    return plat::RegisterLauncherClass(shell.windowClassName, WindowProc);
}

bool CreateLauncherWindow(int showCommand) {
    shell.mainWindow = plat::CreateLauncherWindow(shell.windowClassName, shell.windowTitle,
                                                  shell.windowWidth, shell.windowHeight);
    if (!shell.mainWindow) {
        return false;
    }
    RgbImage picture;
    if (ReadBmpFile(shell.titlePicturePath, picture) == BmpResult::Ok) {
        shell.titlePicture =
            plat::CreateTitlePicture(picture.rgb.data(), picture.width, picture.height);
    }
    plat::ShowWindow(shell.mainWindow, showCommand);
    plat::UpdateWindow(shell.mainWindow);
    return true;
}

intptr_t WindowProc(plat::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case plat::kMsgDestroy:
        plat::PostQuitMessage(0);
        return 0;
    case plat::kMsgPaint: {
        plat::PaintContext* paint = plat::BeginPaint(window);
        if (!game.active && paint && shell.titlePicture) {
            plat::StretchTitlePicture(paint, shell.titlePicture, kTitlePictureWidth,
                                      kTitlePictureHeight, shell.windowWidth, shell.windowHeight);
        }
        plat::EndPaint(window, paint);
        return 0;
    }
    case plat::kMsgKeyDown: {
        if (wParam < sizeof(game.keys)) {
            game.keys[wParam] = 1;
        }
        if (playback.active()) {
            if (wParam == kKeyQ || wParam == kKeyEscape) {
                EndWatching();
                return 0;
            }
            playback.KeyPressed(static_cast<int>(wParam));
        }
        if (game.active && (wParam == kKeyQ || wParam == kKeyEscape)) {
            shell.quitRequested = 1;
        }
        if (!game.active && wParam == kKeyEnter) {
            plat::SendWindowMessage(window, plat::kMsgCommand, kCommandStart, 0);
        }
        return 0;
    }
    case plat::kMsgKeyUp:
        if (wParam < sizeof(game.keys)) {
            game.keys[wParam] = 0;
        }
        return 0;
    case plat::kMsgSize:
        return 0; // the GL viewport stays as it was set
    case plat::kMsgMouseMove: {
        int x = 0;
        int y = 0;
        plat::GetCursorClientPosition(window, &x, &y);
        MouseToInputs(x, y, shell.windowWidth, shell.windowHeight, game.playerSteer,
                      game.playerThrottle);
        return 0;
    }
    case plat::kMsgCommand:
        switch (static_cast<int>(wParam & 0xFFFF)) {
        case kCommandAbout:
            plat::RunModalDialog(kDialogAbout, window, AboutDialogProc);
            return 0;
        case kCommandExit:
            plat::DestroyWindow(window);
            return 0;
        case kCommandStart:
            StartRace(window);
            return 0;
        case kCommandOptions:
            plat::RunModalDialog(kDialogOptions, window, OptionsDialogProc);
            return 0;
        case kCommandVillage:
            plat::RunModalDialog(kDialogVillage, window, VillageDialogProc);
            return 0;
        case kCommandControls:
            plat::RunModalDialog(kDialogControls, window, ControlsDialogProc);
            return 0;
        case kCommandWatchReplay:
            ChooseReplayToWatch(window);
            return 0;
        case kCommandHelp:
            plat::OpenDocument(window, shell.helpPath);
            return 0;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return plat::DefaultWindowProc(window, message, wParam, lParam);
}

bool RunMessageLoopOnce(plat::AcceleratorTable* accelerators, int& exitCode) {
    plat::Message message;
    if (plat::PeekQueuedMessage(&message, true)) {
        if (message.message == plat::kMsgQuit) {
            if (shell.skipNextQuit) {
                shell.skipNextQuit = 0;
                return true;
            }
            shell.quitRequested = 1;
            exitCode = static_cast<int>(message.wParam);
            return false;
        }
        if (!plat::TranslateAcceleratorKey(message.window, accelerators, &message)) {
            plat::TranslateKeyMessage(&message);
            plat::DispatchQueuedMessage(&message);
        }
        return !shell.quitRequested;
    }
    if (game.active) {
        game.Frame();
        game.KeepFinishedReplay(); // written between frames
        // Sleep until a message arrives or the next frame is due, instead of spinning.
        plat::WaitForMessage(game.MillisecondsUntilFrame());
    } else {
        plat::WaitForMessage(plat::kWaitForever);
    }
    return !shell.quitRequested;
}

int AppMain(int showCommand) {
    LoadOptions(shell.options);
    ApplyDisplayOptions();
    LoadPlayerSettings();
    plat::LoadGameString(kStringWindowTitle, shell.windowTitle, 100);
    plat::LoadGameString(kStringClassName, shell.windowClassName, 100);
    plat::LoadGameString(kStringTitlePicture, shell.titlePicturePath, 100);
    MakeMediaPathInPlace(shell.titlePicturePath);
    plat::LoadGameString(kStringHelpPage, shell.helpPath, 100);
    MakeMediaPathInPlace(shell.helpPath);

    if (!LoadCommandLineReplay()) {
        return 1;
    }
    RegisterLauncherClass();
    if (!CreateLauncherWindow(LauncherShowCommand(showCommand))) {
        return 0;
    }
    StartCommandLineReplay(shell.mainWindow);
    plat::AcceleratorTable* accelerators = plat::LoadAcceleratorTable(kAcceleratorTable);

    plat::Message first;
    plat::PeekQueuedMessage(&first, false);
    // The quit message carries the exit code. Q and Escape end a race normally, with 0 (not
    // with the key's code, which was the last message the loop took).
    int exitCode = 0;
    while (!shell.quitRequested && RunMessageLoopOnce(accelerators, exitCode)) {
    }

    plat::DestroyAcceleratorTable(accelerators);
    if (fineTimerRaised) {
        plat::EndFineTimer();
        fineTimerRaised = false;
    }
    return exitCode;
}
