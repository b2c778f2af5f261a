// The game window with its WGL context, the fullscreen display mode, and the hidden context
// of tests and tools, straight onto user32, gdi32 and opengl32.
#include <windows.h>

#include "platform/win32/module.h"
#include "platform/window.h"

namespace {

using win32::FromHwnd;
using win32::ModuleInstance;
using win32::ToHwnd;

// Both records tell Windows their own size through sizeof, so a build with another layout stops
// here.
static_assert(sizeof(DEVMODEA) == 156, "the display-mode record the game asks for");
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the pixel-format record the game asks for");

DEVMODEA savedDisplayMode = {};
bool fullscreenWindow = false;
bool classRegistered = false; // the game window's class, until the window is closed
// These three are null when not held. OpenGameWindow fills them in this order and CloseGameWindow
// releases them in reverse, testing each, so it can also clear up an opening that stopped halfway.
HWND gameWindow = nullptr;
HDC glDeviceContext = nullptr;
HGLRC glRenderContext = nullptr;

// The hidden window of CreateHiddenGLContext.
const char kHiddenClassName[] = "TrolvanHiddenGL";
HWND hiddenWindow = nullptr;
HDC hiddenDeviceContext = nullptr;
HGLRC hiddenRenderContext = nullptr;

// The thread's processors before PrepareRenderer kept it on one; 0 when it did not.
DWORD_PTR rendererAffinity = 0;

// Must run on the thread that called PrepareRenderer, as it changes the calling thread. Does
// nothing when no mask is saved, so both context functions can call it freely.
void RestoreRendererAffinity() {
    if (rendererAffinity != 0) {
        SetThreadAffinityMask(GetCurrentThread(), rendererAffinity);
        rendererAffinity = 0;
    }
}

// A wish rather than a demand: ChoosePixelFormat returns the nearest format the device has, which
// may differ in colour or depth bits.
PIXELFORMATDESCRIPTOR PixelFormatRequest(int bits) {
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = static_cast<BYTE>(bits);
    pfd.cDepthBits = 16;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

void SaveDisplayMode() {
    savedDisplayMode = {};
    savedDisplayMode.dmSize = sizeof(savedDisplayMode);
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &savedDisplayMode);
}

// CDS_FULLSCREEN makes the change temporary: the registry keeps the user's own mode, which
// RestoreDisplayMode relies on. Only the fields named in dmFields count.
bool ChangeToFullscreenMode(int width, int height, int bits) {
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = static_cast<DWORD>(bits);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

// Undoes the switch: the registry's default mode, then the saved one.
void RestoreDisplayMode() {
    // A null mode stands for the one in the registry. CDS_TEST only asks whether it could be set;
    // CDS_RESET sets it even if it seems to be in force already.
    if (ChangeDisplaySettingsA(nullptr, CDS_TEST) == DISP_CHANGE_SUCCESSFUL) {
        ChangeDisplaySettingsA(nullptr, CDS_RESET);
        ChangeDisplaySettingsA(&savedDisplayMode, CDS_RESET);
    } else {
        ChangeDisplaySettingsA(nullptr, CDS_RESET);
    }
}

} // namespace

namespace plat {

GameWindowError OpenGameWindow(const GameWindowConfig& config, Window** window) {
    *window = nullptr;
    SaveDisplayMode();
    if (config.fullscreen && !ChangeToFullscreenMode(config.width, config.height, config.bits)) {
        return GameWindowError::FullscreenMode;
    }
    fullscreenWindow = config.fullscreen;
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    wc.lpfnWndProc = win32::WindowProcedure;
    wc.hInstance = ModuleInstance();
    wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_WINLOGO));
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = win32::kWindowClassName;
    if (!RegisterClassA(&wc)) {
        return GameWindowError::Window;
    }
    classRegistered = true;
    if (config.fullscreen) {
        ShowCursor(FALSE);
    }
    DWORD exStyle = WS_EX_APPWINDOW;
    DWORD style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (!config.fullscreen) {
        exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
        style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS |
                WS_CLIPCHILDREN;
    }
    RECT frame = {0, 0, config.width, config.height};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    gameWindow = win32::WithUtf8Title(
        CreateWindowExA(exStyle, win32::kWindowClassName, config.title, style, CW_USEDEFAULT,
                        CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                        nullptr, ModuleInstance(), reinterpret_cast<void*>(config.handler)),
        config.title);
    if (!gameWindow) {
        return GameWindowError::Window;
    }
    glDeviceContext = GetDC(gameWindow);
    if (!glDeviceContext) {
        return GameWindowError::Window;
    }
    PIXELFORMATDESCRIPTOR pfd = PixelFormatRequest(config.bits);
    const int format = ChoosePixelFormat(glDeviceContext, &pfd);
    if (format == 0) {
        return GameWindowError::PixelFormat;
    }
    if (!SetPixelFormat(glDeviceContext, format, &pfd)) {
        return GameWindowError::PixelFormat;
    }
    glRenderContext = wglCreateContext(glDeviceContext);
    if (!glRenderContext) {
        return GameWindowError::Context;
    }
    const bool current = wglMakeCurrent(glDeviceContext, glRenderContext) != 0;
    RestoreRendererAffinity();
    if (!current) {
        return GameWindowError::MakeCurrent;
    }
    ShowWindow(gameWindow, SW_SHOW);
    SetForegroundWindow(gameWindow);
    SetFocus(gameWindow);
    *window = FromHwnd(gameWindow);
    return GameWindowError::Ok;
}

uint32_t CloseGameWindow(Window*) {
    uint32_t failed = 0;
    if (fullscreenWindow) {
        RestoreDisplayMode();
        ShowCursor(TRUE);
        fullscreenWindow = false;
    }
    if (glRenderContext) {
        if (!wglMakeCurrent(nullptr, nullptr)) {
            failed |= kLeftContextCurrent;
        }
        if (!wglDeleteContext(glRenderContext)) {
            failed |= kLeftContext;
        }
        glRenderContext = nullptr;
    }
    if (glDeviceContext) {
        if (ReleaseDC(gameWindow, glDeviceContext) != 1) {
            failed |= kLeftWindow;
        }
        glDeviceContext = nullptr;
    }
    if (gameWindow) {
        if (!DestroyWindow(gameWindow)) {
            failed |= kLeftWindow;
        }
        gameWindow = nullptr;
    }
    if (classRegistered) {
        if (!UnregisterClassA(win32::kWindowClassName, ModuleInstance())) {
            failed |= kLeftWindow;
        }
        classRegistered = false;
    }
    return failed;
}

void PrepareRenderer() {
    // Windows' own software OpenGL draws on the calling thread. Under Wine the host's Mesa
    // does the drawing, and llvmpipe starts one rasteriser thread per processor this thread
    // may run on, counted when the first context is made: spread over every core, a frame
    // costs far more processor time in hand-offs than it saves. The thread runs on one
    // processor until its first context is current, so llvmpipe draws on the calling thread
    // as on a one-core machine; then it may run anywhere again.
    DWORD_PTR process = 0, system = 0;
    // With a mask already saved, a second call would save the single processor as the mask to
    // return to.
    if (rendererAffinity != 0 || !GetProcessAffinityMask(GetCurrentProcess(), &process, &system) ||
        process == 0) {
        return;
    }
    // Negating in two's complement leaves only the lowest set bit in common: binary 1100 gives
    // 0100.
    const DWORD_PTR one = process & (~process + 1); // the lowest processor it may use
    // Returns the former mask, or 0 on failure, which RestoreRendererAffinity takes as nothing to
    // undo.
    rendererAffinity = SetThreadAffinityMask(GetCurrentThread(), one);
}

void SwapGLBuffers() {
    SwapBuffers(glDeviceContext);
}

// Once the context exists, a further call only makes it current again and ignores the size.
bool CreateHiddenGLContext(int width, int height) {
    if (hiddenRenderContext) {
        return wglMakeCurrent(hiddenDeviceContext, hiddenRenderContext) != 0;
    }
    const HINSTANCE instance = ModuleInstance();
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = kHiddenClassName;
    RegisterClassA(&wc); // fails harmlessly when already registered
    hiddenWindow = CreateWindowExA(0, kHiddenClassName, "", WS_POPUP, 0, 0, width, height, nullptr,
                                   nullptr, instance, nullptr);
    if (!hiddenWindow) {
        return false;
    }
    hiddenDeviceContext = GetDC(hiddenWindow);
    PIXELFORMATDESCRIPTOR pfd = PixelFormatRequest(32);
    // A failed step leaves format at 0 or the context null, so all failures after the window's
    // creation meet in the one test of current below.
    const int format = hiddenDeviceContext ? ChoosePixelFormat(hiddenDeviceContext, &pfd) : 0;
    if (format != 0 && SetPixelFormat(hiddenDeviceContext, format, &pfd)) {
        hiddenRenderContext = wglCreateContext(hiddenDeviceContext);
    }
    const bool current =
        hiddenRenderContext && wglMakeCurrent(hiddenDeviceContext, hiddenRenderContext) != 0;
    RestoreRendererAffinity();
    if (!current) {
        DestroyHiddenGLContext();
        return false;
    }
    return true;
}

// Tests each handle, because CreateHiddenGLContext also calls it after stopping halfway. The class
// stays registered for the next creation.
void DestroyHiddenGLContext() {
    if (hiddenRenderContext) {
        // Another context, such as the game window's, stays current if it is the one in use.
        if (wglGetCurrentContext() == hiddenRenderContext) {
            wglMakeCurrent(nullptr, nullptr);
        }
        wglDeleteContext(hiddenRenderContext);
        hiddenRenderContext = nullptr;
    }
    if (hiddenDeviceContext) {
        ReleaseDC(hiddenWindow, hiddenDeviceContext);
        hiddenDeviceContext = nullptr;
    }
    if (hiddenWindow) {
        ::DestroyWindow(hiddenWindow);
        hiddenWindow = nullptr;
    }
}

} // namespace plat
