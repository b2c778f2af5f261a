// The game window on SDL2: display modes, the OpenGL context, and the window's events
// translated into the queue's messages.
#include <SDL.h>
#include <SDL_syswm.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>

#include "core/media.h"
#include "resources/resources.h"
#include "platform/linux/shell_backend.h"

namespace plat {

namespace {

const char kRasteriserThreads[] = "0"; // drawn on the calling thread

SDL_DisplayMode savedMode{};
SDL_DisplayMode fullscreenMode{};
bool haveFullscreenMode = false;

SDL_Window* glWindow = nullptr; // the window whose "device context" the GL calls use
SDL_GLContext glContext = nullptr;

SDL_Window* hiddenWindow = nullptr;
SDL_GLContext hiddenContext = nullptr;

int sdlFd = -1;
int cursorCount = 0; // Windows' display counter: the cursor shows while it is >= 0
bool lastEventWasKeyDown = false;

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

uint32_t FirstCodePoint(const char* text) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    if (s[0] < 0x80) {
        return s[0];
    }
    if ((s[0] & 0xE0) == 0xC0 && (s[1] & 0xC0) == 0x80) {
        return ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
    }
    if ((s[0] & 0xF0) == 0xE0 && (s[1] & 0xC0) == 0x80 && (s[2] & 0xC0) == 0x80) {
        return ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
    }
    return 0;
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

Window* LiveGameWindow(Window* window) {
    return linux_backend::IsLiveWindow(window) && window->kind == WindowKind::Game ? window
                                                                                   : nullptr;
}

} // namespace

namespace linux_backend {

uint32_t VirtualKeyFromSdlKey(int32_t sym) {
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

int SdlConnectionFd() {
    return sdlFd;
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

void DestroyGameWindowWidgets(Window* window) {
    if (window->sdlWindow == glWindow) {
        glWindow = nullptr; // the context lives on, as a WGL context outlives its window
    }
    SDL_DestroyWindow(window->sdlWindow);
    window->sdlWindow = nullptr;
    window->sdlWindowId = 0;
}

void TranslateSdlEvent(const void* data) {
    const SDL_Event& event = *static_cast<const SDL_Event*>(data);
    const bool keyDownBefore = lastEventWasKeyDown;
    lastEventWasKeyDown = false;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        Window* window = FindWindowBySdlId(event.key.windowID);
        const uint32_t code = VirtualKeyFromSdlKey(event.key.keysym.sym);
        if (!window || code == 0) {
            return;
        }
        const bool down = event.type == SDL_KEYDOWN;
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        uint32_t message = down ? kMsgKeyDown : kMsgKeyUp;
        if (alt || code == 0x12 || code == 0x79) { // Alt+key, Alt and F10 are system keys
            message = down ? kMsgSysKeyDown : kMsgSysKeyUp;
        }
        const uint32_t character =
            down ? CharacterFromSdlKey(event.key.keysym.sym,
                                       (event.key.keysym.mod & KMOD_SHIFT) != 0,
                                       (event.key.keysym.mod & KMOD_CTRL) != 0)
                 : 0;
        PostInputMessage(window, message, code,
                         KeyMessageLParam(alt, down ? event.key.repeat != 0 : true, !down),
                         character);
        lastEventWasKeyDown = down;
        return;
    }
    case SDL_TEXTINPUT: {
        // The text of the key just pressed, with the layout's shift levels applied.
        Window* window = FindWindowBySdlId(event.text.windowID);
        const uint32_t character = FirstCodePoint(event.text.text);
        if (window && keyDownBefore && character != 0) {
            PatchLastInputCharacter(window, character);
        }
        return;
    }
    case SDL_MOUSEMOTION: {
        Window* window = FindWindowBySdlId(event.motion.windowID);
        if (!window) {
            return;
        }
        uintptr_t buttons = 0;
        if (event.motion.state & SDL_BUTTON_LMASK) {
            buttons |= 0x01;
        }
        if (event.motion.state & SDL_BUTTON_RMASK) {
            buttons |= 0x02;
        }
        const SDL_Keymod mod = SDL_GetModState();
        if (mod & KMOD_SHIFT) {
            buttons |= 0x04;
        }
        if (mod & KMOD_CTRL) {
            buttons |= 0x08;
        }
        if (event.motion.state & SDL_BUTTON_MMASK) {
            buttons |= 0x10;
        }
        PostInputMessage(window, kMsgMouseMove, buttons,
                         static_cast<intptr_t>((static_cast<uint32_t>(event.motion.y) << 16) |
                                               (static_cast<uint32_t>(event.motion.x) & 0xFFFF)),
                         0);
        return;
    }
    case SDL_WINDOWEVENT: {
        Window* window = FindWindowBySdlId(event.window.windowID);
        if (!window) {
            return;
        }
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            SendWindowMessage(window, kMsgClose, 0, 0);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            PostInputMessage(window, kMsgPaint, 0, 0, 0);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            PostInputMessage(
                window, kMsgSize, 0,
                static_cast<intptr_t>((static_cast<uint32_t>(event.window.data2) << 16) |
                                      (static_cast<uint32_t>(event.window.data1) & 0xFFFF)),
                0);
            break;
        default:
            break;
        }
        return;
    }
    default:
        return; // SDL_QUIT among them: each window's close box is its own message
    }
}

} // namespace linux_backend

void SaveDisplayMode() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_GetDesktopDisplayMode(0, &savedMode);
    }
}

bool ChangeToFullscreenMode(int width, int height, int) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return false;
    }
    // The size decides; the colour depth is the display's, whatever `bits` asks for.
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    SDL_DisplayMode closest{};
    // SDL only switches with a fullscreen window: the mode is kept for CreateGameWindow.
    if (!SDL_GetClosestDisplayMode(0, &wanted, &closest) || closest.w != width ||
        closest.h != height) {
        return false;
    }
    fullscreenMode = closest;
    haveFullscreenMode = true;
    return true;
}

void RestoreDisplayMode() {
    haveFullscreenMode = false;
    if (glWindow && (SDL_GetWindowFlags(glWindow) & SDL_WINDOW_FULLSCREEN)) {
        SDL_SetWindowFullscreen(glWindow, 0); // back to the desktop's mode
    }
}

bool RegisterGameClass(const char* className, WindowProcFn procedure) {
    return linux_backend::RegisterClass(className, WindowKind::Game, procedure);
}

Window* CreateGameWindow(const char* className, const char* title, int width, int height,
                         bool fullscreen) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) || width <= 0 || height <= 0) {
        return nullptr;
    }
    Window* window = linux_backend::CreateWindowOfClass(className, WindowKind::Game);
    if (!window) {
        return nullptr;
    }
    // The visual is chosen when the window is made, so the pixel format is asked for now.
    SetGLAttributes(16);
    KeepJoystickWithoutFocus();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN;
    }
    SDL_Window* sdlWindow = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED,
                                             SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (!sdlWindow) {
        linux_backend::ReleaseWindow(window);
        return nullptr;
    }
    if (fullscreen && haveFullscreenMode) {
        SDL_SetWindowDisplayMode(sdlWindow, &fullscreenMode);
    }
    SetWindowIcon(sdlWindow);
    window->sdlWindow = sdlWindow;
    window->sdlWindowId = SDL_GetWindowID(sdlWindow);
    linux_backend::NoteSdlConnection(sdlWindow);
    return window;
}

bool GetGLDeviceContext(Window* window) {
    if (!LiveGameWindow(window) || !window->sdlWindow) {
        return false;
    }
    glWindow = window->sdlWindow;
    return true;
}

int ChooseGLPixelFormat(int bits) {
    if (!glWindow) {
        return 0;
    }
    SetGLAttributes(bits);
    return 1; // SDL made the window with a visual that has these
}

bool SetGLPixelFormat(int format) {
    return glWindow && format == 1;
}

bool CreateGLContext() {
    if (!glWindow || glContext) {
        return false;
    }
    // SDL makes a new context current; WGL does not, so the previous one is put back.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    glContext = SDL_GL_CreateContext(glWindow);
    SDL_GL_MakeCurrent(previousWindow, previous);
    return glContext != nullptr;
}

bool MakeGLContextCurrent() {
    if (!glWindow || !glContext || SDL_GL_MakeCurrent(glWindow, glContext) != 0) {
        return false;
    }
    SDL_GL_SetSwapInterval(0); // frames are paced by the game, not by the display
    return true;
}

bool ReleaseGLContextCurrent() {
    return SDL_GL_MakeCurrent(glWindow, nullptr) == 0;
}

bool DeleteGLContext() {
    if (!glContext) {
        return false;
    }
    SDL_GL_DeleteContext(glContext);
    glContext = nullptr;
    return true;
}

bool ReleaseGLDeviceContext(Window* window) {
    if (!LiveGameWindow(window)) {
        return false;
    }
    if (window->sdlWindow == glWindow) {
        glWindow = nullptr;
    }
    return true;
}

void ShowGameWindow(Window* window) {
    if (!LiveGameWindow(window) || !window->sdlWindow) {
        return;
    }
    SDL_ShowWindow(window->sdlWindow);
    SDL_RaiseWindow(window->sdlWindow);
    SDL_SetWindowInputFocus(window->sdlWindow);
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
    if (glWindow) {
        SDL_GL_SwapWindow(glWindow);
    }
}

void ShowCursor(bool show) {
    cursorCount += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_ShowCursor(cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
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
