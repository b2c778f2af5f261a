// A way to play: a local race, a time trial, a replay watched, a network race. The game asks
// its session for each frame the race runs and tells it what the race did; the game itself
// steps the race, records it, shows it and draws it the same way for all of them.
#pragma once

#include <cstdint>

#include "race/race.h"

struct Game;

class RaceSession {
public:
    virtual ~RaceSession() = default;
    // Milliseconds until the next frame is due (0 when it is due now).
    virtual uint32_t MillisecondsUntilFrame(const Game& game) const = 0;
    // The inputs of the n-th frame to run in this pass of the game's loop (every van a player
    // drives); false when no further frame is due now.
    virtual bool NextFrame(Game& game, int n, FrameInputs& in) = 0;
    // Runs the frame on the game's race into game.lastFrame.
    virtual void Step(Game& game, const FrameInputs& in);
    // What the race did in the frame (game.lastFrame, recorded already); the race's state
    // before it.
    virtual void Stepped(Game& game, const FrameInputs& in, int32_t stateBefore);
    // After the pass's frames, framesRun of them: whether the window is drawn although no
    // frame moved the race (a pause, a jump, the lobby). Whatever the picture needs for that
    // is done here.
    virtual bool ShowsUnmoved(Game& game, int framesRun);
};

// The player's race on this machine against the computer vans: one frame every frame period,
// driven by the mouse, the keys, the joystick or a pad.
class LocalRace : public RaceSession {
public:
    uint32_t MillisecondsUntilFrame(const Game& game) const override;
    bool NextFrame(Game& game, int n, FrameInputs& in) override;
    void Stepped(Game& game, const FrameInputs& in, int32_t stateBefore) override;
    bool ShowsUnmoved(Game& game, int framesRun) override;

private:
    bool pausePressed_ = false;
};

// The player alone against the ghost of the best race of the village.
class TimeTrial : public LocalRace {
public:
    void Stepped(Game& game, const FrameInputs& in, int32_t stateBefore) override;
};
