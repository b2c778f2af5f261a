// The back end without devices, for the map checker, the fuzzers and the unit tests: no
// display, no sound device, no joystick, and a clock that stands still. Files and folders are
// the real ones of the system it is built on (linux/files.cpp, win32/files.cpp), and so are
// the process figures (process.cpp).
//
// The game window opens on nothing (window.cpp) with an OpenGL stand-in (gl_stand_in.cpp),
// and the HUD canvas draws with the portable rasteriser and fonts without ink, so that the
// game itself runs here. The launcher and the dialogs belong to programs that show something:
// a program on this back end that reaches for them does not link.
#include <cstdio>

#include "platform/system.h"

namespace plat {

// Time moves only when the program moves it (core/clock.h's ScriptedClock), so that whatever
// runs here runs the same on every machine.
uint32_t MillisecondClock() {
    return 0;
}

void BeginFineTimer() {}
void EndFineTimer() {}

// Nobody to ask: the text goes where it can still be read, and the answer is that of a box
// that could not be shown.
MessageAnswer ShowMessageBox(const char* text, const char* caption, MessageKind) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", text ? text : "");
    return MessageAnswer::NotShown;
}

} // namespace plat
