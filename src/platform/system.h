// Platform contract: clock, the executable's own folder, documents and message boxes.
// Each back end (win32/, linux/) implements exactly these functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace plat {

// The system's millisecond counter; wraps after 2^32 ms like the Windows one.
uint32_t MillisecondClock();

// Raise / restore the scheduler's timer resolution to 1 ms for the race.
void BeginFineTimer();
void EndFineTimer();

// Processor time the process has used so far, user and system, in seconds (benchmarks).
double ProcessCpuSeconds();

// The process's resident memory (working set) in bytes, 0 when it cannot be read (tests).
size_t ProcessResidentBytes();

// The separator between folders in a path on this system.
extern const char kPathSeparator;

// Paths given to and taken from these functions are UTF-8, on every system.

// Writes the full path of the running executable into out (capacity bytes, always
// terminated). Returns false when it cannot be found or does not fit.
bool ExecutablePath(char* out, size_t capacity);

// Index of the last path separator in path, or -1. No byte of a UTF-8 character other than
// the separator itself has its value, so a plain search serves.
int LastSeparatorIndex(const char* path);

// fopen for a UTF-8 path, whatever the system's code page: every file the game reads or
// writes is opened through this. nullptr when it cannot be opened.
std::FILE* OpenFile(const char* utf8Path, const char* mode);

// The same to read, only a regular file, and without waiting: a folder, a pipe, a device or
// anything else is refused with notAFile set (nullptr and notAFile clear: it cannot be opened).
std::FILE* OpenRegularFile(const char* utf8Path, bool& notAFile);

// Deletes a file; false when it could not be deleted.
bool RemoveFile(const char* utf8Path);

// Replace `path` with a temporary file after it was written completely: the rename that
// makes the new file visible at once. Returns false when it could not be replaced.
bool ReplaceFileWith(const char* temporaryPath, const char* path);

// True when path names an existing folder.
bool FolderExists(const char* path);

// Creates one folder (its parent must exist), readable only by the user where the system has
// such rights. True when it exists afterwards.
bool CreateFolder(const char* path);

// The user's folder for programs' settings (on Linux $XDG_CONFIG_HOME, else ~/.config), always
// terminated. False, with an empty result, when there is none: the Windows build is always a
// portable copy and keeps its settings beside its media.
bool UserConfigFolder(char* out, size_t capacity);

// The user's folder for programs' data (on Linux $XDG_DATA_HOME, else ~/.local/share), the
// same way; the Windows build has none.
bool UserDataFolder(char* out, size_t capacity);

// A program that has no console of its own (the Windows game) writes its standard output to
// the console it was started from, when standard output goes nowhere else.
void UseParentConsole();

// Message boxes, without an owner window, of the kinds the game shows.
enum class MessageKind : uint8_t {
    Problem,     // something did not work and the game goes on: OK, a warning sign
    Information, // OK, an information sign
    Fatal,       // the program stops after it: OK, a stop sign
    Question,    // Yes (the default) or No, a warning sign
};
enum class MessageAnswer : uint8_t {
    NotShown, // the box could not be shown: nobody answered
    Ok,
    Yes,
    No, // also Escape and the close box of a question
};
// Shows the box and waits for the answer; the game hears no event meanwhile.
MessageAnswer ShowMessageBox(const char* text, const char* caption, MessageKind kind);

} // namespace plat
