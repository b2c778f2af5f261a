// The dust burst: emission, the slot ring, the random draws, motion, fading and drawing.
#include <gtest/gtest.h>

#include "core/random.h"
#include "platform/gl.h"
#include "render/particles.h"
#include "test_render_feedback.h"
#include "test_render_support.h"

namespace {

constexpr float kOrange[4] = {1, 0.5f, 0, 1};
// One unit above the ground, because particles that fall below y = 0 die. A random offset of up to
// 0.15 keeps new ones between 0.85 and 1.15.
const Vec3 kOrigin{0, 1, 0};
// Added to each particle's random velocity. Velocities are distances per update, not per second.
constexpr float kDrift[3] = {0.05f, -0.02f, 0.1f};

// The tests step one system by hand and look at it from two sides: its slots and counters
// directly, and the points it sends to GL through feedback.
class ParticleTest : public ::testing::Test {
protected:
    ParticleSystem system;

    void SetUp() override {
        REQUIRE_GL();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // A clipped point would be missing from the feedback, so the view box is far larger than
        // the cloud.
        glOrtho(-10, 10, -10, 10, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_DEPTH_TEST);
        InitGameSystem(false);
    }
    void TearDown() override { system.Free(); }

    void InitGameSystem(bool continuous) {
        // SetUp has already initialised the system, so a test that switches mode must free the
        // earlier slots first.
        system.Free();
        // The ring has 100 slots, random offsets reach 0.15, emission lasts 0.25, and both the
        // point size and the lifetime are 3.
        system.Init(100, 3, kOrange, 0.15f, 0.25f, 3, continuous);
        ASSERT_TRUE(system.ready);
    }
    // Updates once and returns the alphas of the points drawn.
    std::vector<float> Update(float dt) {
        // Feedback mode returns the points instead of rasterising them, so the count and the
        // fading can be checked without reading pixels.
        std::vector<float> alphas;
        for (const FeedbackPrimitive& p :
             RecordFeedback([&] { system.UpdateAndDraw(dt, kOrigin, kDrift); })) {
            EXPECT_TRUE(p.point);
            alphas.push_back(p.a);
        }
        return alphas;
    }
    // A slot is dead once its age reaches the lifetime. There is no separate flag, and unused
    // slots hold exactly that age.
    int AliveCount() const {
        int alive = 0;
        for (int i = 0; i < system.capacity; ++i)
            alive += system.particles[i].age < system.lifetime;
        return alive;
    }
};

// The system's own generator seeded: its state, to see that nothing was drawn from it.
uint32_t SeededState(ParticleSystem& system, uint32_t seed) {
    system.random.Seed(seed);
    return system.random.state();
}

TEST_F(ParticleTest, IdleSystemDrawsNothingAndTakesNoRandomNumbers) {
    EXPECT_EQ(system.elapsed, 3.25f);
    const uint32_t expected = SeededState(system, 77);
    EXPECT_TRUE(Update(0.125f).empty());
    EXPECT_EQ(system.random.state(), expected);
    EXPECT_EQ(system.elapsed, 3.25f);
    EXPECT_EQ(system.next, 0);
}

TEST_F(ParticleTest, BurstEmitsIntoTheRingAndDrawsFromTheNextUpdate) {
    system.StartBurst();
    EXPECT_EQ(system.elapsed, 0);
    system.random.Seed(5);
    EXPECT_TRUE(Update(0.125f).empty()); // fresh particles are neither moved nor drawn
    EXPECT_EQ(system.next, 50);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(system.particles[i].age, i < 50 ? 0.0f : 3.0f) << i;

    // Six draws per particle: position x, y, z, then velocity x, y, z.
    RandomStream random;
    random.Seed(5);
    float r[50 * 6];
    for (float& v : r)
        v = (1 - 2 * random.Unit()) * 0.15f;
    for (int slot : {0, 49}) {
        const Particle& p = system.particles[slot];
        const float* d = &r[slot * 6];
        EXPECT_FLOAT_EQ(p.position[0], kOrigin.x + d[0]);
        EXPECT_FLOAT_EQ(p.position[1], kOrigin.y + d[1]);
        EXPECT_FLOAT_EQ(p.position[2], kOrigin.z + d[2]);
        EXPECT_FLOAT_EQ(p.velocity[0], kDrift[0] + d[3]);
        EXPECT_FLOAT_EQ(p.velocity[1], kDrift[1] + d[4]);
        EXPECT_FLOAT_EQ(p.velocity[2], kDrift[2] + d[5]);
        EXPECT_EQ(p.colour[1], 0.5f);
    }
    const Particle before = system.particles[0];

    // elapsed reaches 0.25, no longer below the emit duration: nothing new, all 50 drawn.
    std::vector<float> alphas = Update(0.125f);
    EXPECT_EQ(system.next, 51);
    ASSERT_EQ(alphas.size(), 50u);
    for (float a : alphas)
        EXPECT_NEAR(a, 1 - 0.125f / 3, 1e-5f);
    const Particle& after = system.particles[0];
    EXPECT_FLOAT_EQ(after.position[0], before.position[0] + before.velocity[0]);
    EXPECT_FLOAT_EQ(after.position[1], before.position[1] + before.velocity[1]);
    EXPECT_FLOAT_EQ(after.velocity[0], before.velocity[0] * (1 - 0.0125f));
    EXPECT_FLOAT_EQ(after.velocity[2], before.velocity[2] * (1 - 0.0125f));
    EXPECT_FLOAT_EQ(after.velocity[1], before.velocity[1] - 0.0125f);
    EXPECT_EQ(after.age, 0.125f);
}

TEST_F(ParticleTest, FallSpeedIsCappedAndParticlesBelowGroundDie) {
    system.StartBurst();
    Update(0.125f);
    // 0.05 - 0.1 gives -0.05, below the ground, so the particle dies within this step and is not
    // drawn.
    system.particles[0].position[1] = 0.05f;
    system.particles[0].velocity[1] = -0.1f; // crosses y = 0 in this step
    system.particles[0].age = 0;
    system.particles[1].position[1] = 5;
    // Gravity alone would take it to -1.3125. The limit for a step of 0.125 is -1.25.
    system.particles[1].velocity[1] = -1.3f; // below the lowest speed of -10 dt
    EXPECT_EQ(Update(0.125f).size(), 49u);
    // Death is recorded by setting the age to the lifetime.
    EXPECT_EQ(system.particles[0].age, 3.0f);
    EXPECT_FLOAT_EQ(system.particles[1].velocity[1], -1.25f);
    EXPECT_EQ(AliveCount(), 49);
}

TEST_F(ParticleTest, LongFirstStepOfABurstEmitsNothing) {
    system.StartBurst();
    // elapsed grows before the emission check, so 0.3 is already past the emit duration of 0.25
    // and the burst passes without a particle.
    EXPECT_TRUE(Update(0.3f).empty());
    EXPECT_EQ(AliveCount(), 0);
    EXPECT_EQ(system.next, 1);
}

TEST_F(ParticleTest, ContinuousSystemFillsTheRingAndNeverIdles) {
    InitGameSystem(true);
    EXPECT_TRUE(Update(0.25f).empty()); // capacity emitted, no slot visited
    EXPECT_EQ(AliveCount(), 100);
    // A step of the full emit duration fills all 100 slots, and the position wraps round to 0.
    EXPECT_EQ(system.next, 0);
    for (int i = 0; i < 10; ++i)
        Update(1.0f); // far past emit duration + lifetime
    EXPECT_GT(system.elapsed, 10);
    EXPECT_EQ(Update(0.125f).size() + 50, static_cast<size_t>(AliveCount()));
    // Half of the emit duration refills half of the ring, starting from slot 0.
    EXPECT_EQ(system.next, 50);
    system.StartBurst(); // no bursts for a continuous system
    EXPECT_GT(system.elapsed, 10);
}

TEST_F(ParticleTest, BurstIsNeitherRestartedNorExtendedWhileRunning) {
    system.StartBurst();
    Update(1.0f);
    system.StartBurst();
    EXPECT_EQ(system.elapsed, 1.0f);
    // 1 + 2.25 is exactly 3.25 in binary floating point, so reaching the idle mark is enough for a
    // new burst to be accepted.
    Update(2.25f); // reaches 3.25: over
    system.StartBurst();
    EXPECT_EQ(system.elapsed, 0.0f);
}

TEST_F(ParticleTest, DrawingRestoresTheEnableStateAndSetsThePointSize) {
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    system.StartBurst();
    Update(0.125f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Point smoothing and point size are not part of what is restored and remain set after the
    // update.
    EXPECT_TRUE(glIsEnabled(GL_POINT_SMOOTH));
    GLfloat size = 0;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 3.0f);
    glDisable(GL_LIGHTING);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The rehearsal reaches the renderer as one point of the burst's colour at the place given,
// yet even where nothing hides it, it leaves every pixel, the enable state and the random
// numbers as they were.
TEST_F(ParticleTest, RehearsalDrawsOneTransparentPointAndChangesNothing) {
    const std::vector<FeedbackPrimitive> drawn = RecordFeedback([&] {
        system.Rehearse({0, 0, 0});
    });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(drawn[0].point);
    EXPECT_EQ(drawn[0].a, 0.0f);
    EXPECT_EQ(drawn[0].r, kOrange[0]);
    EXPECT_NEAR(drawn[0].x, 32, 1); // the middle of the 64 x 64 context
    EXPECT_NEAR(drawn[0].y, 32, 1);

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); // as the game blends
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> before(16 * 16 * 4), after(16 * 16 * 4);
    glReadPixels(24, 24, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, before.data());
    glEnable(GL_TEXTURE_2D);
    const uint32_t expected = SeededState(system, 31);
    system.Rehearse({0, 0, 0});
    glFinish();
    EXPECT_EQ(system.random.state(), expected);
    glReadPixels(24, 24, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, after.data());
    EXPECT_EQ(before, after);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(Particles, FreeIsSafeBeforeInitAndTwice) {
    ParticleSystem idle;
    idle.Free();
    idle.StartBurst();
    const float drift[3] = {};
    idle.UpdateAndDraw(0.1f, {}, drift); // not ready: nothing at all, no GL needed
    EXPECT_FALSE(idle.ready);

    ParticleSystem none;
    none.Init(0, 3, kOrange, 0.15f, 0.25f, 3, true); // no slots: stays not ready
    EXPECT_FALSE(none.ready);
    none.UpdateAndDraw(0.1f, {}, drift);

    if (!RenderTestContext())
        GTEST_SKIP() << "no OpenGL context";
    ParticleSystem once;
    once.Init(10, 3, kOrange, 0.15f, 0.25f, 3, false);
    ASSERT_TRUE(once.ready);
    once.Free();
    EXPECT_FALSE(once.ready);
    EXPECT_EQ(once.particles, nullptr);
    once.Free();
    once.StartBurst();
    const uint32_t expected = SeededState(once, 9);
    once.UpdateAndDraw(0.1f, {}, drift);
    EXPECT_EQ(once.random.state(), expected);
}

} // namespace
