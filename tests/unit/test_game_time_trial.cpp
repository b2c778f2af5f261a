// The time trial: the player races alone (the computer vans neither move, collide nor count
// laps), the race's replay says so and runs again, and a ghost that follows another race's
// clock reaches its replay's end digest without ever running ahead of that race.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/random.h"
#include "formats/a3f.h"
#include "formats/bmp.h"
#include "game/assets.h"
#include "game/game.h"
#include "game/time_trial.h"
#include "platform/gl.h"
#include "replay/replay.h"
#include "test_render_support.h"
#include "village/village_map.h"

namespace {

constexpr uint32_t kSeed = 777;

RgbImage GameMap() {
    RgbImage map;
    EXPECT_EQ(ReadBmpFile("game-media/map.bmp", map), BmpResult::Ok);
    return map;
}

// The footprints from the suite's copy of the media, as the game reads them from its own.
bool LoadTestShapes(Race& race) {
    bool van = false;
    for (const ModelFile& entry : kModelFiles) {
        std::vector<uint8_t> bytes;
        A3fFile file;
        const std::string path = std::string("game-media/") + entry.file;
        if (entry.shape != RaceShape::None &&
            ReadWholeFile(path.c_str(), 1 << 24, bytes) == FileReadResult::Ok &&
            ParseA3f(bytes.data(), bytes.size(), file) == A3fResult::Ok) {
            race.SetShape(entry.shape, file);
            van = van || entry.shape == RaceShape::Van;
        }
    }
    return van;
}

void SetUpTrial(Race& race, const RgbImage& map, float startNow) {
    SeedRandom(kSeed);
    EXPECT_TRUE(LoadTestShapes(race)); // without the van's footprint nothing collides
    race.DrawDriverRanges();
    race.BuildTrackFromImage(&map);
    race.computerVansAbsent = 1;
    race.Reset(startNow);
}

// Steers along the corners the computer drivers follow, easing off near each.
struct Autopilot {
    int target = 0;
    void Drive(const Race& race, FrameInputs& in) {
        const int n = race.cornerStreets.count;
        if (race.raceState == kRaceCountdown || n < 2) {
            target = 0;
            in.steer = in.throttle = 0;
            return;
        }
        const float dx = race.waypoints[target][0] - race.vehiclePosition[0].x;
        const float dz = race.waypoints[target][1] - race.vehiclePosition[0].z;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (d < 16.0f) {
            target = target + 1 >= n - 1 ? 0 : target + 1;
        }
        float diff = std::atan2(dx, dz) - race.vehicleRotation[0].y;
        diff = std::remainder(diff, 6.2831853f);
        in.steer = std::fmax(-1.0f, std::fmin(1.0f, -2.0f * diff));
        in.throttle = d > 45.0f ? 0.9f : (d > 25.0f ? 0.55f : 0.3f);
    }
};

struct Trial {
    Replay replay;
    bool playerWon = false;
    bool vansStayed = true;  // every computer van where the grid put it, bit for bit
    bool onlyObjects = true; // every crash the player's van into an object
    int computerLaps = 0;
};

// A whole time trial driven by the autopilot, with a pause, recorded until the result pause
// ends; frames of frameMs milliseconds.
Trial RaceATrial(const RgbImage& map, int frameMs) {
    Trial out;
    const auto race = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    int64_t ms = 20000;
    SetUpTrial(*race, map, static_cast<float>(ms) * 0.001f);
    Vec3 grid[kVehicleCount];
    for (int i = 0; i < kVehicleCount; ++i) {
        grid[i] = race->vehiclePosition[i];
    }
    ReplayRecorder recorder;
    EXPECT_TRUE(recorder.Open());
    ReplayHeader header;
    header.seed = kSeed;
    header.mapDigest = MapDigest(map);
    recorder.Begin(header, *race);
    Autopilot pilot;
    for (int n = 0; n < 40000; ++n) {
        ms += frameMs + n % 3;
        FrameInputs in;
        in.now = static_cast<float>(static_cast<double>(ms) * 0.001);
        pilot.Drive(*race, in);
        in.pausePressed = n == 1500 || n == 1600;
        race->Step(in, *frame);
        bool restarted = false;
        for (int e = 0; e < frame->eventCount; ++e) {
            const RaceEvent& ev = frame->events[e];
            restarted = restarted || ev.kind == RaceEventKind::Restarted;
            out.playerWon = out.playerWon || (ev.kind == RaceEventKind::Won && ev.van == 0);
            out.onlyObjects = out.onlyObjects && (ev.kind != RaceEventKind::Crash ||
                                                  (ev.van == 0 && ev.otherVan == -1));
        }
        if (restarted) {
            break;
        }
        recorder.Record(in, *race);
        for (int i = 1; i < kVehicleCount; ++i) {
            out.vansStayed = out.vansStayed &&
                             std::memcmp(&race->vehiclePosition[i], &grid[i], sizeof(Vec3)) == 0;
            out.computerLaps += race->lapCount[i];
        }
    }
    recorder.Finish(out.replay);
    return out;
}

TEST(TimeTrial, ThePlayerRacesAloneAndTheReplaySaysSo) {
    const RgbImage map = GameMap();
    const Trial trial = RaceATrial(map, 30);
    EXPECT_TRUE(trial.playerWon);
    EXPECT_TRUE(trial.vansStayed);
    EXPECT_TRUE(trial.onlyObjects);
    EXPECT_EQ(trial.computerLaps, 0);
    EXPECT_EQ(trial.replay.header.raceOptions, kRaceOptionTimeTrial);

    // Through the file and back, the options still make a race of the player alone.
    Replay read;
    std::string why;
    const std::vector<uint8_t> bytes = EncodeReplay(trial.replay);
    ASSERT_EQ(DecodeReplay(bytes.data(), bytes.size(), read, why), ReplayReadResult::Ok) << why;
    const auto race = std::make_unique<Race>();
    ASSERT_TRUE(ApplyRaceOptions(read.header.raceOptions, *race));
    EXPECT_EQ(race->computerVansAbsent, 1);
    EXPECT_EQ(race->driverSkill, DriverSkill::Normal);
}

TEST(TimeTrial, ThePlayerDrivesThroughWhereTheVansWouldStand) {
    // Straight on from the grid: the green van's place is ten units ahead.
    const RgbImage map = GameMap();
    const auto race = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    SetUpTrial(*race, map, 1.0f);
    const Vec3 ahead = race->vehiclePosition[2];
    ASSERT_NEAR(race->vehiclePosition[0].x, ahead.x, 0.01f);
    bool vanCrash = false;
    FrameInputs in;
    in.throttle = 1;
    for (int n = 1; n < 300 && race->vehiclePosition[0].z < ahead.z + 12; ++n) {
        in.now = 1.0f + 0.03f * static_cast<float>(n);
        race->Step(in, *frame);
        for (int e = 0; e < frame->eventCount; ++e) {
            vanCrash = vanCrash || (frame->events[e].kind == RaceEventKind::Crash &&
                                    frame->events[e].otherVan >= 0);
        }
    }
    EXPECT_FALSE(vanCrash);
    EXPECT_GT(race->vehiclePosition[0].z, ahead.z + 12);
}

TEST(TimeTrial, TheVansOfANormalRaceStillDrive) {
    // The same race with the computer vans: they leave the grid, so the test above can fail.
    const RgbImage map = GameMap();
    const auto race = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    SetUpTrial(*race, map, 1.0f);
    race->computerVansAbsent = 0;
    const Vec3 before = race->vehiclePosition[1];
    FrameInputs in;
    for (int n = 1; n < 400; ++n) {
        in.now = 1.0f + 0.03f * static_cast<float>(n);
        race->Step(in, *frame);
    }
    EXPECT_NE(std::memcmp(&race->vehiclePosition[1], &before, sizeof(Vec3)), 0);
    EXPECT_EQ(RaceOptionsOf(*race), 0u);
}

TEST(TimeTrial, TheGhostFollowsAnotherClockToItsReplaysEnd) {
    const RgbImage map = GameMap();
    const Trial best = RaceATrial(map, 30);
    ASSERT_GT(best.replay.frameCount, 1000u);
    GhostRace ghost;
    ASSERT_TRUE(ghost.Load(best.replay, map, LoadTestShapes));
    const uint64_t startDigest = RaceDigest(ghost.race());
    EXPECT_EQ(startDigest, best.replay.startDigest);

    // The player's race runs on frames of its own length, pausing at other moments.
    const auto player = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    int64_t ms = 500000;
    SetUpTrial(*player, map, static_cast<float>(ms) * 0.001f);
    bool neverAhead = true, keptUp = true;
    for (int n = 0; n < 60000 && ghost.shown(); ++n) {
        ms += 17 + n % 5;
        FrameInputs in;
        in.now = static_cast<float>(static_cast<double>(ms) * 0.001);
        in.pausePressed = n == 900 || n == 1300;
        in.throttle = 0.5f;
        player->Step(in, *frame);
        ghost.StepTo(RaceClockOf(*player));
        const float behind = RaceClockOf(*player) - RaceClockOf(ghost.race());
        neverAhead = neverAhead && behind >= 0;
        keptUp = keptUp && (!ghost.shown() || behind < 0.04f); // within one of its frames
    }
    EXPECT_FALSE(ghost.shown());
    EXPECT_TRUE(neverAhead);
    EXPECT_TRUE(keptUp);
    EXPECT_EQ(ghost.framesRun(), best.replay.frameCount);
    EXPECT_EQ(RaceDigest(ghost.race()), best.replay.endDigest);

    // A restart of the player's race takes the ghost back to its start.
    ghost.Restart();
    EXPECT_TRUE(ghost.shown());
    EXPECT_EQ(RaceDigest(ghost.race()), startDigest);

    // A replay of another village is no ghost.
    Replay other = best.replay;
    other.header.mapDigest ^= 1;
    EXPECT_FALSE(ghost.Load(other, map, LoadTestShapes));
    EXPECT_FALSE(ghost.shown());
}

// With the lights off the ghost glows by itself: lit by no light, it shows the scene's ambient
// (0.2) times its ambient (0.3, 0.3, 0.4) plus a glow of (0.55, 0.6, 0.75), at 0.4 opacity.
// Whatever it changes on the way is as it found it afterwards.
TEST(TimeTrialGL, TheGhostGlowsWithTheLightsOffAndPutsBackWhatItChanges) {
    REQUIRE_GL();
    const RgbImage map = GameMap();
    const Trial best = RaceATrial(map, 30);
    const auto game = std::make_unique<Game>();
    ASSERT_TRUE(game->trial.ghost.Load(best.replay, map, LoadTestShapes));
    game->options.lights = 0;
    // The van is one white triangle over the whole view.
    Model& van = game->vehicleModels[0];
    van.mesh = std::make_shared<const Mesh>(Mesh{{{-1, -1, 0}, {0, 0, 1}, {}, {1, 1, 1, 1}},
                                                 {{3, -1, 0}, {0, 0, 1}, {}, {1, 1, 1, 1}},
                                                 {{-1, 3, 0}, {0, 0, 1}, {}, {1, 1, 1, 1}}});
    van.loaded = 1;
    // The projection undoes the ghost van's placement (a turn and a move), so that the van's
    // own coordinates are the clip coordinates.
    const float* m = game->trial.ghost.race().vehicleMatrix[0].m;
    float inverse[16] = {};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            inverse[4 * c + r] = m[4 * r + c];
        inverse[12 + r] = -(m[4 * r] * m[12] + m[4 * r + 1] * m[13] + m[4 * r + 2] * m[14]);
    }
    inverse[15] = 1;
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(inverse);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLuint scene = 0;
    glGenTextures(1, &scene);
    glBindTexture(GL_TEXTURE_2D, scene);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    DrawGhost(*game);

    uint8_t pixel[4] = {};
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    const float glow[3] = {0.55f + 0.2f * 0.3f, 0.6f + 0.2f * 0.3f, 0.75f + 0.2f * 0.4f};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pixel[c], 0.4f * glow[c] * 255, 1.5) << c;
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    GLint depthFunc = 0, bound = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LESS);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), scene);
    float range[2] = {};
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_EQ(range[0], 0.0f);
    EXPECT_EQ(range[1], 1.0f);
    // GL's own material and scene ambient.
    const struct {
        GLenum what;
        float value;
    } defaults[] = {{GL_AMBIENT, 0.2f}, {GL_DIFFUSE, 0.8f}, {GL_EMISSION, 0.0f}};
    for (const auto& d : defaults) {
        for (GLenum face : {GL_FRONT, GL_BACK}) {
            float v[4] = {};
            glGetMaterialfv(face, d.what, v);
            EXPECT_FLOAT_EQ(v[0], d.value) << d.what << " " << face;
        }
    }
    float ambient[4] = {};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_FLOAT_EQ(ambient[0], 0.2f);

    glDeleteTextures(1, &scene);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

} // namespace
