// The dust burst: a small one-shot (or continuous) system of points.
#pragma once

#include <cstdint>

#include "core/random.h"
#include "core/types.h"

struct Particle {
    float colour[4];
    float position[3];
    float velocity[3];
    float age;
};

// A point as GL draws it: where, and in which colour.
struct ParticlePoint {
    float position[3];
    float colour[4];
};

struct ParticleSystem {
    Particle* particles = nullptr;
    ParticlePoint* points = nullptr; // the points of one draw, as many as particles
    int32_t capacity = 0;
    int32_t next = 0;
    int32_t pointSize = 0;
    float spread = 0;
    float emitDuration = 0;
    float lifetime = 0;
    float elapsed = 0;
    float colour[4] = {};
    bool continuous = false;
    bool ready = false;
    // The burst's own chance: a race never depends on what was drawn.
    RandomStream random;

    void Init(int capacity, int pointSize, const float colour[4], float spread, float emitDuration,
              float lifetime, bool continuous);
    void StartBurst();
    void UpdateAndDraw(float frameDelta, const Vec3& origin, const float drift[3]);
    // One wholly transparent point at a place the depth test hides, drawn as the burst draws:
    // the renderer then builds the burst's state before the race, not at its first crash.
    // Draws no pixel and takes no random number.
    void Rehearse(const Vec3& hidden);
    void Free();
};
