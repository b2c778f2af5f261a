// No joystick: none is described, and the first one reads as unplugged.
#include "platform/joystick.h"

namespace plat {

bool DescribeJoystick(JoystickLayout*) {
    return false;
}

JoystickRead ReadJoystick(JoystickReading*) {
    return JoystickRead::Unplugged;
}

} // namespace plat
