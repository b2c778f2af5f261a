// What the Windows back end's files share: the module handle and the handle conversions.
#pragma once

#include <windows.h>

#include "platform/window.h"

namespace win32 {

// The instance WinMain was given; the executable's own module before that (tests, tools).
HINSTANCE ModuleInstance();
void SetModuleInstance(HINSTANCE instance);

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
