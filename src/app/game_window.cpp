// The game window: each failing step of opening it, and of undoing a failed opening, named
// in its own message.
#include "app/shell.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {
constexpr const char* kErrorCaption = "ERROR";
constexpr const char* kShutdownCaption = "SHUTDOWN ERROR";

// FullscreenMode has no text here, because CreateGameWindow answers it with a question and a
// windowed attempt.
const char* CreationErrorText(plat::GameWindowError error) {
    switch (error) {
    case plat::GameWindowError::Window:
        return "Window Creation Error.";
    case plat::GameWindowError::PixelFormat:
        return "Can't Find A Suitable PixelFormat.";
    case plat::GameWindowError::Context:
        return "Can't Create A GL Rendering Context.";
    case plat::GameWindowError::MakeCurrent:
        return "Can't Activate The GL Rendering Context.";
    default:
        return nullptr;
    }
}

// Pairs one bit of what CloseGameWindow returns with the message for it.
struct ShutdownStep {
    uint32_t bit;
    const char* text;
};
// The order here is the order of the message boxes.
constexpr ShutdownStep kShutdownSteps[] = {
    {plat::kLeftContextCurrent, "Release Of DC And RC Failed."},
    {plat::kLeftContext, "Release Rendering Context Failed."},
    {plat::kLeftWindow, "Could Not Release hWnd."},
};
} // namespace

// Opens the window into shell.mainWindow, with at most two attempts: a second is made only when
// the fullscreen mode was refused and the player agrees to a window.
bool CreateGameWindow(const char* title, int width, int height, int bits, bool fullscreen) {
    plat::GameWindowConfig config;
    config.title = title;
    config.width = width;
    config.height = height;
    config.bits = bits;
    config.fullscreen = fullscreen;
    config.handler = HandleEvent;
    plat::GameWindowError error = plat::OpenGameWindow(config, &shell.mainWindow);
    if (error == plat::GameWindowError::FullscreenMode) {
        const plat::MessageAnswer answer =
            plat::ShowMessageBox("The Requested Fullscreen Mode Is Not Supported By\n"
                                 "Your Video Card. Use Windowed Mode Instead?",
                                 "Vexo GL", plat::MessageKind::Question);
        if (answer != plat::MessageAnswer::Yes) {
            plat::ShowMessageBox("Program Will Now Close.", kErrorCaption,
                                 plat::MessageKind::Fatal);
            return false;
        }
        // The rest of the configuration stays as it was, so the second attempt differs in this
        // alone.
        config.fullscreen = false;
        error = plat::OpenGameWindow(config, &shell.mainWindow);
    }
    // Records the mode last tried, not the one asked for: a fullscreen request that ended in a
    // window leaves false here.
    shell.fullscreen = config.fullscreen;
    if (error == plat::GameWindowError::Ok) {
        return true;
    }
    DestroyGameWindow(); // what was made goes before the message says what failed
    plat::ShowMessageBox(CreationErrorText(error), kErrorCaption, plat::MessageKind::Problem);
    return false;
}

void DestroyGameWindow() {
    const uint32_t failed = plat::CloseGameWindow(shell.mainWindow);
    // Cleared whatever CloseGameWindow reports, so that the shell does not hold on to a window
    // already given up.
    shell.mainWindow = nullptr;
    for (const ShutdownStep& step : kShutdownSteps) {
        // The bits are tested one by one, so two failed steps bring two boxes and a result of 0
        // brings none.
        if (failed & step.bit) {
            plat::ShowMessageBox(step.text, kShutdownCaption, plat::MessageKind::Information);
        }
    }
}
