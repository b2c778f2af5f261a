// Footprint collisions and the vehicles' response.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "audio/sound.h"
#include "core/random.h"
#include "game/game.h"
#include "render/matrix.h"

namespace {

// A box model from (x0, z0) to (x1, z1), one unit high, placed at (px, pz).
void MakeBox(Model& m, float x0, float z0, float x1, float z1, float px = 0, float pz = 0) {
    m.boundsMin = Vec3{x0, 0, z0};
    m.boundsMax = Vec3{x1, 1, z1};
    m.radiusSq = std::max(x1 * x1 + z1 * z1, x0 * x0 + z0 * z0);
    m.position = Vec3{};
    m.loaded = 1;
    MakeTranslation(m.matrix, px, 0, pz);
}

int32_t CrashTestSound() {
    static const int32_t sound = [] {
        // 16-bit mono WAV of 4000 samples, long enough to still play during the test.
        static uint8_t wav[44 + 8000] = {};
        const uint32_t fields[] = {16, 0x00010001, 11025, 22050, 0x00100002};
        std::memcpy(wav, "RIFF\0\0\0\0WAVEfmt ", 16);
        std::memcpy(wav + 16, fields, sizeof fields);
        const uint32_t dataSize = 8000;
        std::memcpy(wav + 36, "data", 4);
        std::memcpy(wav + 40, &dataSize, 4);
        return SoundLoadWavBytes(wav, sizeof wav);
    }();
    return sound;
}

} // namespace

TEST(RaceCollisions, SegmentsCross) {
    struct Case {
        const char* name;
        float s[8];
        bool crosses;
        float x, z;
    } cases[] = {
        {"an X", {0, 0, 2, 2, 0, 2, 2, 0}, true, 1, 1},
        {"end on the middle", {0, 0, 2, 0, 1, 0, 1, 5}, true, 1, 0},
        {"end to end", {0, 0, 1, 1, 1, 1, 3, 0}, true, 1, 1},
        {"collinear overlap", {0, 0, 2, 0, 1, 0, 3, 0}, false, 0, 0},
        {"parallel", {0, 0, 2, 0, 0, 1, 2, 1}, false, 0, 0},
        {"short of the other", {0, 0, 1, 0, 2, -1, 2, 1}, false, 0, 0},
        {"the other falls short", {0, 0, 4, 0, 2, 1, 2, 3}, false, 0, 0},
    };
    for (const Case& c : cases) {
        float sumX = 10, sumZ = 20;
        const float* s = c.s;
        EXPECT_EQ(SegmentsCross(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], sumX, sumZ),
                  c.crosses)
            << c.name;
        EXPECT_FLOAT_EQ(sumX, 10 + c.x) << c.name;
        EXPECT_FLOAT_EQ(sumZ, 20 + c.z) << c.name;
    }
}

TEST(RaceCollisions, FootprintOverlap) {
    Model a, b;
    float x = 5, z = 5;

    // Unit squares overlapping by a corner: two crossings, their midpoint.
    MakeBox(a, 0, 0, 1, 1);
    MakeBox(b, 0, 0, 1, 1, 0.5f, 0.5f);
    EXPECT_TRUE(ModelsOverlap(a, b, x, z));
    EXPECT_FLOAT_EQ(x, 0.75f);
    EXPECT_FLOAT_EQ(z, 0.75f);

    // One wholly inside the other: no edges cross.
    Model big;
    MakeBox(big, -2, -2, 2, 2);
    MakeBox(b, -0.5f, -0.5f, 0.5f, 0.5f);
    EXPECT_FALSE(ModelsOverlap(big, b, x, z));
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(z, 0);

    // The turned footprint of the placement counts, not the model-space box.
    MakeBox(a, -1, -0.1f, 1, 0.1f);
    MakeBox(b, -1, -0.1f, 1, 0.1f, 0, 0.5f);
    EXPECT_FALSE(ModelsOverlap(a, b, x, z));
    MakeEulerTransform(b.matrix, Vec3{0, 1.5707963f, 0}, Vec3{0, 0, 0.5f});
    EXPECT_TRUE(ModelsOverlap(a, b, x, z));
    EXPECT_NEAR(x, 0, 1e-5f);
}

TEST(RaceCollisions, PreTestAndLoadedFlag) {
    Model a, b;
    float x, z;
    MakeBox(a, 0, 0, 1, 1);
    MakeBox(b, 0, 0, 1, 1, 0.5f, 0.5f);

    // The pre-test reads `position`, not the matrices, and sums the squared radii.
    a.radiusSq = 1;
    b.radiusSq = 1;
    b.position = Vec3{1.5f, 0, 0}; // 2 < 2.25, though (1 + 1)^2 would pass
    EXPECT_FALSE(ModelsOverlap(a, b, x, z));
    b.position = Vec3{1.4f, 0, 0};
    EXPECT_TRUE(ModelsOverlap(a, b, x, z));

    // Only the first Model's flag is looked at.
    b.loaded = 0;
    EXPECT_TRUE(ModelsOverlap(a, b, x, z));
    a.loaded = 0;
    b.loaded = 1;
    x = z = 3;
    EXPECT_FALSE(ModelsOverlap(a, b, x, z));
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(z, 0);
}

namespace {

std::unique_ptr<Game> CollisionGame() {
    auto g = std::make_unique<Game>();
    g->crashSound = -1;
    for (Model& m : g->vehicleModels) {
        MakeBox(m, -1.4f, 0, 1.4f, 6.14f);
    }
    for (int i = 0; i < kVehicleCount; ++i) {
        // Far apart, so that only the pairs a test brings together collide.
        g->vehiclePosition[i] = Vec3{100.0f * i, 0.1f, 0};
        g->vehiclePreviousPosition[i] = g->vehiclePosition[i];
        MakeTranslation(g->vehicleMatrix[i], 100.0f * i, 0.1f, 0);
    }
    return g;
}

void Place(Game& g, int v, Vec3 previous, Vec3 now) {
    g.vehiclePreviousPosition[v] = previous;
    g.vehiclePosition[v] = now;
    MakeTranslation(g.vehicleMatrix[v], now.x, now.y, now.z);
}

} // namespace

TEST(RaceCollisions, VehiclePairsSwapTheirMoves) {
    auto g = CollisionGame();
    Place(*g, 0, {0, 0, 0}, {0, 0, 2}); // moved 2 along +z
    Place(*g, 1, {2, 0, 4}, {2, 0, 3}); // moved 1 along -z, beside and overlapping
    g->vehicleSpeed[0] = 20;
    g->vehicleSpeed[1] = 10;
    g->ResolveCollisions();

    for (int i = 0; i < kVehicleCount; ++i) {
        EXPECT_FLOAT_EQ(g->vehicleModels[i].matrix[12], g->vehicleMatrix[i][12]);
    }
    const float p = -2; // da . db
    EXPECT_FLOAT_EQ(g->vehicleSpeed[0], 20 * p / 2);
    EXPECT_FLOAT_EQ(g->vehicleSpeed[1], 10 * p / 1);
    EXPECT_FLOAT_EQ(g->knockVelocity[0].z, -1.25f);
    EXPECT_FLOAT_EQ(g->knockVelocity[1].z, 2.5f);
    EXPECT_FLOAT_EQ(g->vehiclePosition[0].z, 2 - 1.25f);
    EXPECT_FLOAT_EQ(g->vehiclePosition[1].z, 3 + 2.5f);
    EXPECT_FLOAT_EQ(g->vehiclePreviousPosition[1].z, 5.5f);
    // The collision point lies where the footprints' edges cross: x between the two.
    EXPECT_NEAR(g->burstOrigin.x, 1.4f - 0.8f / 2, 1e-4f);
    // Spin from the lever about that point and the other vehicle's move.
    const float x = g->burstOrigin.x, z = g->burstOrigin.z;
    EXPECT_NEAR(g->knockSpin[0], 0.02f * (-1 * (0 - x) - 0 * (2 - z)), 1e-5f);
    EXPECT_NEAR(g->knockSpin[1], 0.02f * (2 * (2 - x) - 0 * (3 - z)), 1e-5f);
    EXPECT_FLOAT_EQ(g->vehicleSpeed[2], 0);
}

TEST(RaceCollisions, APairThatDidNotMoveStops) {
    auto g = CollisionGame();
    Place(*g, 2, {300, 0, 0}, {300, 0, 0});
    Place(*g, 3, {301, 0, 3}, {301, 0, 3});
    g->vehicleSpeed[2] = 5;
    g->vehicleSpeed[3] = -5;
    g->ResolveCollisions();
    EXPECT_FLOAT_EQ(g->vehicleSpeed[2], 0);
    EXPECT_FLOAT_EQ(g->vehicleSpeed[3], 0);
    EXPECT_FLOAT_EQ(g->knockVelocity[2].x, 0);
    EXPECT_FLOAT_EQ(g->knockVelocity[3].z, 0);
    EXPECT_FLOAT_EQ(g->vehiclePosition[3].x, 301);
}

TEST(RaceCollisions, ReversingIntoAWallPushesForward) {
    auto g = CollisionGame();
    MakeBox(g->wallModel, -5, -0.5f, 5, 0.5f);
    g->walls.count = 2;
    MakeTranslation(g->walls.items[0], 50, 0, 50); // far: no hit
    MakeTranslation(g->walls.items[1], 0, 0, -1);  // right behind vehicle 0
    Place(*g, 0, {0, 0, 0}, {0, 0, -1});           // reversed one unit into it
    g->vehicleSpeed[0] = -30;
    g->ResolveCollisions();
    EXPECT_FLOAT_EQ(g->vehicleSpeed[0], 0);
    EXPECT_FLOAT_EQ(g->knockVelocity[0].z, 1.25f);
    EXPECT_FLOAT_EQ(g->vehiclePosition[0].z, 0.25f);
    EXPECT_FLOAT_EQ(g->vehiclePreviousPosition[0].z, 0.25f);
    EXPECT_FLOAT_EQ(g->wallModel.matrix[14], -1) << "each entry is placed before its test";
    EXPECT_FLOAT_EQ(g->burstOrigin.z, -0.5f);
}

TEST(RaceCollisions, UnlistedObjectsAndUnloadedPlayerNeverCollide) {
    auto g = CollisionGame();
    MakeBox(g->palmLeafModel, -5, -5, 5, 5);
    g->vehicleModels[0].loaded = 0;
    MakeBox(g->kuboModel, -5, -0.5f, 5, 0.5f);
    g->kubos.count = 1;
    MakeTranslation(g->kubos.items[0], 0, 0, 3);
    Place(*g, 0, {0, 0, 0}, {0, 0, 1});
    g->vehicleSpeed[0] = 10;
    g->ResolveCollisions();
    EXPECT_FLOAT_EQ(g->vehicleSpeed[0], 10);
    g->vehicleModels[0].loaded = 1;
    g->ResolveCollisions();
    EXPECT_FLOAT_EQ(g->vehicleSpeed[0], 0);
}

TEST(RaceCollisions, OneCrashSoundAtATimeButTheDustFollows) {
    const int32_t sound = CrashTestSound();
    ASSERT_GE(sound, 0);
    soundMixer.voices[sound].playing = 0;
    auto g = CollisionGame();
    g->crashSound = sound;

    SeedRandom(99);
    const int first = RandomInt();
    const int second = RandomInt();
    SeedRandom(99);

    g->CrashEffects(1, 4, 5);
    EXPECT_TRUE(SoundIsPlaying(sound));
    EXPECT_EQ(soundMixer.voices[sound].source, &g->vehiclePosition[1]);
    EXPECT_FLOAT_EQ(soundMixer.voices[sound].baseRate.load(),
                    1 + 0.25f * (1 - 2.0f * first / 32767));
    EXPECT_FLOAT_EQ(g->burstOrigin.x, 4);
    EXPECT_FLOAT_EQ(g->burstOrigin.z, 5);

    g->burstOrigin.y = 1;
    g->CrashEffects(0, -7, 8);
    EXPECT_EQ(soundMixer.voices[sound].source, &g->vehiclePosition[1]) << "no new sound";
    EXPECT_FLOAT_EQ(g->burstOrigin.x, -7);
    EXPECT_FLOAT_EQ(g->burstOrigin.y, 1);
    EXPECT_FLOAT_EQ(g->burstOrigin.z, 8);
    EXPECT_EQ(RandomInt(), second) << "no random number is drawn while the sound plays";
    soundMixer.voices[sound].playing = 0;
}
