// Platform contract: what the game gives each back end's entry point. The back end starts its
// system, hands the command line over and runs the game: all of it in AppMain, or in pieces
// where the system runs the loop itself (the page's animation frames).
#pragma once

// The command line (UTF-8, without the program's name), before any window system starts:
// --list-villages prints the list and ends the program (true, with its exit code);
// --village NAME|FILE chooses the village for this run over the settings' (false: go on).
bool RunCommandLine(int argc, const char* const* argv, int& exitCode);

// Start-up, the event loop and shutdown; returns the program's exit code.
int AppMain();
// The same in pieces: StartApp is false when the program ends at once, with its exit code;
// each pass of RunEventLoopOnce hands out one event, or else runs the frames that are due, and
// is false once the program ends; EndApp gives the exit code then.
bool StartApp(int& exitCode);
bool RunEventLoopOnce();
int EndApp();
// True once the player has asked the program to end (the back end stops handing out events).
bool AppQuitRequested();

// What a menu item or an accelerator asks for (the resources' command numbers).
void RunCommand(int command);
