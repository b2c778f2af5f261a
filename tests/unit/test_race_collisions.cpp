// Footprint collisions and the vehicles' response.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "audio/sound.h"
#include "core/matrix.h"
#include "core/random.h"
#include "game/game.h"
#include "race/race.h"

namespace {

// A box shape from (x0, z0) to (x1, z1), one unit high, placed at (px, pz).
void MakeBox(CollisionShape& m, float x0, float z0, float x1, float z1, float px = 0,
             float pz = 0) {
    m.boundsMin = Vec3{x0, 0, z0};
    m.boundsMax = Vec3{x1, 1, z1};
    m.radiusSq = std::max(x1 * x1 + z1 * z1, x0 * x0 + z0 * z0);
    m.position = Vec3{};
    m.loaded = 1;
    MakeTranslation(m.matrix, px, 0, pz);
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
    CollisionShape a, b;
    float x = 5, z = 5;

    // Unit squares overlapping by a corner: two crossings, their midpoint.
    MakeBox(a, 0, 0, 1, 1);
    MakeBox(b, 0, 0, 1, 1, 0.5f, 0.5f);
    EXPECT_TRUE(ShapesOverlap(a, a.matrix, b, b.matrix, x, z));
    EXPECT_FLOAT_EQ(x, 0.75f);
    EXPECT_FLOAT_EQ(z, 0.75f);

    // One wholly inside the other: no edges cross.
    CollisionShape big;
    MakeBox(big, -2, -2, 2, 2);
    MakeBox(b, -0.5f, -0.5f, 0.5f, 0.5f);
    EXPECT_FALSE(ShapesOverlap(big, big.matrix, b, b.matrix, x, z));
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(z, 0);

    // The turned footprint of the placement counts, not the model-space box.
    MakeBox(a, -1, -0.1f, 1, 0.1f);
    MakeBox(b, -1, -0.1f, 1, 0.1f, 0, 0.5f);
    EXPECT_FALSE(ShapesOverlap(a, a.matrix, b, b.matrix, x, z));
    MakeEulerTransform(b.matrix, Vec3{0, 1.5707963f, 0}, Vec3{0, 0, 0.5f});
    EXPECT_TRUE(ShapesOverlap(a, a.matrix, b, b.matrix, x, z));
    EXPECT_NEAR(x, 0, 1e-5f);
}

TEST(RaceCollisions, PreTestAndLoadedFlag) {
    CollisionShape a, b;
    float x, z;
    MakeBox(a, 0, 0, 1, 1);
    MakeBox(b, 0, 0, 1, 1, 0.5f, 0.5f);

    // The pre-test reads `position`, not the matrices, and sums the squared radii.
    a.radiusSq = 1;
    b.radiusSq = 1;
    b.position = Vec3{1.5f, 0, 0}; // 2 < 2.25, though (1 + 1)^2 would pass
    EXPECT_FALSE(ShapesOverlap(a, a.matrix, b, b.matrix, x, z));
    b.position = Vec3{1.4f, 0, 0};
    EXPECT_TRUE(ShapesOverlap(a, a.matrix, b, b.matrix, x, z));

    // Only the first shape's flag is looked at.
    b.loaded = 0;
    EXPECT_TRUE(ShapesOverlap(a, a.matrix, b, b.matrix, x, z));
    a.loaded = 0;
    b.loaded = 1;
    x = z = 3;
    EXPECT_FALSE(ShapesOverlap(a, a.matrix, b, b.matrix, x, z));
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(z, 0);
}

namespace {

struct CollisionRace {
    std::unique_ptr<Race> race = std::make_unique<Race>();
    std::unique_ptr<FrameResult> frame = std::make_unique<FrameResult>();
    Race* operator->() { return race.get(); }

    void Resolve() {
        frame->eventCount = 0;
        race->ResolveCollisions(*frame);
    }
    // The frame's only crash event.
    const RaceEvent& Crash() const {
        EXPECT_EQ(frame->eventCount, 1);
        return frame->events[0];
    }
};

CollisionRace CollisionGame() {
    CollisionRace g;
    MakeBox(g->Shape(RaceShape::Van), -1.4f, 0, 1.4f, 6.14f);
    g->frameDelta = 0.5f;
    for (int i = 0; i < kVehicleCount; ++i) {
        // Far apart, so that only the pairs a test brings together collide.
        g->vehiclePosition[i] = Vec3{100.0f * i, 0.1f, 0};
        g->vehiclePreviousPosition[i] = g->vehiclePosition[i];
        MakeTranslation(g->vehicleMatrix[i], 100.0f * i, 0.1f, 0);
    }
    return g;
}

void Place(Race& race, int v, Vec3 previous, Vec3 now) {
    race.vehiclePreviousPosition[v] = previous;
    race.vehiclePosition[v] = now;
    MakeTranslation(race.vehicleMatrix[v], now.x, now.y, now.z);
}

} // namespace

TEST(RaceCollisions, VehiclePairsSwapTheirMoves) {
    auto g = CollisionGame();
    Place(*g.race, 0, {0, 0, 0}, {0, 0, 2}); // moved 2 along +z
    Place(*g.race, 1, {2, 0, 4}, {2, 0, 3}); // moved 1 along -z, beside and overlapping
    g->vehicleSpeed[0] = 20;
    g->vehicleSpeed[1] = 10;
    g.Resolve();

    const float p = -2; // da . db
    EXPECT_FLOAT_EQ(g->vehicleSpeed[0], 20 * p / 2);
    EXPECT_FLOAT_EQ(g->vehicleSpeed[1], 10 * p / 1);
    EXPECT_FLOAT_EQ(g->knockVelocity[0].z, -1.25f);
    EXPECT_FLOAT_EQ(g->knockVelocity[1].z, 2.5f);
    EXPECT_FLOAT_EQ(g->vehiclePosition[0].z, 2 - 1.25f);
    EXPECT_FLOAT_EQ(g->vehiclePosition[1].z, 3 + 2.5f);
    EXPECT_FLOAT_EQ(g->vehiclePreviousPosition[1].z, 5.5f);
    // The crash names both vans, where the first stood when they touched, and how fast
    // they met: 3 units apart in a frame of half a second.
    const RaceEvent crash = g.Crash();
    EXPECT_EQ(crash.kind, RaceEventKind::Crash);
    EXPECT_EQ(crash.van, 0);
    EXPECT_EQ(crash.otherVan, 1);
    EXPECT_EQ(crash.object, RaceShape::None);
    EXPECT_FLOAT_EQ(crash.vanAt.z, 2);
    EXPECT_FLOAT_EQ(crash.closingSpeed, 6);
    EXPECT_TRUE(crash.began);
    // The collision point lies where the footprints' edges cross: x between the two.
    EXPECT_NEAR(crash.x, 1.4f - 0.8f / 2, 1e-4f);
    // Spin from the lever about that point and the other vehicle's move.
    const float x = crash.x, z = crash.z;
    EXPECT_NEAR(g->knockSpin[0], 0.02f * (-1 * (0 - x) - 0 * (2 - z)), 1e-5f);
    EXPECT_NEAR(g->knockSpin[1], 0.02f * (2 * (2 - x) - 0 * (3 - z)), 1e-5f);
    EXPECT_FLOAT_EQ(g->vehicleSpeed[2], 0);
}

TEST(RaceCollisions, APairThatDidNotMoveStops) {
    auto g = CollisionGame();
    Place(*g.race, 2, {300, 0, 0}, {300, 0, 0});
    Place(*g.race, 3, {301, 0, 3}, {301, 0, 3});
    g->vehicleSpeed[2] = 5;
    g->vehicleSpeed[3] = -5;
    g.Resolve();
    EXPECT_FLOAT_EQ(g->vehicleSpeed[2], 0);
    EXPECT_FLOAT_EQ(g->vehicleSpeed[3], 0);
    EXPECT_FLOAT_EQ(g->knockVelocity[2].x, 0);
    EXPECT_FLOAT_EQ(g->knockVelocity[3].z, 0);
    EXPECT_FLOAT_EQ(g->vehiclePosition[3].x, 301);
    EXPECT_EQ(g.Crash().van, 2);
    EXPECT_EQ(g.Crash().otherVan, 3);
    EXPECT_FLOAT_EQ(g.Crash().closingSpeed, 0);
}

TEST(RaceCollisions, ReversingIntoAWallPushesForward) {
    auto g = CollisionGame();
    MakeBox(g->Shape(RaceShape::Wall), -5, -0.5f, 5, 0.5f);
    g->walls.count = 2;
    MakeTranslation(g->walls.items[0], 50, 0, 50); // far: no hit
    MakeTranslation(g->walls.items[1], 0, 0, -1);  // right behind vehicle 0
    Place(*g.race, 0, {0, 0, 0}, {0, 0, -1});      // reversed one unit into it
    g->vehicleSpeed[0] = -30;
    g.Resolve();
    EXPECT_FLOAT_EQ(g->vehicleSpeed[0], 0);
    EXPECT_FLOAT_EQ(g->knockVelocity[0].z, 1.25f);
    EXPECT_FLOAT_EQ(g->vehiclePosition[0].z, 0.25f);
    EXPECT_FLOAT_EQ(g->vehiclePreviousPosition[0].z, 0.25f);
    const RaceEvent crash = g.Crash();
    EXPECT_EQ(crash.object, RaceShape::Wall);
    EXPECT_EQ(crash.objectIndex, 1) << "the second wall of the list";
    EXPECT_EQ(crash.otherVan, -1);
    EXPECT_FLOAT_EQ(crash.z, -0.5f);
    EXPECT_FLOAT_EQ(crash.vanAt.z, -1) << "where the van was before the knock";
    EXPECT_FLOAT_EQ(crash.closingSpeed, 2);
}

TEST(RaceCollisions, UnlistedObjectsAndUnloadedPlayerNeverCollide) {
    auto g = CollisionGame();
    g->Shape(RaceShape::Van).loaded = 0;
    MakeBox(g->Shape(RaceShape::Kubo), -5, -0.5f, 5, 0.5f);
    g->kubos.count = 1;
    MakeTranslation(g->kubos.items[0], 0, 0, 3);
    Place(*g.race, 0, {0, 0, 0}, {0, 0, 1});
    g->vehicleSpeed[0] = 10;
    g.Resolve();
    EXPECT_FLOAT_EQ(g->vehicleSpeed[0], 10);
    EXPECT_EQ(g.frame->eventCount, 0);
    g->Shape(RaceShape::Van).loaded = 1;
    g.Resolve();
    EXPECT_FLOAT_EQ(g->vehicleSpeed[0], 0);
    EXPECT_EQ(g.Crash().object, RaceShape::Kubo);
}

// A contact that lasts gives a crash in every frame, and only the first says it began; a
// contact of another pair or object begins on its own.
TEST(RaceCollisions, AContactBeginsOnceAndEndsWhenApart) {
    auto g = CollisionGame();
    MakeBox(g->Shape(RaceShape::Wall), -5, -0.5f, 5, 0.5f);
    g->walls.count = 1;
    MakeTranslation(g->walls.items[0], 0, 0, -1);
    const bool expectedBegan[] = {true, false, false};
    for (bool began : expectedBegan) {
        Place(*g.race, 0, {0, 0, 0}, {0, 0, -1});
        g.Resolve();
        EXPECT_EQ(g.Crash().began, began);
    }
    // Apart for a frame, then touching again: a new contact.
    Place(*g.race, 0, {0, 0, 20}, {0, 0, 20});
    g.Resolve();
    EXPECT_EQ(g.frame->eventCount, 0);
    Place(*g.race, 0, {0, 0, 0}, {0, 0, -1});
    g.Resolve();
    EXPECT_TRUE(g.Crash().began);

    // The vans 1 and 2 touching meanwhile: their own contact begins.
    Place(*g.race, 0, {0, 0, 20}, {0, 0, 20});
    Place(*g.race, 1, {500, 0, 0}, {500, 0, 0});
    Place(*g.race, 2, {501, 0, 1}, {501, 0, 1});
    g.Resolve();
    EXPECT_EQ(g.Crash().otherVan, 2);
    EXPECT_TRUE(g.Crash().began);
}

// The contact record changes nothing the race does: a race that never looks at it again
// moves exactly as one that does.
TEST(RaceCollisions, ContactRecordLeavesTheMovesAlone) {
    auto a = CollisionGame();
    auto b = CollisionGame();
    for (auto* g : {&a, &b}) {
        Place(*g->race, 0, {0, 0, 0}, {0, 0, 2});
        Place(*g->race, 1, {2, 0, 4}, {2, 0, 3});
        (*g)->vehicleSpeed[0] = 20;
    }
    std::memset(b->touching, 1, sizeof b->touching);
    a.Resolve();
    b.Resolve();
    EXPECT_TRUE(a.Crash().began);
    EXPECT_FALSE(b.Crash().began);
    for (int i = 0; i < kVehicleCount; ++i) {
        EXPECT_EQ(std::memcmp(&a->vehiclePosition[i], &b->vehiclePosition[i], sizeof(Vec3)), 0);
        EXPECT_EQ(a->vehicleSpeed[i], b->vehicleSpeed[i]);
        EXPECT_EQ(a->knockSpin[i], b->knockSpin[i]);
    }
}

namespace {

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

RaceEvent CrashAt(int van, float x, float z, Vec3 vanAt) {
    RaceEvent e;
    e.kind = RaceEventKind::Crash;
    e.van = static_cast<int8_t>(van);
    e.x = x;
    e.z = z;
    e.vanAt = vanAt;
    return e;
}

} // namespace

// The game turns each crash into dust at the contact, and into the crash sound from where the
// van stood when the contact began; two vans that stay pressed together do not sound again.
TEST(RaceCollisions, ACrashSoundsWhenAContactBeginsAndTheDustFollows) {
    const int32_t sound = CrashTestSound();
    ASSERT_GE(sound, 0);
    soundMixer.voices[sound].playing = 0;
    auto g = std::make_unique<Game>();
    for (int32_t& engine : g->engineSounds) {
        engine = -1;
    }
    g->crashSound = sound;
    auto frame = std::make_unique<FrameResult>();
    frame->stepped = true;

    SeedRandom(99);
    const int first = RandomInt();
    SeedRandom(99);

    frame->events[0] = CrashAt(1, 4, 5, Vec3{1, 2, 3});
    frame->events[0].began = true;
    frame->events[0].closingSpeed = 10;
    frame->eventCount = 1;
    g->Present(*frame);
    EXPECT_TRUE(SoundIsPlaying(sound));
    EXPECT_EQ(soundMixer.voices[sound].source, &g->vanSounds[1]);
    // Each crash sounds a little higher or lower, within a quarter either way.
    const float pitch = soundMixer.voices[sound].baseRate.load();
    EXPECT_GE(pitch, 0.75f);
    EXPECT_LE(pitch, 1.25f);
    EXPECT_FLOAT_EQ(g->burstOrigin.x, 4);
    EXPECT_FLOAT_EQ(g->burstOrigin.z, 5);

    // Still pressed together, gently: dust, no new sound, even once the first has ended.
    soundMixer.voices[sound].playing = 0;
    g->burstOrigin.y = 1;
    frame->events[0] = CrashAt(0, -7, 8, Vec3{});
    frame->events[0].closingSpeed = 1;
    g->Present(*frame);
    EXPECT_FALSE(SoundIsPlaying(sound)) << "no new sound";
    EXPECT_FLOAT_EQ(g->burstOrigin.x, -7);
    EXPECT_FLOAT_EQ(g->burstOrigin.y, 1);
    EXPECT_FLOAT_EQ(g->burstOrigin.z, 8);
    EXPECT_EQ(RandomInt(), first) << "the race's generator is not drawn for sound";
    soundMixer.voices[sound].playing = 0;
}
