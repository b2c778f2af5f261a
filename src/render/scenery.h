// The village's fixed pieces in display lists: one list per model and region of the village,
// built once a race and culled as a whole by its world-space bounds. A frame then calls a
// few dozen lists instead of drawing hundreds of placed copies one by one.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "render/model.h"

// One model's placed copies in one region, as one list.
struct SceneryBatch {
    uint32_t list = 0;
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
    uint32_t firstList = 0; // the lists made by Begin, released by Release
    bool built = false;
    // The lists the scene called since it was last cleared, for the frame benchmark.
    int listsDrawn = 0;

    // Where the regions lie: the ground-plane extent of every placement the kinds will add.
    float originX = 0, originZ = 0, cellX = 1, cellZ = 1;

    // Makes room for every batch and sets the region grid from the extent of the placements.
    bool Begin(float lowX, float lowZ, float highX, float highZ);
    // Builds the kind's batches from the model's list, its copies in the given order. A model
    // without a list leaves the kind empty.
    void Add(SceneryKind kind, const Model& model, const Matrix4* placements, int count);
    void Release();
};
