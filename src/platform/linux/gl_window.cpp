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
    {SDLK_BACKSPACE, kKeyBackspace},
    {SDLK_TAB, kKeyTab},
    {SDLK_RETURN, kKeyEnter},
    {SDLK_KP_ENTER, kKeyEnter},
    {SDLK_LSHIFT, kKeyShift},
    {SDLK_RSHIFT, kKeyShift},
    {SDLK_LCTRL, kKeyControl},
    {SDLK_RCTRL, kKeyControl},
    {SDLK_LALT, kKeyAlt},
    {SDLK_RALT, kKeyAlt},
    {SDLK_PAUSE, kKeyPause},
    {SDLK_CAPSLOCK, kKeyCapsLock},
    {SDLK_ESCAPE, kKeyEscape},
    {SDLK_SPACE, kKeySpace},
    {SDLK_PAGEUP, kKeyPageUp},
    {SDLK_PAGEDOWN, kKeyPageDown},
    {SDLK_END, kKeyEnd},
    {SDLK_HOME, kKeyHome},
    {SDLK_LEFT, kKeyLeft},
    {SDLK_UP, kKeyUp},
    {SDLK_RIGHT, kKeyRight},
    {SDLK_DOWN, kKeyDown},
    {SDLK_PRINTSCREEN, kKeyPrintScreen},
    {SDLK_INSERT, kKeyInsert},
    {SDLK_DELETE, kKeyDelete},
    {SDLK_LGUI, kKeySystemLeft},
    {SDLK_RGUI, kKeySystemRight},
    {SDLK_APPLICATION, kKeyContextMenu},
    {SDLK_KP_0, kKeyPad0},
    {SDLK_KP_1, kKeyPad0 + 1},
    {SDLK_KP_2, kKeyPad0 + 2},
    {SDLK_KP_3, kKeyPad0 + 3},
    {SDLK_KP_4, kKeyPad0 + 4},
    {SDLK_KP_5, kKeyPad0 + 5},
    {SDLK_KP_6, kKeyPad0 + 6},
    {SDLK_KP_7, kKeyPad0 + 7},
    {SDLK_KP_8, kKeyPad0 + 8},
    {SDLK_KP_9, kKeyPad0 + 9},
    {SDLK_KP_MULTIPLY, kKeyPadMultiply},
    {SDLK_KP_PLUS, kKeyPadAdd},
    {SDLK_KP_MINUS, kKeyPadSubtract},
    {SDLK_KP_PERIOD, kKeyPadDecimal},
    {SDLK_KP_DIVIDE, kKeyPadDivide},
    {SDLK_NUMLOCKCLEAR, kKeyNumLock},
    {SDLK_SCROLLLOCK, kKeyScrollLock},
    {SDLK_SEMICOLON, kKeySemicolon},
    {SDLK_EQUALS, kKeyEquals},
    {SDLK_COMMA, kKeyComma},
    {SDLK_MINUS, kKeyMinus},
    {SDLK_PERIOD, kKeyPeriod},
    {SDLK_SLASH, kKeySlash},
    {SDLK_BACKQUOTE, kKeyGrave},
    {SDLK_LEFTBRACKET, kKeyLeftBracket},
    {SDLK_BACKSLASH, kKeyBackslash},
    {SDLK_RIGHTBRACKET, kKeyRightBracket},
    {SDLK_QUOTE, kKeyApostrophe},
};

// Shifted characters of a US keyboard, in pairs.
const char kUsShifted[] = "1!2@3#4$5%6^7&8*9(0)-_=+[{]}\\|;:'\"`~,<.>/?";

} // namespace

namespace linux_backend {

uint32_t KeyCodeFromSdlKey(int32_t sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) {
        return KeyOfLetter(static_cast<char>(sym - SDLK_a + 'A'));
    }
    if (sym >= SDLK_0 && sym <= SDLK_9) {
        return static_cast<uint32_t>(sym);
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        return KeyOfFunction(1 + (sym - SDLK_F1));
    }
    if (sym >= SDLK_F13 && sym <= SDLK_F24) {
        return KeyOfFunction(13 + (sym - SDLK_F13));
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
        return GameWindowError::Context;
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
            failed |= kLeftContextCurrent;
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
