// The cup's bookkeeping: who finished where, the points, the table after each race, the
// winner, and the key its record is kept under.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/cup.h"

namespace {

std::vector<CupVillage> ThreeVillages() {
    return {{"Lowland", "/m/map.bmp"}, {"Riverside", "/m/r.bmp"}, {"Market", "/m/m.bmp"}};
}

std::string TableText(const Cup& cup) {
    CupRow rows[kVehicleCount];
    cup.Table(rows);
    std::string text;
    for (const CupRow& row : rows) {
        text += std::to_string(row.place) + ":" + VanColour(row.van) + "=" +
                std::to_string(row.points) + " ";
    }
    return text;
}

TEST(Cup, TheFinishingOrderGoesByWinnerLapsCheckpointAndDistance) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        int winner;
        VanProgress progress[kVehicleCount];
        int order[kVehicleCount];
    } cases[] = {
        {"laps first",
         2,
         {{1, false, 5}, {2, false, 50}, {3, false, 0}, {0, true, 1}},
         {2, 1, 0, 3}},
        {"past the carabao ahead of short of it",
         1,
         {{2, false, 1}, {3, false, 0}, {2, true, 90}, {2, false, 40}},
         {1, 2, 0, 3}},
        {"nearer the goal ahead",
         0,
         {{3, false, 0}, {2, true, 30}, {2, true, 10}, {2, true, 20}},
         {0, 2, 3, 1}},
        {"no number is farthest",
         3,
         {{1, true, nan}, {1, true, 80}, {0, false, 1}, {3, false, 0}},
         {3, 1, 0, 2}},
        {"all alike: by number",
         0,
         {{1, true, 5}, {1, true, 5}, {1, true, 5}, {1, true, 5}},
         {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int order[kVehicleCount];
        FinishingOrder(c.winner, c.progress, order);
        for (int i = 0; i < kVehicleCount; ++i) {
            EXPECT_EQ(order[i], c.order[i]) << "place " << i + 1;
        }
    }
}

TEST(Cup, ThreeRacesMakeATableAfterEachAndAWinner) {
    Cup cup;
    EXPECT_FALSE(cup.Begin({}));
    ASSERT_TRUE(cup.Begin(ThreeVillages()));
    EXPECT_EQ(cup.raceCount(), 3);
    EXPECT_EQ(cup.Village()->name, "Lowland");
    EXPECT_EQ(TableText(cup), "1:blue=0 2:green=0 3:yellow=0 4:purple=0 ");

    // No order of the vans: nothing is scored.
    EXPECT_FALSE(cup.Score({0, 0, 1, 2}, 1));
    EXPECT_FALSE(cup.Score({0, 1, 2, 4}, 1));
    EXPECT_EQ(cup.raceIndex(), 0);

    ASSERT_TRUE(cup.Score({1, 0, 2, 3}, 11));
    EXPECT_EQ(TableText(cup), "1:green=10 2:blue=6 3:yellow=3 4:purple=1 ");
    EXPECT_EQ(cup.Village()->name, "Riverside");
    char after[128];
    FormatCupLine(cup, after, sizeof after);
    EXPECT_STREQ(after, "Cup 1 of 3: green 10, blue 6, yellow 3, purple 1. Next: Riverside");
    ASSERT_TRUE(cup.Score({0, 1, 3, 2}, 22));
    // Blue and green have a win and a second each, purple and yellow a third and a fourth:
    // the last race puts blue and purple ahead.
    EXPECT_EQ(TableText(cup), "1:blue=16 2:green=16 3:purple=4 4:yellow=4 ");
    EXPECT_FALSE(cup.finished());
    ASSERT_TRUE(cup.Score({3, 2, 0, 1}, 33));
    EXPECT_TRUE(cup.finished());
    EXPECT_EQ(cup.Village(), nullptr);
    EXPECT_EQ(TableText(cup), "1:blue=19 2:green=17 3:purple=14 4:yellow=10 ");
    EXPECT_EQ(cup.Leader(), 0);
    EXPECT_FALSE(cup.Score({0, 1, 2, 3}, 44)); // the cup is over
    EXPECT_EQ(cup.points(0), 19);

    char line[128];
    FormatCupLine(cup, line, sizeof line);
    EXPECT_STREQ(line, "Cup winner blue 19: blue 19, green 17, purple 14, yellow 10");
    char cut[12];
    FormatCupLine(cup, cut, sizeof cut);
    EXPECT_STREQ(cut, "Cup winner ");

    const uint64_t digests[] = {11, 22, 33};
    const uint64_t reversed[] = {33, 22, 11};
    EXPECT_EQ(cup.ListDigest(), CupListDigest(digests, 3));
    EXPECT_NE(cup.ListDigest(), CupListDigest(reversed, 3));
    EXPECT_NE(cup.ListDigest(), CupListDigest(digests, 2));

    // A new cup starts from nothing.
    ASSERT_TRUE(cup.Begin(ThreeVillages()));
    EXPECT_EQ(cup.raceIndex(), 0);
    EXPECT_EQ(cup.points(0), 0);
}

TEST(Cup, EqualPointsGoByWinsThenByTheLastRace) {
    Cup cup;
    ASSERT_TRUE(cup.Begin(ThreeVillages()));
    // Blue: a win and two fourths, 12; green: a second and two thirds, 12. Green was ahead
    // in the last race, but blue's win comes first.
    ASSERT_TRUE(cup.Score({0, 1, 2, 3}, 1));
    ASSERT_TRUE(cup.Score({2, 3, 1, 0}, 2));
    ASSERT_TRUE(cup.Score({2, 3, 1, 0}, 3));
    EXPECT_EQ(TableText(cup), "1:yellow=23 2:purple=13 3:blue=12 4:green=12 ");

    // The same places in other races: the last race decides.
    ASSERT_TRUE(cup.Begin(ThreeVillages()));
    ASSERT_TRUE(cup.Score({1, 2, 0, 3}, 1));
    ASSERT_TRUE(cup.Score({3, 0, 2, 1}, 2));
    EXPECT_EQ(TableText(cup), "1:purple=11 2:green=11 3:blue=9 4:yellow=9 ");

    // A list longer than any cup is cut.
    std::vector<CupVillage> many(kCupMaxVillages + 5, CupVillage{"v", "v"});
    ASSERT_TRUE(cup.Begin(many));
    EXPECT_EQ(cup.raceCount(), kCupMaxVillages);
}

} // namespace
