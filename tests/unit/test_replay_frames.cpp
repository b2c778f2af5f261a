// The replay's frames at their edges: clock steps outside the real clock's usual ones, a raw
// clock reading cut off at the end of the frames, and a header's claim of frame bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "replay/replay.h"

namespace {

constexpr int64_t kStartMs = 5000;

float SecondsOf(int64_t ms) {
    return static_cast<float>(static_cast<double>(ms) * 0.001);
}

uint32_t Bits(float f) {
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int b = 0; b < 4; ++b) {
        bytes[at + b] = static_cast<uint8_t>(v >> (8 * b));
    }
}

// A replay of the given frames, from a race standing at kStartMs.
Replay Recorded(const std::vector<FrameInputs>& frames) {
    const auto race = std::make_unique<Race>();
    race->frameTime = SecondsOf(kStartMs);
    ReplayRecorder recorder;
    EXPECT_TRUE(recorder.Open());
    recorder.Begin(ReplayHeader{}, *race);
    for (const FrameInputs& in : frames) {
        recorder.Record(in, *race);
    }
    Replay replay;
    recorder.Finish(replay);
    return replay;
}

FrameInputs At(int64_t ms, float steer) {
    FrameInputs in;
    in.now = SecondsOf(ms);
    in.steer = steer;
    in.throttle = 1;
    return in;
}

} // namespace

// Every step comes back to the millisecond: the usual 30 to 35 ms have a short code, the rest
// are written out, and none is taken for "the same step as before".
TEST(ReplayFrames, EveryClockStepComesBack) {
    const int steps[] = {33, 29, 33, 29, 29, 30, 35, 36, 34, 1, 0, 33, 100, 28, -3, 17, 33, 33};
    std::vector<FrameInputs> frames;
    int64_t ms = kStartMs;
    for (size_t n = 0; n < std::size(steps); ++n) {
        ms += steps[n];
        frames.push_back(At(ms, n % 5 == 0 ? 0.25f : 0.0f));
    }
    const Replay replay = Recorded(frames);
    ASSERT_EQ(replay.frameCount, frames.size());
    ReplayFrameReader reader(replay.frames.data(), replay.frames.size(), ReplayStartTime(replay),
                             replay.header.formatVersion);
    for (size_t n = 0; n < frames.size(); ++n) {
        FrameInputs in;
        ASSERT_TRUE(reader.Next(in)) << "frame " << n + 1 << " does not decode";
        ASSERT_EQ(Bits(in.now), Bits(frames[n].now))
            << "frame " << n + 1 << " after a step of " << steps[n] << " ms reads " << in.now
            << " s, recorded " << frames[n].now << " s";
        EXPECT_EQ(Bits(in.steer), Bits(frames[n].steer)) << "frame " << n + 1;
    }
    FrameInputs in;
    EXPECT_FALSE(reader.Next(in));
    EXPECT_FALSE(reader.failed());
}

// The last frame's clock is no millisecond count: its four bytes end the frames. Cut one to
// four of them (and the header's count of frame bytes with them) and the frame is damaged;
// the reader never looks past the frames for the rest (ASan sees the buffer's end).
TEST(ReplayFrames, ARawClockCutShortAtTheEndIsDamaged) {
    const float raw = std::nextafter(SecondsOf(kStartMs + 66), 1e9f);
    FrameInputs last = At(kStartMs + 66, 0.5f);
    last.now = raw;
    const Replay replay = Recorded({At(kStartMs + 33, 0.5f), last});
    const std::vector<uint8_t> whole = EncodeReplay(replay);
    const size_t head = whole.size() - replay.frames.size();
    uint32_t tail = 0;
    for (int b = 0; b < 4; ++b) {
        tail |= static_cast<uint32_t>(whole[whole.size() - 4 + b]) << (8 * b);
    }
    ASSERT_EQ(tail, Bits(raw)) << "the frames do not end in the raw reading";
    Replay read;
    std::string why;
    ASSERT_EQ(DecodeReplay(whole.data(), whole.size(), read, why), ReplayReadResult::Ok) << why;

    for (size_t cut = 1; cut <= 4; ++cut) {
        SCOPED_TRACE(testing::Message() << cut << " of the reading's 4 bytes cut");
        std::vector<uint8_t> bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(cut));
        PutLe32(bytes, 28, static_cast<uint32_t>(bytes.size() - head));
        why.clear();
        EXPECT_EQ(DecodeReplay(bytes.data(), bytes.size(), read, why), ReplayReadResult::Damaged);
        EXPECT_EQ(why, "damaged: frame 2 of 2 does not decode");

        // The frames alone, in a buffer of exactly their length.
        std::vector<uint8_t> frames(bytes.begin() + static_cast<std::ptrdiff_t>(head), bytes.end());
        ReplayFrameReader reader(frames.data(), frames.size(), ReplayStartTime(replay));
        FrameInputs in;
        EXPECT_TRUE(reader.Next(in));
        EXPECT_FALSE(reader.Next(in));
        EXPECT_TRUE(reader.failed());
    }
}

// A header that claims more frame bytes than any replay holds is damaged, however short the
// file; one that claims no more than a replay may hold, but more than the file has, is cut.
TEST(ReplayFrames, AHeadersFrameBytesBeyondAnyReplayAreDamagedNotCut) {
    const std::vector<uint8_t> good = EncodeReplay(Recorded({At(kStartMs + 33, 0.5f)}));
    const uint32_t frameBytes = static_cast<uint32_t>(good.size() - EncodeReplay(Replay{}).size());
    const uint32_t largest = static_cast<uint32_t>(kReplayMaxBytes - (good.size() - frameBytes));
    const struct {
        uint32_t frameCount, frameBytes;
        ReplayReadResult result;
        std::string why;
    } cases[] = {
        {1, largest + 1, ReplayReadResult::Damaged,
         "damaged: it claims more frames than any race has"},
        {1, 0xFFFFFFFFu, ReplayReadResult::Damaged,
         "damaged: it claims more frames than any race has"},
        {kReplayMaxFrames + 1, frameBytes, ReplayReadResult::Damaged,
         "damaged: it claims more frames than any race has"},
        {1, largest, ReplayReadResult::Cut,
         "cut short: " + std::to_string(good.size()) + " of its " +
             std::to_string(kReplayMaxBytes) + " bytes"},
        {1, frameBytes + 1, ReplayReadResult::Cut,
         "cut short: " + std::to_string(good.size()) + " of its " +
             std::to_string(good.size() + 1) + " bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameCount << " frames in " << c.frameBytes
                                        << " bytes claimed, " << frameBytes << " there");
        std::vector<uint8_t> bytes = good;
        PutLe32(bytes, 24, c.frameCount);
        PutLe32(bytes, 28, c.frameBytes);
        Replay read;
        std::string why;
        EXPECT_EQ(DecodeReplay(bytes.data(), bytes.size(), read, why), c.result);
        EXPECT_EQ(why, c.why);
    }
}
