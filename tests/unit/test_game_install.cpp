// Installing a race: whatever shows the race follows the village it was given, however many
// races came before it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/random.h"
#include "formats/bmp.h"
#include "game/game.h"
#include "platform/gl.h"
#include "render/matrix.h"
#include "test_render_feedback.h"
#include "test_render_support.h"
#include "village/village_map.h"

namespace {

RgbImage Village(const char* file) {
    RgbImage map;
    EXPECT_EQ(ReadBmpFile(file, map), BmpResult::Ok) << file;
    return map;
}

// The huts drawn in a whole frame of the scene: the hut model is one red triangle.
int HutsDrawn(Game& game) {
    game.sceneShownWhole = 0;
    int huts = 0;
    for (const FeedbackPrimitive& p : RecordFeedback([&] { game.DrawScene(); }))
        huts += !p.point && std::lround(p.r * 255) == 200;
    return huts;
}

TEST(GameInstallGL, TheSceneryCameraAndReplayHeadAreTheInstalledVillages) {
    REQUIRE_GL();
    // The whole village in view, so that every hut reaches the feedback.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-3000, 3000, -3000, 3000, -3000, 3000);
    glMatrixMode(GL_MODELVIEW);
    constexpr float red = 200 / 255.0f;
    const auto hut =
        std::make_shared<const Mesh>(Mesh{{{-0.1f, -0.1f, 0}, {0, 0, 1}, {}, {red, 0, 0, 1}},
                                          {{0.1f, -0.1f, 0}, {0, 0, 1}, {}, {red, 0, 0, 1}},
                                          {{-0.1f, 0.1f, 0}, {0, 0, 1}, {}, {red, 0, 0, 1}}});

    const RgbImage lowland = Village("game-media/map.bmp");
    const RgbImage market = Village("game-media/villages/market.bmp");
    auto fresh = std::make_unique<Game>();
    auto game = std::make_unique<Game>();
    for (Game* g : {fresh.get(), game.get()}) {
        g->kuboModel.mesh = hut;
        g->kuboModel.loaded = 1;
    }
    RaceSetup setup;
    setup.seed = 77;
    setup.followedVan = 2;
    ASSERT_TRUE(fresh->InstallRace(&market, setup));
    const int marketHuts = HutsDrawn(*fresh);
    ASSERT_EQ(marketHuts, fresh->race.kubos.count);

    // Lowland first, then Market in the same game: Market's huts, not Lowland's.
    ASSERT_TRUE(game->InstallRace(&lowland, setup));
    const int lowlandHuts = HutsDrawn(*game);
    ASSERT_NE(lowlandHuts, marketHuts) << "the villages must tell themselves apart by their huts";
    ASSERT_TRUE(game->InstallRace(&market, setup));
    EXPECT_EQ(HutsDrawn(*game), marketHuts);
    EXPECT_EQ(game->replayHeader.mapDigest, MapDigest(market));
    EXPECT_EQ(game->replayHeader.seed, 77u);
    const View& view = game->views[0];
    EXPECT_EQ(view.followedVan, 2);
    EXPECT_EQ(view.eye.x, fresh->views[0].eye.x);
    EXPECT_EQ(view.eye.z, fresh->views[0].eye.z);
    EXPECT_EQ(view.eye.z, game->race.startPosition[1] - 15);

    // The same seed and village make the same race, and the dust starts from the same place.
    EXPECT_EQ(RaceDigest(game->race), RaceDigest(fresh->race));
    EXPECT_EQ(game->particles.random.state(), fresh->particles.random.state());

    for (Game* g : {fresh.get(), game.get()}) {
        g->scenery.Release();
        g->particles.Free();
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

} // namespace
