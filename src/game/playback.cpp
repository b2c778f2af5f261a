#include "game/playback.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "core/clock.h"
#include "core/media.h"
#include "game/assets.h"
#include "game/game.h"

Playback playback;

namespace {
constexpr float kFrameInterval = 0.03f;
constexpr float kFastSpeed = 4.0f;
constexpr double kJumpSeconds = 10.0;
// A machine too slow for the fast speed shows fewer frames rather than falling ever behind.
constexpr int kMostStepsPerFrame = 16;

} // namespace

bool Playback::Load(const char* file, std::string& why) {
    loaded_ = false;
    GameFolders folders;
    if (!CurrentGameFolders(folders)) {
        why = "the game's media folder cannot be found";
        return false;
    }
    if (LoadReplayToRace(file, folders, replay_, map_, nullptr, why) != ReplayLoad::Ready ||
        !SetUpRecordedRace(replay_, map_, LoadRaceShapes, *std::make_unique<Race>(), why)) {
        return false;
    }
    loaded_ = true;
    return true;
}

bool Playback::Begin(Game& game) {
    if (!loaded_) {
        return false;
    }
    loaded_ = false;
    // A race built afresh from the replay's seed and village, as it was recorded.
    game.race = *std::make_unique<Race>();
    LoadRaceShapes(game.race);
    if (!seeker_.Open(replay_, map_, game.race)) {
        return false;
    }
    replay_ = Replay{};
    game.replayRecorder.Stop(); // a replay watched is not recorded again
    active_ = true;
    paused_ = fast_ = false;
    target_ = seeker_.startTime();
    lastWall_ = ClockSeconds();
    game.lastFrame.eventCount = 0;
    game.PlaceCameraAtStart();
    game.Present(game.lastFrame);
    return true;
}

void Playback::Jump(Game& game, double seconds) {
    target_ = std::fmax(static_cast<double>(seeker_.startTime()), target_ + seconds);
    seeker_.SeekTo(static_cast<float>(target_), game.lastFrame);
}

void Playback::Frame(Game& game) {
    const float wall = ClockSeconds();
    const float elapsed = wall - lastWall_;
    if (elapsed < kFrameInterval) {
        return;
    }
    lastWall_ = wall;
    const bool wasAtEnd = seeker_.atEnd();
    bool changed = pausePressed_ || jumpsPressed_ != 0;
    paused_ = paused_ != pausePressed_;
    fast_ = fast_ != fastPressed_;
    pausePressed_ = fastPressed_ = false;
    if (jumpsPressed_ != 0) {
        Jump(game, kJumpSeconds * jumpsPressed_);
        jumpsPressed_ = 0;
    }
    bool stepped = false;
    if (!paused_) {
        target_ += static_cast<double>(elapsed) * (fast_ ? kFastSpeed : 1.0f);
        float next = 0;
        int steps = 0;
        // Each frame is shown as the race showed it: its sounds, and the camera's leash
        // drawn in at every step.
        while (steps < kMostStepsPerFrame && seeker_.NextTime(next) && next <= target_ &&
               seeker_.Step(game.lastFrame)) {
            game.Present(game.lastFrame);
            ++steps;
            stepped = true;
        }
    }
    if (!wasAtEnd && seeker_.atEnd()) {
        std::fprintf(stderr, "trolvan: the replay's end: %s\n", seeker_.verdictLine());
    }
    // The clock to come is the race's own when the replay has ended or the machine lags.
    if (!paused_ && (seeker_.atEnd() || target_ - game.race.frameTime > 1.0)) {
        target_ = game.race.frameTime;
    }
    // At its end the replay stays on its last frame; the HUD's result line runs on.
    if (stepped || changed || (seeker_.atEnd() && !paused_)) {
        if (!stepped) {
            game.Present(game.lastFrame); // a jump's last frame, a pause, the end
        }
        game.lastFrame.eventCount = 0; // a frame's crash sounds once
        if (!game.simulateOnly) {
            game.DrawFrame();
        }
    }
}

void Playback::End() {
    seeker_.Close();
    replay_ = Replay{};
    map_ = RgbImage{};
    loaded_ = active_ = paused_ = fast_ = false;
    pausePressed_ = fastPressed_ = false;
    jumpsPressed_ = 0;
}

void Playback::KeyPressed(int key) {
    if (key == kKeyP) {
        pausePressed_ = !pausePressed_;
    } else if (key == kKeyF) {
        fastPressed_ = !fastPressed_;
    } else if (key == kKeyLeft && jumpsPressed_ > -100) {
        --jumpsPressed_;
    } else if (key == kKeyRight && jumpsPressed_ < 100) {
        ++jumpsPressed_;
    }
}

uint32_t Playback::MillisecondsUntilFrame() const {
    const float wait = lastWall_ + kFrameInterval - ClockSeconds();
    if (!(wait > 0.0f)) {
        return 0;
    }
    return static_cast<uint32_t>(std::ceil(wait * 1000.0f));
}
