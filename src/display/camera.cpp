// The chase camera and the perspective projection.
#include <cmath>

#include "game/game.h"
#include "platform/gl.h"

void Game::SetProjection(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double t = std::tan(0.39269875);
    const double aspect = static_cast<double>(width) / static_cast<double>(height);
    glFrustum(-2 * t * aspect, 2 * t * aspect, -2 * t, 2 * t, 2, 8000);
    // The frame multiplies the view onto this matrix, so it stays selected.
}

// Behind the vans on the grid, looking down the start.
void Game::PlaceCameraAtStart() {
    const float x = race.startPosition[0], z = race.startPosition[1];
    eye = Vec3{x + 3.5f, 3.1f, z - 15};
    lookAtPoint = Vec3{x + 3.5f, 3.1f, z};
    up = Vec3{0, 1, 0};
}

void Game::FollowVehicle() {
    const Vec3& p = race.vehiclePosition[followedVan];
    const float dx = eye.x - p.x;
    const float dz = eye.z - p.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // A leash on the ground plane: the eye keeps the height the race start gave it.
    if (length > 15) {
        eye.x = p.x + dx * (1 / length) * 15;
        eye.z = p.z + dz * (1 / length) * 15;
    }
    lookAtPoint = p;
}
