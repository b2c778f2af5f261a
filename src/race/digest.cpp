// The race digest: the race's whole state folded into 64 bits, the same on every build, so
// that two runs of a race can be compared at any frame.
#include <cstring>

#include "race/race.h"

namespace {

// 64-bit FNV-1a over 32-bit words: every value of the state is a float or an integer, and
// floats are taken by their bits.
struct Digest {
    uint64_t h = 14695981039346656037ull;

    void Word(uint32_t w) {
        h ^= w;
        h *= 1099511628211ull;
    }
    void Float(float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        Word(w);
    }
    void Floats(const float* f, int n) {
        for (int i = 0; i < n; ++i) {
            Float(f[i]);
        }
    }
    void Int(int32_t i) { Word(static_cast<uint32_t>(i)); }
    void V(const Vec3& v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    void M(const Matrix4& m) { Floats(m.m, 16); }
    void Bytes(const uint8_t* b, int n) {
        for (int i = 0; i + 4 <= n; i += 4) {
            uint32_t w;
            std::memcpy(&w, b + i, 4);
            Word(w);
        }
        for (int i = n - n % 4; i < n; ++i) {
            Word(b[i]);
        }
    }
    template <int N> void List(const InstanceList<N>& list) {
        Int(list.count);
        const int n = list.count < N ? list.count : N;
        for (int i = 0; i < n; ++i) {
            M(list.items[i]);
        }
    }
};

} // namespace

uint64_t RaceDigest(const Race& r) {
    Digest d;
    // clock
    d.Float(r.raceStartTime);
    d.Float(r.frameTime);
    d.Float(r.frameDelta);
    d.Float(r.raceTimer);
    d.Float(r.finishTime);
    d.Int(r.paused);

    // what the vans collide with, and where
    for (const CollisionShape& s : r.shapes) {
        d.M(s.matrix);
        d.V(s.position);
        d.V(s.rotation);
        d.V(s.boundsMin);
        d.V(s.boundsMax);
        d.Float(s.radiusSq);
        d.Int(s.loaded);
    }
    d.List(r.straightStreets);
    d.List(r.cornerStreets);
    d.List(r.palmTrunks);
    d.List(r.kubos);
    d.List(r.fences);
    d.List(r.roofs);
    d.List(r.walls);
    d.Floats(&r.waypoints[0][0], kWaypointCapacity * 2);
    d.Floats(r.startPosition, 2);
    d.Int(r.startFound);
    d.Bytes(r.trackGrid, kGridSize * kGridSize);

    // vans, drivers and rules
    for (int i = 0; i < kVehicleCount; ++i) {
        d.V(r.vehiclePosition[i]);
        d.V(r.vehicleRotation[i]);
        d.V(r.vehiclePreviousPosition[i]);
        d.V(r.knockVelocity[i]);
        d.Float(r.knockSpin[i]);
        d.Float(r.vehicleSpeed[i]);
        d.Float(r.wheelRoll[i]);
        d.Float(r.wheelSteer[i]);
        d.M(r.vehicleMatrix[i]);
        d.Float(r.driverRanges[i].farDistance);
        d.Float(r.driverRanges[i].middleDistance);
        d.Float(r.driverRanges[i].nearDistance);
        d.Int(r.targetWaypoint[i]);
        // Folded in once the van has been held up, so that every race in which none is keeps
        // its digests.
        const DriverRescue& rescue = r.rescue[i];
        if (rescue.phase != 0 || rescue.tries != 0 || rescue.putBack != 0) {
            d.Float(rescue.mark);
            d.Float(rescue.markTurn);
            d.Float(rescue.markSpeed);
            d.Float(rescue.stalled);
            d.Float(rescue.phaseLeft);
            d.Int(rescue.phase);
            d.Int(rescue.tries);
            d.Int(rescue.putBack);
            d.Int(rescue.gaveWay);
            d.Float(rescue.side);
        }
        d.Int(r.lapCount[i]);
        d.Int(r.checkpointPending[i]);
        d.Float(r.steerInput[i]);
        d.Float(r.throttleInput[i]);
    }
    d.Bytes(r.touching, static_cast<int>(sizeof(r.touching)));
    d.Int(r.raceState);
    d.Int(r.winner);
    // Folded in only when set, so that every race with the computer vans keeps its digest.
    if (r.computerVansAbsent) {
        d.Int(0x414C4E45);
    }
    return d.h;
}
