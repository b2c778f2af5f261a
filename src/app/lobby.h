// Network races from the command line and the launcher: what was asked for, and the race in
// the game window that asks for it (game/net_play.h).
#pragma once

#include "platform/window.h"

// Takes --host PORT, --join ADDRESS:PORT, --start-when N, --name NAME, --code WORD and
// --net-autopilot from the command line (UTF-8, without the program's name). False, with one line
// on standard error, when one of them is wrong.
bool ReadNetworkRaceOptions(int argc, const char* const* argv);
// Whether a network race waits to be opened at Start.
bool NetworkRaceAsked();
// After a network race that could not begin: the next Start is an ordinary race again.
void ForgetAskedNetworkRace();
// The launcher's File > Host Network Race: says which addresses to give friends and, when the
// player agrees, hosts on the default port at the next Start.
bool AskToHostNetworkRace(plat::Window* launcher);
// The launcher's File > Join Network Race: the host's address and port in a dialog; true when
// the player joins (at the next Start).
bool AskToJoinNetworkRace(plat::Window* launcher);
// At Start, once the game window is up: hosts or joins. False, said in a message box, when
// the network race cannot be opened.
bool OpenAskedNetworkRace();
