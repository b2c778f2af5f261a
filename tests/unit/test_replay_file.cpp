// Replay files: a recorded race runs again to the same digests, a race that began after a
// restart included; the frames come back bit for bit; damaged files are refused with one line;
// the replays folder keeps the newest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/random.h"
#include "formats/bmp.h"
#include "game/assets.h"
#include "replay/records.h"
#include "replay/replay.h"
#include "test_file_support.h"
#include "village/village_map.h"

namespace {

constexpr uint32_t kSeed = 4242;

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameInputs(const FrameInputs& a, const FrameInputs& b) {
    return SameBits(a.now, b.now) && SameBits(a.steer, b.steer) &&
           SameBits(a.throttle, b.throttle) && a.pausePressed == b.pausePressed &&
           a.restartHeld == b.restartHeld;
}

RgbImage GameMap() {
    RgbImage map;
    EXPECT_EQ(ReadBmpFile("game-media/map.bmp", map), BmpResult::Ok);
    return map;
}

// The game's setup, as RunReplay repeats it.
void SetUpRace(Race& race, const RgbImage& map, float startNow) {
    SeedRandom(kSeed);
    LoadRaceShapes(race);
    race.DrawDriverRanges();
    race.BuildTrackFromImage(&map);
    race.Reset(startNow);
}

// A player as the devices make one: the keys' ramped steering, the mouse's pixel steps, a
// pause and a resume, the real clock's uneven steps and a reading that is no millisecond count.
FrameInputs PlayerFrame(int n, float now) {
    FrameInputs in;
    in.now = now;
    const int phase = (n / 200) % 4;
    if (phase == 0) {
        in.steer = std::fmin(1.0f, 0.12f * static_cast<float>(n % 200));
        in.throttle = 1;
    } else if (phase == 1) {
        in.steer = 2.0f * static_cast<float>((n * 7) % 640) / 640.0f - 1.0f;
        in.throttle = -(2.0f * static_cast<float>((n * 3) % 480) / 480.0f - 1.0f);
    } else {
        in.steer = phase == 2 ? -1.0f : 0.0f;
        in.throttle = 0.75f;
    }
    in.pausePressed = n == 700 || n == 760;
    return in;
}

struct Recorded {
    std::vector<Replay> replays;
    std::vector<std::vector<FrameInputs>> inputs; // as given to Step, per replay
    std::vector<uint64_t> liveEnd;                // the live race's digest at each replay's end
};

// Races like the game records: R is held at frame 900 (a restart that ends the first
// replay), then the second race runs to its finish and the restart after the result line.
Recorded RecordTwoRaces(const RgbImage& map, DriverSkill skill = DriverSkill::Normal) {
    Recorded out;
    const auto race = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    int64_t ms = 5003;
    SetUpRace(*race, map, static_cast<float>(static_cast<double>(ms) * 0.001));
    race->driverSkill = skill;
    ReplayRecorder recorder;
    EXPECT_TRUE(recorder.Open());
    ReplayHeader header;
    header.seed = kSeed;
    header.mapDigest = MapDigest(map);
    recorder.Begin(header, *race);
    std::vector<FrameInputs> inputs, finishedInputs;
    uint64_t lastDigest = RaceDigest(*race), finishedEnd = 0;
    for (int n = 0; n < 20000 && out.replays.size() < 2; ++n) {
        ms += 30 + (n * 13) % 7;
        FrameInputs in = PlayerFrame(n, static_cast<float>(static_cast<double>(ms) * 0.001));
        if (n == 450) {
            in.now = std::nextafter(in.now, 1e9f); // no count of milliseconds
        }
        in.restartHeld = n >= 900 && n < 905;
        race->Step(in, *frame);
        bool restarted = false;
        for (int e = 0; e < frame->eventCount; ++e) {
            restarted = restarted || frame->events[e].kind == RaceEventKind::Restarted;
        }
        if (restarted) {
            recorder.BeginNext(header, *race);
            finishedInputs.swap(inputs);
            inputs.clear();
            finishedEnd = lastDigest;
        } else {
            recorder.Record(in, *race);
            inputs.push_back(in);
        }
        lastDigest = RaceDigest(*race);
        // After the frame, as the game writes a replay that ended in it.
        Replay replay;
        if (recorder.TakeFinished(replay)) {
            out.replays.push_back(replay);
            out.inputs.push_back(finishedInputs);
            out.liveEnd.push_back(finishedEnd);
        }
    }
    return out;
}

TEST(ReplayFile, RacesAgainToTheSameDigestsAndInputsAfterARoundTrip) {
    const RgbImage map = GameMap();
    const Recorded recorded = RecordTwoRaces(map);
    ASSERT_EQ(recorded.replays.size(), 2u);
    for (size_t r = 0; r < recorded.replays.size(); ++r) {
        SCOPED_TRACE(r);
        const std::vector<uint8_t> bytes = EncodeReplay(recorded.replays[r]);
        Replay read;
        std::string why;
        ASSERT_EQ(DecodeReplay(bytes.data(), bytes.size(), read, why), ReplayReadResult::Ok) << why;
        ASSERT_EQ(read.frameCount, recorded.inputs[r].size());

        float startNow;
        std::memcpy(&startNow, &read.start.words[1], 4);
        ReplayFrameReader reader(read.frames.data(), read.frames.size(), startNow);
        FrameInputs in;
        size_t n = 0;
        while (reader.Next(in)) {
            ASSERT_LT(n, recorded.inputs[r].size());
            ASSERT_TRUE(SameInputs(in, recorded.inputs[r][n])) << "frame " << n;
            ++n;
        }
        EXPECT_EQ(n, recorded.inputs[r].size());

        const auto race = std::make_unique<Race>();
        const auto frame = std::make_unique<FrameResult>();
        ReplayOutcome outcome;
        ASSERT_TRUE(RunReplay(read, map, *race, *frame, outcome));
        EXPECT_TRUE(outcome.startAgrees);
        EXPECT_TRUE(outcome.endAgrees);
        EXPECT_EQ(outcome.digest, recorded.liveEnd[r]);
        EXPECT_EQ(outcome.frames, read.frameCount);
    }
    // The second race ran to its finish: its replay ends on the result.
    const auto race = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    ReplayOutcome second;
    ASSERT_TRUE(RunReplay(recorded.replays[1], map, *race, *frame, second));
    EXPECT_GE(second.winner, 0);
    EXPECT_GT(second.finishTime, 0.0f);
}

TEST(ReplayFile, ADifferentInputOrSeedReachesAnotherDigest) {
    const RgbImage map = GameMap();
    Recorded recorded = RecordTwoRaces(map);
    ASSERT_FALSE(recorded.replays.empty());
    Replay seed = recorded.replays[0];
    seed.header.seed += 1;
    Replay start = recorded.replays[0];
    start.start.words[kReplayStateClockWords] ^= 1; // the blue van a hair to the side
    for (const Replay* changed : {&seed, &start}) {
        const auto race = std::make_unique<Race>();
        const auto frame = std::make_unique<FrameResult>();
        ReplayOutcome outcome;
        ASSERT_TRUE(RunReplay(*changed, map, *race, *frame, outcome));
        EXPECT_FALSE(outcome.startAgrees && outcome.endAgrees);
    }
}

// The computer drivers' skill decides the race: a replay names it and races with it.
TEST(ReplayFile, TheDriversSkillTravelsWithTheReplay) {
    const RgbImage map = GameMap();
    const Recorded recorded = RecordTwoRaces(map, DriverSkill::Hard);
    ASSERT_FALSE(recorded.replays.empty());
    const std::vector<uint8_t> bytes = EncodeReplay(recorded.replays[0]);
    Replay read;
    std::string why;
    ASSERT_EQ(DecodeReplay(bytes.data(), bytes.size(), read, why), ReplayReadResult::Ok) << why;
    EXPECT_EQ(read.header.raceOptions, 2u);
    const auto race = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    ReplayOutcome outcome;
    ASSERT_TRUE(RunReplay(read, map, *race, *frame, outcome));
    EXPECT_TRUE(outcome.endAgrees);
    EXPECT_EQ(outcome.digest, recorded.liveEnd[0]);
    // Raced by Normal drivers instead, the same inputs end elsewhere.
    read.header.raceOptions = 0;
    ASSERT_TRUE(RunReplay(read, map, *race, *frame, outcome));
    EXPECT_FALSE(outcome.endAgrees);
}

// A player's devices at the real clock's 30 to 33 ms steps: the keys (the wheel ramping to a
// new lock every 0.3 to 2 s) or a mouse that moves in every frame, the worst a player gives.
struct DevicePlayer {
    bool mouse;
    int64_t ms = 0, holdUntil = 0;
    int x = 320, y = 100;
    float steer = 0, target = 0, throttle = 1;
    uint32_t state = 99;

    FrameInputs Next() {
        state = state * 1664525u + 1013904223u;
        const int32_t step = 30 + static_cast<int32_t>(state >> 30);
        ms += step;
        FrameInputs in;
        in.now = static_cast<float>(static_cast<double>(ms) * 0.001);
        if (mouse) {
            x += static_cast<int>((state >> 20) % 7) - 3;
            y += static_cast<int>((state >> 12) % 3) - 1;
            steer = 2.0f * static_cast<float>(x) / 640.0f - 1.0f;
            throttle = -(2.0f * static_cast<float>(y) / 480.0f - 1.0f);
        } else {
            if (ms >= holdUntil) {
                target = static_cast<float>(static_cast<int>((state >> 8) % 3) - 1);
                throttle = (state >> 12) % 4 == 0 ? -1.0f : 1.0f;
                holdUntil = ms + 300 + static_cast<int64_t>((state >> 16) % 1700);
            }
            const float most = 4.0f * static_cast<float>(step) * 0.001f;
            steer += std::fmax(-most, std::fmin(most, target - steer));
        }
        in.steer = steer;
        in.throttle = throttle;
        return in;
    }
};

// A minute of racing on the keys must fit in 8 KB, a minute of the mouse in 16.
TEST(ReplayFile, AMinuteOfRacingFitsItsSize) {
    for (const bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "mouse" : "keys");
        auto race = std::make_unique<Race>();
        ReplayRecorder recorder;
        ASSERT_TRUE(recorder.Open());
        recorder.Begin(ReplayHeader{}, *race);
        DevicePlayer player{mouse};
        while (player.ms < 60000) {
            recorder.Record(player.Next(), *race);
        }
        Replay replay;
        recorder.Finish(replay);
        const size_t bytes = EncodeReplay(replay).size();
        EXPECT_LT(bytes, mouse ? 16384u : 8192u) << replay.frameCount << " frames";
        std::printf("  a minute on the %s: %zu bytes\n", mouse ? "mouse" : "keys", bytes);
    }
}

// The game's recorder holds a slow three-lap race twice over on the busiest mouse: ten
// minutes, every frame.
TEST(ReplayFile, TheGamesRecorderHoldsTenMinutesOfTheBusiestMouse) {
    auto race = std::make_unique<Race>();
    ReplayRecorder recorder;
    ASSERT_TRUE(recorder.Open());
    recorder.Begin(ReplayHeader{}, *race);
    DevicePlayer player{true};
    uint32_t frames = 0;
    while (player.ms < 10 * 60000) {
        recorder.Record(player.Next(), *race);
        ++frames;
    }
    EXPECT_FALSE(recorder.full());
    EXPECT_EQ(recorder.frames(), frames);
}

TEST(ReplayFile, AFullRecorderKeepsTheRaceSoFar) {
    const RgbImage map = GameMap();
    const auto race = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    SetUpRace(*race, map, 1.0f);
    ReplayRecorder recorder;
    ASSERT_TRUE(recorder.Open(600));
    ReplayHeader header;
    header.seed = kSeed;
    recorder.Begin(header, *race);
    uint64_t digestAtFull = 0;
    for (int n = 0; n < 2000; ++n) {
        FrameInputs in = PlayerFrame(n, 1.0f + 0.033f * static_cast<float>(n + 1));
        race->Step(in, *frame);
        recorder.Record(in, *race);
        if (!recorder.full()) {
            digestAtFull = RaceDigest(*race);
        }
    }
    ASSERT_TRUE(recorder.full());
    Replay replay;
    recorder.Finish(replay);
    EXPECT_LE(replay.frames.size(), 600u);
    EXPECT_TRUE(replay.cut);
    const std::vector<uint8_t> bytes = EncodeReplay(replay);
    Replay read;
    std::string why;
    ASSERT_EQ(DecodeReplay(bytes.data(), bytes.size(), read, why), ReplayReadResult::Ok) << why;
    // The file says it stops short of its race, and its race options are the race's own.
    EXPECT_TRUE(read.cut);
    EXPECT_EQ(read.header.raceOptions, replay.header.raceOptions);
    const auto again = std::make_unique<Race>();
    ReplayOutcome outcome;
    ASSERT_TRUE(RunReplay(read, map, *again, *frame, outcome));
    EXPECT_TRUE(outcome.endAgrees);
    EXPECT_TRUE(outcome.cut);
    EXPECT_EQ(outcome.digest, digestAtFull);
}

// Four players pulling their mice about for twenty minutes fill the first buffer many times
// over: made room for between frames, the recorder keeps every frame, grows only there, never
// in a frame, and the file is not marked cut.
TEST(ReplayFile, ARecorderMadeRoomForBetweenFramesKeepsARaceOfAnyLength) {
    auto race = std::make_unique<Race>();
    ReplayRecorder recorder;
    ASSERT_TRUE(recorder.Open());
    recorder.Begin(ReplayHeader{}, *race);
    DevicePlayer players[kVehicleCount] = {{true}, {true}, {true}, {true}};
    for (int v = 1; v < kVehicleCount; ++v) {
        players[v].state = 1000u + static_cast<uint32_t>(v);
    }
    std::vector<FrameInputs> given;
    given.reserve(20 * 60000 / 30);
    size_t grown = 0;
    while (players[0].ms < 20 * 60000) {
        FrameInputs in = players[0].Next();
        in.playerVans = 0x0E;
        for (int v = 1; v < kVehicleCount; ++v) {
            const FrameInputs other = players[v].Next();
            in.vanSteer[v] = other.steer;
            in.vanThrottle[v] = other.throttle;
        }
        const size_t before = recorder.capacity();
        recorder.Record(in, *race);
        ASSERT_EQ(recorder.capacity(), before) << "grew inside frame " << given.size();
        given.push_back(in);
        ASSERT_TRUE(recorder.MakeRoom());
        grown += recorder.capacity() != before ? 1 : 0;
    }
    EXPECT_FALSE(recorder.full());
    EXPECT_GT(grown, 0u);
    Replay replay;
    recorder.Finish(replay);
    EXPECT_FALSE(replay.cut);
    EXPECT_EQ(replay.frameCount, given.size());
    EXPECT_GT(replay.frames.size(), 4 * kReplayRecorderBytes);
    const std::vector<uint8_t> bytes = EncodeReplay(replay);
    Replay read;
    std::string why;
    ASSERT_EQ(DecodeReplay(bytes.data(), bytes.size(), read, why), ReplayReadResult::Ok) << why;
    EXPECT_FALSE(read.cut);
    ReplayFrameReader reader(read.frames.data(), read.frames.size(), 0);
    FrameInputs in;
    size_t n = 0;
    while (reader.Next(in)) {
        ASSERT_LT(n, given.size());
        ASSERT_TRUE(SameInputs(in, given[n]) && SameBits(in.vanSteer[3], given[n].vanSteer[3]) &&
                    SameBits(in.vanThrottle[2], given[n].vanThrottle[2]))
            << "frame " << n;
        ++n;
    }
    EXPECT_EQ(n, given.size());
    std::printf("  twenty minutes, four mice: %u frames, %zu bytes\n", read.frameCount,
                bytes.size());
}

// A replay ended inside a frame waits in the buffer while the next one records (a network
// frame steps up to eight times); taken out, it is the replay a recorder of its own made, and
// the next one goes on as though it had had the buffer alone. A next one that meets the
// buffer's end while one waits keeps its first part, with no gap after the take.
TEST(ReplayFile, AReplayEndedInAFrameWaitsWhileTheNextOneRecords) {
    const RgbImage map = GameMap();
    const auto race = std::make_unique<Race>();
    const auto frame = std::make_unique<FrameResult>();
    SetUpRace(*race, map, 1.0f);
    ReplayHeader header;
    header.seed = kSeed;
    ReplayRecorder shared, first, next, cut;
    ASSERT_TRUE(shared.Open());
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(next.Open());
    ASSERT_TRUE(cut.Open(2000));
    shared.Begin(header, *race);
    first.Begin(header, *race);
    cut.Begin(header, *race);
    uint64_t cutEnd = 0;
    Replay taken, cutFirst;
    for (int n = 0; n < 700; ++n) {
        if (n == 250) {
            EXPECT_FALSE(shared.TakeFinished(taken)); // none waits yet
            shared.BeginNext(header, *race);
            cut.BeginNext(header, *race);
            next.Begin(header, *race);
            EXPECT_TRUE(shared.finishedWaiting());
        }
        if (n == 500) {
            ASSERT_TRUE(shared.TakeFinished(taken));
            EXPECT_FALSE(shared.finishedWaiting());
            ASSERT_TRUE(cut.full()) << "the next one never met the end while one waited";
            ASSERT_TRUE(cut.TakeFinished(cutFirst));
        }
        FrameInputs in = PlayerFrame(n, 1.0f + 0.033f * static_cast<float>(n + 1));
        race->Step(in, *frame);
        (n < 250 ? first : next).Record(in, *race);
        shared.Record(in, *race);
        cut.Record(in, *race);
        if (n >= 250 && !cut.full()) {
            cutEnd = RaceDigest(*race);
        }
    }
    Replay own, sharedNext, ownNext, cutNext;
    first.Finish(own);
    shared.Finish(sharedNext);
    next.Finish(ownNext);
    cut.Finish(cutNext);
    for (const Replay* r : {&taken, &cutFirst}) {
        EXPECT_EQ(EncodeReplay(*r), EncodeReplay(own));
    }
    EXPECT_EQ(EncodeReplay(sharedNext), EncodeReplay(ownNext));
    EXPECT_GT(cutNext.frameCount, 0u);
    EXPECT_LT(cutNext.frameCount, ownNext.frameCount);
    const auto again = std::make_unique<Race>();
    ReplayOutcome outcome;
    ASSERT_TRUE(RunReplay(cutNext, map, *again, *frame, outcome));
    EXPECT_TRUE(outcome.startAgrees);
    EXPECT_TRUE(outcome.endAgrees);
    EXPECT_EQ(outcome.digest, cutEnd);
}

std::vector<uint8_t> SmallReplayBytes() {
    auto race = std::make_unique<Race>();
    ReplayRecorder recorder;
    EXPECT_TRUE(recorder.Open());
    recorder.Begin(ReplayHeader{}, *race);
    for (int n = 1; n <= 300; ++n) {
        recorder.Record(PlayerFrame(n, 0.033f * static_cast<float>(n)), *race);
    }
    Replay replay;
    recorder.Finish(replay);
    return EncodeReplay(replay);
}

TEST(ReplayFile, DamagedFilesAreRefusedWithOneLine) {
    const std::vector<uint8_t> good = SmallReplayBytes();
    Replay read;
    std::string why;
    ASSERT_EQ(DecodeReplay(good.data(), good.size(), read, why), ReplayReadResult::Ok) << why;

    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    std::vector<uint8_t> random(good.size());
    uint32_t s = 7;
    for (uint8_t& b : random) {
        s = s * 1103515245u + 12345u;
        b = static_cast<uint8_t>(s >> 16);
    }
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    float nan = std::nanf("");
    std::vector<uint8_t> notFinite = good;
    std::memcpy(&notFinite[48 + 4 * kReplayStateClockWords], &nan, 4);
    std::vector<uint8_t> moreFrames = good;
    moreFrames[24] += 1;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        ReplayReadResult expected;
    };
    const Case cases[] = {
        {"empty", {}, ReplayReadResult::Empty},
        {"random", random, ReplayReadResult::NotAReplay},
        {"a future format", with(4, kReplayFormatVersion + 1), ReplayReadResult::FutureFormat},
        {"format 0", with(4, 0), ReplayReadResult::Damaged},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 100),
         ReplayReadResult::Cut},
        {"cut in the frames", std::vector<uint8_t>(good.begin(), good.end() - 3),
         ReplayReadResult::Cut},
        {"bytes after the frames", trailing, ReplayReadResult::Damaged},
        {"a start that is not finite", notFinite, ReplayReadResult::Damaged},
        {"more frames than coded", moreFrames, ReplayReadResult::Damaged},
        {"race options this game lacks", with(20, 3), ReplayReadResult::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        why.clear();
        EXPECT_EQ(DecodeReplay(c.bytes.data(), c.bytes.size(), read, why), c.expected);
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(why.find('\n'), std::string::npos);
    }
    // Whatever prefix of a replay is left, it is refused.
    for (size_t n = 0; n < good.size(); ++n) {
        ASSERT_NE(DecodeReplay(good.data(), n, read, why), ReplayReadResult::Ok) << n;
    }
}

TEST(ReplayFile, TheFolderKeepsTheNewestTwentyAndNoTemporaryFile) {
    const std::filesystem::path folder = ScratchFolder("replays") / "replays";
    const std::u8string text = folder.u8string();
    const std::string path(reinterpret_cast<const char*>(text.data()), text.size());
    Replay replay;
    std::string last, why;
    for (int i = 0; i < kReplaysKept + 3; ++i) {
        last = SaveReplayInFolder(path.c_str(), replay, why);
        ASSERT_FALSE(last.empty()) << why;
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(reinterpret_cast<const char*>(name.data()), name.size());
    }
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), static_cast<size_t>(kReplaysKept));
    EXPECT_EQ(names.front(), "replay-000004.trr");
    EXPECT_EQ(names.back(), "replay-000023.trr");
    Replay read;
    EXPECT_EQ(ReadReplayFile(last.c_str(), read, why), ReplayReadResult::Ok) << why;
}

// The game's two writers put down exactly the encoded bytes, frames and all.
TEST(ReplayFile, TheWritersPutDownTheEncodedBytes) {
    const std::filesystem::path folder = ScratchFolder("replay-writers");
    const std::u8string text = folder.u8string();
    const std::string path(reinterpret_cast<const char*>(text.data()), text.size());
    const std::vector<uint8_t> bytes = SmallReplayBytes();
    Replay replay;
    std::string why;
    ASSERT_EQ(DecodeReplay(bytes.data(), bytes.size(), replay, why), ReplayReadResult::Ok) << why;
    ASSERT_GT(replay.frames.size(), 0u);
    const std::string numbered = SaveReplayInFolder(path.c_str(), replay, why);
    ASSERT_FALSE(numbered.empty()) << why;
    ASSERT_TRUE(SaveReplayAs(path.c_str(), "best.trr", replay, why)) << why;
    for (const std::string& file : {numbered, path + "/best.trr"}) {
        std::vector<uint8_t> written;
        ASSERT_EQ(ReadWholeFile(file.c_str(), kReplayMaxBytes, written), FileReadResult::Ok)
            << file;
        EXPECT_EQ(written, bytes) << file;
    }
}

} // namespace
