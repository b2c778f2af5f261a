// A file read whole for a decoder, and what its reader answers when the file itself cannot be
// read: the replay and records readers fail alike, each in its own words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file.h"

template <class Result> struct FileReadFailure {
    Result result;
    const char* why;
};

template <class Result> struct FileReadFailures {
    FileReadFailure<Result> tooLarge;
    Result truncated; // why: "cut short while it was read"
    FileReadFailure<Result> cannotOpen;
    Result notAFile; // why: kNotAFileLine
};

// decode(data, size) on the file at path, when it reads whole within maxBytes; otherwise the
// failure's result, with its line in why.
template <class Result, class Decode>
Result DecodeWholeFile(const char* path, size_t maxBytes, const FileReadFailures<Result>& failures,
                       std::string& why, Decode decode) {
    std::vector<uint8_t> bytes;
    switch (ReadWholeFile(path, maxBytes, bytes)) {
    case FileReadResult::Ok:
        return decode(bytes.data(), bytes.size());
    case FileReadResult::TooLarge:
        why = failures.tooLarge.why;
        return failures.tooLarge.result;
    case FileReadResult::Truncated:
        why = "cut short while it was read";
        return failures.truncated;
    case FileReadResult::NotAFile:
        why = kNotAFileLine;
        return failures.notAFile;
    case FileReadResult::CannotOpen:
        break;
    }
    why = failures.cannotOpen.why;
    return failures.cannotOpen.result;
}
