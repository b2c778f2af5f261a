// The first joystick through winmm, results passed through unchanged.
#include <windows.h>

#include <mmsystem.h>

#include "platform/joystick.h"

namespace plat {

// JoystickGetPosition passes the caller's size on as dwSize, and joyGetPosEx accepts only sizes it
// knows, so the two records must be equally large.
static_assert(sizeof(JOYINFOEX) == sizeof(JoystickInfo), "JoystickInfo mirrors JOYINFOEX");

// Returns winmm's own code, JOYERR_NOERROR on success. On any other code caps is left untouched,
// so the caller must test the result before using the ranges.
uint32_t JoystickGetCaps(uint32_t id, JoystickCaps* caps) {
    JOYCAPSA device = {};
    const MMRESULT result = joyGetDevCapsA(id, &device, sizeof(device));
    if (result != JOYERR_NOERROR) {
        return result;
    }
    caps->xMin = device.wXmin;
    caps->xMax = device.wXmax;
    caps->yMin = device.wYmin;
    caps->yMax = device.wYmax;
    caps->zMin = device.wZmin;
    caps->zMax = device.wZmax;
    caps->rMin = device.wRmin;
    caps->rMax = device.wRmax;
    caps->uMin = device.wUmin;
    caps->uMax = device.wUmax;
    caps->vMin = device.wVmin;
    caps->vMax = device.wVmax;
    caps->numButtons = device.wNumButtons;
    caps->numAxes = device.wNumAxes;
    return result;
}

// The caller must set size and flags first: the flags choose which values winmm reads.
uint32_t JoystickGetPosition(uint32_t id, JoystickInfo* info) {
    // A failed read leaves the caller's last reading as it was.
    JOYINFOEX reading = {};
    reading.dwSize = info->size;
    reading.dwFlags = info->flags;
    // The old values go in as well, so a field that the driver does not fill comes back as it was,
    // not as zero.
    reading.dwXpos = info->xPos;
    reading.dwYpos = info->yPos;
    reading.dwZpos = info->zPos;
    reading.dwRpos = info->rPos;
    reading.dwUpos = info->uPos;
    reading.dwVpos = info->vPos;
    reading.dwButtons = info->buttons;
    reading.dwButtonNumber = info->buttonNumber;
    reading.dwPOV = info->pov;
    reading.dwReserved1 = info->reserved1;
    reading.dwReserved2 = info->reserved2;
    const MMRESULT result = joyGetPosEx(id, &reading);
    if (result != JOYERR_NOERROR) {
        return result;
    }
    // Only the readings are copied back; size and flags stay as the caller set them, ready for the
    // next call.
    info->xPos = reading.dwXpos;
    info->yPos = reading.dwYpos;
    info->zPos = reading.dwZpos;
    info->rPos = reading.dwRpos;
    info->uPos = reading.dwUpos;
    info->vPos = reading.dwVpos;
    info->buttons = reading.dwButtons;
    info->buttonNumber = reading.dwButtonNumber;
    info->pov = reading.dwPOV;
    info->reserved1 = reading.dwReserved1;
    info->reserved2 = reading.dwReserved2;
    return result;
}

} // namespace plat
