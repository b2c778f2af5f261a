// Where the player's own files live: beside the media for a portable copy (media/villages/,
// media/replays/, media/records.txt), in the user's data folder for the installed game
// ($XDG_DATA_HOME/trolvan-races/ on Linux, the same names below it).
#pragma once

#include "core/media.h"

enum class PlayerFolderKind { Villages, Replays };

// The player's folder of this kind (kPathCapacity bytes). A portable copy's villages folder
// holds the shipped villages too (they are listed once, under their own names). False, with
// an empty result, when there is none.
bool PlayerFolder(const GameFolders& folders, PlayerFolderKind kind, char* out);
// A file of the player's beside those folders, such as the records.
bool PlayerDataFile(const GameFolders& folders, const char* name, char* out);
