#include "resources/resources.h"

const StringResource kStrings[] = {
    {kStringWindowTitle, "Trolvan Races"},
    {kStringTitlePicture, "main.bmp"},
    {kStringHelpPage, "help.htm"},
    {kStringClassName, "Trolvan Races"},
};
const int kStringCount = sizeof(kStrings) / sizeof(kStrings[0]);

namespace {
const char* const kPopups[] = {"&File", "&Help"};
const MenuItemResource kMenuItems[] = {
    {0, "&Start", kCommandStart},         {0, "&Options ...", kCommandOptions},
    {0, "&Village ...", kCommandVillage}, {0, nullptr, 0},
    {0, "E&xit", kCommandExit},           {1, "&HTML Help ...", kCommandHelp},
    {1, "&About ...", kCommandAbout},
};

const ControlResource kAboutControls[] = {
    {2, ControlKind::StaticIcon, nullptr, kIconLarge, 14, 9, 20, 20, 0},
    {-1, ControlKind::StaticTextNoPrefix, "GLTrolvan Version 1.0", 0, 49, 10, 119, 8, 0},
    {-1, ControlKind::StaticText, "Three laps round the village", 0, 49, 20, 119, 8, 0},
    {1, ControlKind::DefaultPushButton, "OK", 0, 195, 6, 30, 11, kControlTabStop | kControlGroup},
    {-1, ControlKind::StaticText, "Tarnwick Software", 0, 49, 30, 119, 8, 0},
};

const ControlResource kOptionsControls[] = {
    {kControlWindowed, ControlKind::AutoCheckBox, "Windowed", 0, 22, 15, 69, 15, kControlTabStop},
    {kControlSizeGroup, ControlKind::GroupBox, "Window Size", 0, 15, 35, 72, 61, 0},
    {kControl640, ControlKind::AutoRadioButton, "640 x 480", 0, 22, 46, 57, 10, kControlGroup},
    {kControl800, ControlKind::AutoRadioButton, "800 x 600", 0, 22, 62, 55, 10, kControlGroup},
    {kControl1024, ControlKind::AutoRadioButton, "1024 x 768", 0, 22, 78, 56, 10, kControlGroup},
    {kControlOk, ControlKind::DefaultPushButton, "&OK", 0, 85, 113, 50, 14,
     kControlGroup | kControlTabStop},
    {kControlCancel, ControlKind::PushButton, "&Cancel", 0, 145, 113, 50, 14, kControlTabStop},
    {kControlMusic, ControlKind::AutoCheckBox, "Background Music", 0, 106, 17, 84, 10,
     kControlTabStop},
    {kControlLights, ControlKind::AutoCheckBox, "Lights", 0, 106, 33, 35, 10, kControlTabStop},
    {kControlJoystick, ControlKind::AutoCheckBox, "Joystick", 0, 106, 50, 41, 10, kControlTabStop},
    {kControlTextures, ControlKind::AutoCheckBox, "High Quality Textures", 0, 106, 65, 85, 10,
     kControlTabStop},
};
// Rows of 70 units: a 96-pixel picture is about 64 x 60 units in MS Shell Dlg 8.
// Rows of 70 units: a 96-pixel picture is about 64 x 60 units in MS Shell Dlg 8.
const ControlResource kVillageControls[] = {
    {kControlVillagePicture + 0, ControlKind::StaticPicture, "", 0, 7, 7, 64, 64, 0},
    {kControlVillageChoice + 0, ControlKind::AutoRadioButton, "", 0, 78, 8, 250, 10,
     kControlGroup | kControlTabStop},
    {kControlVillageFigures + 0, ControlKind::StaticTextNoPrefix, "", 0, 90, 20, 238, 16, 0},
    {kControlVillageAbout + 0, ControlKind::StaticTextNoPrefix, "", 0, 90, 38, 238, 26, 0},
    {kControlVillagePicture + 1, ControlKind::StaticPicture, "", 0, 7, 77, 64, 64, 0},
    {kControlVillageChoice + 1, ControlKind::AutoRadioButton, "", 0, 78, 78, 250, 10,
     kControlGroup | kControlTabStop},
    {kControlVillageFigures + 1, ControlKind::StaticTextNoPrefix, "", 0, 90, 90, 238, 16, 0},
    {kControlVillageAbout + 1, ControlKind::StaticTextNoPrefix, "", 0, 90, 108, 238, 26, 0},
    {kControlVillagePicture + 2, ControlKind::StaticPicture, "", 0, 7, 147, 64, 64, 0},
    {kControlVillageChoice + 2, ControlKind::AutoRadioButton, "", 0, 78, 148, 250, 10,
     kControlGroup | kControlTabStop},
    {kControlVillageFigures + 2, ControlKind::StaticTextNoPrefix, "", 0, 90, 160, 238, 16, 0},
    {kControlVillageAbout + 2, ControlKind::StaticTextNoPrefix, "", 0, 90, 178, 238, 26, 0},
    {kControlVillagePicture + 3, ControlKind::StaticPicture, "", 0, 7, 217, 64, 64, 0},
    {kControlVillageChoice + 3, ControlKind::AutoRadioButton, "", 0, 78, 218, 250, 10,
     kControlGroup | kControlTabStop},
    {kControlVillageFigures + 3, ControlKind::StaticTextNoPrefix, "", 0, 90, 230, 238, 16, 0},
    {kControlVillageAbout + 3, ControlKind::StaticTextNoPrefix, "", 0, 90, 248, 238, 26, 0},
    {kControlVillagePrevious, ControlKind::PushButton, "&Previous", 0, 7, 291, 50, 14,
     kControlGroup | kControlTabStop},
    {kControlVillageNext, ControlKind::PushButton, "Ne&xt", 0, 61, 291, 50, 14, kControlTabStop},
    {kControlVillagePage, ControlKind::StaticTextNoPrefix, "", 0, 117, 294, 90, 8, 0},
    {kControlVillageOk, ControlKind::DefaultPushButton, "&OK", 0, 222, 291, 50, 14,
     kControlGroup | kControlTabStop},
    {kControlVillageCancel, ControlKind::PushButton, "&Cancel", 0, 278, 291, 50, 14,
     kControlTabStop},
};
} // namespace

const MenuResource kLauncherMenu = {kMenuLauncher, kPopups, 2, kMenuItems,
                                    sizeof(kMenuItems) / sizeof(kMenuItems[0])};

const AcceleratorResource kAccelerators[] = {{'?', kCommandAbout}, {'/', kCommandAbout}};
const int kAcceleratorCount = 2;

const DialogResource kAboutDialog = {kDialogAbout,
                                     "About",
                                     "System",
                                     8,
                                     22,
                                     17,
                                     230,
                                     53,
                                     kAboutControls,
                                     sizeof(kAboutControls) / sizeof(kAboutControls[0])};
const DialogResource kOptionsDialog = {kDialogOptions,
                                       "Options",
                                       "MS Shell Dlg",
                                       8,
                                       0,
                                       0,
                                       210,
                                       142,
                                       kOptionsControls,
                                       sizeof(kOptionsControls) / sizeof(kOptionsControls[0])};

const DialogResource kVillageDialog = {kDialogVillage,
                                       "Village",
                                       "MS Shell Dlg",
                                       8,
                                       0,
                                       0,
                                       335,
                                       312,
                                       kVillageControls,
                                       sizeof(kVillageControls) / sizeof(kVillageControls[0])};

const char* FindString(int id) {
    for (int i = 0; i < kStringCount; ++i) {
        if (kStrings[i].id == id) {
            return kStrings[i].text;
        }
    }
    return nullptr;
}

const DialogResource* FindDialog(int id) {
    if (id == kDialogAbout) {
        return &kAboutDialog;
    }
    if (id == kDialogOptions) {
        return &kOptionsDialog;
    }
    if (id == kDialogVillage) {
        return &kVillageDialog;
    }
    return nullptr;
}
