// The computer drivers: each heads for its next waypoint and eases off at its own distances.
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
        } else if (d > range.nearDistance) {
            throttleInput[i] = skill.nearThrottle;
        } else {
            // The last slot is the legend's own corner, never part of the lap.
            targetWaypoint[i] = k + 1 >= n - 1 ? 0 : k + 1;
        }

        const float bearing = WrapOnce(Atan2F(tx - px, tz - pz));
        const float heading = WrapOnce(vehicleRotation[i].y);
        const float diff = WrapOnce(bearing - heading);
        steerInput[i] = std::clamp(-2 * diff, -1.0f, 1.0f);
    }
}
