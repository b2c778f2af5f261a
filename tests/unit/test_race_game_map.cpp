// Whole races on the game's own map: the computer vans must be able to lap it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/clock.h"
#include "core/random.h"
#include "game/game.h"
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

// The van's footprint as loading the model gives it, without a GL context.
bool LoadVanFootprint(Model& van) {
    const std::vector<uint8_t> bytes = ReadWholeFile("game-media/trolvan.a3f");
    A3fFile file;
    if (ParseA3f(bytes.data(), bytes.size(), file) != A3fResult::Ok || file.vertices.empty()) {
        return false;
    }
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const A3fVertex& v : file.vertices) {
        lo = Vec3{std::min(lo.x, v.position[0]), std::min(lo.y, v.position[1]),
                  std::min(lo.z, v.position[2])};
        hi = Vec3{std::max(hi.x, v.position[0]), std::max(hi.y, v.position[1]),
                  std::max(hi.z, v.position[2])};
    }
    van.boundsMin = lo;
    van.boundsMax = hi;
    van.radiusSq = std::max(hi.x * hi.x + hi.z * hi.z, lo.x * lo.x + lo.z * lo.z);
    van.position = Vec3{file.placement[12], file.placement[13], file.placement[14]};
    van.loaded = 1;
    return true;
}

struct LapRecord {
    int laps[kVehicleCount] = {};
    float shortestLap = 1e9f, longestLap = 0;
    int winner = -1;
};

// Runs the race with the player parked at the start and the result pause held open until
// every computer van has done three laps, or until the game-time limit.
LapRecord RunVans(const RgbImage& map, const Model* van, uint32_t seed, float timeLimit) {
    ScriptedClock clock(5000);
    auto g = std::make_unique<Game>();
    for (int i = 0; i < kVehicleCount; ++i) {
        g->engineSounds[i] = -1;
        if (van) {
            g->vehicleModels[i] = *van;
        }
    }
    g->crashSound = -1;
    SeedRandom(seed);
    g->DrawDriverRanges();
    g->BuildTrackFromImage(&map);
    g->ResetRace(0);

    LapRecord record;
    float lapStarted[kVehicleCount];
    std::fill(lapStarted, lapStarted + kVehicleCount, g->raceStartTime + 5);
    bool allDone = false;
    while (!allDone && g->frameTime - g->raceStartTime < timeLimit) {
        clock.Advance(30);
        const float now = ClockSeconds();
        g->frameDelta = now - g->frameTime;
        g->frameTime = now;
        g->SteerComputerDrivers();
        g->UpdateVehicles();
        g->ResolveCollisions();
        g->CountLaps();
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
        ASSERT_TRUE(LoadVanFootprint(van));
    }
    RgbImage map;
    Model van;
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
