// Race rules: the countdown, laps past the checkpoint, the winner, the result pause, restart.
#include <cmath>

#include "core/maths.h"
#include "race/race.h"

namespace {

void Add(FrameResult* result, RaceEvent event) {
    if (result != nullptr && result->eventCount < kRaceEventCapacity) {
        result->events[result->eventCount++] = event;
    }
}

// The point of the route the computer vans drive (the start, the corners they head for in turn,
// back to the first) nearest to (x, z), the square of its distance and the way the lap runs
// there (not of unit length); false with no corners.
bool NearestOnRoute(const Race& race, float x, float z, float& outX, float& outZ, float& outSq,
                    float& wayX, float& wayZ) {
    const int slots = race.cornerStreets.count > 2 ? race.cornerStreets.count - 1 : 1;
    if (race.cornerStreets.count == 0) {
        return false;
    }
    outSq = 1e30f;
    float ax = race.startPosition[0], az = race.startPosition[1];
    for (int k = 0; k <= slots; ++k) {
        const int to = k < slots ? k : 0;
        const float bx = race.waypoints[to][0], bz = race.waypoints[to][1];
        const float dx = bx - ax, dz = bz - az;
        const float lengthSq = dx * dx + dz * dz;
        float t = lengthSq > 0 ? ((x - ax) * dx + (z - az) * dz) / lengthSq : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const float px = ax + t * dx, pz = az + t * dz;
        const float sq = (px - x) * (px - x) + (pz - z) * (pz - z);
        if (sq < outSq) {
            outSq = sq, outX = px, outZ = pz;
            wayX = dx, wayZ = dz;
        }
        ax = bx, az = bz;
    }
    return true;
}

// Whether the van drives the way (wayX, wayZ): forward along it, or backing the other way
// round. A van standing still counts by where it faces.
bool DrivesAlong(const Race& race, int van, float wayX, float wayZ) {
    const float h = race.vehicleRotation[van].y;
    const float along = SinF(h) * wayX + CosF(h) * wayZ;
    return race.vehicleSpeed[van] < 0 ? along < 0 : along > 0;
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
            checkpointPending[i] = true;
            vehicleSpeed[i] = 0;
            knockVelocity[i] = Vec3{};
            knockSpin[i] = 0;
            targetWaypoint[i] = 0;
            rescue[i] = DriverRescue{};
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
    // A carabao beside the road: the vans cut the corners, and one standing off a corner can
    // be missed by a van that drove the lap. Passing the road beside it counts as well.
    float rx = 0, rz = 0, routeSq = 0, wayX = 0, wayZ = 0;
    const bool besideRoute =
        NearestOnRoute(*this, cx, cz, rx, rz, routeSq, wayX, wayZ) && routeSq < kCheckpointRadiusSq;
    // Only a van driving the lap's way passes the checkpoint, and only one arriving down
    // through the start, the way the lap leaves it, counts a lap: none wins by turning back.
    for (int i = 0; i < VanCount(); ++i) {
        const float x = vehiclePosition[i].x, z = vehiclePosition[i].z;
        if (checkpointPending[i]) {
            if ((x - cx) * (x - cx) + (z - cz) * (z - cz) < kCheckpointRadiusSq ||
                (besideRoute && (x - rx) * (x - rx) + (z - rz) * (z - rz) < kCheckpointRadiusSq)) {
                float px = 0, pz = 0, sq = 0, vanWayX = 0, vanWayZ = 1;
                NearestOnRoute(*this, x, z, px, pz, sq, vanWayX, vanWayZ);
                if (DrivesAlong(*this, i, vanWayX, vanWayZ)) {
                    checkpointPending[i] = false;
                }
            }
            continue;
        }
        // Near the start, or down across its row beside it: a van shoved aside by the
        // others still drove the lap.
        const float sx = startPosition[0], sz = startPosition[1];
        const Vec3& was = vehiclePreviousPosition[i];
        const bool across = was.z < sz && z >= sz && std::fabs(x - sx) < kStartRowReach;
        if (((x - sx) * (x - sx) + (z - sz) * (z - sz) < kStartRadiusSq || across) &&
            DrivesAlong(*this, i, 0, 1)) {
            checkpointPending[i] = true;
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
    SteerComputerDrivers(in.playerVans);
    for (int i = 1; i < kVehicleCount; ++i) {
        if (in.playerVans & (1u << i)) {
            steerInput[i] = in.vanSteer[i];
            throttleInput[i] = in.vanThrottle[i];
        }
    }
    UpdateVehicles(result);
    ResolveCollisions(result);
    CountLaps(result);
}
