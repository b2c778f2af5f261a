// The Windows back end's game pad: XInput's reading in the contract's terms, and a machine
// without a pad (or without XInput at all) read many times over.
#ifdef _WIN32
#include "platform/win32/xinput_pad.h"

#include <gtest/gtest.h>

TEST(Win32Gamepad, XInputReadingsInTheContractsTerms) {
    XINPUT_GAMEPAD pad = {};
    pad.sThumbLX = -32768;
    pad.sThumbLY = -32768; // XInput's up is positive: full down is the contract's +32767
    pad.sThumbRX = 32767;
    pad.sThumbRY = 32767;
    pad.bLeftTrigger = 255;
    pad.bRightTrigger = 0;
    pad.wButtons = XINPUT_GAMEPAD_BACK | XINPUT_GAMEPAD_A;
    plat::GamepadState state = win32::PadStateFromXInput(pad);
    EXPECT_EQ(state.leftX, -32768);
    EXPECT_EQ(state.leftY, 32767);
    EXPECT_EQ(state.rightX, 32767);
    EXPECT_EQ(state.rightY, -32767);
    EXPECT_EQ(state.leftTrigger, 32767);
    EXPECT_EQ(state.rightTrigger, 0);
    EXPECT_EQ(state.buttons, plat::kPadButtonBack);

    pad = {};
    pad.bRightTrigger = 128;
    pad.wButtons = XINPUT_GAMEPAD_START;
    state = win32::PadStateFromXInput(pad);
    EXPECT_EQ(state.rightTrigger, 128 * 32767 / 255);
    EXPECT_EQ(state.leftY, 0);
    EXPECT_EQ(state.buttons, plat::kPadButtonStart);
}

TEST(Win32Gamepad, NoPadReadsAsNothingHeld) {
    for (int i = 0; i < 50; ++i) {
        plat::GamepadState state;
        state.rightTrigger = 7;
        state.buttons = 3;
        ASSERT_FALSE(plat::GamepadRead(&state)) << "the test needs a machine without pads";
        ASSERT_EQ(state.rightTrigger, 0);
        ASSERT_EQ(state.buttons, 0u);
    }
    plat::GamepadClose();
    EXPECT_EQ(plat::GamepadAddMappings("x", 1), 0);
}
#endif
