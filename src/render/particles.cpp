// The dust burst: a ring of points thrown out around the origin, falling and fading.
#include "render/particles.h"

#include <new>

#include "platform/gl.h"

namespace {
float Jitter(RandomStream& random, float spread) {
    return (1 - 2 * random.Unit()) * spread;
}

// Turns on or off one capability and says how it was, for putting it back afterwards.
GLboolean SetCapability(GLenum cap, bool on) {
    const GLboolean was = glIsEnabled(cap);
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
    return was;
}

void RestoreCapability(GLenum cap, GLboolean was) {
    if (was)
        glEnable(cap);
    else
        glDisable(cap);
}

// The points in the same state for the burst and for its rehearsal, which is put back after.
void DrawPoints(int pointSize, const ParticlePoint* points, int count) {
    glPointSize(static_cast<float>(pointSize));
    const GLboolean lighting = SetCapability(GL_LIGHTING, false);
    const GLboolean texturing = SetCapability(GL_TEXTURE_2D, false);
    const GLboolean blending = SetCapability(GL_BLEND, true);
    glLoadIdentity(); // positions are in world space; the view sits on the projection
    if (count > 0) {
        constexpr GLsizei stride = sizeof(ParticlePoint);
        glVertexPointer(3, GL_FLOAT, stride, points[0].position);
        glColorPointer(4, GL_FLOAT, stride, points[0].colour);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glDrawArrays(GL_POINTS, 0, count);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    RestoreCapability(GL_BLEND, blending);
    RestoreCapability(GL_TEXTURE_2D, texturing);
    RestoreCapability(GL_LIGHTING, lighting);
}
} // namespace

void ParticleSystem::Init(int capacity_, int pointSize_, const float colour_[4], float spread_,
                          float emitDuration_, float lifetime_, bool continuous_) {
    Free();
    capacity = capacity_;
    pointSize = pointSize_;
    for (int i = 0; i < 4; ++i)
        colour[i] = colour_[i];
    spread = spread_;
    emitDuration = emitDuration_;
    lifetime = lifetime_;
    continuous = continuous_;
    elapsed = emitDuration + lifetime; // no burst running
    next = 0;
    // Without its array the system stays not ready: every update then returns at once.
    if (capacity <= 0)
        return;
    particles = new (std::nothrow) Particle[capacity];
    points = new (std::nothrow) ParticlePoint[capacity];
    if (particles == nullptr || points == nullptr) {
        delete[] particles;
        delete[] points;
        particles = nullptr;
        points = nullptr;
        return;
    }
    for (int i = 0; i < capacity; ++i)
        particles[i] = Particle{{0, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}, lifetime};
    glEnable(GL_POINT_SMOOTH);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    ready = true;
}

void ParticleSystem::StartBurst() {
    if (!continuous && !(elapsed < emitDuration + lifetime))
        elapsed = 0;
}

void ParticleSystem::UpdateAndDraw(float dt, const Vec3& origin, const float drift[3]) {
    if (!ready)
        return;
    if (!continuous && !(emitDuration + lifetime > elapsed))
        return; // idle between bursts: no array access, no random numbers
    elapsed += dt;

    int emitted = 0;
    if (continuous || emitDuration > elapsed) {
        float share = dt / emitDuration;
        if (share > 1)
            share = 1;
        if (share > 0) // also keeps a NaN share from a zero duration out
            emitted = static_cast<int>(share * static_cast<float>(capacity));
        for (int k = 0; k < emitted; ++k) {
            Particle& p = particles[(next + k) % capacity];
            for (int i = 0; i < 4; ++i)
                p.colour[i] = colour[i];
            p.position[0] = origin.x + Jitter(random, spread);
            p.position[1] = origin.y + Jitter(random, spread);
            p.position[2] = origin.z + Jitter(random, spread);
            p.velocity[0] = drift[0] + Jitter(random, spread);
            p.velocity[1] = drift[1] + Jitter(random, spread);
            p.velocity[2] = drift[2] + Jitter(random, spread);
            p.age = 0;
        }
    }
    next = (next + (emitted > 0 ? emitted : 1)) % capacity;

    const float damping = 1 - 0.1f * dt;
    const float fall = 0.1f * dt;
    const float lowest = -10 * dt;

    int drawn = 0;
    // The particles emitted just now sit right behind the new next and are left alone.
    for (int k = 0; k < capacity - emitted; ++k) {
        Particle& p = particles[(next + k) % capacity];
        if (!(p.age < lifetime))
            continue;
        for (int i = 0; i < 3; ++i)
            p.position[i] += p.velocity[i];
        if (p.position[1] < 0) {
            p.age = lifetime;
            continue;
        }
        p.velocity[0] *= damping;
        p.velocity[2] *= damping;
        p.velocity[1] -= fall;
        if (p.velocity[1] < lowest)
            p.velocity[1] = lowest;
        p.age += dt;
        const float fade = p.age / lifetime;
        if (fade < 1) {
            p.colour[3] = 1 - fade;
            ParticlePoint& point = points[drawn++];
            for (int i = 0; i < 3; ++i)
                point.position[i] = p.position[i];
            for (int i = 0; i < 4; ++i)
                point.colour[i] = p.colour[i];
        }
    }
    DrawPoints(pointSize, points, drawn);
}

void ParticleSystem::Rehearse(const Vec3& hidden) {
    if (!ready)
        return;
    const ParticlePoint clear = {{hidden.x, hidden.y, hidden.z},
                                 {colour[0], colour[1], colour[2], 0}};
    DrawPoints(pointSize, &clear, 1);
}

void ParticleSystem::Free() {
    if (!ready)
        return;
    delete[] particles;
    delete[] points;
    particles = nullptr;
    points = nullptr;
    ready = false;
}
