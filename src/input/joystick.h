// The joystick: the first device's axes, normalised to -1 .. 1, read once per tick.
#pragma once

#include <cstdint>

#include "platform/joystick.h"

// The two device reads the joystick makes; the platform's by default. Tests pass their own.
struct JoystickDevice {
    uint32_t (*getCaps)(uint32_t id, plat::JoystickCaps* caps);
    uint32_t (*getPosition)(uint32_t id, plat::JoystickInfo* info);
};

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
    bool Init(uint32_t id, const JoystickDevice& device);
    bool Poll(const JoystickDevice& device);

    // (position - min) / (max - min) * 2 - 1, the differences taken as unsigned 32-bit.
    static float NormaliseAxis(uint32_t position, uint32_t min, uint32_t max);
};
