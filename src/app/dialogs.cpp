// The About and Options dialog procedures.
#include <initializer_list>

#include "app/options.h"
#include "resources/resources.h"
#include "app/shell.h"

Options pendingOptions;

namespace {
constexpr int kCommandOk = 1;
constexpr int kCommandCancel = 2;

int CommandId(uintptr_t wParam) {
    return static_cast<int>(wParam & 0xFFFF);
}

void Toggle(int32_t& value) {
    value = value == 0 ? 1 : 0;
}

void SelectWidth(plat::Dialog* dialog, int32_t width, int keep) {
    pendingOptions.width = width;
    // Each radio button starts its own group, so the other two are unchecked here.
    for (int id : {kControl640, kControl800, kControl1024}) {
        if (id != keep) {
            plat::CheckDialogButton(dialog, id, false);
        }
    }
}
} // namespace

intptr_t AboutDialogProc(plat::Dialog* dialog, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == plat::kMsgInitDialog) {
        return 1;
    }
    if (message == plat::kMsgCommand) {
        int id = CommandId(wParam);
        if (id == kCommandOk || id == kCommandCancel) {
            plat::EndDialog(dialog, id);
            return 1;
        }
    }
    return 0;
}

intptr_t OptionsDialogProc(plat::Dialog* dialog, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == plat::kMsgInitDialog) {
        pendingOptions = shell.options;
        plat::CheckDialogButton(dialog, kControlWindowed, shell.options.windowed != 0);
        plat::CheckDialogButton(dialog, kControlMusic, shell.options.backgroundMusic != 0);
        plat::CheckDialogButton(dialog, kControlLights, shell.options.lights != 0);
        plat::CheckDialogButton(dialog, kControlJoystick, shell.options.useJoystick != 0);
        plat::CheckDialogButton(dialog, kControlTextures, shell.options.highQualityTextures != 0);
        plat::CheckDialogButton(dialog, kControl640, shell.options.width == 640);
        plat::CheckDialogButton(dialog, kControl800, shell.options.width == 800);
        plat::CheckDialogButton(dialog, kControl1024, shell.options.width == 1024);
        return 1;
    }
    if (message != plat::kMsgCommand) {
        return 0;
    }
    switch (CommandId(wParam)) {
    case kControlWindowed:
        Toggle(pendingOptions.windowed);
        return 0;
    case kControlMusic:
        Toggle(pendingOptions.backgroundMusic);
        return 0;
    case kControlLights:
        Toggle(pendingOptions.lights);
        return 0;
    case kControlJoystick:
        Toggle(pendingOptions.useJoystick);
        return 0;
    case kControlTextures:
        Toggle(pendingOptions.highQualityTextures);
        return 0;
    case kControl640:
        SelectWidth(dialog, 640, kControl640);
        return 0;
    case kControl800:
        SelectWidth(dialog, 800, kControl800);
        return 0;
    case kControl1024:
        SelectWidth(dialog, 1024, kControl1024);
        return 0;
    case kControlOk:
        plat::EndDialog(dialog, kControlOk);
        shell.options = pendingOptions;
        ApplyDisplayOptions();
        SaveOptions(shell.options);
        return 1;
    case kControlCancel:
    case kCommandCancel: // Escape and the close box act as Cancel
        plat::EndDialog(dialog, kControlCancel);
        return 1;
    default:
        return 0;
    }
}
