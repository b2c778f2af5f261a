// The computer drivers' throttle, target and steering.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "race/race.h"

namespace {

std::unique_ptr<Race> DriverGame(int waypointCount) {
    auto g = std::make_unique<Race>();
    g->cornerStreets.count = waypointCount;
    for (int i = 0; i < kVehicleCount; ++i) {
        g->driverRanges[i] = DriverRange{50, 30, 15};
    }
    return g;
}

} // namespace

TEST(RaceDrivers, ThrottleByDistanceWithStrictTests) {
    struct Case {
        float distance, throttle;
        int target;
    } cases[] = {
        {80, 0.9f, 0},     {50.01f, 0.9f, 0}, {50, 0.5f, 0}, {30, 0.25f, 0},
        {15.5f, 0.25f, 0}, {15, -0.3f, 1},    {2, -0.3f, 1},
    };
    for (const Case& c : cases) {
        auto g = DriverGame(5);
        g->waypoints[0][0] = 10;
        g->waypoints[0][1] = 20 + c.distance;
        g->vehiclePosition[2] = Vec3{10, 0.1f, 20};
        g->throttleInput[2] = -0.3f; // kept when the target is reached
        g->SteerComputerDrivers();
        EXPECT_FLOAT_EQ(g->throttleInput[2], c.throttle) << c.distance;
        EXPECT_EQ(g->targetWaypoint[2], c.target) << c.distance;
        EXPECT_FLOAT_EQ(g->steerInput[2], 0) << "straight ahead";
    }
}

TEST(RaceDrivers, SteersTheShorterWayTowardTheTarget) {
    struct Case {
        float heading, bearing, steer;
    } cases[] = {
        {0, 0.25f, -0.5f},
        {0, -0.25f, 0.5f},
        {0, 0.5f, -1},
        {0, 2, -1},
        {3.0f, -3.0f, -2 * (-6.0f + 6.28318f)},
        {-3.0f, 3.0f, -2 * (6.0f - 6.28318f)},
        {6.0f, 0, -2 * (0.28318f)}, // a heading past pi is brought back once
    };
    for (const Case& c : cases) {
        auto g = DriverGame(5);
        g->vehiclePosition[1] = Vec3{-40, 0.1f, 60};
        g->vehicleRotation[1].y = c.heading;
        g->waypoints[0][0] = -40 + 100 * std::sin(c.bearing);
        g->waypoints[0][1] = 60 + 100 * std::cos(c.bearing);
        g->SteerComputerDrivers();
        EXPECT_NEAR(g->steerInput[1], c.steer, 1e-4f) << c.heading << " to " << c.bearing;
    }
}

TEST(RaceDrivers, TargetsCycleOverAllButTheLastSlot) {
    struct Case {
        int n;
        int sequence[4];
    } cases[] = {
        {3, {1, 0, 1, 0}},
        {5, {1, 2, 3, 0}},
        {2, {0, 0, 0, 0}},
        {1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto g = DriverGame(c.n);
        for (int step = 0; step < 4; ++step) {
            // Stand on the current target so that it counts as reached.
            const int k = g->targetWaypoint[3];
            g->waypoints[k][0] = 7;
            g->waypoints[k][1] = 7;
            g->vehiclePosition[3] = Vec3{7, 0.1f, 7};
            g->SteerComputerDrivers();
            EXPECT_EQ(g->targetWaypoint[3], c.sequence[step]) << "n " << c.n << " step " << step;
        }
    }
}

TEST(RaceDrivers, NoWaypointsHoldStill) {
    auto g = DriverGame(0);
    for (int i = 1; i < kVehicleCount; ++i) {
        g->vehiclePosition[i] = Vec3{300, 0.1f, 300};
        g->throttleInput[i] = 0.9f;
        g->steerInput[i] = 0.4f;
    }
    g->SteerComputerDrivers();
    for (int i = 1; i < kVehicleCount; ++i) {
        EXPECT_FLOAT_EQ(g->throttleInput[i], 0) << i;
        EXPECT_FLOAT_EQ(g->steerInput[i], 0) << i;
        EXPECT_EQ(g->targetWaypoint[i], 0) << i;
    }
}
