// Watching a replay from the launcher's menu or from the command line.
#pragma once

#include "platform/window.h"

// The file given with --replay, before any window system starts.
void SetCommandLineReplay(const char* file);
// Reads the command line's replay, when one was given; false (said on standard error and in
// a message box) when it cannot be watched.
bool LoadCommandLineReplay();
// How the launcher shows: not at all when the command line's replay opens in its place.
int LauncherShowCommand(int showCommand);
// Starts the race window on the command line's replay, when one was read.
void StartCommandLineReplay(plat::Window* launcher);
// File > Watch Replay...: the file chooser, then the replay's window.
void ChooseReplayToWatch(plat::Window* launcher);
// Q or Escape while watching: the replay's window closes and the launcher opens again.
void EndWatching();
