/*
 * Loads a replay, runs its race again and turns the outcome into printable lines, an exit code and
 * a reason. Control runs straight down through load, run, report lines and verdicts, and the first
 * failure returns. The report lines are built before the digest and cut checks, so a replay that
 * fails one of those still shows what it reached.
 */
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "game/assets.h"
#include "replay/replay.h"
#include "replaycheck.h"
#include "village/replay_village.h"

namespace replaycheck {

namespace {

// Indexed by vehicle number: the winner and the bit positions in playerVans both use this order.
constexpr const char* kColours[kVehicleCount] = {"blue", "green", "yellow", "purple"};

std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Line(const char* format, ...) {
    // Text beyond 255 characters is cut off, but the newline is added afterwards and so survives.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return std::string(text) + "\n";
}

} // namespace

Report CheckReplay(const char* path, const GameFolders& folders) {
    Report report;
    Replay replay;
    RgbImage map;
    switch (LoadReplayToRace(path, folders, replay, map, nullptr, report.why)) {
    case ReplayLoad::Unreadable:
        return report;
    case ReplayLoad::OtherRace:
        report.exitCode = 1;
        return report;
    case ReplayLoad::Ready:
        break;
    }
    // The file has loaded, so the default code 2 no longer fits; every return from here gives 1
    // until all checks have passed.
    report.exitCode = 1;
    const auto race = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    ReplayOutcome outcome;
    LoadRaceShapes(*race);
    if (!RunReplay(replay, map, *race, *frame, outcome)) {
        report.why = "damaged: its start cannot be set";
        return report;
    }
    report.lines += Line("village %016" PRIx64, replay.header.mapDigest);
    report.lines += Line("frames %u", outcome.frames);
    report.lines += Line("seconds %.2f", outcome.seconds);
    if (outcome.winner >= 0 && outcome.winner < kVehicleCount) {
        report.lines += Line("result %s %.2f", kColours[outcome.winner], outcome.finishTime);
    } else {
        report.lines += "result none\n";
    }
    if (outcome.playerVans != 1) {
        // A network race: the vans its players drove.
        std::string players = "players";
        // Bit v stands for vehicle v: a mask of 5 (bits 0 and 2) gives "players blue yellow".
        for (int v = 0; v < kVehicleCount; ++v) {
            if (outcome.playerVans & (1u << v)) {
                players += std::string(" ") + kColours[v];
            }
        }
        report.lines += players + "\n";
    }
    report.lines += Line("digest %016" PRIx64, outcome.digest);
    if (outcome.cut) {
        report.lines += Line("cut %u", outcome.frames);
    }
    if (!outcome.startAgrees) {
        report.why = "the race at its start is not the recorded one (its start digest "
                     "disagrees: other media or another build of the race)";
        return report;
    }
    if (!outcome.endAgrees) {
        report.why = Line("the replay reaches digest %016" PRIx64 ", the file says %016" PRIx64,
                          outcome.digest, replay.endDigest);
        // Line ends its text with a newline, which why, being a single line without one, must not
        // keep.
        report.why.pop_back();
        return report;
    }
    if (outcome.cut) {
        report.why = Line("cut short: the recording stopped at frame %u, %.2f s in, while the "
                          "race went on (the recorder ran out of memory)",
                          outcome.frames, outcome.seconds);
        report.why.pop_back();
        return report;
    }
    report.exitCode = 0;
    return report;
}

} // namespace replaycheck
