/*
 * Holds the launcher's texts, menu, shortcut keys and dialogs as constant tables, and looks
 * strings and dialogs up by id. A dialog record points to its array of controls and carries their
 * count, so each array stands before the record that uses it. The tables are not changed at run
 * time, and the pointers handed out stay valid for the whole program. Positions and sizes are in
 * the platform's dialog units, which follow the dialog's font, and not in pixels.
 */
#include "resources/resources.h"

// FindString returns the first entry with a matching id, so a second entry with the same id would
// not be found.
const StringResource kStrings[] = {
    {kStringWindowTitle, "Trolvan Races"},
    {kStringTitlePicture, "main.bmp"},
    {kStringHelpPage, "help.htm"},
};
const int kStringCount = sizeof(kStrings) / sizeof(kStrings[0]);

namespace {
// The first field of a menu item is an index into this array: 0 puts it under File, 1 under Help.
// A popup inserted in front would shift the ones behind it, and their items' indices would have to
// follow.
const char* const kPopups[] = {"&File", "&Help"};
// An entry with a null text and command 0 only divides the File items into groups, so code that
// reads the texts must expect null. The letter after & is the access key, and the File items use
// twelve different ones: Cup has its u marked, as C belongs to Controls and Sound. A new item
// needs a letter that is still free.
const MenuItemResource kMenuItems[] = {
    {0, "&Start", kCommandStart},
    {0, "&Options ...", kCommandOptions},
    {0, "&Village ...", kCommandVillage},
    {0, "&Controls and Sound ...", kCommandControls},
    {0, "&Time Trial", kCommandTimeTrial},
    {0, "Start &for Two", kCommandStartForTwo},
    {0, "C&up", kCommandCup},
    {0, "&Watch Replay ...", kCommandWatchReplay},
    {0, "Watch &Best Race", kCommandWatchBestRace},
    {0, nullptr, 0},
    {0, "&Host Network Race ...", kCommandHostNetworkRace},
    {0, "&Join Network Race ...", kCommandJoinNetworkRace},
    {0, nullptr, 0},
    {0, "E&xit", kCommandExit},
    {1, "&HTML Help ...", kCommandHelp},
    {1, "&About ...", kCommandAbout},
};

// The fields are id, kind, text, icon, then x, y, width and height, and last the flags. -1 marks a
// text that needs no id of its own, and 1 is the platform's own id for OK. The three lines of text
// stand 10 units apart, at y 10, 20 and 30.
const ControlResource kAboutControls[] = {
    {2, ControlKind::StaticIcon, nullptr, kIconLarge, 14, 9, 20, 20, 0},
    {-1, ControlKind::StaticTextNoPrefix, "GLTrolvan Version 1.0", 0, 49, 10, 119, 8, 0},
    {-1, ControlKind::StaticText, "Three laps round the village", 0, 49, 20, 119, 8, 0},
    {1, ControlKind::DefaultPushButton, "OK", 0, 195, 6, 30, 11, kControlTabStop | kControlGroup},
    {-1, ControlKind::StaticText, "Tarnwick Software", 0, 49, 30, 119, 8, 0},
};

// The three window sizes stand 16 units apart, at y 46, 62 and 78. The last ends at 88, inside the
// group box, which runs from 35 to 96; a fourth at 94 would end at 104, so it would need a taller
// box, still clear of the buttons at 113.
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
const ControlResource kVillageControls[] = {
    {kControlVillagePicture + 0, ControlKind::StaticPicture, "", 0, 7, 7, 64, 64, 0},
    {kControlVillageChoice + 0, ControlKind::AutoRadioButton, "", 0, 78, 8, 186, 10,
     kControlGroup | kControlTabStop},
    {kControlVillageCup + 0, ControlKind::AutoCheckBox, "In the cup", 0, 270, 8, 58, 10,
     kControlGroup | kControlTabStop},
    {kControlVillageFigures + 0, ControlKind::StaticTextNoPrefix, "", 0, 90, 20, 238, 16, 0},
    {kControlVillageAbout + 0, ControlKind::StaticTextNoPrefix, "", 0, 90, 38, 238, 26, 0},
    {kControlVillagePicture + 1, ControlKind::StaticPicture, "", 0, 7, 77, 64, 64, 0},
    {kControlVillageChoice + 1, ControlKind::AutoRadioButton, "", 0, 78, 78, 186, 10,
     kControlGroup | kControlTabStop},
    {kControlVillageCup + 1, ControlKind::AutoCheckBox, "In the cup", 0, 270, 78, 58, 10,
     kControlGroup | kControlTabStop},
    {kControlVillageFigures + 1, ControlKind::StaticTextNoPrefix, "", 0, 90, 90, 238, 16, 0},
    {kControlVillageAbout + 1, ControlKind::StaticTextNoPrefix, "", 0, 90, 108, 238, 26, 0},
    {kControlVillagePicture + 2, ControlKind::StaticPicture, "", 0, 7, 147, 64, 64, 0},
    {kControlVillageChoice + 2, ControlKind::AutoRadioButton, "", 0, 78, 148, 186, 10,
     kControlGroup | kControlTabStop},
    {kControlVillageCup + 2, ControlKind::AutoCheckBox, "In the cup", 0, 270, 148, 58, 10,
     kControlGroup | kControlTabStop},
    {kControlVillageFigures + 2, ControlKind::StaticTextNoPrefix, "", 0, 90, 160, 238, 16, 0},
    {kControlVillageAbout + 2, ControlKind::StaticTextNoPrefix, "", 0, 90, 178, 238, 26, 0},
    {kControlVillagePicture + 3, ControlKind::StaticPicture, "", 0, 7, 217, 64, 64, 0},
    {kControlVillageChoice + 3, ControlKind::AutoRadioButton, "", 0, 78, 218, 186, 10,
     kControlGroup | kControlTabStop},
    {kControlVillageCup + 3, ControlKind::AutoCheckBox, "In the cup", 0, 270, 218, 58, 10,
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
// The four settings share one row pattern: row k has its label at y 12 + 16 * k and its buttons at
// 10 + 16 * k, so the last buttons end at 58 + 12 = 70, above the group box at 76. Each id is a
// base plus the row, so the bases must lie at least four apart. The value texts are blank here and
// of the no-prefix kind, in which & is an ordinary character.
const ControlResource kControlsControls[] = {
    {kControlControlsLabel + 0, ControlKind::StaticText, "Steering sensitivity", 0, 10, 12, 90, 8,
     0},
    {kControlControlsLess + 0, ControlKind::PushButton, "-", 0, 105, 10, 16, 12,
     kControlGroup | kControlTabStop},
    {kControlControlsValue + 0, ControlKind::StaticTextNoPrefix, "", 0, 127, 12, 34, 8, 0},
    {kControlControlsMore + 0, ControlKind::PushButton, "+", 0, 163, 10, 16, 12, kControlTabStop},
    {kControlControlsLabel + 1, ControlKind::StaticText, "Stick dead zone", 0, 10, 28, 90, 8, 0},
    {kControlControlsLess + 1, ControlKind::PushButton, "-", 0, 105, 26, 16, 12,
     kControlGroup | kControlTabStop},
    {kControlControlsValue + 1, ControlKind::StaticTextNoPrefix, "", 0, 127, 28, 34, 8, 0},
    {kControlControlsMore + 1, ControlKind::PushButton, "+", 0, 163, 26, 16, 12, kControlTabStop},
    {kControlControlsLabel + 2, ControlKind::StaticText, "Effects volume", 0, 10, 44, 90, 8, 0},
    {kControlControlsLess + 2, ControlKind::PushButton, "-", 0, 105, 42, 16, 12,
     kControlGroup | kControlTabStop},
    {kControlControlsValue + 2, ControlKind::StaticTextNoPrefix, "", 0, 127, 44, 34, 8, 0},
    {kControlControlsMore + 2, ControlKind::PushButton, "+", 0, 163, 42, 16, 12, kControlTabStop},
    {kControlControlsLabel + 3, ControlKind::StaticText, "Music volume", 0, 10, 60, 90, 8, 0},
    {kControlControlsLess + 3, ControlKind::PushButton, "-", 0, 105, 58, 16, 12,
     kControlGroup | kControlTabStop},
    {kControlControlsValue + 3, ControlKind::StaticTextNoPrefix, "", 0, 127, 60, 34, 8, 0},
    {kControlControlsMore + 3, ControlKind::PushButton, "+", 0, 163, 58, 16, 12, kControlTabStop},
    {kControlSkillGroup, ControlKind::GroupBox, "Computer drivers", 0, 7, 76, 206, 26, 0},
    {kControlSkillEasy, ControlKind::AutoRadioButton, "&Easy", 0, 15, 87, 50, 10,
     kControlGroup | kControlTabStop},
    {kControlSkillNormal, ControlKind::AutoRadioButton, "&Normal", 0, 78, 87, 55, 10,
     kControlGroup | kControlTabStop},
    {kControlSkillHard, ControlKind::AutoRadioButton, "&Hard", 0, 146, 87, 50, 10,
     kControlGroup | kControlTabStop},
    {kControlHudGroup, ControlKind::GroupBox, "HUD size", 0, 7, 106, 206, 26, 0},
    {kControlHudAsDrawn, ControlKind::AutoRadioButton, "&As drawn", 0, 15, 117, 55, 10,
     kControlGroup | kControlTabStop},
    {kControlHudTwice, ControlKind::AutoRadioButton, "&Twice", 0, 78, 117, 55, 10,
     kControlGroup | kControlTabStop},
    {kControlHudFit, ControlKind::AutoRadioButton, "&Window width", 0, 146, 117, 62, 10,
     kControlGroup | kControlTabStop},
    {kControlRaceInformation, ControlKind::AutoCheckBox, "Race &information", 0, 15, 138, 120, 10,
     kControlGroup | kControlTabStop},
    {kControlPlayersGroup, ControlKind::GroupBox, "Players on one screen", 0, 7, 152, 206, 48, 0},
    {-1, ControlKind::StaticTextNoPrefix, "Player 1 (blue): arrows, mouse or the first pad", 0, 15,
     164, 192, 8, 0},
    {-1, ControlKind::StaticTextNoPrefix, "Player 2 (green): W A S D or the second pad", 0, 15, 175,
     192, 8, 0},
    {-1, ControlKind::StaticTextNoPrefix, "Players 3 and 4: the third and fourth pads", 0, 15, 186,
     192, 8, 0},
    {kControlControlsOk, ControlKind::DefaultPushButton, "&OK", 0, 105, 208, 50, 14,
     kControlGroup | kControlTabStop},
    {kControlControlsCancel, ControlKind::PushButton, "&Cancel", 0, 163, 208, 50, 14,
     kControlTabStop},
};
} // namespace

// The number of popups is written out and must be changed together with kPopups. The number of
// items follows its array and counts the two entries without text, 16 in all.
const MenuResource kLauncherMenu = {kMenuLauncher, kPopups, 2, kMenuItems,
                                    sizeof(kMenuItems) / sizeof(kMenuItems[0])};

// On a US keyboard both characters sit on one key, so About opens with or without Shift.
const AcceleratorResource kAccelerators[] = {{'?', kCommandAbout}, {'/', kCommandAbout}};
// Counted by hand, unlike the strings and controls: a third accelerator would need a 3 here.
const int kAcceleratorCount = 2;

// After the title come the font and its size, then x, y, width and height. The OK button reaches
// furthest right, 195 + 30 = 225 of 230. The font here is System, so these units differ in size
// from those of the other dialogs.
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

// The last picture ends at 217 + 64 = 281, the buttons run from 291 to 305, and 7 units are left
// of 312. A fifth row would need 70 more in height and one more id in each of the five numbered
// families. Each choice is flagged as the start of a group, so the table itself does not tie the
// four radio buttons together.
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

// The height is the lower edge of the buttons, 208 + 14 = 222, and a margin of 7. Another settings
// row would push everything from the skill box down by 16, and this height with it.
const DialogResource kControlsDialog = {kDialogControls,
                                        "Controls and Sound",
                                        "MS Shell Dlg",
                                        8,
                                        0,
                                        0,
                                        220,
                                        229,
                                        kControlsControls,
                                        sizeof(kControlsControls) / sizeof(kControlsControls[0])};

namespace {
// Order matters: the platform hands a label's access key to the next control that can take the
// focus, so a label with an & must stand right before its edit box. Alt+A thus goes to the address
// and Alt+C to the code. The text for the races found is 28 units high, room for three lines of 8.
const ControlResource kJoinControls[] = {
    {kControlJoinLabel, ControlKind::StaticText, "The host's &address and port:", 0, 7, 7, 170, 9,
     0},
    {kControlJoinAddress, ControlKind::EditText, "", 0, 7, 18, 170, 12, kControlTabStop},
    {kControlJoinCodeLabel, ControlKind::StaticText, "The race &code, if the host gave one:", 0, 7,
     36, 170, 9, 0},
    {kControlJoinCode, ControlKind::EditText, "", 0, 7, 47, 170, 12, kControlTabStop},
    {kControlJoinFoundLabel, ControlKind::StaticText, "Races on this network:", 0, 7, 65, 170, 9,
     0},
    {kControlJoinFound, ControlKind::StaticTextNoPrefix, "", 0, 15, 76, 222, 28, 0},
    {kControlJoinOk, ControlKind::DefaultPushButton, "&Join", 0, 130, 110, 50, 14, kControlTabStop},
    {kControlJoinCancel, ControlKind::PushButton, "Cancel", 0, 187, 110, 50, 14, kControlTabStop},
};
} // namespace

// Cancel ends at 187 + 50 = 237 across and 110 + 14 = 124 down, a margin of 7 inside 244 by 131.
const DialogResource kJoinDialog = {kDialogJoin,
                                    "Join Network Race",
                                    "MS Shell Dlg",
                                    8,
                                    0,
                                    0,
                                    244,
                                    131,
                                    kJoinControls,
                                    sizeof(kJoinControls) / sizeof(kJoinControls[0])};

namespace {
// Each label again comes right before its edit box, for Alt+P and Alt+C. The addresses have 36
// units, room for four lines of 8, and end at 18 + 36 = 54, above the labels at 60.
const ControlResource kHostControls[] = {
    {kControlHostLabel, ControlKind::StaticText,
     "Give your friends one of these addresses to join with:", 0, 7, 7, 220, 9, 0},
    {kControlHostAddresses, ControlKind::StaticTextNoPrefix, "", 0, 15, 18, 212, 36, 0},
    {kControlHostPortLabel, ControlKind::StaticText, "&Port:", 0, 7, 60, 60, 9, 0},
    {kControlHostPort, ControlKind::EditText, "", 0, 7, 71, 60, 12, kControlTabStop},
    {kControlHostCodeLabel, ControlKind::StaticText, "Race &code (empty: anyone may join):", 0, 77,
     60, 150, 9, 0},
    {kControlHostCode, ControlKind::EditText, "", 0, 77, 71, 150, 12, kControlTabStop},
    {kControlHostOk, ControlKind::DefaultPushButton, "&Host", 0, 120, 93, 50, 14, kControlTabStop},
    {kControlHostCancel, ControlKind::PushButton, "Cancel", 0, 177, 93, 50, 14, kControlTabStop},
};
} // namespace

const DialogResource kHostDialog = {kDialogHost,
                                    "Host Network Race",
                                    "MS Shell Dlg",
                                    8,
                                    0,
                                    0,
                                    234,
                                    114,
                                    kHostControls,
                                    sizeof(kHostControls) / sizeof(kHostControls[0])};

const char* FindString(int id) {
    for (int i = 0; i < kStringCount; ++i) {
        if (kStrings[i].id == id) {
            return kStrings[i].text;
        }
    }
    return nullptr;
}

int CopyString(int id, char* out, int capacity) {
    // Without room for even the closing zero, out stays untouched.
    if (!out || capacity <= 0) {
        return 0;
    }
    const char* text = FindString(id);
    int length = 0;
    // capacity counts the closing zero too: "main.bmp" into 5 characters stops after 4, so out
    // becomes "main" and 4 is returned. An unknown id gives a null text, which ends the loop at
    // once and leaves an empty string.
    while (text && text[length] != '\0' && length < capacity - 1) {
        out[length] = text[length];
        ++length;
    }
    out[length] = '\0';
    return length;
}

// A dialog is found only through a branch here, so a new record needs one as well; an unknown id
// gives null.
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
    if (id == kDialogControls) {
        return &kControlsDialog;
    }
    if (id == kDialogJoin) {
        return &kJoinDialog;
    }
    if (id == kDialogHost) {
        return &kHostDialog;
    }
    return nullptr;
}
