// settings.txt: every setting added since options.opt, which keeps its 24 bytes. UTF-8
// "key = value" lines; keys the game does not know are kept as they were, a value it cannot
// use is replaced by its default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kSettingsFileName = "settings.txt";
// A longer file is not read: the game starts with its defaults (and saves over it).
constexpr size_t kSettingsMaxBytes = 64 * 1024;
constexpr size_t kSettingsMaxLines = 512;
constexpr size_t kSettingValueMaxBytes = 255;

struct Settings {
    // The village raced at Start, by name; empty for today's village.
    std::string village;

    // Every "key = value" line as read, in order, the known ones among them: saving writes
    // them back with the known values brought up to date.
    struct Line {
        std::string key, value;
    };
    std::vector<Line> lines;
};

// Reads the bytes of a settings file. Never fails: what cannot be read is left at its default.
void DecodeSettings(const uint8_t* data, size_t size, Settings& out);
std::string EncodeSettings(const Settings& settings);

enum class SettingsSaveResult { Saved, CannotCreate, ShortWrite };
// In the folder that keeps the player's settings. A missing or unreadable file gives the
// defaults.
void LoadSettingsFrom(const char* folder, Settings& out);
// Through settings.txt.new and a rename, so that a full disk keeps the old file.
SettingsSaveResult SaveSettingsTo(const char* folder, const Settings& settings);
