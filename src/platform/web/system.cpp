// The page's clock, message boxes and file dialog.
#include <cstdio>

#include <emscripten/emscripten.h>

#include "platform/file_dialog.h"
#include "platform/system.h"
#include "platform/web/page.h"

namespace plat {

uint32_t MillisecondClock() {
    return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

// The browser paces the page by its animation frames: no timer to raise.
void BeginFineTimer() {}
void EndFineTimer() {}

void UseParentConsole() {}

// A box would stop the page until it is answered; the message shows on the page instead, and
// the answer is that of a box that could not be shown.
int ShowMessageBox(const char* text, const char* caption, uint32_t) {
    trolvan_message_line(caption ? caption : "Error", text ? text : "");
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
