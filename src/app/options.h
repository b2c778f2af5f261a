// The options file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/media.h"
#include "core/types.h"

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
