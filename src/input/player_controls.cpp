// The game's devices fed to the arbiter once per tick.
#include "input/player_controls.h"

#include <cmath>

#include "core/media.h"

namespace {

// How far the joystick must move from where it was to take the van back from the keys or the
// pad: an old stick's readings wander a little at rest.
constexpr float kJoystickMotion = 0.1f;

bool gMappingsLoaded = false;

} // namespace

void PlayerControls::Start() {
    const DrivingTunables tunables = arbiter.tunables;
    const JoystickDevice* device = joystickDevice;
    *this = PlayerControls{};
    arbiter.tunables = tunables;
    joystickDevice = device;
    if (!gMappingsLoaded) {
        gMappingsLoaded = true;
        GameFolders folders;
        if (CurrentGameFolders(folders)) {
            LoadControllerMappings(folders.settings);
        }
    }
    // The first read opens the pad (and loads XInput) now rather than in the first frame.
    ReadPad();
}

bool PlayerControls::ReadPad() {
    pad = ReadGamepad();
    return startButton.Pressed(pad);
}

bool PlayerControls::ReadPad(const GamepadDevice& device) {
    pad = ReadGamepad(device);
    return startButton.Pressed(pad);
}

void PlayerControls::Drive(const uint8_t* keyStates, size_t keyCount, Joystick& joystick,
                           float vanSpeed, float frameSeconds, float& steer, float& throttle) {
    DriverReadings readings;
    // The mouse writes the inputs when it moves: anything but what the last tick left is a move.
    readings.pointerMoved = drove && (steer != drivenSteer || throttle != drivenThrottle);
    if (joystickDevice ? joystick.Poll(*joystickDevice) : joystick.Poll()) {
        steer = StickSteer(joystick.x, arbiter.tunables.joystickDeadzone,
                           arbiter.tunables.steerSensitivity);
        throttle = -joystick.y;
        if (!joystickAnchored || std::fabs(joystick.x - joystickAnchorX) > kJoystickMotion ||
            std::fabs(joystick.y - joystickAnchorY) > kJoystickMotion) {
            readings.pointerMoved = readings.pointerMoved || joystickAnchored;
            joystickAnchorX = joystick.x;
            joystickAnchorY = joystick.y;
            joystickAnchored = true;
        }
    }
    pointerUsed = readings.pointerMoved;
    readings.pointerSteer = steer;
    readings.pointerThrottle = throttle;
    readings.keys = DriveKeysFromStates(keyStates, keyCount);
    readings.pad = pad;
    readings.vanSpeed = vanSpeed;
    readings.frameSeconds = frameSeconds;
    const DriverCommands commands = arbiter.Step(readings);
    steer = commands.steer;
    throttle = commands.throttle;
    drivenSteer = steer;
    drivenThrottle = throttle;
    drove = true;
    restartHeld = commands.restartHeld;
}
