// The vans' places, gaps and lap times, from a race whose vans drive a square lap by hand;
// the result board and the race information drawn from them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/game.h"
#include "hud/hud.h"
#include "hud/standings.h"

namespace {

constexpr float kSide = 100;
constexpr float kLap = 4 * kSide;

// Start (0, 0), then (100, 0), (100, 100), (0, 100) and back: the drivers' waypoints.
std::unique_ptr<Race> SquareRace() {
    auto race = std::make_unique<Race>();
    race->startPosition[0] = race->startPosition[1] = 0;
    const float corners[3][2] = {{kSide, 0}, {kSide, kSide}, {0, kSide}};
    for (int k = 0; k < 3; ++k) {
        race->waypoints[k][0] = corners[k][0];
        race->waypoints[k][1] = corners[k][1];
    }
    race->cornerStreets.count = 4; // the last corner street has no waypoint of its own
    race->raceState = kRaceRunning;
    race->raceStartTime = -kCountdownSeconds; // race seconds are the clock's
    for (int v = 0; v < kVehicleCount; ++v) {
        race->checkpointPending[v] = true;
    }
    return race;
}

// Where a van stands after driving this far round the lap.
void PlaceAlong(Race& race, int van, float distance) {
    const float d = std::fmod(distance, kLap);
    float x = 0, z = 0;
    if (d < kSide) {
        x = d;
    } else if (d < 2 * kSide) {
        x = kSide, z = d - kSide;
    } else if (d < 3 * kSide) {
        x = 3 * kSide - d, z = kSide;
    } else {
        z = kLap - d;
    }
    race.vehiclePosition[van] = Vec3{x, 0, z};
}

} // namespace

TEST(HudStandings, LapProgressFollowsTheLapAndItsCount) {
    auto race = SquareRace();
    struct Case {
        float x, z;
        int laps;
        uint8_t pending;
        float expected;
    } cases[] = {
        {50, 0, 0, 1, 0.125f},   // first side, after the start
        {100, 50, 1, 1, 1.375f}, // second side, a lap counted
        {0, 50, 0, 0, 0.875f},   // last side, the check point passed
        {0, 4, 1, 1, 0.99f},     // the lap counted just short of the line
        {4, 0, 0, 0, 1.01f},     // past the line, its lap not counted yet
        {60, 105, 2, 0, 2.6f},   // off the road: the nearest point of the lap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        race->vehiclePosition[0] = Vec3{c.x, 0, c.z};
        race->lapCount[0] = c.laps;
        race->checkpointPending[0] = c.pending;
        EXPECT_NEAR(LapProgress(*race, 0), c.expected, 1e-3f);
    }
}

TEST(HudStandings, PlacesGapsAndLapTimesOfVansDrivingTheLap) {
    auto race = SquareRace();
    RaceStandings standings;
    standings.Reset(*race);
    // Van v sets off 2 s after van v - 1, all at 10 units a second; van 3 is first away.
    constexpr float kSpeed = 10, kDelay = 2, kStep = 0.05f;
    const int order[kVehicleCount] = {3, 0, 2, 1};
    float driven[kVehicleCount] = {};
    FrameResult frame;
    for (int tick = 1; tick <= static_cast<int>(50 / kStep); ++tick) {
        const float now = static_cast<float>(tick) * kStep;
        race->frameTime = now;
        frame.eventCount = 0;
        for (int k = 0; k < kVehicleCount; ++k) {
            const int v = order[k];
            const float before = driven[v];
            driven[v] = std::fmax(0.0f, (now - kDelay * static_cast<float>(k)) * kSpeed);
            PlaceAlong(*race, v, driven[v]);
            // The check point halfway, the lap at the line, as the race counts them.
            if (std::fmod(before, kLap) < kLap / 2 && std::fmod(driven[v], kLap) >= kLap / 2) {
                race->checkpointPending[v] = false;
            }
            if (std::floor(driven[v] / kLap) > std::floor(before / kLap)) {
                race->lapCount[v] += 1;
                race->checkpointPending[v] = true;
                RaceEvent& lap = frame.events[frame.eventCount++];
                lap.kind = RaceEventKind::Lap;
                lap.van = static_cast<int8_t>(v);
                lap.count = race->lapCount[v];
            }
        }
        standings.Update(*race, frame);
    }
    for (int k = 0; k < kVehicleCount; ++k) {
        const int v = order[k];
        SCOPED_TRACE(v);
        EXPECT_EQ(standings.place[v], k + 1);
        if (k == 0) {
            EXPECT_LT(standings.gapAhead[v], 0) << "the leader has no van ahead";
        } else {
            EXPECT_NEAR(standings.gapAhead[v], kDelay, 2 * kStep);
        }
        // Each first lap counts from the green light, so the later starters' are longer.
        const float firstLap = kLap / kSpeed + kDelay * static_cast<float>(k);
        EXPECT_NEAR(standings.lastLap[v], firstLap, 2 * kStep);
        EXPECT_NEAR(standings.bestLap[v], firstLap, 2 * kStep);
    }

    // The last van finishes (its third lap counted): it leads whatever the others drove.
    race->lapCount[1] = kLapsToWin;
    race->winner = 1;
    frame.eventCount = 1;
    frame.events[0].kind = RaceEventKind::Lap;
    frame.events[0].van = 1;
    frame.events[0].count = kLapsToWin;
    race->frameTime += kStep;
    standings.Update(*race, frame);
    EXPECT_EQ(standings.place[1], 1);
    EXPECT_EQ(standings.place[3], 2);
    EXPECT_EQ(standings.place[2], 4);
    EXPECT_GT(standings.finishSeconds[1], 0);

    // Once the race is over its result stands, whatever the vans drive in the pause.
    race->raceState = kRaceFinished;
    race->lapCount[2] = kLapsToWin + 2;
    frame.eventCount = 0;
    race->frameTime += kStep;
    standings.Update(*race, frame);
    EXPECT_EQ(standings.place[2], 4);
    EXPECT_EQ(standings.place[1], 1);

    // A race seen only from its result on (a replay that jumped there) still has its winner.
    RaceStandings late;
    late.Reset(*race);
    race->winner = 0;
    race->finishTime = 95.5f;
    late.Update(*race, frame);
    EXPECT_EQ(late.place[0], 1);
    EXPECT_FLOAT_EQ(late.finishSeconds[0], 95.5f);

    // A restart puts everyone back on the grid with no laps.
    race->raceState = kRaceCountdown;
    frame.eventCount = 1;
    frame.events[0].kind = RaceEventKind::Restarted;
    for (int v = 0; v < kVehicleCount; ++v) {
        race->lapCount[v] = 0;
        race->checkpointPending[v] = true;
        PlaceAlong(*race, v, kLap - 1);
    }
    standings.Update(*race, frame);
    for (int v = 0; v < kVehicleCount; ++v) {
        EXPECT_EQ(standings.lastLap[v], 0);
        EXPECT_EQ(standings.finishSeconds[v], 0);
        EXPECT_EQ(standings.place[v], v + 1) << "level vans in their own order";
    }
}

TEST(HudStandings, TheGhostsGapBehindAndAhead) {
    // The player's van alone at 10 units a second, the ghost's van lead seconds ahead of it.
    for (const float lead : {1.5f, -1.0f}) {
        SCOPED_TRACE(lead);
        auto race = SquareRace();
        auto ghost = SquareRace();
        race->computerVansAbsent = ghost->computerVansAbsent = true;
        RaceStandings standings;
        standings.Reset(*race);
        FrameResult frame;
        for (int tick = 1; tick <= 300; ++tick) {
            const float now = static_cast<float>(tick) * 0.05f;
            race->frameTime = ghost->frameTime = now;
            PlaceAlong(*race, 0, now * 10);
            PlaceAlong(*ghost, 0, std::fmax(0.0f, now + lead) * 10);
            standings.Update(*race, frame, ghost.get());
        }
        ASSERT_TRUE(standings.ghostShown);
        EXPECT_NEAR(standings.ghostGap, lead, 0.1f);
        EXPECT_EQ(standings.place[0], 1);
        EXPECT_LT(standings.gapAhead[0], 0) << "alone: no van ahead";
    }
}

TEST(HudStandings, LapTimesInMinutesSecondsAndHundredths) {
    struct Case {
        float seconds;
        const char* text;
    } cases[] = {{29.764f, "0:29.76"}, {90.66f, "1:30.66"}, {59.999f, "1:00.00"}, {0, "0:00.00"},
                 {-1, "-:--.--"},      {NAN, "-:--.--"},    {1e9f, "-:--.--"}};
    for (const Case& c : cases) {
        char text[16];
        FormatLapTime(text, sizeof text, c.seconds);
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_STREQ(PlaceName(1), "1st");
    EXPECT_STREQ(PlaceName(4), "4th");
    EXPECT_STREQ(PlaceName(9), "");
}

namespace {
// The board's rows of text that hold any lit pixel, one bit a row.
unsigned LitRows(const HudCanvas& board) {
    unsigned rows = 0;
    const int rowBytes = (board.Width() * 3 + 3) & ~3;
    for (int y = 0; y < board.Height(); ++y) {
        const uint8_t* row = board.pixels + (board.Height() - 1 - y) * rowBytes;
        for (int x = 0; x < board.Width() * 3; ++x) {
            if (row[x] != 0) {
                rows |= 1u << ((y - 1) / 10);
                break;
            }
        }
    }
    return rows;
}
} // namespace

TEST(HudResultBoard, TheWholeResultWithEachRecordOnItsLine) {
    HudCanvas board;
    ASSERT_TRUE(
        board.Create(220, 204, 220 + kResultBoardWidth, 204 + kResultBoardHeight, 640, 480));
    ASSERT_NE(board.pixels, nullptr);
    board.ReplaceFont(10, 400);
    ResultReadings r;
    r.raceState = kRaceFinished;
    r.winner = 1;
    r.finishTime = 284.61f;
    r.vanCount = kVehicleCount;
    const int places[kVehicleCount] = {4, 1, 3, 2};
    for (int v = 0; v < kVehicleCount; ++v) {
        r.place[v] = places[v];
        r.laps[v] = v == 1 ? 3 : 2;
    }
    r.finishSeconds[1] = 284.61f;
    struct Case {
        const char* records;
        unsigned rows;
    } cases[] = {
        {nullptr, 0x1F},
        {"New best lap 1:28.40", 0x3F},
        {"New best lap 1:28.40   New best race 4:31.20", 0x7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        r.recordLine = c.records;
        DrawResultBoard(board, r);
        EXPECT_EQ(LitRows(board), c.rows);
    }
    // Nothing while racing, nor in a pause, whose panel says so.
    r.raceState = kRaceRunning;
    DrawResultBoard(board, r);
    EXPECT_EQ(LitRows(board), 0u);
    r.raceState = kRaceFinished;
    r.paused = true;
    DrawResultBoard(board, r);
    EXPECT_EQ(LitRows(board), 0u);
    board.Destroy();
}

namespace {
// Lit pixels of the canvas within a rectangle, y downward.
int LitIn(const HudCanvas& c, int left, int top, int right, int bottom) {
    const int rowBytes = (c.Width() * 3 + 3) & ~3;
    int lit = 0;
    for (int y = top; y < bottom; ++y) {
        const uint8_t* row = c.pixels + (c.Height() - 1 - y) * rowBytes;
        for (int x = left; x < right; ++x) {
            lit += (row[3 * x] | row[3 * x + 1] | row[3 * x + 2]) != 0 ? 1 : 0;
        }
    }
    return lit;
}
} // namespace

TEST(HudRaceInformation, EachPlayersPlaceInARaceOfMoreThanOne) {
    auto g = std::make_unique<Game>();
    ASSERT_TRUE(g->info.Create(160, 450, 320, 480, 640, 480));
    g->info.ReplaceFont(10, 400);
    g->race.raceState = kRaceRunning;
    g->standings.vanCount = kVehicleCount;
    const int places[kVehicleCount] = {3, 1, 4, 2};
    for (int v = 0; v < kVehicleCount; ++v) {
        g->standings.place[v] = places[v];
    }
    // The right-hand column, where the players' places go; the REPLAY mark shares it.
    struct Case {
        uint8_t playerVans;
        int players;
    } cases[] = {{0, 1}, {0x04, 2}, {0x0E, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.players);
        g->lastPlayerVans = c.playerVans;
        const RaceInfoReadings r = g->InformationFor(0, false);
        ASSERT_EQ(r.playerCount, c.players);
        for (int p = 0; p < r.playerCount; ++p) {
            EXPECT_EQ(r.playerPlace[p], places[r.playerVan[p]]);
        }
        EXPECT_EQ(r.place, 3);
        DrawRaceInformation(g->info, r);
        const int column = LitIn(g->info, 102, 10, 160, 30);
        if (c.players == 1) {
            EXPECT_EQ(column, 0) << "alone, the player's own place says it all";
        } else {
            EXPECT_GT(column, 20);
        }
    }
    g->info.Destroy();
}
