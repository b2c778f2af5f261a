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

int32_t Axis(SDL_GameControllerAxis axis) {
    return SDL_GameControllerGetAxis(gPad, axis);
}

int32_t Trigger(SDL_GameControllerAxis axis) {
    const int32_t value = SDL_GameControllerGetAxis(gPad, axis);
    return value < 0 ? 0 : value;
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
    state->leftX = Axis(SDL_CONTROLLER_AXIS_LEFTX);
    state->leftY = Axis(SDL_CONTROLLER_AXIS_LEFTY);
    state->rightX = Axis(SDL_CONTROLLER_AXIS_RIGHTX);
    state->rightY = Axis(SDL_CONTROLLER_AXIS_RIGHTY);
    state->leftTrigger = Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    state->rightTrigger = Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    if (SDL_GameControllerGetButton(gPad, SDL_CONTROLLER_BUTTON_START)) {
        state->buttons |= kPadButtonStart;
    }
    if (SDL_GameControllerGetButton(gPad, SDL_CONTROLLER_BUTTON_BACK)) {
        state->buttons |= kPadButtonBack;
    }
    return true;
}

void GamepadClose() {
    if (gPad) {
        SDL_GameControllerClose(gPad);
        gPad = nullptr;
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
