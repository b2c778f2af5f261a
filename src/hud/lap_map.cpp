// The lap map: the route from the start through the waypoints, fitted to a square.
#include "hud/lap_map.h"

#include <cmath>

#include "hud/standings.h"
#include "platform/gl.h"

namespace {
constexpr float kVanColours[kVehicleCount][3] = {
    {0.0f, 0.25f, 1.0f}, {0.0f, 0.9f, 0.0f}, {1.0f, 0.9f, 0.0f}, {0.75f, 0.0f, 1.0f}};

// The capabilities the map turns off, put back as they were when it is drawn.
constexpr GLenum kMapOff[] = {GL_LIGHTING, GL_TEXTURE_2D, GL_DEPTH_TEST, GL_FOG, GL_BLEND};
constexpr int kMapOffCount = static_cast<int>(sizeof(kMapOff) / sizeof(kMapOff[0]));
} // namespace

void DrawLapMap(const Race& race, float zoom) {
    float route[kWaypointCapacity + 1][2];
    const int n = LapRoutePoints(race, route);
    if (n < 2) {
        return; // no lap to show
    }
    float minX = route[0][0], maxX = minX, minZ = route[0][1], maxZ = minZ;
    for (int k = 1; k < n; ++k) {
        minX = std::fmin(minX, route[k][0]);
        maxX = std::fmax(maxX, route[k][0]);
        minZ = std::fmin(minZ, route[k][1]);
        maxZ = std::fmax(maxZ, route[k][1]);
    }
    const float extent = std::fmax(std::fmax(maxX - minX, maxZ - minZ), 1.0f);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float side = static_cast<float>(kLapMapSide) * zoom;
    const float inner = side - 12.0f * zoom;
    const float left = static_cast<float>(viewport[2]) - side - static_cast<float>(kLapMapMargin);
    const float top = static_cast<float>(viewport[3]) - static_cast<float>(kLapMapMargin);
    // The village's rows run down the map as they run down its picture.
    const float midX = 0.5f * (minX + maxX), midZ = 0.5f * (minZ + maxZ);
    const float scale = inner / extent;
    auto x = [&](float wx) { return left + 0.5f * side + (wx - midX) * scale; };
    auto y = [&](float wz) { return top - 0.5f * side - (wz - midZ) * scale; };

    // The colour and the point size are left as the map sets them: every later draw sets its
    // own (the models' colours are per vertex, the burst sets its point size).
    GLboolean wasOn[kMapOffCount];
    for (int i = 0; i < kMapOffCount; ++i) {
        wasOn[i] = glIsEnabled(kMapOff[i]);
        glDisable(kMapOff[i]);
    }
    GLfloat lineWidth = 1;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, viewport[2], 0, viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glColor3f(0.0f, 0.0f, 0.0f);
    glBegin(GL_QUADS);
    glVertex2f(left, top - side);
    glVertex2f(left + side, top - side);
    glVertex2f(left + side, top);
    glVertex2f(left, top);
    glEnd();

    glLineWidth(std::fmax(1.0f, 2.0f * zoom));
    glColor3f(0.85f, 0.85f, 0.85f);
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < n; ++k) {
        glVertex2f(x(route[k][0]), y(route[k][1]));
    }
    glEnd();

    // An arrow halfway along the first side, pointing the way the lap is driven.
    const float ax = x(route[0][0]), ay = y(route[0][1]);
    const float bx = x(route[1][0]), by = y(route[1][1]);
    float dx = bx - ax, dy = by - ay;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 1.0f) {
        dx /= length, dy /= length;
        const float tipX = 0.5f * (ax + bx) + 4.0f * zoom * dx;
        const float tipY = 0.5f * (ay + by) + 4.0f * zoom * dy;
        const float back = 8.0f * zoom, wide = 4.0f * zoom;
        glColor3f(1.0f, 0.0f, 0.0f);
        glBegin(GL_TRIANGLES);
        glVertex2f(tipX, tipY);
        glVertex2f(tipX - back * dx - wide * dy, tipY - back * dy + wide * dx);
        glVertex2f(tipX - back * dx + wide * dy, tipY - back * dy - wide * dx);
        glEnd();
    }

    glPointSize(std::fmax(4.0f, 5.0f * zoom));
    glBegin(GL_POINTS);
    for (int v = race.VanCount() - 1; v >= 0; --v) { // the player's van drawn last, on top
        glColor3fv(kVanColours[v]);
        const float vx = std::fmin(std::fmax(race.vehiclePosition[v].x, minX), maxX);
        const float vz = std::fmin(std::fmax(race.vehiclePosition[v].z, minZ), maxZ);
        glVertex2f(x(vx), y(vz));
    }
    glEnd();

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glLineWidth(lineWidth);
    for (int i = 0; i < kMapOffCount; ++i) {
        if (wasOn[i]) {
            glEnable(kMapOff[i]);
        }
    }
}
