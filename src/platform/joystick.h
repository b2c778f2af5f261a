// Platform contract: the first joystick, as axes and buttons. Each axis comes as the device
// reports it, with the range it reports, so that every system turns positions into the game's
// -1 .. 1 with the same sums (input/joystick.h). A stick may be pulled out at any time; reads
// then say so until it is back.
#pragma once

#include <cstdint>

namespace plat {

// The axes in the order sticks number them: the stick's own two, then up to four more (a
// throttle wheel, a rudder, a second stick).
enum JoystickAxis : int {
    kJoystickX,
    kJoystickY,
    kJoystickZ,
    kJoystickR,
    kJoystickU,
    kJoystickV,
    kJoystickAxisCount
};

// One axis's range: positions run from low to high. Equal ends: the stick has no such axis.
struct JoystickAxisRange {
    uint32_t low = 0;
    uint32_t high = 0;
};

struct JoystickLayout {
    JoystickAxisRange axes[kJoystickAxisCount];
    int buttonCount = 0; // at most 32
};

struct JoystickReading {
    uint32_t axes[kJoystickAxisCount] = {};
    uint32_t buttons = 0; // bit b: button b held
};

enum class JoystickRead : uint8_t {
    Read,      // the reading is the stick's now
    Unplugged, // no stick is plugged in: the reading is as it was
    Failed,    // the stick did not answer this time: the reading is as it was
};

// The first joystick's axes and buttons; false when there is none.
bool DescribeJoystick(JoystickLayout* layout);
// Reads the first joystick.
JoystickRead ReadJoystick(JoystickReading* reading);

} // namespace plat
