// The game pad on Linux: SDL's game controller interface, so that every pad SDL's mapping
// database knows (and any the player adds) reads with the same layout.
#include "platform/gamepad.h"

#include <SDL.h>

namespace plat {

namespace {

SDL_GameController* gPad = nullptr;
bool gStartFailed = false;

// SDL's controller support, started on first use. A machine where it cannot start has no pad.
bool StartControllers() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        return true;
    }
    if (gStartFailed) {
        return false;
    }
    // Read whichever window has the focus, as the joystick and XInput do.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        gStartFailed = true;
        return false;
    }
    return true;
}

bool OpenFirstPad() {
    if (gPad && SDL_GameControllerGetAttached(gPad)) {
        return true;
    }
    if (gPad) {
        SDL_GameControllerClose(gPad); // pulled out
        gPad = nullptr;
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (SDL_IsGameController(i)) {
            gPad = SDL_GameControllerOpen(i);
            return gPad != nullptr;
        }
    }
    return false;
}

SDL_GameController* gOthers[kOtherPads] = {};

bool Taken(SDL_JoystickID id) {
    if (gPad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gPad)) == id) {
        return true;
    }
    for (SDL_GameController* other : gOthers) {
        if (other && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(other)) == id) {
            return true;
        }
    }
    return false;
}

// The other pad of that number: kept while attached, else the first pad no one else holds.
bool OpenOtherPad(int n) {
    SDL_GameController*& pad = gOthers[n];
    if (pad && SDL_GameControllerGetAttached(pad)) {
        return true;
    }
    if (pad) {
        SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (SDL_IsGameController(i) && !Taken(SDL_JoystickGetDeviceInstanceID(i))) {
            pad = SDL_GameControllerOpen(i);
            return pad != nullptr;
        }
    }
    return false;
}

int32_t Axis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    return SDL_GameControllerGetAxis(pad, axis);
}

int32_t Trigger(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    const int32_t value = SDL_GameControllerGetAxis(pad, axis);
    return value < 0 ? 0 : value;
}

void ReadOpenPad(SDL_GameController* pad, GamepadState* state) {
    state->leftX = Axis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    state->leftY = Axis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    state->rightX = Axis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
    state->rightY = Axis(pad, SDL_CONTROLLER_AXIS_RIGHTY);
    state->leftTrigger = Trigger(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    state->rightTrigger = Trigger(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_START)) {
        state->buttons |= kPadButtonStart;
    }
    if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_BACK)) {
        state->buttons |= kPadButtonBack;
    }
}

} // namespace

bool GamepadRead(GamepadState* state) {
    *state = GamepadState{};
    if (!StartControllers()) {
        return false;
    }
    // Finds pads plugged in or pulled out since the last read, and reads the open one.
    SDL_GameControllerUpdate();
    if (!OpenFirstPad()) {
        return false;
    }
    ReadOpenPad(gPad, state);
    return true;
}

bool GamepadReadOther(int other, GamepadState* state) {
    *state = GamepadState{};
    // The first pad's read has already updated SDL's view of the pads this frame.
    if (other < 1 || other > kOtherPads || !SDL_WasInit(SDL_INIT_GAMECONTROLLER) ||
        !OpenOtherPad(other - 1)) {
        return false;
    }
    ReadOpenPad(gOthers[other - 1], state);
    return true;
}

void GamepadClose() {
    if (gPad) {
        SDL_GameControllerClose(gPad);
        gPad = nullptr;
    }
    for (SDL_GameController*& other : gOthers) {
        if (other) {
            SDL_GameControllerClose(other);
            other = nullptr;
        }
    }
}

int GamepadAddMappings(const char* text, size_t size) {
    if (!text || size == 0 || size > static_cast<size_t>(INT32_MAX) || !StartControllers()) {
        return 0;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(text, static_cast<int>(size));
    if (!rw) {
        return 0;
    }
    // SDL keeps the lines for this system ("platform:Linux") and closes the stream.
    const int added = SDL_GameControllerAddMappingsFromRW(rw, 1);
    return added < 0 ? 0 : added;
}

} // namespace plat
