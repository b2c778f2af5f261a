// The Controls and Sound keys of settings.txt: read, defaulted when bad, written back with
// every other line kept; the dialog's steps; the HUD's zoom.
#include <gtest/gtest.h>

#include <string>

#include "app/player_settings.h"
#include "core/settings.h"

namespace {

// Each call fills a fresh Settings, so nothing carries over from one case to the next.
Settings Decode(const std::string& text) {
    Settings s;
    DecodeSettings(reinterpret_cast<const uint8_t*>(text.data()), text.size(), s);
    return s;
}

PlayerSettings Read(const std::string& text) {
    return ReadPlayerSettings(Decode(text));
}

} // namespace

TEST(PlayerSettings, ReadsEveryKeyAndDefaultsWhatItCannotUse) {
    // The defaults are pinned first because the bad-value cases further down expect these same
    // numbers back.
    const PlayerSettings defaults;
    EXPECT_EQ(defaults.steerSensitivity, 100);
    EXPECT_EQ(defaults.stickDeadzone, 20);
    EXPECT_EQ(defaults.effectsVolume, 100);
    EXPECT_EQ(defaults.musicVolume, 100);
    EXPECT_EQ(defaults.skill, DriverSkill::Normal);
    EXPECT_EQ(defaults.hudSize, HudSize::AsDrawn);
    EXPECT_TRUE(defaults.raceInformation);

    // Every value here differs from its default, so a key that was skipped would show. The lines
    // also mix "key = value" with "key=value", and one ends in a carriage return and newline, none
    // of which may end up in the value.
    const PlayerSettings all =
        Read("steer_sensitivity = 150\nstick_deadzone=35\n"
             "effects_volume = 0\r\nmusic_volume = 40\n"
             "driver_skill = hard\nhud_size = fit\nrace_information = off\n");
    EXPECT_EQ(all.steerSensitivity, 150);
    EXPECT_EQ(all.stickDeadzone, 35);
    EXPECT_EQ(all.effectsVolume, 0);
    EXPECT_EQ(all.musicVolume, 40);
    EXPECT_EQ(all.skill, DriverSkill::Hard);
    EXPECT_EQ(all.hudSize, HudSize::FitWidth);
    EXPECT_FALSE(all.raceInformation);

    // Each bad value alone: its default, and the good lines beside it still count.
    struct Case {
        // One settings line whose value must be refused. The numbers include near misses just
        // outside a range (49 and 201 for a steering range of 50 to 200), other notations such as
        // 1e2 and 0x10, and one too large for 32 bits. The words show that case matters (Hard,
        // OFF) and that a mere beginning (of) is not enough.
        const char* line;
    } bad[] = {
        {"steer_sensitivity = 49"},  {"steer_sensitivity = 201"}, {"steer_sensitivity = -100"},
        {"steer_sensitivity = 1e2"}, {"stick_deadzone = 51"},     {"stick_deadzone = "},
        {"effects_volume = 101"},    {"effects_volume = 0x10"},   {"music_volume = 99999999999"},
        {"music_volume = 5 0"},      {"driver_skill = Hard"},     {"driver_skill = 2"},
        {"hud_size = huge"},         {"hud_size = \xC3\x28"},     {"race_information = 0"},
        {"race_information = OFF"},  {"race_information = of"},
    };
    for (const Case& c : bad) {
        // The bad line comes first and good lines for three keys follow. When the bad line is
        // itself one of those keys, as with music_volume = 101-style values, the later good one
        // must win; otherwise the good ones must be untouched by it.
        const PlayerSettings p = Read(std::string(c.line) + "\nhud_size = twice\nmusic_volume=30" +
                                      "\ndriver_skill=easy\n");
        SCOPED_TRACE(c.line);
        // Here nothing follows the bad line, so every setting, its own included, must stand at its
        // default.
        const PlayerSettings alone = Read(c.line);
        EXPECT_EQ(alone.steerSensitivity, 100);
        EXPECT_EQ(alone.stickDeadzone, 20);
        EXPECT_EQ(alone.effectsVolume, 100);
        EXPECT_EQ(alone.musicVolume, 100);
        EXPECT_EQ(alone.skill, DriverSkill::Normal);
        EXPECT_EQ(alone.hudSize, HudSize::AsDrawn);
        EXPECT_TRUE(alone.raceInformation);
        EXPECT_EQ(p.steerSensitivity, 100);
        EXPECT_EQ(p.stickDeadzone, 20);
        EXPECT_EQ(p.effectsVolume, 100);
        EXPECT_EQ(p.musicVolume, 30) << "a later good line of the same key counts";
        EXPECT_EQ(p.skill, DriverSkill::Easy);
        EXPECT_EQ(p.hudSize, HudSize::Twice);
    }
}

TEST(PlayerSettings, SavingKeepsEveryOtherLineAndReplacesBadValues) {
    Settings s = Decode("# mine\nvillage = Riverside\nfuture_key = keep me\n"
                        "effects_volume = loud\nhud_size = twice\n");
    PlayerSettings p = ReadPlayerSettings(s);
    // The default now sits in p, so the write below puts 100 where "loud" stood, though the test
    // never sets this field itself.
    EXPECT_EQ(p.effectsVolume, 100) << "the bad value gives the default";
    p.musicVolume = 20;
    p.skill = DriverSkill::Easy;
    p.raceInformation = false;
    WritePlayerSettings(p, s);
    const std::string text = EncodeSettings(s);
    EXPECT_NE(text.find("village = Riverside\n"), std::string::npos) << text;
    EXPECT_NE(text.find("future_key = keep me\n"), std::string::npos) << text;
    EXPECT_NE(text.find("effects_volume = 100\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("loud"), std::string::npos) << text;
    // In the order the file had them, the new ones after.
    EXPECT_LT(text.find("effects_volume"), text.find("hud_size = twice"));
    // The input had no music_volume line, so the write has to add one, and it lands after the
    // lines already there.
    EXPECT_LT(text.find("hud_size"), text.find("music_volume = 20"));
    EXPECT_NE(text.find("driver_skill = easy\n"), std::string::npos) << text;

    // The written text goes through the decoder again, which shows that the saved form is one the
    // reader accepts.
    const Settings again = Decode(text);
    const PlayerSettings back = ReadPlayerSettings(again);
    EXPECT_EQ(back.musicVolume, 20);
    EXPECT_EQ(back.skill, DriverSkill::Easy);
    EXPECT_EQ(back.hudSize, HudSize::Twice);
    EXPECT_NE(text.find("race_information = off\n"), std::string::npos) << text;
    EXPECT_FALSE(back.raceInformation);
    EXPECT_EQ(again.village, "Riverside");
    EXPECT_EQ(EncodeSettings(again), text) << "a second save changes nothing";
}

TEST(PlayerSettings, ValuesOutOfRangeAreNeverWritten) {
    PlayerSettings p;
    p.steerSensitivity = 900;
    p.stickDeadzone = -3;
    p.skill = static_cast<DriverSkill>(7);
    p.hudSize = static_cast<HudSize>(9);
    Settings s;
    WritePlayerSettings(p, s);
    const PlayerSettings back = ReadPlayerSettings(Decode(EncodeSettings(s)));
    // The nearest limit comes back, not the default. Had 900 been written as it was, reading would
    // have refused it and given 100, so this 200 shows the value was clamped on writing; the 0
    // below, in place of 20, shows the same for -3.
    EXPECT_EQ(back.steerSensitivity, 200);
    EXPECT_EQ(back.stickDeadzone, 0);
    // An unknown choice has no nearest neighbour, so it falls back to the default.
    EXPECT_EQ(back.skill, DriverSkill::Normal);
    EXPECT_EQ(back.hudSize, HudSize::AsDrawn);
}

TEST(PlayerSettings, StepsStayWithinTheRange) {
    struct Case {
        int value, steps;
        SettingRange range;
        int expected;
    } cases[] = {
        {100, 1, kVolumeRange, 100},
        {100, -1, kVolumeRange, 90},
        {0, -1, kVolumeRange, 0},
        {5, 1, kVolumeRange, 15},
        {200, 1, kSteerSensitivityRange, 200},
        {50, -1, kSteerSensitivityRange, 50},
        {100, 1, kSteerSensitivityRange, 110},
        {20, -1, kStickDeadzoneRange, 15},
        {400, -1, kStickDeadzoneRange, 45},
    };
    // The range carries its own step: 10 for volume and steering, 5 for the dead zone. A step adds
    // to the value without rounding it, so 5 goes to 15. A value already outside is brought in
    // before the step: 400 becomes 50, then 45; stepping first would give 395 and end at 50.
    for (const Case& c : cases) {
        EXPECT_EQ(StepSetting(c.value, c.steps, c.range), c.expected) << c.value << " " << c.steps;
    }
}

TEST(HudScale, ZoomOfEachSize) {
    struct Case {
        HudSize size;
        int windowWidth;
        float zoom;
    } cases[] = {
        {HudSize::AsDrawn, 1024, 1.0f}, {HudSize::Twice, 640, 2.0f},
        {HudSize::Twice, 1024, 2.0f},   {HudSize::FitWidth, 640, 4.0f},
        {HudSize::FitWidth, 800, 5.0f}, {HudSize::FitWidth, 1024, 6.4f},
        {HudSize::FitWidth, 100, 1.0f}, {static_cast<HudSize>(5), 1024, 1.0f},
    };
    // Fitting divides the window's width by the panel's and keeps the fraction: 640 gives 4, so
    // the panel is 160 wide, and 1024 gives 6.4. A window of 100 would give 0.625 and is held at
    // 1, so the panel never shrinks. Twice ignores the width, and an unknown size counts as drawn
    // size.
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(HudZoom(c.size, kHudPanelWidth, c.windowWidth), c.zoom)
            << static_cast<int>(c.size) << " at " << c.windowWidth;
    }
}
