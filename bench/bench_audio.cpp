// The mixer's cost per block: four engine loops and a crash sound, as in a race.
// A block lasts 1024 / 11025 s, so block_share_pct is how much of the audio thread's budget
// one block takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "audio/sound.h"

namespace {

// Times the sound completion handler by calling SoundDeviceCallback directly, once per iteration,
// on the benchmark's own thread. The driver table holds functions that do nothing and return 0, so
// no device time enters the result. Both benchmarks install the table, open the mixer, run blocks,
// report their share, then close the mixer before taking the table out again. One case has five
// looping voices and the other has none, so the gap between them is the cost of the voices.
constexpr double kBlockSeconds = 1024.0 / 11025.0; // about 92.9 ms

bool NoDeviceOpen(plat::AudioFillFn) {
    return true;
}
bool NoDeviceStart() {
    return true;
}
void NoDeviceClose() {}
constexpr SoundDevice kNoDevice = {NoDeviceOpen, NoDeviceStart, NoDeviceClose};

int16_t block[kBlockSamples];

// Builds a 16-bit mono WAV at 11025 Hz in memory, low byte first, so that the benchmark needs no
// sound files.
int32_t LoadTone(int samples, double frequency) {
    std::vector<uint8_t> wav = {'R',  'I',  'F', 'F', 0, 0, 0,  0, 'W', 'A', 'V',  'E',  'f', 'm',
                                't',  ' ',  16,  0,   0, 0, 1,  0, 1,   0,   0x11, 0x2B, 0,   0,
                                0x22, 0x56, 0,   0,   2, 0, 16, 0, 'd', 'a', 't',  'a'};
    const uint32_t bytes = static_cast<uint32_t>(samples) * 2;
    for (int i = 0; i < 4; ++i) {
        wav.push_back(static_cast<uint8_t>(bytes >> (8 * i)));
    }
    for (int i = 0; i < samples; ++i) {
        // The peak of 12000 fits in 16 bits. With 11025 samples and a whole frequency the tone
        // holds whole cycles, 55 of them at 55 Hz, so it loops without a jump.
        const auto s = static_cast<int16_t>(12000 * std::sin(i * frequency * 6.2831853 / 11025));
        wav.push_back(static_cast<uint8_t>(s));
        wav.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return SoundLoadWavBytes(wav.data(), wav.size());
}

using Clock = std::chrono::steady_clock;

// Time per block over the block's length, in percent.
void ReportShare(benchmark::State& state, Clock::time_point start) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double perBlock = seconds / static_cast<double>(state.iterations());
    // A block handled in 0.929 ms would give about 1 percent.
    state.counters["block_share_pct"] = perBlock / kBlockSeconds * 100.0;
}

void BM_HandlerFiveVoices(benchmark::State& state) {
    static Vec3 eye{0, 3, -10}, target{0, 1, 5};
    static Vec3 vehicles[4] = {{-6, 0, 20}, {4, 0, 35}, {-30, 0, -60}, {120, 0, 90}};
    SoundUseDevice(&kNoDevice);
    SoundOpen(300, &eye, &target);
    for (int k = 0; k < 4; ++k) {
        const int32_t engine = LoadTone(11025, 55 + 10 * k);
        SoundPlayAt(engine, &vehicles[k], 1, true);
        SoundSetBaseRate(engine, 0.8f + 0.7f * k);
    }
    const int32_t crash = LoadTone(11025, 900);
    SoundPlayAt(crash, &vehicles[0], 1.1f, true); // kept playing for the measurement
    int tick = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        // The game moves everything between blocks; Doppler, panning and muffling all vary.
        for (Vec3& v : vehicles) {
            v.z -= 0.5f;
            v.x += (tick & 1) ? 0.25f : -0.25f;
        }
        ++tick;
        SoundFillBlock(block);
    }
    ReportShare(state, start);
    benchmark::DoNotOptimize(block[0]);
    SoundClose();
    SoundUseDevice(nullptr);
}
BENCHMARK(BM_HandlerFiveVoices);

void BM_HandlerSilent(benchmark::State& state) {
    static Vec3 eye{0, 0, 0}, target{0, 0, 1};
    SoundUseDevice(&kNoDevice);
    SoundOpen(300, &eye, &target);
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        SoundFillBlock(block);
    }
    ReportShare(state, start);
    SoundClose();
    SoundUseDevice(nullptr);
}
BENCHMARK(BM_HandlerSilent);

} // namespace
