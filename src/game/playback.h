// Watching a replay in the game window: the replay's race, its camera, sound and HUD, with
// the watcher's keys. P pauses, F runs four times as fast and back, Left and Right jump ten
// seconds back and forth; at its end the replay stays on its last frame (a finished race's
// result line) until the watcher leaves.
#pragma once

#include <cstdint>
#include <string>

#include "core/image.h"
#include "game/session.h"
#include "input/driving.h"
#include "input/keys.h"
#include "replay/replay.h"
#include "replay/replay_seek.h"

struct Game;

class Playback : public RaceSession {
public:
    // Reads the file and finds its village, before the game window opens. False with one
    // line in why when it cannot be watched.
    bool Load(const char* file, std::string& why);
    bool loaded() const { return loaded_; }
    // At the end of the game's setup: the game installs the replay's village and race, at its
    // start.
    bool Begin(Game& game);
    bool active() const { return active_; }
    // The watcher's keys, latched as they go down so that no tap is lost between frames.
    void KeyPressed(int key);

    // The replay's frames as the real clock (or four times it) reaches them.
    uint32_t MillisecondsUntilFrame(const Game& game) const override;
    bool NextFrame(Game& game, int n, FrameInputs& in) override;
    // The seeker runs the replay's frame itself, so that it can keep its keyframes.
    void Step(Game& game, const FrameInputs& in) override;
    bool ShowsUnmoved(Game& game, int framesRun) override;
    bool paused() const { return paused_; }
    bool fast() const { return fast_; }
    const ReplaySeeker& seeker() const { return seeker_; }
    // The watching is over: what it holds is freed.
    void End();

private:
    void Jump(Game& game, double seconds);

    Replay replay_;
    RgbImage map_;
    ReplaySeeker seeker_;
    double target_ = 0;    // the replay's clock the race should have reached
    float lastWall_ = 0;   // the real clock at the last frame
    bool passDue_ = false; // this pass of the game's loop runs the replay on
    bool changed_ = false; // a pause or a jump in this pass
    bool stepFailed_ = false;
    bool wasAtEnd_ = false; // at the end before this pass
    bool loaded_ = false;
    bool active_ = false;
    bool paused_ = false;
    bool fast_ = false;
    bool pausePressed_ = false, fastPressed_ = false;
    int jumpsPressed_ = 0; // back is negative
};

extern Playback playback;
