// trol.wav, trol1.wav .. trol3.wav, crash.wav and music.wav: an engine loop for each van, a
// crash and the background music, synthesised.
//
// Levels: the mixer adds voices and saturates at 32767, and at the start all four engines
// stand at the camera and play the same loop in phase. Four engines, the crash at full gain
// and the music together peak at 4 x 2400 + 20000 + 3000 = 32600, so nothing clips even then,
// and the crash alone is twice (6.4 dB over) all four engines.
#include <algorithm>

#include "formats/wav.h"
#include "media.h"

namespace media {

namespace {

constexpr int kRate = 11025;
// The mixer loops at sampleCount - 16 and reads up to 16 samples ahead, so a loop of one
// period carries 16 more samples that repeat its start.
constexpr int kLoopLead = 16;
constexpr float kTwoPi = 6.2831853f;
constexpr float kEnginePeak = 2100;
constexpr float kEngineKnee = 1.5f;
constexpr float kCrashPeak = 20000;
constexpr float kMusicPeak = 3000;

// The samples scaled so that the loudest stands at peak.
std::vector<uint8_t> EncodeWav(const std::vector<float>& samples, float peak) {
    float loudest = 1e-6f;
    for (float s : samples)
        loudest = std::max(loudest, std::fabs(s));
    std::vector<int16_t> words;
    words.reserve(samples.size());
    for (float s : samples) {
        const float v = std::clamp(s / loudest * peak, -32767.0f, 32767.0f);
        words.push_back(static_cast<int16_t>(std::lround(v)));
    }
    return EncodeWav16(words, kRate);
}

} // namespace

void SoftLimit(std::vector<float>& samples, size_t measured, float knee) {
    double energy = 0;
    for (size_t i = 0; i < measured && i < samples.size(); ++i)
        energy += static_cast<double>(samples[i]) * samples[i];
    const float level =
        knee * static_cast<float>(std::sqrt(energy / static_cast<double>(measured)));
    if (level <= 0)
        return;
    for (float& v : samples)
        v = level * std::tanh(v / level);
}

namespace {

// Sums sines of whole cycles per loop exactly: sin(2 pi k n / period) from one table, so the
// loop wraps without a seam and has no DC.
class LoopSines {
public:
    explicit LoopSines(int period) : period_(period), table_(static_cast<size_t>(period)) {
        for (int n = 0; n < period; ++n)
            table_[static_cast<size_t>(n)] =
                std::sin(6.283185307179586 * static_cast<double>(n) / period);
    }
    // Adds amplitude x sin(2 pi (cycles n / period) + phase), phase in whole table steps.
    void Add(std::vector<double>& out, int cycles, double amplitude, int phase) const {
        long long at = phase;
        for (int n = 0; n < period_; ++n, at += cycles)
            out[static_cast<size_t>(n)] += amplitude * table_[static_cast<size_t>(at % period_)];
    }

private:
    int period_;
    std::vector<double> table_;
};

// What makes one van's engine its own: the note it fires at, how evenly its cylinders fire
// and the colour of its body. Every part repeats a whole number of times in the one-second
// loop, so the loop wraps without a seam.
struct EngineVoice {
    int cycle;         // Hz at rate 1: the firing pattern repeats this often
    int firings;       // firings in one pattern
    float at[4];       // where in the pattern each fires (0 .. 1)
    float strength[4]; // and how hard
    double body[2];    // the two body resonances, Hz
    double fall;       // where the body falls away, Hz
    uint32_t seed;     // of the hiss between the lines
};

// The blue van: a four-cylinder four-stroke firing evenly 80 times a second at rate 1 (40 Hz
// idling, 160 Hz flat out). The others fire unevenly at a pattern of their own, so that each
// is heard apart; every pattern repeats at 80 Hz or more, which keeps every engine's lowest
// line at 40 Hz or more when it idles.
constexpr EngineVoice kEngineVoices[4] = {
    {80, 1, {0}, {1}, {430, 980}, 750, 2024},
    {92, 2, {0, 0.42f}, {1, 0.75f}, {360, 820}, 650, 2025},               // a big twin
    {104, 3, {0, 0.31f, 0.66f}, {1, 0.9f, 0.8f}, {520, 1150}, 900, 2026}, // a busy triple
    {86, 4, {0, 0.23f, 0.5f, 0.77f}, {1, 0.65f, 0.9f, 0.7f}, {300, 700}, 600, 2027}, // lumpy
};

// How loud a van's engine is at each frequency (Hz): the firing tone itself weak, a broad
// body between its resonances, little above where it falls away (so that faster playback
// stays clean).
double EngineBody(const EngineVoice& v, double f) {
    const double low = (f / 300) * (f / 300);
    const double rise = low / (1 + low);
    const double fall = 1 / (1 + std::pow(f / v.fall, 6));
    const double resonance = 1 + 0.8 * std::exp(-std::pow((f - v.body[0]) / 90, 2)) +
                             0.5 * std::exp(-std::pow((f - v.body[1]) / 120, 2));
    return rise * fall * resonance;
}

// How much of harmonic h of the pattern its firings leave: all of it when they fire evenly
// at a multiple of their number, less (down to nothing) between.
double PatternShare(const EngineVoice& v, int h) {
    double re = 0, im = 0, total = 0;
    for (int k = 0; k < v.firings; ++k) {
        const double a = 6.283185307179586 * h * v.at[k];
        re += v.strength[k] * std::cos(a);
        im -= v.strength[k] * std::sin(a);
        total += v.strength[k];
    }
    return std::sqrt(re * re + im * im) / total;
}

std::vector<float> Engine(const EngineVoice& v) {
    // The pattern's harmonics carry the sound, and a low hiss of intake and exhaust fills
    // between them.
    const int period = kRate;
    const LoopSines sines(period);
    Rng rng(v.seed);
    std::vector<double> s(period, 0.0);
    for (int h = 1; h * v.cycle < 1500; ++h) {
        const int f = h * v.cycle;
        // Schroeder's phases keep the peaks low for the loudness.
        const int phase = static_cast<int>((static_cast<long long>(h) * h * period / 34) % period);
        sines.Add(s, f, EngineBody(v, f) * PatternShare(v, h), phase);
    }
    for (int f = 150; f < 1400; ++f) {
        if (f % v.cycle == 0)
            continue;
        // Drawn one after the other: the order of a call's arguments is the compiler's
        // choice, and the sound must not depend on which compiler made it.
        const int phase = static_cast<int>(rng.Unit() * (period - 1));
        const double amplitude = 0.05 * EngineBody(v, f) * (0.5 + rng.Unit());
        sines.Add(s, f, amplitude, phase);
    }
    std::vector<float> loop(period);
    for (int n = 0; n < period; ++n)
        loop[static_cast<size_t>(n)] = static_cast<float>(s[static_cast<size_t>(n)]);
    // Rounded off a little: the same peak then carries more of the engine, so four of them
    // are heard well and still leave room for the crash.
    SoftLimit(loop, period, kEngineKnee);
    double mean = 0; // the limiter is not symmetric for a lopsided wave: no DC
    for (int n = 0; n < period; ++n)
        mean += loop[static_cast<size_t>(n)];
    mean /= period;
    for (int n = 0; n < period; ++n)
        loop[static_cast<size_t>(n)] -= static_cast<float>(mean);
    // The loop starts where it passes quietly through zero, so that an engine starting from
    // silence starts without a step.
    size_t quietest = 0;
    float least = 1e30f;
    for (size_t n = 0; n < loop.size(); ++n) {
        const float before = loop[(n + loop.size() - 1) % loop.size()];
        const float here = std::fabs(loop[n]) + 0.25f * std::fabs(loop[n] - before);
        if (here < least) {
            least = here;
            quietest = n;
        }
    }
    std::vector<float> out(period + kLoopLead);
    for (int n = 0; n < period + kLoopLead; ++n)
        out[static_cast<size_t>(n)] = loop[(quietest + static_cast<size_t>(n)) % loop.size()];
    return out;
}

std::vector<float> Crash() {
    const int length = kRate + kLoopLead;
    Rng rng(99);
    std::vector<float> s(length, 0.0f);
    // Metal: a thump, a burst of noise and a few inharmonic rings of crumpled panels.
    const float rings[][3] = {{310, 0.35f, 0.7f},  {523, 0.28f, 0.6f},  {797, 0.22f, 0.5f},
                              {1131, 0.16f, 0.4f}, {1587, 0.12f, 0.3f}, {2210, 0.08f, 0.25f}};
    float rattle = 0;
    for (int n = 0; n < length; ++n) {
        const float t = static_cast<float>(n) / kRate;
        float v = 1.4f * std::sin(kTwoPi * (90 * t - 120 * t * t)) * std::exp(-t / 0.09f);
        v += 1.2f * rng.Signed() * std::exp(-t / 0.07f);
        rattle += (rng.Signed() - rattle) * 0.3f;
        v += 0.5f * rattle * std::exp(-t / 0.3f) * (std::sin(kTwoPi * 13 * t) > 0.2f ? 1 : 0.3f);
        for (const auto& r : rings)
            v += r[2] * std::sin(kTwoPi * r[0] * t + r[0]) * std::exp(-t / r[1]);
        s[n] = v;
    }
    // Glass: short bright tinkles that thin out.
    for (int i = 0; i < 40; ++i) {
        const float start = 0.03f + 0.6f * rng.Unit() * rng.Unit();
        const float pitch = 2400 + 2600 * rng.Unit();
        const float loud = 0.5f * (1 - start) * (0.5f + rng.Unit());
        const int n0 = static_cast<int>(start * kRate);
        for (int n = n0; n < std::min(length, n0 + 600); ++n) {
            const float t = static_cast<float>(n - n0) / kRate;
            s[n] += loud * std::sin(kTwoPi * pitch * t) * std::sin(kTwoPi * pitch * 1.41f * t) *
                    std::exp(-t / 0.012f);
        }
    }
    for (int n = 0; n < length; ++n) { // fade to silence before the end
        const float t = static_cast<float>(n) / length;
        if (t > 0.8f)
            s[n] *= (1 - t) / 0.2f;
    }
    return s;
}

// The loop and, as for the engine, its first samples once more for the mixer's read-ahead.
std::vector<float> Music() {
    std::vector<float> s = MusicLoop();
    for (int i = 0; i < kLoopLead; ++i)
        s.push_back(s[static_cast<size_t>(i)]);
    return s;
}

} // namespace

void MakeSounds(MediaFiles& out) {
    const char* engineNames[4] = {"trol.wav", "trol1.wav", "trol2.wav", "trol3.wav"};
    for (int i = 0; i < 4; ++i)
        out.files[engineNames[i]] = EncodeWav(Engine(kEngineVoices[i]), kEnginePeak);
    out.files["crash.wav"] = EncodeWav(Crash(), kCrashPeak);
    out.files["music.wav"] = EncodeWav(Music(), kMusicPeak);
}

} // namespace media
