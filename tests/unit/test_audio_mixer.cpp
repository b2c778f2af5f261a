// The mixer: opening and closing the device, the completion handler's buffers, and
// the per-frame mixing rules.
#include <cmath>
#include <numeric>

#include "test_audio_support.h"

using namespace audio_test;

namespace {

using Log = std::vector<std::string>;

class MixerTest : public AudioTest {
protected:
    // A sound of samples made by fn(i); returns its number.
    template <class Fn> int32_t LoadMade(int n, Fn fn) {
        std::vector<int16_t> samples(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            samples[static_cast<size_t>(i)] = static_cast<int16_t>(fn(i));
        }
        return LoadSamples(samples);
    }
};

TEST_F(MixerTest, OpenWaitsAndTheStartFillsTheFirstTwoBlocksWithTheSoundsAlreadyStarted) {
    EXPECT_TRUE(SoundOpen(300, &eye, &target));
    EXPECT_EQ(FakeDevice::Log(), (Log{"open"}));
    EXPECT_EQ(FakeDevice::fill, &SoundFillBlock);
    EXPECT_TRUE(soundMixer.isOpen);

    // The game starts its sounds, then the output: no silent block plays first.
    const int32_t s = LoadMade(3000, [](int i) { return 2 * i; });
    Vec3 ahead{0, 0, 150}; // half the fade, both ears
    SoundPlayAt(s, &ahead, 1, false);
    EXPECT_TRUE(SoundStartOutput());
    EXPECT_EQ(FakeDevice::Log(), (Log{"open", "start"}));
    // The first block fades in from silence, frame by frame; the second is the sound as it is.
    for (int f = 0; f < kBlockFrames; ++f) {
        ASSERT_NEAR(FakeDevice::first[0][2 * f], f * (f + 1.0) / kBlockFrames, 1.0) << f;
        ASSERT_EQ(FakeDevice::first[1][2 * f + 1], kBlockFrames + f) << f;
    }
    EXPECT_FALSE(SoundStartOutput()); // once only
    EXPECT_EQ(FakeDevice::Log(), (Log{"open", "start"}));
    // The next block asked for is the third.
    EXPECT_EQ(Complete()[0], 2 * kBlockFrames);
}

TEST_F(MixerTest, NoDeviceStillOpensSoCloseFreesEverything) {
    FakeDevice::opens = false;
    FakeDevice::starts = false;
    EXPECT_FALSE(SoundOpen(300, &eye, &target));
    EXPECT_TRUE(soundMixer.isOpen);
    ASSERT_EQ(LoadSamples(std::vector<int16_t>(64, 5)), 0);
    SoundClose();
    EXPECT_FALSE(soundMixer.isOpen);
    EXPECT_EQ(soundMixer.voices[0].samples, nullptr);
    EXPECT_FALSE(SoundStartOutput()); // closed: nothing to start
}

TEST_F(MixerTest, EveryBlockOfNothingPlayingIsSilence) {
    Open();
    for (int k = 1; k <= 33; ++k) {
        SCOPED_TRACE(k);
        const int16_t* block = Complete();
        EXPECT_EQ(std::count(block, block + kBlockSamples, 0), kBlockSamples);
    }
    EXPECT_EQ(FakeDevice::Log(), (Log{"open"})); // asking for blocks calls nothing back
}

TEST_F(MixerTest, MixesWithTheGainsAndGoesOnWhereTheBlockEnded) {
    Open();
    const int32_t s = LoadMade(3000, [](int i) { return 2 * i; });
    Vec3 ahead{0, 0, 150}; // half the fade, both ears
    SoundPlayAt(s, &ahead, 1, false);

    const int16_t* first = Complete();
    for (int f = 0; f < kBlockFrames; ++f) {
        ASSERT_EQ(first[2 * f], f) << f;
        ASSERT_EQ(first[2 * f + 1], f) << f;
    }
    EXPECT_EQ(soundMixer.voices[s].playPosition, 1024u);

    const int16_t* second = Complete();
    EXPECT_EQ(second[0], 1024);
    EXPECT_EQ(second[2 * 10], 1034);
}

TEST_F(MixerTest, NearEarReadsAheadAndBothEarsFollowThePanLaw) {
    Open();
    const int32_t s = LoadMade(3000, [](int i) { return 4 * i; });
    struct Case {
        const char* name;
        Vec3 source;
        int leftLead, rightLead;
        double leftGain, rightGain;
    };
    const double near = 0.5 * std::sqrt(1.9), far = 0.5 * std::sqrt(0.1);
    const Case cases[] = {
        {"at the eye", {0, 0, 0}, 0, 0, 1.0, 1.0},
        {"left side", {150, 0, 0}, 7, 0, near, far},
        {"right side", {-150, 0, 0}, 0, 7, far, near},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 source = c.source;
        SoundPlayAt(s, &source, 1, false);
        const int16_t* block = Complete();
        for (int f = 0; f < 100; ++f) {
            ASSERT_NEAR(block[2 * f], 4 * (f + c.leftLead) * c.leftGain, 1) << f;
            ASSERT_NEAR(block[2 * f + 1], 4 * (f + c.rightLead) * c.rightGain, 1) << f;
        }
    }
}

TEST_F(MixerTest, InterpolatesBetweenSamplesAcrossTheLoopSeamToo) {
    // A loop of 84 samples rising by 100 (and 16 more repeating its start): between two
    // samples the cubic lies on the straight line; taking the nearest sample would miss it by
    // up to 100 x the fraction.
    std::vector<int16_t> samples(100);
    for (int i = 0; i < 100; ++i) {
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(100 * (i % 84) + 100);
    }
    std::vector<int16_t> block(kBlockSamples, 0);
    SoundVoice v;
    v.samples = samples.data();
    v.sampleCount = 100;
    v.rate = 0.3f;
    v.gainLeft = v.gainRight = 1;
    v.directWeight = 1;
    v.looping = 1;
    v.playing = 1;
    SoundMixVoice(v, block.data());
    const int64_t step = std::llround(0.3 * 65536);
    int checked = 0;
    for (int f = 0; f < kBlockFrames; ++f) {
        const double x = static_cast<double>(f * step % (84 * 65536)) / 65536;
        if (x >= 1 && x <= 82) { // away from the ramp's own jump
            ASSERT_NEAR(block[2 * f], 100 * x + 100, 1) << f;
            ++checked;
        }
    }
    EXPECT_GT(checked, 900);
    EXPECT_EQ(v.playPosition, static_cast<uint32_t>(kBlockFrames * step % (84 * 65536) / 65536));
}

TEST_F(MixerTest, BehindIsTheAverageOfTheLastSixteenAndARestartClearsIt) {
    Open();
    const int32_t s = LoadMade(5000, [](int) { return 1000; });
    Vec3 behind{0, 0, -150}; // gain 0.5, fully muffled
    const int expected[] = {31,  63,  94,  125, 156, 188, 219, 250, 281,
                            313, 344, 375, 406, 438, 469, 500, 500};
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        SoundPlayAt(s, &behind, 1, true);
        const int16_t* block = Complete();
        for (int f = 0; f < 17; ++f) {
            ASSERT_EQ(block[2 * f], expected[f]) << f;
            ASSERT_EQ(block[2 * f + 1], expected[f]) << f;
        }
        // The history carries into the next block.
        EXPECT_EQ(Complete()[0], 500);
    }
    // The history runs while nothing is filtered too: turning away hears the full average.
    Vec3 ahead{0, 0, 150};
    SoundPlayAt(s, &ahead, 1, true);
    EXPECT_EQ(Complete()[0], 500);
    ahead.z = -150;
    EXPECT_EQ(Complete()[0], 500);

    const SoundVoice& v = soundMixer.voices[s];
    const int sum = std::accumulate(v.historyLeft, v.historyLeft + 16, 0);
    EXPECT_EQ(v.historySumLeft, sum);
    EXPECT_EQ(sum, 16 * 500);
}

// One entry mixed straight into a block, gain 1 both ears, at rate 1 unless told.
SoundVoice& GainOneVoice(SoundVoice& v, std::vector<int16_t>& samples, bool loop, float rate = 1) {
    v.samples = samples.data();
    v.sampleCount = static_cast<int32_t>(samples.size());
    v.rate = rate;
    v.gainLeft = v.gainRight = 1;
    v.directWeight = 1;
    v.looping = loop;
    v.playing = 1;
    return v;
}

TEST_F(MixerTest, SaturatesAfterEachEntry) {
    struct Case {
        std::vector<int> entries;
        int expected;
    };
    const Case cases[] = {
        {{30000, 30000}, 32767},
        {{-30000, -30000}, -32767},
        {{20000, 20000, -20000}, 12767}, // limited before the third entry is added
        {{-32768}, -32767},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> block(kBlockSamples, 0);
        for (int value : c.entries) {
            std::vector<int16_t> samples(2000, static_cast<int16_t>(value));
            SoundVoice v;
            SoundMixVoice(GainOneVoice(v, samples, false), block.data());
        }
        EXPECT_EQ(block[0], c.expected);
        EXPECT_EQ(block[kBlockSamples - 1], c.expected);
    }
}

TEST_F(MixerTest, EndOfASound) {
    // Sample i holds i + 1, so a frame that got nothing shows as 0.
    auto ramp = [](int n) {
        std::vector<int16_t> s(static_cast<size_t>(n));
        std::iota(s.begin(), s.end(), int16_t{1});
        return s;
    };
    struct Case {
        const char* name;
        int n;
        bool loop;
        float rate;
        int framesWithSound; // of the block
        bool playingAfter;
        uint32_t positionAfter;
    };
    const Case cases[] = {
        {"stops after reading n - 17", 100, false, 1, 84, false, 84},
        {"half rate", 100, false, 0.5f, 168, false, 84},
        {"a rate below 0 holds", 100, false, -1, 1024, true, 0},
        {"loop without a silent frame", 100, true, 1, 1024, true, 1024 % 84},
        {"16 samples are never mixed", 16, true, 1, 0, true, 0},
        {"a short one-shot ends at once", 10, false, 1, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> samples = ramp(c.n);
        std::vector<int16_t> block(kBlockSamples, 0);
        SoundVoice v;
        SoundMixVoice(GainOneVoice(v, samples, c.loop, c.rate), block.data());
        int frames = 0;
        for (int f = 0; f < kBlockFrames; ++f) {
            frames += block[2 * f] != 0;
        }
        EXPECT_EQ(frames, c.framesWithSound);
        EXPECT_EQ(v.playing != 0, c.playingAfter);
        EXPECT_EQ(v.playPosition, c.positionAfter);
        if (c.framesWithSound > 0 && c.framesWithSound < kBlockFrames) {
            // The sound stops at one frame and the rest stays empty.
            EXPECT_NE(block[2 * (c.framesWithSound - 1)], 0);
        }
    }

    // The loop's seam: index 83 then index 0 in the very next frame.
    std::vector<int16_t> samples = ramp(100);
    std::vector<int16_t> block(kBlockSamples, 0);
    SoundVoice v;
    SoundMixVoice(GainOneVoice(v, samples, true), block.data());
    EXPECT_EQ(block[2 * 83], 84);
    EXPECT_EQ(block[2 * 84], 1);
    EXPECT_EQ(block[2 * 85], 2);
}

TEST_F(MixerTest, OutOfRangeKeepsItsPlaceInTheLoop) {
    Open();
    const int32_t s = LoadMade(3000, [](int i) { return i == 1024 ? 30000 : 0; });
    Vec3 source{0, 0, 335};
    SoundPlayAt(s, &source, 1, true);
    const int16_t* silent = Complete();
    EXPECT_EQ(std::count(silent, silent + kBlockSamples, 0), kBlockSamples);
    EXPECT_EQ(soundMixer.voices[s].playPosition, 1024u);

    source.z = 295; // back in range at a jump: no Doppler step
    const int16_t* back = Complete();
    EXPECT_EQ(back[0], 500); // sample 1024 at 5/300 of full gain
    EXPECT_EQ(back[2], 0);   // the next frame reads 1025
    EXPECT_FLOAT_EQ(soundMixer.voices[s].rate, 1.0f);
}

TEST_F(MixerTest, CloseStopsTheDeviceAndLaterFillsAreSilent) {
    SoundClose(); // not open: nothing happens
    EXPECT_EQ(FakeDevice::Log(), Log{});

    Open();
    const int32_t s = LoadMade(3000, [](int) { return 1000; });
    Vec3 ahead{0, 0, 150};
    SoundPlayAt(s, &ahead, 1, true);
    ASSERT_EQ(Complete()[0], 500);
    FakeDevice::Reset();
    SoundClose();
    EXPECT_EQ(FakeDevice::Log(), (Log{"close"}));
    EXPECT_EQ(soundMixer.soundCount, 0);
    for (const SoundVoice& v : soundMixer.voices) {
        EXPECT_EQ(v.samples, nullptr);
        EXPECT_EQ(v.playing, 0);
    }

    // A device still draining after the close is handed silence, whatever its block held.
    const int16_t* drained = Complete();
    EXPECT_EQ(std::count(drained, drained + kBlockSamples, 0), kBlockSamples);

    // Reopened: the old sound is gone.
    Open();
    SoundPlayAt(s, &ahead, 1, true);
    EXPECT_FALSE(SoundIsPlaying(s));
    const int16_t* reopened = Complete();
    EXPECT_EQ(std::count(reopened, reopened + kBlockSamples, 0), kBlockSamples);
}

TEST_F(MixerTest, NumbersOutsideTheTableTouchNothing) {
    Open();
    const int32_t s = LoadMade(3000, [](int) { return 1000; });
    Vec3 ahead{0, 0, 150};
    for (int32_t bad : {-1, -6, -8, 1, 15, 16, 1000, INT32_MIN}) {
        SCOPED_TRACE(bad);
        SoundPlayAt(bad, &ahead, 1, true);
        SoundSetBaseRate(bad, 3);
        SoundUpdateVoice(bad);
        EXPECT_FALSE(SoundIsPlaying(bad));
    }
    EXPECT_FALSE(SoundIsPlaying(s));
    const int16_t* block = Complete();
    EXPECT_EQ(std::count(block, block + kBlockSamples, 0), kBlockSamples);
    for (const SoundVoice& v : soundMixer.voices) {
        EXPECT_EQ(v.baseRate.load(), 0.0f);
    }
}

TEST_F(MixerTest, OneShotEndsAndCanBeStartedAgain) {
    Open();
    const int32_t s = LoadMade(1500, [](int) { return 1000; });
    Vec3 ahead{0, 0, 150};
    SoundPlayAt(s, &ahead, 1, false);
    Complete();
    EXPECT_TRUE(SoundIsPlaying(s));
    const int16_t* end = Complete(); // index 1024 .. 1483 are mixed, then it stops
    EXPECT_FALSE(SoundIsPlaying(s));
    EXPECT_EQ(end[2 * 459], 500);
    EXPECT_EQ(end[2 * 460], 0);
    EXPECT_EQ(soundMixer.voices[s].playPosition, 1484u);

    SoundPlayAt(s, &ahead, 1, false);
    EXPECT_TRUE(SoundIsPlaying(s));
    EXPECT_EQ(soundMixer.voices[s].playPosition, 0u);
    EXPECT_EQ(Complete()[2 * 1000], 500);
}

} // namespace
