// Players on one screen: each frame carries every local player's controls, WASD is player 2's
// alone, and a van without its player's pad is the computer's.
#include <gtest/gtest.h>

#include <memory>

#include "game/game.h"
#include "input/driving.h"

namespace {

// One frame of a local race with these keys held; the machine has no pads.
FrameInputs FrameWithKeys(Game& game, std::initializer_list<int> held) {
    for (uint8_t& key : game.keys) {
        key = 0;
    }
    for (const int key : held) {
        game.keys[key] = 1;
    }
    game.race.frameTime = -1000; // a frame is due
    FrameInputs in;
    EXPECT_TRUE(game.localRace.NextFrame(game, 0, in));
    return in;
}

TEST(LocalPlayers, EachFrameCarriesEveryPlayersControls) {
    auto game = std::make_unique<Game>();
    game->players = 2;
    FrameInputs in = FrameWithKeys(*game, {kKeyW});
    EXPECT_EQ(in.playerVans, 0x02) << "the green van is player 2's";
    EXPECT_GT(in.vanThrottle[1], 0);
    EXPECT_EQ(in.throttle, 0) << "W is no longer player 1's";

    in = FrameWithKeys(*game, {kKeyUp, kKeyLeft});
    EXPECT_GT(in.throttle, 0);
    EXPECT_LT(in.steer, 0);
    EXPECT_EQ(in.vanThrottle[1], 0) << "the arrows are player 1's alone";
    EXPECT_EQ(in.vanSteer[1], 0);

    in = FrameWithKeys(*game, {kKeyD});
    EXPECT_GT(in.vanSteer[1], 0);

    // One player: WASD drives the blue van as it always has, and no other van is a player's.
    game = std::make_unique<Game>();
    in = FrameWithKeys(*game, {kKeyW});
    EXPECT_EQ(in.playerVans, 0);
    EXPECT_GT(in.throttle, 0);
}

TEST(LocalPlayers, AVanWithoutItsPadIsTheComputers) {
    auto game = std::make_unique<Game>();
    game->players = 4;
    FrameInputs in = FrameWithKeys(*game, {});
    EXPECT_EQ(in.playerVans, 0x02) << "players 3 and 4 have no pads here";

    // Player 2's pad was plugged in and is gone: the computer drives until a key is used.
    game->partnerPadSeen[0] = true;
    in = FrameWithKeys(*game, {});
    EXPECT_EQ(in.playerVans, 0);
    in = FrameWithKeys(*game, {kKeyUp});
    EXPECT_EQ(in.playerVans, 0) << "player 1's keys do not take the green van back";
    in = FrameWithKeys(*game, {kKeyS});
    EXPECT_EQ(in.playerVans, 0x02);
    EXPECT_LT(in.vanThrottle[1], 0);
}

// Player 1's pad pulled out in a race of two: the computer drives the blue van, as player 1's
// own controls in the frame (which the replay keeps), until an arrow or the mouse is used.
// Alone, the player's van is never the computer's: the keys and the mouse take over.
TEST(LocalPlayers, TheBlueVanWithoutItsPadIsTheComputers) {
    for (const int players : {2, 1}) {
        SCOPED_TRACE(players);
        auto game = std::make_unique<Game>();
        game->players = static_cast<uint8_t>(players);
        Race& race = game->race;
        race.raceState = kRaceRunning;
        race.cornerStreets.count = 3;
        // The corner just passed, and the next one far ahead, a little left.
        race.waypoints[0][0] = 0, race.waypoints[0][1] = -100;
        race.waypoints[1][0] = 0, race.waypoints[1][1] = 400;
        race.vehiclePosition[0] = Vec3{30, 0.1f, 0};
        race.driverRanges[0] = DriverRange{50, 30, 15};
        game->firstPadSeen = true;
        FrameInputs in = FrameWithKeys(*game, {});
        if (players == 1) {
            EXPECT_EQ(in.throttle, 0);
            continue;
        }
        EXPECT_FLOAT_EQ(in.throttle, 0.9f) << "the computer's throttle far from its corner";
        EXPECT_GT(in.steer, 0) << "turning toward the corner after the nearest";
        EXPECT_EQ(game->firstStandIn.target, 1);
        in = FrameWithKeys(*game, {kKeyW});
        EXPECT_FLOAT_EQ(in.throttle, 0.9f) << "player 2's keys do not take the blue van back";
        in = FrameWithKeys(*game, {kKeyDown});
        EXPECT_LE(in.throttle, 0) << "Down is player 1's again";
        in = FrameWithKeys(*game, {});
        EXPECT_EQ(in.throttle, 0) << "and stays so once let go";

        // The mouse takes it back as well.
        game->firstPadSeen = true;
        in = FrameWithKeys(*game, {});
        EXPECT_FLOAT_EQ(in.throttle, 0.9f);
        game->playerThrottle = -0.5f;
        in = FrameWithKeys(*game, {});
        EXPECT_FLOAT_EQ(in.throttle, -0.5f);
    }
}

TEST(LocalPlayers, AnyPlayersKeysPauseAndRestartForAll) {
    auto game = std::make_unique<Game>();
    game->players = 2;
    FrameInputs in = FrameWithKeys(*game, {kKeyP});
    EXPECT_TRUE(in.pausePressed);
    in = FrameWithKeys(*game, {kKeyR});
    EXPECT_TRUE(in.restartHeld);
}

} // namespace
