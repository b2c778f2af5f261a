// The chase camera and the perspective projection.
#include <cmath>

#include "game/game.h"
#include "platform/gl.h"

void View::Project() const {
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // t is the tangent of half the vertical angle of view. Times the near distance 2 it gives half
    // the height of the near plane, and aspect stretches that to the viewport's width.
    const double t = std::tan(0.39269875);
    const double aspect = static_cast<double>(viewport[2]) / static_cast<double>(viewport[3]);
    glFrustum(-2 * t * aspect, 2 * t * aspect, -2 * t, 2 * t, 2, 8000);
}

void View::PlaceAtStart(const Race& race) {
    const float x = race.startPosition[0], z = race.startPosition[1];
    // 15 behind the point looked at, the length of the leash in Follow, and level with it.
    eye = Vec3{x + 3.5f, 3.1f, z - 15};
    lookAtPoint = Vec3{x + 3.5f, 3.1f, z};
    up = Vec3{0, 1, 0};
}

void View::Follow(const Race& race) {
    const Vec3& p = race.vehiclePosition[followedVan];
    const float dx = eye.x - p.x;
    const float dz = eye.z - p.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // A leash on the ground plane: the eye keeps the height the race start gave it.
    if (length > 15) {
        // A van at x = 0 and an eye at x = 20, on the same z, put the eye at 15.
        eye.x = p.x + dx * (1 / length) * 15;
        eye.z = p.z + dz * (1 / length) * 15;
    }
    // Set even when the eye stays, so the view turns to the van within the leash.
    lookAtPoint = p;
}

void Game::SetProjection(int width, int height) {
    // One view fills the window.
    viewCount = 1;
    View& view = views[0];
    view.viewport[0] = view.viewport[1] = 0;
    view.viewport[2] = width;
    view.viewport[3] = height;
    view.Project();
}

void Game::PlaceCameraAtStart() {
    for (int v = 0; v < viewCount; ++v) {
        views[v].PlaceAtStart(race);
    }
}

void Game::FollowVehicle() {
    for (int v = 0; v < viewCount; ++v) {
        views[v].Follow(race);
    }
}
