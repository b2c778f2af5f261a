// Race rules: countdown, laps, winner, result pause and restart, and whole races.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/clock.h"
#include "core/image.h"
#include "core/random.h"
#include "race/race.h"

namespace {

uint32_t testMilliseconds = 0;
uint32_t TestClock() {
    return testMilliseconds;
}

// Drives the clock for one test and hands it back to the platform afterwards.
class RaceRules : public ::testing::Test {
protected:
    void SetUp() override {
        testMilliseconds = 1000;
        SetClockSource(TestClock);
        ClockSeconds(); // the clock counts from here
        g = std::make_unique<Race>();
        for (int i = 0; i < kVehicleCount; ++i) {
        }
        g->startPosition[0] = 100;
        g->startPosition[1] = -200;
        g->Shape(RaceShape::Carabao).position = Vec3{400, 0, 300};
    }
    void TearDown() override { SetClockSource(nullptr); }

    // One frame as the game runs it: the clock moves on, then the race steps with the
    // player's controls as they are.
    void Tick(uint32_t milliseconds = 30, bool restartHeld = false) {
        testMilliseconds += milliseconds;
        FrameInputs in;
        in.now = ClockSeconds();
        in.steer = g->steerInput[0];
        in.throttle = g->throttleInput[0];
        in.restartHeld = restartHeld;
        g->Step(in, *frame);
    }

    void MoveTo(int vehicle, float x, float z) { g->vehiclePosition[vehicle] = Vec3{x, 0.1f, z}; }

    std::unique_ptr<Race> g;
    std::unique_ptr<FrameResult> frame = std::make_unique<FrameResult>();
};

} // namespace

TEST_F(RaceRules, RestartResetsTheRaceButNotTheWinner) {
    g->winner = 3;
    g->lapCount[1] = 2;
    g->vehicleSpeed[2] = 40;
    g->knockVelocity[0] = Vec3{1, 2, 3};
    g->knockSpin[3] = 0.5f;
    g->targetWaypoint[1] = 4;
    g->checkpointPending[0] = 0;
    testMilliseconds += 2500;
    g->Reset(ClockSeconds());
    EXPECT_EQ(g->raceState, 0);
    EXPECT_FLOAT_EQ(g->raceTimer, 5);
    EXPECT_FLOAT_EQ(g->raceStartTime, g->frameTime);
    EXPECT_FLOAT_EQ(g->raceStartTime, 2.5f);
    EXPECT_EQ(g->winner, 3);
    for (int i = 0; i < kVehicleCount; ++i) {
        EXPECT_EQ(g->lapCount[i], 0);
        EXPECT_EQ(g->checkpointPending[i], 1);
        EXPECT_FLOAT_EQ(g->vehicleSpeed[i], 0);
        EXPECT_FLOAT_EQ(g->knockVelocity[i].y, 0);
        EXPECT_FLOAT_EQ(g->knockSpin[i], 0);
        EXPECT_EQ(g->targetWaypoint[i], 0);
    }
    EXPECT_FLOAT_EQ(g->vehiclePosition[1].x, 100 - 3.64f);
    EXPECT_FLOAT_EQ(g->vehiclePosition[2].z, -190);
}

TEST_F(RaceRules, ALapCountsOnlyAfterTheCheckpoint) {
    g->Reset(ClockSeconds());
    g->raceState = 1;
    g->CountLaps(*frame);
    EXPECT_EQ(g->lapCount[0], 0) << "standing at the start after a restart is no lap";

    // Near the checkpoint but not within 56.6 units: still pending.
    MoveTo(0, 400 + 56.6f, 300);
    g->CountLaps(*frame);
    MoveTo(0, 100, -200);
    g->CountLaps(*frame);
    EXPECT_EQ(g->lapCount[0], 0);

    MoveTo(0, 400 + 56.5f, 300);
    g->CountLaps(*frame);
    EXPECT_EQ(g->checkpointPending[0], 0);
    MoveTo(0, 100 + 19.9f, -200);
    g->CountLaps(*frame);
    EXPECT_EQ(g->lapCount[0], 1);
    EXPECT_EQ(g->checkpointPending[0], 1);
    g->CountLaps(*frame);
    EXPECT_EQ(g->lapCount[0], 1) << "the next lap needs the checkpoint again";
}

// A lap is driven round: the checkpoint passes only for a van driving the lap's way (here the
// route runs down the picture, +z), and the lap counts only for one arriving that way too, so
// that none counts a lap by driving to the carabao and backing to the start.
TEST_F(RaceRules, ALapCountsOnlyDrivenTheLapsWay) {
    struct Case {
        const char* what;
        float heading, speed; // at the carabao and then at the start
        bool checkpoint, lap;
    } cases[] = {
        {"forward, facing the lap's way", 0, 5, true, true},
        {"standing, facing the lap's way", 0, 0, true, true},
        {"backing while facing the lap's way", 0, -5, false, false},
        {"forward, facing back up the lap", 3.14159f, 5, false, false},
        {"backing while facing back up the lap", 3.14159f, -5, true, true},
    };
    for (const Case& c : cases) {
        g->Reset(ClockSeconds());
        g->raceState = 1;
        g->vehicleRotation[0].y = c.heading;
        g->vehicleSpeed[0] = c.speed;
        MoveTo(0, 400, 300);
        g->CountLaps(*frame);
        EXPECT_EQ(g->checkpointPending[0] == 0, c.checkpoint) << c.what;
        g->checkpointPending[0] = 0; // past it either way: now the start
        MoveTo(0, 100, -195);
        g->vehiclePreviousPosition[0] = g->vehiclePosition[0];
        g->CountLaps(*frame);
        EXPECT_EQ(g->lapCount[0], c.lap ? 1 : 0) << c.what;
    }

    // Shoved aside by the others, a van crossing the start's row beside it still drove the
    // lap; one far off to the side did not.
    for (const float aside : {25.0f, 35.0f}) {
        g->Reset(ClockSeconds());
        g->raceState = 1;
        g->vehicleSpeed[0] = 5;
        g->checkpointPending[0] = 0;
        g->vehiclePreviousPosition[0] = Vec3{100 + aside, 0.1f, -201};
        MoveTo(0, 100 + aside, -199);
        g->CountLaps(*frame);
        EXPECT_EQ(g->lapCount[0], aside < 30 ? 1 : 0) << aside;
    }
}

TEST_F(RaceRules, TheThirdLapWinsOnlyWhileRacing) {
    g->Reset(ClockSeconds());
    testMilliseconds += 40000;
    g->frameTime = ClockSeconds();
    g->raceState = 1;
    g->winner = 0;
    // Vehicles 1 and 3 complete their third lap in the same tick: the lower index wins.
    for (int v : {1, 3}) {
        g->lapCount[v] = 2;
        g->checkpointPending[v] = 0;
        MoveTo(v, 100, -200);
    }
    g->CountLaps(*frame);
    EXPECT_EQ(g->winner, 1);
    EXPECT_EQ(g->raceState, 2);
    EXPECT_FLOAT_EQ(g->raceTimer, 10);
    EXPECT_EQ(g->lapCount[3], 3);
    EXPECT_NEAR(g->finishTime, 35, 1e-3f) << "5 s less than the time since the restart";

    // In the result pause a third lap raises the count and nothing else.
    g->lapCount[2] = 2;
    g->checkpointPending[2] = 0;
    MoveTo(2, 100, -200);
    g->frameTime += 3;
    g->CountLaps(*frame);
    EXPECT_EQ(g->lapCount[2], 3);
    EXPECT_EQ(g->winner, 1);
    EXPECT_NEAR(g->finishTime, 35, 1e-3f);
}

TEST_F(RaceRules, CountdownEndsInsideATick) {
    g->Reset(ClockSeconds());
    for (int i = 0; i < kVehicleCount; ++i) {
        g->throttleInput[i] = 1;
    }
    g->raceTimer = 0.02f;
    g->frameDelta = 0.03f;
    g->UpdateVehicles(*frame);
    EXPECT_EQ(g->raceState, 1);
    EXPECT_FLOAT_EQ(g->vehicleSpeed[0], 0) << "the speed law runs from the next tick";
    g->UpdateVehicles(*frame);
    EXPECT_NEAR(g->vehicleSpeed[0], 0.12f, 1e-6f);

    // A timer that reaches exactly 0 keeps counting down.
    g->Reset(ClockSeconds());
    g->raceTimer = 0.03f;
    g->UpdateVehicles(*frame);
    EXPECT_EQ(g->raceState, 0);
}

TEST_F(RaceRules, ResultPauseEndsInARestart) {
    g->Reset(ClockSeconds());
    g->raceState = 2;
    g->raceTimer = 0.05f;
    g->winner = 2;
    g->lapCount[2] = 3;
    MoveTo(2, 900, 900);
    testMilliseconds += 60000;
    g->frameTime = ClockSeconds();
    Tick();
    EXPECT_EQ(g->raceState, 2);
    Tick();
    EXPECT_EQ(g->raceState, 0);
    EXPECT_FLOAT_EQ(g->raceTimer, 5);
    EXPECT_EQ(g->lapCount[2], 0);
    EXPECT_EQ(g->winner, 2);
    EXPECT_NEAR(g->raceStartTime, 60.06f, 1e-3f) << "the restart's own frame";
    // The vehicles stand at the start again (the tick's own movement came after the reset).
    EXPECT_NEAR(g->vehiclePosition[2].x, 100 + 3.64f, 1e-4f);
}

namespace {

// A square loop on heavy ground: corners at cells (20, 20), (100, 20), (100, 100) and
// (20, 100), the start on the left side at (20, 60) and the carabao beside the right side.
RgbImage LoopMap() {
    RgbImage map;
    map.width = map.height = 128;
    map.rgb.assign(128 * 128 * 3, 0);
    auto set = [&](int x, int y, int role) {
        uint8_t* p = &map.rgb[(y * 128 + x) * 3];
        p[0] = static_cast<uint8_t>(10 + role);
        p[1] = 50;
        p[2] = 90;
    };
    for (int role = 0; role < 16; ++role) {
        set(role, 0, role);
    }
    for (int y = 1; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            set(x, y, 0);
        }
    }
    for (int i = 21; i < 100; ++i) {
        set(i, 20, 4);
        set(i, 100, 4);
        set(20, i, 5);
        set(100, i, 5);
    }
    for (int x : {20, 100}) {
        for (int y : {20, 100}) {
            set(x, y, 7);
        }
    }
    set(20, 60, 13);
    set(102, 60, 10);
    return map;
}

} // namespace

TEST_F(RaceRules, ComputerDriversWinAWholeRace) {
    SeedRandom(4242);
    const RgbImage map = LoopMap();
    g->BuildTrackFromImage(&map);
    ASSERT_EQ(g->cornerStreets.count, 5);
    for (int i = 0; i < kVehicleCount; ++i) {
        g->driverRanges[i] = DriverRange{50.0f + 5 * i, 30.0f + 3 * i, 15.0f - i};
    }
    // The vehicles' Models are not loaded here, so they drive through each other and the
    // race does not depend on crashes.
    g->Reset(ClockSeconds());
    const float start = g->raceStartTime;

    int previousLaps[kVehicleCount] = {};
    float lapStarted[kVehicleCount] = {start + 5, start + 5, start + 5, start + 5};
    int winTick = -1;
    int greenTick = -1, wonEvents = 0;
    for (int tick = 0; tick < 20000 && winTick < 0; ++tick) {
        const int lapsBefore[kVehicleCount] = {g->lapCount[0], g->lapCount[1], g->lapCount[2],
                                               g->lapCount[3]};
        Tick();
        // The frame's events say what changed in it.
        for (int e = 0; e < frame->eventCount; ++e) {
            const RaceEvent& event = frame->events[e];
            if (event.kind == RaceEventKind::Phase && event.count == kRaceRunning) {
                EXPECT_EQ(greenTick, -1) << "one green light";
                greenTick = tick;
                EXPECT_NEAR(g->frameTime - start, 5, 0.031f);
            } else if (event.kind == RaceEventKind::Lap) {
                EXPECT_EQ(event.count, lapsBefore[event.van] + 1);
                EXPECT_EQ(event.count, g->lapCount[event.van]);
            } else if (event.kind == RaceEventKind::Won) {
                ++wonEvents;
                EXPECT_EQ(event.van, g->winner);
                EXPECT_EQ(event.seconds, g->finishTime);
            }
        }
        for (int v = 1; v < kVehicleCount; ++v) {
            if (g->lapCount[v] != previousLaps[v]) {
                const float lapTime = g->frameTime - lapStarted[v];
                EXPECT_GT(lapTime, 30) << "vehicle " << v;
                EXPECT_LT(lapTime, 150) << "vehicle " << v;
                lapStarted[v] = g->frameTime;
                previousLaps[v] = g->lapCount[v];
            }
        }
        if (g->raceState == 2) {
            winTick = tick;
        }
    }
    ASSERT_GE(winTick, 0) << "nobody finished";
    EXPECT_GE(greenTick, 0);
    EXPECT_EQ(wonEvents, 1);
    EXPECT_GE(g->winner, 1);
    EXPECT_EQ(g->lapCount[g->winner], 3);
    EXPECT_EQ(g->lapCount[0], 0) << "the player stood still";
    EXPECT_FLOAT_EQ(g->vehiclePosition[0].x, g->startPosition[0] + 3.64f);
    EXPECT_NEAR(g->finishTime, g->frameTime - start - 5, 1e-3f);

    // The result stays for 10 s while the race goes on, then a new countdown starts.
    const int winner = g->winner;
    const float finish = g->finishTime;
    int pauseTicks = 0;
    bool restarted = false;
    while (g->raceState == 2 && pauseTicks < 1000) {
        Tick();
        ++pauseTicks;
        for (int e = 0; e < frame->eventCount; ++e) {
            restarted = restarted || frame->events[e].kind == RaceEventKind::Restarted;
        }
    }
    EXPECT_TRUE(restarted) << "the restart is an event of its frame";
    EXPECT_NEAR(pauseTicks, 10 / 0.03, 2);
    EXPECT_EQ(g->raceState, 0);
    EXPECT_EQ(g->winner, winner);
    EXPECT_FLOAT_EQ(g->finishTime, finish);
    for (int v = 0; v < kVehicleCount; ++v) {
        EXPECT_EQ(g->lapCount[v], 0);
        EXPECT_FLOAT_EQ(g->vehicleSpeed[v], 0);
    }
    EXPECT_FLOAT_EQ(g->vehiclePosition[3].z, g->startPosition[1] + 10);
}

// R held down: every frame restarts the race, so it stays on the grid with its countdown
// full; let go, the countdown runs on.
TEST_F(RaceRules, HeldRestartKeepsTheRaceAtItsStart) {
    const RgbImage map = LoopMap();
    g->BuildTrackFromImage(&map);
    g->Reset(ClockSeconds());
    g->throttleInput[0] = 1;
    for (int n = 0; n < 400; ++n) {
        Tick(); // the countdown ends and the player drives off
    }
    ASSERT_EQ(g->raceState, kRaceRunning);
    ASSERT_GT(g->vehicleSpeed[0], 1);
    for (int n = 0; n < 10; ++n) {
        Tick(30, true);
        EXPECT_EQ(g->raceState, kRaceCountdown);
        EXPECT_EQ(g->raceStartTime, g->frameTime) << "restarted in this very frame";
        EXPECT_FLOAT_EQ(g->raceTimer, 5 - 0.03f) << "and its countdown then ran one frame";
        EXPECT_FLOAT_EQ(g->vehiclePosition[0].z, g->startPosition[1]);
        EXPECT_FLOAT_EQ(g->vehicleSpeed[0], 0);
        ASSERT_GE(frame->eventCount, 1);
        EXPECT_EQ(frame->events[0].kind, n == 0 ? RaceEventKind::Phase : RaceEventKind::Restarted);
    }
    Tick();
    EXPECT_LT(g->raceTimer, 5 - 0.059f);
}

// P pauses: the race clock keeps the frame's time, and nothing else moves until P again.
TEST_F(RaceRules, PauseHoldsEverythingButTheClock) {
    const RgbImage map = LoopMap();
    g->BuildTrackFromImage(&map);
    g->Reset(ClockSeconds());
    for (int n = 0; n < 200; ++n) {
        Tick();
    }
    const uint64_t before = RaceDigest(*g);
    const Vec3 position = g->vehiclePosition[1];
    testMilliseconds += 30;
    FrameInputs pause;
    pause.now = ClockSeconds();
    pause.pausePressed = true;
    g->Step(pause, *frame);
    EXPECT_FALSE(frame->stepped);
    EXPECT_EQ(g->paused, 1);
    EXPECT_NE(RaceDigest(*g), before) << "the clock moved";
    for (int n = 0; n < 50; ++n) {
        Tick();
        EXPECT_FALSE(frame->stepped);
        EXPECT_EQ(frame->eventCount, 0);
    }
    EXPECT_EQ(g->vehiclePosition[1].x, position.x);
    EXPECT_EQ(g->vehiclePosition[1].z, position.z);
    testMilliseconds += 30;
    pause.now = ClockSeconds();
    g->Step(pause, *frame);
    EXPECT_TRUE(frame->stepped);
    EXPECT_EQ(g->paused, 0);
    EXPECT_NEAR(g->frameDelta, 0.03f, 1e-5f) << "the paused time is not one long frame";
}

// The race time, and so the lap and the winner's times, count racing only: a race paused
// for three seconds finishes with the time of the same race unpaused.
TEST_F(RaceRules, APauseStopsTheRaceTime) {
    const RgbImage map = LoopMap();
    float finished[2] = {};
    for (int paused = 0; paused < 2; ++paused) {
        SetUp();
        g->BuildTrackFromImage(&map);
        for (int i = 0; i < kVehicleCount; ++i) {
            g->driverRanges[i] = DriverRange{50.0f + 5 * i, 30.0f + 3 * i, 15.0f - i};
        }
        g->Reset(ClockSeconds());
        float shownBefore = 0;
        for (int n = 0; n < 40000 && g->raceState != kRaceFinished; ++n) {
            if (paused && n == 1000) {
                shownBefore = g->frameTime - g->raceStartTime;
                FrameInputs press;
                for (int k = 0; k < 101; ++k) { // the pressing frame, 99 paused, the resuming one
                    testMilliseconds += 30;
                    press.now = ClockSeconds();
                    press.pausePressed = k == 0 || k == 100;
                    g->Step(press, *frame);
                }
                // Only the resuming frame's 30 ms raced.
                EXPECT_NEAR(g->frameTime - g->raceStartTime - shownBefore, 0.03f, 1e-3f);
            }
            Tick();
        }
        ASSERT_EQ(g->raceState, kRaceFinished);
        finished[paused] = g->finishTime;
    }
    // The paused race lost one frame of driving (the pressing one): its vans are a frame
    // behind, so its time may differ by a few frames, not by the three seconds.
    EXPECT_NEAR(finished[1], finished[0], 0.2f);
}
