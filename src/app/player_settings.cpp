// The Controls and Sound settings in settings.txt: plain "key = value" lines, whole numbers
// in percent and words for the choices.
#include "app/player_settings.h"

#include <cstring>
#include <string>

#include "audio/sound.h"
#include "core/media.h"
#include "game/game.h"

namespace {

constexpr const char* kKeySteer = "steer_sensitivity";
constexpr const char* kKeyDeadzone = "stick_deadzone";
constexpr const char* kKeyEffects = "effects_volume";
constexpr const char* kKeyMusic = "music_volume";
constexpr const char* kKeySkill = "driver_skill";
constexpr const char* kKeyHud = "hud_size";
constexpr const char* kKeyRaceInformation = "race_information";

// A word's position in its list is the enum value it stands for, both in reading and in writing,
// so each list must keep the order of its enum.
constexpr const char* kSkillNames[] = {"easy", "normal", "hard"};
constexpr const char* kHudNames[] = {"normal", "twice", "fit"};
constexpr const char* kSwitchNames[] = {"off", "on"};

PlayerSettings current;

// The result points into settings.lines, so it is good only until lines are added or removed. Null
// means the key is absent.
const std::string* Find(const Settings& settings, const char* key) {
    const std::string* found = nullptr;
    for (const Settings::Line& line : settings.lines)
        if (line.key == key)
            found = &line.value; // the last of two equal keys counts, as the reader keeps it
    return found;
}

// Digits only, within the range; anything else keeps the default.
void ReadNumber(const Settings& settings, const char* key, const SettingRange& range, int& out) {
    // Four digits at most keep the sum at 9999 or below, so it cannot overflow. A sign or a space
    // is refused as well. A number outside the range is not pulled to its edge: 250 for the
    // steering leaves the default 100, while 73 is taken although it is off the step of 10.
    const std::string* text = Find(settings, key);
    if (!text || text->empty() || text->size() > 4)
        return;
    int value = 0;
    for (char c : *text) {
        if (c < '0' || c > '9')
            return;
        value = value * 10 + (c - '0');
    }
    if (value >= range.least && value <= range.most)
        out = value;
}

// The word must match exactly, capitals included, so "Hard" leaves the default. For a bool, index
// 0 becomes false and 1 becomes true.
template <typename Choice, size_t N>
void ReadChoice(const Settings& settings, const char* key, const char* const (&names)[N],
                Choice& out) {
    const std::string* text = Find(settings, key);
    if (!text)
        return;
    for (size_t i = 0; i < N; ++i)
        if (*text == names[i])
            out = static_cast<Choice>(i);
}

void Set(Settings& settings, const char* key, const std::string& value) {
    for (Settings::Line& line : settings.lines)
        if (line.key == key)
            line.value = value; // every copy, so that the last one read agrees
    if (!Find(settings, key))
        settings.lines.push_back(Settings::Line{key, value});
}

// A negative enum value cast to size_t becomes huge, so this one test catches both ends and the
// fallback word is written instead.
template <size_t N> const char* NameOf(const char* const (&names)[N], size_t i, size_t fallback) {
    return names[i < N ? i : fallback];
}

int Clamp(int value, const SettingRange& range) {
    return value < range.least ? range.least : (value > range.most ? range.most : value);
}

} // namespace

// Clamps before and after the move: a steering of 230 moved by -1 starts from 200 and gives 190,
// and 195 moved by +1 stops at 200.
int StepSetting(int value, int steps, const SettingRange& range) {
    return Clamp(Clamp(value, range) + steps * range.step, range);
}

// Starts from the struct's defaults, and the readers store only a usable value, so one bad line
// costs just its own setting.
PlayerSettings ReadPlayerSettings(const Settings& settings) {
    PlayerSettings p;
    ReadNumber(settings, kKeySteer, kSteerSensitivityRange, p.steerSensitivity);
    ReadNumber(settings, kKeyDeadzone, kStickDeadzoneRange, p.stickDeadzone);
    ReadNumber(settings, kKeyEffects, kVolumeRange, p.effectsVolume);
    ReadNumber(settings, kKeyMusic, kVolumeRange, p.musicVolume);
    ReadChoice(settings, kKeySkill, kSkillNames, p.skill);
    ReadChoice(settings, kKeyHud, kHudNames, p.hudSize);
    ReadChoice(settings, kKeyRaceInformation, kSwitchNames, p.raceInformation);
    return p;
}

// Numbers are clamped on the way out, so what is written passes ReadNumber's range test at the
// next start.
void WritePlayerSettings(const PlayerSettings& p, Settings& settings) {
    Set(settings, kKeySteer, std::to_string(Clamp(p.steerSensitivity, kSteerSensitivityRange)));
    Set(settings, kKeyDeadzone, std::to_string(Clamp(p.stickDeadzone, kStickDeadzoneRange)));
    Set(settings, kKeyEffects, std::to_string(Clamp(p.effectsVolume, kVolumeRange)));
    Set(settings, kKeyMusic, std::to_string(Clamp(p.musicVolume, kVolumeRange)));
    Set(settings, kKeySkill, NameOf(kSkillNames, static_cast<size_t>(p.skill), 1));
    Set(settings, kKeyHud, NameOf(kHudNames, static_cast<size_t>(p.hudSize), 0));
    Set(settings, kKeyRaceInformation, kSwitchNames[p.raceInformation ? 1 : 0]);
}

PlayerSettings& CurrentPlayerSettings() {
    return current;
}

// The defaults go in first, so nothing from before stays when no game folders are found.
void LoadPlayerSettings() {
    current = PlayerSettings{};
    GameFolders folders;
    if (!CurrentGameFolders(folders)) {
        return;
    }
    Settings settings;
    LoadSettingsFrom(folders.settings, settings);
    current = ReadPlayerSettings(settings);
}

// The folder is made now because the save that follows needs it. Failing to make it does not stop
// the call; ChangeSettingsFile reports what the save itself returns.
bool LoadSettingsToChange(GameFolders& folders, Settings& settings) {
    if (!CurrentGameFolders(folders) || !folders.settings[0]) {
        return false;
    }
    if (folders.installed) {
        CreateFolders(folders.settings);
    }
    LoadSettingsFrom(folders.settings, settings); // keeps what other versions wrote
    return true;
}

bool SavePlayerSettings() {
    return ChangeSettingsFile([](Settings& settings) { WritePlayerSettings(current, settings); });
}

// StartRace calls this once the game window exists and before game.Init. Percentages become
// factors here: 100 gives 1.0 and 20 gives 0.2.
void ApplyPlayerSettings(int windowWidth) {
    // Before the race's sound starts: its very first block is mixed at these volumes.
    SoundSetVolumes(current.effectsVolume, current.musicVolume);
    DrivingTunables& tunables = game.controls.arbiter.tunables;
    tunables.steerSensitivity = static_cast<float>(current.steerSensitivity) / 100.0f;
    tunables.stickDeadzone = static_cast<float>(current.stickDeadzone) / 100.0f;
    game.race.driverSkill = current.skill;
    // With the race information beside it, the two panels share the window's width.
    const bool information = current.raceInformation;
    const int drawnWidth = information ? 2 * kHudPanelWidth : kHudPanelWidth;
    game.hud.zoom = HudZoom(current.hudSize, drawnWidth, windowWidth);
    game.hudDrawnAtSize = current.hudSize == HudSize::FitWidth;
    game.info.zoom = game.hud.zoom;
    game.info.PlaceBeside(game.hud, windowWidth);
    // Both pointers are written either way, so switching the information off also clears what an
    // earlier call left here.
    game.views[0].info = information ? &game.info : nullptr;
    game.views[0].result = information ? &game.resultBoard : nullptr;
    game.resultBoard.zoom = game.hud.zoom;
}
