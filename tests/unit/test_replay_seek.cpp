// Watching a replay: a jump back or forth lands on the race that playing from the start to
// the same frame reaches, and a replay that cannot be watched says why in one line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/random.h"
#include "formats/bmp.h"
#include "game/assets.h"
#include "replay/replay.h"
#include "replay/replay_seek.h"
#include "test_file_support.h"
#include "village/replay_village.h"
#include "village/village_map.h"

namespace {

// Records a scripted race and uses the recording in two ways. One test plays it straight through,
// noting the clock and a race digest after every frame, and holds the seeker's jumps against those
// notes. The other encodes a short recording, spoils it in several ways and checks the load result
// and message. The map path is relative, so the tests depend on the working directory.
RgbImage GameMap() {
    RgbImage map;
    EXPECT_EQ(ReadBmpFile("game-media/map.bmp", map), BmpResult::Ok);
    return map;
}

// About two minutes of racing that crosses keyframes, with a pause and uneven clock steps.
Replay RecordRace(const RgbImage& map, int frames = 3700) {
    const auto race = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    // The header below must carry this same seed and the digest of this same map, since playback
    // sets up its own race from the replay and the map.
    SeedRandom(77);
    LoadRaceShapes(*race);
    race->DrawDriverRanges();
    race->BuildTrackFromImage(&map);
    int64_t ms = 2000;
    race->Reset(static_cast<float>(static_cast<double>(ms) * 0.001));
    ReplayRecorder recorder;
    EXPECT_TRUE(recorder.Open());
    ReplayHeader header;
    header.seed = 77;
    header.mapDigest = MapDigest(map);
    recorder.Begin(header, *race);
    for (int n = 0; n < frames; ++n) {
        // (n * 11) % 5 runs through 0, 1, 2, 3, 4, so steps take 30 to 34 ms and 3700 frames last
        // about 118 seconds.
        ms += 30 + (n * 11) % 5;
        FrameInputs in;
        in.now = static_cast<float>(static_cast<double>(ms) * 0.001);
        in.steer = (n / 150) % 3 == 0 ? 0.6f : -0.2f;
        in.throttle = (n / 400) % 4 == 3 ? -0.5f : 1.0f;
        // The first press starts the pause and the second ends it, so the jump to frame 1250 lands
        // between them.
        in.pausePressed = n == 1210 || n == 1290;
        race->Step(in, *frame);
        recorder.Record(in, *race);
    }
    Replay replay;
    recorder.Finish(replay);
    return replay;
}

struct Straight {
    std::vector<float> times;     // [n]: the clock after n frames
    std::vector<uint64_t> digest; // [n]: the race after n frames
};

Straight PlayStraight(const Replay& replay, const RgbImage& map) {
    Straight out;
    const auto race = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    EXPECT_TRUE(SetUpReplayRace(replay, map, *race));
    // Entry 0 is taken before any input, so index n means n frames played and both lists are one
    // longer than the replay.
    out.times.push_back(race->frameTime);
    out.digest.push_back(RaceDigest(*race));
    ReplayFrameReader reader(replay.frames.data(), replay.frames.size(), ReplayStartTime(replay));
    FrameInputs in;
    while (reader.Next(in)) {
        race->Step(in, *frame);
        out.times.push_back(race->frameTime);
        out.digest.push_back(RaceDigest(*race));
    }
    return out;
}

TEST(ReplaySeek, JumpsLandOnTheRaceThatPlayingFromTheStartReaches) {
    const RgbImage map = GameMap();
    const Replay replay = RecordRace(map);
    const Straight straight = PlayStraight(replay, map);
    ASSERT_EQ(straight.digest.size(), replay.frameCount + 1u);
    // The straight run must itself end where the recording did, or agreeing with it would say
    // nothing about the seeker.
    ASSERT_EQ(straight.digest.back(), replay.endDigest);

    const auto race = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    ReplaySeeker seeker;
    ASSERT_TRUE(seeker.Open(replay, map, *race));
    // Forward past several keyframes, then back and forth: onto a keyframe, just past one,
    // one frame back, inside the recorded pause, to the start and before it.
    const struct {
        const char* name;
        int frame;
    } jumps[] = {
        {"forward", 3000},  {"back one frame", 2999}, {"onto a keyframe", 2000},
        {"past one", 2001}, {"in the pause", 1250},   {"forward again", 3650},
        {"back far", 150},  {"the start", 0},         {"forward to a keyframe", 1100},
    };
    for (const auto& jump : jumps) {
        SCOPED_TRACE(jump.name);
        // SeekTo takes a clock time, not a frame number. The digest is read from the race handed
        // to Open, which the seeker moves in place. One seeker makes all the jumps, so state left
        // over from an earlier jump would show in a later digest.
        seeker.SeekTo(straight.times[jump.frame], *frame);
        EXPECT_EQ(seeker.frame(), static_cast<uint32_t>(jump.frame));
        EXPECT_EQ(RaceDigest(*race), straight.digest[jump.frame]);
    }
    seeker.SeekTo(straight.times[0] - 5.0f, *frame);
    EXPECT_EQ(RaceDigest(*race), straight.digest[0]) << "before the start";
    seeker.SeekTo(straight.times[2500], *frame);
    // From frame 2500 there are 1200 steps left; only Step's result ends the loop.
    while (seeker.Step(*frame)) {
    }
    EXPECT_TRUE(seeker.atEnd());
    EXPECT_EQ(RaceDigest(*race), replay.endDigest);
    EXPECT_FALSE(seeker.Step(*frame)) << "a step past the end";
}

TEST(ReplaySeek, AReplayThatCannotBeWatchedSaysWhyInOneLine) {
    const RgbImage map = GameMap();
    const Replay replay = RecordRace(map, 200);
    const std::vector<uint8_t> good = EncodeReplay(replay);

    GameFolders folders{};
    std::snprintf(folders.media, sizeof folders.media, "game-media");
    const std::filesystem::path dir = ScratchFolder("replay-seek");
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ReplayLoad want;
        const char* says;
    };
    std::vector<Case> cases;
    cases.push_back({"good", good, ReplayLoad::Ready, ""});
    cases.push_back({"empty", {}, ReplayLoad::Unreadable, "empty"});
    cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + 300),
                     ReplayLoad::Unreadable, "cut short"});
    std::vector<uint8_t> bytes = good;
    bytes[4] = kReplayFormatVersion + 1; // the format, little-endian
    cases.push_back({"future", bytes, ReplayLoad::Unreadable, "newer game"});
    // Starting again from the good bytes keeps each case to a single change, so an earlier one
    // cannot cause the result.
    bytes = good;
    bytes[6] = static_cast<uint8_t>(kSimulationVersion + 1); // the simulation
    cases.push_back({"simulation", bytes, ReplayLoad::OtherRace, "simulation version"});
    bytes = good;
    // XOR with a nonzero mask changes the byte whatever it held, so the stored digest cannot match
    // the map's.
    bytes[9] ^= 0x5A; // the map digest
    cases.push_back({"village", bytes, ReplayLoad::OtherRace, "another village"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / (std::string(c.name) + ".trr")).string();
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        Replay read;
        RgbImage found;
        char mapPath[kPathCapacity] = "";
        std::string why;
        EXPECT_EQ(LoadReplayToRace(path.c_str(), folders, read, found, mapPath, why), c.want);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
        // Only the replay that loads has a map to check: the file found in the media folder must
        // have the recorded map's digest.
        if (c.want == ReplayLoad::Ready) {
            char shipped[kPathCapacity];
            ASSERT_TRUE(JoinPath(shipped, "game-media", "map.bmp"));
            EXPECT_STREQ(mapPath, shipped);
            EXPECT_EQ(MapDigest(found), MapDigest(map));
        }
    }
}

// Watching checks what it plays: a start that is not the recorded one is refused before it
// plays (a start word changed, another village's map), the ghost's check runs to the end, and
// a replay whose race goes another way (its drivers' skill changed, which the start digest
// cannot see) is told so at its end.
TEST(ReplaySeek, WatchingChecksTheRecordedStartAndTellsTheEnd) {
    const RgbImage map = GameMap();
    const Replay replay = RecordRace(map, 1500);
    std::string why;
    auto race = std::make_unique<Race>();
    ASSERT_TRUE(SetUpRecordedRace(replay, map, LoadRaceShapes, *race, why)) << why;
    EXPECT_TRUE(RacesAsRecorded(replay, map, LoadRaceShapes, why)) << why;

    Replay moved = replay;
    moved.start.words[kReplayStateClockWords] ^= 1; // van 0 a hair to the side
    RgbImage other = map;
    other.rgb[other.rgb.size() / 2] ^= 0xFF; // a village that differs in one pixel
    const struct {
        const char* name;
        const Replay* replay;
        const RgbImage* map;
    } refused[] = {{"a start moved", &moved, &map}, {"another village", &replay, &other}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        why.clear();
        race = std::make_unique<Race>();
        EXPECT_FALSE(SetUpRecordedRace(*c.replay, *c.map, LoadRaceShapes, *race, why));
        EXPECT_NE(why.find("start digest"), std::string::npos) << why;
        EXPECT_FALSE(RacesAsRecorded(*c.replay, *c.map, LoadRaceShapes, why));
        race = std::make_unique<Race>();
        LoadRaceShapes(*race);
        ReplaySeeker seeker;
        EXPECT_FALSE(seeker.Open(*c.replay, *c.map, *race));
    }

    const Replay harder = [&] {
        Replay r = replay;
        r.header.raceOptions = 2; // Hard drivers
        return r;
    }();
    for (const Replay* watched : {&replay, &harder}) {
        const bool same = watched == &replay;
        SCOPED_TRACE(same ? "as recorded" : "skill changed");
        EXPECT_EQ(RacesAsRecorded(*watched, map, LoadRaceShapes, why), same);
        race = std::make_unique<Race>();
        LoadRaceShapes(*race);
        ReplaySeeker seeker;
        ASSERT_TRUE(seeker.Open(*watched, map, *race));
        auto frame = std::make_unique<FrameResult>();
        EXPECT_STREQ(seeker.verdictLine(), "");
        while (seeker.Step(*frame)) {
        }
        ASSERT_TRUE(seeker.atEnd());
        EXPECT_EQ(seeker.asRecorded(), same);
        EXPECT_STREQ(seeker.verdictLine(), PlaybackVerdictLine(same));
        // A jump back leaves the end: nothing is told until it is reached again.
        seeker.SeekTo(seeker.startTime() + 1.0f, *frame);
        EXPECT_STREQ(seeker.verdictLine(), "");
    }
}

} // namespace
