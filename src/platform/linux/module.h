// What the Linux back end's files share: its windows, the translation of GTK's and SDL's
// keys into the game's events, and the dialog-unit arithmetic. Nothing outside
// src/platform/linux/ (and the back end's own tests) includes this.
#pragma once

#include <cstdint>

#include "input/keys.h"
#include "platform/window.h"

struct _GtkWidget;
struct _GdkEventAny;
struct SDL_Window;
union SDL_Event;

namespace plat {

struct Window {
    EventHandlerFn handler = nullptr;
    _GtkWidget* gtkWindow = nullptr;   // launcher: the toplevel
    _GtkWidget* drawingArea = nullptr; // launcher: the client area below the menu bar
    SDL_Window* sdlWindow = nullptr;   // game window
};

namespace linux_backend {

// What a key does, whichever toolkit reported it: the game's key code, or an accelerator's
// command when Alt is held, or nothing (Alt itself, F10: the toolkit's own keys).
struct KeyChange {
    bool down = false;
    uint32_t code = 0;      // the game's key code of the unshifted key; 0: none
    bool alt = false;       // Alt held
    uint32_t character = 0; // what the key types with the modifiers held (accelerators)
};
// The event a key makes: false when the game hears nothing of it.
bool EventFromKey(const KeyChange& key, Event* event);

// The game's key codes for a GDK keyval (the unshifted one of the key) and for an SDL key
// code; 0 for keys the game has no code for.
uint32_t KeyCodeFromKeyval(uint32_t keyval);
uint32_t KeyCodeFromSdlKey(int32_t sym);
// The character an SDL key gives with Shift held or not, on a US layout; 0 for none.
uint32_t CharacterFromSdlKey(int32_t sym, bool shift, bool control);

// The game window's event for an SDL event, or false; the text of a key's own text event,
// when it waits behind the key, names an accelerator's character.
bool EventFromSdl(const SDL_Event& sdlEvent, Window* window, uint32_t keyText, Event* event);

// Hands an event of a GTK signal to the game when the loop next asks, outside the signal.
void Deliver(const Event& event);

// "map-event" handler: a window that appears takes the keyboard focus, as a new active
// window does on Windows.
int TakeFocusWhenMapped(_GtkWidget* widget, _GdkEventAny* event, void* unused);

// The game window of the moment (nullptr when none) and SDL's X connection (-1 when none).
Window* GameWindow();
int SdlConnectionFd();

// --- Dialog units ----------------------------------------------------------------------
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
bool IsDialogButtonChecked(Dialog* dialog, int controlId);

} // namespace linux_backend
} // namespace plat
