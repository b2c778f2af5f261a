// Driving the player's van with the keys, a game pad, or the pointer (the mouse or the
// joystick): each device's readings turned into one steer and throttle, and whichever device
// was used last drives. Plain data in, plain data out, no allocation: the frame's readings
// go in once per tick.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/keys.h"

// What a player may set; the defaults are how the game drives without settings.
struct DrivingTunables {
    float steerSensitivity = 1.0f; // a stick's response is scaled by this, up to full lock
    float stickDeadzone = 0.2f;    // of a pad stick's travel from its centre
    float triggerDeadzone = 0.1f;  // of a trigger's travel
    float keySteerSeconds = 0.25f; // the keys' steering, from centre to full lock
    float joystickDeadzone = 0.0f; // the joystick has never had one
};

struct DriveKeys {
    bool left = false, right = false, up = false, down = false;
};

// The arrows and WASD from a key-state table indexed by virtual-key code.
DriveKeys DriveKeysFromStates(const uint8_t* keyStates, size_t count);

// The first pad's reading: stick -1 .. 1 (right and down positive), triggers 0 .. 1.
struct PadReading {
    bool connected = false;
    float stickX = 0, stickY = 0;
    float leftTrigger = 0, rightTrigger = 0;
    bool start = false, back = false;
};

// An axis with its dead zone cut out and the rest stretched back to the full -1 .. 1.
float DeadzoneAxis(float value, float deadzone);
// Steering from a stick: the dead zone, then the squared response (fine near the centre, full
// lock at the end), scaled by sensitivity and kept within full lock.
float StickSteer(float value, float deadzone, float sensitivity);

// The throttle for a wish to go forward (> 0), backward (< 0) or neither, from the van's speed:
// a van moving the other way is braked first and only then driven the way asked.
float ThrottleTowards(float request, float vanSpeed);

// Arrow-key steering that ramps to full lock and back instead of jumping.
struct KeyboardDriver {
    float steer = 0;
    struct Output {
        float steer, throttle;
    };
    Output Step(const DriveKeys& keys, float vanSpeed, float frameSeconds,
                const DrivingTunables& tunables);
};

enum class DriveSource : uint8_t { Pointer, Keyboard, Pad };

// One frame's readings of every device.
struct DriverReadings {
    // What the mouse or the joystick (or a test's script) asks for, and whether either moved
    // since the last frame.
    float pointerSteer = 0, pointerThrottle = 0;
    bool pointerMoved = false;
    DriveKeys keys;
    PadReading pad;
    float vanSpeed = 0;
    float frameSeconds = 0;
};

struct DriverCommands {
    float steer = 0, throttle = 0;
    bool restartHeld = false; // the pad's Back is held: as R is
    DriveSource source = DriveSource::Pointer;
};

// Picks the device used last. A device counts as used when a driving key goes down, the pad's
// stick or triggers move, or the pointer moves; the pointer drives until anything else is used,
// and then its readings pass through untouched.
struct DrivingArbiter {
    DrivingTunables tunables;
    DriveSource source = DriveSource::Pointer;
    KeyboardDriver keyboard;
    DriveKeys lastKeys;
    float padAnchorSteer = 0, padAnchorThrottle = 0; // the pad's values when last counted as used
    float lastSteer = 0;                             // what the last frame drove with

    DriverCommands Step(const DriverReadings& readings);
    void Reset();
};

// The pad's Start as a press, on the frame it goes down: pause or resume, as P does. Read every
// frame, paused or not.
struct StartButton {
    bool wasDown = false;
    bool Pressed(const PadReading& pad);
};

// The mouse drives only once it has moved inside the race window: a pointer resting there
// when the window opens (it always is in fullscreen) says nothing. The first position heard
// is where it rests; any other position after that is a move, and from then on every
// position counts.
struct PointerGate {
    bool seen = false, open = false;
    int32_t restX = 0, restY = 0;
    // One pointer position over the race window: true when it is to drive.
    bool Admits(int32_t x, int32_t y);
};

// Key presses remembered until a frame takes them, so that a tap shorter than a frame (down
// and up between two frames) still acts in the next one.
struct KeyPresses {
    uint8_t pressed[256] = {};
    void Down(uint32_t key) {
        if (key < sizeof pressed) {
            pressed[key] = 1;
        }
    }
    // Whether key went down since the last take.
    bool Take(uint32_t key) {
        if (key >= sizeof pressed || pressed[key] == 0) {
            return false;
        }
        pressed[key] = 0;
        return true;
    }
};
