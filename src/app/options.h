// The options file and the media paths.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "core/utf8.h"

// Path buffers hold UTF-8 text of up to 259 characters and the terminator.
constexpr int kPathCapacity = kPathBytes;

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

void LoadOptions(Options& options);
// Writes options.opt through a temporary file; a short write shows the error box and keeps
// the old file. A portable copy with no media folder saves nothing and shows nothing; an
// installed game whose settings folder cannot be made shows the box.
void SaveOptions(const Options& options);

enum class OptionsSaveResult { Saved, CannotCreate, ShortWrite, NoSettingsFolder };
// The file work of LoadOptions and SaveOptions in the given folders. path receives the full
// path of options.opt (kPathCapacity characters), for the error message.
void LoadOptionsFrom(const GameFolders& folders, Options& options);
OptionsSaveResult StoreOptions(const GameFolders& folders, const Options& options, char* path);
// The file work of SaveOptions, without the message box.
OptionsSaveResult WriteOptionsFile(const Options& options, const char* path,
                                   const char* temporaryPath);

// The options file's bytes as written in text mode: each 0x0A becomes 0x0D 0x0A.
size_t EncodeOptionsFile(const Options& options, uint8_t* out, size_t capacity);
// Reads them back: 0x0D 0x0A is read as 0x0A and 0x1A ends the data. Returns the number of
// whole 4-byte items that were read (at most six).
int DecodeOptionsFile(const uint8_t* data, size_t size, Options& options);
