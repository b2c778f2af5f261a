// The village's fixed pieces in batches: one vertex run per model and region of the village,
// its copies placed into world space once a race and culled as a whole by its world-space
// bounds. A frame then draws a few dozen runs instead of hundreds of placed copies one by one.
#pragma once

#include <cstdint>
#include <vector>

#include "core/types.h"
#include "render/model.h"

// One model's placed copies in one region, as one run of world-space vertices.
struct SceneryBatch {
    int first = 0; // into Scenery::vertices
    int count = 0;
    Vec3 low, high; // world-space bounds of every copy in it
};

enum class SceneryKind { StraightStreets, CornerStreets, Fences, Walls, Huts, Roofs };
constexpr int kSceneryKindCount = 6;

struct Scenery {
    static constexpr int kRegionsPerSide = 4;
    static constexpr int kRegions = kRegionsPerSide * kRegionsPerSide;
    static constexpr int kBatchCapacity = kSceneryKindCount * kRegions;

    SceneryBatch batches[kBatchCapacity];
    int kindFirst[kSceneryKindCount] = {}; // the kind's batches, in order
    int kindCount[kSceneryKindCount] = {};
    const Model* models[kSceneryKindCount] = {};
    int batchCount = 0;
    std::vector<MeshVertex> vertices; // every batch's run, one after the other
    bool built = false;
    // The batches the scene drew since it was last cleared, for the frame benchmark.
    int batchesDrawn = 0;

    // Where the regions lie: the ground-plane extent of every placement the kinds will add.
    float originX = 0, originZ = 0, cellX = 1, cellZ = 1;

    // Makes room for every batch and sets the region grid from the extent of the placements.
    bool Begin(float lowX, float lowZ, float highX, float highZ);
    // Builds the kind's batches from the model's mesh, its copies in the given order. A model
    // without triangles leaves the kind empty.
    void Add(SceneryKind kind, const Model& model, const Matrix4* placements, int count);
    // One batch, in world space: the modelview matrix must be the identity.
    void DrawBatch(int batch) const;
    void Release();
};
