// The one reader of whole files: every file format is parsed from the bytes it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

enum class FileReadResult {
    Ok,
    CannotOpen,
    TooLarge,  // longer than the caller's limit: not read at all
    Truncated, // shorter than it said when it was opened
    NotAFile,  // a folder, a pipe, a device: never read, never waited on
};

// What every reader says of a path that is no regular file, on every system.
constexpr const char* kNotAFileLine = "not a file: a folder, a pipe or a device";

// Reads the file at path into bytes, refusing files longer than maxBytes and anything but a
// regular file.
FileReadResult ReadWholeFile(const char* path, size_t maxBytes, std::vector<uint8_t>& bytes);

// Finishes a file written to a temporary beside its place: closes it and, when every byte was
// written (written) and reached the disk, puts it in path's place at once. Otherwise the
// temporary is removed and the old file at path is left as it was, so that a full disk loses
// nothing. False in that case.
bool CommitTemporaryFile(std::FILE* file, bool written, const char* temporary, const char* path);
