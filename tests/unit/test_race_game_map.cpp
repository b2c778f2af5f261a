// Whole races on the game's own map: the computer vans must be able to lap it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/random.h"
#include "race/race.h"
#include "render/bmp.h"
#include "render/model.h"

namespace {

std::vector<uint8_t> ReadWholeFile(const char* path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path, "rb")) {
        uint8_t buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        std::fclose(f);
    }
    return bytes;
}

// A model of the suite's copy of the game's media, as the race reads it.
bool ReadTestModel(const char* name, A3fFile& file) {
    const std::string path = std::string("game-media/") + name;
    const std::vector<uint8_t> bytes = ReadWholeFile(path.c_str());
    return ParseA3f(bytes.data(), bytes.size(), file) == A3fResult::Ok && !file.vertices.empty();
}

struct LapRecord {
    int laps[kVehicleCount] = {};
    float shortestLap = 1e9f, longestLap = 0;
    int winner = -1;
};

// Runs the race with the player parked at the start and the result pause held open until
// every computer van has done three laps, or until the game-time limit.
LapRecord RunVans(const RgbImage& map, const A3fFile* van, uint32_t seed, float timeLimit) {
    ScriptedClock clock(5000);
    auto g = std::make_unique<Race>();
    auto frame = std::make_unique<FrameResult>();
    if (van) {
        g->SetShape(RaceShape::Van, *van);
    }
    SeedRandom(seed);
    g->DrawDriverRanges();
    g->BuildTrackFromImage(&map);
    g->Reset(ClockSeconds());

    LapRecord record;
    float lapStarted[kVehicleCount];
    std::fill(lapStarted, lapStarted + kVehicleCount, g->raceStartTime + 5);
    bool allDone = false;
    while (!allDone && g->frameTime - g->raceStartTime < timeLimit) {
        clock.Advance(30);
        FrameInputs parked;
        parked.now = ClockSeconds();
        g->Step(parked, *frame);
        if (g->raceState == 2) {
            g->raceTimer = 10;
            record.winner = g->winner;
        }
        allDone = true;
        for (int v = 1; v < kVehicleCount; ++v) {
            if (g->lapCount[v] != record.laps[v]) {
                const float lapTime = g->frameTime - lapStarted[v];
                record.longestLap = std::max(record.longestLap, lapTime);
                record.shortestLap = std::min(record.shortestLap, lapTime);
                lapStarted[v] = g->frameTime;
                record.laps[v] = g->lapCount[v];
            }
            allDone = allDone && record.laps[v] >= 3;
        }
    }
    record.laps[0] = g->lapCount[0];
    return record;
}

class RaceGameMap : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ReadBmpFile("game-media/map.bmp", map), BmpResult::Ok)
            << "the suite runs from its own folder, beside its copy of the game's media";
        ASSERT_TRUE(ReadTestModel("trolvan.a3f", van));
    }
    RgbImage map;
    A3fFile van;
};

} // namespace

TEST_F(RaceGameMap, ComputerVansLapTheGameMap) {
    // Without the vans' footprints, so that the laps measure the map and the drivers.
    for (uint32_t seed : {1u, 2024u, 31337u}) {
        const LapRecord r = RunVans(map, nullptr, seed, 1000);
        std::printf("seed %u: laps %d %d %d, %.1f to %.1f s, winner %d\n", seed, r.laps[1],
                    r.laps[2], r.laps[3], r.shortestLap, r.longestLap, r.winner);
        for (int v = 1; v < kVehicleCount; ++v) {
            EXPECT_GE(r.laps[v], 3) << "seed " << seed << " vehicle " << v;
        }
        EXPECT_GT(r.shortestLap, 30) << seed;
        EXPECT_LT(r.longestLap, 150) << seed;
        EXPECT_GE(r.winner, 1) << seed;
        EXPECT_EQ(r.laps[0], 0) << "the player stayed parked";
    }
}

TEST_F(RaceGameMap, CollidingVansStillFinish) {
    // Vans that run side by side push each other along and crawl for a while; none may be
    // held for good.
    for (uint32_t seed : {1u, 2024u, 31337u}) {
        const LapRecord r = RunVans(map, &van, seed, 1800);
        std::printf("seed %u with crashes: laps %d %d %d, %.1f to %.1f s\n", seed, r.laps[1],
                    r.laps[2], r.laps[3], r.shortestLap, r.longestLap);
        for (int v = 1; v < kVehicleCount; ++v) {
            EXPECT_GE(r.laps[v], 3) << "seed " << seed << " vehicle " << v;
        }
        EXPECT_GT(r.shortestLap, 30) << seed;
    }
}
