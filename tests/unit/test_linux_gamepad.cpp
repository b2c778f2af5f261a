// The Linux back end's game pad: an SDL virtual joystick given a controller mapping through the
// player's gamecontrollerdb.txt, read, pulled out and plugged in again.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/media.h"
#include "input/gamepad.h"
#include "platform/gamepad.h"
#include "test_file_support.h"
#include "virtual_pad.h"

namespace {

struct TestPad : VirtualPad {
    bool Attach() { return VirtualPad::Attach("Trolvan Test Pad", 0x0001); }
};

} // namespace

TEST(LinuxGamepad, VirtualPadWithThePlayersMappingReadsUnplugsAndComesBack) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    ASSERT_EQ(SDL_NumJoysticks(), 0) << "the test needs a machine without joysticks";
    plat::GamepadState state;
    state.leftX = 5;
    EXPECT_FALSE(plat::GamepadRead(&state));
    EXPECT_EQ(state.leftX, 0);

    TestPad pad;
    ASSERT_TRUE(pad.Attach()) << SDL_GetError();
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(pad.index), guid, sizeof guid);
    pad.Detach();
    ASSERT_FALSE(plat::GamepadRead(&state));

    // The player's mapping swaps the sticks' axes, so that a reading proves it was used.
    const std::string folder = "linux-gamepad-mappings";
    ASSERT_TRUE(CreateFolders(folder.c_str()));
    const std::string db = std::string("# the player's own pad\n") + guid +
                           ",Trolvan Virtual Pad,leftx:a2,lefty:a3,rightx:a0,righty:a1,"
                           "lefttrigger:a4,righttrigger:a5,back:b4,start:b6,a:b0,"
                           "platform:Linux,\n";
    ASSERT_TRUE(WriteFileBytes(folder + "/" + kControllerMappingsFile,
                               std::vector<uint8_t>(db.begin(), db.end())));
    testing::internal::CaptureStderr();
    LoadControllerMappings(folder.c_str()); // replaces SDL's own for this pad: none counted
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    SDL_JoystickGUID id = SDL_JoystickGetGUIDFromString(guid);
    char* mapping = SDL_GameControllerMappingForGUID(id);
    ASSERT_NE(mapping, nullptr);
    EXPECT_NE(std::string(mapping).find("Trolvan Virtual Pad"), std::string::npos) << mapping;
    SDL_free(mapping);

    ASSERT_TRUE(pad.Attach());
    // SDL takes an axis's first reading as where it rests: triggers start released.
    pad.Axis(4, -32768);
    pad.Axis(5, -32768);
    ASSERT_TRUE(plat::GamepadRead(&state));
    EXPECT_EQ(state.rightTrigger, 0);
    pad.Axis(0, -32768);
    pad.Axis(2, 32767);
    pad.Axis(3, -16384);
    pad.Axis(4, -32768); // triggers run over the whole axis: the bottom is released
    pad.Axis(5, 32767);
    pad.Button(6, true);
    ASSERT_TRUE(plat::GamepadRead(&state));
    EXPECT_EQ(state.leftX, 32767);
    EXPECT_EQ(state.leftY, -16384);
    EXPECT_EQ(state.rightX, -32768);
    EXPECT_EQ(state.leftTrigger, 0);
    EXPECT_EQ(state.rightTrigger, 32767);
    EXPECT_EQ(state.buttons, plat::kPadButtonStart);

    pad.Button(6, false);
    pad.Button(4, true);
    pad.Axis(2, 0);
    const PadReading reading = ReadGamepad();
    EXPECT_TRUE(reading.connected);
    EXPECT_TRUE(reading.back);
    EXPECT_FALSE(reading.start);
    EXPECT_NEAR(reading.stickX, 0, 1e-4);
    EXPECT_FLOAT_EQ(reading.rightTrigger, 1);

    // Pulled out: nothing held, every read; plugged in again: found by itself.
    pad.Detach();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(plat::GamepadRead(&state));
        EXPECT_EQ(state.rightTrigger, 0);
        EXPECT_EQ(state.buttons, 0u);
    }
    ASSERT_TRUE(pad.Attach());
    pad.Axis(2, -32768);
    ASSERT_TRUE(plat::GamepadRead(&state));
    EXPECT_EQ(state.leftX, -32768);

    plat::GamepadClose();
    pad.Detach();
    EXPECT_FALSE(plat::GamepadRead(&state));
    plat::GamepadClose();
    std::remove((folder + "/" + kControllerMappingsFile).c_str());
}

#endif
