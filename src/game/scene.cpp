// One frame of the 3-D world, in its fixed draw order.
#include "core/random.h"
#include "game/game.h"
#include "platform/gl.h"

namespace {

// Instances share one Model: each placement is copied in before the call, even when the
// Model is not loaded, so the Model always ends up holding the last placement drawn.
void DrawInstances(Model& model, const Matrix4* placements, int count) {
    for (int i = 0; i < count; ++i) {
        model.matrix = placements[i];
        model.Draw();
    }
}

template <int N> void DrawInstances(Model& model, const InstanceList<N>& list) {
    DrawInstances(model, list.items, list.count < N ? list.count : N);
}

} // namespace

void Game::DrawScene() {
    glDisable(GL_LIGHTING);
    skyDomeModel.Draw();
    // With lights off nothing lights the scene, so lighting it would leave it nearly black.
    if (options.lights != 0)
        glEnable(GL_LIGHTING);

    DrawInstances(straightStreetModel, straightStreets);
    DrawInstances(cornerStreetModel, cornerStreets);
    DrawInstances(wheelModel, wheelMatrices, kVehicleCount * 4);

    storeModel.Draw();
    houseModel.Draw();
    carabaoModel.Draw();
    waterTowerModel.Draw();

    DrawInstances(fenceModel, fences);
    // Three walls per shelter, and a shelter is counted by its roof.
    const int shelterWallCapacity =
        static_cast<int>(sizeof(shelterWalls) / sizeof(shelterWalls[0]));
    int shelterWallCount = roofs.count * 3;
    if (shelterWallCount > shelterWallCapacity)
        shelterWallCount = shelterWallCapacity;
    DrawInstances(fenceModel, shelterWalls, shelterWallCount);
    DrawInstances(wallModel, walls);

    // Huts, vehicles and roofs are open shells: both faces show.
    glDisable(GL_CULL_FACE);
    DrawInstances(kuboModel, kubos);
    for (Model& vehicle : vehicleModels)
        vehicle.Draw();
    DrawInstances(roofModel, roofs);
    glEnable(GL_CULL_FACE);

    const int palms = palmTrunks.count < kPalmCapacity ? palmTrunks.count : kPalmCapacity;
    for (int n = 0; n < palms; ++n) {
        for (int leaf = 0; leaf < 4; ++leaf) {
            palmLeafModel.matrix = palmLeaves[n + leaf * kPalmCapacity];
            palmLeafModel.Draw();
        }
        palmModel.matrix = palmTrunks.items[n];
        palmModel.Draw();
    }

    float drift[3];
    for (float& d : drift)
        d = (1 - 2 * RandomUnit()) * 0.1f;
    particles.UpdateAndDraw(frameDelta, burstOrigin, drift);
}
