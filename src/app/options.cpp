#include "app/options.h"

#include <cstdio>
#include <cstring>

#include "platform/system.h"

namespace {

constexpr const char* kOptionsFileName = "options.opt";
constexpr const char* kOptionsTempName = "options.opt.new";
constexpr const char* kSaveErrorFormat = "Error saving the options file [%s].";
constexpr const char* kSaveErrorCaption = "Tarnwick Software";

// The first bytes of a longer file decide; text mode never needs more than two raw bytes for
// one data byte.
constexpr size_t kOptionsReadLimit = 2 * sizeof(Options) + 16;

// a + separator + b into out; false, with an empty result, when it does not fit.
bool JoinPath(char* out, const char* a, const char* b) {
    const int written = std::snprintf(out, kPathCapacity, "%s%c%s", a, plat::kPathSeparator, b);
    if (written < 0 || written >= kPathCapacity || !FitsPathLimit(out)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

} // namespace

void FindGameFolders(const char* executableFolder, const char* configHome, GameFolders& out) {
    out.media[0] = '\0';
    out.settings[0] = '\0';
    out.installed = false;
    char beside[kPathCapacity];
    if (!JoinPath(beside, executableFolder, "media")) {
        return; // too deep a folder: every file counts as missing
    }
    if (!plat::FolderExists(beside)) {
        // <prefix>/games/trolvan -> <prefix>/share/games/trolvan-races/media
        char prefix[kPathCapacity];
        std::snprintf(prefix, sizeof(prefix), "%s", executableFolder);
        const int cut = plat::LastSeparatorIndex(prefix);
        char installed[kPathCapacity];
        const char sep = plat::kPathSeparator;
        if (cut >= 0) {
            prefix[cut] = '\0';
            const int written =
                std::snprintf(installed, sizeof(installed),
                              "%s%cshare%cgames%ctrolvan-races%cmedia", prefix, sep, sep, sep, sep);
            if (written > 0 && written < kPathCapacity && plat::FolderExists(installed)) {
                std::memcpy(out.media, installed, static_cast<size_t>(written) + 1);
                out.installed = true;
                if (configHome && configHome[0]) {
                    JoinPath(out.settings, configHome, "trolvan-races");
                }
                return;
            }
        }
    }
    std::memcpy(out.media, beside, sizeof(beside));
    std::memcpy(out.settings, beside, sizeof(beside));
}

bool CurrentGameFolders(GameFolders& out) {
    // Room for an executable's path longer than any media path: its own name may be long.
    char folder[4096] = {};
    out.media[0] = '\0';
    out.settings[0] = '\0';
    out.installed = false;
    if (!plat::ExecutablePath(folder, sizeof(folder))) {
        return false;
    }
    int cut = plat::LastSeparatorIndex(folder);
    if (cut >= 0) {
        folder[cut] = '\0';
    }
    char config[kPathCapacity] = {};
    plat::UserConfigFolder(config, sizeof(config));
    FindGameFolders(folder, config, out);
    return out.media[0] != '\0';
}

bool CreateFolders(const char* path) {
    char partial[kPathCapacity];
    const size_t length = strnlen(path, kPathCapacity);
    if (length == 0 || length >= kPathCapacity) {
        return false;
    }
    std::memcpy(partial, path, length + 1);
    // Each parent first; a level that cannot be made (a drive, a folder we may not list) is
    // left to the last test.
    for (size_t i = 1; i < length; ++i) {
        if (partial[i] == plat::kPathSeparator) {
            partial[i] = '\0';
            if (!plat::FolderExists(partial)) {
                plat::CreateFolder(partial);
            }
            partial[i] = plat::kPathSeparator;
        }
    }
    return plat::CreateFolder(partial);
}

bool MakeMediaPath(char* out, const char* name) {
    out[0] = '\0';
    GameFolders folders;
    if (!CurrentGameFolders(folders)) {
        return false;
    }
    // A path that does not fit is refused rather than cut short: the file counts as missing.
    return JoinPath(out, folders.media, name);
}

bool MakeMediaPathInPlace(char* buffer) {
    char name[kPathCapacity] = {};
    size_t length = strnlen(buffer, kPathCapacity - 1);
    std::memcpy(name, buffer, length);
    return MakeMediaPath(buffer, name);
}

size_t EncodeOptionsFile(const Options& options, uint8_t* out, size_t capacity) {
    uint8_t raw[sizeof(Options)];
    const int32_t values[6] = {options.width,       options.windowed,
                               options.lights,      options.backgroundMusic,
                               options.useJoystick, options.highQualityTextures};
    for (int i = 0; i < 6; ++i) {
        uint32_t v = static_cast<uint32_t>(values[i]);
        for (int b = 0; b < 4; ++b) {
            raw[i * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
        }
    }
    size_t n = 0;
    for (uint8_t byte : raw) {
        if (byte == 0x0A) {
            if (n + 2 > capacity) {
                return 0;
            }
            out[n++] = 0x0D;
            out[n++] = 0x0A;
        } else {
            if (n + 1 > capacity) {
                return 0;
            }
            out[n++] = byte;
        }
    }
    return n;
}

int DecodeOptionsFile(const uint8_t* data, size_t size, Options& options) {
    uint8_t bytes[sizeof(Options)] = {};
    size_t n = 0;
    for (size_t i = 0; i < size && n < sizeof(bytes); ++i) {
        uint8_t byte = data[i];
        if (byte == 0x1A) {
            break; // end of a text file
        }
        if (byte == 0x0D && i + 1 < size && data[i + 1] == 0x0A) {
            byte = 0x0A;
            ++i;
        }
        bytes[n++] = byte;
    }
    int items = static_cast<int>(n / 4);
    int32_t* fields[6] = {&options.width,       &options.windowed,
                          &options.lights,      &options.backgroundMusic,
                          &options.useJoystick, &options.highQualityTextures};
    for (int i = 0; i < items; ++i) {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b) {
            v |= static_cast<uint32_t>(bytes[i * 4 + b]) << (8 * b);
        }
        *fields[i] = static_cast<int32_t>(v);
    }
    return items;
}

void LoadOptionsFrom(const GameFolders& folders, Options& options) {
    char path[kPathCapacity];
    if (!folders.settings[0] || !JoinPath(path, folders.settings, kOptionsFileName)) {
        return; // keep the values we have
    }
    std::FILE* file = plat::OpenFile(path, "rb");
    if (!file) {
        return;
    }
    uint8_t data[kOptionsReadLimit];
    size_t size = std::fread(data, 1, sizeof(data), file);
    std::fclose(file);
    Options read = options;
    if (DecodeOptionsFile(data, size, read) < 6) {
        // A short file: windowed 640 x 480 with lights.
        options = Options{640, 1, 1, 0, 0, 0};
        return;
    }
    options = read;
}

void LoadOptions(Options& options) {
    GameFolders folders;
    if (CurrentGameFolders(folders)) {
        LoadOptionsFrom(folders, options);
    }
}

OptionsSaveResult WriteOptionsFile(const Options& options, const char* path,
                                   const char* temporaryPath) {
    if (!path[0] || !temporaryPath[0]) {
        return OptionsSaveResult::CannotCreate;
    }
    std::FILE* file = plat::OpenFile(temporaryPath, "wb");
    if (!file) {
        return OptionsSaveResult::CannotCreate;
    }
    uint8_t data[2 * sizeof(Options)];
    size_t size = EncodeOptionsFile(options, data, sizeof(data));
    bool complete = std::fwrite(data, 1, size, file) == size;
    complete = (std::fflush(file) == 0) && complete;
    complete = (std::fclose(file) == 0) && complete;
    // The old file is replaced only by a complete new one, so a full disk loses nothing.
    if (!complete || !plat::ReplaceFileWith(temporaryPath, path)) {
        plat::RemoveFile(temporaryPath);
        return OptionsSaveResult::ShortWrite;
    }
    return OptionsSaveResult::Saved;
}

OptionsSaveResult StoreOptions(const GameFolders& folders, const Options& options, char* path) {
    char temporaryPath[kPathCapacity] = {};
    path[0] = '\0';
    const bool named = folders.settings[0] && JoinPath(path, folders.settings, kOptionsFileName) &&
                       JoinPath(temporaryPath, folders.settings, kOptionsTempName);
    if (folders.installed) {
        // The player chose settings that would silently be gone at the next start: say so.
        if (!named) {
            std::snprintf(path, kPathCapacity, "%s", kOptionsFileName);
            return OptionsSaveResult::NoSettingsFolder;
        }
        if (!CreateFolders(folders.settings)) {
            return OptionsSaveResult::NoSettingsFolder;
        }
    }
    const OptionsSaveResult result = WriteOptionsFile(options, path, temporaryPath);
    if (folders.installed && result == OptionsSaveResult::CannotCreate) {
        return OptionsSaveResult::NoSettingsFolder;
    }
    return result;
}

void SaveOptions(const Options& options) {
    GameFolders folders;
    CurrentGameFolders(folders);
    char path[kPathCapacity];
    const OptionsSaveResult result = StoreOptions(folders, options, path);
    if (result == OptionsSaveResult::ShortWrite || result == OptionsSaveResult::NoSettingsFolder) {
        char message[kPathCapacity + 64];
        std::snprintf(message, sizeof(message), kSaveErrorFormat, path);
        plat::ShowMessageBox(message, kSaveErrorCaption, plat::kMbOk | plat::kMbIconExclamation);
    }
}
