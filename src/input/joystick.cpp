// The joystick: its layout once, then one read per tick.
#include "input/joystick.h"

namespace {

constexpr JoystickDevice kPlatformJoystick = {plat::DescribeJoystick, plat::ReadJoystick};

bool HasAxis(const plat::JoystickLayout& layout, int axis) {
    return layout.axes[axis].low != layout.axes[axis].high;
}

float Axis(const Joystick& stick, int axis) {
    const plat::JoystickAxisRange& range = stick.layout.axes[axis];
    return Joystick::NormaliseAxis(stick.reading.axes[axis], range.low, range.high);
}

} // namespace

float Joystick::NormaliseAxis(uint32_t position, uint32_t low, uint32_t high) {
    // No dead zone and no limit: the device's range maps straight onto -1 .. 1.
    return static_cast<float>(position - low) / static_cast<float>(high - low) * 2.0f - 1.0f;
}

bool Joystick::Init() {
    return Init(kPlatformJoystick);
}

bool Joystick::Poll() {
    return Poll(kPlatformJoystick);
}

bool Joystick::Init(const JoystickDevice& device) {
    if (!device.describe(&layout) || !HasAxis(layout, plat::kJoystickX) ||
        !HasAxis(layout, plat::kJoystickY)) {
        enabled = 0;
        return false;
    }
    hasExtraAxes = HasAxis(layout, plat::kJoystickR) && HasAxis(layout, plat::kJoystickU);
    if (!hasExtraAxes) {
        r = 0;
        u = 0;
    }
    // Only an unplugged device is refused; one that did not answer may still read later.
    const bool usable = device.read(&reading) != plat::JoystickRead::Unplugged;
    enabled = usable;
    lastPollOk = usable;
    return usable;
}

bool Joystick::Poll(const JoystickDevice& device) {
    if (!enabled) {
        lastPollOk = 0;
        return false;
    }
    // Unplugged reads fail until the device is back; enabled stays set so reading resumes. A
    // read that failed otherwise leaves the last reading, converted again.
    if (device.read(&reading) == plat::JoystickRead::Unplugged) {
        lastPollOk = 0;
        return false;
    }
    buttons = reading.buttons;
    x = Axis(*this, plat::kJoystickX);
    y = Axis(*this, plat::kJoystickY);
    if (hasExtraAxes) {
        r = Axis(*this, plat::kJoystickR);
        u = Axis(*this, plat::kJoystickU);
    }
    lastPollOk = 1;
    return true;
}
