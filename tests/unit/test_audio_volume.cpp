// The player's volumes in the mixer: the gain law, and effects and music turned down apart.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "test_audio_support.h"

using namespace audio_test;

namespace {

TEST(AudioVolume, GainLawIsTheSquareOfTheFractionAndExactAtBothEnds) {
    struct Case {
        int percent, gain;
    } cases[] = {{0, 0}, {10, 164}, {50, 4096}, {70, 8028}, {100, 16384}, {-20, 0}, {250, 16384}};
    for (const Case& c : cases) {
        EXPECT_EQ(SoundVolumeGain(c.percent), c.gain) << c.percent;
    }
    for (int p = 1; p <= 100; ++p) {
        EXPECT_GT(SoundVolumeGain(p), SoundVolumeGain(p - 1)) << "every step is heard: " << p;
    }
}

class VolumeTest : public AudioTest {
protected:
    void TearDown() override {
        SoundSetVolumes(100, 100);
        AudioTest::TearDown();
    }

    static std::vector<int16_t> Tone(int n, double period, double amplitude) {
        std::vector<int16_t> s(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            s[static_cast<size_t>(i)] =
                static_cast<int16_t>(std::lround(amplitude * std::sin(6.2831853 * i / period)));
        }
        return s;
    }

    // An engine (a looping voice), a crash (a one-shot) and the music (a flat loop) ahead of
    // the listener, mixed for some blocks at the given volumes; every block's samples.
    std::vector<int16_t> Mix(int effects, int music, int blocks = 24) {
        SoundClose();
        SoundUnloadAll();
        SoundSetVolumes(effects, music);
        Open();
        const int32_t engine = LoadSamples(Tone(4000, 91, 3000));
        const int32_t crash = LoadSamples(Tone(9000, 37, 4000));
        const int32_t tune = LoadSamples(Tone(6000, 53, 3000));
        SoundPlayAt(engine, &ahead, 1, true);
        SoundPlayAt(crash, &ahead, 1, false);
        SoundPlayFlat(tune, true);
        std::vector<int16_t> out;
        for (int b = 0; b < blocks; ++b) {
            const int16_t* block = Complete();
            out.insert(out.end(), block, block + kBlockSamples);
        }
        return out;
    }

    Vec3 ahead{0, 0, 150};
};

TEST_F(VolumeTest, EffectsAndMusicAreTurnedDownApart) {
    const std::vector<int16_t> both = Mix(100, 100);
    const std::vector<int16_t> musicOnly = Mix(0, 100);
    const std::vector<int16_t> effectsOnly = Mix(100, 0);
    const std::vector<int16_t> silent = Mix(0, 0);
    ASSERT_EQ(both.size(), musicOnly.size());
    long heardMusic = 0, heardEffects = 0;
    for (size_t i = 0; i < both.size(); ++i) {
        // Nothing clips here, so the full mix is exactly its two parts: the music follows the
        // engines at their full level whatever the effects' volume.
        ASSERT_EQ(both[i], musicOnly[i] + effectsOnly[i]) << i;
        ASSERT_EQ(silent[i], 0) << i;
        heardMusic += musicOnly[i] != 0;
        heardEffects += effectsOnly[i] != 0;
    }
    EXPECT_GT(heardMusic, static_cast<long>(both.size()) / 2);
    EXPECT_GT(heardEffects, static_cast<long>(both.size()) / 2);
}

TEST_F(VolumeTest, HalfVolumeIsAQuarterOfTheSamples) {
    const std::vector<int16_t> effects = Mix(100, 0);
    const std::vector<int16_t> half = Mix(50, 0);
    const std::vector<int16_t> music = Mix(0, 100);
    const std::vector<int16_t> halfMusic = Mix(0, 50);
    int worst = 0, worstMusic = 0;
    for (size_t i = 0; i < effects.size(); ++i) {
        worst = std::max(worst, std::abs(4 * half[i] - effects[i]));
        worstMusic = std::max(worstMusic, std::abs(4 * halfMusic[i] - music[i]));
    }
    // Each of the two effects rounds once more than at full volume.
    EXPECT_LE(worst, 8);
    EXPECT_LE(worstMusic, 4);
}

TEST_F(VolumeTest, BothBuildsMixTheSameBytes) {
    // Integer gains only: the same volumes give the same samples on every build and run. The
    // digest is the native build's; the MinGW build under Wine must give it too.
    const std::vector<int16_t> mix = Mix(30, 70);
    uint64_t digest = 1469598103934665603ull;
    for (int16_t sample : mix) {
        digest = (digest ^ static_cast<uint16_t>(sample)) * 1099511628211ull;
    }
    EXPECT_EQ(digest, 17723173793485902241ull);
    EXPECT_EQ(Mix(30, 70), mix);
}

} // namespace
