// The computer drivers: each heads for its next waypoint and eases off at its own distances.
// One that stops getting nearer to it backs out and goes round what holds it; one that still
// gets nowhere is put back on the route, as racing games do.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/maths.h"
#include "core/random.h"
#include "race/race.h"

namespace {

constexpr float kPi = 3.14159f;
constexpr float kTwoPi = 6.28318f;

// One step into -pi..pi is enough: bearings and headings never stray further.
float WrapOnce(float angle) {
    if (angle > kPi) {
        return angle - kTwoPi;
    }
    if (angle < -kPi) {
        return angle + kTwoPi;
    }
    return angle;
}

// Each skill's throttle on the long, middle and short approach, and how far out it eases off
// (the van's own drawn distances scaled). Normal's row is the game's drivers as they were:
// scaling by exactly 1 keeps every figure.
struct SkillRow {
    float farThrottle, middleThrottle, nearThrottle;
    float farScale, middleScale;
};
constexpr SkillRow kSkillRows[] = {
    {0.55f, 0.35f, 0.2f, 1.4f, 1.5f},  // Easy
    {0.9f, 0.5f, 0.25f, 1.0f, 1.0f},   // Normal
    {1.0f, 0.65f, 0.35f, 0.75f, 0.7f}, // Hard
};

const SkillRow& RowFor(DriverSkill skill) {
    const auto i = static_cast<size_t>(skill);
    return kSkillRows[i < sizeof(kSkillRows) / sizeof(kSkillRows[0]) ? i : 1];
}

// Getting nearer to the target by less than this is no progress: a van pushing a parked one
// along, or creeping over heavy ground, is held up as much as one standing.
constexpr float kProgressStep = 8;
constexpr float kStallSeconds = 2;
// Turning this much further toward its target at this speed, or gathering this much speed
// clear of the others, buys a van time as well.
constexpr float kTurnStep = 0.3f; // radians
constexpr float kTurningSpeed = 5;
constexpr float kSpeedStep = 3;
// Held up beside another van that is already manoeuvring, a van waits this long first.
constexpr float kGiveWayDistance = 15;
constexpr float kGiveWaySeconds = 1.5f;

constexpr float kBackingSeconds = 1.5f;
constexpr float kGoingRoundSeconds = 2.5f;
constexpr float kGoingRoundAngle = 0.7f;
// Going round, a van aims off its corner: it takes the corner as reached this near, and
// aims straight at it nearer than kAimOffBeyond.
constexpr float kGoingRoundReach = 30;
constexpr float kAimOffBeyond = 40;
// A van is put back where no other stands this near across the road, from this far behind
// to this far ahead along it (or ahead of where it stuck).
constexpr float kClearAside = 10;
constexpr float kClearBehind = 10;
constexpr float kClearAhead = 30;
constexpr float kPlaceStep = 8;
constexpr float kStartReach = 10;  // short of the start's 20, so that the lap counts
constexpr float kBeyondStuck = 15; // how far past where it stuck a second putting back goes

enum RescuePhase : int32_t { kDriving = 0, kBackingOut = 1, kGoingRound = 2 };

// Whether the van touched another in the last frame (the contact record's van pairs).
bool TouchesVan(const Race& g, int van) {
    int pair = 0;
    for (int a = 0; a < kVehicleCount - 1; ++a) {
        for (int b = a + 1; b < kVehicleCount; ++b, ++pair) {
            if ((a == van || b == van) && g.touching[pair] != 0) {
                return true;
            }
        }
    }
    return false;
}

// Whether the van touched an object in the last frame: only the first van meets them.
bool TouchesObject(const Race& g, int van) {
    if (van != 0) {
        return false;
    }
    for (int k = kVanPairCount; k < kVanPairCount + kObjectContactCount; ++k) {
        if (g.touching[k] != 0) {
            return true;
        }
    }
    return false;
}

// Whether the stretch from a (unit direction u) has no other van on it from along -
// kClearBehind to kClearAhead past along or past where the van stuck, whichever is further:
// one put back there starts neither against one nor behind what held it.
bool StretchClear(const Race& g, int van, float ax, float az, float ux, float uz, float along,
                  float stuckAlong) {
    const float until = std::max(along, stuckAlong) + kClearAhead;
    for (int j = 0; j < g.VanCount(); ++j) {
        const float rx = g.vehiclePosition[j].x - ax, rz = g.vehiclePosition[j].z - az;
        const float at = rx * ux + rz * uz, off = rx * uz - rz * ux;
        if (j != van && at > along - kClearBehind && at < until &&
            off * off < kClearAside * kClearAside) {
            return false;
        }
    }
    return true;
}

// Whether another van close by is backing out or going round.
bool ManoeuvreNear(const Race& g, int van) {
    const Vec3& p = g.vehiclePosition[van];
    for (int j = 1; j < g.VanCount(); ++j) {
        const float dx = g.vehiclePosition[j].x - p.x, dz = g.vehiclePosition[j].z - p.z;
        if (j != van && g.rescue[j].phase != kDriving &&
            dx * dx + dz * dz < kGiveWayDistance * kGiveWayDistance) {
            return true;
        }
    }
    return false;
}

// Which way to go round: away from the nearest other van close by, else toward the target.
float SideAwayFrom(const Race& g, int van, float targetDiff) {
    const Vec3& p = g.vehiclePosition[van];
    float nearestSq = 20 * 20;
    float side = targetDiff >= 0 ? 1.0f : -1.0f;
    for (int j = 0; j < g.VanCount(); ++j) {
        const float dx = g.vehiclePosition[j].x - p.x, dz = g.vehiclePosition[j].z - p.z;
        const float sq = dx * dx + dz * dz;
        if (j != van && sq < nearestSq) {
            nearestSq = sq;
            side =
                WrapOnce(Atan2F(dx, dz) - WrapOnce(g.vehicleRotation[van].y)) >= 0 ? -1.0f : 1.0f;
        }
    }
    return side;
}

float DriverDistance(float centre, float halfWidth) {
    int r = RandomInt();
    return (1.0f - static_cast<float>(r) * 2.0f / 32767.0f) * halfWidth + centre;
}

} // namespace

void Race::DrawDriverRanges() {
    for (int i = 0; i < kVehicleCount; ++i) {
        driverRanges[i].farDistance = DriverDistance(50.0f, 10.0f);
        driverRanges[i].middleDistance = DriverDistance(30.0f, 10.0f);
        driverRanges[i].nearDistance = DriverDistance(15.0f, 5.0f);
    }
}

// A player's van keeps a target as well (the corner after the nearest), so that a computer
// driver that takes it over heads on along the road rather than back to the first corner.
void Race::SteerComputerDrivers(uint8_t playerVans) {
    const int n = cornerStreets.count;
    const SkillRow& skill = RowFor(driverSkill);
    for (int i = 1; i < VanCount(); ++i) {
        if (playerVans & (1u << i)) {
            int nearest = 0;
            float nearestSq = 1e30f;
            for (int k = 0; k + 1 < n; ++k) {
                const float dx = waypoints[k][0] - vehiclePosition[i].x;
                const float dz = waypoints[k][1] - vehiclePosition[i].z;
                if (dx * dx + dz * dz < nearestSq) {
                    nearestSq = dx * dx + dz * dz;
                    nearest = k;
                }
            }
            targetWaypoint[i] = nearest + 1 >= n - 1 ? 0 : nearest + 1;
            continue;
        }
        if (n == 0) {
            // No road to follow: stand still rather than chase the origin.
            throttleInput[i] = 0;
            steerInput[i] = 0;
            continue;
        }
        const int k = targetWaypoint[i];
        const float tx = waypoints[k][0], tz = waypoints[k][1];
        const float px = vehiclePosition[i].x, pz = vehiclePosition[i].z;
        const float d = HypotF(tx - px, tz - pz);
        const DriverRange& range = driverRanges[i];
        if (d > range.farDistance * skill.farScale) {
            throttleInput[i] = skill.farThrottle;
        } else if (d > range.middleDistance * skill.middleScale) {
            throttleInput[i] = skill.middleThrottle;
        } else if (d > (rescue[i].phase == kGoingRound ? kGoingRoundReach : range.nearDistance)) {
            throttleInput[i] = skill.nearThrottle;
        } else {
            // The last slot is the legend's own corner, never part of the lap.
            targetWaypoint[i] = k + 1 >= n - 1 ? 0 : k + 1;
        }

        const float bearing = WrapOnce(Atan2F(tx - px, tz - pz));
        const float heading = WrapOnce(vehicleRotation[i].y);
        const float diff = WrapOnce(bearing - heading);
        steerInput[i] = std::clamp(-2 * diff, -1.0f, 1.0f);
        if (raceState != kRaceCountdown) {
            GetOutOfTrouble(i, targetWaypoint[i] != k, d, diff);
        }
    }
}

void Race::GetOutOfTrouble(int i, bool newTarget, float distance, float targetDiff) {
    DriverRescue& r = rescue[i];
    if (newTarget) {
        r = DriverRescue{};
        return;
    }
    // Nearer to the target: progress. Turning at speed toward a target behind it buys time
    // as well, but only getting nearer ends a manoeuvre.
    const float turn = std::fabs(targetDiff);
    if (r.mark == 0 || distance < r.mark - kProgressStep) {
        r.mark = distance;
        r.markTurn = turn;
        r.markSpeed = vehicleSpeed[i];
        r.stalled = 0;
        r.tries = 0;
        r.gaveWay = 0;
        if (r.phase == kGoingRound) {
            r.phase = kDriving; // round it: on along the route
        }
    } else if (turn < r.markTurn - kTurnStep && std::fabs(vehicleSpeed[i]) > kTurningSpeed) {
        r.markTurn = turn;
        r.stalled = 0;
    } else if (vehicleSpeed[i] > r.markSpeed + kSpeedStep && !TouchesVan(*this, i)) {
        // Gathering speed from a stand, clear of the others, a slow van is on its way.
        r.markSpeed = vehicleSpeed[i];
        r.stalled = 0;
    } else {
        r.stalled += frameDelta;
    }
    if (r.phase == kDriving && r.stalled > kStallSeconds && !r.gaveWay && ManoeuvreNear(*this, i)) {
        // Two vans backing out of each other at once meet again: this one gives way, once.
        r.stalled = kStallSeconds - kGiveWaySeconds;
        r.gaveWay = 1;
    }
    if (r.phase == kDriving && r.stalled > kStallSeconds) {
        r.stalled = 0;
        if (r.tries > 0) {
            PutBackOnRoute(i);
            return;
        }
        r.side = SideAwayFrom(*this, i, targetDiff);
        r.tries = 1;
        // Only getting twice as far on from here ends the manoeuvre: a van that crept up to the
        // stall is still held.
        r.mark = distance - kProgressStep;
        r.phase = kBackingOut;
        r.phaseLeft = kBackingSeconds;
    }
    if (r.phase == kDriving) {
        return;
    }
    r.phaseLeft -= frameDelta;
    if (r.phase == kBackingOut) {
        // Backing with the wheel turned swings the nose toward the gap.
        throttleInput[i] = -1;
        steerInput[i] = r.side;
        if (r.phaseLeft <= 0) {
            r.phase = kGoingRound;
            r.phaseLeft = kGoingRoundSeconds;
        }
        return;
    }
    const float aim =
        distance > kAimOffBeyond ? WrapOnce(targetDiff + r.side * kGoingRoundAngle) : targetDiff;
    throttleInput[i] = RowFor(driverSkill).farThrottle;
    steerInput[i] = std::clamp(-2 * aim, -1.0f, 1.0f);
    if (r.phaseLeft <= 0) {
        // Still no nearer after going round: back on the route.
        PutBackOnRoute(i);
    }
}

// On the route at the last waypoint, facing the target, in the first place along the way no
// other van stands. Put back a second time on the way to one target, it goes on from past
// where it stuck; never past the start, where the lap is counted.
void Race::PutBackOnRoute(int i) {
    const int n = cornerStreets.count;
    const int k = targetWaypoint[i];
    float ax = 0, az = 0;
    if (k > 0) {
        ax = waypoints[k - 1][0], az = waypoints[k - 1][1];
    } else if (checkpointPending[i]) {
        // Past the start already (a lap counted there, or the race began there).
        ax = startPosition[0], az = startPosition[1];
    } else {
        const int last = n > 2 ? n - 2 : 0;
        ax = waypoints[last][0], az = waypoints[last][1];
    }
    const float bx = waypoints[k][0], bz = waypoints[k][1];
    const float length = HypotF(bx - ax, bz - az);
    const float ux = length > 0 ? (bx - ax) / length : 0, uz = length > 0 ? (bz - az) / length : 1;
    // The start on this stretch, with a lap to count there: not past its reach.
    float limit = length;
    const float startAlong = (startPosition[0] - ax) * ux + (startPosition[1] - az) * uz;
    const float startOff = (startPosition[0] - ax) * uz - (startPosition[1] - az) * ux;
    if (k == 0 && !checkpointPending[i] && startOff * startOff < 1 && startAlong > 0) {
        limit = std::min(length, startAlong + kStartReach);
    }
    const Vec3& p = vehiclePosition[i];
    const float stuckAlong = (p.x - ax) * ux + (p.z - az) * uz;
    float along = 0;
    if (rescue[i].putBack > 0) {
        along = std::clamp(stuckAlong + kBeyondStuck, 0.0f, limit);
    }
    while (along + kPlaceStep <= limit &&
           !StretchClear(*this, i, ax, az, ux, uz, along, stuckAlong)) {
        along += kPlaceStep;
    }
    const float x = ax + along * ux, z = az + along * uz;
    const int putBack = rescue[i].putBack + 1;
    rescue[i] = DriverRescue{};
    rescue[i].putBack = putBack;
    vehiclePosition[i] = Vec3{x, vehiclePosition[i].y, z};
    vehiclePreviousPosition[i] = vehiclePosition[i];
    vehicleRotation[i] = Vec3{0, Atan2F(bx - ax, bz - az), 0};
    vehicleSpeed[i] = 0;
    knockVelocity[i] = Vec3{};
    knockSpin[i] = 0;
    throttleInput[i] = 0;
    steerInput[i] = 0;
}

void StandInDriver::Drive(const Race& race, int van, float frameSeconds, float& steer,
                          float& throttle) {
    steer = 0;
    throttle = 0;
    const int n = race.cornerStreets.count;
    if (n < 2 || van < 0 || van >= kVehicleCount) {
        return;
    }
    const Vec3& p = race.vehiclePosition[van];
    if (race.raceState == kRaceCountdown) {
        target = 0; // from the grid, the first corner, as every computer van
        rescue = DriverRescue{};
    } else if (target < 0 || target >= n - 1) {
        int nearest = 0;
        float nearestSq = 1e30f;
        for (int k = 0; k + 1 < n; ++k) {
            const float dx = race.waypoints[k][0] - p.x, dz = race.waypoints[k][1] - p.z;
            if (dx * dx + dz * dz < nearestSq) {
                nearestSq = dx * dx + dz * dz;
                nearest = k;
            }
        }
        target = nearest + 1 >= n - 1 ? 0 : nearest + 1;
        rescue = DriverRescue{};
    }
    const SkillRow& skill = RowFor(race.driverSkill);
    const int k = target;
    const float tx = race.waypoints[k][0], tz = race.waypoints[k][1];
    const float d = HypotF(tx - p.x, tz - p.z);
    const DriverRange& range = race.driverRanges[van];
    if (d > range.farDistance * skill.farScale) {
        throttle = skill.farThrottle;
    } else if (d > range.middleDistance * skill.middleScale) {
        throttle = skill.middleThrottle;
    } else if (d > (rescue.phase == kGoingRound ? kGoingRoundReach : range.nearDistance)) {
        throttle = skill.nearThrottle;
    } else {
        target = k + 1 >= n - 1 ? 0 : k + 1;
    }
    const float diff =
        WrapOnce(WrapOnce(Atan2F(tx - p.x, tz - p.z)) - WrapOnce(race.vehicleRotation[van].y));
    steer = std::clamp(-2 * diff, -1.0f, 1.0f);
    if (race.raceState == kRaceCountdown) {
        return;
    }
    // Held up: as the race's drivers get out of trouble, but where one would be put back on
    // the route this one tries again.
    DriverRescue& r = rescue;
    if (target != k) {
        r = DriverRescue{};
        return;
    }
    const float turn = std::fabs(diff);
    const float speed = race.vehicleSpeed[van];
    touched = touched || TouchesVan(race, van) || TouchesObject(race, van);
    if (r.mark == 0 || d < r.mark - kProgressStep) {
        r.mark = d;
        r.markTurn = turn;
        r.markSpeed = speed;
        r.stalled = 0;
        touched = false;
        if (r.phase == kGoingRound) {
            r.phase = kDriving;
        }
    } else if (turn < r.markTurn - kTurnStep && std::fabs(speed) > kTurningSpeed) {
        r.markTurn = turn;
        r.stalled = 0;
    } else if (speed > r.markSpeed + kSpeedStep && !TouchesVan(race, van)) {
        r.markSpeed = speed;
        r.stalled = 0;
    } else {
        r.stalled += frameSeconds;
    }
    if (r.phase == kDriving && r.stalled > kStallSeconds && !touched) {
        r.stalled = 0; // nothing holds it: on it goes
    }
    if (r.phase == kDriving && r.stalled > kStallSeconds) {
        r.stalled = 0;
        touched = false;
        r.side = SideAwayFrom(race, van, diff);
        r.mark = d - kProgressStep;
        r.phase = kBackingOut;
        r.phaseLeft = kBackingSeconds;
    }
    if (r.phase == kDriving) {
        return;
    }
    r.phaseLeft -= frameSeconds;
    if (r.phase == kBackingOut) {
        throttle = -1;
        steer = r.side;
        if (r.phaseLeft <= 0) {
            r.phase = kGoingRound;
            r.phaseLeft = kGoingRoundSeconds;
        }
        return;
    }
    const float aim = d > kAimOffBeyond ? WrapOnce(diff + r.side * kGoingRoundAngle) : diff;
    throttle = skill.farThrottle;
    steer = std::clamp(-2 * aim, -1.0f, 1.0f);
    if (r.phaseLeft <= 0) {
        r.phase = kDriving; // still held: it backs out again once it has stalled
        r.stalled = 0;
    }
}
