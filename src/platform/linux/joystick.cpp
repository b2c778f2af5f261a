// The joystick on Linux: SDL's first joystick presented the way the Windows multimedia
// joystick reports it, axes 0 .. 65535 with their ranges and an unplugged device told apart.
#include "platform/joystick.h"

#include <SDL.h>

namespace plat {

namespace {

constexpr int kMaxAxes = 6; // X, Y, Z, R, U, V
constexpr uint32_t kAxisMax = 65535;
constexpr uint32_t kPovCentred = 0xFFFF;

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
    return SDL_min(SDL_JoystickNumAxes(gJoystick), kMaxAxes);
}

uint32_t AxisPosition(int axis) {
    return static_cast<uint32_t>(SDL_JoystickGetAxis(gJoystick, axis) + 32768);
}

uint32_t PovFromHat(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return kPovCentred;
    }
}

} // namespace

uint32_t JoystickGetCaps(uint32_t id, JoystickCaps* caps) {
    if (id != 0 || !caps)
        return kJoyErrParams;
    if (!OpenFirstJoystick())
        return kJoyErrParams;
    *caps = JoystickCaps{};
    int axes = AxisCount();
    uint32_t* ranges[kMaxAxes][2] = {{&caps->xMin, &caps->xMax}, {&caps->yMin, &caps->yMax},
                                     {&caps->zMin, &caps->zMax}, {&caps->rMin, &caps->rMax},
                                     {&caps->uMin, &caps->uMax}, {&caps->vMin, &caps->vMax}};
    // Missing axes keep the empty range 0 .. 0.
    for (int a = 0; a < axes; ++a) {
        *ranges[a][0] = 0;
        *ranges[a][1] = kAxisMax;
    }
    caps->numAxes = static_cast<uint32_t>(axes > 0 ? axes : 0);
    int buttons = SDL_JoystickNumButtons(gJoystick);
    caps->numButtons = static_cast<uint32_t>(SDL_clamp(buttons, 0, 32));
    return kJoyErrNoError;
}

uint32_t JoystickGetPosition(uint32_t id, JoystickInfo* info) {
    if (id != 0 || !info)
        return kJoyErrParams;
    if (SDL_WasInit(SDL_INIT_JOYSTICK))
        SDL_JoystickUpdate();
    if (!OpenFirstJoystick())
        return kJoyErrUnplugged;
    SDL_JoystickUpdate();

    int axes = AxisCount();
    uint32_t* positions[kMaxAxes] = {&info->xPos, &info->yPos, &info->zPos,
                                     &info->rPos, &info->uPos, &info->vPos};
    for (int a = 0; a < kMaxAxes; ++a)
        *positions[a] = a < axes ? AxisPosition(a) : 0;

    uint32_t buttons = 0, pressed = 0;
    int buttonCount = SDL_clamp(SDL_JoystickNumButtons(gJoystick), 0, 32);
    for (int b = 0; b < buttonCount; ++b)
        if (SDL_JoystickGetButton(gJoystick, b)) {
            buttons |= 1u << b;
            ++pressed;
        }
    info->buttons = buttons;
    info->buttonNumber = pressed;
    info->pov = SDL_JoystickNumHats(gJoystick) > 0 ? PovFromHat(SDL_JoystickGetHat(gJoystick, 0))
                                                   : kPovCentred;
    return kJoyErrNoError;
}

} // namespace plat
