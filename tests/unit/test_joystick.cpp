// The joystick against a scripted device: capability checks, the normalisation, unplugging.
#include <gtest/gtest.h>

#include "input/joystick.h"

namespace {

// Runs Joystick against a fake driver whose answers are static fields, because the two device
// functions receive no context pointer through which a test could hand them its own state. A test
// scripts the ranges and result codes, calls Init to accept or refuse the stick, then scripts
// positions and calls Poll, which turns them into axis values on the stick. The fields are shared
// by the whole program, so the fixture resets the results, caps and position before each test. The
// recorded ids and seenByRead are not reset there.
struct ScriptedStick {
    static inline uint32_t capsResult = 0;
    static inline plat::JoystickCaps caps;
    static inline uint32_t positionResult = 0;
    static inline plat::JoystickInfo position;
    // No test uses 99 as a joystick id, so a field still holding 99 means the function was not
    // called.
    static inline uint32_t capsId = 99, positionId = 99;
    static inline plat::JoystickInfo seenByRead; // what the reader handed in

    static uint32_t GetCaps(uint32_t id, plat::JoystickCaps* out) {
        capsId = id;
        if (capsResult == 0) {
            *out = caps;
        }
        return capsResult;
    }
    static uint32_t GetPosition(uint32_t id, plat::JoystickInfo* out) {
        positionId = id;
        // Copied before any field is written, so it shows the size and flags as the caller filled
        // them in.
        seenByRead = *out;
        // A failing read leaves the caller's structure untouched, so whatever position it held
        // before stays there.
        if (positionResult == 0) {
            out->xPos = position.xPos;
            out->yPos = position.yPos;
            out->rPos = position.rPos;
            out->uPos = position.uPos;
            out->buttons = position.buttons;
            out->pov = position.pov;
        }
        return positionResult;
    }
    static constexpr JoystickDevice device = {GetCaps, GetPosition};
};

class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedStick::capsResult = 0;
        ScriptedStick::positionResult = 0;
        // Clearing first leaves R and U with empty ranges; a test that wants those axes must give
        // them ranges before Init.
        ScriptedStick::caps = {};
        ScriptedStick::caps.xMax = 65535;
        ScriptedStick::caps.yMax = 65535;
        ScriptedStick::position = {};
    }
    const JoystickDevice& device = ScriptedStick::device;
};

TEST(JoystickAxis, Normalisation) {
    struct Case {
        uint32_t position, min, max;
        float expected;
    };
    // The expected value is 2 * (position - min) / (max - min) - 1: for 2500 in 1000..3000 that is
    // 2 * 0.75 - 1 = 0.5. The last row lies above the signed 32-bit maximum, so going through int
    // would break it.
    const Case cases[] = {
        {0, 0, 65535, -1},
        {65535, 0, 65535, 1},
        {32767, 0, 65535, -1.0f / 65535}, // no dead zone: just off centre
        {75, 0, 100, 0.5f},               // half way from the centre to the maximum
        {1000, 1000, 3000, -1},
        {2500, 1000, 3000, 0.5f},
        {4000000000u, 0, 4000000000u, 1}, // large unsigned ranges
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // The tolerance must stay well below 1/65535, about 0.000015, or the row just off centre
        // would also pass with 0.
        EXPECT_NEAR(Joystick::NormaliseAxis(c.position, c.min, c.max), c.expected, 1e-7);
    }
}

TEST_F(JoystickTest, InitChecksTheFirstDevicesRanges) {
    struct Case {
        const char* name;
        uint32_t capsResult;
        uint32_t xMax, yMax;
        uint32_t positionResult;
        bool usable;
    };
    const Case cases[] = {
        {"working", 0, 65535, 65535, 0, true},
        {"no driver", 165, 65535, 65535, 0, false},
        {"empty X", 0, 0, 65535, 0, false},
        {"empty Y", 0, 65535, 0, 0, false},
        {"unplugged", 0, 65535, 65535, plat::kJoyErrUnplugged, false},
        {"another read error still counts", 0, 65535, 65535, 165, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedStick::capsResult = c.capsResult;
        ScriptedStick::caps.xMax = c.xMax;
        ScriptedStick::caps.yMax = c.yMax;
        ScriptedStick::positionResult = c.positionResult;
        Joystick stick;
        // Set beforehand so that the refused cases prove Init clears it.
        stick.enabled = 1;
        EXPECT_EQ(stick.Init(2, device), c.usable);
        EXPECT_EQ(stick.enabled, c.usable);
        EXPECT_EQ(stick.id, 2u);
        EXPECT_EQ(ScriptedStick::capsId, 0u); // the ranges always come from joystick 0
    }
    // The read Init makes: for its own id, the full structure, everything asked for.
    Joystick stick;
    ScriptedStick::positionId = 99;
    ASSERT_TRUE(stick.Init(3, device));
    EXPECT_EQ(ScriptedStick::positionId, 3u);
    EXPECT_EQ(ScriptedStick::seenByRead.size, 52u);
    EXPECT_EQ(ScriptedStick::seenByRead.flags, plat::kJoyReturnAll);
    EXPECT_EQ(stick.lastPollOk, 1);
    // The scripted xPos of 0 would convert to -1, so 0 shows that the axis is untouched.
    EXPECT_EQ(stick.x, 0); // Init reads but does not convert
}

TEST_F(JoystickTest, PollNormalisesEveryAxisItHas) {
    ScriptedStick::caps.rMax = 200;
    ScriptedStick::caps.uMin = 10;
    ScriptedStick::caps.uMax = 30;
    ScriptedStick::position.xPos = 0;
    ScriptedStick::position.yPos = 49151; // three quarters
    ScriptedStick::position.rPos = 150;
    ScriptedStick::position.uPos = 10;
    ScriptedStick::position.buttons = 0x5;
    ScriptedStick::position.pov = 9000;
    Joystick stick;
    ASSERT_TRUE(stick.Init(0, device));
    // Needs a range for both R and U; the next test gives only R one and gets false.
    EXPECT_TRUE(stick.hasExtraAxes);
    ASSERT_TRUE(stick.Poll(device));
    EXPECT_FLOAT_EQ(stick.x, -1);
    EXPECT_NEAR(stick.y, 0.5, 1e-4);
    // 150 in 0..200 is three quarters of the range, so 0.5; U sits at its own minimum of 10 and
    // gives -1.
    EXPECT_FLOAT_EQ(stick.r, 0.5f);
    EXPECT_FLOAT_EQ(stick.u, -1);
    EXPECT_EQ(stick.buttons, 0x5u);
    EXPECT_EQ(stick.pov, 9000u);
    EXPECT_EQ(stick.lastPollOk, 1);
}

TEST_F(JoystickTest, WithoutRAndUOnlyXAndYMove) {
    ScriptedStick::caps.rMax = 200; // R alone is not enough
    ScriptedStick::position.xPos = 65535;
    ScriptedStick::position.rPos = 200;
    ScriptedStick::position.uPos = 7;
    Joystick stick;
    // Values other than zero, so that the zeros checked below must come from Init.
    stick.r = 0.3f;
    stick.u = 0.7f;
    ASSERT_TRUE(stick.Init(0, device));
    EXPECT_FALSE(stick.hasExtraAxes);
    EXPECT_EQ(stick.r, 0); // cleared by Init
    ASSERT_TRUE(stick.Poll(device));
    EXPECT_FLOAT_EQ(stick.x, 1);
    EXPECT_FLOAT_EQ(stick.y, -1);
    // Had R been converted, its scripted 200 would give 1 here.
    EXPECT_EQ(stick.r, 0);
    EXPECT_EQ(stick.u, 0);
}

TEST_F(JoystickTest, NeverInitialisedNeverReads) {
    Joystick stick; // the option is off: Init never ran
    ScriptedStick::positionId = 99;
    EXPECT_FALSE(stick.Poll(device));
    EXPECT_FALSE(stick.Poll());
    EXPECT_EQ(stick.lastPollOk, 0);
    // Poll gave up before asking the scripted device.
    EXPECT_EQ(ScriptedStick::positionId, 99u);
}

TEST_F(JoystickTest, UnpluggedReadsFailUntilItIsBack) {
    Joystick stick;
    ScriptedStick::position.xPos = 65535;
    ASSERT_TRUE(stick.Init(0, device));
    ASSERT_TRUE(stick.Poll(device));
    ASSERT_FLOAT_EQ(stick.x, 1);

    ScriptedStick::positionResult = plat::kJoyErrUnplugged;
    // Differs from the last good reading, so a position leaking through a failed poll would show
    // as -1.
    ScriptedStick::position.xPos = 0;
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_FALSE(stick.Poll(device));
        EXPECT_EQ(stick.lastPollOk, 0);
        // Staying enabled is what lets later polls pick the stick up again without another Init.
        EXPECT_EQ(stick.enabled, 1);
        EXPECT_FLOAT_EQ(stick.x, 1); // the axes keep the last reading
    }
    // Another error is no unplug: the previous reading is converted again.
    ScriptedStick::positionResult = 6;
    // The reader writes nothing on code 6, so the 65535 kept from the last good read gives 1
    // again, not the scripted 0.
    EXPECT_TRUE(stick.Poll(device));
    EXPECT_FLOAT_EQ(stick.x, 1);

    ScriptedStick::positionResult = 0; // plugged in again
    EXPECT_TRUE(stick.Poll(device));
    EXPECT_FLOAT_EQ(stick.x, -1);
    EXPECT_EQ(stick.lastPollOk, 1);
}

} // namespace
