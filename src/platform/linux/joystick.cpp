// The joystick on Linux: SDL's first joystick, its axes as 0 .. 65535 and its buttons.
#include "platform/joystick.h"

#include <SDL.h>

namespace plat {

namespace {

constexpr uint32_t kAxisHigh = 65535;

SDL_Joystick* gJoystick = nullptr;

// Opens the first joystick when there is one; starts SDL's joystick support on first use.
bool OpenFirstJoystick() {
    if (gJoystick && SDL_JoystickGetAttached(gJoystick))
        return true;
    // The stick is read whichever window has the focus, as on Windows; SDL would otherwise
    // freeze it while none of its windows has the focus.
    static bool backgroundAllowed = false;
    if (!backgroundAllowed) {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        backgroundAllowed = true;
    }
    if (gJoystick) {
        SDL_JoystickClose(gJoystick);
        gJoystick = nullptr;
    }
    if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return false;
    SDL_JoystickUpdate();
    if (SDL_NumJoysticks() <= 0)
        return false;
    gJoystick = SDL_JoystickOpen(0);
    return gJoystick != nullptr;
}

int AxisCount() {
    return SDL_clamp(SDL_JoystickNumAxes(gJoystick), 0, static_cast<int>(kJoystickAxisCount));
}

int ButtonCount() {
    return SDL_clamp(SDL_JoystickNumButtons(gJoystick), 0, 32);
}

} // namespace

bool DescribeJoystick(JoystickLayout* layout) {
    if (!OpenFirstJoystick())
        return false;
    *layout = JoystickLayout{};
    // Missing axes keep the empty range 0 .. 0.
    for (int a = 0; a < AxisCount(); ++a)
        layout->axes[a].high = kAxisHigh;
    layout->buttonCount = ButtonCount();
    return true;
}

JoystickRead ReadJoystick(JoystickReading* reading) {
    if (SDL_WasInit(SDL_INIT_JOYSTICK))
        SDL_JoystickUpdate();
    if (!OpenFirstJoystick())
        return JoystickRead::Unplugged;
    SDL_JoystickUpdate();
    const int axes = AxisCount();
    for (int a = 0; a < kJoystickAxisCount; ++a)
        reading->axes[a] =
            a < axes ? static_cast<uint32_t>(SDL_JoystickGetAxis(gJoystick, a) + 32768) : 0;
    uint32_t buttons = 0;
    for (int b = 0; b < ButtonCount(); ++b)
        if (SDL_JoystickGetButton(gJoystick, b))
            buttons |= 1u << b;
    reading->buttons = buttons;
    return JoystickRead::Read;
}

} // namespace plat
