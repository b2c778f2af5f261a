// The joystick: capabilities once, then one position read per tick.
#include "input/joystick.h"

namespace {

constexpr JoystickDevice kPlatformJoystick = {plat::JoystickGetCaps, plat::JoystickGetPosition};
constexpr uint32_t kInfoSize = 52; // JOYINFOEX as the driver knows it

} // namespace

float Joystick::NormaliseAxis(uint32_t position, uint32_t min, uint32_t max) {
    // No dead zone and no limit: the driver's range maps straight onto -1 .. 1.
    return static_cast<float>(position - min) / static_cast<float>(max - min) * 2.0f - 1.0f;
}

bool Joystick::Init(uint32_t joystickId) {
    return Init(joystickId, kPlatformJoystick);
}

bool Joystick::Poll() {
    return Poll(kPlatformJoystick);
}

bool Joystick::Init(uint32_t joystickId, const JoystickDevice& device) {
    id = joystickId;
    // The ranges always come from the first joystick.
    if (device.getCaps(0, &caps) != plat::kJoyErrNoError) {
        enabled = 0;
        return false;
    }
    if (caps.xMin == caps.xMax || caps.yMin == caps.yMax) {
        enabled = 0;
        return false;
    }
    hasExtraAxes = caps.rMin != caps.rMax && caps.uMin != caps.uMax;
    if (!hasExtraAxes) {
        r = 0;
        u = 0;
    }
    info.size = kInfoSize;
    info.flags = plat::kJoyReturnAll;
    // Only an unplugged device is refused; any other answer may still read later.
    const bool usable = device.getPosition(id, &info) != plat::kJoyErrUnplugged;
    enabled = usable;
    lastPollOk = usable;
    return usable;
}

bool Joystick::Poll(const JoystickDevice& device) {
    if (!enabled) {
        lastPollOk = 0;
        return false;
    }
    // Unplugged reads fail until the device is back; enabled stays set so reading resumes.
    if (device.getPosition(id, &info) == plat::kJoyErrUnplugged) {
        lastPollOk = 0;
        return false;
    }
    buttons = info.buttons;
    pov = info.pov;
    x = NormaliseAxis(info.xPos, caps.xMin, caps.xMax);
    y = NormaliseAxis(info.yPos, caps.yMin, caps.yMax);
    if (hasExtraAxes) {
        r = NormaliseAxis(info.rPos, caps.rMin, caps.rMax);
        u = NormaliseAxis(info.uPos, caps.uMin, caps.uMax);
    }
    lastPollOk = 1;
    return true;
}
