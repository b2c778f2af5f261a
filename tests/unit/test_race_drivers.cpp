// The computer drivers' throttle, target and steering.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "race/race.h"

namespace {

// A race whose drivers see waypointCount waypoints, read from the corner street count. The
// waypoints' coordinates are left for the test to fill in. Every vehicle gets the same fixed
// ranges, so a test can name exact distances.
std::unique_ptr<Race> DriverGame(int waypointCount) {
    auto g = std::make_unique<Race>();
    g->cornerStreets.count = waypointCount;
    for (int i = 0; i < kVehicleCount; ++i) {
        g->driverRanges[i] = DriverRange{50, 30, 15};
    }
    return g;
}

} // namespace

// A range counts only when the distance is greater than it: 50.01 gives 0.9, but exactly 50 falls
// to 0.5 and exactly 30 to 0.25. At exactly 15 the target is reached, so it moves from 0 to 1.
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
        // The waypoint lies straight along +z, where an unturned van points, so the distance is
        // the case's own and no steering is due.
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

namespace {

// Brings an angle into -pi to pi, so that a heading error is measured the shorter way: 3.5 becomes
// about -2.78.
float Wrapped(float angle) {
    while (angle > 3.14159265f)
        angle -= 6.2831853f;
    while (angle < -3.14159265f)
        angle += 6.2831853f;
    return angle;
}

} // namespace

// A computer van whose target lies off its nose, on either side and even behind it, turns
// toward it the shorter way from its first frame on and gets there, as a player watching the
// race would see: on clear ground, through the race's own step.
TEST(RaceDrivers, TurnsTheShorterWayAndReachesItsTarget) {
    for (float bearing : {0.3f, -0.3f, 1.5f, -1.5f, 2.8f, -2.8f, 3.1f}) {
        SCOPED_TRACE(bearing);
        // Three waypoints are the fewest that show an arrival: with two, the target stays 0 even
        // when reached.
        auto g = DriverGame(3);
        auto frame = std::make_unique<FrameResult>();
        g->raceState = kRaceRunning;
        g->vehiclePosition[1] = Vec3{-40, 0.1f, 60};
        g->vehicleRotation[1].y = 0.5f;
        const float toward = 0.5f + bearing;
        // Headings run from +z toward +x, so x takes the sine and z the cosine; the atan2 below
        // takes its arguments in the same order.
        g->waypoints[0][0] = -40 + 100 * std::sin(toward);
        g->waypoints[0][1] = 60 + 100 * std::cos(toward);
        float error = std::fabs(bearing);
        int reached = -1;
        for (int n = 1; n <= 2000 && reached < 0; ++n) {
            FrameInputs in;
            in.now = 0.03f * static_cast<float>(n);
            g->Step(in, *frame);
            const Vec3& p = g->vehiclePosition[1];
            const float now =
                std::fabs(Wrapped(std::atan2(g->waypoints[0][0] - p.x, g->waypoints[0][1] - p.z) -
                                  g->vehicleRotation[1].y));
            // The error is stored in every frame, so this compares with the frame just before,
            // even one that was not checked.
            if (n <= 20 && g->vehicleSpeed[1] > 0.5f) {
                EXPECT_LE(now, error + 1e-4f) << "frame " << n << ": turned away";
            }
            error = now;
            if (g->targetWaypoint[1] != 0) {
                reached = n;
            }
        }
        EXPECT_GT(reached, 0) << "never got there";
        // An arrival between 30 and 60 s fails here; a van that never arrives leaves -1, which
        // only the check above catches.
        EXPECT_LT(reached, 1000) << "took more than 30 s";
    }
}

// With n waypoints the targets run from 0 to n - 2: five give 0, 1, 2, 3 and 0 again, while one or
// two leave only slot 0.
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
        // Nonzero inputs prove that the drivers clear them, unlike at a reached target, where the
        // throttle is kept.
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
