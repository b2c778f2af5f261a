// trolvan-replay FILE
//
// Races a replay again and prints its village, frames, seconds, result and the race digest at
// its last frame. Exit codes: 0 the replay runs to the race it recorded; 1 it belongs to
// another village or another simulation version, a digest in the file disagrees with the
// one the replay reaches, or the recording stopped before its race did (cut); 2 the file is not a
// readable replay (or the command line is wrong).
#include <cstdio>
#include <cstring>

#include "replaycheck.h"

int main(int argc, char** argv) {
    if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != '\0')) {
        std::fprintf(stderr, "usage: trolvan-replay FILE\n");
        return 2;
    }
    GameFolders folders;
    if (!CurrentGameFolders(folders)) {
        std::fprintf(stderr, "trolvan-replay: the game's media folder cannot be found\n");
        return 2;
    }
    const replaycheck::Report report = replaycheck::CheckReplay(argv[1], folders);
    std::fputs(report.lines.c_str(), stdout);
    std::fflush(stdout);
    if (report.exitCode != 0) {
        std::fprintf(stderr, "trolvan-replay: %s: %s\n", argv[1], report.why.c_str());
    }
    return report.exitCode;
}
