// A scripted player for tests and demonstrations: heads for the corners in turn as a computer
// van does, full throttle on the straights and easing off near a corner. Its controls go into
// a network race like a player's, so the race sees nothing of where they came from.
#pragma once

#include "core/maths.h"
#include "net/protocol.h"
#include "race/race.h"

struct NetAutopilot {
    int target = 0;
    NetControls Drive(const Race& race, int van) {
        const int n = race.cornerStreets.count;
        if (n < 2 || van < 0 || van >= kVehicleCount) {
            return {};
        }
        if (target >= n - 1) {
            target = 0;
        }
        float tx = race.waypoints[target][0], tz = race.waypoints[target][1];
        const Vec3& p = race.vehiclePosition[van];
        const float d = HypotF(tx - p.x, tz - p.z);
        if (d < 15) {
            target = target + 1 >= n - 1 ? 0 : target + 1;
            tx = race.waypoints[target][0];
            tz = race.waypoints[target][1];
        }
        const float bearing = Wrap(Atan2F(tx - p.x, tz - p.z));
        const float diff = Wrap(bearing - Wrap(race.vehicleRotation[van].y));
        float steer = -2 * diff;
        steer = steer > 1 ? 1 : steer < -1 ? -1 : steer;
        return {steer, d > 50 ? 0.95f : d > 30 ? 0.55f : 0.3f};
    }
    static float Wrap(float a) {
        return a > 3.14159f ? a - 6.28318f : a < -3.14159f ? a + 6.28318f : a;
    }
};
