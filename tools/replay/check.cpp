#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/villages.h"
#include "render/bmp.h"
#include "replay/replay.h"
#include "replaycheck.h"

namespace fs = std::filesystem;

namespace replaycheck {

namespace {

constexpr const char* kColours[kVehicleCount] = {"blue", "green", "yellow", "purple"};
// As many of the player's maps as the launcher lists.
constexpr int kPlayerMapLimit = 200;

std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Line(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return std::string(text) + "\n";
}

bool MapOfDigest(const char* path, uint64_t digest, RgbImage& map) {
    return ReadBmpFile(path, map) == BmpResult::Ok && MapDigest(map) == digest;
}

// The shipped villages, then the player's maps by name.
bool FindVillage(const GameFolders& folders, uint64_t digest, RgbImage& map) {
    for (const ShippedVillage& village : kShippedVillages) {
        char path[kPathCapacity];
        if (ShippedVillagePath(folders, village, path) && MapOfDigest(path, digest, map)) {
            return true;
        }
    }
    char folder[kPathCapacity];
    if (!PlayerVillagesFolderOf(folders, folder)) {
        return false;
    }
    std::error_code error;
    const fs::path base(std::u8string(reinterpret_cast<const char8_t*>(folder)));
    fs::directory_iterator it(base, fs::directory_options::skip_permission_denied, error);
    std::vector<std::string> names;
    for (; !error && it != fs::directory_iterator() && names.size() < kPlayerMapLimit;
         it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || typeError) {
            continue; // a pipe could keep the reader waiting
        }
        const std::u8string name = it->path().filename().u8string();
        names.emplace_back(reinterpret_cast<const char*>(name.data()), name.size());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        char path[kPathCapacity];
        if (name.size() > 4 && name[0] != '.' && JoinPath(path, folder, name.c_str()) &&
            MapOfDigest(path, digest, map)) {
            return true;
        }
    }
    return false;
}

} // namespace

Report CheckReplay(const char* path, const GameFolders& folders) {
    Report report;
    Replay replay;
    std::string why;
    if (ReadReplayFile(path, replay, why) != ReplayReadResult::Ok) {
        report.why = why;
        return report;
    }
    report.exitCode = 1;
    if (replay.header.simulationVersion != kSimulationVersion) {
        report.why = Line("raced with simulation version %u; this game races version %u",
                          replay.header.simulationVersion, kSimulationVersion);
        report.why.pop_back();
        return report;
    }
    RgbImage map;
    if (!FindVillage(folders, replay.header.mapDigest, map)) {
        report.why = Line("another village: map digest %016" PRIx64
                          " is none of the shipped villages nor the player's",
                          replay.header.mapDigest);
        report.why.pop_back();
        return report;
    }
    const auto race = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    ReplayOutcome outcome;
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
        for (int v = 0; v < kVehicleCount; ++v) {
            if (outcome.playerVans & (1u << v)) {
                players += std::string(" ") + kColours[v];
            }
        }
        report.lines += players + "\n";
    }
    report.lines += Line("digest %016" PRIx64, outcome.digest);
    if (!outcome.startAgrees) {
        report.why = "the race at its start is not the recorded one (its start digest "
                     "disagrees: other media or another build of the race)";
        return report;
    }
    if (!outcome.endAgrees) {
        report.why = Line("the replay reaches digest %016" PRIx64 ", the file says %016" PRIx64,
                          outcome.digest, replay.endDigest);
        report.why.pop_back();
        return report;
    }
    report.exitCode = 0;
    return report;
}

} // namespace replaycheck
