// Race rules: the countdown, laps past the checkpoint, the winner, the result pause, restart.
#include "race/race.h"

namespace {

constexpr float kCountdownSeconds = 5;
constexpr float kResultPauseSeconds = 10;
constexpr float kCheckpointRadiusSq = 3200; // about 56.6 units round the carabao
constexpr float kStartRadiusSq = 400;       // 20 units round the start
constexpr int32_t kLapsToWin = 3;

void Add(FrameResult* result, RaceEvent event) {
    if (result != nullptr && result->eventCount < kRaceEventCapacity) {
        result->events[result->eventCount++] = event;
    }
}

RaceEvent PhaseEvent(int32_t state) {
    RaceEvent e;
    e.kind = RaceEventKind::Phase;
    e.count = state;
    return e;
}

} // namespace

// The race restarts on the frame's own clock reading (frameTime), which the countdown and
// the race time are counted from.
void Race::ResetRace(int32_t mode, FrameResult* result) {
    if (raceState != mode) {
        Add(result, PhaseEvent(mode));
    }
    raceState = mode;
    if (mode == kRaceCountdown) {
        raceStartTime = frameTime;
        raceTimer = kCountdownSeconds;
        for (int i = 0; i < kVehicleCount; ++i) {
            lapCount[i] = 0;
            checkpointPending[i] = 1;
            vehicleSpeed[i] = 0;
            knockVelocity[i] = Vec3{};
            knockSpin[i] = 0;
            targetWaypoint[i] = 0;
        }
        PlaceVehiclesAtStart(startPosition[0], startPosition[1]);
        RaceEvent restarted;
        restarted.kind = RaceEventKind::Restarted;
        Add(result, restarted);
    } else if (mode == kRaceFinished) {
        raceTimer = kResultPauseSeconds;
        finishTime = frameTime - raceStartTime - kCountdownSeconds;
    }
}

void Race::RaceStateStep(FrameResult& result) {
    switch (raceState) {
    case kRaceCountdown:
        SetCountdownEnginePitch(result);
        raceTimer -= frameDelta;
        if (raceTimer < 0) {
            raceState = kRaceRunning;
            Add(&result, PhaseEvent(kRaceRunning));
        }
        break;
    case kRaceRunning:
        UpdateSpeeds(result);
        break;
    case kRaceFinished:
        UpdateSpeeds(result);
        raceTimer -= frameDelta;
        if (raceTimer < 0) {
            ResetRace(kRaceCountdown, &result);
        }
        break;
    default:
        break;
    }
}

void Race::CountLaps(FrameResult& result) {
    const CollisionShape& carabao = Shape(RaceShape::Carabao);
    const float cx = carabao.position.x, cz = carabao.position.z;
    for (int i = 0; i < kVehicleCount; ++i) {
        const float x = vehiclePosition[i].x, z = vehiclePosition[i].z;
        if (checkpointPending[i]) {
            if ((x - cx) * (x - cx) + (z - cz) * (z - cz) < kCheckpointRadiusSq) {
                checkpointPending[i] = 0;
            }
            continue;
        }
        const float sx = startPosition[0], sz = startPosition[1];
        if ((x - sx) * (x - sx) + (z - sz) * (z - sz) < kStartRadiusSq) {
            checkpointPending[i] = 1;
            lapCount[i] += 1;
            RaceEvent lap;
            lap.kind = RaceEventKind::Lap;
            lap.van = static_cast<int8_t>(i);
            lap.count = lapCount[i];
            Add(&result, lap);
            if (lapCount[i] >= kLapsToWin && raceState == kRaceRunning) {
                winner = i;
                ResetRace(kRaceFinished, &result);
                RaceEvent won;
                won.kind = RaceEventKind::Won;
                won.van = static_cast<int8_t>(i);
                won.seconds = finishTime;
                Add(&result, won);
            }
        }
    }
}

void Race::Reset(float now, FrameResult* result) {
    frameTime = now;
    ResetRace(kRaceCountdown, result);
}

void Race::Step(const FrameInputs& in, FrameResult& result) {
    result.stepped = false;
    result.engineNote = EngineNote::Unchanged;
    result.eventCount = 0;
    frameDelta = in.now - frameTime;
    frameTime = in.now;
    if (in.pausePressed) {
        paused = paused ? 0 : 1;
    }
    if (paused) {
        // The race time counts racing only: while paused its start moves on with the clock.
        raceStartTime += frameDelta;
        return;
    }
    result.stepped = true;
    steerInput[0] = in.steer;
    throttleInput[0] = in.throttle;
    if (in.restartHeld) {
        ResetRace(kRaceCountdown, &result); // held R keeps the race at its start
    }
    SteerComputerDrivers();
    UpdateVehicles(result);
    ResolveCollisions(result);
    CountLaps(result);
}
