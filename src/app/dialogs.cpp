// The About and Options dialogs.
#include <initializer_list>

#include "app/options.h"
#include "app/shell.h"
#include "resources/resources.h"

namespace {
// Leaves keep as it is and never checks it, so the clicked button must already show its own mark.
void Uncheck(plat::Dialog* dialog, std::initializer_list<int> controls, int keep) {
    // Each radio button starts its own group, so the others are unchecked here.
    for (int id : controls) {
        if (id != keep) {
            plat::CheckDialogButton(dialog, id, false);
        }
    }
}
} // namespace

void AboutDialogProc(plat::Dialog* dialog, plat::DialogEventKind kind, int control) {
    // Init does nothing here. Both ids end the dialog with the control's own id as the result.
    if (kind == plat::DialogEventKind::Command &&
        (control == plat::kDialogOk || control == plat::kDialogCancel)) {
        plat::EndDialog(dialog, control);
    }
}

// Nothing is written to shell.options here. Init copies the options into the controls, and the
// choices stay in the controls until TakeOptionsDialogResult reads them from the finished dialog.
void OptionsDialogProc(plat::Dialog* dialog, plat::DialogEventKind kind, int control) {
    if (kind == plat::DialogEventKind::Init) {
        const Options& now = shell.options;
        plat::CheckDialogButton(dialog, kControlWindowed, now.windowed != 0);
        plat::CheckDialogButton(dialog, kControlMusic, now.backgroundMusic != 0);
        plat::CheckDialogButton(dialog, kControlLights, now.lights != 0);
        plat::CheckDialogButton(dialog, kControlJoystick, now.useJoystick != 0);
        plat::CheckDialogButton(dialog, kControlTextures, now.highQualityTextures != 0);
        // Any other width, say 1280, leaves all three buttons unchecked.
        plat::CheckDialogButton(dialog, kControl640, now.width == 640);
        plat::CheckDialogButton(dialog, kControl800, now.width == 800);
        plat::CheckDialogButton(dialog, kControl1024, now.width == 1024);
        return;
    }
    switch (control) {
    case kControl640:
    case kControl800:
    case kControl1024:
        Uncheck(dialog, {kControl640, kControl800, kControl1024}, control);
        break;
    case kControlOk:
        plat::EndDialog(dialog, kControlOk);
        break;
    case kControlCancel:
    case plat::kDialogCancel: // Escape and the close box act as Cancel
        plat::EndDialog(dialog, kControlCancel);
        break;
    default:
        break;
    }
}

// Returns true only after OK. Any other ending returns before the first assignment, so a cancelled
// dialog leaves options exactly as they were.
bool TakeOptionsDialogResult(const plat::DialogResult& result, Options& options) {
    if (result.endedWith != kControlOk) {
        return false;
    }
    options.windowed = result.Checked(kControlWindowed) ? 1 : 0;
    options.backgroundMusic = result.Checked(kControlMusic) ? 1 : 0;
    options.lights = result.Checked(kControlLights) ? 1 : 0;
    options.useJoystick = result.Checked(kControlJoystick) ? 1 : 0;
    options.highQualityTextures = result.Checked(kControlTextures) ? 1 : 0;
    // With no size button checked, the width is kept, so 1280 survives an OK. If two were checked,
    // the later and larger one would win, because each match overwrites the one before; Uncheck is
    // what keeps the set to one.
    for (int width : {640, 800, 1024}) {
        const int id = width == 640 ? kControl640 : (width == 800 ? kControl800 : kControl1024);
        if (result.Checked(id)) {
            options.width = width;
        }
    }
    return true;
}
