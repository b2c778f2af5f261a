// Platform contract: the first game pad (a controller with a known layout: two sticks, two
// triggers, Start and Back), read once per frame. A pad may be plugged in or pulled out at any
// time; the next read finds it or reports it gone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

constexpr uint32_t kPadButtonStart = 1u << 0;
constexpr uint32_t kPadButtonBack = 1u << 1;

// One reading, the same on every system: sticks -32768 .. 32767 with right and down positive,
// triggers 0 .. 32767 (released 0); each back end turns its system's readings into these.
struct GamepadState {
    int32_t leftX = 0, leftY = 0;
    int32_t rightX = 0, rightY = 0;
    int32_t leftTrigger = 0, rightTrigger = 0;
    uint32_t buttons = 0;
};

// Reads the first pad, opening it first when none is open. False when there is no pad; the
// state is then all released. Never fails in any other way.
bool GamepadRead(GamepadState* state);
// Reads the pad plugged in after the first, the next after that, ... (other 1 to 3), each kept
// by its player while it stays plugged in. False when there is no such pad.
constexpr int kOtherPads = 3;
bool GamepadReadOther(int other, GamepadState* state);
// Closes the pads, if any are open.
void GamepadClose();
// Adds controller mappings in SDL's gamecontrollerdb.txt format (text of `size` bytes, already
// checked by the caller). Returns how many were added for this system; a system whose pads
// need no mappings adds none and returns 0.
int GamepadAddMappings(const char* text, size_t size);

} // namespace plat
