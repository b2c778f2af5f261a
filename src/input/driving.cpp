// The keys, the pad and the pointer turned into the player's steer and throttle.
#include "input/driving.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this speed a van counts as standing: braking is over, driving the other way begins.
constexpr float kStandingSpeed = 1.0f;
// A touch of reverse stops a van rolling backwards: the physics then takes a tenth of its speed
// a tick, where no throttle at all would let it roll on. Too small to move a standing van.
constexpr float kReverseBrake = -0.001f;
// How far the pad's values must move from where they were to count as the pad being used, so
// that a stick resting off centre does not take the van back from the keys or the mouse.
constexpr float kPadMotion = 0.1f;

bool Held(const uint8_t* keyStates, size_t count, int code) {
    return static_cast<size_t>(code) < count && keyStates[code] != 0;
}

float Clamp(float value, float low, float high) {
    return std::min(std::max(value, low), high);
}

} // namespace

DriveKeys DriveKeysFromStates(const uint8_t* keyStates, size_t count) {
    DriveKeys keys;
    keys.left = Held(keyStates, count, kKeyLeft) || Held(keyStates, count, kKeyA);
    keys.right = Held(keyStates, count, kKeyRight) || Held(keyStates, count, kKeyD);
    keys.up = Held(keyStates, count, kKeyUp) || Held(keyStates, count, kKeyW);
    keys.down = Held(keyStates, count, kKeyDown) || Held(keyStates, count, kKeyS);
    return keys;
}

float DeadzoneAxis(float value, float deadzone) {
    const float size = std::fabs(value);
    if (!(size > deadzone)) {
        return 0; // NaN too
    }
    const float stretched = std::min((size - deadzone) / (1 - deadzone), 1.0f);
    return value < 0 ? -stretched : stretched;
}

float StickSteer(float value, float deadzone, float sensitivity) {
    const float v = DeadzoneAxis(value, deadzone);
    const float response = std::min(v * v * sensitivity, 1.0f);
    return v < 0 ? -response : response;
}

float ThrottleTowards(float request, float vanSpeed) {
    if (request > 0) {
        return vanSpeed < -kStandingSpeed ? kReverseBrake : request;
    }
    if (request < 0) {
        return vanSpeed > kStandingSpeed ? 0.0f : request; // no throttle stops a van soonest
    }
    return vanSpeed < 0 ? kReverseBrake : 0.0f;
}

KeyboardDriver::Output KeyboardDriver::Step(const DriveKeys& keys, float vanSpeed,
                                            float frameSeconds, const DrivingTunables& tunables) {
    const float target = (keys.right ? 1.0f : 0.0f) - (keys.left ? 1.0f : 0.0f);
    const float rampSeconds = std::max(tunables.keySteerSeconds, 0.001f);
    const float reach = std::max(frameSeconds, 0.0f) / rampSeconds;
    steer = Clamp(steer + Clamp(target - steer, -reach, reach), -1.0f, 1.0f);
    const float request = (keys.up ? 1.0f : 0.0f) - (keys.down ? 1.0f : 0.0f);
    return {steer, ThrottleTowards(request, vanSpeed)};
}

DriverCommands DrivingArbiter::Step(const DriverReadings& in) {
    const DriveKeys& keys = in.keys;
    const bool keyWentDown = (keys.left && !lastKeys.left) || (keys.right && !lastKeys.right) ||
                             (keys.up && !lastKeys.up) || (keys.down && !lastKeys.down);
    lastKeys = keys;

    const PadReading& pad = in.pad;
    float padSteer = 0, padRequest = 0;
    bool padUsed = false;
    if (pad.connected) {
        padSteer = DeadzoneAxis(pad.stickX, tunables.stickDeadzone);
        padRequest = DeadzoneAxis(pad.rightTrigger, tunables.triggerDeadzone) -
                     DeadzoneAxis(pad.leftTrigger, tunables.triggerDeadzone);
        padUsed = std::fabs(padSteer - padAnchorSteer) > kPadMotion ||
                  std::fabs(padRequest - padAnchorThrottle) > kPadMotion;
        if (padUsed) {
            padAnchorSteer = padSteer;
            padAnchorThrottle = padRequest;
        }
    } else {
        padAnchorSteer = 0; // a pad plugged in later starts from rest
        padAnchorThrottle = 0;
    }

    const DriveSource before = source;
    if (keyWentDown) {
        source = DriveSource::Keyboard;
    } else if (padUsed) {
        source = DriveSource::Pad;
    } else if (in.pointerMoved) {
        source = DriveSource::Pointer;
    }
    if (source == DriveSource::Pad && !pad.connected) {
        source = DriveSource::Keyboard; // pulled out: the keys bring the van to rest
    }
    if (source == DriveSource::Keyboard && before != DriveSource::Keyboard) {
        // The wheel turns on from where it was.
        const float was = before == DriveSource::Pointer ? in.pointerSteer : lastSteer;
        keyboard.steer = std::isfinite(was) ? Clamp(was, -1.0f, 1.0f) : 0.0f;
    }

    DriverCommands out;
    out.source = source;
    switch (source) {
    case DriveSource::Pointer:
        out.steer = in.pointerSteer;
        out.throttle = in.pointerThrottle;
        break;
    case DriveSource::Keyboard: {
        const KeyboardDriver::Output k =
            keyboard.Step(keys, in.vanSpeed, in.frameSeconds, tunables);
        out.steer = k.steer;
        out.throttle = k.throttle;
        break;
    }
    case DriveSource::Pad:
        out.steer = StickSteer(pad.stickX, tunables.stickDeadzone, tunables.steerSensitivity);
        out.throttle = ThrottleTowards(padRequest, in.vanSpeed);
        break;
    }
    lastSteer = out.steer;

    out.restartHeld = pad.connected && pad.back;
    return out;
}

void DrivingArbiter::Reset() {
    const DrivingTunables kept = tunables;
    *this = DrivingArbiter{};
    tunables = kept;
}

bool StartButton::Pressed(const PadReading& pad) {
    const bool down = pad.connected && pad.start;
    const bool pressed = down && !wasDown;
    wasDown = down;
    return pressed;
}

bool PointerGate::Admits(int32_t x, int32_t y) {
    if (!open) {
        if (!seen) {
            seen = true;
            restX = x;
            restY = y;
            return false;
        }
        open = x != restX || y != restY;
    }
    return open;
}
