// File > Cup and --cup: one race round each village of a list in turn against the computer,
// in the race window (game/cup_race.h). The list is the command line's, or the villages ticked
// "In the cup" in the Village dialog, or the three shipped ones.
#pragma once

#include <string>
#include <vector>

#include "game/cup.h"

// The villages named in a comma-separated list (as listed by --list-villages), or the three
// shipped ones for none; false, with why, when one is no village that can be raced.
bool CupVillageList(const char* names, std::vector<CupVillage>& out, std::string& why);

// The cup's villages as settings.txt keeps them: names in the Village dialog's order, comma
// separated. A name with a comma in it cannot be told apart and is left out; the list is cut
// at the names that fit a setting's value.
std::string JoinCupNames(const std::vector<std::string>& names);
std::vector<std::string> SplitCupNames(const std::string& text);
// The names ticked in the Village dialog (none: the shipped three), and keeping them.
std::vector<std::string> ChosenCupNames();
bool SaveCupNames(const std::vector<std::string>& names);

// --cup [NAME,NAME...], before any window system starts: the list of the cup it starts.
void SetCommandLineCup(const char* names);
bool CupFromCommandLine();
// The cup begun in the game, ready for the race window to open on its first village; says
// why in a message box when it cannot be raced (false).
bool BeginCup();
