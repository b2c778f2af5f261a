// Driving with the keys and a pad: the key table, the stick and throttle responses, the
// steering ramp, braking before reversing with the van's own physics, and the arbiter that
// lets the device used last drive while leaving the pointer's inputs untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "input/driving.h"
#include "race/race.h"

namespace {

DriveKeys Keys(bool left, bool right, bool up, bool down) {
    DriveKeys k;
    k.left = left;
    k.right = right;
    k.up = up;
    k.down = down;
    return k;
}

PadReading Pad(float x, float leftTrigger, float rightTrigger) {
    PadReading p;
    p.connected = true;
    p.stickX = x;
    p.leftTrigger = leftTrigger;
    p.rightTrigger = rightTrigger;
    return p;
}

uint32_t Bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

} // namespace

TEST(InputDriving, KeyTableReadsArrowsAndWasd) {
    struct Case {
        int code;
        DriveKeys expected;
    } cases[] = {
        {37, Keys(true, false, false, false)},   {'A', Keys(true, false, false, false)},
        {39, Keys(false, true, false, false)},   {'D', Keys(false, true, false, false)},
        {38, Keys(false, false, true, false)},   {'W', Keys(false, false, true, false)},
        {40, Keys(false, false, false, true)},   {'S', Keys(false, false, false, true)},
        {'P', Keys(false, false, false, false)}, {'a', Keys(false, false, false, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        uint8_t states[255] = {};
        states[c.code] = 1;
        const DriveKeys k = DriveKeysFromStates(states, sizeof states);
        EXPECT_EQ(k.left, c.expected.left);
        EXPECT_EQ(k.right, c.expected.right);
        EXPECT_EQ(k.up, c.expected.up);
        EXPECT_EQ(k.down, c.expected.down);
    }
    // A table too short for a code never reads past its end.
    uint8_t shortTable[40];
    std::memset(shortTable, 1, sizeof shortTable);
    const DriveKeys k = DriveKeysFromStates(shortTable, sizeof shortTable);
    EXPECT_TRUE(k.left && k.up && k.right);
    EXPECT_FALSE(k.down);
}

TEST(InputDriving, StickSteerCutsTheDeadzoneAndSquares) {
    struct Case {
        float value, deadzone, sensitivity, expected;
    } cases[] = {
        {0.2f, 0.2f, 1, 0},          // the edge of the dead zone is still rest
        {-0.1f, 0.2f, 1, 0},         //
        {0.6f, 0.2f, 1, 0.25f},      // half the travel beyond it: a quarter of full lock
        {-0.6f, 0.2f, 1, -0.25f},    //
        {1, 0.2f, 1, 1},             // full lock at the end
        {-1.2f, 0.2f, 1, -1},        // never beyond it
        {0.6f, 0.2f, 2, 0.5f},       // sensitivity scales the response
        {0.9f, 0.2f, 3, 1},          // up to full lock
        {NAN, 0.2f, 1, 0},           // a broken reading is rest
        {0.5f, 0.0f, 1, 0.25f},      // no dead zone: the joystick's x * |x|
        {-0.75f, 0.0f, 1, -0.5625f}, //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.value << " dz " << c.deadzone << " s " << c.sensitivity);
        EXPECT_NEAR(StickSteer(c.value, c.deadzone, c.sensitivity), c.expected, 1e-6);
    }
    // Without a dead zone and at sensitivity 1 the joystick steers to the bit as it always has.
    for (int i = -1000; i <= 1000; ++i) {
        const float x = static_cast<float>(i) / 1000.0f;
        const float before = x < 0 ? -(x * x) : x * x;
        ASSERT_EQ(Bits(StickSteer(x, 0, 1)), Bits(before)) << x;
    }
}

TEST(InputDriving, ThrottleBrakesAVanMovingTheOtherWayFirst) {
    struct Case {
        float request, speed, expected;
    } cases[] = {
        {1, 0, 1},         {1, 30, 1},    {0.5f, 30, 0.5f},  // forward as asked
        {1, -20, -0.001f},                                   // reversing: braked first
        {-1, 20, 0},                                         // moving on: braked first
        {-1, 0.5f, -1},    {-1, -10, -1}, {-0.4f, 0, -0.4f}, // standing or reversing
        {0, 10, 0},                                          // no wish: rolls to a stop
        {0, -10, -0.001f},                                   // backwards too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.request << " at " << c.speed);
        EXPECT_FLOAT_EQ(ThrottleTowards(c.request, c.speed), c.expected);
    }
}

// The keys against the van's own speed law: Up drives on, Down brakes to a standstill and then
// reverses, and letting go stops a reversing van instead of letting it roll on for ever.
TEST(InputDriving, DownBrakesThenReversesAndLettingGoStops) {
    auto race = std::make_unique<Race>();
    race->frameDelta = 0.03f;
    FrameResult frame;
    KeyboardDriver driver;
    DrivingTunables tunables;
    auto run = [&](const DriveKeys& keys, int ticks) {
        for (int t = 0; t < ticks; ++t) {
            race->throttleInput[0] =
                driver.Step(keys, race->vehicleSpeed[0], race->frameDelta, tunables).throttle;
            race->UpdateSpeeds(frame);
        }
        return race->vehicleSpeed[0];
    };
    const float cruising = run(Keys(false, false, true, false), 200); // 6 s of Up
    EXPECT_NEAR(cruising, 24, 0.01);
    // Down: the van slows far faster than reverse throttle alone would (4 a second) ...
    const float braked = run(Keys(false, false, false, true), 33);
    EXPECT_GE(braked, 0);
    EXPECT_LT(braked, 1);
    // ... and then backs away.
    const float reversing = run(Keys(false, false, false, true), 200);
    EXPECT_LT(reversing, -20);
    // Let go: it comes to rest.
    EXPECT_GT(run(Keys(false, false, false, false), 60), -0.1f);
    // Up while reversing brakes, then drives forward.
    run(Keys(false, false, false, true), 200);
    EXPECT_GT(run(Keys(false, false, true, false), 100), 0.5f);
}

TEST(InputDriving, KeySteeringRampsInAQuarterSecondWhateverTheFrameRate) {
    const DrivingTunables tunables;
    for (float dt : {0.03f, 0.05f, 0.1f}) {
        SCOPED_TRACE(dt);
        KeyboardDriver driver;
        const int ticks = static_cast<int>(std::ceil(0.25f / dt - 1e-4f));
        float steer = 0;
        for (int t = 0; t < ticks - 1; ++t) {
            steer = driver.Step(Keys(false, true, false, false), 0, dt, tunables).steer;
        }
        EXPECT_GT(steer, 0.5f);
        EXPECT_LT(steer, 1);
        steer = driver.Step(Keys(false, true, false, false), 0, dt, tunables).steer;
        EXPECT_FLOAT_EQ(steer, 1);
        // Both keys, or none: back to the centre in the same time, and no further.
        for (int t = 0; t < ticks + 3; ++t) {
            steer = driver.Step(Keys(true, true, false, false), 0, dt, tunables).steer;
        }
        EXPECT_FLOAT_EQ(steer, 0);
        for (int t = 0; t < 2 * ticks; ++t) {
            steer = driver.Step(Keys(true, false, false, false), 0, dt, tunables).steer;
        }
        EXPECT_FLOAT_EQ(steer, -1);
    }
    // A stall of a second lands at full lock, not beyond.
    KeyboardDriver driver;
    EXPECT_FLOAT_EQ(driver.Step(Keys(true, false, false, false), 0, 1.0f, tunables).steer, -1);
}

// With no key pressed and no pad the pointer's values pass through to the bit, whatever they
// are: the mouse, the joystick and the race harness drive exactly as before.
TEST(InputDriving, ArbiterLeavesThePointerUntouchedUntilAKeyOrThePadIsUsed) {
    DrivingArbiter arbiter;
    uint32_t seed = 99;
    for (int i = 0; i < 500; ++i) {
        seed = seed * 1664525u + 1013904223u;
        DriverReadings in;
        in.pointerSteer = static_cast<float>(seed >> 8) / 8388608.0f - 1;
        in.pointerThrottle = static_cast<float>(seed & 0xFFFF) / 32768.0f - 1;
        in.pointerMoved = (i % 3) == 0;
        in.vanSpeed = static_cast<float>(i % 50) - 20;
        in.frameSeconds = 0.03f;
        if (i > 250) {
            in.pad = Pad(0.1f, 0.05f, 0.05f); // a pad plugged in, resting within its dead zones
        }
        const DriverCommands out = arbiter.Step(in);
        ASSERT_EQ(Bits(out.steer), Bits(in.pointerSteer)) << i;
        ASSERT_EQ(Bits(out.throttle), Bits(in.pointerThrottle)) << i;
        ASSERT_EQ(out.source, DriveSource::Pointer);
        ASSERT_FALSE(out.restartHeld);
    }
}

TEST(InputDriving, ArbiterLetsTheDeviceUsedLastDrive) {
    DrivingArbiter arbiter;
    DriverReadings in;
    in.frameSeconds = 0.03f;
    in.pointerSteer = 0.4f;
    in.pointerThrottle = 0.8f;
    auto step = [&] { return arbiter.Step(in); };

    in.keys = Keys(true, false, true, false); // Left and Up go down
    DriverCommands out = step();
    EXPECT_EQ(out.source, DriveSource::Keyboard);
    // The wheel turns on from where the pointer left it, by a quarter second's share.
    EXPECT_NEAR(out.steer, 0.4f - 0.12f, 1e-5);
    EXPECT_FLOAT_EQ(out.throttle, 1);

    in.pointerMoved = true; // the mouse moves while the keys stay held
    in.pointerSteer = -0.2f;
    out = step();
    EXPECT_EQ(out.source, DriveSource::Pointer);
    EXPECT_FLOAT_EQ(out.steer, -0.2f);
    in.pointerMoved = false;
    EXPECT_EQ(step().source, DriveSource::Pointer) << "held keys do not take it back";

    in.keys = Keys(true, false, true, true); // Down goes down too
    EXPECT_EQ(step().source, DriveSource::Keyboard);

    in.pad = Pad(0.05f, 0, 0.0f); // plugged in at rest: not used yet
    EXPECT_EQ(step().source, DriveSource::Keyboard);
    in.pad = Pad(0.6f, 0, 1.0f); // stick right, right trigger down
    out = step();
    EXPECT_EQ(out.source, DriveSource::Pad);
    EXPECT_NEAR(out.steer, 0.25f, 1e-5);
    EXPECT_FLOAT_EQ(out.throttle, 1);
    in.vanSpeed = 15;
    in.pad = Pad(-1, 1, 0); // left trigger while moving on: brakes
    out = step();
    EXPECT_FLOAT_EQ(out.steer, -1);
    EXPECT_FLOAT_EQ(out.throttle, 0);
    in.vanSpeed = 0; // standing: reverses
    EXPECT_FLOAT_EQ(step().throttle, -1);

    // Pulled out mid-turn: the keys (none held now) bring the wheel back to the centre.
    in.keys = Keys(false, false, false, false);
    in.pad = PadReading{};
    out = step();
    EXPECT_EQ(out.source, DriveSource::Keyboard);
    EXPECT_NEAR(out.steer, -1 + 0.12f, 1e-5);
    for (int i = 0; i < 10; ++i) {
        out = step();
    }
    EXPECT_FLOAT_EQ(out.steer, 0);
    EXPECT_FLOAT_EQ(out.throttle, 0);

    // Plugged in again with the stick resting off centre: it drives only once it moves.
    in.pad = Pad(0.25f, 0, 0);
    EXPECT_EQ(step().source, DriveSource::Keyboard);
    in.pad = Pad(0.9f, 0, 0);
    EXPECT_EQ(step().source, DriveSource::Pad);
    in.pad.back = true;
    EXPECT_TRUE(step().restartHeld);
}

TEST(InputDriving, StartIsAPressAndBackOnlyCountsWhilePlugged) {
    StartButton start;
    PadReading pad = Pad(0, 0, 0);
    const bool held[] = {false, true, true, false, true};
    const bool expected[] = {false, true, false, false, true};
    for (int i = 0; i < 5; ++i) {
        pad.start = held[i];
        EXPECT_EQ(start.Pressed(pad), expected[i]) << i;
    }
    pad.connected = false; // a pulled-out pad's last buttons mean nothing
    EXPECT_FALSE(start.Pressed(pad));
    DrivingArbiter arbiter;
    DriverReadings in;
    in.pad.back = true;
    EXPECT_FALSE(arbiter.Step(in).restartHeld);
}
