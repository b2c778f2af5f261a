// The scene pass in its stages, in draw order. Game::DrawScene runs them all; the frame
// benchmark runs them one by one to time each.
#pragma once

#include "core/types.h"
#include "render/model.h"

struct Game;

// Nearest first, as far as the depth test allows: whatever stands on the streets hides them
// before they are shaded, instead of being painted over them afterwards.
enum class SceneStage {
    Vans,
    Wheels,
    Buildings, // the single buildings, the carabao, fences, shelter walls and walls
    Huts,
    Roofs,
    Streets, // the street tiles sorted nearest first
    // After the opaque world, so that the depth test spares the sky wherever something stands
    // in front of it; before the palms, whose see-through leaves must show the sky behind.
    SkyDome,
    Palms,
    Particles,
};
constexpr int kSceneStageCount = 9;

// The clip volume of the current projection (projection x view), for skipping what lies
// wholly outside it.
struct ClipVolume {
    float m[16];
    // Everything is drawn, in view or not: the renderer then meets every model's state in
    // the first frame instead of part-way through a race.
    bool showAll = false;
};

// Whether a box in model space, placed by the placement, may show anywhere in the clip
// volume: false only when all its corners lie beyond one clip plane.
bool BoxMayShow(const ClipVolume& clip, const Matrix4& placement, const Vec3& low,
                const Vec3& high);

void DrawSceneStage(Game& game, SceneStage stage, const ClipVolume& clip);

// Gathers the village's fixed pieces into batches by region, once the track is built; the
// scene then draws them from the batches.
void BuildScenery(Game& game);
