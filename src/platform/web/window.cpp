// The page's windows: the launcher is the HTML beside the canvas (its buttons give the menu's
// commands), the game window is the canvas with a WebGL context under emscripten's OpenGL 1.1
// emulation. Events wait in a queue until the frame loop hands them out; nothing here blocks.
#include "platform/window.h"

#include <cstring>
#include <vector>

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "platform/web/page.h"
#include "resources/resources.h"

namespace plat {

struct Window {
    EventHandlerFn handler = nullptr;
    bool game = false;
};

struct TitlePicture {
    std::vector<uint8_t> rgb; // a copy: the caller's pixels go once it is made
    int width = 0, height = 0;
};

namespace {

Window launcher;
Window gameWindow;
TitlePicture titlePicture;

// A ring of events, filled by the browser's callbacks between two frames.
constexpr int kQueueSize = 256;
Event queue[kQueueSize];
int queueHead = 0, queueCount = 0;
uint32_t framesShown = 0;

void Push(Window* window, const Event& event) {
    if (window == nullptr || window->handler == nullptr || queueCount == kQueueSize) {
        return;
    }
    Event& slot = queue[(queueHead + queueCount) % kQueueSize];
    slot = event;
    slot.window = window;
    ++queueCount;
}

// The window that hears the keyboard and the mouse: the race once it is open.
Window* Listening() {
    if (gameWindow.handler != nullptr) {
        return &gameWindow;
    }
    return launcher.handler != nullptr ? &launcher : nullptr;
}

// The browser's key codes are Windows' virtual keys, the game's own codes.
EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* key, void*) {
    Window* window = Listening();
    if (window == nullptr || key->keyCode == 0 || key->keyCode > 0xFF) {
        return EM_FALSE;
    }
    Event event;
    event.kind = type == EMSCRIPTEN_EVENT_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
    event.key = key->keyCode;
    if (event.kind == EventKind::KeyDown && key->repeat) {
        return EM_TRUE; // a held key is one press, as the desktops' key-down once
    }
    Push(window, event);
    // The race keeps its keys: the arrows do not scroll the page under it.
    return window->game ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnMouseMove(int, const EmscriptenMouseEvent* mouse, void*) {
    if (gameWindow.handler == nullptr) {
        return EM_FALSE;
    }
    Event event;
    event.kind = EventKind::MouseMove;
    event.x = mouse->targetX;
    event.y = mouse->targetY;
    Push(&gameWindow, event);
    return EM_FALSE;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void*) {
    Event event;
    event.kind = EventKind::FocusLost;
    Push(Listening(), event);
    return EM_FALSE;
}

void ListenOnce() {
    static bool listening = false;
    if (listening) {
        return;
    }
    listening = true;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
    emscripten_set_mousemove_callback("#game", nullptr, EM_FALSE, OnMouseMove);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnBlur);
}

} // namespace

} // namespace plat

// A button of the page's launcher: the menu item of the same command.
extern "C" EMSCRIPTEN_KEEPALIVE void trolvan_command(int command) {
    plat::Event event;
    event.kind = plat::EventKind::Command;
    event.command = command;
    plat::Push(plat::Listening(), event);
}

// The frames the race has drawn since the page opened.
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t trolvan_frames_shown() {
    return plat::framesShown;
}

namespace plat {

bool DispatchNextEvent() {
    if (queueCount == 0) {
        return false;
    }
    const Event event = queue[queueHead];
    queueHead = (queueHead + 1) % kQueueSize;
    --queueCount;
    if (event.window->handler != nullptr) {
        event.window->handler(event);
    }
    return true;
}

// The browser wakes the page for each animation frame: there is nothing to wait for here.
void WaitForEvent(uint32_t) {}

int LoadGameString(int id, char* out, int capacity) {
    return CopyString(id, out, capacity);
}

TitlePicture* CreateTitlePicture(const uint8_t* rgb, int width, int height) {
    if (rgb == nullptr || width <= 0 || height <= 0) {
        return nullptr;
    }
    titlePicture.rgb.assign(rgb, rgb + static_cast<size_t>(width) * height * 3);
    titlePicture.width = width;
    titlePicture.height = height;
    return &titlePicture;
}

// The menu's items that the page offers: no network race (a browser cannot send UDP), no
// Exit (the page stays), and none of those that open a dialog but Watch Replay, whose file
// dialog the page's file input answers.
bool OfferedInPage(int command) {
    switch (command) {
    case kCommandStart:
    case kCommandTimeTrial:
    case kCommandStartForTwo:
    case kCommandCup:
    case kCommandWatchReplay:
    case kCommandWatchBestRace:
    case kCommandHelp:
        return true;
    default:
        return false;
    }
}

void AddMenuOnce() {
    static bool added = false;
    if (added) {
        return;
    }
    added = true;
    for (int i = 0; i < kLauncherMenu.itemCount; ++i) {
        const MenuItemResource& item = kLauncherMenu.items[i];
        if (item.text != nullptr && OfferedInPage(item.command)) {
            trolvan_add_menu_button(item.text, item.command, item.command == kCommandWatchReplay);
        }
    }
}

Window* OpenLauncher(const LauncherConfig& config) {
    ListenOnce();
    AddMenuOnce();
    launcher.handler = config.handler;
    launcher.game = false;
    trolvan_show_launcher(true);
    Event paint;
    paint.kind = EventKind::Paint;
    Push(&launcher, paint);
    return &launcher;
}

void CloseLauncher(Window*) {
    launcher = Window{};
}

void DrawTitlePicture(Window*, TitlePicture* picture, int, int, int, int) {
    if (picture != nullptr) {
        trolvan_show_title_picture(picture->rgb.data(), picture->width, picture->height);
    }
}

void OpenDocument(Window*, const char* path) {
    if (path != nullptr && path[0] != '\0') {
        trolvan_open_in_page(path);
    }
}

// A dialog would have to wait for its answer, and the page cannot wait: the choices are HTML
// beside the canvas instead, and a dialog asked for does not open.
DialogResult RunModalDialog(int, Window*, DialogHandlerFn) {
    return DialogResult{};
}
void EndDialog(Dialog*, int) {}
void CheckDialogButton(Dialog*, int, bool) {}
void SetDialogItemText(Dialog*, int, const char*) {}
void GetDialogItemText(Dialog*, int, char* text, size_t capacity) {
    if (text != nullptr && capacity > 0) {
        text[0] = '\0';
    }
}
void EnableDialogItem(Dialog*, int, bool) {}
void ShowDialogItem(Dialog*, int, bool) {}
void SetDialogItemPicture(Dialog*, int, const uint8_t*, int, int) {}

void PrepareRenderer() {}

GameWindowError OpenGameWindow(const GameWindowConfig& config, Window** window) {
    *window = nullptr;
    // A page may not take the screen on its own: fullscreen races in the canvas at its size.
    if (gameWindow.handler != nullptr || config.width <= 0 || config.height <= 0) {
        return GameWindowError::Window;
    }
    ListenOnce();
    if (!trolvan_open_gl_canvas(config.width, config.height)) {
        return GameWindowError::Context;
    }
    gameWindow.handler = config.handler;
    gameWindow.game = true;
    trolvan_show_launcher(false);
    *window = &gameWindow;
    return GameWindowError::Ok;
}

// The context stays with the page's canvas for the next race; the game has deleted what it
// made in it.
uint32_t CloseGameWindow(Window*) {
    gameWindow = Window{};
    // Events of the race window still waiting go with it.
    int kept = 0;
    for (int i = 0; i < queueCount; ++i) {
        const Event& event = queue[(queueHead + i) % kQueueSize];
        if (event.window != &gameWindow) {
            queue[(queueHead + kept) % kQueueSize] = event;
            ++kept;
        }
    }
    queueCount = kept;
    trolvan_show_launcher(true);
    return 0;
}

// The browser shows the canvas when the animation frame's callback returns: here the frame
// is only counted, for the page's frame rate.
void SwapGLBuffers() {
    ++framesShown;
}

bool CreateHiddenGLContext(int, int) {
    return false;
}
void DestroyHiddenGLContext() {}

} // namespace plat
