// Replays of network races: every player's controls and the vans they drive come back bit for
// bit and race to the recorded digest; files of the first format still read and race.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/random.h"
#include "formats/bmp.h"
#include "game/assets.h"
#include "replay/replay.h"
#include "village/village_map.h"

namespace {

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameInputs(const FrameInputs& a, const FrameInputs& b) {
    bool same = SameBits(a.now, b.now) && SameBits(a.steer, b.steer) &&
                SameBits(a.throttle, b.throttle) && a.playerVans == b.playerVans;
    for (int v = 1; v < kVehicleCount; ++v) {
        if (a.playerVans & (1u << v)) {
            same = same && SameBits(a.vanSteer[v], b.vanSteer[v]) &&
                   SameBits(a.vanThrottle[v], b.vanThrottle[v]);
        }
    }
    return same;
}

struct Recorded {
    Replay replay;
    std::vector<FrameInputs> frames;
};

// A network race's frames: the players' controls change at their own moments, van 3 leaves
// for the computer half way, a single player's frames between.
Recorded RecordRace(const RgbImage& map, int frames) {
    auto race = std::make_unique<Race>();
    auto result = std::make_unique<FrameResult>();
    SeedRandom(77);
    LoadRaceShapes(*race);
    race->DrawDriverRanges();
    race->BuildTrackFromImage(&map);
    race->Reset(1.0f);
    ReplayRecorder recorder;
    EXPECT_TRUE(recorder.Open(1 << 20));
    ReplayHeader header;
    header.mapDigest = MapDigest(map);
    header.seed = 77;
    recorder.Begin(header, *race);
    Recorded out;
    for (int n = 0; n < frames; ++n) {
        FrameInputs in;
        in.now = static_cast<float>(static_cast<double>(1000 + 30 * (n + 1)) * 0.001);
        in.steer = std::sin(0.01f * static_cast<float>(n / 7));
        in.throttle = 1;
        in.playerVans = n < frames / 2 ? 0x0A : (n < frames * 3 / 4 ? 0x02 : 0x00);
        in.vanSteer[1] = 0.25f * static_cast<float>((n / 11) % 5) - 0.5f;
        in.vanThrottle[1] = n % 40 < 30 ? 1.0f : -0.5f;
        in.vanSteer[3] = -0.1f * static_cast<float>((n / 13) % 7);
        in.vanThrottle[3] = 0.8f;
        race->Step(in, *result);
        recorder.Record(in, *race);
        out.frames.push_back(in);
    }
    recorder.Finish(out.replay);
    return out;
}

TEST(ReplayPlayers, EveryPlayersControlsComeBackAndRaceTheSame) {
    RgbImage map;
    ASSERT_EQ(ReadBmpFile("game-media/map.bmp", map), BmpResult::Ok);
    const Recorded recorded = RecordRace(map, 1200);
    const std::vector<uint8_t> bytes = EncodeReplay(recorded.replay);
    Replay read;
    std::string why;
    ASSERT_EQ(DecodeReplay(bytes.data(), bytes.size(), read, why), ReplayReadResult::Ok) << why;
    EXPECT_EQ(read.header.formatVersion, kReplayFormatVersion);
    ReplayFrameReader reader(read.frames.data(), read.frames.size(), 1.0f,
                             read.header.formatVersion);
    FrameInputs in;
    for (const FrameInputs& want : recorded.frames) {
        ASSERT_TRUE(reader.Next(in));
        ASSERT_TRUE(SameInputs(in, want));
    }
    EXPECT_FALSE(reader.Next(in));
    auto race = std::make_unique<Race>();
    auto frame = std::make_unique<FrameResult>();
    ReplayOutcome outcome;
    ASSERT_TRUE(RunReplay(read, map, *race, *frame, outcome));
    EXPECT_TRUE(outcome.startAgrees);
    EXPECT_TRUE(outcome.endAgrees);
    // The players' vans mattered: read as a first-format file, the frames do not decode.
    ReplayFrameReader v1(read.frames.data(), read.frames.size(), 1.0f, 1);
    EXPECT_FALSE(v1.Next(in));
    EXPECT_TRUE(v1.failed());
}

TEST(ReplayPlayers, FirstFormatFilesStillRead) {
    RgbImage map;
    ASSERT_EQ(ReadBmpFile("game-media/map.bmp", map), BmpResult::Ok);
    auto race = std::make_unique<Race>();
    auto result = std::make_unique<FrameResult>();
    SeedRandom(5);
    LoadRaceShapes(*race);
    race->DrawDriverRanges();
    race->BuildTrackFromImage(&map);
    race->Reset(2.0f);
    ReplayRecorder recorder;
    ASSERT_TRUE(recorder.Open(1 << 16));
    ReplayHeader header;
    header.mapDigest = MapDigest(map);
    header.seed = 5;
    recorder.Begin(header, *race);
    for (int n = 0; n < 300; ++n) {
        FrameInputs in;
        in.now = static_cast<float>(static_cast<double>(2000 + 31 * (n + 1)) * 0.001);
        in.steer = n < 150 ? 0.3f : -0.2f;
        in.throttle = 1;
        race->Step(in, *result);
        recorder.Record(in, *race);
    }
    Replay replay;
    recorder.Finish(replay);
    // A single player's frames are coded as the first format coded them: only the header's
    // version tells the two apart.
    replay.header.formatVersion = 1;
    const std::vector<uint8_t> bytes = EncodeReplay(replay);
    Replay read;
    std::string why;
    ASSERT_EQ(DecodeReplay(bytes.data(), bytes.size(), read, why), ReplayReadResult::Ok) << why;
    EXPECT_EQ(read.header.formatVersion, 1);
    auto again = std::make_unique<Race>();
    ReplayOutcome outcome;
    ASSERT_TRUE(RunReplay(read, map, *again, *result, outcome));
    EXPECT_TRUE(outcome.endAgrees);
    EXPECT_EQ(outcome.frames, 300u);

    // A players' byte in a first-format file is damage there.
    std::vector<uint8_t> damaged = bytes;
    const size_t framesAt = bytes.size() - read.frames.size();
    damaged[framesAt] |= 0x40;
    EXPECT_EQ(DecodeReplay(damaged.data(), damaged.size(), read, why), ReplayReadResult::Damaged);
}

// A frame's other players, coded by hand: their vans and controls read back only when they
// are a race's, never a van 0 of theirs, a change to a van nobody drives, or controls that
// are not numbers.
TEST(ReplayPlayers, AFramesOtherPlayersReadOnlyWhenARaceCouldHaveThem) {
    auto varint = [](std::vector<uint8_t>& out, uint32_t v) {
        for (; v >= 0x80; v >>= 7) {
            out.push_back(static_cast<uint8_t>(v | 0x80));
        }
        out.push_back(static_cast<uint8_t>(v));
    };
    auto bits = [](float f) {
        uint32_t w;
        std::memcpy(&w, &f, sizeof w);
        return w;
    };
    struct Case {
        const char* what;
        uint8_t players; // low bits the vans driven, high bits the vans whose controls follow
        uint32_t steer, throttle;
        bool reads;
    };
    const Case cases[] = {
        {"van 1 driven, its controls", 0x22, bits(0.5f), bits(-1.0f), true},
        {"a steering that is no number", 0x22, 0x7FC00000u, bits(1.0f), false},
        {"an endless throttle", 0x22, bits(0.5f), 0x7F800000u, false},
        {"van 0 among the others", 0x23, bits(0.5f), bits(1.0f), false},
        {"controls of a van nobody drives", 0x20, bits(0.5f), bits(1.0f), false},
    };
    for (const Case& c : cases) {
        // One frame 30 ms on whose only change is the other players'.
        std::vector<uint8_t> frames = {0x41, c.players};
        varint(frames, c.steer);
        varint(frames, c.throttle);
        ReplayFrameReader reader(frames.data(), frames.size(), 1.0f, kReplayFormatVersion);
        FrameInputs in;
        EXPECT_EQ(reader.Next(in), c.reads) << c.what;
        EXPECT_EQ(reader.failed(), !c.reads) << c.what;
        if (c.reads) {
            EXPECT_EQ(in.playerVans, 0x02);
            EXPECT_EQ(in.vanSteer[1], 0.5f);
            EXPECT_EQ(in.vanThrottle[1], -1.0f);
            EXPECT_TRUE(reader.atEnd());
        }
    }
}

} // namespace
