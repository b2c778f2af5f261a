// The message loop, the one window procedure that turns Windows' messages into the game's
// events, the launcher with its menu and accelerators, its picture, and opening documents.
#include <windows.h>

#include <shellapi.h>

#include <vector>

#include "input/keys.h"
#include "platform/win32/module.h"
#include "platform/window.h"
#include "resources/resources.h"

namespace {

// The game's key codes are Windows' virtual-key numbers of the same keys.
static_assert(kKeyEnter == VK_RETURN && kKeyEscape == VK_ESCAPE && kKeySpace == VK_SPACE);
static_assert(kKeyLeft == VK_LEFT && kKeyUp == VK_UP && kKeyRight == VK_RIGHT &&
              kKeyDown == VK_DOWN);
static_assert(kKeyShift == VK_SHIFT && kKeyControl == VK_CONTROL && kKeyAlt == VK_MENU);
static_assert(kKeyPad0 == VK_NUMPAD0 && kKeyPadDivide == VK_DIVIDE && kKeyF1 == VK_F1 &&
              kKeyF10 == VK_F10 && kKeyF24 == VK_F24);
static_assert(kKeySemicolon == VK_OEM_1 && kKeyApostrophe == VK_OEM_7 &&
              kKeyContextMenu == VK_APPS && kKeyScrollLock == VK_SCROLL);

using win32::FromHwnd;
using win32::ModuleInstance;
using win32::ToHwnd;

HACCEL accelerators = nullptr;
HDC paintDc = nullptr; // the paint in progress: paints are never nested

} // namespace

namespace win32 {

const char kWindowClassName[] = "Trolvan Races";

bool EventFromMessage(UINT message, WPARAM wParam, LPARAM lParam, plat::Event* event) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
        // The game's codes are the virtual-key numbers of the keys it has.
        if (wParam >= static_cast<WPARAM>(kKeyCount) || !IsGameKey(static_cast<int>(wParam))) {
            return false;
        }
        event->kind = message == WM_KEYDOWN ? plat::EventKind::KeyDown : plat::EventKind::KeyUp;
        event->key = static_cast<uint32_t>(wParam);
        return true;
    case WM_MOUSEMOVE:
        event->kind = plat::EventKind::MouseMove;
        event->x = static_cast<int16_t>(LOWORD(lParam));
        event->y = static_cast<int16_t>(HIWORD(lParam));
        return true;
    case WM_COMMAND:
        event->kind = plat::EventKind::Command;
        event->command = LOWORD(wParam);
        return true;
    case WM_CLOSE:
        event->kind = plat::EventKind::Close;
        return true;
    case WM_PAINT:
        event->kind = plat::EventKind::Paint;
        return true;
    case WM_SIZE:
        event->kind = plat::EventKind::Size;
        event->x = LOWORD(lParam);
        event->y = HIWORD(lParam);
        return true;
    case WM_KILLFOCUS:
        event->kind = plat::EventKind::FocusLost;
        return true;
    default:
        return false; // system keys, characters and the rest are Windows' own business
    }
}

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    const auto handler =
        reinterpret_cast<plat::EventHandlerFn>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    plat::Event event;
    event.window = FromHwnd(hwnd);
    if (!handler || !EventFromMessage(message, wParam, lParam, &event)) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    if (event.kind == plat::EventKind::MouseMove) {
        // Where the pointer is now, not where it was when the move was queued.
        POINT p = {};
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        event.x = p.x;
        event.y = p.y;
    }
    if (event.kind == plat::EventKind::Paint) {
        PAINTSTRUCT paint;
        paintDc = BeginPaint(hwnd, &paint);
        handler(event);
        EndPaint(hwnd, &paint);
        paintDc = nullptr;
        return 0;
    }
    handler(event);
    if (event.kind == plat::EventKind::FocusLost) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    return 0;
}

// Titles are UTF-8. The A call reads them in the code page, so a title with other characters
// is set again as wide text, straight to the default procedure (the window's own procedure is
// a narrow one and would narrow it again).
HWND WithUtf8Title(HWND hwnd, const char* title) {
    bool plain = true;
    for (const char* c = title; c && *c; ++c) {
        plain = plain && static_cast<unsigned char>(*c) < 0x80;
    }
    wchar_t wide[256];
    if (hwnd && !plain && Utf8ToWide(title, wide, 256)) {
        DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide));
    }
    return hwnd;
}

} // namespace win32

namespace plat {

bool DispatchNextEvent() {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        return false;
    }
    if (msg.message == WM_QUIT) {
        return true; // the game ends itself; nobody else asks it to
    }
    if (!accelerators) {
        accelerators = LoadAcceleratorsA(ModuleInstance(), MAKEINTRESOURCEA(kAcceleratorTable));
    }
    if (!accelerators || !TranslateAcceleratorA(msg.hwnd, accelerators, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

void WaitForEvent(uint32_t timeoutMs) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs == kWaitForever ? INFINITE : timeoutMs,
                              QS_ALLINPUT);
}

int LoadGameString(int id, char* out, int capacity) {
    // Text longer than the buffer is cut and still terminated; a missing string gives 0.
    return LoadStringA(ModuleInstance(), static_cast<UINT>(id), out, capacity);
}

Window* OpenLauncher(const LauncherConfig& config) {
    const HINSTANCE instance = ModuleInstance();
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = win32::WindowProcedure;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconLarge));
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszMenuName = MAKEINTRESOURCEA(kMenuLauncher);
    wc.lpszClassName = win32::kWindowClassName;
    wc.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(kIconSmall));
    RegisterClassExA(&wc);
    const HWND hwnd = win32::WithUtf8Title(
        CreateWindowExA(0, win32::kWindowClassName, config.title,
                        WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                        CW_USEDEFAULT, config.outerWidth, config.outerHeight, nullptr, nullptr,
                        instance, reinterpret_cast<void*>(config.handler)),
        config.title);
    if (!hwnd) {
        UnregisterClassA(win32::kWindowClassName, instance);
        return nullptr;
    }
    ShowWindow(hwnd, SW_SHOWDEFAULT); // as the program was started: normal, minimised, ...
    UpdateWindow(hwnd);
    return FromHwnd(hwnd);
}

void CloseLauncher(Window* launcher) {
    if (launcher) {
        DestroyWindow(ToHwnd(launcher));
        // The game window takes the class name over with its own class.
        UnregisterClassA(win32::kWindowClassName, ModuleInstance());
    }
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

void DrawTitlePicture(Window*, TitlePicture* picture, int srcWidth, int srcHeight, int dstWidth,
                      int dstHeight) {
    if (!paintDc || !picture) {
        return;
    }
    StretchBlt(paintDc, 0, 0, dstWidth, dstHeight, reinterpret_cast<HDC>(picture), 0, 0, srcWidth,
               srcHeight, SRCCOPY);
}

void OpenDocument(Window* owner, const char* path) {
    wchar_t widePath[win32::kWideTextCapacity];
    // A path that cannot be converted whole opens nothing, rather than some other file under a
    // shortened name.
    if (win32::Utf8ToWide(path, widePath, win32::kWideTextCapacity)) {
        ShellExecuteW(ToHwnd(owner), L"open", widePath, nullptr, nullptr, SW_SHOWNORMAL);
    }
}

} // namespace plat
