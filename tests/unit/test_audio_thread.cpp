// The device's fills on their own thread while the game thread starts sounds (the music's flat
// voice too), re-pitches the engines and moves everything, then closes the mixer under a
// running fill; and sounds loaded while the fills already run, as the game loads them after
// opening the device. Meant to be run under ThreadSanitizer as well.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/media.h"
#include "test_audio_support.h"

using namespace audio_test;

namespace {

// The device's side: fills block after block on its own thread until stopped, counting the
// fills and those that carried sound, and keeps the last block for the test to look at.
struct DeviceThread {
    std::atomic<bool> stop{false};
    std::atomic<bool> busy{false}; // no pause between fills (around a close)
    std::atomic<int> fills{0};
    std::atomic<int> loudBlocks{0};
    int16_t block[kBlockSamples] = {};
    std::thread thread;

    void Start(bool pauses) {
        thread = std::thread([this, pauses] {
            while (!stop.load()) {
                SoundFillBlock(block);
                for (int i = 0; i < kBlockSamples; ++i) {
                    if (block[i] != 0) {
                        loudBlocks.fetch_add(1, std::memory_order_relaxed);
                        break;
                    }
                }
                fills.fetch_add(1);
                // A device leaves gaps between fills (and the game thread gets the lock).
                if (pauses && !busy.load()) {
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                } else {
                    std::this_thread::yield();
                }
            }
        });
    }
    void Join() {
        stop = true;
        thread.join();
    }
    bool WaitForFills(int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (fills.load() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        return fills.load() >= count;
    }
};

class AudioThreadTest : public AudioTest {};

TEST_F(AudioThreadTest, FillsRaceTheGameThreadAndClose) {
    Open();
    Vec3 vehicles[4];
    int32_t engines[4];
    for (int k = 0; k < 4; ++k) {
        engines[k] = LoadSamples(std::vector<int16_t>(11025, static_cast<int16_t>(1000 + k)));
        vehicles[k] = {static_cast<float>(10 * k), 0, 20};
        SoundPlayAt(engines[k], &vehicles[k], 1, true);
    }
    const int32_t crash = LoadSamples(std::vector<int16_t>(600, 5000));
    ASSERT_EQ(crash, 4);
    const int32_t music = LoadSamples(std::vector<int16_t>(5000, 300));
    SoundPlayFlat(music, true);

    DeviceThread device;
    device.Start(true);

    // Ticks go on until a few hundred blocks were mixed under them and the one-shot has ended
    // by itself a few times.
    int crashStarts = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto busy = [&] { return device.fills.load() < 300 || crashStarts < 4; };
    for (int tick = 0; tick < 2000 || (busy() && std::chrono::steady_clock::now() < deadline);
         ++tick) {
        const float t = static_cast<float>(tick) * 0.01f;
        for (int k = 0; k < 4; ++k) {
            SoundPublishPosition(&vehicles[k], Vec3{std::sin(t + k) * 80, 0, std::cos(t) * 80});
            SoundSetBaseRate(engines[k], 0.25f + static_cast<float>(tick % 16) * 0.2f);
        }
        SoundPublishPosition(&eye, Vec3{std::sin(t) * 5, 2, 0});
        SoundPublishPosition(&target, Vec3{std::cos(t) * 5, 2, 10});
        if (!SoundIsPlaying(crash)) {
            SoundPlayAt(crash, &vehicles[tick % 4], 1.1f, false);
            ++crashStarts;
        }
        if (tick % 200 == 199) {
            SoundPlayAt(engines[0], &vehicles[0], 1, true); // restart while it plays
            SoundPlayFlat(music, true);
        }
        if (tick % 64 == 0) {
            std::this_thread::yield();
        }
    }
    // Around the close the fills come without gaps, so the close meets a fill at work.
    device.busy = true;
    ASSERT_TRUE(device.WaitForFills(device.fills.load() + 20));
    SoundClose(); // the device keeps asking
    const int fillsAtClose = device.fills.load();
    const int loudAtClose = device.loudBlocks.load();
    const bool drained = device.WaitForFills(fillsAtClose + 50);
    device.Join();

    EXPECT_TRUE(drained);
    // At most the fill under way at the close still carried sound; every later one is silent.
    EXPECT_LE(device.loudBlocks.load(), loudAtClose + 1);
    EXPECT_GE(fillsAtClose, 300);
    EXPECT_GT(loudAtClose, 0);
    EXPECT_GE(crashStarts, 4); // the one-shot ended by itself on the other thread
    EXPECT_EQ(soundMixer.soundCount, 0);
}

// The game opens the device first and then loads its engines, the crash and the music, each
// started as soon as it is there: the handler mixes the table while it fills, so every entry
// must be whole before the handler can see it.
TEST_F(AudioThreadTest, SoundsLoadWhileTheFillsRun) {
    // The music comes from a file of the suite's own media folder, as the game reads it.
    char path[kPathCapacity];
    ASSERT_TRUE(MakeMediaPath(path, "test_audio_thread_music.wav"));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    {
        WavLayout layout;
        layout.samples.assign(4000, 200);
        const std::vector<uint8_t> bytes = BuildWav(layout);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    Open();
    DeviceThread device;
    device.Start(false);
    const bool ranEmpty = device.WaitForFills(20); // the device is going before anything loads

    Vec3 vehicles[4];
    int32_t engines[4];
    for (int k = 0; k < 4; ++k) {
        vehicles[k] = {static_cast<float>(10 * k), 0, 20};
        engines[k] = LoadSamples(std::vector<int16_t>(11025, static_cast<int16_t>(1000 + k)));
        SoundPlayAt(engines[k], &vehicles[k], 1, true);
    }
    const int32_t crash = LoadSamples(std::vector<int16_t>(600, 5000));
    SoundPlayAt(crash, &vehicles[0], 1, false);
    const int32_t music = SoundStartMusic("test_audio_thread_music.wav");
    const bool ranLoaded = device.WaitForFills(device.fills.load() + 50);
    device.Join();
    std::remove(path);

    EXPECT_TRUE(ranEmpty);
    EXPECT_TRUE(ranLoaded);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(engines[k], k);
    }
    EXPECT_EQ(crash, 4);
    EXPECT_EQ(music, 5);
    EXPECT_EQ(soundMixer.soundCount.load(), 6);
    EXPECT_TRUE(SoundIsPlaying(music));
    EXPECT_GT(device.loudBlocks.load(), 0);
    // The last block mixed carries the engines and the music: the table was whole.
    int loud = 0;
    for (int16_t sample : device.block) {
        loud += sample != 0;
    }
    EXPECT_GT(loud, kBlockSamples / 2);
}

} // namespace
