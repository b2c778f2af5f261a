// Vehicle physics: the speed law, the bicycle steering move, terrain drag, body and wheels.
#include <algorithm>
#include <cmath>

#include "core/maths.h"
#include "core/matrix.h"
#include "race/race.h"

namespace {

// Moves the vehicles for one frame. UpdateSpeeds turns throttle into vehicleSpeed; UpdateVehicles
// applies knocks, steers and moves each body by that speed, then lowers the speed on anything but
// clear ground. PlaceWheels comes last because it hangs the wheels on the finished body matrices.
// A vehicle's position is the middle of its rear axle, with the front axle this distance ahead.
constexpr float kWheelbase = 6.14f;
constexpr float kWheelTrack = 1.4f; // half the distance between left and right wheels
constexpr float kWheelHeight = 0.76f;

} // namespace

void Race::UpdateSpeeds(FrameResult& result) {
    const float dt = frameDelta;
    for (int i = 0; i < VanCount(); ++i) {
        const float b = throttleInput[i];
        float s = vehicleSpeed[i];
        // Speed builds towards 100 times the throttle, or 50 times in reverse, and shrinks by a
        // tenth per call once there. At throttle 0.5 and dt 0.1, a speed of 30 becomes 30.2, while
        // 50 becomes 45.
        if (b >= 0) {
            s = s < 100 * b ? s + 4 * b * dt : 0.9f * s;
        } else {
            s = s > 50 * b ? s + 4 * b * dt : 0.9f * s;
        }
        vehicleSpeed[i] = s;
        result.engineInput[i] = s;
    }
    result.engineNote = EngineNote::Driving;
}

// Here engineInput carries the throttle, while UpdateSpeeds puts the speed there; engineNote tells
// the two apart.
void Race::SetCountdownEnginePitch(FrameResult& result) {
    for (int k = 0; k < kVehicleCount; ++k) {
        result.engineInput[k] = throttleInput[k];
    }
    result.engineNote = EngineNote::Revving;
}

void Race::UpdateVehicles(FrameResult& result) {
    RaceStateStep(result);

    const float dt = frameDelta;
    // Without the floor of 0, a frame longer than 0.125 would give a negative factor and throw the
    // knock backwards.
    const float damping = std::max(0.0f, 1 - 8 * dt);
    for (int i = 0; i < VanCount(); ++i) {
        Vec3& p = vehiclePosition[i];
        Vec3& rotation = vehicleRotation[i];
        // Saved before the knock, so the step from here to the new position includes it.
        vehiclePreviousPosition[i] = p;

        Vec3& knock = knockVelocity[i];
        p.x += knock.x;
        p.y += knock.y;
        p.z += knock.z;
        knock.x *= damping;
        knock.y *= damping;
        knock.z *= damping;
        rotation.y += knockSpin[i];
        knockSpin[i] *= damping;

        // The front axle travels along the steered direction; the rear follows at the
        // wheelbase's distance.
        const float h = rotation.y;
        const float travel = vehicleSpeed[i] * dt;
        const float steered = h - 0.5f * steerInput[i];
        const float frontX = kWheelbase * SinF(h) + travel * SinF(steered);
        const float frontZ = kWheelbase * CosF(h) + travel * CosF(steered);
        // Sine goes with x and cosine with z, so heading 0 is +z. From heading 0 with travel 1 and
        // steer 0.4, the front reaches about (-0.199, 7.120) and the heading becomes about -0.028.
        const float newHeading = Atan2F(frontX, frontZ);
        p.x += frontX - kWheelbase * SinF(newHeading);
        p.z += frontZ - kWheelbase * CosF(newHeading);
        rotation.y = newHeading;

        const uint8_t cell = CellClassAt(p.x, p.z);
        if (cell != kCellClear) {
            vehicleSpeed[i] *= 1 - 0.5f * dt;
        }
        // Such ground takes both cuts: at dt 0.1 the speed is multiplied by 0.95 and then 0.9.
        if (cell > kCellRough) {
            vehicleSpeed[i] *= 1 - dt;
        }

        rotation.x = -0.01f * throttleInput[i]; // the nose lifts under throttle
        rotation.z = -0.1f * vehicleSpeed[i] * steerInput[i] * dt;
        MakeEulerTransform(vehicleMatrix[i], rotation, p);
    }

    PlaceWheels();
}

void Race::PlaceWheels() {
    const float dt = frameDelta;
    for (int i = 0; i < VanCount(); ++i) {
        wheelRoll[i] += vehicleSpeed[i] * dt;
        wheelSteer[i] = -0.5f * steerInput[i];
        const Vec3 rear{wheelRoll[i], 0, 0};
        const Vec3 front{wheelRoll[i], wheelSteer[i], 0};
        // Two wheels share each set of angles by reference; only the front pair is steered.
        const struct {
            const Vec3& angles;
            Vec3 at;
        } wheels[4] = {
            {rear, {kWheelTrack, kWheelHeight, 0}},
            {rear, {-kWheelTrack, kWheelHeight, 0}},
            {front, {kWheelTrack, kWheelHeight, kWheelbase}},
            {front, {-kWheelTrack, kWheelHeight, kWheelbase}},
        };
        for (int w = 0; w < 4; ++w) {
            Matrix4 local;
            MakeEulerTransform(local, wheels[w].angles, wheels[w].at);
            Matrix4& out = wheelMatrices[4 * i + w];
            MultiplyMatrix(out, local, vehicleMatrix[i]);
            out[13] = kWheelHeight; // on the ground whatever the body's pitch and roll
        }
    }
}
