// The cup as a session of one game: each race scored at its finish, the next village installed
// in the same game when the result pause is over, every race kept, the points in the records.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "game/game.h"
#include "formats/bmp.h"
#include "village/village_map.h"
#include "replay/records.h"
#include "test_render_support.h"

namespace {

int replaysKept = 0;
uint32_t framesKept = 0; // of the last replay kept
long framesRun = 0;
void CountReplay(const Replay& replay) {
    ++replaysKept;
    framesKept = replay.frameCount;
}

// One frame as Game::Frame runs it, without the devices and the picture: the player's van
// stands on the grid unless restart is set; the finished replay is kept after it, as the
// shell keeps it between frames.
void RunFrame(Game& game, bool restart = false) {
    FrameInputs in;
    in.now = game.race.frameTime + kFrameSeconds;
    in.restartHeld = restart;
    const int32_t before = game.race.raceState;
    game.session->Step(game, in);
    game.RecordReplayFrame(in);
    game.session->Stepped(game, in, before);
    game.KeepFinishedReplay();
    ++framesRun;
}

// Frames until the condition holds; false after an hour of race time.
template <class Until> bool RunUntil(Game& game, Until until) {
    for (int n = 0; n < 120000; ++n) {
        if (until()) {
            return true;
        }
        RunFrame(game);
    }
    return until();
}

// A game whose cup of Lowland then Market has its first race installed, as the game's setup
// installs it.
void BeginCupOfTwo(Game& g, const RgbImage& lowland, const char* recordsPath) {
    ASSERT_TRUE(g.cupRace.Begin(
        {{"Lowland", "game-media/map.bmp"}, {"Market", "game-media/villages/market.bmp"}}));
    EXPECT_STREQ(g.cupRace.villageMap(), "game-media/map.bmp");
    RaceSetup setup;
    setup.seed = 5;
    ASSERT_TRUE(g.InstallRace(&lowland, setup));
    ASSERT_TRUE(g.replayRecorder.Open());
    g.replayRecorder.Begin(g.replayHeader, g.race);
    g.cupRace.Start(g);
    g.session = &g.cupRace;
    g.simulateOnly = 1;
    g.keepReplays = 0;
    g.replayFinished = CountReplay;
    g.trial.keepRecords = 1;
    std::snprintf(g.trial.recordsPath, sizeof g.trial.recordsPath, "%s", recordsPath);
    replaysKept = 0;
}

TEST(CupRaceGL, RacesEachVillageInTurnInOneGameAndKeepsThePlayersPoints) {
    REQUIRE_GL();
    const char* const recordsPath = "cup-race-records.txt";
    std::remove(recordsPath);
    RgbImage lowland, market;
    ASSERT_EQ(ReadBmpFile("game-media/map.bmp", lowland), BmpResult::Ok);
    ASSERT_EQ(ReadBmpFile("game-media/villages/market.bmp", market), BmpResult::Ok);

    auto game = std::make_unique<Game>();
    Game& g = *game;
    CupRace& cup = g.cupRace;
    ASSERT_NO_FATAL_FAILURE(BeginCupOfTwo(g, lowland, recordsPath));
    EXPECT_EQ(g.views[0].result, &g.resultBoard) << "the table's board shows in a cup";

    // R in the race restarts Lowland: nothing scored, the attempt kept as a replay.
    ASSERT_TRUE(RunUntil(g, [&] { return g.race.raceState == kRaceRunning; }));
    for (int n = 0; n < 60; ++n) {
        RunFrame(g);
    }
    RunFrame(g, true);
    const long restartedAt = framesRun;
    EXPECT_EQ(g.race.raceState, kRaceCountdown);
    EXPECT_FALSE(g.session->ShowsUnmoved(g, 1));
    EXPECT_EQ(cup.table(), nullptr);
    EXPECT_EQ(g.replayHeader.mapDigest, MapDigest(lowland));
    EXPECT_EQ(replaysKept, 1);

    // The finish scores the race: the table in the finishing order, Market next.
    ASSERT_TRUE(RunUntil(g, [&] { return g.race.raceState == kRaceFinished; }));
    int order[kVehicleCount];
    FinishingOrderOf(g.race, order);
    ASSERT_NE(cup.table(), nullptr);
    const CupTableReadings& table = *cup.table();
    EXPECT_EQ(table.racesRun, 1);
    EXPECT_EQ(table.raceCount, 2);
    EXPECT_STREQ(table.nextVillage, "Market");
    for (int place = 0; place < kVehicleCount; ++place) {
        EXPECT_EQ(table.van[place], order[place]) << place;
        EXPECT_EQ(table.points[place], kCupPoints[place]) << place;
    }
    const int lowlandPoints = cup.cup().points(0);

    // The pause runs out: Market in Lowland's place, its countdown from the start; the race
    // kept through its pause, without the restart that ended it.
    ASSERT_TRUE(RunUntil(g, [&] { return g.race.raceState != kRaceFinished; }));
    g.session->ShowsUnmoved(g, 1);
    EXPECT_EQ(replaysKept, 2);
    EXPECT_EQ(framesKept, static_cast<uint32_t>(framesRun - restartedAt - 1));
    EXPECT_EQ(g.replayHeader.mapDigest, MapDigest(market));
    EXPECT_EQ(g.race.raceState, kRaceCountdown);
    EXPECT_EQ(g.race.lapCount[0] + g.race.lapCount[1] + g.race.lapCount[2], 0);
    EXPECT_EQ(g.race.cornerStreets.count, 27);
    EXPECT_EQ(cup.table(), nullptr);
    EXPECT_FALSE(g.backToLauncher);
    EXPECT_TRUE(g.replayRecorder.recording());

    // Market's finish and pause end the cup: its race kept, the player's points recorded.
    ASSERT_TRUE(RunUntil(g, [&] { return g.race.raceState == kRaceFinished; }));
    EXPECT_STREQ(cup.table()->nextVillage, "");
    ASSERT_TRUE(RunUntil(g, [&] { return g.race.raceState != kRaceFinished; }));
    EXPECT_FALSE(g.session->ShowsUnmoved(g, 1));
    EXPECT_TRUE(g.backToLauncher);
    EXPECT_EQ(replaysKept, 3);
    EXPECT_TRUE(cup.cup().finished());
    EXPECT_GT(cup.cup().points(0), lowlandPoints);
    Records records;
    std::string why;
    ASSERT_EQ(ReadRecordsFile(recordsPath, records, why), RecordsReadResult::Ok) << why;
    const CupRecord* kept = records.FindCup(cup.cup().ListDigest());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->points, cup.cup().points(0));
    EXPECT_EQ(kept->villages, 2);

    g.scenery.Release();
    g.particles.Free();
    std::remove(recordsPath);
}

// A harness goes on at the finish, without the pause: the race kept once, up to its finish.
TEST(CupRaceGL, GoingOnAtTheFinishKeepsTheRaceOnce) {
    REQUIRE_GL();
    RgbImage lowland;
    ASSERT_EQ(ReadBmpFile("game-media/map.bmp", lowland), BmpResult::Ok);
    auto game = std::make_unique<Game>();
    Game& g = *game;
    ASSERT_NO_FATAL_FAILURE(BeginCupOfTwo(g, lowland, "cup-race-finish-records.txt"));
    g.trial.keepRecords = 0;
    ASSERT_TRUE(RunUntil(g, [&] { return g.cupRace.scored(); }));
    EXPECT_EQ(g.race.raceState, kRaceFinished);
    ASSERT_TRUE(g.cupRace.Advance(g));
    EXPECT_EQ(replaysKept, 1);
    EXPECT_EQ(g.race.cornerStreets.count, 27) << "Market's lap";
    for (int n = 0; n < 10; ++n) {
        RunFrame(g);
    }
    g.FinishReplay();
    EXPECT_EQ(replaysKept, 2) << "the first race once, then Market's so far";
    EXPECT_EQ(framesKept, 10u);
    g.scenery.Release();
    g.particles.Free();
}

} // namespace
