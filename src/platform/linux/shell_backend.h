// Linux back end internals shared by its shell files: windows, the message queue, the key
// maps and the dialog-unit arithmetic. Nothing outside src/platform/linux/ (and the back end's
// own tests) includes this.
#pragma once

#include <cstdint>

#include "platform/window.h"

struct _GtkWidget;
struct _GdkEventKey;
struct _GdkEventMotion;
struct _GdkEventAny;
struct _cairo;
struct SDL_Window;

namespace plat {

enum class WindowKind : uint8_t { Launcher, Game };

struct Window {
    WindowKind kind = WindowKind::Launcher;
    bool alive = false;
    WindowProcFn procedure = nullptr;
    char className[101] = {};
    _GtkWidget* gtkWindow = nullptr;   // launcher: the toplevel
    _GtkWidget* drawingArea = nullptr; // launcher: the client area below the menu bar
    SDL_Window* sdlWindow = nullptr;   // game window
    uint32_t sdlWindowId = 0;
};

// One paint of a window; cr is null where there is nothing to draw on (the GL window).
struct PaintContext {
    Window* window = nullptr;
    _cairo* cr = nullptr;
};

namespace linux_backend {

// --- Window classes and the window table -----------------------------------------------
bool RegisterClass(const char* className, WindowKind kind, WindowProcFn procedure);
// A fresh live window of a registered class of that kind; nullptr when there is none.
Window* CreateWindowOfClass(const char* className, WindowKind kind);
// Marks the window dead and drops its queued messages; the slot is reused much later.
void ReleaseWindow(Window* window);
bool IsLiveWindow(const Window* window);
Window* FindWindowBySdlId(uint32_t id);

// --- The queue ----------------------------------------------------------------------------
// A message posted to the window (menu commands, characters): taken before input messages.
bool PostWindowMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// A keyboard or mouse message from the window system, with the character a key produces
// (0 for none) for TranslateKeyMessage. Mouse moves are merged with a waiting one.
bool PostInputMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                      uint32_t character);
// Drops every queued message of a window (it is being destroyed).
void DropMessagesOf(Window* window);
// Sets the character of the key message that was queued last for the window (SDL delivers a
// key's text after the key).
void PatchLastInputCharacter(Window* window, uint32_t character);
// Takes pending GTK and SDL events and turns them into messages.
void PumpEvents();
// GTK signal handlers of the launcher's keyboard and mouse.
int OnLauncherKey(_GtkWidget* widget, _GdkEventKey* event, void* window);
int OnLauncherMotion(_GtkWidget* widget, _GdkEventMotion* event, void* window);
// Discards everything queued and a waiting quit (tests).
void ClearQueue();

// lParam of a key message in Windows' layout: repeat count 1, context and transition bits.
intptr_t KeyMessageLParam(bool altDown, bool wasDown, bool keyUp);
// Windows virtual-key codes for a GDK keyval (the unshifted one of the key) and for an SDL
// key code; 0 for keys the game has no code for.
uint32_t VirtualKeyFromKeyval(uint32_t keyval);
uint32_t VirtualKeyFromSdlKey(int32_t sym);
// The character an SDL key gives with Shift held or not, on a US layout; 0 for none.
uint32_t CharacterFromSdlKey(int32_t sym, bool shift, bool control);

// --- The GL window side --------------------------------------------------------------------
// Processes one SDL event of a game window (called by the pump).
void TranslateSdlEvent(const void* sdlEvent);
// File descriptor of SDL's X connection, or -1 when SDL has no window yet.
int SdlConnectionFd();
void NoteSdlConnection(SDL_Window* window);
void DestroyGameWindowWidgets(Window* window);

// --- The launcher side ------------------------------------------------------------------
void DestroyLauncherWidgets(Window* window);

// "map-event" handler: a window that appears takes the keyboard focus, as a new active
// window does on Windows.
int TakeFocusWhenMapped(_GtkWidget* widget, _GdkEventAny* event, void* unused);

// --- Dialogs ----------------------------------------------------------------------------
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
};
// Windows' dialog base units from the dialog font: the pixel width of the 52 letters
// "A..Za..z" and the font's height.
DialogBaseUnits BaseUnitsFromFont(int alphabetWidth, int fontHeight);
int DialogUnitsToPixelsX(int units, DialogBaseUnits base);
int DialogUnitsToPixelsY(int units, DialogBaseUnits base);
// Windows' MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c);

// Test access to a running dialog.
_GtkWidget* DialogToplevel(Dialog* dialog);
_GtkWidget* DialogControlWidget(Dialog* dialog, int controlId);
int DialogFocusedControlId(Dialog* dialog); // 0 when no control has the focus
DialogBaseUnits DialogUnitsOf(Dialog* dialog);

} // namespace linux_backend
} // namespace plat
