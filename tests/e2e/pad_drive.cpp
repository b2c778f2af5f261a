// A game pad driving the real game: SDL's virtual joystick, described to the game by a
// gamecontrollerdb.txt in the player's settings folder, drives the blue van in the real window
// on a scripted clock. The right trigger drives it off the grid, the stick turns it, Start
// pauses and resumes, pulling the pad out leaves the van to roll to a stop, and Back holds the
// race at its start. With --second, two players share the screen and the second pad drives the
// green van alone, its Start pauses everyone's race and, pulled out, it hands the van to the
// computer; so does the first pad the blue van, until an arrow is used. Prints what it saw; exits 0
// when every step did what it should.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/shell.h"
#include "core/clock.h"
#include "core/media.h"
#include "game/game.h"
#include "input/gamepad.h"
#include "platform/gl.h"
#include "platform/window.h"
#include "resources/resources.h"
#include "virtual_pad.h"

namespace {

// The player's mapping puts the left stick on axes 2 and 3 and the triggers on 4 and 5, where
// SDL's own layout for a virtual controller has the right stick: a stick that steers proves the
// file was read.
constexpr int kStickAxis = 2;
constexpr int kLeftTriggerAxis = 4;
constexpr int kRightTriggerAxis = 5;
constexpr int kBackButton = 4;
constexpr int kStartButton = 6;

// Plugged in with both triggers released: a trigger's axis runs from -32768 (released).
struct Pad : VirtualPad {
    bool Attach() {
        if (!VirtualPad::Attach("Trolvan E2E Pad", 0x0002)) {
            return false;
        }
        Axis(kLeftTriggerAxis, -32768);
        Axis(kRightTriggerAxis, -32768);
        return true;
    }
};

std::unique_ptr<ScriptedClock> gClock;
int gFailures = 0;

void Check(bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok" : "FAIL", what);
    gFailures += ok ? 0 : 1;
}

void Frames(int count) {
    for (int i = 0; i < count; ++i) {
        gClock->Advance(33);
        while (plat::DispatchNextEvent()) {
        }
        game.Frame();
    }
}

float Distance(const Vec3& a, const Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

bool WriteMappings(const char* guid) {
    GameFolders folders;
    char path[kPathCapacity];
    if (!CurrentGameFolders(folders) ||
        !JoinPath(path, folders.settings, kControllerMappingsFile)) {
        return false;
    }
    std::FILE* f = std::fopen(path, "w");
    if (!f) {
        return false;
    }
    std::fprintf(f,
                 "# the player's pad\n%s,Trolvan E2E Pad,a:b0,back:b%d,start:b%d,leftx:a%d,"
                 "lefty:a3,lefttrigger:a%d,righttrigger:a%d,rightx:a0,righty:a1,"
                 "platform:Linux,\n",
                 guid, kBackButton, kStartButton, kStickAxis, kLeftTriggerAxis, kRightTriggerAxis);
    return std::fclose(f) == 0;
}

// Two pads, two players: the second pad is the green van's.
void SecondPadDrives() {
    Pad first, second;
    Frames(30);
    Check(first.Attach() && second.Attach(), "two pads plugged in during the countdown");
    Frames(150);
    Check(game.race.raceState == kRaceRunning, "the race runs after the countdown");
    const Vec3 blueGrid = game.race.vehiclePosition[0];
    const Vec3 greenGrid = game.race.vehiclePosition[1];
    second.Axis(kRightTriggerAxis, 32767);
    Frames(90);
    const float green = Distance(game.race.vehiclePosition[1], greenGrid);
    const float blue = Distance(game.race.vehiclePosition[0], blueGrid);
    std::printf("  second pad's trigger 3 s: green %.1f units on, blue %.2f\n", green, blue);
    Check(green > 5 && blue < 0.5f, "the second pad drives the green van alone");

    second.Button(kStartButton, true);
    Frames(2);
    second.Button(kStartButton, false);
    Frames(10);
    Check(game.race.paused != 0, "the second pad's Start pauses the race");
    second.Button(kStartButton, true);
    Frames(2);
    second.Button(kStartButton, false);
    Frames(5);
    Check(game.race.paused == 0, "and resumes it");

    second.Axis(kRightTriggerAxis, -32768);
    Frames(120);
    const float stopped = game.race.vehicleSpeed[1];
    second.Detach();
    Frames(90);
    std::printf("  released: speed %.2f; pulled out: speed %.2f three seconds later\n", stopped,
                game.race.vehicleSpeed[1]);
    Check(std::fabs(stopped) < 0.5f && game.race.vehicleSpeed[1] > 3,
          "pulled out, the computer drives the green van");

    // Player 1's pad, idle all along, pulled out: the blue van is the computer's until an
    // arrow is used.
    const Vec3 blueBefore = game.race.vehiclePosition[0];
    first.Detach();
    Frames(90);
    const float blueMoved = Distance(game.race.vehiclePosition[0], blueBefore);
    std::printf("  first pad pulled out: blue %.1f units on, speed %.2f three seconds later\n",
                blueMoved, game.race.vehicleSpeed[0]);
    Check(blueMoved > 5 && game.race.vehicleSpeed[0] > 3,
          "pulled out, the computer drives the blue van");
    game.keys[kKeyLeft] = 1;
    Frames(1);
    game.keys[kKeyLeft] = 0;
    Frames(120);
    std::printf("  an arrow tapped: blue speed %.2f four seconds later\n",
                game.race.vehicleSpeed[0]);
    Check(std::fabs(game.race.vehicleSpeed[0]) < 0.5f, "an arrow takes the blue van back");
}

} // namespace

int main(int argc, char** argv) {
    const bool twoPlayers = argc > 1 && std::string(argv[1]) == "--second";
    plat::PrepareRenderer();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (SDL_NumJoysticks() != 0) {
        std::printf("FAIL this check needs a machine without joysticks\n");
        return 2;
    }

    // The player writes a mapping for the pad, then starts the game.
    Pad pad;
    if (!pad.Attach()) {
        std::printf("FAIL no virtual joystick: %s\n", SDL_GetError());
        return 2;
    }
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(pad.index), guid, sizeof guid);
    pad.Detach();
    if (!WriteMappings(guid)) {
        std::printf("FAIL cannot write the mappings file\n");
        return 2;
    }

    gClock = std::make_unique<ScriptedClock>(1000);
    plat::LoadGameString(kStringWindowTitle, shell.windowTitle, 100);
    shell.options = Options{640, 1, 1, 0, 0, 1};
    ApplyDisplayOptions();
    if (!CreateGameWindow(shell.windowTitle, shell.windowWidth, shell.windowHeight, 16, false)) {
        std::printf("FAIL no game window\n");
        return 2;
    }
    game.players = twoPlayers ? 2 : 1;
    game.Init(shell.mainWindow, shell.windowWidth, shell.windowHeight, shell.options);
    if (twoPlayers) {
        SecondPadDrives();
        std::printf("%s\n", gFailures == 0 ? "second pad drives: ok" : "second pad drives: FAILED");
        return gFailures == 0 ? 0 : 1;
    }
    const Vec3 grid = game.race.vehiclePosition[0];

    // Plugged in during the countdown; the race begins five seconds after the start.
    Frames(30);
    Check(pad.Attach(), "the pad is plugged in during the countdown");
    Frames(150);
    Check(game.race.raceState == kRaceRunning, "the race runs after the countdown");

    pad.Axis(kRightTriggerAxis, 32767);
    Frames(90);
    const float ahead = Distance(game.race.vehiclePosition[0], grid);
    std::printf("  right trigger 3 s: %.1f units from the grid, speed %.2f\n", ahead,
                game.race.vehicleSpeed[0]);
    Check(ahead > 5 && game.race.vehicleSpeed[0] > 5,
          "the right trigger drives the van off the grid");

    const float heading = game.race.vehicleRotation[0].y;
    pad.Axis(kStickAxis, 32767);
    Frames(10);
    pad.Axis(kStickAxis, 0);
    Frames(10);
    const float turnRight = game.race.vehicleRotation[0].y - heading;
    pad.Axis(kStickAxis, -32768);
    Frames(10);
    pad.Axis(kStickAxis, 0);
    Frames(10);
    const float turnLeft = game.race.vehicleRotation[0].y - heading - turnRight;
    std::printf("  stick right: heading %+.3f rad, stick left: %+.3f rad\n", turnRight, turnLeft);
    // A positive steer turns the van as the mouse's right edge does: the heading falls.
    Check(turnRight < -0.05f && turnLeft > 0.05f, "the stick turns the van both ways");

    pad.Button(kStartButton, true);
    Frames(2);
    pad.Button(kStartButton, false);
    const Vec3 pausedAt = game.race.vehiclePosition[0];
    Frames(30);
    Check(game.race.paused && Distance(game.race.vehiclePosition[0], pausedAt) == 0,
          "Start pauses: the van stands");
    pad.Button(kStartButton, true);
    Frames(2);
    pad.Button(kStartButton, false);
    Frames(10);
    Check(!game.race.paused && Distance(game.race.vehiclePosition[0], pausedAt) > 0.5f,
          "Start again: the race goes on");

    pad.Detach(); // pulled out at full throttle
    Frames(60);
    std::printf("  pulled out: speed %.3f two seconds later\n", game.race.vehicleSpeed[0]);
    Check(std::fabs(game.race.vehicleSpeed[0]) < 0.5f, "pulled out, the van rolls to a stop");

    Check(pad.Attach(), "plugged in again");
    pad.Button(kBackButton, true);
    Frames(10);
    Check(game.race.raceState == kRaceCountdown &&
              Distance(game.race.vehiclePosition[0], grid) < 0.01f,
          "Back held keeps the race at its start");
    pad.Button(kBackButton, false);
    pad.Detach();
    Frames(5);

    std::printf("%s\n", gFailures == 0 ? "pad drives: ok" : "pad drives: FAILED");
    return gFailures == 0 ? 0 : 1;
}
