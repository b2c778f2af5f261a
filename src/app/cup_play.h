// File > Cup and --cup: one race round each village of a list in turn against the computer.
// After each race the panel shows the table and the next village; when the result pause is
// over the next village's race starts; after the last the panel shows the cup's winner, the
// player's points are kept in the records and the launcher opens again. R restarts the
// current race; Q or Escape leaves the cup for the launcher.
#pragma once

#include <string>
#include <vector>

#include "game/cup.h"

// The villages named in a comma-separated list (as listed by --list-villages), or the three
// shipped ones for none; false, with why, when one is no village that can be raced.
bool CupVillageList(const char* names, std::vector<CupVillage>& out, std::string& why);

// --cup [NAME,NAME...], before any window system starts.
void SetCommandLineCup(const char* names);
bool CupFromCommandLine();
// Starts the cup (the command line's list, or the shipped villages) in the race window; says
// why in a message box when it cannot (false).
bool StartCup();
bool CupActive();
// After each frame of the game: scores a race that was won, and after its pause starts the
// next village's race or ends the cup.
void FollowCup();
// Q or Escape: the cup ends and the launcher opens again.
void LeaveCup();
