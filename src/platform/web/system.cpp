// The page's clock, message boxes and file dialog.
#include <cstdio>

#include <emscripten/emscripten.h>

#include "platform/file_dialog.h"
#include "platform/system.h"

namespace plat {

uint32_t MillisecondClock() {
    return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

// The browser paces the page by its animation frames: no timer to raise.
void BeginFineTimer() {}
void EndFineTimer() {}

void UseParentConsole() {}

EM_JS(void, ShowMessageLine, (const char* caption, const char* text), {
    const line = UTF8ToString(caption) + ": " + UTF8ToString(text);
    console.error(line);
    if (typeof trolvanMessage == = "function")
        trolvanMessage(line);
});

// A box would stop the page until it is answered; the message shows on the page instead, and
// the answer is that of a box that could not be shown.
int ShowMessageBox(const char* text, const char* caption, uint32_t) {
    ShowMessageLine(caption ? caption : "Error", text ? text : "");
    return 0;
}

// The page picks files with its own HTML controls.
bool ChooseFileToOpen(Window*, const char*, const char*, const char*, const char*, char* path,
                      size_t capacity) {
    if (path != nullptr && capacity > 0) {
        path[0] = '\0';
    }
    return false;
}

} // namespace plat
