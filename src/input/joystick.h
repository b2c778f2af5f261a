// The joystick: the first device's axes, normalised to -1 .. 1, read once per tick.
#pragma once

#include <cstdint>

#include "platform/joystick.h"

struct Joystick {
    plat::JoystickInfo info;
    plat::JoystickCaps caps;
    uint32_t id = 0;
    uint8_t enabled = 0;
    uint8_t hasExtraAxes = 0;
    uint8_t lastPollOk = 0;
    float x = 0, y = 0, r = 0, u = 0;
    uint32_t buttons = 0;
    uint32_t pov = 0;

    bool Init(uint32_t id);
    bool Poll();
};
