// The chase camera and the perspective projection.
#include <algorithm>
#include <cmath>

#include "game/game.h"
#include "platform/gl.h"

void View::Project() const {
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double t = std::tan(0.39269875);
    const double aspect = static_cast<double>(viewport[2]) / static_cast<double>(viewport[3]);
    glFrustum(-2 * t * aspect, 2 * t * aspect, -2 * t, 2 * t, 2, 8000);
}

void View::PlaceAtStart(const Race& race) {
    if (overhead) {
        // High enough that the village's 1536 units fit the quarter's height.
        eye = Vec3{0, 1900, 1};
        lookAtPoint = Vec3{0, 0, 0};
        up = Vec3{0, 0, -1};
        return;
    }
    const float x = race.startPosition[0], z = race.startPosition[1];
    eye = Vec3{x + 3.5f, 3.1f, z - 15};
    lookAtPoint = Vec3{x + 3.5f, 3.1f, z};
    up = Vec3{0, 1, 0};
}

void View::Follow(const Race& race) {
    if (overhead) {
        return;
    }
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

namespace {
// The camera's heading on the ground plane; straight down the z axis when it has none.
void Heading(const View& view, float& fx, float& fz) {
    fx = view.lookAtPoint.x - view.eye.x;
    fz = view.lookAtPoint.z - view.eye.z;
    const float length = std::sqrt(fx * fx + fz * fz);
    if (!(length > 1e-6f)) {
        fx = 0;
        fz = 1;
        return;
    }
    fx /= length;
    fz /= length;
}
} // namespace

Vec3 View::HeardFromFirst(const View& first, const Vec3& p) const {
    float fx, fz, gx, gz;
    Heading(*this, fx, fz);
    Heading(first, gx, gz);
    const float dx = p.x - eye.x, dz = p.z - eye.z;
    const float ahead = dx * fx + dz * fz;
    const float side = dx * fz - dz * fx;
    return Vec3{first.eye.x + ahead * gx + side * gz, p.y - eye.y + first.eye.y,
                first.eye.z + ahead * gz - side * gx};
}

void LayOutViews(View* views, int players, int width, int height) {
    const int count = players <= 1 ? 1 : players == 2 ? 2 : 4;
    for (int v = 0; v < count; ++v) {
        int* port = views[v].viewport;
        views[v].overhead = players == 3 && v == 3;
        if (count == 1) {
            port[0] = port[1] = 0;
            port[2] = width;
            port[3] = height;
        } else {
            // The top row and the left column take the halves; the others what is left, so
            // that the parts tile the window whatever its size.
            const int topHeight = height / 2, leftWidth = count == 2 ? width : width / 2;
            const bool right = count == 4 && v % 2 == 1;
            const bool top = count == 2 ? v == 0 : v < 2;
            port[0] = right ? leftWidth : 0;
            port[2] = right ? width - leftWidth : leftWidth;
            port[1] = top ? height - topHeight : 0;
            port[3] = top ? topHeight : height - topHeight;
        }
    }
}

float ViewPanelZoom(float windowZoom, const View& view, int width, int height) {
    if (width <= 0 || height <= 0) {
        return windowZoom;
    }
    const float share = std::min(static_cast<float>(view.viewport[2]) / static_cast<float>(width),
                                 static_cast<float>(view.viewport[3]) / static_cast<float>(height));
    return std::max(1.0f, windowZoom * share);
}

void Game::SetProjection(int width, int height) {
    const int count = players <= 1 ? 1 : players == 2 ? 2 : 4;
    LayOutViews(views, players, width, height);
    viewCount = count;
    if (count == 1) {
        views[0].Project(); // stays selected: the one view needs no other
        return;
    }
    for (int v = 0; v < count; ++v) {
        views[v].panel = v < players ? (v == 0 ? &hud : &partnerHuds[v - 1]) : nullptr;
    }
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
