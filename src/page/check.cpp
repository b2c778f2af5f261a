// The page's check mode: a replay fetched by the page into the file system, raced again with
// the game's own race, its lines printed as trolvan-replay prints them. Each line of standard
// output becomes one message in the browser's console.
#include <cstdio>

#include <emscripten/emscripten.h>

#include "core/media.h"
#include "replaycheck.h"

// path is where the page put the file; shown is the name the page was given, for the one
// line that says why a replay is refused. Returns trolvan-replay's exit code.
extern "C" EMSCRIPTEN_KEEPALIVE int trolvan_check(const char* path, const char* shown) {
    GameFolders folders;
    if (!CurrentGameFolders(folders)) {
        std::fprintf(stderr, "trolvan-replay: the game's media folder cannot be found\n");
        return 2;
    }
    const replaycheck::Report report = replaycheck::CheckReplay(path, folders);
    std::fputs(report.lines.c_str(), stdout);
    std::fflush(stdout);
    if (report.exitCode != 0) {
        std::fprintf(stderr, "trolvan-replay: %s: %s\n", shown, report.why.c_str());
    }
    return report.exitCode;
}
