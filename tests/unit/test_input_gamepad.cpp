// The game pad in the game's terms, the player's mapping file, and the devices as today's game
// feeds them to the arbiter: the mouse seen through the inputs it writes, the joystick, the pad.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/media.h"
#include "input/gamepad.h"
#include "input/player_controls.h"
#include "platform/gamepad.h"
#include "test_file_support.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

const char kGoodLine[] = "030000007a7200006b01000001000000,Trolvan Test Pad,a:b0,b:b1,"
                         "leftx:a0,lefty:a1,righttrigger:a5,start:b7,platform:Linux,";

struct ScriptedPad {
    static inline bool plugged = false;
    static inline plat::GamepadState state;
    static bool Read(plat::GamepadState* out) {
        *out = plugged ? state : plat::GamepadState{};
        return plugged;
    }
    static constexpr GamepadDevice device = {Read};
};

struct ScriptedStick {
    static inline plat::JoystickReading position;
    static bool Describe(plat::JoystickLayout* layout) {
        *layout = {};
        layout->axes[plat::kJoystickX].high = 65535;
        layout->axes[plat::kJoystickY].high = 65535;
        return true;
    }
    static plat::JoystickRead Read(plat::JoystickReading* reading) {
        *reading = position;
        return plat::JoystickRead::Read;
    }
    static constexpr JoystickDevice device = {Describe, Read};
};

} // namespace

TEST(InputGamepad, ReadingsInTheGamesTerms) {
    plat::GamepadState state;
    state.leftX = -32768;
    state.leftY = 16384;
    state.leftTrigger = 32767;
    state.rightTrigger = 8192;
    state.buttons = plat::kPadButtonBack;
    const PadReading pad = PadReadingFromState(true, state);
    EXPECT_TRUE(pad.connected);
    EXPECT_FLOAT_EQ(pad.stickX, -1);
    EXPECT_NEAR(pad.stickY, 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(pad.leftTrigger, 1);
    EXPECT_NEAR(pad.rightTrigger, 0.25f, 1e-4);
    EXPECT_FALSE(pad.start);
    EXPECT_TRUE(pad.back);
    // A pad that is not there reads as nothing held, whatever the state says.
    const PadReading gone = PadReadingFromState(false, state);
    EXPECT_FALSE(gone.connected);
    EXPECT_EQ(gone.leftTrigger, 0);
    EXPECT_FALSE(gone.back);
}

TEST(InputGamepad, MappingFileLines) {
    struct Case {
        std::string text;
        size_t badLine;
    } cases[] = {
        {"", 0},
        {std::string("# Game controller mappings\r\n\r\n") + kGoodLine + "\r\n", 0},
        {std::string(kGoodLine) + "\n  \t\n# end", 0},
        {"xinput,XInput Controller,a:b0,b:b1,platform:Windows", 0},
        {"03000000de280000ff11000001000000,Pad,a:b0", 0}, // no comma at the end
        {std::string(kGoodLine) + "\nnot a mapping\n", 2},
        {"03000000de280000ff1100000100000,Short GUID,a:b0,", 1},
        {"03000000de280000ff110000010000000,Long GUID,a:b0,", 1},
        {"03000000de280000ff11000001000000,,a:b0,", 1},                 // no name
        {"03000000de280000ff11000001000000,Pad,", 1},                   // no controls
        {"03000000de280000ff11000001000000,Pad,a:b0,,b:b1", 1},         // an empty control
        {"03000000de280000ff11000001000000,Pad,a:b0,b", 1},             // not key:value
        {"03000000de280000ff11000001000000,Pad,:b0", 1},                //
        {"03000000de280000ff11000001000000,Pad,a:", 1},                 //
        {std::string("#\n#\n") + kGoodLine + "\x01\n", 3},              // a control byte
        {std::string(kGoodLine, 40) + std::string(1, '\0') + "x:y", 1}, // a NUL
        {"\x89PNG\r\n\x1a\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<uint8_t> bytes = Bytes(c.text);
        EXPECT_EQ(FirstBadMappingLine(bytes.data(), bytes.size()), c.badLine);
    }
    // Every prefix of a good file is read without stepping past its end.
    const std::vector<uint8_t> good = Bytes(std::string("# x\n") + kGoodLine + "\n" + kGoodLine);
    for (size_t n = 0; n <= good.size(); ++n) {
        FirstBadMappingLine(good.data(), n);
    }
}

TEST(InputGamepad, MappingFileIsSkippedWithOneLineWhenItIsNotOne) {
    const std::string folder = "input-gamepad-mappings";
    ASSERT_TRUE(CreateFolders(folder.c_str()));
    char path[kPathCapacity];
    ASSERT_TRUE(JoinPath(path, folder.c_str(), kControllerMappingsFile));
    std::remove(path);

    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadControllerMappings(folder.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no file is nothing to say";

    ASSERT_TRUE(WriteFileBytes(path, Bytes(std::string(kGoodLine) + "\n\x7f\x45LF\x02\x01\n")));
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadControllerMappings(folder.c_str()), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("gamecontrollerdb.txt line 2 is not a controller mapping"),
              std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    // A good file goes to the back end: on Linux SDL keeps its Linux line; XInput needs none.
    const std::string windowsLine =
        "030000005e040000130b000000000000,Other Pad,a:b0,platform:Windows,";
    ASSERT_TRUE(WriteFileBytes(path, Bytes(std::string(kGoodLine) + "\n" + windowsLine + "\n")));
    testing::internal::CaptureStderr();
#ifdef _WIN32
    EXPECT_EQ(LoadControllerMappings(folder.c_str()), 0);
#else
    EXPECT_EQ(LoadControllerMappings(folder.c_str()), 1);
#endif
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::remove(path);
}

// Today's game: the mouse writes the inputs between ticks, the joystick is read each tick.
TEST(InputGamepad, PlayerControlsFollowTheMouseTheJoystickTheKeysAndThePad) {
    PlayerControls controls;
    controls.joystickDevice = &ScriptedStick::device;
    ScriptedPad::plugged = false;
    Joystick joystick; // not enabled: the joystick option is off
    uint8_t keys[255] = {};
    float steer = 0.3f, throttle = 0.7f;
    auto tick = [&] { controls.Drive(keys, sizeof keys, joystick, 0, 0.03f, steer, throttle); };

    tick();
    EXPECT_FLOAT_EQ(steer, 0.3f);
    EXPECT_FLOAT_EQ(throttle, 0.7f);
    keys[39] = 1; // Right
    tick();
    EXPECT_NEAR(steer, 0.42f, 1e-5);
    EXPECT_FLOAT_EQ(throttle, 0);
    tick();
    EXPECT_NEAR(steer, 0.54f, 1e-5) << "the keys drive on";
    steer = -0.5f; // the mouse moved
    throttle = 1;
    tick();
    EXPECT_FLOAT_EQ(steer, -0.5f);
    EXPECT_FLOAT_EQ(throttle, 1);
    tick();
    EXPECT_FLOAT_EQ(steer, -0.5f) << "the held key does not take it back";

    // The pad, read each frame; its Start is a press, its Back holds the race at its start.
    ScriptedPad::plugged = true;
    ScriptedPad::state = {};
    ScriptedPad::state.leftX = 32767;
    ScriptedPad::state.rightTrigger = 32767;
    ScriptedPad::state.buttons = plat::kPadButtonStart | plat::kPadButtonBack;
    EXPECT_TRUE(controls.ReadPad(ScriptedPad::device));
    EXPECT_FALSE(controls.ReadPad(ScriptedPad::device));
    tick();
    EXPECT_FLOAT_EQ(steer, 1);
    EXPECT_FLOAT_EQ(throttle, 1);
    EXPECT_TRUE(controls.RestartHeld());
    ScriptedPad::plugged = false; // pulled out: the keys take over (Right still held)
    controls.ReadPad(ScriptedPad::device);
    tick();
    EXPECT_FLOAT_EQ(steer, 1);
    EXPECT_FLOAT_EQ(throttle, 0);
    EXPECT_FALSE(controls.RestartHeld());

    // With the joystick option on, the joystick writes the inputs each tick as it always has,
    // takes the van when it moves, and gives it up to a key.
    ASSERT_TRUE(joystick.Init(ScriptedStick::device));
    ScriptedStick::position.axes[plat::kJoystickX] = 65535;
    ScriptedStick::position.axes[plat::kJoystickY] = 0;
    tick();
    EXPECT_FLOAT_EQ(steer, 1) << "the first reading is where it rests";
    keys[39] = 0;
    tick();
    EXPECT_NEAR(steer, 0.88f, 1e-5) << "still the keys'";
    ScriptedStick::position.axes[plat::kJoystickX] = 49151; // moved: x 0.5
    tick();
    EXPECT_NEAR(steer, 0.25f, 1e-3);
    EXPECT_FLOAT_EQ(throttle, 1);
    keys['A'] = 1;
    tick();
    EXPECT_NEAR(steer, 0.25f - 0.12f, 1e-3);
    EXPECT_EQ(controls.arbiter.source, DriveSource::Keyboard);
}
