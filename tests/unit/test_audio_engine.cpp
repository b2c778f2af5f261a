// What the race sounds like: the engine pitch for speed and throttle, the generated engine
// loop and music, the music following the engines, and the crash from contacts.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "test_audio_support.h"

using namespace audio_test;

namespace {

std::vector<int16_t> WavSamples(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    std::vector<int16_t> out;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
        out.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return out;
}

TEST(EnginePitch, IdlesAtHalfRateAndRisesWithSpeedOrRevving) {
    const struct {
        float speed, rate;
    } racing[] = {{0, 0.5f}, {50, 1.25f}, {-50, 1.25f}, {100, 2}, {250, 2}, {NAN, 0.5f}};
    for (const auto& c : racing) {
        EXPECT_FLOAT_EQ(SoundEngineRate(c.speed), c.rate) << c.speed;
    }
    const struct {
        float throttle, rate;
    } countdown[] = {{0, 0.5f}, {0.5f, 1}, {1, 1.5f}, {-1, 1.5f}, {3, 1.5f}};
    for (const auto& c : countdown) {
        EXPECT_FLOAT_EQ(SoundCountdownEngineRate(c.throttle), c.rate) << c.throttle;
    }
    for (float s = 0; s < 100; s += 5) {
        EXPECT_LT(SoundEngineRate(s), SoundEngineRate(s + 5)) << s;
    }
}

// Power of the one-second engine loop at whole hertz 0 .. top (the loop is 11025 samples).
std::vector<double> LoopPower(const std::vector<int16_t>& s, int top) {
    std::vector<double> power(static_cast<size_t>(top) + 1);
    for (int k = 0; k <= top; ++k) {
        double re = 0, im = 0;
        for (int n = 0; n < 11025; ++n) {
            const double a = 6.283185307179586 * static_cast<double>(k) * n / 11025;
            re += s[static_cast<size_t>(n)] * std::cos(a);
            im -= s[static_cast<size_t>(n)] * std::sin(a);
        }
        power[static_cast<size_t>(k)] = (re * re + im * im) / 11025.0 * 2;
    }
    return power;
}

constexpr const char* kEngineFiles[] = {"game-media/trol.wav", "game-media/trol1.wav",
                                        "game-media/trol2.wav", "game-media/trol3.wav"};

// The lowest line within 30 dB of the strongest: the engine's fundamental at rate 1.
int LowestLine(const std::vector<double>& power) {
    double strongest = 0;
    for (double p : power) {
        strongest = std::max(strongest, p);
    }
    int lowest = 1;
    while (lowest + 1 < static_cast<int>(power.size()) &&
           power[static_cast<size_t>(lowest)] < strongest * 1e-3) {
        ++lowest;
    }
    return lowest;
}

TEST(EngineLoop, EachHeardOnASmallSpeakerAtEverySpeedAndWithoutDc) {
    for (const char* file : kEngineFiles) {
        SCOPED_TRACE(file);
        const std::vector<int16_t> s = WavSamples(file);
        ASSERT_EQ(s.size(), 11025u + 16u);
        double sum = 0, energy = 0;
        for (int n = 0; n < 11025; ++n) {
            sum += s[static_cast<size_t>(n)];
            energy += static_cast<double>(s[static_cast<size_t>(n)]) * s[static_cast<size_t>(n)];
        }
        EXPECT_LT(std::fabs(sum / 11025), 1.0) << "DC";
        const std::vector<double> power = LoopPower(s, 4000);
        EXPECT_GE(LowestLine(power) * SoundEngineRate(0), 40.0f);
        // At least half of the energy between 100 and 2000 Hz as heard, at every speed.
        for (float speed : {0.0f, 25.0f, 50.0f, 75.0f, 100.0f}) {
            const double rate = SoundEngineRate(speed);
            double band = 0;
            for (int k = 1; k <= 4000; ++k) {
                const double heard = k * rate;
                if (heard >= 100 && heard <= 2000) {
                    band += power[static_cast<size_t>(k)];
                }
            }
            EXPECT_GT(band / energy, 0.5) << "speed " << speed;
        }
    }
}

TEST(EngineLoop, FourEnginesAPlayerCanTellApart) {
    // Each its own fundamental, and spectra that differ by several decibels in the band
    // where the ear hears them (in thirds of an octave, 100 Hz to 2 kHz).
    std::vector<std::vector<double>> bands;
    std::vector<int> fundamentals;
    for (const char* file : kEngineFiles) {
        const std::vector<double> power = LoopPower(WavSamples(file), 2000);
        fundamentals.push_back(LowestLine(power));
        std::vector<double> third;
        double total = 0;
        for (double low = 100; low < 2000; low *= 1.26) {
            double e = 1e-9;
            for (int k = static_cast<int>(low); k < static_cast<int>(low * 1.26) && k <= 2000;
                 ++k) {
                e += power[static_cast<size_t>(k)];
            }
            third.push_back(e);
            total += e;
        }
        for (double& e : third) {
            e = 10 * std::log10(e / total);
        }
        bands.push_back(third);
    }
    for (size_t a = 0; a < bands.size(); ++a) {
        for (size_t b = a + 1; b < bands.size(); ++b) {
            SCOPED_TRACE(std::string(kEngineFiles[a]) + " and " + kEngineFiles[b]);
            EXPECT_NE(fundamentals[a], fundamentals[b]);
            double squares = 0;
            for (size_t k = 0; k < bands[a].size(); ++k) {
                squares += (bands[a][k] - bands[b][k]) * (bands[a][k] - bands[b][k]);
            }
            EXPECT_GT(std::sqrt(squares / static_cast<double>(bands[a].size())), 3.0);
        }
    }
}

TEST(MusicLoop, NinetySecondsBeforeItRepeatsWithPartsThatDiffer) {
    const std::vector<int16_t> s = WavSamples("game-media/music.wav");
    ASSERT_GE(s.size(), 90u * 11025 + 16);
    // Sixteen bars on comes a different part; thirty-two on the first returns, varied (with a
    // second voice), not copied.
    const size_t part = 16 * 8 * 2700;
    ASSERT_GE(s.size(), 3 * part);
    const struct {
        size_t shift;
        double most;
    } cases[] = {{part, 0.5}, {2 * part, 0.95}};
    for (const auto& c : cases) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = 0; i < part; ++i) {
            const double x = s[i], y = s[i + c.shift];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        EXPECT_LT(xy / std::sqrt(xx * yy), c.most) << "shift " << c.shift;
    }
}

class MusicFollowTest : public AudioTest {};

// The weighted level of the music as heard against the engines', in dB, from the last block.
double MusicUnderEngines(int32_t music) {
    const SoundVoice& m = soundMixer.voices[music];
    const double gain = soundMixer.musicGain;
    return 10 * std::log10(gain * gain * static_cast<double>(m.blockEnergy) /
                           static_cast<double>(soundMixer.engineEnergy));
}

TEST_F(MusicFollowTest, SitsSixDecibelsUnderTheEnginesAndFollowsGently) {
    Open();
    // An engine-like tone and a louder tune: their levels differ, the music's gain evens it.
    std::vector<int16_t> engine(11025 + 16), music(22050 + 16);
    for (size_t n = 0; n < engine.size(); ++n) {
        engine[n] = static_cast<int16_t>(6000 * std::sin(6.283185307 * 400 * n / 11025.0));
    }
    for (size_t n = 0; n < music.size(); ++n) {
        music[n] = static_cast<int16_t>(9000 * std::sin(6.283185307 * 600 * n / 11025.0) +
                                        3000 * std::sin(6.283185307 * 1500 * n / 11025.0));
    }
    const int32_t e = LoadSamples(engine);
    const int32_t m = LoadSamples(music);
    Vec3 van{0, 0, 30};
    SoundPlayAt(e, &van, 1, true);
    SoundPlayFlat(m, true);
    for (int b = 0; b < 200; ++b) {
        Complete();
    }
    EXPECT_NEAR(MusicUnderEngines(m), 20 * std::log10(kMusicUnderEngines), 1);

    // The van drives off to a quarter of the level: the music follows, a little each block.
    van.z = 240;
    SoundUpdateVoice(e);
    soundMixer.voices[e].lastDistance = 240; // no Doppler jump in the test
    float previous = soundMixer.musicGain;
    for (int b = 0; b < 400; ++b) {
        Complete();
        const float now = soundMixer.musicGain;
        ASSERT_LE(now, previous * 1.0201f) << b;
        ASSERT_GE(now, previous / 1.0201f) << b;
        previous = now;
    }
    EXPECT_NEAR(MusicUnderEngines(m), 20 * std::log10(kMusicUnderEngines), 1);
}

TEST_F(MusicFollowTest, MixIsTheSameBitForBitOnEveryRun) {
    // Integer mixing: the same start gives the same bytes (and so on every build).
    auto run = [this]() {
        Open();
        std::vector<int16_t> tone(3016);
        for (size_t n = 0; n < tone.size(); ++n) {
            tone[n] = static_cast<int16_t>(8000 * std::sin(n * 0.37) * std::cos(n * 0.011));
        }
        const int32_t s = LoadSamples(tone);
        Vec3 van{-40, 0, 25};
        SoundPlayAt(s, &van, 1.37f, true);
        uint64_t hash = 1469598103934665603ull;
        for (int b = 0; b < 20; ++b) {
            van.x += 3.1f;
            const int16_t* block = Complete();
            for (int i = 0; i < kBlockSamples; ++i) {
                hash = (hash ^ static_cast<uint16_t>(block[i])) * 1099511628211ull;
            }
        }
        SoundClose();
        return hash;
    };
    EXPECT_EQ(run(), run());
}

class CrashTest : public AudioTest {
protected:
    int32_t crash = -1;
    Vec3 at{0, 0, 20};
    void SetUp() override {
        AudioTest::SetUp();
        Open();
        crash = LoadSamples(std::vector<int16_t>(11041, 10000));
        ASSERT_EQ(crash, 0);
    }
};

TEST_F(CrashTest, APinnedVanCrashesOnceAndAHardKnockAgain) {
    // Pressed against a van at full throttle for 40 s of 33 ms ticks: the contact begins
    // once, then the two stay together with small closing speeds.
    int crashes = 0;
    uint32_t r = 7;
    for (int tick = 0; tick < 1200; ++tick) {
        r = r * 1103515245u + 12345u;
        const float closing = tick == 0 ? 35 : static_cast<float>((r >> 16) % 150) / 10;
        crashes += SoundCrash(crash, &at, tick == 0, closing) ? 1 : 0;
        if (tick % 3 == 0) {
            Complete(); // the mixer runs at its own pace, about one block every three ticks
        }
    }
    EXPECT_EQ(crashes, 1);
    EXPECT_FALSE(SoundIsPlaying(crash));
    // A hard knock sounds without a new contact; a soft touch that begins one does too.
    EXPECT_TRUE(SoundCrash(crash, &at, false, kCrashHardKnock + 5));
    for (int b = 0; b < 20; ++b) {
        Complete();
    }
    EXPECT_TRUE(SoundCrash(crash, &at, true, 2));
}

TEST_F(CrashTest, LoudnessFollowsTheImpactAndOnlyALouderCrashCutsOne) {
    EXPECT_FLOAT_EQ(SoundCrashLoudness(0), kCrashQuietest);
    EXPECT_FLOAT_EQ(SoundCrashLoudness(kCrashFullImpact), 1);
    EXPECT_FLOAT_EQ(SoundCrashLoudness(10 * kCrashFullImpact), 1);
    for (float v = 5; v < kCrashFullImpact; v += 5) {
        EXPECT_LT(SoundCrashLoudness(v), SoundCrashLoudness(v + 5)) << v;
    }
    // As mixed: a soft knock is quieter than a full one by its loudness.
    auto peak = [this](float closing) {
        SoundCrash(crash, &at, true, closing);
        const int16_t* block = Complete();
        int most = 0;
        for (int i = 0; i < kBlockSamples; ++i) {
            most = std::max(most, std::abs(static_cast<int>(block[i])));
        }
        SoundClose();
        Open();
        crash = LoadSamples(std::vector<int16_t>(11041, 10000));
        return most;
    };
    const int soft = peak(8);
    const int full = peak(kCrashFullImpact);
    EXPECT_NEAR(static_cast<double>(soft) / full, SoundCrashLoudness(8), 0.01);

    ASSERT_TRUE(SoundCrash(crash, &at, true, kCrashFullImpact));
    Complete();
    EXPECT_FALSE(SoundCrash(crash, &at, true, 10)); // a light bump under a ringing crash
    EXPECT_GT(soundMixer.voices[crash].playPosition, 0u);
    EXPECT_TRUE(SoundCrash(crash, &at, true, 2 * kCrashFullImpact)); // harder: starts again
    EXPECT_EQ(soundMixer.voices[crash].playPosition, 0u);
}

} // namespace
