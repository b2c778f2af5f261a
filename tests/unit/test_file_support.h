// Small file helpers of the tests: whole files as bytes, the little-endian integers of the
// options file, the suite's own scratch folders and a disk that fills up.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <algorithm>
#include <csignal>

#include <sys/resource.h>
#endif

#include "core/media.h"
#include "platform/system.h"

// A folder of the test's own, made empty: <the suite's folder>/scratch/NAME. Tests write,
// rename and remove files only below it (or in the suite's own media folder), never in a
// folder that other programs or another test run share, such as the system's temporary one.
inline std::filesystem::path ScratchFolder(const std::string& name) {
    auto utf8 = [](const char* text) {
        return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text)));
    };
    char exe[kPathCapacity] = {};
    std::filesystem::path folder;
    if (plat::ExecutablePath(exe, sizeof(exe))) {
        exe[plat::LastSeparatorIndex(exe)] = '\0';
        folder = utf8(exe);
    } else {
        folder = std::filesystem::current_path();
    }
    folder = folder / "scratch" / utf8(name.c_str());
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    return folder;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return bytes;
    }
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    std::fclose(f);
    return bytes;
}

// False when the file cannot be written whole.
inline bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    const bool whole =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && whole;
}

inline std::vector<uint8_t> Le32(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> out;
    for (int32_t v : values) {
        for (int b = 0; b < 4; ++b) {
            out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
        }
    }
    return out;
}

#if !defined(_WIN32)
// A file size limit on this process: the system then refuses every byte past it, on the same
// file system and the same folder as a real save, as a full disk does. SIGXFSZ is ignored so
// that the refusal is an error the writer sees, not the end of the process. Nothing else may
// write while it holds (the test's own output comes after).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = std::min(bytes, saved_.rlim_max);
        active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    bool Active() const { return active_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
    bool active_ = false;
};
#endif
