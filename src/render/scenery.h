// The village's fixed pieces merged into world-space display lists: one list per model and
// region of the village, built once a race, each culled as a whole. A frame then draws a few
// dozen lists instead of hundreds of placed copies.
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
    // Builds the kind's batches from the model file, its copies in the given order. A file
    // that cannot be read leaves the kind empty.
    void Add(SceneryKind kind, const Model& model, const char* fileName, const Matrix4* placements,
             int count);
    void Release();
};
