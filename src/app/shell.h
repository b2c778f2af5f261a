// Shell state: the settings, the window size, the texts and paths, the window that is open
// and whether the program is ending.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "core/utf8.h"
#include "platform/entry.h"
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

void AboutDialogProc(plat::Dialog* dialog, plat::DialogEventKind kind, int control);
void OptionsDialogProc(plat::Dialog* dialog, plat::DialogEventKind kind, int control);
// The options a finished Options dialog leaves: OK takes its controls' states, anything else
// keeps them as they were. True when they were taken.
bool TakeOptionsDialogResult(const plat::DialogResult& result, Options& options);
void ControlsDialogProc(plat::Dialog* dialog, plat::DialogEventKind kind, int control);
void VillageDialogProc(plat::Dialog* dialog, plat::DialogEventKind kind, int control);

bool CreateGameWindow(const char* title, int width, int height, int bits, bool fullscreen);
void DestroyGameWindow();

// The village raced at Start, by name as listed, and the settings file's choice.
void LoadChosenVillage();
const char* ChosenVillageName();
// Keeps the choice for this run and, when remember is set, in the settings file.
void SetChosenVillage(const struct VillageEntry& village, bool remember);
// A chosen map that has gone or broken since it was chosen: says so and races today's village.
void CheckChosenVillageBeforeRace();
