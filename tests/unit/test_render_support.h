// Helpers shared by the render tests: one hidden GL context for the whole run, and files
// written into the media folder beside the test executable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/media.h"
#include "platform/window.h"

// Made on first use and kept until the process ends; false when no context can be made.
inline bool RenderTestContext() {
    static const bool ok = plat::CreateHiddenGLContext(64, 64);
    return ok;
}

#define REQUIRE_GL()                                                                               \
    do {                                                                                           \
        if (!RenderTestContext())                                                                  \
            GTEST_SKIP() << "no OpenGL context";                                                   \
    } while (0)

inline bool WriteMediaFile(const char* name, const std::vector<uint8_t>& bytes) {
    char path[kPathCapacity];
    if (!MakeMediaPath(path, name))
        return false;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

inline void RemoveMediaFile(const char* name) {
    char path[kPathCapacity];
    if (MakeMediaPath(path, name))
        std::remove(path);
}
