// The options file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/types.h"

void LoadOptions(Options& options);
// Writes options.opt through a temporary file; a short write shows the error box and keeps
// the old file. With no media folder nothing is saved and nothing is shown.
void SaveOptions(const Options& options);

enum class OptionsSaveResult { Saved, CannotCreate, ShortWrite };
// The file work of SaveOptions, without the message box.
OptionsSaveResult WriteOptionsFile(const Options& options, const char* path,
                                   const char* temporaryPath);

// The options file's bytes as written in text mode: each 0x0A becomes 0x0D 0x0A.
size_t EncodeOptionsFile(const Options& options, uint8_t* out, size_t capacity);
// Reads them back: 0x0D 0x0A is read as 0x0A and 0x1A ends the data. Returns the number of
// whole 4-byte items that were read (at most six).
int DecodeOptionsFile(const uint8_t* data, size_t size, Options& options);
