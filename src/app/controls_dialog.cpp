// File > Controls and Sound...: the steering, the volumes, the drivers' skill and the HUD's
// size. The values change in the dialog; OK keeps them for the next race and in the settings
// file, Cancel forgets them.
#include <cstdio>
#include <initializer_list>

#include "app/player_settings.h"
#include "app/shell.h"
#include "resources/resources.h"

namespace {

// The working copy: Init fills it from the current settings, each control changes only this, and
// OK alone copies it back. Cancel therefore has nothing to undo.
PlayerSettings pending;

// Hands out a reference, so that the Less and More branches can write the stepped value through
// it. Row 3 has no case of its own and falls to the default; a further row would change the music
// volume too until it got one.
int& ValueOf(int row) {
    switch (row) {
    case 0:
        return pending.steerSensitivity;
    case 1:
        return pending.stickDeadzone;
    case 2:
        return pending.effectsVolume;
    default:
        return pending.musicVolume;
    }
}

// The row order must be that of ValueOf; rows 2 and 3, both volumes, share one range.
const SettingRange& RangeOf(int row) {
    return row == 0 ? kSteerSensitivityRange : (row == 1 ? kStickDeadzoneRange : kVolumeRange);
}

// The text and both buttons of a row are found by adding the row to a first id, so each of the
// three id runs must be consecutive and in row order.
void ShowValues(plat::Dialog* dialog) {
    for (int row = 0; row < kControlsValueRows; ++row) {
        const int value = ValueOf(row);
        const SettingRange& range = RangeOf(row);
        char text[16];
        std::snprintf(text, sizeof(text), "%d %%", value);
        plat::SetDialogItemText(dialog, kControlControlsValue + row, text);
        // A button that could only leave the range is disabled: at range.least Less goes grey, at
        // range.most More does.
        plat::EnableDialogItem(dialog, kControlControlsLess + row, value > range.least);
        plat::EnableDialogItem(dialog, kControlControlsMore + row, value < range.most);
    }
}

// Each radio button is a group of its own: the others of its set are unchecked here.
void ShowChoices(plat::Dialog* dialog) {
    // The enum's number is the offset from the first button of its set: a skill of 1 checks
    // kControlSkillEasy + 1. The enums and the ids must keep the same order.
    const int skill = static_cast<int>(pending.skill);
    const int hud = static_cast<int>(pending.hudSize);
    for (int i = 0; i < 3; ++i) {
        plat::CheckDialogButton(dialog, kControlSkillEasy + i, i == skill);
        plat::CheckDialogButton(dialog, kControlHudAsDrawn + i, i == hud);
    }
    plat::CheckDialogButton(dialog, kControlRaceInformation, pending.raceInformation);
}

} // namespace

void ControlsDialogProc(plat::Dialog* dialog, plat::DialogEventKind kind, int id) {
    if (kind == plat::DialogEventKind::Init) {
        pending = CurrentPlayerSettings();
        ShowValues(dialog);
        ShowChoices(dialog);
        return;
    }
    // The distance from the first Less id is the row: kControlControlsLess + 2 lowers the effects
    // volume.
    if (id >= kControlControlsLess && id < kControlControlsLess + kControlsValueRows) {
        const int row = id - kControlControlsLess;
        ValueOf(row) = StepSetting(ValueOf(row), -1, RangeOf(row));
        ShowValues(dialog);
        return;
    }
    if (id >= kControlControlsMore && id < kControlControlsMore + kControlsValueRows) {
        const int row = id - kControlControlsMore;
        ValueOf(row) = StepSetting(ValueOf(row), 1, RangeOf(row));
        ShowValues(dialog);
        return;
    }
    if (id >= kControlSkillEasy && id <= kControlSkillHard) {
        pending.skill = static_cast<DriverSkill>(id - kControlSkillEasy);
        ShowChoices(dialog);
        return;
    }
    if (id >= kControlHudAsDrawn && id <= kControlHudFit) {
        pending.hudSize = static_cast<HudSize>(id - kControlHudAsDrawn);
        ShowChoices(dialog);
        return;
    }
    if (id == kControlRaceInformation) {
        // The box is flipped in pending and drawn again from there; its state is never read back
        // from the dialog.
        pending.raceInformation = !pending.raceInformation;
        ShowChoices(dialog);
        return;
    }
    switch (id) {
    case kControlControlsOk:
        plat::EndDialog(dialog, kControlControlsOk);
        // SavePlayerSettings is passed nothing, so the new values must be in place before it is
        // called.
        CurrentPlayerSettings() = pending;
        SavePlayerSettings();
        return;
    case kControlControlsCancel:
    case plat::kDialogCancel: // Escape and the close box
        plat::EndDialog(dialog, kControlControlsCancel);
        return;
    default:
        return;
    }
}
