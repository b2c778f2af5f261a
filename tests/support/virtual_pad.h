// An SDL virtual game controller for the tests: six axes and eight buttons, with a vendor and
// product of the game's own so that SDL takes the player's mapping over the one it makes up
// for a virtual controller.
#pragma once

#include <SDL.h>

struct VirtualPad {
    int index = -1;
    SDL_Joystick* stick = nullptr;

    bool Attach(const char* name, Uint16 product) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = 6;
        desc.nbuttons = 8;
        desc.vendor_id = 0x7472;
        desc.product_id = product;
        desc.name = name;
        index = SDL_JoystickAttachVirtualEx(&desc);
        stick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        return stick != nullptr;
    }
    void Detach() {
        SDL_JoystickClose(stick);
        stick = nullptr;
        SDL_JoystickDetachVirtual(index);
    }
    void Axis(int axis, int value) {
        SDL_JoystickSetVirtualAxis(stick, axis, static_cast<Sint16>(value));
    }
    void Button(int button, bool down) {
        SDL_JoystickSetVirtualButton(stick, button, down ? SDL_PRESSED : SDL_RELEASED);
    }
};
