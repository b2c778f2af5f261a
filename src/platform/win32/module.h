// What the Windows back end's files share: the module handle, the handle conversions and the
// window procedure.
#pragma once

#include <windows.h>

#include "platform/window.h"

namespace win32 {

// The instance WinMain was given; the executable's own module before that (tests, tools).
HINSTANCE ModuleInstance();
void SetModuleInstance(HINSTANCE instance);

// The core's UTF-8 text as the wide text the W functions take, and back. False (with an
// empty result) when the text is not well-formed or does not fit in capacity units.
bool Utf8ToWide(const char* text, wchar_t* out, int capacity);
bool WideToUtf8(const wchar_t* text, char* out, int capacity);

// The launcher and the game window never live at once and share the one class name.
extern const char kWindowClassName[];
// The one place where Windows' messages become the game's events: false for a message the
// game has no event for. A mouse move's position is the one the message carries.
bool EventFromMessage(UINT message, WPARAM wParam, LPARAM lParam, plat::Event* event);
// The procedure of the launcher and the game window; the handler rides in the creation data.
LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Sets a UTF-8 title the code page cannot hold as wide text; returns hwnd.
HWND WithUtf8Title(HWND hwnd, const char* title);

// Room for any path or message text the game passes, in UTF-16 code units.
constexpr int kWideTextCapacity = 1024;

inline HWND ToHwnd(plat::Window* window) {
    return reinterpret_cast<HWND>(window);
}
inline plat::Window* FromHwnd(HWND hwnd) {
    return reinterpret_cast<plat::Window*>(hwnd);
}
inline HWND ToHwnd(plat::Dialog* dialog) {
    return reinterpret_cast<HWND>(dialog);
}
inline plat::Dialog* DialogFromHwnd(HWND hwnd) {
    return reinterpret_cast<plat::Dialog*>(hwnd);
}

} // namespace win32
