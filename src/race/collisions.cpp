// Footprint collisions in the ground plane and the vehicles' response to them.
#include <cmath>

#include "core/matrix.h"
#include "race/race.h"

// Works on two placed bounding boxes seen from above: their outlines are tested edge against edge,
// and the mean of the crossings serves as the point of impact. ResolveCollisions runs every pair
// of vans through this, then van 0 against the scenery, and turns each hit into an event, a knock
// and a spin. Moves are measured as position minus previous position, so both must still hold this
// frame's values when it starts. The touching array carries contacts over from one frame to the
// next, which tells a new hit from a lasting one.
bool SegmentsCross(float ax, float az, float bx, float bz, float cx, float cz, float dx, float dz,
                   float& sumX, float& sumZ) {
    const float den = (dz - cz) * (bx - ax) - (dx - cx) * (bz - az);
    if (den == 0) {
        return false; // parallel or collinear
    }
    // t runs along a-b and s along c-d, and a crossing needs both in 0..1, ends included. For
    // (0,0)-(4,0) and (1,-1)-(1,1), den is 8, t is 0.25 and s is 0.5, so (1,0) is added.
    const float t = ((dx - cx) * (az - cz) - (dz - cz) * (ax - cx)) / den;
    const float s = ((az - cz) * (bx - ax) - (ax - cx) * (bz - az)) / den;
    if (t < 0 || s < 0 || t > 1 || s > 1) {
        return false;
    }
    sumX += ax + (bx - ax) * t;
    sumZ += az + (bz - az) * t;
    return true;
}

namespace {

struct Footprint {
    Vec3 c[4];
};

// Corners 0-3 and 1-2 are the diagonals, so the edge tables in ShapesOverlap must pair the others.
Footprint FootprintOf(const CollisionShape& shape, const Matrix4& placement) {
    const Vec3& lo = shape.boundsMin;
    const Vec3& hi = shape.boundsMax;
    Footprint f;
    TransformPoint(f.c[0], placement, Vec3{lo.x, lo.y, lo.z});
    TransformPoint(f.c[1], placement, Vec3{lo.x, lo.y, hi.z});
    TransformPoint(f.c[2], placement, Vec3{hi.x, lo.y, lo.z});
    TransformPoint(f.c[3], placement, Vec3{hi.x, hi.y, hi.z});
    return f;
}

float Length(const Vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vec3 Difference(const Vec3& a, const Vec3& b) {
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Scaled(const Vec3& v, float k) {
    return Vec3{v.x * k, v.y * k, v.z * k};
}

} // namespace

bool ShapesOverlap(const CollisionShape& shape, const Matrix4& placement,
                   const CollisionShape& other, const Matrix4& otherPlacement, float& outX,
                   float& outZ) {
    // SegmentsCross adds to these, so they have to start at zero.
    outX = 0;
    outZ = 0;
    if (!shape.loaded) {
        return false;
    }
    const float dx = shape.position.x - other.position.x;
    const float dz = shape.position.z - other.position.z;
    if (!(shape.radiusSq + other.radiusSq > dx * dx + dz * dz)) {
        return false;
    }
    const Footprint a = FootprintOf(shape, placement);
    const Footprint b = FootprintOf(other, otherPlacement);
    static constexpr int kEdgesA[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
    static constexpr int kEdgesB[4][2] = {{0, 1}, {0, 2}, {2, 3}, {1, 3}};
    int crossings = 0;
    for (const auto& ea : kEdgesA) {
        const Vec3& a0 = a.c[ea[0]];
        const Vec3& a1 = a.c[ea[1]];
        for (const auto& eb : kEdgesB) {
            const Vec3& b0 = b.c[eb[0]];
            const Vec3& b1 = b.c[eb[1]];
            if (SegmentsCross(a0.x, a0.z, a1.x, a1.z, b0.x, b0.z, b1.x, b1.z, outX, outZ)) {
                ++crossings;
            }
        }
    }
    if (crossings == 0) {
        return false;
    }
    // Turns the sum into a mean: crossings at (2,0) and (4,2) give (3,1).
    outX /= static_cast<float>(crossings);
    outZ /= static_cast<float>(crossings);
    return true;
}

namespace {

constexpr int kHouseContact = kVanPairCount;

// Needs a < b. With four vans, (0,1) to (0,3) give 0 to 2, (1,2) and (1,3) give 3 and 4, and (2,3)
// gives 5.
int PairIndex(int a, int b) {
    return a * (2 * kVehicleCount - a - 1) / 2 + (b - a - 1);
}

// The player's van knocked back off an object it ran into.
void BounceOffObject(Race& race, float x, float z) {
    const Vec3 p = race.vehiclePosition[0];
    const Vec3 back = Difference(race.vehiclePreviousPosition[0], p);
    race.vehicleSpeed[0] = 0;
    race.knockVelocity[0] = Scaled(back, 1.25f);
    // Cross product of the arm from the impact to the van with the backward move: back (0,-4) in x
    // and z, with the van 2 units below the impact in x, gives 0.02 * 8 = 0.16.
    race.knockSpin[0] = 0.02f * (back.z * (p.x - x) - back.x * (p.z - z));
    // Ends a quarter of the move behind where the van came from: from 0 to 4, back is -4 and the
    // van lands at -1.
    race.vehiclePosition[0] =
        Vec3{p.x + 1.25f * back.x, p.y + 1.25f * back.y, p.z + 1.25f * back.z};
    race.vehiclePreviousPosition[0] = race.vehiclePosition[0];
}

// Records a contact of this frame; a crash event when the two touch.
void Contact(Race& race, FrameResult& result, int slot, bool touches, RaceEvent crash) {
    // The flags are single bytes, so the size is also the number of slots.
    constexpr int kSlots = static_cast<int>(sizeof(race.touching));
    const bool wasTouching = slot < kSlots && race.touching[slot] != 0;
    if (touches && result.eventCount < kRaceEventCapacity) {
        crash.kind = RaceEventKind::Crash;
        crash.began = !wasTouching;
        result.events[result.eventCount++] = crash;
    }
    // Written even when the event list is full, and cleared when the two are apart, so the next
    // touch counts as new.
    if (slot < kSlots) {
        race.touching[slot] = touches ? 1 : 0;
    }
}

} // namespace

// Step calls this after UpdateVehicles and before CountLaps, so laps are judged on the pushed-back
// positions. The vehicle matrices stay as they were, so every test in the frame uses the same
// outlines.
void Race::ResolveCollisions(FrameResult& result) {
    const CollisionShape& van = Shape(RaceShape::Van);
    const float dt = frameDelta;
    float x, z;
    for (int a = 0; a < VanCount() - 1; ++a) {
        for (int b = a + 1; b < VanCount(); ++b) {
            const bool touches = ShapesOverlap(van, vehicleMatrix[a], van, vehicleMatrix[b], x, z);
            RaceEvent crash;
            if (touches) {
                const Vec3 moveA = Difference(vehiclePosition[a], vehiclePreviousPosition[a]);
                const Vec3 moveB = Difference(vehiclePosition[b], vehiclePreviousPosition[b]);
                crash.van = static_cast<int8_t>(a);
                crash.otherVan = static_cast<int8_t>(b);
                crash.x = x, crash.z = z;
                crash.vanAt = vehiclePosition[a];
                // Moves of 1 and -1 along x in 0.1 seconds meet at 20 units per second; a zero
                // frame time gives 0.
                crash.closingSpeed = dt > 0 ? Length(Difference(moveA, moveB)) / dt : 0;
            }
            Contact(*this, result, PairIndex(a, b), touches, crash);
            if (!touches) {
                continue;
            }
            const Vec3 da = Difference(vehiclePosition[a], vehiclePreviousPosition[a]);
            const Vec3 db = Difference(vehiclePosition[b], vehiclePreviousPosition[b]);
            const float p = da.x * db.x + da.y * db.y + da.z * db.z;
            const float lengthA = Length(da), lengthB = Length(db);
            // A van already knocked in an earlier pair has a zero move here, and the threshold
            // keeps that from dividing by zero.
            vehicleSpeed[a] = lengthA > 0.0001f ? vehicleSpeed[a] * p / lengthA : 0;
            vehicleSpeed[b] = lengthB > 0.0001f ? vehicleSpeed[b] * p / lengthB : 0;
            // The two swap their moves and spin about the point of impact.
            knockVelocity[a] = Scaled(db, 1.25f);
            knockVelocity[b] = Scaled(da, 1.25f);
            const Vec3& pa = vehiclePosition[a];
            const Vec3& pb = vehiclePosition[b];
            // pa and pb refer to the live positions, so both spins must be worked out before the
            // loop below shifts the vans.
            knockSpin[a] = 0.02f * (db.z * (pa.x - x) - db.x * (pa.z - z));
            knockSpin[b] = 0.02f * (da.z * (pb.x - x) - da.x * (pb.z - z));
            for (int v : {a, b}) {
                Vec3& pos = vehiclePosition[v];
                pos.x += knockVelocity[v].x;
                pos.y += knockVelocity[v].y;
                pos.z += knockVelocity[v].z;
                // Levels the previous position with the new one, so a later hit this frame
                // measures no move for this van.
                vehiclePreviousPosition[v] = pos;
            }
        }
    }

    // The player's van against each object, in a fixed order: contact slots follow it.
    int slot = kHouseContact;
    auto test = [&](RaceShape kind, int index, const Matrix4& placement) {
        const bool touches = ShapesOverlap(van, vehicleMatrix[0], Shape(kind), placement, x, z);
        RaceEvent crash;
        if (touches) {
            const Vec3 move = Difference(vehiclePosition[0], vehiclePreviousPosition[0]);
            crash.van = 0;
            crash.object = kind;
            crash.objectIndex = static_cast<int16_t>(index);
            crash.x = x, crash.z = z;
            crash.vanAt = vehiclePosition[0];
            crash.closingSpeed = dt > 0 ? Length(move) / dt : 0;
        }
        // Runs for a miss too: the slot must advance and its old flag be cleared.
        Contact(*this, result, slot++, touches, crash);
        if (touches) {
            BounceOffObject(*this, x, z);
        }
    };
    // These take slots 6, 7 and 8, right after the six van pairs.
    for (RaceShape building : {RaceShape::House, RaceShape::Store, RaceShape::WaterTower}) {
        test(building, 0, Shape(building).matrix);
    }
    // Each list's slots run to its capacity, so a contact keeps its slot.
    auto testList = [&](RaceShape kind, const Matrix4* items, int count, int capacity) {
        const int first = slot;
        for (int k = 0; k < count; ++k) {
            test(kind, k, items[k]);
        }
        // Skips the unused slots, so adding an item to one list does not shift the flags of the
        // next.
        slot = first + capacity;
    };
    testList(RaceShape::Kubo, kubos.items, kubos.count, kubos.capacity);
    testList(RaceShape::Fence, fences.items, fences.count, fences.capacity);
    testList(RaceShape::Roof, roofs.items, roofs.count, roofs.capacity);
    testList(RaceShape::Wall, walls.items, walls.count, walls.capacity);
    testList(RaceShape::Palm, palmTrunks.items, palmTrunks.count, palmTrunks.capacity);
}
