// Where the game's files are: the media folder and the paths of the files in it, and the
// folder that keeps the player's settings.
#pragma once

#include "core/utf8.h"

// Path buffers hold UTF-8 text of up to 259 characters and the terminator.
constexpr int kPathCapacity = kPathBytes;

// folder + separator + name into out (kPathCapacity bytes); false, with an empty result, when
// it does not fit in the path limit.
bool JoinPath(char* out, const char* folder, const char* name);

// Where the game's files are. media/ beside the executable comes first (the build tree, a
// portable copy), then ../share/games/trolvan-races/media as a package installs it. A portable
// copy keeps options.opt beside its media; an installed game in the user's configuration
// folder, since it must never write below the system's folders.
struct GameFolders {
    char media[kPathCapacity];    // no trailing separator
    char settings[kPathCapacity]; // empty when an installed game has nowhere to keep them
    bool installed;
};
// executableFolder without a trailing separator; configHome is the user's configuration folder
// ("" when there is none). When neither media folder exists the one beside the executable is
// named, so that every file counts as missing.
void FindGameFolders(const char* executableFolder, const char* configHome, GameFolders& out);
// The same for the running executable. False when its path cannot be found or is too long.
bool CurrentGameFolders(GameFolders& out);
// Creates a folder and any missing parents. True when it exists afterwards.
bool CreateFolders(const char* path);

// "<media folder>\<name>" with this system's separator. Returns false, with an empty result,
// when the path is longer than 259 characters (UTF-16 code units): the file then counts as
// missing, rather than being looked for under a path cut short.
bool MakeMediaPath(char* out, const char* name);
bool MakeMediaPathInPlace(char* buffer);

// The media path of the icon with this resource id ("icon107.ico").
bool MakeIconPath(char* out, int iconId);
