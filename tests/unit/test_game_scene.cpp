// The scene pass: draw order, instance lists, culling switches, lighting and the burst.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/random.h"
#include "game/game.h"
#include "game/scene.h"
#include "platform/gl.h"
#include "render/matrix.h"
#include "test_render_feedback.h"
#include "test_render_support.h"

namespace {

// Every Model gets its own one-triangle mesh whose red channel names it.
enum Id {
    kSky = 1,
    kStraight,
    kCorner,
    kWheel,
    kStore,
    kHouse,
    kCarabao,
    kTower,
    kFence,
    kWall,
    kKubo,
    kVehicle0,
    kVehicle1,
    kVehicle2,
    kVehicle3,
    kRoof,
    kLeaf,
    kPalm,
};

class SceneTest : public ::testing::Test {
protected:
    std::unique_ptr<Game> game = std::make_unique<Game>();

    void SetUp() override {
        REQUIRE_GL();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_CULL_FACE);
        for (auto [model, id] : Slots())
            Give(*model, id);
        for (Matrix4& m : game->race.wheelMatrices)
            MakeTranslation(m, 0, 0, 0);
    }
    void TearDown() override { game->particles.Free(); }

    std::vector<std::pair<Model*, int>> Slots() {
        Game& g = *game;
        return {{&g.skyDomeModel, kSky},
                {&g.straightStreetModel, kStraight},
                {&g.cornerStreetModel, kCorner},
                {&g.wheelModel, kWheel},
                {&g.storeModel, kStore},
                {&g.houseModel, kHouse},
                {&g.carabaoModel, kCarabao},
                {&g.waterTowerModel, kTower},
                {&g.fenceModel, kFence},
                {&g.wallModel, kWall},
                {&g.kuboModel, kKubo},
                {&g.vehicleModels[0], kVehicle0},
                {&g.vehicleModels[1], kVehicle1},
                {&g.vehicleModels[2], kVehicle2},
                {&g.vehicleModels[3], kVehicle3},
                {&g.roofModel, kRoof},
                {&g.palmLeafModel, kLeaf},
                {&g.palmModel, kPalm}};
    }
    // Counter-clockwise (front-facing) or clockwise triangle near the centre.
    void Give(Model& model, int id, bool front = true) {
        const float sign = front ? 1.0f : -1.0f;
        const float corners[3][2] = {
            {-0.1f, -0.1f}, {0.1f * sign, -0.1f * sign}, {-0.1f * sign, 0.1f * sign}};
        Mesh mesh(3);
        for (int i = 0; i < 3; ++i)
            mesh[i] = MeshVertex{{corners[i][0], corners[i][1], 0},
                                 {0, 0, 1},
                                 {0, 0},
                                 {static_cast<float>(id) / 255.0f, 0, 0, 1}};
        model.mesh = std::make_shared<const Mesh>(mesh);
        model.loaded = 1;
        MakeTranslation(model.matrix, 0, 0, 0);
    }
    std::vector<int> DrawnIds() {
        std::vector<int> ids;
        for (const FeedbackPrimitive& p : RecordFeedback([&] { game->DrawScene(); }))
            ids.push_back(p.point ? -1 : static_cast<int>(std::lround(p.r * 255)));
        return ids;
    }
};

template <int N> void Fill(InstanceList<N>& list, int count) {
    list.count = count;
    for (int i = 0; i < N; ++i)
        MakeTranslation(list.items[i], 0.001f * static_cast<float>(i), 0, 0);
}

TEST_F(SceneTest, FixedDrawOrderWithEveryList) {
    Game& g = *game;
    Fill(g.race.straightStreets, 2);
    Fill(g.race.cornerStreets, 1);
    Fill(g.race.fences, 2);
    Fill(g.race.roofs, 2); // six shelter walls
    Fill(g.race.walls, 1);
    Fill(g.race.kubos, 3);
    Fill(g.race.palmTrunks, 1);
    for (int i = 0; i < 96; ++i)
        MakeTranslation(g.race.shelterWalls[i], 0, 0, 0);
    // Only palm 0's four leaves are in view: any other entry drawn would be clipped away.
    for (int i = 0; i < 128; ++i)
        MakeTranslation(g.race.palmLeaves[i], i % 32 == 0 ? 0.0f : 50.0f, 0, 0);

    // Nearest first: the vans, their wheels, the buildings, the streets under them, then the
    // sky after everything opaque, before the see-through palm leaves.
    std::vector<int> expected = {kVehicle0, kVehicle1, kVehicle2, kVehicle3};
    expected.insert(expected.end(), 16, kWheel);
    for (int id : {kStore, kHouse, kCarabao, kTower, kFence, kFence})
        expected.push_back(id);
    expected.insert(expected.end(), 6, kFence);
    // The eye is at the origin: straight 0, the corner and the start cell's tile lie under it,
    // straight 1 just beside.
    for (int id : {kWall, kKubo, kKubo, kKubo, kRoof, kRoof, kStraight, kCorner, kStraight,
                   kStraight, kSky, kLeaf, kLeaf, kLeaf, kLeaf, kPalm})
        expected.push_back(id);
    EXPECT_EQ(DrawnIds(), expected);

    // Each instanced Model is left holding the last entry it drew.
    EXPECT_EQ(g.kuboModel.matrix[12], g.race.kubos.items[2][12]);
    EXPECT_EQ(g.straightStreetModel.matrix[12], g.race.straightStreets.items[1][12]);
    EXPECT_EQ(g.fenceModel.matrix[12], g.race.shelterWalls[5][12]);
    EXPECT_EQ(g.palmLeafModel.matrix[12], g.race.palmLeaves[96][12]);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneTest, EmptyListsStillShowSkyBuildingsVehiclesAndWheels) {
    std::vector<int> expected = {kVehicle0, kVehicle1, kVehicle2, kVehicle3};
    expected.insert(expected.end(), 16, kWheel);
    for (int id : {kStore, kHouse, kCarabao, kTower, kSky})
        expected.push_back(id);
    EXPECT_EQ(DrawnIds(), expected);
}

TEST_F(SceneTest, UnloadedModelsAreSkippedButStillTakeTheirPlacements) {
    Game& g = *game;
    Fill(g.race.kubos, 3);
    Fill(g.race.walls, 2);
    g.kuboModel.loaded = 0;
    g.wheelModel.loaded = 0;
    g.skyDomeModel.loaded = 0;
    MakeTranslation(g.race.wheelMatrices[15], 0.3f, 0, 0);
    std::vector<int> expected;
    for (int id : {kVehicle0, kVehicle1, kVehicle2, kVehicle3, kStore, kHouse, kCarabao, kTower,
                   kWall, kWall})
        expected.push_back(id);
    EXPECT_EQ(DrawnIds(), expected);
    EXPECT_EQ(g.kuboModel.matrix[12], g.race.kubos.items[2][12]);
    EXPECT_EQ(g.wheelModel.matrix[12], 0.3f);
}

TEST_F(SceneTest, OnlyHutsAndRoofsShowTheirBackFaces) {
    Game& g = *game;
    for (auto [model, id] : Slots())
        Give(*model, id, false);
    Fill(g.race.straightStreets, 1);
    Fill(g.race.cornerStreets, 1);
    Fill(g.race.fences, 1);
    Fill(g.race.roofs, 1);
    Fill(g.race.walls, 1);
    Fill(g.race.kubos, 1);
    Fill(g.race.palmTrunks, 1);
    EXPECT_EQ(DrawnIds(), (std::vector<int>{kKubo, kRoof}));
}

TEST_F(SceneTest, LightingFollowsTheLightsOption) {
    Game& g = *game;
    Fill(g.race.straightStreets, 1);
    g.options.lights = 0;
    glEnable(GL_LIGHTING);
    g.DrawScene();
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING)); // lights off: the scene is not lit by nothing

    g.options.lights = 1;
    const std::vector<FeedbackPrimitive> drawn = RecordFeedback([&] { g.DrawScene(); });
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    ASSERT_EQ(drawn.size(), 4u + 16u + 4u + 2u + 1u);    // one straight and the start cell's
    EXPECT_NE(std::lround(drawn[0].r * 255), kVehicle0); // lit from the first model on
    EXPECT_NE(std::lround(drawn[24].r * 255), kStraight);
    EXPECT_EQ(std::lround(drawn[26].r * 255), kSky); // the dome is never lit
    glDisable(GL_LIGHTING);
}

TEST_F(SceneTest, DriftTakesThreeRandomNumbersAndTheBurstIsDrawnLast) {
    Game& g = *game;
    const float orange[4] = {1, 0.5f, 0, 1};
    g.particles.Init(100, 3, orange, 0.15f, 0.25f, 3, false);
    g.burstOrigin = {0, 0.5f, 0};
    g.race.frameDelta = 0.125f;

    // Idle burst: the three drift values are the only random numbers taken, from the burst's
    // own generator.
    SeedRandom(23);
    const uint32_t raceRandom = RandomState();
    RandomStream drift;
    drift.Seed(11);
    for (int i = 0; i < 3; ++i)
        drift.Int();
    g.particles.random.Seed(11);
    g.DrawScene();
    EXPECT_EQ(g.particles.random.state(), drift.state());

    // Second frame of a burst: the 50 points come after every model.
    g.particles.StartBurst();
    g.DrawScene();
    std::vector<int> ids = DrawnIds();
    ASSERT_EQ(ids.size(), 25u + 50u);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i] == -1, i >= 25) << i;
    // Velocities were drift plus spread: all within 0.1 + 0.15 per axis.
    for (int i = 0; i < 50; ++i)
        EXPECT_LE(std::fabs(g.particles.particles[i].velocity[0]), 0.25f * 1.0001f);
    // What was drawn leaves the race's generator where it stood.
    EXPECT_EQ(RandomState(), raceRandom);
}

// The street tiles, straights, corners and the start cell's straight together, go nearest
// the eye first whatever their order in the lists; each Model still ends up holding the last
// placement of its list.
TEST_F(SceneTest, StreetTilesAreDrawnNearestTheEyeFirst) {
    Game& g = *game;
    g.views[0].eye = {1, 0, 0};
    g.race.startPosition[0] = 0.45f;
    g.race.startPosition[1] = 0;
    const float straightX[] = {0.1f, 0.5f, 0.3f}, cornerX[] = {0.4f, 0.2f};
    g.race.straightStreets.count = 3;
    for (int i = 0; i < 3; ++i)
        MakeTranslation(g.race.straightStreets.items[i], straightX[i], 0, 0);
    g.race.cornerStreets.count = 2;
    for (int i = 0; i < 2; ++i)
        MakeTranslation(g.race.cornerStreets.items[i], cornerX[i], 0, 0);

    // The corners' texture stays bound, as after the two lists drawn in order, though a
    // straight tile is drawn last. The sky has none of its own here.
    GLuint textures[2] = {};
    glGenTextures(2, textures);
    g.straightStreetModel.texture = textures[0];
    g.cornerStreetModel.texture = textures[1];

    std::vector<int> ids;
    std::vector<float> xs;
    for (const FeedbackPrimitive& p : RecordFeedback([&] { g.DrawScene(); })) {
        const int id = static_cast<int>(std::lround(p.r * 255));
        if (id == kStraight || id == kCorner) {
            ids.push_back(id);
            xs.push_back(p.x);
        }
    }
    // Distances 0.5 (straight 1), 0.55 (start), 0.6, 0.7, 0.8, 0.9.
    EXPECT_EQ(ids,
              (std::vector<int>{kStraight, kStraight, kCorner, kStraight, kCorner, kStraight}));
    ASSERT_EQ(xs.size(), 6u);
    for (size_t i = 1; i < xs.size(); ++i)
        EXPECT_LT(xs[i], xs[i - 1]) << i; // the eye is at +x: nearer is further right
    EXPECT_EQ(g.straightStreetModel.matrix[12], 0.3f);
    EXPECT_EQ(g.cornerStreetModel.matrix[12], 0.2f);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), textures[1]);
    glDeleteTextures(2, textures);
}

// Out of view means beyond one clip plane with every corner; anything else may show.
TEST(SceneClip, BoxesBeyondOnePlaneAreOutOfView) {
    ClipVolume flat{};
    MakeTranslation(*reinterpret_cast<Matrix4*>(flat.m), 0, 0, 0); // identity: the unit cube
    // A frustum looking down -z from the origin, near 1, far 100, 90 degrees wide.
    ClipVolume lens{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0f / 99, -1, 0, 0, -200.0f / 99, 0}};
    struct Case {
        const char* what;
        const ClipVolume& clip;
        Vec3 at, low, high;
        bool shows;
    } cases[] = {
        {"inside", flat, {0, 0, 0}, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"beyond +x", flat, {0, 0, 0}, {1.1f, -0.5f, -0.5f}, {2, 0.5f, 0.5f}, false},
        {"beyond -y", flat, {0, 0, 0}, {-0.5f, -3, -0.5f}, {0.5f, -1.1f, 0.5f}, false},
        {"across every plane", flat, {0, 0, 0}, {-5, -5, -5}, {5, 5, 5}, true},
        {"moved out by its placement",
         flat,
         {3, 0, 0},
         {-0.5f, -0.5f, -0.5f},
         {0.5f, 0.5f, 0.5f},
         false},
        {"moved in by its placement", flat, {-3, 0, 0}, {2.5f, 0, 0}, {3.5f, 0.5f, 0.5f}, true},
        {"beyond -x in one corner, +x in another", flat, {0, 2, 0}, {-3, 0, 0}, {3, 0, 0}, false},
        {"ahead", lens, {0, 0, -10}, {-1, -1, -1}, {1, 1, 1}, true},
        {"behind the eye", lens, {0, 0, 10}, {-1, -1, -1}, {1, 1, 1}, false},
        {"from behind to ahead", lens, {0, 0, 0}, {-1, -1, -20}, {1, 1, 20}, true},
        {"beside the eye, wider than the view", lens, {30, 0, -10}, {-1, -1, -1}, {1, 1, 1}, false},
        {"past the far plane", lens, {0, 0, -150}, {-1, -1, -1}, {1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        Matrix4 placement;
        MakeTranslation(placement, c.at.x, c.at.y, c.at.z);
        EXPECT_EQ(BoxMayShow(c.clip, placement, c.low, c.high), c.shows) << c.what;
    }
}

// A Model skipped out of view leaves its texture bound, as if it had been drawn.
TEST_F(SceneTest, AModelOutOfViewStillLeavesItsTextureBound) {
    Game& g = *game;
    g.sceneShownWhole = 1; // past the first frame, which draws everything
    GLuint texture = 0;
    glGenTextures(1, &texture);
    g.palmModel.texture = texture;
    Fill(g.race.palmTrunks, 1);
    MakeTranslation(g.race.palmTrunks.items[0], 50, 0, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(DrawnIds().back(), kSky); // leaves out of view too: nothing after the dome
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);
    glDeleteTextures(1, &texture);
}

// The trunk is the last model of the frame and lies out of view: the modelview matrix after
// the frame tells whether it was drawn, though nothing of it reaches the picture.
TEST_F(SceneTest, OnlyTheFirstFrameDrawsWhatIsOutOfView) {
    Game& g = *game;
    Fill(g.race.palmTrunks, 1);
    MakeTranslation(g.race.palmTrunks.items[0], 50.5f, 0, 0);
    auto trunkRan = [&] {
        glLoadIdentity();
        g.DrawScene();
        GLfloat modelview[16] = {};
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        return modelview[12] == 50.5f;
    };
    EXPECT_TRUE(trunkRan());
    EXPECT_FALSE(trunkRan());
    EXPECT_FALSE(trunkRan());
}

} // namespace
