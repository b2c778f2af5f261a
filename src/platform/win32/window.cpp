// Windows, the message queue, menus and accelerators, dialogs, the launcher picture and the
// game window with its WGL context, straight onto user32, gdi32, shell32 and opengl32.
#include <windows.h>

#include <shellapi.h>

#include <vector>

#include "platform/window.h"
#include "platform/win32/module.h"

namespace plat {
// The paint in progress: paint messages are never nested, so one is enough and nothing is
// allocated per paint.
struct PaintContext {
    // Filled by BeginPaint and needed again by EndPaint, so it has to stay untouched between the
    // two.
    PAINTSTRUCT paint;
    // Null outside a paint, which makes StretchTitlePicture do nothing then.
    HDC dc;
};
} // namespace plat

namespace {

using win32::FromHwnd;
using win32::ModuleInstance;
using win32::ToHwnd;

// 156 bytes is the ANSI record; the wide one is larger. Its size is handed to Windows in dmSize,
// so the record and the A functions have to match.
static_assert(sizeof(DEVMODEA) == 156, "the display-mode record the game asks for");
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the pixel-format record the game asks for");

// The core's procedures, one per class. The two classes share a name but never live at the
// same time, so each keeps its own real procedure that forwards to the core's.
plat::WindowProcFn launcherProcedure = nullptr;
// Set by RegisterGameClass before the class exists, so the first message of a new window already
// finds it.
plat::WindowProcFn gameProcedure = nullptr;

// Windows calls this from inside CreateWindowExA too, so the core's procedure sees messages before
// CreateLauncherWindow has returned the window.
LRESULT CALLBACK LauncherWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!launcherProcedure) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    return launcherProcedure(FromHwnd(hwnd), message, wParam, lParam);
}

LRESULT CALLBACK GameWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!gameProcedure) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    return gameProcedure(FromHwnd(hwnd), message, wParam, lParam);
}

// The core's dialog procedure rides in the dialog's user slot from WM_INITDIALOG on.
INT_PTR CALLBACK DialogForwarder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        lParam = 0; // the creation parameter is ours, not the core's
    }
    const auto procedure = reinterpret_cast<plat::DialogProcFn>(GetWindowLongPtrA(hwnd, DWLP_USER));
    // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG. The slot is still 0
    // then, and FALSE leaves them to the default handling.
    if (!procedure) {
        return FALSE;
    }
    return procedure(win32::DialogFromHwnd(hwnd), message, wParam, lParam);
}

// Rebuilds the record PeekQueuedMessage took apart, time and pointer position included, so Windows
// gets back what it delivered.
MSG ToMsg(const plat::Message* message) {
    MSG msg = {};
    msg.hwnd = ToHwnd(message->window);
    msg.message = message->message;
    msg.wParam = message->wParam;
    msg.lParam = message->lParam;
    msg.time = message->time;
    msg.pt.x = message->x;
    msg.pt.y = message->y;
    return msg;
}

plat::PaintContext currentPaint = {};

// Filled by SaveDisplayMode and applied by RestoreDisplayMode.
DEVMODEA savedDisplayMode = {};

// The game window's device and rendering contexts.
HDC glDeviceContext = nullptr;
HGLRC glRenderContext = nullptr;

// Describes a wish, not a demand: ChoosePixelFormat answers with the nearest format the device
// has. No alpha or stencil bits are asked for, so a caller cannot count on them.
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

// Kept from ChooseGLPixelFormat to SetGLPixelFormat, which has to pass the same description along
// with the chosen index.
PIXELFORMATDESCRIPTOR glPixelFormat = {};

// The hidden window of CreateHiddenGLContext.
const char kHiddenClassName[] = "TrolvanHiddenGL";
// Separate from the game window's handles, so making or destroying the hidden context leaves those
// variables alone.
HWND hiddenWindow = nullptr;
HDC hiddenDeviceContext = nullptr;
HGLRC hiddenRenderContext = nullptr;

// The thread's processors before PrepareRenderer kept it on one; 0 when it did not.
DWORD_PTR rendererAffinity = 0;

// Does nothing when no mask was saved, so both ways of making a context current can call it.
// Clearing the mask lets PrepareRenderer pin the thread again later.
void RestoreRendererAffinity() {
    if (rendererAffinity != 0) {
        SetThreadAffinityMask(GetCurrentThread(), rendererAffinity);
        rendererAffinity = 0;
    }
}

} // namespace

namespace plat {

// --- Message queue ----------------------------------------------------------------------

bool PeekQueuedMessage(Message* out, bool remove) {
    MSG msg;
    // The null window takes in messages for any window of this thread as well as those posted to
    // the thread itself, WM_QUIT among them. A null out with remove set discards the message.
    if (!PeekMessageA(&msg, nullptr, 0, 0, remove ? PM_REMOVE : PM_NOREMOVE)) {
        return false;
    }
    if (out) {
        out->window = FromHwnd(msg.hwnd);
        out->message = msg.message;
        out->wParam = msg.wParam;
        out->lParam = msg.lParam;
        out->time = msg.time;
        out->x = msg.pt.x;
        out->y = msg.pt.y;
    }
    return true;
}

void WaitForMessage(uint32_t timeoutMs) {
    // With no handles to wait for, only input or the timeout ends the wait. Messages that an
    // earlier peek saw but left in the queue do not count as new, so empty the queue before
    // waiting.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs == kWaitForever ? INFINITE : timeoutMs,
                              QS_ALLINPUT);
}

void TranslateKeyMessage(const Message* message) {
    const MSG msg = ToMsg(message);
    // A key press that makes a character posts a separate WM_CHAR to the queue; the key message
    // itself is unchanged and still has to be dispatched.
    TranslateMessage(&msg);
}

void DispatchQueuedMessage(const Message* message) {
    const MSG msg = ToMsg(message);
    DispatchMessageA(&msg);
}

void PostQuitMessage(int exitCode) {
    ::PostQuitMessage(exitCode);
}

intptr_t SendWindowMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Goes around the queue and returns after the window's procedure has run, so the caller's
    // state has to be ready for whatever that procedure does.
    return SendMessageA(ToHwnd(window), message, wParam, lParam);
}

intptr_t DefaultWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return DefWindowProcA(ToHwnd(window), message, wParam, lParam);
}

AcceleratorTable* LoadAcceleratorTable(int tableId) {
    return reinterpret_cast<AcceleratorTable*>(
        LoadAcceleratorsA(ModuleInstance(), MAKEINTRESOURCEA(tableId)));
}

bool TranslateAcceleratorKey(Window* window, AcceleratorTable* table, const Message* message) {
    if (!table) {
        return false;
    }
    MSG msg = ToMsg(message);
    // On a match the command is sent to the window and handled before this returns. True then
    // means the message is used up and should be neither translated nor dispatched.
    return TranslateAcceleratorA(ToHwnd(window), reinterpret_cast<HACCEL>(table), &msg) != 0;
}

void DestroyAcceleratorTable(AcceleratorTable* table) {
    if (table) {
        ::DestroyAcceleratorTable(reinterpret_cast<HACCEL>(table));
    }
}

int LoadGameString(int id, char* out, int capacity) {
    // Text longer than the buffer is cut and still terminated; a missing string gives 0.
    return LoadStringA(ModuleInstance(), static_cast<UINT>(id), out, capacity);
}

// --- The launcher window ----------------------------------------------------------------

bool RegisterLauncherClass(const char* className, WindowProcFn procedure) {
    // Set before the class is registered, because the messages of window creation already go
    // through LauncherWindowProc.
    launcherProcedure = procedure;
    const HINSTANCE instance = ModuleInstance();
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = LauncherWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(107));
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // Windows takes a system colour in place of a brush as its index plus one, so that 0 can still
    // mean no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    // The menu belongs to the class, so CreateLauncherWindow can pass a null menu and its window
    // still gets this one.
    wc.lpszMenuName = MAKEINTRESOURCEA(109);
    wc.lpszClassName = className;
    wc.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(108));
    return RegisterClassExA(&wc) != 0;
}

// Titles are UTF-8. The A call reads them in the code page, so a title with other characters
// is set again as wide text, straight to the default procedure (the window's own procedure is
// a narrow one and would narrow it again).
static HWND WithUtf8Title(HWND hwnd, const char* title) {
    bool plain = true;
    for (const char* c = title; c && *c; ++c) {
        // Characters below 0x80 read the same in the code page and in UTF-8, so a title made of
        // them needs no second setting.
        plain = plain && static_cast<unsigned char>(*c) < 0x80;
    }
    wchar_t wide[256];
    // A title that is malformed or does not fit in 256 units keeps what the A call made of it.
    if (hwnd && !plain && win32::Utf8ToWide(title, wide, 256)) {
        DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide));
    }
    return hwnd;
}

Window* CreateLauncherWindow(const char* className, const char* title, int outerWidth,
                             int outerHeight) {
    // The size is that of the whole window, so no frame is added as CreateGameWindow does.
    // WS_VISIBLE shows the window during creation, so it may be asked to paint early.
    return FromHwnd(WithUtf8Title(
        CreateWindowExA(0, className, title, WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                        CW_USEDEFAULT, CW_USEDEFAULT, outerWidth, outerHeight, nullptr, nullptr,
                        ModuleInstance(), nullptr),
        title));
}

void ShowWindow(Window* window, int showCommand) {
    ::ShowWindow(ToHwnd(window), showCommand);
}

void UpdateWindow(Window* window) {
    ::UpdateWindow(ToHwnd(window));
}

bool DestroyWindow(Window* window) {
    return ::DestroyWindow(ToHwnd(window)) != 0;
}

bool UnregisterWindowClass(const char* className) {
    // Windows refuses while a window of the class still exists, so destroy the window first. As
    // the launcher and the game share one name, this has to succeed before the other class can be
    // registered.
    return UnregisterClassA(className, ModuleInstance()) != 0;
}

// The returned handle is the memory context itself with the bitmap selected into it, ready to be
// the source of StretchTitlePicture.
TitlePicture* CreateTitlePicture(const uint8_t* rgb, int width, int height) {
    // The limit keeps the buffer size within a 32-bit size_t: 16384 x 16384 pixels take 805306368
    // bytes.
    if (!rgb || width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        return nullptr;
    }
    // A device-dependent bitmap in a memory context made for the display, as GDI paints
    // fastest from.
    const HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        return nullptr;
    }
    const HDC screen = GetDC(nullptr);
    // Made to match the screen, not dc: a new memory context holds a one-pixel monochrome bitmap,
    // and a bitmap compatible with it would be monochrome too.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    if (bitmap) {
        // The rows as a top-down 24-bit DIB: blue, green, red, each row padded to 4 bytes.
        const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
        // A width of 5 has 15 bytes of pixels per row and a stride of 16. The vector starts
        // zeroed, so the padding byte is 0.
        std::vector<uint8_t> bgr(stride * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = rgb + static_cast<size_t>(y) * width * 3;
            uint8_t* out = bgr.data() + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                out[3 * x] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x];
            }
        }
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // The negative height marks the first row as the top one; a positive height would show the
        // picture upside down.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        // Has to come before SelectObject below, since SetDIBits requires a bitmap that is not
        // selected into a context.
        SetDIBits(screen, bitmap, 0, static_cast<UINT>(height), bgr.data(), &info, DIB_RGB_COLORS);
    }
    // Released before the bitmap is checked, so the failure path gives the screen context back
    // too.
    ReleaseDC(nullptr, screen);
    if (!bitmap) {
        DeleteDC(dc);
        return nullptr;
    }
    SelectObject(dc, bitmap);
    return reinterpret_cast<TitlePicture*>(dc);
}

PaintContext* BeginPaint(Window* window) {
    // This also marks the window's update region as painted. Without it Windows would keep sending
    // WM_PAINT.
    currentPaint.dc = ::BeginPaint(ToHwnd(window), &currentPaint.paint);
    return &currentPaint;
}

void EndPaint(Window* window, PaintContext* paint) {
    if (paint) {
        ::EndPaint(ToHwnd(window), &paint->paint);
        // A context pointer kept after the paint still points to currentPaint, but with no dc it
        // draws nothing.
        paint->dc = nullptr;
    }
}

void StretchTitlePicture(PaintContext* paint, TitlePicture* picture, int srcWidth, int srcHeight,
                         int dstWidth, int dstHeight) {
    if (!paint || !paint->dc || !picture) {
        return;
    }
    StretchBlt(paint->dc, 0, 0, dstWidth, dstHeight, reinterpret_cast<HDC>(picture), 0, 0, srcWidth,
               srcHeight, SRCCOPY);
}

void GetCursorClientPosition(Window* window, int* x, int* y) {
    POINT p = {};
    // This is where the pointer is now, not where it was when a message was queued. Left of or
    // above the client area the converted position is negative.
    GetCursorPos(&p);
    ScreenToClient(ToHwnd(window), &p);
    *x = p.x;
    *y = p.y;
}

// Windows keeps a count, not a switch: after two hides it takes two shows to bring the cursor
// back, so calls have to be paired.
void ShowCursor(bool show) {
    ::ShowCursor(show ? TRUE : FALSE);
}

void OpenDocument(Window* owner, const char* path) {
    wchar_t widePath[win32::kWideTextCapacity];
    // A path that cannot be converted whole opens nothing, rather than some other file under a
    // shortened name.
    if (win32::Utf8ToWide(path, widePath, win32::kWideTextCapacity)) {
        ShellExecuteW(ToHwnd(owner), L"open", widePath, nullptr, nullptr, SW_SHOWNORMAL);
    }
}

// --- Modal dialogs ----------------------------------------------------------------------

intptr_t RunModalDialog(int dialogId, Window* owner, DialogProcFn procedure) {
    // The core's procedure travels as the creation parameter, which DialogForwarder stores at
    // WM_INITDIALOG. The call runs its own message loop and returns what EndDialog was given, or
    // -1 when the dialog cannot be made.
    return DialogBoxParamA(ModuleInstance(), MAKEINTRESOURCEA(dialogId), ToHwnd(owner),
                           DialogForwarder, reinterpret_cast<LPARAM>(procedure));
}

void EndDialog(Dialog* dialog, intptr_t result) {
    ::EndDialog(win32::ToHwnd(dialog), result);
}

void CheckDialogButton(Dialog* dialog, int controlId, bool checked) {
    CheckDlgButton(win32::ToHwnd(dialog), controlId, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool IsDialogButtonChecked(Dialog* dialog, int controlId) {
    // The third, indeterminate state of a three-state box counts as not checked.
    return IsDlgButtonChecked(win32::ToHwnd(dialog), controlId) == BST_CHECKED;
}

void SetDialogItemText(Dialog* dialog, int controlId, const char* text) {
    wchar_t wide[win32::kWideTextCapacity];
    // Text that does not convert empties the control instead of leaving the old text standing.
    if (!win32::Utf8ToWide(text ? text : "", wide, win32::kWideTextCapacity)) {
        wide[0] = L'\0';
    }
    SetDlgItemTextW(win32::ToHwnd(dialog), controlId, wide);
}

void EnableDialogItem(Dialog* dialog, int controlId, bool enabled) {
    EnableWindow(GetDlgItem(win32::ToHwnd(dialog), controlId), enabled ? TRUE : FALSE);
}

void ShowDialogItem(Dialog* dialog, int controlId, bool shown) {
    // The HWND argument makes this the global ShowWindow, found through the argument's type; the
    // one in plat takes a Window pointer.
    ShowWindow(GetDlgItem(win32::ToHwnd(dialog), controlId), shown ? SW_SHOW : SW_HIDE);
}

void SetDialogItemPicture(Dialog* dialog, int controlId, const uint8_t* rgb, int width,
                          int height) {
    // Stays null when there is no picture to show or it cannot be made, and sending null below
    // takes the present one away.
    HBITMAP bitmap = nullptr;
    if (rgb && width > 0 && height > 0) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        // A DIB section gives direct access to its pixels, so the rows can be written without a
        // device context. The memory belongs to the bitmap and goes with it in DeleteObject.
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap && bits) {
            // A width of 2 has 6 bytes of pixels and a stride of 8; the source rows have no such
            // padding.
            const int stride = (width * 3 + 3) & ~3;
            for (int y = 0; y < height; ++y) {
                uint8_t* row = static_cast<uint8_t*>(bits) + static_cast<size_t>(y) * stride;
                const uint8_t* from = rgb + static_cast<size_t>(y) * width * 3;
                for (int x = 0; x < width; ++x) {
                    row[x * 3] = from[x * 3 + 2]; // B, G, R
                    row[x * 3 + 1] = from[x * 3 + 1];
                    row[x * 3 + 2] = from[x * 3];
                }
            }
        }
    }
    // The control does not own its bitmap: the one it gives back is ours to free.
    const HBITMAP old = reinterpret_cast<HBITMAP>(
        SendDlgItemMessageW(win32::ToHwnd(dialog), controlId, STM_SETIMAGE, IMAGE_BITMAP,
                            reinterpret_cast<LPARAM>(bitmap)));
    // The first picture replaces nothing and gives back null, so there is nothing to free.
    if (old && old != bitmap) {
        DeleteObject(old);
    }
    // The background is erased as well, so a smaller picture or none leaves no pixels of the old
    // one behind.
    InvalidateRect(GetDlgItem(win32::ToHwnd(dialog), controlId), nullptr, TRUE);
}

// --- The game window and its OpenGL context -------------------------------------------

void SaveDisplayMode() {
    savedDisplayMode = {};
    // Windows reads dmSize to know which record it is filling, so it has to be set before the
    // call. Call this before ChangeToFullscreenMode, or the game's own mode is what gets saved.
    savedDisplayMode.dmSize = sizeof(savedDisplayMode);
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &savedDisplayMode);
}

bool ChangeToFullscreenMode(int width, int height, int bits) {
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = static_cast<DWORD>(bits);
    // Windows heeds just the members named here, so the refresh rate is left to the driver.
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    // CDS_FULLSCREEN makes the change temporary: it is not written to the registry, which is why
    // RestoreDisplayMode can go back to the mode stored there.
    return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

void RestoreDisplayMode() {
    // A null mode means the one in the registry, and CDS_TEST asks whether it would work without
    // switching. If so, that mode is set first and the saved one after it; otherwise the registry
    // mode alone is requested.
    if (ChangeDisplaySettingsA(nullptr, CDS_TEST) == DISP_CHANGE_SUCCESSFUL) {
        ChangeDisplaySettingsA(nullptr, CDS_RESET);
        ChangeDisplaySettingsA(&savedDisplayMode, CDS_RESET);
    } else {
        ChangeDisplaySettingsA(nullptr, CDS_RESET);
    }
}

bool RegisterGameClass(const char* className, WindowProcFn procedure) {
    gameProcedure = procedure;
    WNDCLASSA wc = {};
    // CS_OWNDC gives the window a device context of its own for life. The pixel format and the
    // OpenGL context are tied to it, and glDeviceContext is held from frame to frame.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    wc.lpfnWndProc = GameWindowProc;
    wc.hInstance = ModuleInstance();
    wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_WINLOGO));
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = className;
    return RegisterClassA(&wc) != 0;
}

Window* CreateGameWindow(const char* className, const char* title, int width, int height,
                         bool fullscreen) {
    DWORD exStyle = WS_EX_APPWINDOW;
    // OpenGL needs the two clip styles on its window. The fullscreen form has no WS_VISIBLE, so it
    // stays hidden until ShowGameWindow.
    DWORD style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (!fullscreen) {
        exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
        style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS |
                WS_CLIPCHILDREN;
    }
    RECT frame = {0, 0, width, height};
    // Grows the client rectangle by the frame, moving left and top below 0. With 3-pixel borders
    // and a 22-pixel caption, 640 x 480 becomes -3, -25, 643, 483, so the window is made 646 x
    // 508.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    // For a popup CW_USEDEFAULT means position 0, 0, which puts the fullscreen window in the
    // screen's corner; the framed window is placed by Windows.
    return FromHwnd(WithUtf8Title(CreateWindowExA(exStyle, className, title, style, CW_USEDEFAULT,
                                                  CW_USEDEFAULT, frame.right - frame.left,
                                                  frame.bottom - frame.top, nullptr, nullptr,
                                                  ModuleInstance(), nullptr),
                                  title));
}

bool GetGLDeviceContext(Window* window) {
    // First of the context steps: the pixel format is chosen, then set, then the context created
    // and made current, each relying on the one before.
    glDeviceContext = GetDC(ToHwnd(window));
    return glDeviceContext != nullptr;
}

int ChooseGLPixelFormat(int bits) {
    glPixelFormat = PixelFormatRequest(bits);
    // Returns a format index counted from 1, with 0 for failure.
    return ChoosePixelFormat(glDeviceContext, &glPixelFormat);
}

bool SetGLPixelFormat(int format) {
    // Windows allows a window's pixel format to be set once, so trying a different one takes a new
    // window.
    return SetPixelFormat(glDeviceContext, format, &glPixelFormat) != 0;
}

bool CreateGLContext() {
    // Fails unless SetGLPixelFormat has already given the device context its format.
    glRenderContext = wglCreateContext(glDeviceContext);
    return glRenderContext != nullptr;
}

bool MakeGLContextCurrent() {
    const bool current = wglMakeCurrent(glDeviceContext, glRenderContext) != 0;
    // Runs whether or not the call worked, so a failure does not leave the thread on one
    // processor. It has to come after wglMakeCurrent, because the processors are counted while the
    // context is being made.
    RestoreRendererAffinity();
    return current;
}

bool ReleaseGLContextCurrent() {
    return wglMakeCurrent(nullptr, nullptr) != 0;
}

bool DeleteGLContext() {
    // The handle is cleared only on success, so after a failure it still names the context that
    // exists.
    if (!wglDeleteContext(glRenderContext)) {
        return false;
    }
    glRenderContext = nullptr;
    return true;
}

bool ReleaseGLDeviceContext(Window* window) {
    // ReleaseDC returns 1 when it accepts the context. For a window with its own context the
    // release frees nothing, but the handle is forgotten here all the same.
    if (ReleaseDC(ToHwnd(window), glDeviceContext) != 1) {
        return false;
    }
    glDeviceContext = nullptr;
    return true;
}

void ShowGameWindow(Window* window) {
    const HWND hwnd = ToHwnd(window);
    ::ShowWindow(hwnd, SW_SHOW);
    // The window is brought to the front before it takes the focus, so that key presses go to it
    // and not to the program used before.
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
}

void PrepareRenderer() {
    // Windows' own software OpenGL draws on the calling thread. Under Wine the host's Mesa
    // does the drawing, and llvmpipe starts one rasteriser thread per processor this thread
    // may run on, counted when the first context is made: spread over every core, a frame
    // costs far more processor time in hand-offs than it saves. The thread runs on one
    // processor until its first context is current, so llvmpipe draws on the calling thread
    // as on a one-core machine; then it may run anywhere again.
    DWORD_PTR process = 0, system = 0;
    // A second call while the thread is pinned has to stop here: it would save the one-processor
    // mask as the one to restore.
    if (rendererAffinity != 0 || !GetProcessAffinityMask(GetCurrentProcess(), &process, &system) ||
        process == 0) {
        return;
    }
    // With processors 2 and 3 allowed, process is binary 1100, its negation ends in 0100, and the
    // two share 0100, which is processor 2.
    const DWORD_PTR one = process & (~process + 1); // the lowest processor it may use
    // The call returns the thread's previous mask, or 0 when it fails, and 0 already means there
    // is nothing to restore.
    rendererAffinity = SetThreadAffinityMask(GetCurrentThread(), one);
}

void SwapGLBuffers() {
    // Acts on the game window's context; what is drawn in the hidden one is not shown by this
    // call.
    SwapBuffers(glDeviceContext);
}

bool CreateHiddenGLContext(int width, int height) {
    // A second call makes the existing context current again and ignores width and height. Destroy
    // it first to get another size.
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
    // Without a device context the format stays 0, which skips the steps below and ends in the
    // common clean-up.
    const int format = hiddenDeviceContext ? ChoosePixelFormat(hiddenDeviceContext, &pfd) : 0;
    if (format != 0 && SetPixelFormat(hiddenDeviceContext, format, &pfd)) {
        hiddenRenderContext = wglCreateContext(hiddenDeviceContext);
    }
    const bool current =
        hiddenRenderContext && wglMakeCurrent(hiddenDeviceContext, hiddenRenderContext);
    // As in MakeGLContextCurrent, the pin is lifted after the attempt and on failure too.
    RestoreRendererAffinity();
    if (!current) {
        // Copes with any half-made state, since it tests each handle before undoing it.
        DestroyHiddenGLContext();
        return false;
    }
    return true;
}

void DestroyHiddenGLContext() {
    if (hiddenRenderContext) {
        // Another context, such as the game's, may be current by now and is left so.
        if (wglGetCurrentContext() == hiddenRenderContext) {
            wglMakeCurrent(nullptr, nullptr);
        }
        wglDeleteContext(hiddenRenderContext);
        hiddenRenderContext = nullptr;
    }
    if (hiddenDeviceContext) {
        // The order is the reverse of creation: the device context goes back while its window
        // still exists.
        ReleaseDC(hiddenWindow, hiddenDeviceContext);
        hiddenDeviceContext = nullptr;
    }
    if (hiddenWindow) {
        ::DestroyWindow(hiddenWindow);
        // The class stays registered, so the next CreateHiddenGLContext uses it again.
        hiddenWindow = nullptr;
    }
}

} // namespace plat
