// Vehicle physics: the speed law, engine pitch, steering, drag, pushes and wheels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "audio/sound.h"
#include "core/matrix.h"
#include "race/race.h"

namespace {

// What the calls under test report.
FrameResult frame;

std::unique_ptr<Race> StillGame() {
    auto g = std::make_unique<Race>();
    g->raceState = 7; // no race-state step: only the movement runs
    return g;
}

} // namespace

TEST(RaceVehicles, SpeedLaw) {
    struct Case {
        float throttle, speed, dt, expected;
    } cases[] = {
        {0.5f, 0, 0.03f, 0.06f},       // 4b units/s per second from rest
        {0.5f, 49.99f, 0.03f, 50.05f}, // still below 100b: may pass it
        {0.5f, 50, 0.03f, 45},         // at 100b or more: a tenth off
        {0, 10, 0.03f, 9},             // letting go
        {0, -10, 0.03f, -10},          // reversing with no throttle keeps the speed
        {-1, 0, 0.03f, -0.12f},        // reverse from rest
        {-1, 20, 0.05f, 19.8f},        // braking a forward speed
        {-1, -50, 0.03f, -45},         // at -50 the cut applies
        {1, 99.9f, 0.5f, 101.9f},
    };
    for (const Case& c : cases) {
        auto g = StillGame();
        g->frameDelta = c.dt;
        for (int i = 0; i < kVehicleCount; ++i) {
            g->throttleInput[i] = c.throttle;
            g->vehicleSpeed[i] = c.speed;
        }
        g->UpdateSpeeds(frame);
        for (int i = 0; i < kVehicleCount; ++i) {
            EXPECT_NEAR(g->vehicleSpeed[i], c.expected, 1e-4f)
                << "throttle " << c.throttle << " speed " << c.speed << " vehicle " << i;
        }
    }
}

TEST(RaceVehicles, EnginePitchFollowsThrottleThenSpeed) {
    auto g = StillGame();

    // Revving raises the pitch from the idle 0.5, whichever way the throttle goes.
    const float countdown[][2] = {{0.9f, 1.4f}, {-0.5f, 1}, {0, 0.5f}, {-1, 1.5f}, {-2, 1.5f}};
    for (const auto& c : countdown) {
        g->throttleInput[2] = c[0];
        frame.engineNote = EngineNote::Unchanged;
        g->SetCountdownEnginePitch(frame);
        EXPECT_EQ(frame.engineNote, EngineNote::Revving);
        EXPECT_FLOAT_EQ(SoundCountdownEngineRate(frame.engineInput[2]), c[1])
            << "throttle " << c[0];
    }

    // Racing: 0.5 + 1.5 x |speed| / 100, from the speed the law has just stored.
    const struct {
        float throttle, speed, dt, rate;
    } racing[] = {
        {0, -50, 0.03f, 1.25f}, // reversing, throttle 0: the speed stays
        {1, 100, 0.05f, 1.85f}, // over the top speed: 0.9 x 100
        {0, 0, 0.03f, 0.5f},    // idling
        {1, 50, 0.03f, 0.5f + 1.5f * (50 + 0.12f) / 100},
    };
    for (const auto& c : racing) {
        g->throttleInput[2] = c.throttle;
        g->vehicleSpeed[2] = c.speed;
        g->frameDelta = c.dt;
        frame.engineNote = EngineNote::Unchanged;
        g->UpdateSpeeds(frame);
        EXPECT_EQ(frame.engineNote, EngineNote::Driving);
        EXPECT_NEAR(SoundEngineRate(frame.engineInput[2]), c.rate, 1e-5f) << "speed " << c.speed;
    }
}

TEST(RaceVehicles, TerrainDragByCellClass) {
    struct Case {
        uint8_t cell;
        float x;
        float factor;
    } cases[] = {
        {0, 0, 1},
        {1, 0, 0.985f},
        {2, 0, 0.985f * 0.97f},
        {10, 0, 0.985f * 0.97f},
        {0, 2000, 0.985f * 0.97f}, // off the map counts as heavy ground
    };
    for (const Case& c : cases) {
        auto g = StillGame();
        std::memset(g->trackGrid, c.cell, sizeof g->trackGrid);
        g->frameDelta = 0.03f;
        g->vehiclePosition[1] = Vec3{c.x, 0.1f, 0};
        g->vehicleSpeed[1] = 10;
        g->UpdateVehicles(frame);
        EXPECT_NEAR(g->vehicleSpeed[1], 10 * c.factor, 1e-4f) << int(c.cell) << " at " << c.x;
        EXPECT_NEAR(g->vehiclePosition[1].z, 0.3f, 1e-5f);
    }
}

TEST(RaceVehicles, SteeringMoveKeepsTheWheelbase) {
    auto g = StillGame();
    g->frameDelta = 0.1f;
    g->vehicleSpeed[0] = 10;
    g->vehicleSpeed[1] = 10;
    g->steerInput[1] = 1;
    g->UpdateVehicles(frame);

    // Straight on: one unit along +z.
    EXPECT_NEAR(g->vehiclePosition[0].z, 1, 1e-5f);
    EXPECT_NEAR(g->vehiclePosition[0].x, 0, 1e-6f);
    EXPECT_FLOAT_EQ(g->vehicleRotation[0].y, 0);

    // Positive steering turns toward lower heading; the front axle moved one unit along the
    // steered direction and the rear follows at 6.14.
    const float frontX = std::sin(-0.5f), frontZ = 6.14f + std::cos(-0.5f);
    const float h = g->vehicleRotation[1].y;
    EXPECT_NEAR(h, std::atan2(frontX, frontZ), 1e-6f);
    EXPECT_LT(h, 0);
    const Vec3& p = g->vehiclePosition[1];
    EXPECT_NEAR(std::hypot(frontX - p.x, frontZ - p.z), 6.14f, 1e-4f);
    EXPECT_NEAR(p.x + 6.14f * std::sin(h), frontX, 1e-5f);
    // Roll leans out of the turn with speed and steering.
    EXPECT_NEAR(g->vehicleRotation[1].z, -0.1f * g->vehicleSpeed[1] * 1 * 0.1f, 1e-6f);
}

TEST(RaceVehicles, SteeringAtRestTurnsOnlyTheFrontWheels) {
    auto g = StillGame();
    g->frameDelta = 0.03f;
    g->vehiclePosition[3] = Vec3{5, 0.1f, -7};
    g->steerInput[3] = 1;
    g->throttleInput[3] = 1;
    g->UpdateVehicles(frame);
    EXPECT_FLOAT_EQ(g->vehiclePosition[3].x, 5);
    EXPECT_FLOAT_EQ(g->vehiclePosition[3].z, -7);
    EXPECT_FLOAT_EQ(g->vehicleRotation[3].y, 0);
    EXPECT_FLOAT_EQ(g->vehicleRotation[3].z, 0);
    EXPECT_FLOAT_EQ(g->vehicleRotation[3].x, -0.01f);
    EXPECT_FLOAT_EQ(g->wheelSteer[3], -0.5f);
    // The front wheel's axis is turned by -0.5 relative to the body (heading 0).
    const Matrix4& front = g->wheelMatrices[4 * 3 + 2];
    EXPECT_NEAR(std::atan2(front[8], front[10]), -0.5f, 1e-3f);
}

TEST(RaceVehicles, PushAndSpinDecay) {
    struct Case {
        float dt, factor;
    } cases[] = {{0.03f, 0.76f}, {0.0625f, 0.5f}, {0.125f, 0}, {0.2f, 0}};
    for (const Case& c : cases) {
        auto g = StillGame();
        g->frameDelta = c.dt;
        g->knockVelocity[2] = Vec3{1, 0, -2};
        g->knockSpin[2] = 0.1f;
        g->UpdateVehicles(frame);
        EXPECT_FLOAT_EQ(g->vehiclePosition[2].x, 1) << c.dt;
        EXPECT_FLOAT_EQ(g->vehiclePreviousPosition[2].x, 0);
        EXPECT_NEAR(g->vehicleRotation[2].y, 0.1f, 1e-6f);
        EXPECT_NEAR(g->knockVelocity[2].z, -2 * c.factor, 1e-6f) << c.dt;
        EXPECT_NEAR(g->knockSpin[2], 0.1f * c.factor, 1e-6f) << c.dt;
    }
}

TEST(RaceVehicles, WheelsStayOnTheGround) {
    auto g = StillGame();
    g->frameDelta = 0.05f;
    g->vehiclePosition[0] = Vec3{10, 0.1f, 20};
    g->vehicleSpeed[0] = 30;
    g->throttleInput[0] = 1;
    g->steerInput[0] = -0.6f;
    g->UpdateVehicles(frame);
    EXPECT_FLOAT_EQ(g->wheelRoll[0], g->vehicleSpeed[0] * 0.05f);
    for (int w = 0; w < 4; ++w) {
        EXPECT_FLOAT_EQ(g->wheelMatrices[w][13], 0.76f) << w;
    }
    // Each wheel's centre is the body placement applied to its spot in the vehicle's frame;
    // only the height is pinned.
    const float spots[4][3] = {
        {1.4f, 0.76f, 0}, {-1.4f, 0.76f, 0}, {1.4f, 0.76f, 6.14f}, {-1.4f, 0.76f, 6.14f}};
    for (int w = 0; w < 4; ++w) {
        Vec3 centre;
        TransformPoint(centre, g->vehicleMatrix[0], Vec3{spots[w][0], spots[w][1], spots[w][2]});
        EXPECT_NEAR(g->wheelMatrices[w][12], centre.x, 1e-4f) << w;
        EXPECT_NEAR(g->wheelMatrices[w][14], centre.z, 1e-4f) << w;
    }
}
