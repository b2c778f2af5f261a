// One frame of the 3-D world, in its fixed draw order.
#include "game/scene.h"

#include "core/random.h"
#include "game/game.h"
#include "platform/gl.h"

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

template <int N>
void DrawInstances(Model& model, const InstanceList<N>& list, const ClipVolume& clip) {
    DrawInstances(model, list.items, list.count < N ? list.count : N, clip);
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
    switch (stage) {
    case SceneStage::Streets:
        // Everything but the sky is lit, whatever state the frame starts in.
        if (game.options.lights != 0)
            glEnable(GL_LIGHTING);
        DrawInstances(game.straightStreetModel, game.straightStreets, clip);
        DrawInstances(game.cornerStreetModel, game.cornerStreets, clip);
        break;
    case SceneStage::Wheels:
        DrawInstances(game.wheelModel, game.wheelMatrices, kVehicleCount * 4, clip);
        break;
    case SceneStage::Buildings: {
        DrawIfShown(game.storeModel, clip);
        DrawIfShown(game.houseModel, clip);
        DrawIfShown(game.carabaoModel, clip);
        DrawIfShown(game.waterTowerModel, clip);
        DrawInstances(game.fenceModel, game.fences, clip);
        // Three walls per shelter, and a shelter is counted by its roof.
        const int shelterWallCapacity =
            static_cast<int>(sizeof(game.shelterWalls) / sizeof(game.shelterWalls[0]));
        int shelterWallCount = game.roofs.count * 3;
        if (shelterWallCount > shelterWallCapacity)
            shelterWallCount = shelterWallCapacity;
        DrawInstances(game.fenceModel, game.shelterWalls, shelterWallCount, clip);
        DrawInstances(game.wallModel, game.walls, clip);
        break;
    }
    case SceneStage::Huts:
        // Huts and roofs are open shells: both faces show.
        glDisable(GL_CULL_FACE);
        DrawInstances(game.kuboModel, game.kubos, clip);
        break;
    case SceneStage::Vans:
        // A van is closed and wound outwards, so its back faces are always hidden behind its
        // front faces: culling them saves their fill and changes no pixel.
        glEnable(GL_CULL_FACE);
        for (const Model& vehicle : game.vehicleModels)
            DrawIfShown(vehicle, clip);
        glDisable(GL_CULL_FACE);
        break;
    case SceneStage::Roofs:
        DrawInstances(game.roofModel, game.roofs, clip);
        glEnable(GL_CULL_FACE);
        break;
    case SceneStage::SkyDome:
        glDisable(GL_LIGHTING);
        game.skyDomeModel.Draw();
        // With lights off nothing lights the scene, so lighting it would leave it nearly black.
        if (game.options.lights != 0)
            glEnable(GL_LIGHTING);
        break;
    case SceneStage::Palms: {
        const int palms =
            game.palmTrunks.count < kPalmCapacity ? game.palmTrunks.count : kPalmCapacity;
        for (int n = 0; n < palms; ++n) {
            for (int leaf = 0; leaf < 4; ++leaf) {
                game.palmLeafModel.matrix = game.palmLeaves[n + leaf * kPalmCapacity];
                DrawIfShown(game.palmLeafModel, clip);
            }
            game.palmModel.matrix = game.palmTrunks.items[n];
            DrawIfShown(game.palmModel, clip);
        }
        break;
    }
    case SceneStage::Particles: {
        float drift[3];
        for (float& d : drift)
            d = (1 - 2 * RandomUnit()) * 0.1f;
        game.particles.UpdateAndDraw(game.frameDelta, game.burstOrigin, drift);
        break;
    }
    }
}

void Game::DrawScene() {
    // The view sits on the projection matrix, so this is the whole of projection x view.
    ClipVolume clip;
    glGetFloatv(GL_PROJECTION_MATRIX, clip.m);
    clip.showAll = sceneShownWhole == 0;
    sceneShownWhole = 1;
    for (int s = 0; s < kSceneStageCount; ++s)
        DrawSceneStage(*this, static_cast<SceneStage>(s), clip);
}
