// Shell state: the settings, the window size, the texts and paths, the main window and the
// two flags of the message loop.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "core/utf8.h"
#include "platform/window.h"

struct Shell {
    Options options;
    int32_t windowWidth = 640;
    int32_t windowHeight = 480;
    uint8_t fullscreen = 0;
    char windowTitle[101] = {};
    char windowClassName[101] = {};
    char titlePicturePath[kPathBytes] = {};
    char helpPath[kPathBytes] = {};
    plat::Window* mainWindow = nullptr;
    plat::TitlePicture* titlePicture = nullptr;
    uint8_t quitRequested = 0;
    uint8_t skipNextQuit = 0;
};

extern Shell shell;

// Derives the window size and fullscreen flag from shell.options.
void ApplyDisplayOptions();
// Mouse position in client coordinates to the player's steering and throttle.
void MouseToInputs(int x, int y, int windowWidth, int windowHeight, float& steer, float& throttle);

bool RegisterLauncherClass();
bool CreateLauncherWindow(int showCommand);
intptr_t WindowProc(plat::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t AboutDialogProc(plat::Dialog* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t OptionsDialogProc(plat::Dialog* dialog, uint32_t message, uintptr_t wParam,
                           intptr_t lParam);
extern Options pendingOptions;
intptr_t ControlsDialogProc(plat::Dialog* dialog, uint32_t message, uintptr_t wParam,
                            intptr_t lParam);
intptr_t VillageDialogProc(plat::Dialog* dialog, uint32_t message, uintptr_t wParam,
                           intptr_t lParam);

bool CreateGameWindow(const char* title, int width, int height, int bits, bool fullscreen);
void DestroyGameWindow();

// Start-up, the message loop and shutdown; returns the program's exit code.
int AppMain(int showCommand);
// The command line (UTF-8, without the program's name), before any window system starts:
// --list-villages prints the list and ends the program (true, with its exit code);
// --village NAME|FILE chooses the village for this run over the settings' (false: go on).
bool RunCommandLine(int argc, const char* const* argv, int& exitCode);
// The village raced at Start, by name as listed, and the settings file's choice.
void LoadChosenVillage();
const char* ChosenVillageName();
// Keeps the choice for this run and, when remember is set, in the settings file.
void SetChosenVillage(const struct VillageEntry& village, bool remember);
// A chosen map that has gone or broken since it was chosen: says so and races today's village.
void CheckChosenVillageBeforeRace();
// One pass of the message loop's body; false when the loop ends.
bool RunMessageLoopOnce(plat::AcceleratorTable* accelerators, int& exitCode);
