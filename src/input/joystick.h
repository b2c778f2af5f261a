// The joystick: the first device's axes, normalised to -1 .. 1, read once per tick.
#pragma once

#include <cstdint>

#include "platform/joystick.h"

// The two device reads the joystick makes; the platform's by default. Tests pass their own.
struct JoystickDevice {
    bool (*describe)(plat::JoystickLayout* layout);
    plat::JoystickRead (*read)(plat::JoystickReading* reading);
};

struct Joystick {
    plat::JoystickReading reading;
    plat::JoystickLayout layout;
    uint8_t enabled = 0;
    uint8_t hasExtraAxes = 0;
    uint8_t lastPollOk = 0;
    float x = 0, y = 0, r = 0, u = 0;
    uint32_t buttons = 0;

    bool Init();
    bool Poll();
    bool Init(const JoystickDevice& device);
    bool Poll(const JoystickDevice& device);

    // (position - low) / (high - low) * 2 - 1, the differences taken as unsigned 32-bit.
    static float NormaliseAxis(uint32_t position, uint32_t low, uint32_t high);
};
