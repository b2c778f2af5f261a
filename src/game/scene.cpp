// One frame of the 3-D world, in its fixed draw order.
#include "game/scene.h"

#include <cmath>

#include "game/game.h"
#include "platform/gl.h"
#include "render/matrix.h"
#include "render/mesh.h"
#include "render/scenery.h"

namespace {

// A Model that is skipped still leaves its texture bound, as drawing it would have: a later
// Model without a texture of its own draws with whatever is bound.
void DrawIfShown(const Model& model, const ClipVolume& clip) {
    if (model.loaded == 0)
        return;
    if (clip.showAll || BoxMayShow(clip, model.matrix, model.boundsMin, model.boundsMax)) {
        model.Draw();
    } else if (model.texture != 0) {
        glBindTexture(GL_TEXTURE_2D, model.texture);
    }
}

// Instances share one Model: each placement is copied in before the call, even when the
// Model is not loaded or the instance is out of view, so the Model always ends up holding
// the last placement of the list.
void DrawInstances(Model& model, const Matrix4* placements, int count, const ClipVolume& clip) {
    for (int i = 0; i < count; ++i) {
        model.matrix = placements[i];
        DrawIfShown(model, clip);
    }
}

// The entries of a list that can be drawn: its count, but never past its capacity.
template <int N> int UsedCount(const InstanceList<N>& list) {
    return list.count < N ? list.count : N;
}

template <int N>
void DrawInstances(Model& model, const InstanceList<N>& list, const ClipVolume& clip) {
    DrawInstances(model, list.items, UsedCount(list), clip);
}

// Three walls per shelter, and a shelter is counted by its roof.
int ShelterWallCount(const Game& game) {
    constexpr int capacity =
        static_cast<int>(sizeof(Race::shelterWalls) / sizeof(Race::shelterWalls[0]));
    const int count = game.race.roofs.count * 3;
    return count < 0 ? 0 : (count > capacity ? capacity : count);
}

// The fences, then the shelter walls: both are the fence model, drawn in that order.
Matrix4 fencePieces[decltype(Race::fences)::capacity +
                    sizeof(Race::shelterWalls) / sizeof(Race::shelterWalls[0])];
int FencePieces(const Game& game) {
    return UsedCount(game.race.fences) + ShelterWallCount(game);
}
void GatherFencePieces(const Game& game) {
    const int fences = UsedCount(game.race.fences);
    for (int i = 0; i < fences; ++i)
        fencePieces[i] = game.race.fences.items[i];
    for (int i = 0; i < ShelterWallCount(game); ++i)
        fencePieces[fences + i] = game.race.shelterWalls[i];
}

// The straight tiles, then the start cell's tile when the track has streets.
Matrix4 straightPieces[decltype(Race::straightStreets)::capacity + 1];
int StraightPieces(const Game& game) {
    const int straights = UsedCount(game.race.straightStreets);
    return straights + (straights + UsedCount(game.race.cornerStreets) > 0 ? 1 : 0);
}
void GatherStraightPieces(const Game& game) {
    const int straights = UsedCount(game.race.straightStreets);
    for (int i = 0; i < straights; ++i)
        straightPieces[i] = game.race.straightStreets.items[i];
    if (StraightPieces(game) > straights)
        MakeTranslation(straightPieces[straights], game.race.startPosition[0],
                        kStraightStreetHeight, game.race.startPosition[1]);
}

// A kind of fixed piece drawn from its region batches when they are built: the batches that
// may show, with the model's texture and blending. The texture stays bound and the Model
// holds its last placement, as drawing every copy would have left them.
bool DrawScenery(Scenery& scenery, SceneryKind kind, Model& model, const Matrix4* placements,
                 int count, const ClipVolume& clip) {
    if (!scenery.built)
        return false;
    if (count > 0)
        model.matrix = placements[count - 1];
    const int k = static_cast<int>(kind);
    if (model.loaded == 0 || count <= 0)
        return true;
    if (model.texture != 0)
        glBindTexture(GL_TEXTURE_2D, model.texture);
    static const Matrix4 identity = [] {
        Matrix4 m;
        MakeTranslation(m, 0, 0, 0);
        return m;
    }();
    bool started = false;
    for (int b = scenery.kindFirst[k]; b < scenery.kindFirst[k] + scenery.kindCount[k]; ++b) {
        const SceneryBatch& batch = scenery.batches[b];
        if (!clip.showAll && !BoxMayShow(clip, identity, batch.low, batch.high))
            continue;
        if (!started) {
            glLoadIdentity(); // the batches are in world space already
            if (model.blend)
                glEnable(GL_BLEND);
            started = true;
        }
        scenery.DrawBatch(b);
        ++scenery.batchesDrawn;
    }
    if (started && model.blend)
        glDisable(GL_BLEND);
    return true;
}

template <int N>
void DrawFixed(Game& game, SceneryKind kind, Model& model, InstanceList<N>& list,
               const ClipVolume& clip) {
    if (!DrawScenery(game.scenery, kind, model, list.items, UsedCount(list), clip))
        DrawInstances(model, list, clip);
}

// One street tile in view, by its distance from the eye.
struct StreetInView {
    float distanceSq;
    int index; // into the straight tiles, on into the corners, and last the start cell
};

constexpr int kStreetCapacity =
    decltype(Race::straightStreets)::capacity + decltype(Race::cornerStreets)::capacity + 1;
StreetInView streetsInView[kStreetCapacity];

// The vans and buildings stand on the street tiles: drawn after them and nearest first, the
// tiles hide beneath them before they are shaded. Tiles never overlap, so the order changes no
// pixel. The start cell has no tile of its own in the track; on a track with streets it is
// paved with a straight tile placed as one along z. Each Model then holds the last placement
// of its list, and the texture left bound is the one the lists drawn in order would leave.
void DrawStreetsNearestFirst(Game& game, const ClipVolume& clip) {
    Model* models[2] = {&game.straightStreetModel, &game.cornerStreetModel};
    const Matrix4* lists[2] = {game.race.straightStreets.items, game.race.cornerStreets.items};
    const int counts[2] = {UsedCount(game.race.straightStreets),
                           UsedCount(game.race.cornerStreets)};
    const int startIndex = counts[0] + counts[1];
    Matrix4 startTile;
    MakeTranslation(startTile, game.race.startPosition[0], kStraightStreetHeight,
                    game.race.startPosition[1]);
    const Vec3 eye = game.views[game.drawnView].eye;

    int inView = 0;
    auto consider = [&](const Model& model, const Matrix4& placement, int index) {
        if (model.loaded == 0 ||
            (!clip.showAll && !BoxMayShow(clip, placement, model.boundsMin, model.boundsMax)))
            return;
        const float dx = placement.m[12] - eye.x, dz = placement.m[14] - eye.z;
        const float d = dx * dx + dz * dz;
        // Insertion into the sorted run: a few dozen tiles are in view.
        int at = inView++;
        while (at > 0 && streetsInView[at - 1].distanceSq > d) {
            streetsInView[at] = streetsInView[at - 1];
            --at;
        }
        streetsInView[at] = {d, index};
    };
    for (int i = 0; i < counts[0]; ++i)
        consider(*models[0], lists[0][i], i);
    for (int i = 0; i < counts[1]; ++i)
        consider(*models[1], lists[1][i], counts[0] + i);
    if (startIndex > 0)
        consider(*models[0], startTile, startIndex);

    for (int n = 0; n < inView; ++n) {
        const int index = streetsInView[n].index;
        const int kind = index < counts[0] || index == startIndex ? 0 : 1;
        Model& model = *models[kind];
        model.matrix = index == startIndex ? startTile
                       : kind == 0         ? lists[0][index]
                                           : lists[1][index - counts[0]];
        model.Draw();
    }
    for (int kind = 0; kind < 2; ++kind) {
        Model& model = *models[kind];
        if (counts[kind] == 0)
            continue;
        model.matrix = lists[kind][counts[kind] - 1];
        if (model.loaded != 0 && model.texture != 0)
            glBindTexture(GL_TEXTURE_2D, model.texture);
    }
}

// The street tiles from their batches. Tiles never overlap, so no order among them is needed.
// Each Model then holds the last placement of its own list, and the texture left bound is
// the one the tiles drawn one by one would leave.
bool DrawStreetLists(Game& game, const ClipVolume& clip) {
    if (!game.scenery.built)
        return false;
    const int straights = UsedCount(game.race.straightStreets);
    const int corners = UsedCount(game.race.cornerStreets);
    DrawScenery(game.scenery, SceneryKind::StraightStreets, game.straightStreetModel,
                straightPieces, StraightPieces(game), clip);
    DrawScenery(game.scenery, SceneryKind::CornerStreets, game.cornerStreetModel,
                game.race.cornerStreets.items, corners, clip);
    if (straights > 0)
        game.straightStreetModel.matrix = game.race.straightStreets.items[straights - 1];
    else if (corners > 0)
        game.straightStreetModel.matrix = straightPieces[0];
    return true;
}

// Straight ahead, past the sky dome and short of the far plane: whatever is drawn there is
// behind the dome or the village and fails the depth test.
Vec3 BeyondTheSky(const View& view) {
    const Vec3& eye = view.eye;
    float d[3] = {view.lookAtPoint.x - eye.x, view.lookAtPoint.y - eye.y,
                  view.lookAtPoint.z - eye.z};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const float reach = length > 0 ? 7000 / length : 0;
    return {eye.x + d[0] * reach, eye.y + d[1] * reach, eye.z + d[2] * reach};
}

} // namespace

bool BoxMayShow(const ClipVolume& clip, const Matrix4& placement, const Vec3& low,
                const Vec3& high) {
    // clip x placement, then each corner in clip coordinates. The visible volume is the
    // intersection of -w <= x, y, z <= w, so a box with every corner beyond one of these six
    // planes cannot reach it.
    float t[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            t[4 * c + r] = clip.m[r] * placement.m[4 * c] + clip.m[4 + r] * placement.m[4 * c + 1] +
                           clip.m[8 + r] * placement.m[4 * c + 2] +
                           clip.m[12 + r] * placement.m[4 * c + 3];
    unsigned outsideAll = 0x3F;
    for (int corner = 0; corner < 8; ++corner) {
        const float x = (corner & 1) ? high.x : low.x;
        const float y = (corner & 2) ? high.y : low.y;
        const float z = (corner & 4) ? high.z : low.z;
        float p[4];
        for (int r = 0; r < 4; ++r)
            p[r] = t[r] * x + t[4 + r] * y + t[8 + r] * z + t[12 + r];
        unsigned outside = 0;
        outside |= p[0] < -p[3] ? 1u : 0u;
        outside |= p[0] > p[3] ? 2u : 0u;
        outside |= p[1] < -p[3] ? 4u : 0u;
        outside |= p[1] > p[3] ? 8u : 0u;
        outside |= p[2] < -p[3] ? 16u : 0u;
        outside |= p[2] > p[3] ? 32u : 0u;
        outsideAll &= outside;
        if (outsideAll == 0)
            return true;
    }
    return false;
}

void DrawSceneStage(Game& game, SceneStage stage, const ClipVolume& clip) {
    // The models' arrays stay enabled through a stage; the burst sets arrays of its own.
    const bool meshes = stage != SceneStage::Particles;
    if (meshes)
        BeginMeshPass();
    switch (stage) {
    case SceneStage::Vans:
        // Everything but the sky is lit, whatever state the frame starts in.
        if (game.options.lights != 0)
            glEnable(GL_LIGHTING);
        // A van is closed and wound outwards, so its back faces are always hidden behind its
        // front faces: culling them saves their fill and changes no pixel.
        glEnable(GL_CULL_FACE);
        for (int i = 0; i < game.race.VanCount(); ++i)
            DrawIfShown(game.vehicleModels[i], clip);
        break;
    case SceneStage::Wheels:
        DrawInstances(game.wheelModel, game.race.wheelMatrices, game.race.VanCount() * 4, clip);
        break;
    case SceneStage::Buildings: {
        DrawIfShown(game.storeModel, clip);
        DrawIfShown(game.houseModel, clip);
        DrawIfShown(game.carabaoModel, clip);
        DrawIfShown(game.waterTowerModel, clip);
        if (!DrawScenery(game.scenery, SceneryKind::Fences, game.fenceModel, fencePieces,
                         FencePieces(game), clip)) {
            DrawInstances(game.fenceModel, game.race.fences, clip);
            DrawInstances(game.fenceModel, game.race.shelterWalls, ShelterWallCount(game), clip);
        }
        DrawFixed(game, SceneryKind::Walls, game.wallModel, game.race.walls, clip);
        break;
    }
    case SceneStage::Huts:
        // Huts and roofs are open shells: both faces show.
        glDisable(GL_CULL_FACE);
        DrawFixed(game, SceneryKind::Huts, game.kuboModel, game.race.kubos, clip);
        break;
    case SceneStage::Roofs:
        DrawFixed(game, SceneryKind::Roofs, game.roofModel, game.race.roofs, clip);
        glEnable(GL_CULL_FACE);
        break;
    case SceneStage::Streets:
        if (!DrawStreetLists(game, clip))
            DrawStreetsNearestFirst(game, clip);
        break;
    case SceneStage::SkyDome:
        glDisable(GL_LIGHTING);
        game.skyDomeModel.Draw();
        // With lights off nothing lights the scene, so lighting it would leave it nearly black.
        if (game.options.lights != 0)
            glEnable(GL_LIGHTING);
        break;
    case SceneStage::Palms: {
        const int palms = UsedCount(game.race.palmTrunks);
        for (int n = 0; n < palms; ++n) {
            for (int leaf = 0; leaf < 4; ++leaf) {
                game.palmLeafModel.matrix = game.race.palmLeaves[n + leaf * kPalmCapacity];
                DrawIfShown(game.palmLeafModel, clip);
            }
            game.palmModel.matrix = game.race.palmTrunks.items[n];
            DrawIfShown(game.palmModel, clip);
        }
        break;
    }
    case SceneStage::Particles: {
        float drift[3];
        for (float& d : drift)
            d = (1 - 2 * game.particles.random.Unit()) * 0.1f;
        game.particles.UpdateAndDraw(game.race.frameDelta, game.burstOrigin, drift);
        if (clip.showAll)
            game.particles.Rehearse(BeyondTheSky(game.views[game.drawnView]));
        break;
    }
    }
    if (meshes)
        EndMeshPass();
}

void BuildScenery(Game& game) {
    Scenery& scenery = game.scenery;
    scenery.Release();
    GatherFencePieces(game);
    GatherStraightPieces(game);
    struct Kind {
        SceneryKind kind;
        const Model& model;
        const Matrix4* placements;
        int count;
    };
    const Kind kinds[] = {
        {SceneryKind::StraightStreets, game.straightStreetModel, straightPieces,
         StraightPieces(game)},
        {SceneryKind::CornerStreets, game.cornerStreetModel, game.race.cornerStreets.items,
         UsedCount(game.race.cornerStreets)},
        {SceneryKind::Fences, game.fenceModel, fencePieces, FencePieces(game)},
        {SceneryKind::Walls, game.wallModel, game.race.walls.items, UsedCount(game.race.walls)},
        {SceneryKind::Huts, game.kuboModel, game.race.kubos.items, UsedCount(game.race.kubos)},
        {SceneryKind::Roofs, game.roofModel, game.race.roofs.items, UsedCount(game.race.roofs)},
    };
    // The regions split the ground the pieces stand on.
    float low[2] = {1e30f, 1e30f}, high[2] = {-1e30f, -1e30f};
    for (const Kind& k : kinds) {
        for (int i = 0; i < k.count; ++i) {
            const float x = k.placements[i][12], z = k.placements[i][14];
            low[0] = x < low[0] ? x : low[0];
            low[1] = z < low[1] ? z : low[1];
            high[0] = x > high[0] ? x : high[0];
            high[1] = z > high[1] ? z : high[1];
        }
    }
    if (!(low[0] <= high[0]) || !scenery.Begin(low[0], low[1], high[0], high[1]))
        return;
    for (const Kind& k : kinds)
        scenery.Add(k.kind, k.model, k.placements, k.count);
}

void Game::DrawScene() {
    // The view sits on the projection matrix, so this is the whole of projection x view.
    ClipVolume clip;
    glGetFloatv(GL_PROJECTION_MATRIX, clip.m);
    clip.showAll = sceneShownWhole == 0;
    sceneShownWhole = 1;
    for (int s = 0; s < kSceneStageCount; ++s)
        DrawSceneStage(*this, static_cast<SceneStage>(s), clip);
    DrawGhost(*this);
}
