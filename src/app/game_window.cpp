// The game window: display mode, window, pixel format and rendering context, each failing
// step named in its own message.
#include "app/shell.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {
bool glDeviceContext = false;
bool glRenderContext = false;

constexpr const char* kErrorCaption = "ERROR";
constexpr const char* kShutdownCaption = "SHUTDOWN ERROR";

void CreationError(const char* text) {
    plat::ShowMessageBox(text, kErrorCaption, plat::kMbOk | plat::kMbIconExclamation);
}

void ShutdownError(const char* text) {
    plat::ShowMessageBox(text, kShutdownCaption, plat::kMbOk | plat::kMbIconInformation);
}

bool FailCreation(const char* text) {
    DestroyGameWindow();
    CreationError(text);
    return false;
}
} // namespace

bool CreateGameWindow(const char* title, int width, int height, int bits, bool fullscreen) {
    shell.fullscreen = fullscreen;
    plat::SaveDisplayMode();
    if (shell.fullscreen && !plat::ChangeToFullscreenMode(width, height, bits)) {
        int answer = plat::ShowMessageBox("The Requested Fullscreen Mode Is Not Supported By\n"
                                          "Your Video Card. Use Windowed Mode Instead?",
                                          "Vexo GL", plat::kMbYesNo | plat::kMbIconWarning);
        if (answer != plat::kIdYes) {
            plat::ShowMessageBox("Program Will Now Close.", kErrorCaption,
                                 plat::kMbOk | plat::kMbIconStop);
            return false;
        }
        shell.fullscreen = 0;
    }
    if (!plat::RegisterGameClass(shell.windowClassName, WindowProc)) {
        CreationError("Failed To Register The Window Class.");
        return false;
    }
    if (shell.fullscreen) {
        plat::ShowCursor(false);
    }
    shell.mainWindow =
        plat::CreateGameWindow(shell.windowClassName, title, width, height, shell.fullscreen);
    if (!shell.mainWindow) {
        return FailCreation("Window Creation Error.");
    }
    glDeviceContext = plat::GetGLDeviceContext(shell.mainWindow);
    if (!glDeviceContext) {
        return FailCreation("Can't Create A GL Device Context.");
    }
    int format = plat::ChooseGLPixelFormat(bits);
    if (format == 0) {
        return FailCreation("Can't Find A Suitable PixelFormat.");
    }
    if (!plat::SetGLPixelFormat(format)) {
        return FailCreation("Can't Set The PixelFormat.");
    }
    glRenderContext = plat::CreateGLContext();
    if (!glRenderContext) {
        return FailCreation("Can't Create A GL Rendering Context.");
    }
    if (!plat::MakeGLContextCurrent()) {
        return FailCreation("Can't Activate The GL Rendering Context.");
    }
    plat::ShowGameWindow(shell.mainWindow);
    return true;
}

void DestroyGameWindow() {
    if (shell.fullscreen) {
        plat::RestoreDisplayMode();
        plat::ShowCursor(true);
    }
    if (glRenderContext) {
        if (!plat::ReleaseGLContextCurrent()) {
            ShutdownError("Release Of DC And RC Failed.");
        }
        if (!plat::DeleteGLContext()) {
            ShutdownError("Release Rendering Context Failed.");
        }
        glRenderContext = false;
    }
    if (glDeviceContext) {
        if (!plat::ReleaseGLDeviceContext(shell.mainWindow)) {
            ShutdownError("Release Device Context Failed.");
        }
        glDeviceContext = false;
    }
    if (shell.mainWindow) {
        if (!plat::DestroyWindow(shell.mainWindow)) {
            ShutdownError("Could Not Release hWnd.");
        }
        shell.mainWindow = nullptr;
    }
    if (!plat::UnregisterWindowClass(shell.windowClassName)) {
        ShutdownError("Could Not Unregister Class.");
    }
}
