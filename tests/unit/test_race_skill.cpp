// The computer drivers' skill: Normal drives as the game always has, Easy slower and Hard
// faster, on the game's own map.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "core/clock.h"
#include "core/random.h"
#include "formats/bmp.h"
#include "race/race.h"

namespace {

// One van straight behind its target at a distance: the throttle the skill chose.
float ThrottleAt(DriverSkill skill, float distance) {
    auto g = std::make_unique<Race>();
    g->driverSkill = skill;
    g->cornerStreets.count = 5;
    for (DriverRange& r : g->driverRanges) {
        r = DriverRange{50, 30, 15};
    }
    g->waypoints[0][0] = 10;
    g->waypoints[0][1] = 20 + distance;
    g->vehiclePosition[1] = Vec3{10, 0.1f, 20};
    g->SteerComputerDrivers();
    return g->throttleInput[1];
}

// Every computer van's time to its third lap, with the player parked and the race held open
// after the win; 0 for a van that never got there within the limit.
struct Finishes {
    float seconds[kVehicleCount] = {};
};

Finishes RaceWith(const RgbImage& map, DriverSkill skill, uint32_t seed) {
    ScriptedClock clock(5000);
    auto g = std::make_unique<Race>();
    auto frame = std::make_unique<FrameResult>();
    g->driverSkill = skill;
    SeedRandom(seed);
    g->DrawDriverRanges();
    g->BuildTrackFromImage(&map);
    g->Reset(ClockSeconds());
    Finishes f;
    bool allDone = false;
    while (!allDone && g->frameTime - g->raceStartTime < 1200) {
        clock.Advance(30);
        FrameInputs parked;
        parked.now = ClockSeconds();
        g->Step(parked, *frame);
        if (g->raceState == kRaceFinished) {
            g->raceTimer = 10;
        }
        allDone = true;
        for (int v = 1; v < kVehicleCount; ++v) {
            if (g->lapCount[v] >= 3 && f.seconds[v] == 0) {
                f.seconds[v] = g->frameTime - g->raceStartTime - 5;
            }
            allDone = allDone && f.seconds[v] > 0;
        }
    }
    return f;
}

float Mean(const Finishes& f) {
    return (f.seconds[1] + f.seconds[2] + f.seconds[3]) / 3;
}

} // namespace

TEST(RaceSkill, ThrottleByDistance) {
    struct Case {
        float distance;
        float easy, normal, hard;
    } cases[] = {
        {80, 0.55f, 0.9f, 1.0f},  // far from the corner: every skill at its own top throttle
        {65, 0.35f, 0.9f, 1.0f},  // Easy has eased off already (its far ends at 70)
        {40, 0.2f, 0.5f, 1.0f},   // Normal eases off at 50, Hard only at 37.5
        {25, 0.2f, 0.25f, 0.65f}, // Hard's middle ends at 21
        {18, 0.2f, 0.25f, 0.35f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ThrottleAt(DriverSkill::Easy, c.distance), c.easy) << c.distance;
        EXPECT_FLOAT_EQ(ThrottleAt(DriverSkill::Normal, c.distance), c.normal) << c.distance;
        EXPECT_FLOAT_EQ(ThrottleAt(DriverSkill::Hard, c.distance), c.hard) << c.distance;
    }
}

TEST(RaceSkill, EasyIsSlowerAndHardFasterOnTheGameMap) {
    RgbImage map;
    ASSERT_EQ(ReadBmpFile("game-media/map.bmp", map), BmpResult::Ok);
    for (uint32_t seed : {1u, 2024u, 31337u}) {
        const Finishes easy = RaceWith(map, DriverSkill::Easy, seed);
        const Finishes normal = RaceWith(map, DriverSkill::Normal, seed);
        const Finishes hard = RaceWith(map, DriverSkill::Hard, seed);
        std::printf("seed %u: mean three laps easy %.1f normal %.1f hard %.1f s\n", seed,
                    Mean(easy), Mean(normal), Mean(hard));
        for (int v = 1; v < kVehicleCount; ++v) {
            ASSERT_GT(easy.seconds[v], 0) << "seed " << seed << " van " << v << " on Easy";
            ASSERT_GT(hard.seconds[v], 0) << "seed " << seed << " van " << v << " on Hard";
        }
        EXPECT_GT(Mean(easy), Mean(normal) * 1.1f) << seed;
        EXPECT_LT(Mean(hard), Mean(normal) * 0.95f) << seed;
    }
}
