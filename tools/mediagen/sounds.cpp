// trol.wav, crash.wav and music.wav: an engine loop, a crash and the background music,
// synthesised.
//
// Levels: the mixer adds voices and saturates at 32767, and at the start all four engines
// stand at the camera and play the same loop in phase. Four engines, the crash at full gain
// and the music together peak at 4 x 2400 + 20000 + 3000 = 32600, so nothing clips even then,
// and the crash alone is twice (6.4 dB over) all four engines.
#include <algorithm>

#include "media.h"
#include "core/bytes.h"

namespace media {

namespace {

constexpr int kRate = 11025;
// The mixer loops at sampleCount - 16 and reads up to 16 samples ahead, so a loop of one
// period carries 16 more samples that repeat its start.
constexpr int kLoopLead = 16;
constexpr float kTwoPi = 6.2831853f;
constexpr float kEnginePeak = 2400;
constexpr float kCrashPeak = 20000;
constexpr float kMusicPeak = 3000;
constexpr float kEngineKnee = 2;

std::vector<uint8_t> EncodeWav(const std::vector<float>& samples, float peak) {
    float loudest = 1e-6f;
    for (float s : samples)
        loudest = std::max(loudest, std::fabs(s));
    std::vector<uint8_t> out;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    AppendLe32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    AppendLe32(out, 16);
    AppendLe16(out, 1); // PCM
    AppendLe16(out, 1); // mono
    AppendLe32(out, kRate);
    AppendLe32(out, kRate * 2);
    AppendLe16(out, 2);
    AppendLe16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    AppendLe32(out, dataBytes);
    for (float s : samples) {
        const float v = std::clamp(s / loudest * peak, -32767.0f, 32767.0f);
        AppendLe16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))));
    }
    return out;
}

// Low-passed noise that wraps round a loop of the given length without a seam.
std::vector<float> LoopedNoise(int length, float smoothing, Rng& rng) {
    std::vector<float> white(length), out(length);
    for (float& w : white)
        w = rng.Signed();
    float y = 0;
    for (int pass = 0; pass < 2; ++pass) // the second pass starts from the loop's own end
        for (int i = 0; i < length; ++i) {
            y += (white[i] - y) * smoothing;
            out[i] = y;
        }
    return out;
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

std::vector<float> Engine() {
    // A four-stroke at 90 firings a second at rate 1: rate 0.25 chugs at 22.5 Hz, rate 4
    // screams at 360 Hz. Every part repeats a whole number of times in the one-second loop.
    const int period = kRate;
    const int firing = 90;
    Rng rng(2024);
    std::vector<float> strength(firing);
    for (int k = 0; k < firing; ++k) // uneven firings, the alternate cylinder a little weaker
        strength[k] = (k % 2 ? 0.82f : 1.0f) * (0.9f + 0.1f * rng.Signed());
    const std::vector<float> hiss = LoopedNoise(period, 0.35f, rng);
    std::vector<float> s(period + kLoopLead);
    for (int n = 0; n < period; ++n) {
        const float cycles = static_cast<float>(n) * firing / period;
        const int k = static_cast<int>(cycles) % firing;
        const float phase = cycles - std::floor(cycles);
        const float envelope = std::exp(-5.0f * phase);
        const float body = std::sin(kTwoPi * 2 * phase) + 0.55f * std::sin(kTwoPi * 3 * phase) +
                           0.3f * std::sin(kTwoPi * 5 * phase);
        const float drone = 0.35f * std::sin(kTwoPi * 45.0f * n / period) +
                            0.2f * std::sin(kTwoPi * 90.0f * n / period);
        s[n] = strength[k] * envelope * body + drone + 0.35f * hiss[n] * (0.4f + envelope);
    }
    // The firing pulses stand far above the drone; rounded off, the engine sounds fuller at
    // the same peak, so four of them are clearly heard and still leave room for the crash.
    SoftLimit(s, period, kEngineKnee);
    for (int i = 0; i < kLoopLead; ++i)
        s[period + i] = s[i];
    return s;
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
    out.files["trol.wav"] = EncodeWav(Engine(), kEnginePeak);
    out.files["crash.wav"] = EncodeWav(Crash(), kCrashPeak);
    out.files["music.wav"] = EncodeWav(Music(), kMusicPeak);
}

} // namespace media
