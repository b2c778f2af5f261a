// Footprint collisions in the ground plane and the vehicles' response to them.
#include <cmath>

#include "audio/sound.h"
#include "core/random.h"
#include "race/race.h"
#include "render/matrix.h"

bool SegmentsCross(float ax, float az, float bx, float bz, float cx, float cz, float dx, float dz,
                   float& sumX, float& sumZ) {
    const float den = (dz - cz) * (bx - ax) - (dx - cx) * (bz - az);
    if (den == 0) {
        return false; // parallel or collinear
    }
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

Footprint FootprintOf(const Model& model) {
    const Vec3& lo = model.boundsMin;
    const Vec3& hi = model.boundsMax;
    Footprint f;
    TransformPoint(f.c[0], model.matrix, Vec3{lo.x, lo.y, lo.z});
    TransformPoint(f.c[1], model.matrix, Vec3{lo.x, lo.y, hi.z});
    TransformPoint(f.c[2], model.matrix, Vec3{hi.x, lo.y, lo.z});
    TransformPoint(f.c[3], model.matrix, Vec3{hi.x, hi.y, hi.z});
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

bool ModelsOverlap(const Model& model, const Model& other, float& outX, float& outZ) {
    outX = 0;
    outZ = 0;
    if (!model.loaded) {
        return false;
    }
    const float dx = model.position.x - other.position.x;
    const float dz = model.position.z - other.position.z;
    if (!(model.radiusSq + other.radiusSq > dx * dx + dz * dz)) {
        return false;
    }
    const Footprint a = FootprintOf(model);
    const Footprint b = FootprintOf(other);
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
    outX /= static_cast<float>(crossings);
    outZ /= static_cast<float>(crossings);
    return true;
}

void Race::CrashEffects(int vehicle, float x, float z) {
    if (!SoundIsPlaying(crashSound)) {
        const int r = RandomInt();
        SoundPlayAt(crashSound, &vehiclePosition[vehicle],
                    1 + 0.25f * (1 - 2.0f * static_cast<float>(r) / 32767), false);
    }
    burstOrigin.x = x;
    burstOrigin.z = z;
    particles.StartBurst();
}

void Race::BounceOffObject(const Model& /*object*/, float x, float z) {
    CrashEffects(0, x, z);
    const Vec3 p = vehiclePosition[0];
    const Vec3 back = Difference(vehiclePreviousPosition[0], p);
    vehicleSpeed[0] = 0;
    knockVelocity[0] = Scaled(back, 1.25f);
    knockSpin[0] = 0.02f * (back.z * (p.x - x) - back.x * (p.z - z));
    vehiclePosition[0] = Vec3{p.x + 1.25f * back.x, p.y + 1.25f * back.y, p.z + 1.25f * back.z};
    vehiclePreviousPosition[0] = vehiclePosition[0];
}

void Race::ResolveCollisions() {
    for (int i = 0; i < kVehicleCount; ++i) {
        vehicleModels[i].matrix = vehicleMatrix[i];
    }

    float x, z;
    for (int a = 0; a < kVehicleCount - 1; ++a) {
        for (int b = a + 1; b < kVehicleCount; ++b) {
            if (!ModelsOverlap(vehicleModels[a], vehicleModels[b], x, z)) {
                continue;
            }
            CrashEffects(a, x, z);
            const Vec3 da = Difference(vehiclePosition[a], vehiclePreviousPosition[a]);
            const Vec3 db = Difference(vehiclePosition[b], vehiclePreviousPosition[b]);
            const float p = da.x * db.x + da.y * db.y + da.z * db.z;
            const float lengthA = Length(da), lengthB = Length(db);
            vehicleSpeed[a] = lengthA > 0.0001f ? vehicleSpeed[a] * p / lengthA : 0;
            vehicleSpeed[b] = lengthB > 0.0001f ? vehicleSpeed[b] * p / lengthB : 0;
            // The two swap their moves and spin about the point of impact.
            knockVelocity[a] = Scaled(db, 1.25f);
            knockVelocity[b] = Scaled(da, 1.25f);
            const Vec3& pa = vehiclePosition[a];
            const Vec3& pb = vehiclePosition[b];
            knockSpin[a] = 0.02f * (db.z * (pa.x - x) - db.x * (pa.z - z));
            knockSpin[b] = 0.02f * (da.z * (pb.x - x) - da.x * (pb.z - z));
            for (int v : {a, b}) {
                Vec3& pos = vehiclePosition[v];
                pos.x += knockVelocity[v].x;
                pos.y += knockVelocity[v].y;
                pos.z += knockVelocity[v].z;
                vehiclePreviousPosition[v] = pos;
            }
        }
    }

    Model& player = vehicleModels[0];
    for (const Model* building : {&houseModel, &storeModel, &waterTowerModel}) {
        if (ModelsOverlap(player, *building, x, z)) {
            BounceOffObject(*building, x, z);
        }
    }

    // Each entry is placed into its list's shared Model before the test.
    auto testList = [&](Model& model, const Matrix4* items, int count) {
        for (int k = 0; k < count; ++k) {
            model.matrix = items[k];
            if (ModelsOverlap(player, model, x, z)) {
                BounceOffObject(model, x, z);
            }
        }
    };
    testList(kuboModel, kubos.items, kubos.count);
    testList(fenceModel, fences.items, fences.count);
    testList(roofModel, roofs.items, roofs.count);
    testList(wallModel, walls.items, walls.count);
    testList(palmModel, palmTrunks.items, palmTrunks.count);
}
