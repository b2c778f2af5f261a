// The page's Options and Controls and Sound: the same settings as the desktop dialogs, kept
// in the same files, read and changed one at a time by the page's HTML beside the launcher.
// Each setting is named by the control that shows it in the desktop dialog, so that the page
// labels it with that control's own text.
#include <cstdio>
#include <string>

#include <emscripten/emscripten.h>

#include "app/options.h"
#include "app/player_settings.h"
#include "app/shell.h"
#include "resources/resources.h"

namespace {

int& PlayerNumber(int control) {
    PlayerSettings& player = CurrentPlayerSettings();
    switch (control - kControlControlsLabel) {
    case 0:
        return player.steerSensitivity;
    case 1:
        return player.stickDeadzone;
    case 2:
        return player.effectsVolume;
    default:
        return player.musicVolume;
    }
}

const SettingRange& PlayerRange(int control) {
    switch (control - kControlControlsLabel) {
    case 0:
        return kSteerSensitivityRange;
    case 1:
        return kStickDeadzoneRange;
    default:
        return kVolumeRange;
    }
}

} // namespace

// The value of the setting shown by that control: 1 or 0 for a check box or a choice (the
// choice that control stands for is the one set), the number for a value. -1 for none.
extern "C" EMSCRIPTEN_KEEPALIVE int trolvan_setting(int control) {
    const Options& options = shell.options;
    const PlayerSettings& player = CurrentPlayerSettings();
    switch (control) {
    case kControlMusic:
        return options.backgroundMusic != 0;
    case kControlLights:
        return options.lights != 0;
    case kControlTextures:
        return options.highQualityTextures != 0;
    case kControl640:
        return options.width == 640;
    case kControl800:
        return options.width == 800;
    case kControl1024:
        return options.width == 1024;
    case kControlSkillEasy:
    case kControlSkillNormal:
    case kControlSkillHard:
        return static_cast<int>(player.skill) == control - kControlSkillEasy;
    case kControlHudAsDrawn:
    case kControlHudTwice:
    case kControlHudFit:
        return static_cast<int>(player.hudSize) == control - kControlHudAsDrawn;
    case kControlRaceInformation:
        return player.raceInformation;
    default:
        break;
    }
    if (control >= kControlControlsLabel && control < kControlControlsLabel + 4) {
        return PlayerNumber(control);
    }
    return -1;
}

// Sets it (a choice: value 1 chooses it) and keeps it in the player's files, as OK in the
// desktop dialog does; a number outside its range goes to the nearest end. False for no such
// setting or a file that could not be written.
extern "C" EMSCRIPTEN_KEEPALIVE int trolvan_set_setting(int control, int value) {
    Options& options = shell.options;
    PlayerSettings& player = CurrentPlayerSettings();
    bool option = true;
    switch (control) {
    case kControlMusic:
        options.backgroundMusic = value != 0;
        break;
    case kControlLights:
        options.lights = value != 0;
        break;
    case kControlTextures:
        options.highQualityTextures = value != 0;
        break;
    case kControl640:
    case kControl800:
    case kControl1024:
        if (value != 0) {
            options.width = control == kControl640 ? 640 : control == kControl800 ? 800 : 1024;
            // The page races in its canvas: never fullscreen.
            options.windowed = 1;
            ApplyDisplayOptions();
        }
        break;
    default:
        option = false;
        break;
    }
    if (option) {
        SaveOptions(options);
        return 1;
    }
    switch (control) {
    case kControlSkillEasy:
    case kControlSkillNormal:
    case kControlSkillHard:
        if (value != 0) {
            player.skill = static_cast<DriverSkill>(control - kControlSkillEasy);
        }
        break;
    case kControlHudAsDrawn:
    case kControlHudTwice:
    case kControlHudFit:
        if (value != 0) {
            player.hudSize = static_cast<HudSize>(control - kControlHudAsDrawn);
        }
        break;
    case kControlRaceInformation:
        player.raceInformation = value != 0;
        break;
    default:
        if (control < kControlControlsLabel || control >= kControlControlsLabel + 4) {
            return 0;
        }
        PlayerNumber(control) = StepSetting(value, 0, PlayerRange(control));
        break;
    }
    return SavePlayerSettings() ? 1 : 0;
}

// The text of a control of a dialog of the game's tables ("" for none), for the page's labels.
extern "C" EMSCRIPTEN_KEEPALIVE const char* trolvan_control_text(int dialog, int control) {
    const DialogResource* resource = FindDialog(dialog);
    for (int i = 0; resource != nullptr && i < resource->controlCount; ++i) {
        if (resource->controls[i].id == control && resource->controls[i].text != nullptr) {
            return resource->controls[i].text;
        }
    }
    return "";
}

// The page's form, one line a setting: "DIALOG CONTROL check", "DIALOG CONTROL choice GROUP"
// (the choices of a group exclude each other; GROUP labels them) or "DIALOG CONTROL number
// LEAST MOST STEP".
extern "C" EMSCRIPTEN_KEEPALIVE const char* trolvan_settings_layout() {
    static std::string layout;
    if (!layout.empty()) {
        return layout.c_str();
    }
    char line[96];
    auto add = [&](int dialog, int control, const char* kind, int a, int b, int c) {
        std::snprintf(line, sizeof line, "%d %d %s %d %d %d\n", dialog, control, kind, a, b, c);
        layout += line;
    };
    for (int control : {kControl640, kControl800, kControl1024}) {
        add(kDialogOptions, control, "choice", kControlSizeGroup, 0, 0);
    }
    for (int control : {kControlMusic, kControlLights, kControlTextures}) {
        add(kDialogOptions, control, "check", 0, 0, 0);
    }
    for (int row = 0; row < 4; ++row) {
        const SettingRange& range = PlayerRange(kControlControlsLabel + row);
        add(kDialogControls, kControlControlsLabel + row, "number", range.least, range.most,
            range.step);
    }
    for (int control : {kControlSkillEasy, kControlSkillNormal, kControlSkillHard}) {
        add(kDialogControls, control, "choice", kControlSkillGroup, 0, 0);
    }
    for (int control : {kControlHudAsDrawn, kControlHudTwice, kControlHudFit}) {
        add(kDialogControls, control, "choice", kControlHudGroup, 0, 0);
    }
    add(kDialogControls, kControlRaceInformation, "check", 0, 0, 0);
    return layout.c_str();
}
