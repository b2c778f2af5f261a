// The computer drivers' throttle, target and steering.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/random.h"
#include "formats/a3f.h"
#include "formats/bmp.h"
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

namespace {

// The van's footprint from the suite's copy of the game's media, so that vans collide.
bool LoadVan(Race& g) {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen("game-media/trolvan.a3f", "rb")) {
        uint8_t buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    A3fFile van;
    if (ParseA3f(bytes.data(), bytes.size(), van) != A3fResult::Ok)
        return false;
    g.SetShape(RaceShape::Van, van);
    return true;
}

// A straight road down the picture from (0, 0) to the corner at (0, 600), the lap's last
// corner at (0, -600); the player's van parked on it at (0, parkedAt), the computer van 1
// behind it, the others out of the way.
std::unique_ptr<Race> Straight(float parkedAt) {
    auto g = DriverGame(3);
    g->raceState = kRaceRunning;
    g->checkpointPending[1] = 1;
    g->waypoints[0][1] = 600;
    g->waypoints[1][1] = -600;
    g->vehiclePosition[0] = Vec3{0, 0.1f, parkedAt};
    g->vehiclePosition[1] = Vec3{0, 0.1f, 0};
    g->vehiclePosition[2] = Vec3{-700, 0.1f, -700};
    g->vehiclePosition[3] = Vec3{700, 0.1f, -700};
    g->Shape(RaceShape::Carabao).position = Vec3{5000, 0, 5000}; // no lap to count here
    return g;
}

} // namespace

// A computer van that runs into the player's parked van neither pushes it down the road nor
// stays behind it: it gets round (backing out, going round, or put back on the road) and on
// to its corner well within the time it takes to drive there, and the parked van stays put.
TEST(RaceDrivers, AVanHeldUpByAParkedVanGetsRoundIt) {
    for (float parkedAt : {12.0f, 40.0f, 120.0f}) {
        SCOPED_TRACE(parkedAt);
        auto g = Straight(parkedAt);
        ASSERT_TRUE(LoadVan(*g));
        auto frame = std::make_unique<FrameResult>();
        bool heldUp = false;
        int reached = -1;
        for (int n = 1; n <= 1500 && reached < 0; ++n) {
            FrameInputs in;
            in.now = 0.033f * static_cast<float>(n);
            g->Step(in, *frame);
            heldUp = heldUp || g->rescue[1].phase != 0 || g->rescue[1].putBack != 0;
            if (g->targetWaypoint[1] != 0)
                reached = n;
        }
        EXPECT_TRUE(heldUp) << "the van never met the parked one";
        EXPECT_GT(reached, 0) << "never got past";
        EXPECT_LT(reached, 1200) << "took more than 40 s for 600 units";
        EXPECT_LT(std::fabs(g->vehiclePosition[0].z - parkedAt), 40.0f) << "pushed down the road";
    }
}

// Put back on the route: at the last waypoint facing the target, in the first place along
// the way no other van stands; a second time on the way to one target, past where it stuck;
// on the stretch through the start, no further than the start's reach.
TEST(RaceDrivers, PutBackOnTheRouteAtItsLastWaypointFacingOn) {
    struct Case {
        const char* what;
        int target, putBack;
        bool pending;        // the checkpoint: false, a lap to count at the start
        Vec3 other;          // where van 2 stands
        float x, z, heading; // where van 1 is put, facing
    } cases[] = {
        {"to corner 2, from corner 1", 1, 0, true, {-700, 0, -700}, 0, 600, 1.5708f},
        {"the way blocked", 1, 0, true, {10, 0, 605}, 24, 600, 1.5708f},
        {"a second time", 1, 1, true, {-700, 0, -700}, 215, 600, 1.5708f},
        {"from the start", 0, 0, true, {-700, 0, -700}, 0, -200, 0},
        {"from the last corner", 0, 0, false, {-700, 0, -700}, 0, -600, 0},
        {"a second time, by the start", 0, 1, false, {-700, 0, -700}, 0, -190, 0},
    };
    for (const Case& c : cases) {
        auto g = DriverGame(4);
        g->startPosition[0] = 0, g->startPosition[1] = -200;
        g->waypoints[0][0] = 0, g->waypoints[0][1] = 600;
        g->waypoints[1][0] = 600, g->waypoints[1][1] = 600;
        g->waypoints[2][0] = 0, g->waypoints[2][1] = -600;
        g->vehiclePosition[0] = Vec3{-700, 0, 700};
        g->vehiclePosition[3] = Vec3{700, 0, -700};
        g->vehiclePosition[2] = c.other;
        g->targetWaypoint[1] = c.target;
        g->checkpointPending[1] = c.pending ? 1 : 0;
        g->rescue[1].putBack = c.putBack;
        g->vehiclePosition[1] = c.target == 1 ? Vec3{200, 0, 600} : Vec3{0, 0, -205};
        g->vehicleSpeed[1] = 7;
        g->PutBackOnRoute(1);
        EXPECT_NEAR(g->vehiclePosition[1].x, c.x, 0.01f) << c.what;
        EXPECT_NEAR(g->vehiclePosition[1].z, c.z, 0.01f) << c.what;
        EXPECT_NEAR(g->vehicleRotation[1].y, c.heading, 1e-3f) << c.what;
        EXPECT_EQ(g->vehicleSpeed[1], 0) << c.what;
        EXPECT_EQ(g->rescue[1].putBack, c.putBack + 1) << c.what;
    }
}

// A network race whose two players both leave their vans at the start: the computer vans
// come down onto both at every lap, and still finish the race in the time laps take.
TEST(RaceDrivers, TwoParkedPlayersAreDrivenRound) {
    RgbImage map;
    ASSERT_EQ(ReadBmpFile("game-media/map.bmp", map), BmpResult::Ok);
    for (uint32_t seed : {1u, 2u, 6u}) {
        auto g = std::make_unique<Race>();
        ASSERT_TRUE(LoadVan(*g));
        auto frame = std::make_unique<FrameResult>();
        SeedRandom(seed);
        g->DrawDriverRanges();
        g->BuildTrackFromImage(&map);
        g->Reset(0);
        float now = 0;
        while (g->raceState != kRaceFinished && now < 900) {
            now += 0.033f;
            FrameInputs in;
            in.now = now;
            in.playerVans = 1u << 1; // van 1 is the other player's, parked as well
            g->Step(in, *frame);
        }
        ASSERT_EQ(g->raceState, kRaceFinished) << seed << ": no van finished in 900 s";
        EXPECT_GE(g->winner, 2) << seed << ": a parked van won";
        EXPECT_LT(g->finishTime, 380.0f) << seed;
    }
}

// The computer standing in for a player drives that van through the race's step by its
// controls alone, round the real village's laps with the computer vans and their bumps, at
// every skill: it keeps up with them rather than parking or circling. (Some seeds' bumps throw
// the van off the village, where the race puts its own vans back and a player's crawls home:
// these are seeds without such a knock.)
TEST(RaceDrivers, AStandInDrivesAPlayersVanRoundTheLaps) {
    RgbImage map;
    ASSERT_EQ(ReadBmpFile("game-media/map.bmp", map), BmpResult::Ok);
    struct Case {
        uint32_t seed;
        DriverSkill skill;
    } cases[] = {{2, DriverSkill::Normal}, {6, DriverSkill::Easy}, {4242, DriverSkill::Hard}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        auto g = std::make_unique<Race>();
        ASSERT_TRUE(LoadVan(*g));
        auto frame = std::make_unique<FrameResult>();
        SeedRandom(c.seed);
        g->driverSkill = c.skill;
        g->DrawDriverRanges();
        g->BuildTrackFromImage(&map);
        g->Reset(0);
        StandInDriver standIn;
        float now = 0;
        while (g->raceState != kRaceFinished && now < 900) {
            FrameInputs in;
            in.now = now + 0.033f;
            standIn.Drive(*g, 0, in.now - now, in.steer, in.throttle);
            now = in.now;
            g->Step(in, *frame);
        }
        ASSERT_EQ(g->raceState, kRaceFinished) << "no van finished in 900 s";
        EXPECT_GE(g->lapCount[0], 2) << "the stand-in's van fell a lap behind the winner";
    }
}
