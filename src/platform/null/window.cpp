// The game window without a display: it opens at once, hears no event and presents every
// frame to nobody, with the GL stand-in (gl_stand_in.cpp) as its context. The launcher and the
// dialogs belong to programs that show something: a program on this back end that reaches for
// them does not link.
#include "platform/null/gl_stand_in.h"
#include "platform/window.h"

namespace plat {

struct Window {
    EventHandlerFn handler = nullptr;
};

namespace {
Window gameWindow;
bool gameWindowOpen = false;
} // namespace

bool DispatchNextEvent() {
    return false;
}

void WaitForEvent(uint32_t) {} // nothing will come: the caller's due time is now

void PrepareRenderer() {}

GameWindowError OpenGameWindow(const GameWindowConfig& config, Window** window) {
    *window = nullptr;
    // Nothing to switch: a fullscreen window is as good as any other.
    if (gameWindowOpen || config.width <= 0 || config.height <= 0) {
        return GameWindowError::Window;
    }
    gameWindow.handler = config.handler;
    gameWindowOpen = true;
    *window = &gameWindow;
    return GameWindowError::Ok;
}

uint32_t CloseGameWindow(Window*) {
    gameWindow = Window{};
    gameWindowOpen = false;
    return 0;
}

void SwapGLBuffers() {
    null_gl::CountSwap();
}

bool CreateHiddenGLContext(int width, int height) {
    return width > 0 && height > 0;
}

void DestroyHiddenGLContext() {}

} // namespace plat
