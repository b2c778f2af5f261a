// The flat voice that plays the background music: heard as it is in both ears wherever the
// listener is, looping without a gap, and gone with the mixer.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/options.h"
#include "test_audio_support.h"

using namespace audio_test;

namespace {

class FlatVoiceTest : public AudioTest {
protected:
    std::vector<int16_t> samples;

    // A sound whose every sample differs from its neighbours, so a repeated or skipped
    // sample shows.
    void MakeTune(int n) {
        samples.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            samples[static_cast<size_t>(i)] = static_cast<int16_t>((i * 37) % 4001 - 2000);
        }
    }
    int32_t LoadTune(int n) {
        MakeTune(n);
        return LoadSamples(samples);
    }
};

TEST_F(FlatVoiceTest, SameInBothEarsWhereverTheListenerIs) {
    struct Case {
        const char* name;
        Vec3 eye, target;
        Vec3 eyeMoves; // between the two blocks
    };
    const Case cases[] = {
        {"at the origin, facing +z", {0, 0, 0}, {0, 0, 10}, {0, 0, 0}},
        {"facing away, far beyond the fade", {900, 0, 900}, {950, 0, 950}, {0, 0, 0}},
        {"looking straight down", {5, 40, 5}, {5, 0, 5}, {0, 0, 0}},
        {"rushing 60 units a block", {0, 0, 0}, {10, 0, 0}, {60, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundUnloadAll();
        eye = c.eye;
        target = c.target;
        Open();
        const int32_t music = LoadTune(5000);
        SoundPlayFlat(music, true);
        for (int b = 0; b < 2; ++b) {
            const int16_t* block = Complete();
            for (int f = 0; f < kBlockFrames; ++f) {
                const int16_t expected = samples[static_cast<size_t>(b * kBlockFrames + f)];
                ASSERT_EQ(block[2 * f], expected) << "block " << b << " frame " << f;
                ASSERT_EQ(block[2 * f + 1], expected) << "block " << b << " frame " << f;
            }
            eye = {eye.x + c.eyeMoves.x, eye.y + c.eyeMoves.y, eye.z + c.eyeMoves.z};
        }
        const SoundVoice& v = soundMixer.voices[music];
        EXPECT_EQ(v.rate, 1.0f);
        EXPECT_EQ(v.behindWeight, 0.0f);
        EXPECT_EQ(v.leadLeft + v.leadRight, 0);
        SoundClose();
    }
}

TEST_F(FlatVoiceTest, LoopsWithoutAGapAcrossBlocks) {
    Open();
    // 1500 samples loop at 1484 (the last 16 are only read ahead), inside the second block.
    const int32_t music = LoadTune(1500);
    SoundPlayFlat(music, true);
    const int loop = 1500 - kSoundLead;
    for (int b = 0; b < 5; ++b) {
        const int16_t* block = Complete();
        for (int f = 0; f < kBlockFrames; ++f) {
            const int16_t expected = samples[static_cast<size_t>((b * kBlockFrames + f) % loop)];
            ASSERT_EQ(block[2 * f], expected) << "block " << b << " frame " << f;
            ASSERT_EQ(block[2 * f + 1], expected) << "block " << b << " frame " << f;
        }
    }
    EXPECT_TRUE(SoundIsPlaying(music));
}

TEST_F(FlatVoiceTest, MixesUnderPositionalVoicesAndGoesWithTheMixer) {
    Open();
    const int32_t engine = LoadSamples(std::vector<int16_t>(3000, 1000));
    const int32_t music = LoadTune(3000);
    // Half gain in both ears; once started, a steady level has no weight for the music to follow.
    Vec3 ahead{0, 0, 150};
    SoundPlayAt(engine, &ahead, 1, true);
    Complete();
    SoundPlayFlat(music, true);
    const int16_t* block = Complete();
    for (int f = 0; f < kBlockFrames; ++f) {
        ASSERT_EQ(block[2 * f], samples[static_cast<size_t>(f)] + 500) << f;
        ASSERT_EQ(block[2 * f + 1], samples[static_cast<size_t>(f)] + 500) << f;
    }

    SoundClose();
    EXPECT_EQ(soundMixer.soundCount, 0);
    EXPECT_EQ(soundMixer.voices[music].samples, nullptr);
    EXPECT_EQ(soundMixer.voices[music].playing, 0);
    EXPECT_EQ(soundMixer.voices[music].flat, 0);

    // Reopened, the same entry holds a positional sound again: faded, panned, muffled.
    Open();
    ASSERT_EQ(LoadSamples(std::vector<int16_t>(3000, 1000)), 0);
    ASSERT_EQ(LoadSamples(std::vector<int16_t>(3000, 2000)), music);
    Vec3 right{-150, 0, 0}; // facing +z, -x is on the right
    SoundPlayAt(music, &right, 1, true);
    block = Complete();
    EXPECT_EQ(block[2 * 100], 316);      // 2000 x 0.5 x sqrt(0.1), the far ear
    EXPECT_EQ(block[2 * 100 + 1], 1378); // 2000 x 0.5 x sqrt(1.9), the near one
    // A flat start of an entry that played positionally forgets where it was heard from.
    SoundPlayFlat(music, true);
    block = Complete();
    EXPECT_EQ(block[2 * 100], 2000);
    EXPECT_EQ(block[2 * 100 + 1], 2000);
}

TEST_F(FlatVoiceTest, PauseSilencesTheEnginesWhereTheyAreAndTurnsTheMusicDown) {
    Open();
    const int32_t engine = LoadSamples(std::vector<int16_t>(6000, 1000));
    const int32_t music = LoadTune(30000);
    Vec3 ahead{0, 0, 150}; // half gain: the engine adds 500 to every frame
    SoundPlayAt(engine, &ahead, 1, true);
    SoundPlayFlat(music, true);
    Complete();
    size_t at = kBlockFrames;                  // the music's next sample
    const float follow = soundMixer.musicGain; // where its follow of the engines stands
    const uint32_t engineAt = soundMixer.voices[engine].playPosition;

    // The block that pauses fades the engine out, frame by frame; the music is a step down.
    SoundSetPaused(true);
    const int16_t* block = Complete();
    const double musicGain = soundMixer.musicGain * soundMixer.musicPause;
    for (int f = 0; f < kBlockFrames; ++f, ++at) {
        const double engineLeft = block[2 * f] - musicGain * samples[at];
        ASSERT_NEAR(engineLeft, 500.0 * (kBlockFrames - 1 - f) / kBlockFrames, 3.0) << f;
    }
    EXPECT_LT(musicGain, 1.0);
    // Then silent engines that hold their place, and the music on at 8 dB down, quietly.
    for (int b = 0; b < 12; ++b) {
        block = Complete();
        at += kBlockFrames;
    }
    EXPECT_EQ(soundMixer.voices[engine].playPosition, engineAt + kBlockFrames);
    EXPECT_EQ(soundMixer.musicGain, follow) << "the pause moves the music's follow";
    const size_t first = at - kBlockFrames;
    for (int f = 0; f < kBlockFrames; ++f) {
        const int expected = static_cast<int>(std::lround(samples[first + f] * follow * 0.4));
        ASSERT_NEAR(block[2 * f], expected, 2) << f;
        ASSERT_EQ(block[2 * f], block[2 * f + 1]) << f;
    }

    // Going on: the engine comes back where it was, fading in over a block.
    SoundSetPaused(false);
    block = Complete();
    EXPECT_EQ(soundMixer.voices[engine].playPosition, engineAt + 2 * kBlockFrames);
    const double last = block[2 * (kBlockFrames - 1)] -
                        follow * soundMixer.musicPause * samples[at + kBlockFrames - 1];
    EXPECT_NEAR(last, 500, 40);
    EXPECT_LT(std::abs(block[0] - follow * 0.4 * samples[at]), 20);
}

TEST_F(FlatVoiceTest, StartMusicFromTheMediaFolder) {
    Open();
    ASSERT_EQ(LoadSamples(std::vector<int16_t>(3000, 1000)), 0);
    // A missing file, and numbers no load gave: nothing plays, the table stays as it was.
    EXPECT_EQ(SoundStartMusic("no such music.wav"), -6);
    for (int32_t bad : {-1, -6, 1, 16, INT32_MIN}) {
        SoundPlayFlat(bad, true);
    }
    EXPECT_EQ(soundMixer.soundCount, 1);
    EXPECT_FALSE(SoundIsPlaying(0));
    const int16_t* silent = Complete();
    EXPECT_EQ(std::count(silent, silent + kBlockSamples, 0), kBlockSamples);

    char path[kPathCapacity];
    ASSERT_TRUE(MakeMediaPath(path, "test_audio_music.wav"));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    MakeTune(2000);
    WavLayout layout;
    layout.samples = samples;
    const std::vector<uint8_t> bytes = BuildWav(layout);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    const int32_t music = SoundStartMusic("test_audio_music.wav");
    std::remove(path);
    ASSERT_EQ(music, 1);
    EXPECT_TRUE(SoundIsPlaying(music));
    EXPECT_EQ(soundMixer.voices[music].looping, 1);
    const int16_t* block = Complete();
    EXPECT_EQ(block[2 * 500], samples[500]);
    EXPECT_EQ(block[2 * 500 + 1], samples[500]);
}

} // namespace
