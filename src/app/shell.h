// Shell state: the settings, the window size, the texts and paths, the window that is open
// and whether the program is ending.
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
    char titlePicturePath[kPathBytes] = {};
    char helpPath[kPathBytes] = {};
    plat::Window* mainWindow = nullptr; // the launcher, then the game window
    plat::TitlePicture* titlePicture = nullptr;
    uint8_t quitRequested = 0;
    uint8_t players = 1; // on one screen; --players asks for more and starts the race at once
};

extern Shell shell;

// Derives the window size and fullscreen flag from shell.options.
void ApplyDisplayOptions();
// Mouse position in client coordinates to the player's steering and throttle.
void MouseToInputs(int x, int y, int windowWidth, int windowHeight, float& steer, float& throttle);

bool OpenLauncher();
// Every event of the launcher and the game window.
// After a pass of the event loop in which race frames ran: a key let go before any frame
// saw it pressed is let go now.
void FramesSawTheKeys();
void HandleEvent(const plat::Event& event);
// What a menu item or an accelerator asks for.
void RunCommand(int command);

void AboutDialogProc(plat::Dialog* dialog, plat::DialogEventKind kind, int control);
void OptionsDialogProc(plat::Dialog* dialog, plat::DialogEventKind kind, int control);
// The options a finished Options dialog leaves: OK takes its controls' states, anything else
// keeps them as they were. True when they were taken.
bool TakeOptionsDialogResult(const plat::DialogResult& result, Options& options);
void ControlsDialogProc(plat::Dialog* dialog, plat::DialogEventKind kind, int control);
void VillageDialogProc(plat::Dialog* dialog, plat::DialogEventKind kind, int control);

bool CreateGameWindow(const char* title, int width, int height, int bits, bool fullscreen);
void DestroyGameWindow();

// Start-up, the event loop and shutdown; returns the program's exit code.
int AppMain();
// The same in pieces, for a back end whose system runs the loop (the page's animation
// frames): StartApp is false when the program ends at once, with its exit code; each pass of
// RunEventLoopOnce hands out one event, or else runs the frames that are due, and is false
// once the program ends; EndApp gives the exit code then.
bool StartApp(int& exitCode);
bool RunEventLoopOnce();
int EndApp();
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
// One pass of the event loop's body: one event, or else a frame and a wait; false when the
// loop ends.
bool RunEventLoopOnce();
