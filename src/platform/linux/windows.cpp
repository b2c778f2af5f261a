// Window classes and the table of windows: windows are told apart by pointer, classes by
// name, so the launcher and the game window may share the class name "Trolvan Races".
#include <SDL.h>
#include <gtk/gtk.h>

#include <cstring>

#include "platform/linux/shell_backend.h"

namespace plat {

namespace {

struct WindowClass {
    bool used = false;
    WindowKind kind = WindowKind::Launcher;
    WindowProcFn procedure = nullptr;
    char name[101] = {};
};

constexpr int kClassCapacity = 8;
constexpr int kWindowCapacity = 16;
WindowClass classes[kClassCapacity];
// Static slots, handed out in turn, so a stale pointer never points at freed memory and is
// only reused after every other slot was.
Window windows[kWindowCapacity];
int nextWindowSlot = 0;

WindowClass* FindClass(const char* name) {
    if (!name) {
        return nullptr;
    }
    for (WindowClass& entry : classes) {
        if (entry.used && std::strcmp(entry.name, name) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

bool ClassHasWindows(const char* name) {
    for (const Window& window : windows) {
        if (window.alive && std::strcmp(window.className, name) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

namespace linux_backend {

bool RegisterClass(const char* className, WindowKind kind, WindowProcFn procedure) {
    if (!className || !procedure || std::strlen(className) >= sizeof(WindowClass::name) ||
        FindClass(className)) {
        return false; // like Windows: a class name exists once
    }
    for (WindowClass& entry : classes) {
        if (!entry.used) {
            entry.used = true;
            entry.kind = kind;
            entry.procedure = procedure;
            std::strcpy(entry.name, className);
            return true;
        }
    }
    return false;
}

Window* CreateWindowOfClass(const char* className, WindowKind kind) {
    const WindowClass* windowClass = FindClass(className);
    if (!windowClass || windowClass->kind != kind) {
        return nullptr;
    }
    for (int i = 0; i < kWindowCapacity; ++i) {
        Window& slot = windows[(nextWindowSlot + i) % kWindowCapacity];
        if (!slot.alive) {
            nextWindowSlot = (nextWindowSlot + i + 1) % kWindowCapacity;
            slot = Window{};
            slot.alive = true;
            slot.kind = kind;
            slot.procedure = windowClass->procedure;
            std::strcpy(slot.className, windowClass->name);
            return &slot;
        }
    }
    return nullptr;
}

bool IsLiveWindow(const Window* window) {
    return window && window >= windows && window < windows + kWindowCapacity && window->alive;
}

void ReleaseWindow(Window* window) {
    if (!IsLiveWindow(window)) {
        return;
    }
    window->alive = false;
    window->gtkWindow = nullptr;
    window->drawingArea = nullptr;
    window->sdlWindow = nullptr;
    window->sdlWindowId = 0;
}

Window* FindWindowBySdlId(uint32_t id) {
    if (id == 0) {
        return nullptr;
    }
    for (Window& window : windows) {
        if (window.alive && window.sdlWindowId == id) {
            return &window;
        }
    }
    return nullptr;
}

} // namespace linux_backend

bool UnregisterWindowClass(const char* className) {
    WindowClass* entry = FindClass(className);
    // Windows refuses while a window of the class still exists.
    if (!entry || ClassHasWindows(className)) {
        return false;
    }
    *entry = WindowClass{};
    return true;
}

void ShowWindow(Window* window, int showCommand) {
    if (!linux_backend::IsLiveWindow(window)) {
        return;
    }
    constexpr int kHide = 0;
    constexpr int kShowMinimized = 2;
    if (window->gtkWindow) {
        if (showCommand == kHide) {
            gtk_widget_hide(window->gtkWindow);
        } else {
            gtk_widget_show_all(window->gtkWindow);
            if (showCommand == kShowMinimized) {
                gtk_window_iconify(GTK_WINDOW(window->gtkWindow));
            }
        }
    } else if (window->sdlWindow) {
        if (showCommand == kHide) {
            SDL_HideWindow(window->sdlWindow);
        } else {
            SDL_ShowWindow(window->sdlWindow);
            if (showCommand == kShowMinimized) {
                SDL_MinimizeWindow(window->sdlWindow);
            }
        }
    }
}

bool DestroyWindow(Window* window) {
    if (!linux_backend::IsLiveWindow(window)) {
        return false;
    }
    // The procedure hears of it while the window still exists, as on Windows.
    SendWindowMessage(window, kMsgDestroy, 0, 0);
    if (window->gtkWindow) {
        linux_backend::DestroyLauncherWidgets(window);
    }
    if (window->sdlWindow) {
        linux_backend::DestroyGameWindowWidgets(window);
    }
    linux_backend::DropMessagesOf(window);
    linux_backend::ReleaseWindow(window);
    return true;
}

void GetCursorClientPosition(Window* window, int* x, int* y) {
    int cx = 0;
    int cy = 0;
    if (linux_backend::IsLiveWindow(window)) {
        if (window->drawingArea && gtk_widget_get_window(window->drawingArea)) {
            GdkWindow* client = gtk_widget_get_window(window->drawingArea);
            GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(client));
            // Relative to the client area; outside it the values go negative or past the size.
            gdk_window_get_device_position(client, gdk_seat_get_pointer(seat), &cx, &cy, nullptr);
        } else if (window->sdlWindow && SDL_GetMouseFocus() == window->sdlWindow) {
            // SDL's own record of the pointer over its window, kept by the motion events; its
            // global state can lag behind a pointer that was moved without motion (a warp).
            SDL_GetMouseState(&cx, &cy);
        } else if (window->sdlWindow) {
            int screenX = 0;
            int screenY = 0;
            int left = 0;
            int top = 0;
            SDL_GetGlobalMouseState(&screenX, &screenY);
            SDL_GetWindowPosition(window->sdlWindow, &left, &top);
            cx = screenX - left;
            cy = screenY - top;
        }
    }
    if (x) {
        *x = cx;
    }
    if (y) {
        *y = cy;
    }
}

} // namespace plat
