// Game pads in the page: the browser's Gamepad API, read once per frame. Only pads the browser
// knows the layout of (its "standard" mapping) count: there the sticks are axes 0 to 3 and the
// triggers, Back and Start are buttons 6, 7, 8 and 9.
#include "platform/gamepad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emscripten/html5.h>

namespace plat {

namespace {

constexpr int kButtonLeftTrigger = 6;
constexpr int kButtonRightTrigger = 7;
constexpr int kButtonBack = 8;
constexpr int kButtonStart = 9;

int32_t Axis(double value) {
    const double scaled = std::clamp(value, -1.0, 1.0) * 32767.0;
    return static_cast<int32_t>(std::lround(scaled));
}

bool Usable(const EmscriptenGamepadEvent& pad) {
    return pad.connected && pad.numAxes >= 4 && pad.numButtons > kButtonStart &&
           std::strcmp(pad.mapping, "standard") == 0;
}

// The nth usable pad (0 the first), read into state.
bool ReadNth(int nth, GamepadState* state) {
    *state = GamepadState{};
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) {
        return false; // no Gamepad API in this browser
    }
    const int count = emscripten_get_num_gamepads();
    for (int i = 0; i < count; ++i) {
        EmscriptenGamepadEvent pad;
        if (emscripten_get_gamepad_status(i, &pad) != EMSCRIPTEN_RESULT_SUCCESS || !Usable(pad)) {
            continue;
        }
        if (nth-- > 0) {
            continue;
        }
        state->leftX = Axis(pad.axis[0]);
        state->leftY = Axis(pad.axis[1]);
        state->rightX = Axis(pad.axis[2]);
        state->rightY = Axis(pad.axis[3]);
        state->leftTrigger = Axis(pad.analogButton[kButtonLeftTrigger]);
        state->rightTrigger = Axis(pad.analogButton[kButtonRightTrigger]);
        state->buttons = (pad.digitalButton[kButtonStart] ? kPadButtonStart : 0u) |
                         (pad.digitalButton[kButtonBack] ? kPadButtonBack : 0u);
        return true;
    }
    return false;
}

} // namespace

bool GamepadRead(GamepadState* state) {
    return ReadNth(0, state);
}

bool GamepadReadOther(int other, GamepadState* state) {
    if (other < 1 || other > kOtherPads) {
        *state = GamepadState{};
        return false;
    }
    return ReadNth(other, state);
}

// The browser opens and closes its pads itself.
void GamepadClose() {}

// The browser knows the layouts of the pads it maps: no mappings to add.
int GamepadAddMappings(const char*, size_t) {
    return 0;
}

} // namespace plat
