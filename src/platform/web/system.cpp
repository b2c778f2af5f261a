// The page's clock, message boxes and file dialog.
#include <cstdio>
#include <cstring>

#include <emscripten/emscripten.h>

#include "platform/file_dialog.h"
#include "platform/system.h"
#include "platform/web/page.h"

namespace {
constexpr size_t kPickedPathBytes = 512;
}

namespace plat {

uint32_t MillisecondClock() {
    return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

// The browser paces the page by its animation frames: no timer to raise.
void BeginFineTimer() {}
void EndFineTimer() {}

void UseParentConsole() {}

// A box would stop the page until it is answered: the message shows on the page instead, as
// read; a question takes its default answer, Yes.
MessageAnswer ShowMessageBox(const char* text, const char* caption, MessageKind kind) {
    trolvan_message_line(caption ? caption : "Error", text ? text : "");
    return kind == MessageKind::Question ? MessageAnswer::Yes : MessageAnswer::Ok;
}

namespace {

// The file the player last picked or dropped on the page, until a file dialog takes it.
char pickedFile[kPickedPathBytes] = {};

} // namespace

// The page's file input or a file dropped on it, already written into the file system: the
// next file dialog answers with it.
extern "C" EMSCRIPTEN_KEEPALIVE void trolvan_pick_file(const char* path) {
    std::snprintf(pickedFile, sizeof pickedFile, "%s", path != nullptr ? path : "");
}

// A dialog cannot wait for the player in a page: it answers with the file picked on the page
// before the menu item was chosen, once, or with none.
bool ChooseFileToOpen(Window*, const char*, const char*, const char*, const char*, char* path,
                      size_t capacity) {
    if (path == nullptr || capacity == 0) {
        return false;
    }
    path[0] = '\0';
    if (pickedFile[0] == '\0' || std::strlen(pickedFile) >= capacity) {
        pickedFile[0] = '\0';
        return false;
    }
    std::snprintf(path, capacity, "%s", pickedFile);
    pickedFile[0] = '\0';
    return true;
}

} // namespace plat
