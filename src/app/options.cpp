/*
 * Keeps the player's display, music and joystick choices in options.opt as six 32-bit values in a
 * fixed order, with text-mode line endings. Loading goes from the settings folder's path through a
 * bounded read to the decoder, and the caller's values are replaced only as a whole. Saving builds
 * the path, encodes the values into a temporary file and commits that file under the real name.
 * The inner saving steps report by result code, and the outermost one decides whether to show a
 * message box.
 */
#include "app/options.h"

#include <cstdio>
#include <cstring>

#include "core/file.h"
#include "core/media.h"
#include "platform/system.h"

namespace {

constexpr const char* kOptionsFileName = "options.opt";
constexpr const char* kOptionsTempName = "options.opt.new";
constexpr const char* kSaveErrorFormat = "Error saving the options file [%s].";
constexpr const char* kSaveErrorCaption = "Tarnwick Software";

// The first bytes of a longer file decide; text mode never needs more than two raw bytes for
// one data byte.
constexpr size_t kOptionsReadLimit = 2 * sizeof(Options) + 16;

} // namespace

// Lays the values out lowest byte first, whatever the machine's own byte order. A value of 10 is
// 0A 00 00 00 and goes out as 0D 0A 00 00 00, five bytes for four. Returns 0 when out is too
// small, though some bytes may already have been stored there.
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
        // Only the pair is joined: a 0x0D before another byte, or standing last, is kept as data.
        // Stepping i here passes over the 0x0A, which would otherwise be stored twice.
        if (byte == 0x0D && i + 1 < size && data[i + 1] == 0x0A) {
            byte = 0x0A;
            ++i;
        }
        bytes[n++] = byte;
    }
    // Rounds down, so a value cut off in the middle is dropped: 10 data bytes give 2 items, and
    // the remaining fields keep what the caller had in them.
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
    bool notAFile = false;
    std::FILE* file = plat::OpenRegularFile(path, notAFile);
    if (!file) {
        if (notAFile) {
            std::fprintf(stderr, "trolvan: %s: %s\n", path, kNotAFileLine);
        }
        return;
    }
    uint8_t data[kOptionsReadLimit];
    size_t size = std::fread(data, 1, sizeof(data), file);
    std::fclose(file);
    // Decoding fills the fields one by one, so it works on a copy and a short file's partial
    // values never reach the caller. An empty file counts as short; one that cannot be opened
    // changes nothing.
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
    // Room for the worst case, where every byte is 0x0A and doubles, so the encoder cannot run out
    // of space here.
    uint8_t data[2 * sizeof(Options)];
    size_t size = EncodeOptionsFile(options, data, sizeof(data));
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (!CommitTemporaryFile(file, written, temporaryPath, path)) {
        return OptionsSaveResult::ShortWrite;
    }
    return OptionsSaveResult::Saved;
}

OptionsSaveResult StoreOptions(const GameFolders& folders, const Options& options, char* path) {
    char temporaryPath[kPathCapacity] = {};
    // Both paths start empty, so a portable copy without a settings folder gets CannotCreate from
    // WriteOptionsFile before any file is opened.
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
    // SaveOptions stays quiet about CannotCreate, which suits a portable copy; an installed game
    // needs the result that brings up the box.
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
        plat::ShowMessageBox(message, kSaveErrorCaption, plat::MessageKind::Problem);
    }
}
