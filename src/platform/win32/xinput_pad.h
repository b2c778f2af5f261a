// XInput's reading turned into the contract's pad state (sticks up negative, triggers to
// 0 .. 32767), apart so that a test can check it without a pad.
#pragma once

#include <windows.h>

#include <xinput.h>

#include "platform/gamepad.h"

namespace win32 {

plat::GamepadState PadStateFromXInput(const XINPUT_GAMEPAD& pad);

} // namespace win32
