/*
 * Turns the settings into lines of key and value in a text file and back. Loading reads the bytes
 * and hands them to DecodeSettings, which fills both the typed field and the list of lines; saving
 * goes through EncodeSettings, which puts the typed field back over its line in a copy of that
 * list. Both directions use the same tests for keys and clean text. The saved text goes to a
 * temporary that takes the old file's place only once it is complete.
 */
#include "core/settings.h"

#include <cstdio>
#include <cstring>

#include "core/file.h"
#include "core/media.h"
#include "platform/system.h"

namespace {

constexpr const char* kKeyVillage = "village";

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(const char* begin, const char* end) {
    while (begin < end && IsSpace(*begin))
        ++begin;
    while (end > begin && IsSpace(end[-1]))
        --end;
    return std::string(begin, end);
}

// Well-formed UTF-8 without control characters: anything else is not a value we can keep.
bool IsCleanText(const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        // A tab counts as a control character here, so one inside a value spoils it; Trim has
        // removed those at the ends.
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        uint32_t code = 0;
        if (c >= 0xC2 && c <= 0xDF)
            more = 1, code = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2, code = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3, code = c & 0x07;
        else
            return false;
        if (i + static_cast<size_t>(more) >= n)
            return false;
        for (int k = 1; k <= more; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: for 0xC3 0xA9 code starts at 3, and 3 << 6
            // with 0x29 gives 0xE9.
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += static_cast<size_t>(more) + 1;
    }
    return true;
}

bool IsKey(const std::string& key) {
    if (key.empty() || key.size() > 64)
        return false;
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

bool IsKnown(const std::string& key) {
    return key == kKeyVillage;
}

void ApplyKnown(Settings& out, const std::string& key, const std::string& value) {
    if (key == kKeyVillage)
        out.village = value; // any clean one-line name; whether it exists is the game's to say
}

// An empty value is the default: it needs no line of its own.
void SetLine(Settings& s, const char* key, const std::string& value) {
    // A line already there is changed in place, even to an empty value, so the file keeps its
    // order.
    for (Settings::Line& line : s.lines)
        if (line.key == key) {
            line.value = value;
            return;
        }
    if (!value.empty())
        s.lines.push_back(Settings::Line{key, value});
}

} // namespace

void DecodeSettings(const uint8_t* data, size_t size, Settings& out) {
    out = Settings{};
    const char* text = reinterpret_cast<const char*>(data);
    size_t at = 0;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        at = 3; // a byte-order mark, as some editors write
    // The limit counts the keys kept, not the lines of the file: comments and repeated keys use
    // none of it.
    while (at < size && out.lines.size() < kSettingsMaxLines) {
        size_t end = at;
        while (end < size && data[end] != '\n')
            ++end;
        size_t stop = end;
        if (stop > at && data[stop - 1] == '\r')
            --stop;
        const char* line = text + at;
        const char* lineEnd = text + stop;
        // Moved on before the tests below, so that a skipped line cannot be read again. After a
        // last line without a newline this is size + 1, which ends the loop.
        at = end + 1;
        // Only the first '=' divides the line: "a = b = c" has the key "a" and the value "b = c".
        const char* equals = static_cast<const char*>(std::memchr(line, '=', lineEnd - line));
        if (equals == nullptr)
            continue; // blank lines, comments and anything else without a key
        std::string key = Trim(line, equals);
        std::string value = Trim(equals + 1, lineEnd);
        // "# a = b" ends here, since '#' and the space are not allowed in a key.
        if (!IsKey(key))
            continue;
        if (!IsCleanText(value)) {
            if (!IsKnown(key))
                continue;  // nothing we could write back as it was
            value.clear(); // a bad value: the default
        }
        if (IsKnown(key) && value.size() > kSettingValueMaxBytes)
            value.clear();
        // Must come before the push below, which moves key and value away. It runs for repeated
        // keys too, so the field agrees with the kept line.
        ApplyKnown(out, key, value);
        bool replaced = false;
        for (Settings::Line& kept : out.lines)
            if (kept.key == key) {
                kept.value = value; // the last of two equal keys counts
                replaced = true;
            }
        if (!replaced)
            out.lines.push_back(Settings::Line{std::move(key), std::move(value)});
    }
}

std::string EncodeSettings(const Settings& settings) {
    Settings s = settings;
    const bool goodVillage = IsCleanText(s.village) && s.village.size() <= kSettingValueMaxBytes;
    SetLine(s, kKeyVillage, goodVillage ? s.village : std::string());
    std::string text = "# Trolvan Races settings (options.opt keeps the six first ones)\n";
    for (const Settings::Line& line : s.lines)
        if (IsKey(line.key) && IsCleanText(line.value))
            text += line.key + " = " + line.value + "\n";
    return text;
}

void LoadSettingsFrom(const char* folder, Settings& out) {
    out = Settings{};
    char path[kPathCapacity];
    if (!folder || !folder[0] || !JoinPath(path, folder, kSettingsFileName))
        return;
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(path, kSettingsMaxBytes, bytes) != FileReadResult::Ok)
        return;
    DecodeSettings(bytes.data(), bytes.size(), out);
}

SettingsSaveResult SaveSettingsTo(const char* folder, const Settings& settings) {
    char path[kPathCapacity], temporary[kPathCapacity];
    if (!folder || !folder[0] || !JoinPath(path, folder, kSettingsFileName) ||
        !JoinPath(temporary, folder, "settings.txt.new"))
        return SettingsSaveResult::CannotCreate;
    std::FILE* file = plat::OpenFile(temporary, "wb");
    if (!file)
        return SettingsSaveResult::CannotCreate;
    const std::string text = EncodeSettings(settings);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return CommitTemporaryFile(file, written, temporary, path) ? SettingsSaveResult::Saved
                                                               : SettingsSaveResult::ShortWrite;
}
