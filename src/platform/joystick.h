// Platform contract: the first joystick's axes with their ranges.
#pragma once

#include <cstdint>

namespace plat {

// Axis ranges as the driver reports them (JOYCAPS).
struct JoystickCaps {
    uint32_t xMin = 0, xMax = 0;
    uint32_t yMin = 0, yMax = 0;
    uint32_t zMin = 0, zMax = 0;
    uint32_t rMin = 0, rMax = 0;
    uint32_t uMin = 0, uMax = 0;
    uint32_t vMin = 0, vMax = 0;
    uint32_t numButtons = 0;
    uint32_t numAxes = 0;
};

// One reading (JOYINFOEX).
struct JoystickInfo {
    uint32_t size = 0;
    uint32_t flags = 0;
    uint32_t xPos = 0, yPos = 0, zPos = 0, rPos = 0, uPos = 0, vPos = 0;
    uint32_t buttons = 0;
    uint32_t buttonNumber = 0;
    uint32_t pov = 0;
    uint32_t reserved1 = 0, reserved2 = 0;
};

constexpr uint32_t kJoyReturnAll = 0xFF;
constexpr uint32_t kJoyErrNoError = 0;
constexpr uint32_t kJoyErrParams = 165;
constexpr uint32_t kJoyErrUnplugged = 167;

// 0 on success; a nonzero error otherwise.
uint32_t JoystickGetCaps(uint32_t id, JoystickCaps* caps);
// 0 on success, kJoyErrUnplugged when the device is not attached, another error otherwise.
uint32_t JoystickGetPosition(uint32_t id, JoystickInfo* info);

} // namespace plat
