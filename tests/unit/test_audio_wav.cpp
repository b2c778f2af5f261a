// The WAV reader: result codes, chunk walking, what ends up in the table.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/media.h"
#include "test_audio_support.h"

using namespace audio_test;

namespace {

// Builds WAV files in memory, feeds them to the loader and checks both the returned number and the
// state left in the global soundMixer. A test describes a file as a WavLayout, BuildWav turns it
// into bytes, and SoundLoadWavBytes answers with the new entry's number or a negative code.
// Numbers count up from 0 as sounds are added, so a test that expects 0 again has to call
// SoundUnloadAll first. Only the last test goes through a real file on disk, using SoundLoadWav.
class WavTest : public AudioTest {};

TEST_F(WavTest, ResultCodes) {
    struct Case {
        const char* name;
        WavLayout layout;
        int32_t expected;
    };
    const std::vector<int16_t> four = {1, 2, 3, 4};
    std::vector<Case> cases;
    // Each case starts from a fresh layout holding the four samples, so one case's change can't
    // leak into the next.
    auto add = [&](const char* name, auto change, int32_t expected) {
        WavLayout layout;
        layout.samples = four;
        change(layout);
        cases.push_back({name, layout, expected});
    };
    add(
        "plain", [](WavLayout&) {}, 0);
    // All three tags differ from the standard ones only in their fourth byte. The "no RIFF", "no
    // WAVE" and "no fmt" cases below differ within the first three and are refused.
    add(
        "only three tag bytes count",
        [](WavLayout& s) {
            s.riff = "RIFX";
            s.wave = "WAVf";
            s.fmt = "fmt_";
        },
        0);
    add(
        "no RIFF", [](WavLayout& s) { s.riff = "RJFF"; }, -1);
    add(
        "no WAVE", [](WavLayout& s) { s.wave = "WAXE"; }, -2);
    add(
        "no fmt", [](WavLayout& s) { s.fmt = "fnt "; }, -3);
    add(
        "float samples", [](WavLayout& s) { s.formatTag = 3; }, -4);
    add(
        "tag 0x0101: only its low byte counts", [](WavLayout& s) { s.formatTag = 0x0101; }, 0);
    add(
        "8-bit", [](WavLayout& s) { s.bits = 8; }, -5);
    add(
        "18-byte fmt", [](WavLayout& s) { s.formatSize = 18; }, 0);
    add(
        "stereo", [](WavLayout& s) { s.channels = 2; }, 0);
    add(
        "LIST before data",
        [](WavLayout& s) { s.chunksBeforeData = Chunk("LIST", std::vector<uint8_t>(10, 'x'), 10); },
        0);
    // Rounding the size 3 up to 4 would step over the first letter of the data id, and the samples
    // would never be found.
    add(
        "odd chunk: no pad byte skipped",
        [](WavLayout& s) {
            s.chunksBeforeData = Chunk("junk", {1, 2, 3}, 3);
        },
        0);
    // Applying -100 as an offset would move the reader back over bytes it has already read;
    // instead the next chunk is expected right after this one's header.
    add(
        "negative chunk size skips nothing",
        [](WavLayout& s) { s.chunksBeforeData = Chunk("junk", {}, -100); }, 0);
    // Unlike the header tags, a wrong fourth byte matters here: "datb" is passed over as some
    // other chunk, and the walk then runs out of file.
    add(
        "data id needs all four bytes", [](WavLayout& s) { s.dataId = "datb"; },
        kSoundFileEndsEarly);
    add(
        "chunk runs past the end",
        [](WavLayout& s) { s.chunksBeforeData = Chunk("LIST", {}, 1 << 30); }, kSoundFileEndsEarly);
    // The size is so near the 32-bit signed limit that adding 16 to it would already overflow, so
    // the bounds check has to survive that.
    add(
        "fmt size past the end",
        [](WavLayout& s) {
            s.formatSize = 0x7FFFFFF0;
            s.formatExtraBytes = 0;
        },
        kSoundFileEndsEarly);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the second good case would return 1 instead of 0 and the count below would
        // be off.
        SoundUnloadAll();
        std::vector<uint8_t> bytes = BuildWav(c.layout);
        EXPECT_EQ(SoundLoadWavBytes(bytes.data(), bytes.size()), c.expected);
        EXPECT_EQ(soundMixer.soundCount.load(), c.expected >= 0 ? 1 : 0);
        if (c.expected >= 0) {
            // A stereo file too: its samples play one after another as one mono stream.
            const SoundVoice& v = soundMixer.voices[0];
            // Must stop the test on a mismatch, because the next line reads four samples through
            // the raw pointer.
            ASSERT_EQ(v.sampleCount, 4);
            EXPECT_EQ(std::vector<int16_t>(v.samples, v.samples + 4), four);
        }
    }
}

// Loads every prefix that stops short of the sample data. The longer fmt chunk and the LIST chunk
// make some cuts fall inside bytes that are merely skipped.
TEST_F(WavTest, EveryTruncationFailsWithoutTouchingTheTable) {
    WavLayout layout;
    layout.formatSize = 18;
    layout.chunksBeforeData = Chunk("LIST", {1, 2, 3, 4}, 4);
    layout.samples = {7, 8};
    const std::vector<uint8_t> whole = BuildWav(layout);
    // The two samples take the last 4 bytes. Longer prefixes are left out because a file cut
    // within its samples still loads with what is there.
    const size_t headerEnd = whole.size() - 4; // up to and including the data size
    for (size_t size = 0; size < headerEnd; ++size) {
        SCOPED_TRACE(size);
        int32_t result = SoundLoadWavBytes(whole.data(), size);
        EXPECT_LT(result, 0);
        EXPECT_EQ(soundMixer.soundCount.load(), 0);
    }
    // Tags cut short are "ended early", not wrong.
    EXPECT_EQ(SoundLoadWavBytes(whole.data(), 3), kSoundFileEndsEarly);
    EXPECT_EQ(SoundLoadWavBytes(nullptr, 0), kSoundFileEndsEarly);
}

TEST_F(WavTest, DataChunkLongerThanTheFileKeepsOnlyWhatIsThere) {
    struct Case {
        int64_t declared;
        size_t present; // samples in the file
        int32_t expectedCount;
    };
    // The expected count is the smaller of the declared and present bytes, halved and rounded
    // down: 7 declared against 10 present gives 7 / 2 = 3.
    const Case cases[] = {
        {2000, 5, 5},                  // claims 1000 samples, holds 5
        {0x7FFFFFFF, 3, 3}, {7, 5, 3}, // odd size: the half sample is dropped
        {-8, 5, 0},                    // a negative size holds nothing
        {4, 5, 2},                     // shorter than the file: only what it says
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        SoundUnloadAll();
        WavLayout layout;
        for (size_t i = 0; i < c.present; ++i) {
            layout.samples.push_back(static_cast<int16_t>(100 + i));
        }
        // A declared -8 is stored as 0xFFFFFFF8, which the reader has to take as signed rather
        // than as a huge length.
        layout.declaredDataBytes = static_cast<uint32_t>(c.declared);
        std::vector<uint8_t> bytes = BuildWav(layout);
        ASSERT_EQ(SoundLoadWavBytes(bytes.data(), bytes.size()), 0);
        const SoundVoice& v = soundMixer.voices[0];
        // Holds for the empty sound too: a loaded entry has a block even with no samples, whereas
        // an unloaded one has a null pointer.
        ASSERT_NE(v.samples, nullptr);
        EXPECT_EQ(v.sampleCount, c.expectedCount);
        for (int i = 0; i < v.sampleCount; ++i) {
            EXPECT_EQ(v.samples[i], 100 + i);
        }
    }
}

TEST_F(WavTest, SeventeenthSoundFailsAndLeavesTheTableAlone) {
    for (int i = 0; i < kSoundTableSize; ++i) {
        // The first sample equals the entry's number, so entry 15 can be recognised below and no
        // two sounds have the same samples to share.
        ASSERT_EQ(LoadSamples({static_cast<int16_t>(i), 0, 0}), i);
    }
    int16_t* last = soundMixer.voices[15].samples;
    EXPECT_EQ(LoadSamples({1, 2, 3}), kSoundNoRoom);
    EXPECT_EQ(soundMixer.soundCount.load(), kSoundTableSize);
    EXPECT_EQ(soundMixer.voices[15].samples, last);
    EXPECT_EQ(soundMixer.voices[15].samples[0], 15);
    // A broken file is still told apart from a full table.
    const uint8_t notRiff[] = "RIFX";
    // "RIFX" passes the three-byte tag check and then the file ends, so the reader reports that
    // before it reports the lack of room.
    EXPECT_EQ(SoundLoadWavBytes(notRiff, 4), kSoundFileEndsEarly);
}

TEST_F(WavTest, NumbersFollowTheLoadsAndEntriesStartStopped) {
    EXPECT_EQ(LoadSamples({1}), 0);
    const uint8_t junk[] = "junkjunkjunk";
    // A failed load uses up no number: the next good one gets 1, not 2.
    EXPECT_EQ(SoundLoadWavBytes(junk, sizeof junk), -1);
    EXPECT_EQ(LoadSamples({2, 3}), 1);
    EXPECT_EQ(soundMixer.voices[1].sampleCount, 2);
    EXPECT_FALSE(SoundIsPlaying(0));
    EXPECT_FALSE(SoundIsPlaying(1));
}

TEST_F(WavTest, TheSameSamplesAreHeldOnceAndFreedOnce) {
    std::vector<int16_t> ramp;
    for (int i = 0; i < 500; ++i) {
        ramp.push_back(static_cast<int16_t>(i * 7 - 1700));
    }
    std::vector<int16_t> changed = ramp;
    // Only the last sample differs (1793 becomes 1), so comparing lengths or just the beginning
    // would wrongly treat the two as equal.
    changed[499] = 1;
    // A pure prefix of the ramp: equal contents up to its end are not enough, the lengths must
    // match as well.
    const std::vector<int16_t> shorter(ramp.begin(), ramp.end() - 1);
    WavLayout other;
    other.chunksBeforeData = Chunk("LIST", {1, 2}, 2); // another file, the same samples
    other.samples = ramp;
    const std::vector<uint8_t> otherFile = BuildWav(other);

    ASSERT_EQ(LoadSamples(ramp), 0);
    ASSERT_EQ(LoadSamples(changed), 1);
    ASSERT_EQ(LoadSamples(shorter), 2);
    ASSERT_EQ(SoundLoadWavBytes(otherFile.data(), otherFile.size()), 3);
    ASSERT_EQ(LoadSamples(ramp), 4);
    // Points into the mixer's own table, not at a copy, so the same pointer shows the entries
    // after they are unloaded and reloaded.
    const SoundVoice* v = soundMixer.voices;
    EXPECT_NE(v[1].samples, v[0].samples);
    EXPECT_NE(v[2].samples, v[0].samples);
    EXPECT_EQ(v[3].samples, v[0].samples);
    EXPECT_EQ(v[4].samples, v[0].samples);
    EXPECT_EQ(v[4].sampleCount, 500);
    EXPECT_EQ(v[1].samples[499], 1);
    EXPECT_EQ(v[2].sampleCount, 499);
    // Unloading frees each block once (the sanitizer build sees a second free) and empties
    // every entry, the lenders' and the borrowers'.
    SoundUnloadAll();
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(v[k].samples, nullptr) << k;
        EXPECT_EQ(v[k].sharesSamples, 0) << k;
    }
    // An entry loaded after the unload owns its samples again.
    ASSERT_EQ(LoadSamples(ramp), 0);
    EXPECT_EQ(v[0].sharesSamples, 0);
}

TEST_F(WavTest, ReadsFilesFromTheMediaFolder) {
    char path[kPathCapacity];
    ASSERT_TRUE(MakeMediaPath(path, "test_audio_ramp.wav"));
    // Opening an ofstream creates the file but not its folder.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());

    WavLayout layout;
    // Bytes a text-mode read would translate or stop at.
    layout.chunksBeforeData = Chunk("LIST", {0x0D, 0x0A, 0x1A, 0x0A, 0x1A, 0x0D}, 6);
    for (int i = 0; i < 300; ++i) {
        layout.samples.push_back(static_cast<int16_t>(i * 100 - 15000));
    }
    layout.declaredDataBytes = 1000; // longer than the 600 bytes written
    const std::vector<uint8_t> bytes = BuildWav(layout);
    {
        // The enclosing block closes the stream, so everything is on disk before the loader opens
        // the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_EQ(SoundLoadWav("test_audio_ramp.wav"), 0);
    const SoundVoice& v = soundMixer.voices[0];
    ASSERT_EQ(v.sampleCount, 300);
    EXPECT_EQ(v.samples[0], -15000);
    EXPECT_EQ(v.samples[299], 14900);

    // The same file cut inside its fmt chunk.
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // The RIFF header takes 12 bytes and the fmt chunk's own header 8, which leaves 10 bytes
        // of the format fields.
        out.write(reinterpret_cast<const char*>(bytes.data()), 30);
    }
    EXPECT_EQ(SoundLoadWav("test_audio_ramp.wav"), kSoundFileEndsEarly);
    // The ramp loaded earlier is still the only entry; the failed load added nothing.
    EXPECT_EQ(soundMixer.soundCount.load(), 1);
    std::remove(path);

    // A file that can't be opened has its own code, distinct from one that ends early.
    EXPECT_EQ(SoundLoadWav("test_audio_no_such_file.wav"), -6);
}

} // namespace
