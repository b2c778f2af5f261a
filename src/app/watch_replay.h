// Watching a replay from the launcher's menu or from the command line.
#pragma once

#include "platform/window.h"

// The file given with --replay, before any window system starts.
void SetCommandLineReplay(const char* file);
// Reads the command line's replay, when one was given; false (said on standard error and in
// a message box) when it cannot be watched.
bool LoadCommandLineReplay();
// Whether the command line's replay was read: its window then opens in the launcher's place.
bool WatchingFromCommandLine();
// File > Watch Replay...: the file chooser, then the replay's window.
void ChooseReplayToWatch(plat::Window* launcher);
// File > Watch Best Race: the replay of the chosen village's best race, or a message box
// saying why there is none.
void WatchBestRace();
// Q or Escape while watching: the replay's window closes and the launcher opens again.
void EndWatching();
