// The page's entry point: the game's own start-up, then its event loop run once for each of
// the browser's animation frames (the page never blocks). The page passes --start for
// index.html?start=1: the race starts at once, as Enter in the launcher starts it. In check
// mode the page does not run main at all.
#include <cstring>

#include <emscripten/emscripten.h>

#include "platform/entry.h"
#include "platform/web/page.h"
#include "platform/window.h"
#include "resources/resources.h"

namespace {

void Ended(int exitCode) {
    emscripten_cancel_main_loop();
    trolvan_ended(exitCode);
}

void AnimationFrame() {
    // Every event since the last frame first, then the frames that are due.
    while (plat::DispatchNextEvent()) {
        if (AppQuitRequested()) {
            Ended(EndApp());
            return;
        }
    }
    if (!RunEventLoopOnce()) {
        Ended(EndApp());
    }
}

} // namespace

int main(int argc, char** argv) {
    bool start = false;
    int kept = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--start") == 0) {
            start = true;
        } else {
            argv[1 + kept++] = argv[i];
        }
    }
    int exitCode = 0;
    if (RunCommandLine(kept, argv + 1, exitCode) || !StartApp(exitCode)) {
        Ended(exitCode);
        return exitCode;
    }
    if (start) {
        RunCommand(kCommandStart);
    }
    emscripten_set_main_loop(AnimationFrame, 0, false);
    return 0;
}
