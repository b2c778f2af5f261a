// Race rules: the countdown, laps past the checkpoint, the winner, the result pause, restart.
#include "core/clock.h"
#include "race/race.h"

namespace {

constexpr float kCountdownSeconds = 5;
constexpr float kResultPauseSeconds = 10;
constexpr float kCheckpointRadiusSq = 3200; // about 56.6 units round the carabao
constexpr float kStartRadiusSq = 400;       // 20 units round the start
constexpr int32_t kLapsToWin = 3;

} // namespace

void Race::ResetRace(int32_t mode) {
    raceState = mode;
    if (mode == kRaceCountdown) {
        const float now = ClockSeconds();
        raceStartTime = now;
        frameTime = now;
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
    } else if (mode == kRaceFinished) {
        raceTimer = kResultPauseSeconds;
        finishTime = frameTime - raceStartTime - kCountdownSeconds;
    }
}

void Race::RaceStateStep() {
    switch (raceState) {
    case kRaceCountdown:
        SetCountdownEnginePitch();
        raceTimer -= frameDelta;
        if (raceTimer < 0) {
            raceState = kRaceRunning;
        }
        break;
    case kRaceRunning:
        UpdateSpeeds();
        break;
    case kRaceFinished:
        UpdateSpeeds();
        raceTimer -= frameDelta;
        if (raceTimer < 0) {
            ResetRace(kRaceCountdown);
        }
        break;
    default:
        break;
    }
}

void Race::CountLaps() {
    const float cx = carabaoModel.position.x, cz = carabaoModel.position.z;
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
            if (lapCount[i] >= kLapsToWin && raceState == kRaceRunning) {
                winner = i;
                ResetRace(kRaceFinished);
            }
        }
    }
}
