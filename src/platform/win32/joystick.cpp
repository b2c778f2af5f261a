// The first joystick through winmm: its ranges from the driver's capabilities, its axes and
// buttons from one extended read.
#include <windows.h>

#include <mmsystem.h>

#include "platform/joystick.h"

namespace plat {

// Fills the layout only once the driver has answered, so a false return leaves the caller's values
// as they were. The axes go in the order X, Y, Z, R, U, V, which ReadJoystick repeats: index a
// must name the same axis in both for a range to fit its reading.
bool DescribeJoystick(JoystickLayout* layout) {
    JOYCAPSA device = {};
    if (joyGetDevCapsA(JOYSTICKID1, &device, sizeof(device)) != JOYERR_NOERROR) {
        return false;
    }
    const UINT ranges[kJoystickAxisCount][2] = {
        {device.wXmin, device.wXmax}, {device.wYmin, device.wYmax}, {device.wZmin, device.wZmax},
        {device.wRmin, device.wRmax}, {device.wUmin, device.wUmax}, {device.wVmin, device.wVmax}};
    for (int a = 0; a < kJoystickAxisCount; ++a) {
        layout->axes[a].low = ranges[a][0];
        layout->axes[a].high = ranges[a][1];
    }
    // The button state of a read is one 32-bit mask, so a button past the 32nd could not be seen.
    layout->buttonCount = static_cast<int>(device.wNumButtons > 32 ? 32 : device.wNumButtons);
    return true;
}

JoystickRead ReadJoystick(JoystickReading* reading) {
    JOYINFOEX info = {};
    info.dwSize = sizeof(info);
    info.dwFlags = JOY_RETURNALL;
    const MMRESULT result = joyGetPosEx(JOYSTICKID1, &info);
    // An unplugged stick is told apart from a passing failure; neither touches the reading.
    if (result == JOYERR_UNPLUGGED) {
        return JoystickRead::Unplugged;
    }
    if (result != JOYERR_NOERROR) {
        return JoystickRead::Failed; // the last reading stands
    }
    const DWORD axes[kJoystickAxisCount] = {info.dwXpos, info.dwYpos, info.dwZpos,
                                            info.dwRpos, info.dwUpos, info.dwVpos};
    for (int a = 0; a < kJoystickAxisCount; ++a) {
        reading->axes[a] = axes[a];
    }
    reading->buttons = info.dwButtons;
    return JoystickRead::Read;
}

} // namespace plat
