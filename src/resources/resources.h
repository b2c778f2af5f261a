// The game's resources: strings, the menu and accelerators, the dialog templates and icons.
// They exist once, here. The Windows executable carries them as real resources made from these
// tables; the Linux back end builds its widgets from the same tables.
#pragma once

#include <cstdint>

constexpr int kStringWindowTitle = 103;
constexpr int kStringTitlePicture = 104;
constexpr int kStringHelpPage = 105;

constexpr int kMenuLauncher = 109;
constexpr int kAcceleratorTable = 109;
constexpr int kDialogAbout = 103;
constexpr int kDialogOptions = 106;
constexpr int kDialogVillage = 110;
constexpr int kDialogControls = 111;
constexpr int kDialogJoin = 112;
constexpr int kDialogHost = 113;
constexpr int kIconLarge = 107;
constexpr int kIconSmall = 108;

constexpr int kCommandAbout = 104;
constexpr int kCommandExit = 105;
constexpr int kCommandStart = 32771;
constexpr int kCommandOptions = 32772;
constexpr int kCommandHelp = 32773;
constexpr int kCommandVillage = 32774;
constexpr int kCommandControls = 32775;
constexpr int kCommandTimeTrial = 32790;
constexpr int kCommandHostNetworkRace = 32776;
constexpr int kCommandJoinNetworkRace = 32777;
constexpr int kCommandWatchReplay = 32791;
constexpr int kCommandCup = 32792;
constexpr int kCommandWatchBestRace = 32793;
constexpr int kCommandStartForTwo = 32794;

constexpr int kControlWindowed = 1000;
constexpr int kControlSizeGroup = 1001;
constexpr int kControl640 = 1002;
constexpr int kControl800 = 1003;
constexpr int kControl1024 = 1004;
constexpr int kControlOk = 1005;
constexpr int kControlCancel = 1006;
constexpr int kControlMusic = 1007;
constexpr int kControlLights = 1008;
constexpr int kControlJoystick = 1009;
constexpr int kControlTextures = 1010;

// The Village dialog: a page of rows, each a picture, a choice with the village's name, a box
// that puts it in the cup, its figures (or why it cannot be raced) and a line about it; the
// buttons page through the list.
constexpr int kVillageRows = 4;
constexpr int kControlVillagePicture = 1100; // + row
constexpr int kControlVillageChoice = 1110;  // + row
constexpr int kControlVillageFigures = 1120; // + row
constexpr int kControlVillageAbout = 1130;   // + row
constexpr int kControlVillageCup = 1150;     // + row
constexpr int kControlVillagePrevious = 1140;
constexpr int kControlVillageNext = 1141;
constexpr int kControlVillagePage = 1142;
constexpr int kControlVillageOk = 1143;
constexpr int kControlVillageCancel = 1144;

// The Controls and Sound dialog: four values, each with a label, a "-" and a "+" button and
// the value between them, then the drivers' skill and the HUD's size as radio buttons.
constexpr int kControlsValueRows = 4;       // sensitivity, dead zone, effects, music
constexpr int kControlControlsLabel = 1200; // + row
constexpr int kControlControlsLess = 1210;  // + row
constexpr int kControlControlsValue = 1220; // + row
constexpr int kControlControlsMore = 1230;  // + row
constexpr int kControlSkillGroup = 1240;
constexpr int kControlSkillEasy = 1241;
constexpr int kControlSkillNormal = 1242;
constexpr int kControlSkillHard = 1243;
constexpr int kControlHudGroup = 1250;
constexpr int kControlHudAsDrawn = 1251;
constexpr int kControlHudTwice = 1252;
constexpr int kControlHudFit = 1253;
constexpr int kControlRaceInformation = 1254;
constexpr int kControlControlsOk = 1260;
constexpr int kControlControlsCancel = 1261;
constexpr int kControlPlayersGroup = 1262;

// The Join Network Race dialog: the host's address and port, typed.
constexpr int kControlJoinLabel = 1300;
constexpr int kControlJoinAddress = 1301;
constexpr int kControlJoinOk = 1302;
constexpr int kControlJoinCancel = 1303;
constexpr int kControlJoinCodeLabel = 1304;
constexpr int kControlJoinCode = 1305;
constexpr int kControlJoinFoundLabel = 1306;
constexpr int kControlJoinFound = 1307; // the races on the local network, a line each

// The Host Network Race dialog: the addresses to give friends, the port and the race code.
constexpr int kControlHostLabel = 1400;
constexpr int kControlHostAddresses = 1401;
constexpr int kControlHostPortLabel = 1402;
constexpr int kControlHostPort = 1403;
constexpr int kControlHostCodeLabel = 1404;
constexpr int kControlHostCode = 1405;
constexpr int kControlHostOk = 1406;
constexpr int kControlHostCancel = 1407;

struct StringResource {
    int id;
    const char* text;
};

struct MenuItemResource {
    int popup;        // index of the popup it belongs to
    const char* text; // nullptr for a separator
    int command;
};

struct MenuResource {
    int id;
    const char* const* popups;
    int popupCount;
    const MenuItemResource* items;
    int itemCount;
};

// Accelerators are character keys with Alt.
struct AcceleratorResource {
    char key;
    int command;
};

enum class ControlKind {
    StaticIcon,
    StaticText, // left aligned
    StaticTextNoPrefix,
    PushButton,
    DefaultPushButton,
    AutoCheckBox,
    AutoRadioButton,
    GroupBox,
    StaticPicture, // a picture the program gives at run time, shown at its own size
    EditText,      // one line the player types; its text in the table is empty
};

// Control style flags beyond the kind.
constexpr uint32_t kControlTabStop = 1;
constexpr uint32_t kControlGroup = 2;

struct ControlResource {
    int id;
    ControlKind kind;
    const char* text; // for an icon: nullptr, see iconId
    int iconId;
    int x, y, width, height; // dialog units
    uint32_t flags;
};

struct DialogResource {
    int id;
    const char* caption;
    const char* fontFace;
    int fontPoints;
    int x, y, width, height; // dialog units
    const ControlResource* controls;
    int controlCount;
};

extern const StringResource kStrings[];
extern const int kStringCount;
extern const MenuResource kLauncherMenu;
extern const AcceleratorResource kAccelerators[];
extern const int kAcceleratorCount;
extern const DialogResource kAboutDialog;
extern const DialogResource kOptionsDialog;
extern const DialogResource kVillageDialog;
extern const DialogResource kControlsDialog;
extern const DialogResource kJoinDialog;
extern const DialogResource kHostDialog;

const char* FindString(int id);
// The string into out as LoadString gives it: at most capacity - 1 bytes and a terminator; its
// length, 0 for an unknown id.
int CopyString(int id, char* out, int capacity);
const DialogResource* FindDialog(int id);
