// What every session does alike, and the races played on this machine alone.
#include "game/session.h"

#include <cmath>
#include <cstring>

#include "audio/sound.h"
#include "core/clock.h"
#include "game/game.h"
#include "input/driving.h"
#include "input/gamepad.h"

void RaceSession::Step(Game& game, const FrameInputs& in) {
    game.race.Step(in, game.lastFrame);
}

void RaceSession::Stepped(Game&, const FrameInputs&, int32_t) {}

bool RaceSession::ShowsUnmoved(Game&, int) {
    return false;
}

namespace {
constexpr int kPartnerKeys[] = {kKeyW, kKeyA, kKeyS, kKeyD};

// A van is its player's while the player's pad is plugged in; player 2 also has WASD, so a pad
// pulled out hands the green van to the computer only until it is back or a key is used.
bool LocalPlayerDrives(Game& game, int van) {
    const PlayerControls& partner = game.partnerControls[van - 1];
    bool& padSeen = game.partnerPadSeen[van - 1];
    if (partner.pad.connected) {
        padSeen = true;
        return true;
    }
    if (van != 1) {
        return false;
    }
    for (const int key : kPartnerKeys) {
        padSeen = padSeen && game.keys[key] == 0;
    }
    return !padSeen;
}

constexpr int kFirstPlayerKeys[] = {kKeyLeft, kKeyUp, kKeyRight, kKeyDown};

// Player 1 keeps the arrows, the mouse and the joystick beside the first pad: with the pad
// pulled out the blue van is the computer's until the pad is back or one of them is used.
bool FirstPlayerDrives(Game& game) {
    if (game.controls.pad.connected) {
        game.firstPadSeen = true;
        return true;
    }
    bool& padSeen = game.firstPadSeen;
    for (const int key : kFirstPlayerKeys) {
        padSeen = padSeen && game.keys[key] == 0;
    }
    padSeen = padSeen && !game.controls.pointerUsed;
    return !padSeen;
}

// Every pad's Start and Back act for everyone. True when one of the other players' Start was
// pressed.
bool ReadPartnerPads(Game& game, bool& backHeld) {
    bool start = false;
    for (int p = 1; p < game.players; ++p) {
        PlayerControls& partner = game.partnerControls[p - 1];
        start = partner.ReadPad(OtherGamepad(p)) || start;
        backHeld = backHeld || partner.RestartHeld();
    }
    return start;
}

// WASD is player 2's alone: player 1 keeps the arrows, the mouse, the joystick and the first
// pad.
void DriveLocalPlayers(Game& game, float frameSeconds) {
    uint8_t firstKeys[sizeof(game.keys)];
    uint8_t secondKeys[sizeof(game.keys)] = {};
    std::memcpy(firstKeys, game.keys, sizeof(firstKeys));
    for (const int key : kPartnerKeys) {
        secondKeys[key] = game.keys[key];
        firstKeys[key] = 0;
    }
    game.controls.Drive(firstKeys, sizeof(firstKeys), game.joystick, game.race.vehicleSpeed[0],
                        frameSeconds, game.playerSteer, game.playerThrottle);
    for (int p = 1; p < game.players; ++p) {
        const uint8_t none[1] = {0};
        const uint8_t* keys = p == 1 ? secondKeys : none;
        const size_t count = p == 1 ? sizeof(secondKeys) : sizeof(none);
        game.partnerControls[p - 1].Drive(keys, count, game.partnerJoystick,
                                          game.race.vehicleSpeed[p], frameSeconds,
                                          game.partnerSteer[p - 1], game.partnerThrottle[p - 1]);
    }
}
} // namespace

uint32_t LocalRace::MillisecondsUntilFrame(const Game& game) const {
    const float wait = game.race.frameTime + kFrameSeconds - ClockSeconds();
    if (!(wait > 0.0f)) {
        return 0;
    }
    return static_cast<uint32_t>(std::ceil(wait * 1000.0f));
}

bool LocalRace::NextFrame(Game& game, int n, FrameInputs& in) {
    if (n > 0) {
        return false; // one frame a pass
    }
    pausePressed_ = false;
    const float now = ClockSeconds();
    if (now - game.race.frameTime < kFrameSeconds) {
        return false;
    }
    in = FrameInputs{};
    in.now = now;
    // The pad's Start pauses and resumes, as P does. A key tapped between two frames acts in
    // this one, however short it was.
    const bool pKey = game.controls.presses.Take(kKeyP) || game.keys[kKeyP] != 0;
    const bool rKey = game.controls.presses.Take(kKeyR) || game.keys[kKeyR] != 0;
    bool partnerBack = false;
    const bool firstStart = game.controls.ReadPad();
    const bool padStart = ReadPartnerPads(game, partnerBack) || firstStart;
    in.pausePressed = pKey != padStart;
    game.keys[kKeyP] = 0;
    // The devices are read only in frames that run: the joystick as before, then whichever of
    // the mouse, the keys and the pad was used last drives.
    const bool runs = (game.race.paused != 0) == in.pausePressed;
    if (runs && game.players <= 1) {
        game.controls.Drive(game.keys, sizeof(game.keys), game.joystick, game.race.vehicleSpeed[0],
                            now - game.race.frameTime, game.playerSteer, game.playerThrottle);
    } else if (runs) {
        DriveLocalPlayers(game, now - game.race.frameTime);
    }
    for (int p = 1; p < game.players; ++p) {
        if (LocalPlayerDrives(game, p)) {
            in.playerVans = static_cast<uint8_t>(in.playerVans | (1u << p));
            in.vanSteer[p] = game.partnerSteer[p - 1];
            in.vanThrottle[p] = game.partnerThrottle[p - 1];
        }
    }
    in.restartHeld = rKey || game.controls.RestartHeld() || partnerBack; // a pad's Back is R
    in.steer = game.playerSteer;
    in.throttle = game.playerThrottle;
    if (game.players > 1 && runs) {
        if (FirstPlayerDrives(game)) {
            game.firstStandIn = StandInDriver{}; // the next time it takes over, it starts afresh
        } else {
            // Given as player 1's controls: the replay plays them back as any player's.
            game.firstStandIn.Drive(game.race, 0, now - game.race.frameTime, in.steer, in.throttle);
        }
    }
    pausePressed_ = in.pausePressed;
    return true;
}

void LocalRace::Stepped(Game& game, const FrameInputs&, int32_t stateBefore) {
    SoundSetPaused(game.race.paused != 0);
    WatchRaceForRecords(game, stateBefore);
}

bool LocalRace::ShowsUnmoved(Game& game, int framesRun) {
    // The frame that pauses shows the race once more, its panel saying so.
    if (framesRun == 0 || game.lastFrame.stepped || !pausePressed_ || game.simulateOnly != 0) {
        return false;
    }
    game.DrawHud();
    return true;
}

void TimeTrial::Stepped(Game& game, const FrameInputs& in, int32_t stateBefore) {
    LocalRace::Stepped(game, in, stateBefore);
    FollowRaceWithGhost(game);
}
