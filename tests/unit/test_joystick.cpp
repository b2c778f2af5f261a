// The joystick against a scripted device: capability checks, the normalisation, unplugging.
#include <gtest/gtest.h>

#include "input/joystick.h"

namespace {

// Runs the joystick code against a fake device whose answers are set by the test. A test writes
// the script into the static members, passes the device to Init or Poll, then checks the stick's
// fields and the count of reads. Describe and Read take nothing but an output pointer, so the
// script has to be static and is shared by every test here. The fixture therefore resets it before
// each test. Init has to succeed before Poll will read, and the raw positions become -1 to 1 in
// Poll, not in Init.
struct ScriptedStick {
    static inline bool present = true;
    static inline plat::JoystickLayout layout;
    static inline plat::JoystickRead readResult = plat::JoystickRead::Read;
    static inline plat::JoystickReading position;
    static inline int reads = 0;

    static bool Describe(plat::JoystickLayout* out) {
        if (present) {
            *out = layout;
        }
        return present;
    }
    static plat::JoystickRead Read(plat::JoystickReading* out) {
        // Counted before the result is looked at, so unplugged and failed reads count too.
        ++reads;
        // On any other result the output stays untouched, so a value converted after a failed read
        // can only come from what the stick already held.
        if (readResult == plat::JoystickRead::Read) {
            *out = position;
        }
        return readResult;
    }
    static constexpr JoystickDevice device = {Describe, Read};
};

class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedStick::present = true;
        ScriptedStick::readResult = plat::JoystickRead::Read;
        // Clears ranges left by an earlier test. Only X and Y get one back below, so a test that
        // wants R or U must set it itself.
        ScriptedStick::layout = {};
        ScriptedStick::layout.axes[plat::kJoystickX].high = 65535;
        ScriptedStick::layout.axes[plat::kJoystickY].high = 65535;
        ScriptedStick::position = {};
        ScriptedStick::reads = 0;
    }
    const JoystickDevice& device = ScriptedStick::device;
};

TEST(JoystickAxis, Normalisation) {
    struct Case {
        uint32_t position, min, max;
        float expected;
    };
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
        // For 0 to 65535 the centre is 32767.5, so 32767 gives -0.5 / 32767.5, about -0.000015.
        // The tolerance is tight enough to tell that from 0.
        EXPECT_NEAR(Joystick::NormaliseAxis(c.position, c.min, c.max), c.expected, 1e-7);
    }
}

TEST_F(JoystickTest, InitChecksTheDevicesRanges) {
    struct Case {
        const char* name;
        bool present;
        uint32_t xHigh, yHigh;
        plat::JoystickRead read;
        bool usable;
    };
    const Case cases[] = {
        {"working", true, 65535, 65535, plat::JoystickRead::Read, true},
        {"none", false, 65535, 65535, plat::JoystickRead::Read, false},
        {"empty X", true, 0, 65535, plat::JoystickRead::Read, false},
        {"empty Y", true, 65535, 0, plat::JoystickRead::Read, false},
        {"unplugged", true, 65535, 65535, plat::JoystickRead::Unplugged, false},
        {"a failed read still counts", true, 65535, 65535, plat::JoystickRead::Failed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedStick::present = c.present;
        ScriptedStick::layout.axes[plat::kJoystickX].high = c.xHigh;
        ScriptedStick::layout.axes[plat::kJoystickY].high = c.yHigh;
        ScriptedStick::readResult = c.read;
        Joystick stick;
        // Set beforehand so that the unusable rows show Init switching it off.
        stick.enabled = 1;
        EXPECT_EQ(stick.Init(device), c.usable);
        EXPECT_EQ(stick.enabled, c.usable);
    }
    // Init reads once but does not convert.
    Joystick stick;
    // The last row left the script on Failed; its ranges are already the full ones.
    ScriptedStick::readResult = plat::JoystickRead::Read;
    ScriptedStick::position.axes[plat::kJoystickX] = 65535;
    ScriptedStick::reads = 0;
    ASSERT_TRUE(stick.Init(device));
    EXPECT_EQ(ScriptedStick::reads, 1);
    EXPECT_EQ(stick.lastPollOk, 1);
    // The scripted 65535 would have become 1 if Init converted it.
    EXPECT_EQ(stick.x, 0);
}

TEST_F(JoystickTest, PollNormalisesEveryAxisItHas) {
    ScriptedStick::layout.axes[plat::kJoystickR].high = 200;
    // A range that does not start at 0: the reading of 10 must give -1, which needs the minimum
    // subtracted first.
    ScriptedStick::layout.axes[plat::kJoystickU] = {10, 30};
    ScriptedStick::position.axes[plat::kJoystickX] = 0;
    ScriptedStick::position.axes[plat::kJoystickY] = 49151; // three quarters
    ScriptedStick::position.axes[plat::kJoystickR] = 150;
    ScriptedStick::position.axes[plat::kJoystickU] = 10;
    ScriptedStick::position.buttons = 0x5;
    Joystick stick;
    ASSERT_TRUE(stick.Init(device));
    EXPECT_TRUE(stick.hasExtraAxes);
    ASSERT_TRUE(stick.Poll(device));
    EXPECT_FLOAT_EQ(stick.x, -1);
    // 49151 is a quarter step short of three quarters, so the result is about 0.49999 and needs
    // the wider tolerance.
    EXPECT_NEAR(stick.y, 0.5, 1e-4);
    EXPECT_FLOAT_EQ(stick.r, 0.5f);
    EXPECT_FLOAT_EQ(stick.u, -1);
    EXPECT_EQ(stick.buttons, 0x5u);
    EXPECT_EQ(stick.lastPollOk, 1);
}

TEST_F(JoystickTest, WithoutRAndUOnlyXAndYMove) {
    ScriptedStick::layout.axes[plat::kJoystickR].high = 200; // R alone is not enough
    ScriptedStick::position.axes[plat::kJoystickX] = 65535;
    ScriptedStick::position.axes[plat::kJoystickR] = 200;
    ScriptedStick::position.axes[plat::kJoystickU] = 7;
    Joystick stick;
    // Values other than 0, so that clearing them is visible.
    stick.r = 0.3f;
    stick.u = 0.7f;
    ASSERT_TRUE(stick.Init(device));
    EXPECT_FALSE(stick.hasExtraAxes);
    EXPECT_EQ(stick.r, 0); // cleared by Init
    ASSERT_TRUE(stick.Poll(device));
    EXPECT_FLOAT_EQ(stick.x, 1);
    EXPECT_FLOAT_EQ(stick.y, -1);
    // R stands at the top of its range and would read 1 if it were converted.
    EXPECT_EQ(stick.r, 0);
    EXPECT_EQ(stick.u, 0);
}

TEST_F(JoystickTest, NeverInitialisedNeverReads) {
    Joystick stick; // the option is off: Init never ran
    EXPECT_FALSE(stick.Poll(device));
    EXPECT_FALSE(stick.Poll());
    EXPECT_EQ(stick.lastPollOk, 0);
    EXPECT_EQ(ScriptedStick::reads, 0);
}

TEST_F(JoystickTest, UnpluggedReadsFailUntilItIsBack) {
    Joystick stick;
    ScriptedStick::position.axes[plat::kJoystickX] = 65535;
    ASSERT_TRUE(stick.Init(device));
    ASSERT_TRUE(stick.Poll(device));
    ASSERT_FLOAT_EQ(stick.x, 1);

    ScriptedStick::readResult = plat::JoystickRead::Unplugged;
    // The stick moves while it is away. Were this 0 converted, x would drop to -1, which must not
    // happen until reads succeed again.
    ScriptedStick::position.axes[plat::kJoystickX] = 0;
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_FALSE(stick.Poll(device));
        EXPECT_EQ(stick.lastPollOk, 0);
        // Staying enabled is what lets a later Poll pick the device up without another Init.
        EXPECT_EQ(stick.enabled, 1);
        EXPECT_FLOAT_EQ(stick.x, 1); // the axes keep the last reading
    }
    // A failed read is no unplug: the previous reading is converted again.
    ScriptedStick::readResult = plat::JoystickRead::Failed;
    EXPECT_TRUE(stick.Poll(device));
    EXPECT_FLOAT_EQ(stick.x, 1);

    ScriptedStick::readResult = plat::JoystickRead::Read; // plugged in again
    EXPECT_TRUE(stick.Poll(device));
    EXPECT_FLOAT_EQ(stick.x, -1);
    EXPECT_EQ(stick.lastPollOk, 1);
}

} // namespace
