// The one reader of whole files: every file format is parsed from the bytes it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class FileReadResult {
    Ok,
    CannotOpen,
    TooLarge,  // longer than the caller's limit: not read at all
    Truncated, // shorter than it said when it was opened
};

// Reads the file at path into bytes, refusing files longer than maxBytes.
FileReadResult ReadWholeFile(const char* path, size_t maxBytes, std::vector<uint8_t>& bytes);
