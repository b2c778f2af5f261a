#include "game/playback.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "audio/sound.h"
#include "core/clock.h"
#include "core/media.h"
#include "game/assets.h"
#include "game/game.h"
#include "village/replay_village.h"

Playback playback;

namespace {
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
    // The race built afresh from the replay's seed and village, as it was recorded.
    RaceSetup setup;
    setup.seed = replay_.header.seed;
    setup.options = replay_.header.raceOptions;
    setup.seeker = &seeker_;
    setup.replay = &replay_;
    if (!game.InstallRace(&map_, setup)) {
        return false;
    }
    replay_ = Replay{};
    game.replayRecorder.Stop(); // a replay watched is not recorded again
    active_ = true;
    paused_ = fast_ = false;
    target_ = seeker_.startTime();
    lastWall_ = ClockSeconds();
    game.Present(game.lastFrame);
    return true;
}

void Playback::Jump(Game& game, double seconds) {
    target_ = std::fmax(static_cast<double>(seeker_.startTime()), target_ + seconds);
    seeker_.SeekTo(static_cast<float>(target_), game.lastFrame);
}

bool Playback::NextFrame(Game& game, int n, FrameInputs& in) {
    if (n == 0) {
        const float wall = ClockSeconds();
        const float elapsed = wall - lastWall_;
        passDue_ = elapsed >= kFrameSeconds;
        if (!passDue_) {
            return false;
        }
        lastWall_ = wall;
        wasAtEnd_ = seeker_.atEnd();
        changed_ = pausePressed_ || jumpsPressed_ != 0;
        paused_ = paused_ != pausePressed_;
        fast_ = fast_ != fastPressed_;
        pausePressed_ = fastPressed_ = false;
        stepFailed_ = false;
        if (jumpsPressed_ != 0) {
            Jump(game, kJumpSeconds * jumpsPressed_);
            jumpsPressed_ = 0;
        }
        if (!paused_) {
            target_ += static_cast<double>(elapsed) * (fast_ ? kFastSpeed : 1.0f);
        }
    }
    // Each frame is shown as the race showed it: its sounds, and the camera's leash drawn in at
    // every step.
    float next = 0;
    if (!passDue_ || paused_ || stepFailed_ || n >= kMostStepsPerFrame || !seeker_.NextTime(next) ||
        next > target_) {
        return false;
    }
    in = FrameInputs{};
    in.now = next;
    return true;
}

void Playback::Step(Game& game, const FrameInputs&) {
    if (!seeker_.Step(game.lastFrame)) {
        stepFailed_ = true;
        game.lastFrame.stepped = false;
        game.lastFrame.eventCount = 0;
    }
}

bool Playback::ShowsUnmoved(Game& game, int framesRun) {
    SoundSetPaused(paused_); // a watched replay's pause is heard as the race's
    if (!passDue_) {
        return false;
    }
    if (!wasAtEnd_ && seeker_.atEnd()) {
        std::fprintf(stderr, "trolvan: the replay's end: %s\n", seeker_.verdictLine());
    }
    // The clock to come is the race's own when the replay has ended or the machine lags.
    if (!paused_ && (seeker_.atEnd() || target_ - game.race.frameTime > 1.0)) {
        target_ = game.race.frameTime;
    }
    // At its end the replay stays on its last frame; the HUD's result line runs on.
    const bool shown = framesRun > 0 || changed_ || (seeker_.atEnd() && !paused_);
    if (shown && !game.lastFrame.stepped) {
        game.Present(game.lastFrame); // a jump's last frame, a pause, the end
    }
    game.lastFrame.eventCount = 0; // a frame's crash sounds once
    return shown;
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

uint32_t Playback::MillisecondsUntilFrame(const Game&) const {
    const float wait = lastWall_ + kFrameSeconds - ClockSeconds();
    if (!(wait > 0.0f)) {
        return 0;
    }
    return static_cast<uint32_t>(std::ceil(wait * 1000.0f));
}
