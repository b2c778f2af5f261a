// No game pad: never one plugged in, no mappings to keep.
#include "platform/gamepad.h"

namespace plat {

bool GamepadRead(GamepadState* state) {
    *state = GamepadState{};
    return false;
}

bool GamepadReadOther(int, GamepadState* state) {
    *state = GamepadState{};
    return false;
}

void GamepadClose() {}

int GamepadAddMappings(const char*, size_t) {
    return 0;
}

} // namespace plat
