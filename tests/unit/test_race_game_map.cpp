// Whole races on the game's own map: the computer vans must be able to lap it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/random.h"
#include "formats/a3f.h"
#include "formats/bmp.h"
#include "game/assets.h"
#include "race/race.h"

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

namespace {

// The race with every footprint of the manifest, the player driving a fixed pattern (so that
// it crashes into things too), and the digest at the given frames. Counts the wins and the
// player's crashes into objects on the way.
void RaceDigests(const RgbImage& map, uint32_t seed, const int* frames, int count,
                 uint64_t* digests, int& wins, int& objectCrashes) {
    wins = objectCrashes = 0;
    ScriptedClock clock(seed);
    auto g = std::make_unique<Race>();
    auto frame = std::make_unique<FrameResult>();
    for (const ModelFile& entry : kModelFiles) {
        A3fFile file;
        if (entry.shape != RaceShape::None && ReadTestModel(entry.file, file)) {
            g->SetShape(entry.shape, file);
        }
    }
    SeedRandom(ClockMilliseconds());
    g->DrawDriverRanges();
    g->BuildTrackFromImage(&map);
    g->Reset(ClockSeconds());
    int next = 0;
    for (int n = 1; next < count; ++n) {
        clock.Advance(33);
        FrameInputs in;
        in.now = ClockSeconds();
        in.steer = (n / 40) % 3 == 0 ? 0.6f : -0.2f;
        in.throttle = (n / 90) % 4 == 3 ? -0.5f : 0.8f;
        in.restartHeld = n >= 200 && n < 210; // R held for a third of a second
        g->Step(in, *frame);
        for (int e = 0; e < frame->eventCount; ++e) {
            const RaceEvent& event = frame->events[e];
            wins += event.kind == RaceEventKind::Won;
            objectCrashes += event.kind == RaceEventKind::Crash && event.otherVan < 0;
        }
        if (n == frames[next]) {
            digests[next++] = RaceDigest(*g);
        }
    }
}

} // namespace

// The race's digest through whole races, against the digests recorded when these races
// were first run. Both builds must give them: a change of a single bit anywhere in the race's
// state, on either build, shows here. A change that is meant to change the races records the
// new digests with it.
TEST_F(RaceGameMap, DigestsOfWholeRacesAreTheRecordedOnes) {
    const int frames[] = {1, 150, 205, 1000, 4000, 9000, 12000, 14000};
    constexpr int kFrames = static_cast<int>(sizeof frames / sizeof frames[0]);
    const struct {
        uint32_t seed;
        uint64_t digests[kFrames];
    } races[] = {
        {4242,
         {0xef0276f472945287, 0xabd8da86cc31adb3, 0x80093af2bc862c5b, 0xfe2cf4861f1c784a,
          0xa0659b4cc83a222c, 0xd9fc19e4790442e6, 0xef4adb7fc0e5683e, 0x730710c8f2b0fd4d}},
        {7,
         {0x388ff53155aecc56, 0xfd7a4f69870d362a, 0x6ab7ee608f1bd4be, 0x2ecbbf68e15cb7c3,
          0xb7bd39e11443d13d, 0xb5b92384e5cbc2b4, 0x4c68250ae7c858c1, 0x4eb219fa4b18729d}},
    };
    for (const auto& race : races) {
        uint64_t digests[kFrames] = {};
        int wins = 0, crashes = 0;
        RaceDigests(map, race.seed, frames, kFrames, digests, wins, crashes);
        EXPECT_GE(wins, 1) << "seed " << race.seed << ": no race was won";
        EXPECT_GT(crashes, 0) << "seed " << race.seed << ": the player hit nothing";
        for (int k = 0; k < kFrames; ++k) {
            EXPECT_EQ(digests[k], race.digests[k]) << "seed " << race.seed << " frame " << frames[k]
                                                   << ": 0x" << std::hex << digests[k];
        }
        // The same race run again gives the same digests.
        uint64_t again[kFrames] = {};
        RaceDigests(map, race.seed, frames, kFrames, again, wins, crashes);
        EXPECT_EQ(std::memcmp(digests, again, sizeof digests), 0) << race.seed;
    }
}
