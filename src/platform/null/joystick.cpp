// No joystick: none has capabilities, and the first one reads as unplugged.
#include "platform/joystick.h"

namespace plat {

uint32_t JoystickGetCaps(uint32_t, JoystickCaps*) {
    return kJoyErrParams;
}

uint32_t JoystickGetPosition(uint32_t, JoystickInfo*) {
    return kJoyErrUnplugged;
}

} // namespace plat
