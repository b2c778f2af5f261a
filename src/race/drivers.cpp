// The computer drivers: each heads for its next waypoint and eases off at its own distances.
#include <algorithm>
#include <cmath>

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

void Race::SteerComputerDrivers() {
    const int n = cornerStreets.count;
    for (int i = 1; i < kVehicleCount; ++i) {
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
        if (d > range.farDistance) {
            throttleInput[i] = 0.9f;
        } else if (d > range.middleDistance) {
            throttleInput[i] = 0.5f;
        } else if (d > range.nearDistance) {
            throttleInput[i] = 0.25f;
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
