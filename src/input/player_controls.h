// The player's devices as the game runs them today: the mouse leaves its steer and throttle in
// the race's inputs between ticks, the joystick is read each tick when enabled, the pad each
// frame; the keys come as a table of key states. The arbiter (input/driving.h) picks one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/driving.h"
#include "input/gamepad.h"
#include "input/joystick.h"

struct PlayerControls {
    DrivingArbiter arbiter;
    PadReading pad;
    StartButton startButton;
    float joystickAnchorX = 0, joystickAnchorY = 0; // where the joystick was when last used
    bool joystickAnchored = false;
    float drivenSteer = 0, drivenThrottle = 0; // what the last tick left in the inputs
    bool drove = false;
    bool pointerUsed = false; // the mouse or the joystick moved in the last tick
    const JoystickDevice* joystickDevice = nullptr; // the platform's when null; tests set one

    // When a race window opens: everything at rest, and the player's controller mappings (from
    // the folder that keeps the settings) the first time.
    void Start();
    // Every frame, paused or not. True when the pad's Start was pressed.
    bool ReadPad();
    bool ReadPad(const GamepadDevice& device);
    // Every tick. steer and throttle hold what the mouse (or a script) left there; the joystick,
    // when it reads, writes over them as it always has, then whichever device was used last
    // drives. Nothing changes while neither a key nor the pad has been used.
    void Drive(const uint8_t* keyStates, size_t keyCount, Joystick& joystick, float vanSpeed,
               float frameSeconds, float& steer, float& throttle);
    // The pad's Back is held: the race stays at its start, as with R.
    bool RestartHeld() const { return restartHeld; }

    bool restartHeld = false;
    PointerGate pointer; // the mouse, from the race window's opening
    KeyPresses presses;  // P and R, from the window's key-downs
};
