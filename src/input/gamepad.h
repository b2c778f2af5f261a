// The game pad: the platform's reading in the driving code's terms, and the player's own
// controller mappings (SDL's gamecontrollerdb.txt) checked before the back end sees them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/driving.h"
#include "platform/gamepad.h"

// The device read the pad makes; the platform's by default. Tests pass their own.
struct GamepadDevice {
    bool (*read)(plat::GamepadState* state);
};

PadReading PadReadingFromState(bool connected, const plat::GamepadState& state);
PadReading ReadGamepad();
PadReading ReadGamepad(const GamepadDevice& device);
// The platform's pads after the first (other 1 to 3): players 2 to 4 read theirs.
const GamepadDevice& OtherGamepad(int other);

constexpr const char* kControllerMappingsFile = "gamecontrollerdb.txt";
// Larger than any mapping database SDL's community keeps.
constexpr size_t kControllerMappingsLimit = 4u << 20;

// 0 when every line is blank, a # comment or a mapping ("GUID,name,key:value,..."); otherwise
// the number of the first line that is none of these (counting from 1).
size_t FirstBadMappingLine(const uint8_t* text, size_t size);

// Hands folder/gamecontrollerdb.txt to the pad back end when it is there. A file that is not a
// mapping database (or too large, or unreadable) is skipped with one line on standard error.
// Returns the mappings the back end took.
int LoadControllerMappings(const char* folder);
