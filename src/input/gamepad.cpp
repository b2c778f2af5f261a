// The game pad's readings and the player's controller mappings.
#include "input/gamepad.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/file.h"
#include "core/media.h"

namespace {

// Turns raw pad state into the PadReading the driving code uses, and vets the player's mapping
// file before handing it to the platform. Each read goes through a GamepadDevice function pointer,
// so the first pad, the other pads and a caller's own device share one conversion. Mapping text is
// loaded whole, checked line by line, and passed on only if no line fails. The readings keep no
// state between calls; noticing a fresh press is left to the caller.
constexpr GamepadDevice kPlatformGamepad = {plat::GamepadRead};
bool ReadSecondPad(plat::GamepadState* state) {
    return plat::GamepadReadOther(1, state);
}
bool ReadThirdPad(plat::GamepadState* state) {
    return plat::GamepadReadOther(2, state);
}
bool ReadFourthPad(plat::GamepadState* state) {
    return plat::GamepadReadOther(3, state);
}
constexpr GamepadDevice kOtherGamepads[plat::kOtherPads] = {
    {ReadSecondPad}, {ReadThirdPad}, {ReadFourthPad}};

// Full scale is 32767, so a signed 16-bit low of -32768 would come to just under -1; the clamp
// holds it at -1.
float Axis(int32_t value) {
    return std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
}

float Trigger(int32_t value) {
    return std::clamp(static_cast<float>(value) / 32767.0f, 0.0f, 1.0f);
}

bool IsHex(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A control's text: no control characters (tabs aside), no commas.
bool IsFieldByte(uint8_t c) {
    // Bytes from 0x80 up pass, so UTF-8 names are accepted.
    return c != ',' && (c >= 0x20 || c == '\t') && c != 0x7F;
}

// "GUID,name,key:value,key:value,..." with an optional comma at the end. The GUID is SDL's 32
// hexadecimal digits, or "xinput"; a key or value may be anything but a comma or control.
bool IsMappingLine(const uint8_t* s, size_t n) {
    size_t i = 0;
    size_t digits = 0;
    while (i < n && IsHex(s[i])) {
        ++i;
        ++digits;
    }
    // The x is not a hexadecimal digit, so this prefix leaves digits at 0 and needs its own way
    // past the 32-digit test.
    const bool xinput = n >= 6 && std::equal(s, s + 6, reinterpret_cast<const uint8_t*>("xinput"));
    if (xinput) {
        i = 6;
    } else if (digits != 32) {
        return false;
    }
    // The bound is tested before s[i++] reads, and the same expression steps over the comma.
    if (i >= n || s[i++] != ',') {
        return false;
    }
    const size_t nameStart = i;
    while (i < n && IsFieldByte(s[i])) {
        ++i;
    }
    if (i == nameStart || i >= n || s[i++] != ',') {
        return false;
    }
    int fields = 0;
    while (i < n) {
        const size_t start = i;
        // 0 can stand for no colon yet, since the GUID and name already put every field's index
        // well above 0.
        size_t colon = 0;
        while (i < n && IsFieldByte(s[i])) {
            if (s[i] == ':' && colon == 0) {
                colon = i;
            }
            ++i;
        }
        // Only the first colon splits the field, so a:b:c is key a with value b:c, while :b and a:
        // are refused. An empty field between two commas has no colon and fails here too.
        if (colon == 0 || colon == start || colon + 1 == i) {
            return false; // not key:value
        }
        ++fields;
        if (i < n) {
            if (s[i] != ',') {
                return false;
            }
            ++i;
        }
    }
    return fields > 0;
}

} // namespace

PadReading PadReadingFromState(bool connected, const plat::GamepadState& state) {
    PadReading pad;
    // Without a pad the state is ignored and everything stays at rest.
    if (!connected) {
        return pad;
    }
    pad.connected = true;
    pad.stickX = Axis(state.leftX);
    pad.stickY = Axis(state.leftY);
    pad.leftTrigger = Trigger(state.leftTrigger);
    pad.rightTrigger = Trigger(state.rightTrigger);
    pad.start = (state.buttons & plat::kPadButtonStart) != 0;
    pad.back = (state.buttons & plat::kPadButtonBack) != 0;
    return pad;
}

PadReading ReadGamepad() {
    return ReadGamepad(kPlatformGamepad);
}

const GamepadDevice& OtherGamepad(int other) {
    // Out-of-range numbers are clamped to the nearest pad rather than indexing outside the table:
    // 0 gives the first entry, 2 the second.
    return kOtherGamepads[other < 1                  ? 0
                          : other > plat::kOtherPads ? plat::kOtherPads - 1
                                                     : other - 1];
}

PadReading ReadGamepad(const GamepadDevice& device) {
    plat::GamepadState state;
    const bool connected = device.read(&state);
    return PadReadingFromState(connected, state);
}

size_t FirstBadMappingLine(const uint8_t* text, size_t size) {
    size_t line = 0;
    size_t start = 0;
    while (start < size) {
        ++line;
        size_t end = start;
        while (end < size && text[end] != '\n') {
            ++end;
        }
        // Trimming the end also drops the carriage return of a CRLF line, which IsFieldByte would
        // otherwise refuse.
        size_t last = end;
        while (last > start &&
               (text[last - 1] == '\r' || text[last - 1] == ' ' || text[last - 1] == '\t')) {
            --last;
        }
        size_t first = start;
        while (first < last && (text[first] == ' ' || text[first] == '\t')) {
            ++first;
        }
        const bool blank = first == last;
        if (!blank && text[first] != '#' && !IsMappingLine(text + first, last - first)) {
            return line;
        }
        // After a last line with no newline this is size + 1, which still ends the loop.
        start = end + 1;
    }
    return 0;
}

int LoadControllerMappings(const char* folder) {
    char path[kPathCapacity];
    if (!folder || !folder[0] || !JoinPath(path, folder, kControllerMappingsFile)) {
        return 0;
    }
    std::vector<uint8_t> text;
    const FileReadResult result = ReadWholeFile(path, kControllerMappingsLimit, text);
    if (result == FileReadResult::CannotOpen) {
        return 0; // none: SDL's own database is enough
    }
    if (result != FileReadResult::Ok) {
        std::fprintf(stderr, "trolvan: %s is %s; game pads use the built-in mappings\n", path,
                     result == FileReadResult::TooLarge   ? "too large"
                     : result == FileReadResult::NotAFile ? "not a file"
                                                          : "cut short");
        return 0;
    }
    // One bad line rejects the whole file, so the back end never gets part of it.
    if (const size_t bad = FirstBadMappingLine(text.data(), text.size())) {
        std::fprintf(stderr,
                     "trolvan: %s line %zu is not a controller mapping; the file is skipped\n",
                     path, bad);
        return 0;
    }
    return plat::GamepadAddMappings(reinterpret_cast<const char*>(text.data()), text.size());
}
