/*
 * Reads a whole file into memory under a size limit, and finishes a file written beside its final
 * place. Reading seeks to the end to learn the length before it allocates, and a failure leaves
 * the output empty. Committing closes the stream on every path, so the caller must not touch it
 * afterwards.
 */
#include "core/file.h"

#include <cstdio>

#include "platform/system.h"

FileReadResult ReadWholeFile(const char* path, size_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (path == nullptr)
        return FileReadResult::CannotOpen;
    bool notAFile = false;
    std::FILE* file = plat::OpenRegularFile(path, notAFile);
    if (file == nullptr)
        return notAFile ? FileReadResult::NotAFile : FileReadResult::CannotOpen;
    FileReadResult result = FileReadResult::Ok;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        result = FileReadResult::CannotOpen;
    } else if (static_cast<unsigned long>(length) > maxBytes) {
        result = FileReadResult::TooLarge;
    } else {
        bytes.resize(static_cast<size_t>(length));
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            result = FileReadResult::Truncated;
    }
    std::fclose(file);
    if (result != FileReadResult::Ok)
        bytes.clear();
    return result;
}

bool CommitTemporaryFile(std::FILE* file, bool written, const char* temporary, const char* path) {
    bool complete = std::fflush(file) == 0 && written;
    // The close stands before && so that it runs even when the flush or an earlier write failed.
    complete = std::fclose(file) == 0 && complete;
    if (!complete || !plat::ReplaceFileWith(temporary, path)) {
        plat::RemoveFile(temporary);
        return false;
    }
    return true;
}
