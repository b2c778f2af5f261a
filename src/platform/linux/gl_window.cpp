// The game window on SDL2: the display mode, the OpenGL context, and SDL's events turned into
// the game's events; the hidden context of tests and tools.
#include <SDL.h>
#include <SDL_syswm.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>

#include "core/media.h"
#include "platform/linux/module.h"
#include "resources/resources.h"

namespace plat {

namespace {

const char kRasteriserThreads[] = "0"; // drawn on the calling thread

Window gameWindow;
SDL_GLContext glContext = nullptr;
bool cursorHidden = false;

SDL_Window* hiddenWindow = nullptr;
SDL_GLContext hiddenContext = nullptr;

int sdlFd = -1;

void SetGLAttributes(int bits) {
    const bool sixteen = bits <= 16;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, sixteen ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, sixteen ? 6 : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, sixteen ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// SDL drops joystick input while it has windows and none of them has the keyboard focus;
// the Windows joystick is read whatever has the focus.
void KeepJoystickWithoutFocus() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
}

void SetWindowIcon(SDL_Window* window) {
    char path[kPathCapacity];
    GdkPixbuf* icon =
        MakeIconPath(path, kIconLarge) ? gdk_pixbuf_new_from_file(path, nullptr) : nullptr;
    if (!icon) {
        return; // no icon is fine
    }
    const bool alpha = gdk_pixbuf_get_has_alpha(icon);
    if (gdk_pixbuf_get_bits_per_sample(icon) == 8 &&
        gdk_pixbuf_get_n_channels(icon) == (alpha ? 4 : 3)) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            gdk_pixbuf_get_pixels(icon), gdk_pixbuf_get_width(icon), gdk_pixbuf_get_height(icon),
            alpha ? 32 : 24, gdk_pixbuf_get_rowstride(icon),
            alpha ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_RGB24);
        if (surface) {
            SDL_SetWindowIcon(window, surface);
            SDL_FreeSurface(surface);
        }
    }
    g_object_unref(icon);
}

void NoteSdlConnection(SDL_Window* window) {
    if (sdlFd >= 0) {
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        sdlFd = ConnectionNumber(info.info.x11.display);
    }
}

struct SdlKeyCode {
    SDL_Keycode sym;
    uint32_t code;
};
const SdlKeyCode kSdlKeyCodes[] = {
    {SDLK_BACKSPACE, 0x08},    {SDLK_TAB, 0x09},          {SDLK_RETURN, 0x0D},
    {SDLK_KP_ENTER, 0x0D},     {SDLK_LSHIFT, 0x10},       {SDLK_RSHIFT, 0x10},
    {SDLK_LCTRL, 0x11},        {SDLK_RCTRL, 0x11},        {SDLK_LALT, 0x12},
    {SDLK_RALT, 0x12},         {SDLK_PAUSE, 0x13},        {SDLK_CAPSLOCK, 0x14},
    {SDLK_ESCAPE, 0x1B},       {SDLK_SPACE, 0x20},        {SDLK_PAGEUP, 0x21},
    {SDLK_PAGEDOWN, 0x22},     {SDLK_END, 0x23},          {SDLK_HOME, 0x24},
    {SDLK_LEFT, 0x25},         {SDLK_UP, 0x26},           {SDLK_RIGHT, 0x27},
    {SDLK_DOWN, 0x28},         {SDLK_PRINTSCREEN, 0x2C},  {SDLK_INSERT, 0x2D},
    {SDLK_DELETE, 0x2E},       {SDLK_LGUI, 0x5B},         {SDLK_RGUI, 0x5C},
    {SDLK_APPLICATION, 0x5D},  {SDLK_KP_0, 0x60},         {SDLK_KP_1, 0x61},
    {SDLK_KP_2, 0x62},         {SDLK_KP_3, 0x63},         {SDLK_KP_4, 0x64},
    {SDLK_KP_5, 0x65},         {SDLK_KP_6, 0x66},         {SDLK_KP_7, 0x67},
    {SDLK_KP_8, 0x68},         {SDLK_KP_9, 0x69},         {SDLK_KP_MULTIPLY, 0x6A},
    {SDLK_KP_PLUS, 0x6B},      {SDLK_KP_MINUS, 0x6D},     {SDLK_KP_PERIOD, 0x6E},
    {SDLK_KP_DIVIDE, 0x6F},    {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
    {SDLK_SEMICOLON, 0xBA},    {SDLK_EQUALS, 0xBB},       {SDLK_COMMA, 0xBC},
    {SDLK_MINUS, 0xBD},        {SDLK_PERIOD, 0xBE},       {SDLK_SLASH, 0xBF},
    {SDLK_BACKQUOTE, 0xC0},    {SDLK_LEFTBRACKET, 0xDB},  {SDLK_BACKSLASH, 0xDC},
    {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
};

// Shifted characters of a US keyboard, in pairs.
const char kUsShifted[] = "1!2@3#4$5%6^7&8*9(0)-_=+[{]}\\|;:'\"`~,<.>/?";

} // namespace

namespace linux_backend {

uint32_t KeyCodeFromSdlKey(int32_t sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) {
        return static_cast<uint32_t>(sym - SDLK_a + 'A');
    }
    if (sym >= SDLK_0 && sym <= SDLK_9) {
        return static_cast<uint32_t>(sym);
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        return 0x70 + static_cast<uint32_t>(sym - SDLK_F1);
    }
    if (sym >= SDLK_F13 && sym <= SDLK_F24) {
        return 0x7C + static_cast<uint32_t>(sym - SDLK_F13);
    }
    for (const SdlKeyCode& entry : kSdlKeyCodes) {
        if (entry.sym == sym) {
            return entry.code;
        }
    }
    return 0;
}

uint32_t CharacterFromSdlKey(int32_t sym, bool shift, bool control) {
    switch (sym) {
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_TAB:
        return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_ESCAPE:
        return 27;
    default:
        break;
    }
    if (sym >= SDLK_a && sym <= SDLK_z) {
        if (control) {
            return static_cast<uint32_t>(sym - SDLK_a + 1);
        }
        return static_cast<uint32_t>(shift ? sym - SDLK_a + 'A' : sym);
    }
    if (sym < 0x20 || sym >= 0x7F) {
        return 0;
    }
    if (shift) {
        for (int i = 0; kUsShifted[i] != '\0'; i += 2) {
            if (kUsShifted[i] == sym) {
                return static_cast<unsigned char>(kUsShifted[i + 1]);
            }
        }
    }
    return static_cast<uint32_t>(sym);
}

bool EventFromSdl(const SDL_Event& sdlEvent, Window* window, uint32_t keyText, Event* event) {
    event->window = window;
    switch (sdlEvent.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Keysym& keysym = sdlEvent.key.keysym;
        KeyChange key;
        key.down = sdlEvent.type == SDL_KEYDOWN;
        key.code = KeyCodeFromSdlKey(keysym.sym);
        key.alt = (keysym.mod & KMOD_ALT) != 0;
        // The text of the key, with the layout's shift levels, over the US guess.
        key.character = keyText != 0
                            ? keyText
                            : CharacterFromSdlKey(keysym.sym, (keysym.mod & KMOD_SHIFT) != 0,
                                                  (keysym.mod & KMOD_CTRL) != 0);
        return EventFromKey(key, event);
    }
    case SDL_MOUSEMOTION:
        event->kind = EventKind::MouseMove;
        event->x = sdlEvent.motion.x;
        event->y = sdlEvent.motion.y;
        return true;
    case SDL_WINDOWEVENT:
        switch (sdlEvent.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            event->kind = EventKind::Close;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            event->kind = EventKind::Paint;
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            event->kind = EventKind::Size;
            event->x = sdlEvent.window.data1;
            event->y = sdlEvent.window.data2;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            event->kind = EventKind::FocusLost;
            return true;
        default:
            return false;
        }
    default:
        return false; // SDL_QUIT among them: the window's close box is its own event
    }
}

Window* GameWindow() {
    return gameWindow.sdlWindow ? &gameWindow : nullptr;
}

int SdlConnectionFd() {
    return sdlFd;
}

} // namespace linux_backend

GameWindowError OpenGameWindow(const GameWindowConfig& config, Window** window) {
    *window = nullptr;
    if (!SDL_WasInit(SDL_INIT_VIDEO) || gameWindow.sdlWindow || config.width <= 0 ||
        config.height <= 0) {
        return GameWindowError::Window;
    }
    SDL_DisplayMode mode{};
    if (config.fullscreen) {
        // The size decides; the colour depth is the display's, whatever `bits` asks for.
        SDL_DisplayMode wanted{};
        wanted.w = config.width;
        wanted.h = config.height;
        if (!SDL_GetClosestDisplayMode(0, &wanted, &mode) || mode.w != config.width ||
            mode.h != config.height) {
            return GameWindowError::FullscreenMode;
        }
        SDL_ShowCursor(SDL_DISABLE);
        cursorHidden = true;
    }
    // The visual is chosen when the window is made, so the pixel format is asked for now.
    SetGLAttributes(config.bits);
    KeepJoystickWithoutFocus();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (config.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN;
    }
    SDL_Window* sdlWindow =
        SDL_CreateWindow(config.title ? config.title : "", SDL_WINDOWPOS_UNDEFINED,
                         SDL_WINDOWPOS_UNDEFINED, config.width, config.height, flags);
    if (!sdlWindow) {
        return GameWindowError::Window;
    }
    if (config.fullscreen) {
        SDL_SetWindowDisplayMode(sdlWindow, &mode);
    }
    SetWindowIcon(sdlWindow);
    gameWindow.handler = config.handler;
    gameWindow.sdlWindow = sdlWindow;
    NoteSdlConnection(sdlWindow);
    glContext = SDL_GL_CreateContext(sdlWindow);
    if (!glContext) {
        return GameWindowError::CreateContext;
    }
    if (SDL_GL_MakeCurrent(sdlWindow, glContext) != 0) {
        return GameWindowError::MakeCurrent;
    }
    SDL_GL_SetSwapInterval(0); // frames are paced by the game, not by the display
    SDL_ShowWindow(sdlWindow);
    SDL_RaiseWindow(sdlWindow);
    SDL_SetWindowInputFocus(sdlWindow);
    *window = &gameWindow;
    return GameWindowError::Ok;
}

uint32_t CloseGameWindow(Window*) {
    uint32_t failed = 0;
    if (cursorHidden) {
        SDL_ShowCursor(SDL_ENABLE);
        cursorHidden = false;
    }
    if (glContext) {
        if (SDL_GL_MakeCurrent(gameWindow.sdlWindow, nullptr) != 0) {
            failed |= kCloseReleaseContext;
        }
        SDL_GL_DeleteContext(glContext);
        glContext = nullptr;
    }
    if (gameWindow.sdlWindow) {
        // Leaving fullscreen gives the desktop its own mode back.
        SDL_DestroyWindow(gameWindow.sdlWindow);
    }
    gameWindow = Window{};
    return failed;
}

void PrepareRenderer() {
    // llvmpipe, Mesa's software renderer (virtual machines, remote desktops, machines without
    // a GPU driver), starts one rasteriser thread per processor. The game draws at most 33
    // frames a second, and a frame of it fills in about 10 ms on the calling thread; spread
    // over other threads, even two, the same frame costs far more processor time in
    // hand-offs and cold caches. A player's own choice in LP_NUM_THREADS stands, and other drivers
    // never read it.
    setenv("LP_NUM_THREADS", kRasteriserThreads, 0);
}

void SwapGLBuffers() {
    if (gameWindow.sdlWindow) {
        SDL_GL_SwapWindow(gameWindow.sdlWindow);
    }
}

bool CreateHiddenGLContext(int width, int height) {
    if (hiddenContext) {
        return SDL_GL_MakeCurrent(hiddenWindow, hiddenContext) == 0; // one for the whole run
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    SetGLAttributes(24);
    KeepJoystickWithoutFocus();
    hiddenWindow = SDL_CreateWindow("", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!hiddenWindow) {
        return false;
    }
    hiddenContext = SDL_GL_CreateContext(hiddenWindow);
    if (!hiddenContext || SDL_GL_MakeCurrent(hiddenWindow, hiddenContext) != 0) {
        DestroyHiddenGLContext();
        return false;
    }
    return true;
}

void DestroyHiddenGLContext() {
    if (hiddenContext) {
        SDL_GL_MakeCurrent(hiddenWindow, nullptr);
        SDL_GL_DeleteContext(hiddenContext);
        hiddenContext = nullptr;
    }
    if (hiddenWindow) {
        SDL_DestroyWindow(hiddenWindow);
        hiddenWindow = nullptr;
    }
}

} // namespace plat
