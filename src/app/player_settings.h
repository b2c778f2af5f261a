// The settings of File > Controls and Sound: the steering, the volumes, the computer drivers'
// skill and the HUD's size, kept in settings.txt beside the lines other versions wrote.
#pragma once

#include <cstdint>

#include "core/media.h"
#include "core/settings.h"
#include "hud/hud_canvas.h"
#include "race/race.h"

struct PlayerSettings {
    int steerSensitivity = 100; // percent of the stick's response
    int stickDeadzone = 20;     // percent of a stick's travel
    int effectsVolume = 100;    // percent
    int musicVolume = 100;      // percent
    DriverSkill skill = DriverSkill::Normal;
    HudSize hudSize = HudSize::AsDrawn;
    bool raceInformation = true; // the place, the lap times and the gap beside the panel
};

// Each value's range and the step the dialog's buttons move it by.
struct SettingRange {
    int least, most, step;
};
constexpr SettingRange kSteerSensitivityRange = {50, 200, 10};
constexpr SettingRange kStickDeadzoneRange = {0, 50, 5};
constexpr SettingRange kVolumeRange = {0, 100, 10};

// A value moved by steps (+1 or -1) within its range.
int StepSetting(int value, int steps, const SettingRange& range);

// Reads the keys from what the settings file held; a missing key, or a value that is not one
// the game can use, gives its default.
PlayerSettings ReadPlayerSettings(const Settings& settings);
// Writes the values into the file's lines, each key where it stood (new keys at the end).
void WritePlayerSettings(const PlayerSettings& player, Settings& settings);

// This run's settings, read from the player's folder once at start-up.
PlayerSettings& CurrentPlayerSettings();
void LoadPlayerSettings();
// Into the settings file, keeping every other line; false when it could not be written.
bool SavePlayerSettings();
// The player's settings file as it stands, to be changed and saved back: false when this
// game has nowhere to keep settings.
bool LoadSettingsToChange(GameFolders& folders, Settings& settings);
// Lets change alter the settings file's lines and writes it back, keeping what other versions
// wrote; false when it could not be written.
template <class Change> bool ChangeSettingsFile(Change&& change) {
    GameFolders folders;
    Settings settings;
    if (!LoadSettingsToChange(folders, settings)) {
        return false;
    }
    change(settings);
    return SaveSettingsTo(folders.settings, settings) == SettingsSaveResult::Saved;
}
// What the next race runs with: the mixer's volumes, the sticks, the drivers and the HUD.
void ApplyPlayerSettings(int windowWidth);
