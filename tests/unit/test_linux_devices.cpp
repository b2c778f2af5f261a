// The Linux back end's devices: the audio output through SDL's disk writer and the joystick
// through an SDL virtual joystick.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/joystick.h"
#include "test_file_support.h"

namespace {

constexpr uint32_t kBlockBytes = plat::kAudioBlockSamples * 2; // 1024 stereo frames of 16 bits
constexpr int kBlockSamples = plat::kAudioBlockSamples;

// A stand-in for the mixer: every block asked for is filled with the next block number, and
// the time of each fill is kept.
struct BlockWriter {
    static constexpr int kTimes = 64;
    std::chrono::steady_clock::time_point times[kTimes]; // of the first fills
    std::atomic<int> fills{0};
    std::atomic<int> nextBlock{1};
};
BlockWriter* gWriter = nullptr;

void FillNumbered(int16_t* block) {
    // The time first, then the count that publishes it (one thread fills at a time).
    const int n = gWriter->fills.load();
    if (n < BlockWriter::kTimes)
        gWriter->times[n] = std::chrono::steady_clock::now();
    gWriter->fills.store(n + 1);
    const auto value = static_cast<int16_t>(gWriter->nextBlock++);
    std::fill(block, block + kBlockSamples, value);
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> data;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            data.insert(data.end(), chunk, chunk + n);
        std::fclose(f);
    }
    return data;
}

// Each test opens and closes the device itself; the disk writer goes to a file of its own.
class LinuxAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "audio must start from scratch";
        path = (ScratchFolder("disk-audio") / "stream.raw").string();
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        savedDriver = driver ? driver : "";
        hadDriver = driver != nullptr;
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
        gWriter = &writer;
    }
    void TearDown() override {
        gWriter = nullptr;
        if (hadDriver)
            setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        std::remove(path.c_str());
    }

    BlockWriter writer;
    std::string path;
    std::string savedDriver;
    bool hadDriver = false;
};

TEST_F(LinuxAudioTest, StreamCarriesTheFilledBlocksInOrderAtTheDeviceRate) {
    ASSERT_TRUE(plat::AudioOpen(FillNumbered));
    EXPECT_FALSE(plat::AudioOpen(FillNumbered)) << "one device at a time";
    // Open but not started: nothing is asked for yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(writer.fills.load(), 0);
    ASSERT_TRUE(plat::AudioStart());
    EXPECT_EQ(writer.fills.load(), plat::kAudioBlocksAhead) << "the start fills the first two";
    EXPECT_FALSE(plat::AudioStart()) << "started already";
    // Until 26 blocks were filled, however long a loaded machine takes.
    constexpr int kBlocks = 26;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (writer.fills.load() < kBlocks && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    plat::AudioClose();
    const int fills = writer.fills.load();
    ASSERT_GE(fills, kBlocks);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(writer.fills.load(), fills) << "no fill after the close";

    // 11025 frames a second in blocks of 1024: about 10.8 fills a second, at the device's
    // pace. The fastest stretch of eight blocks (after the first two) shows that pace: a
    // wrong rate is wrong in every stretch, a loaded machine only slows some.
    double fastest = 1e9;
    for (int i = 2; i + 8 < kBlocks; ++i)
        fastest = std::min(
            fastest, std::chrono::duration<double>(writer.times[i + 8] - writer.times[i]).count());
    double rate = 8 / fastest;
    EXPECT_GT(rate, 9.0);
    EXPECT_LT(rate, 12.5);

    // After the silence from before the start, whole blocks numbered 1, 2, 3, ...
    std::vector<uint8_t> stream = ReadAll(path);
    ASSERT_GE(stream.size(), 10 * kBlockBytes);
    ASSERT_EQ(stream.size() % kBlockBytes, 0u);
    const int16_t* samples = reinterpret_cast<const int16_t*>(stream.data());
    size_t blocks = stream.size() / kBlockBytes;
    size_t first = 0;
    while (first < blocks && samples[first * kBlockSamples] == 0)
        ++first;
    ASSERT_GT(first, 0u) << "the device played silence until the start";
    ASSERT_LT(first + 10, blocks);
    int expected = 1;
    for (size_t b = first; b < blocks; ++b, ++expected) {
        const int16_t* block = samples + b * kBlockSamples;
        ASSERT_EQ(block[0], expected) << "block " << b;
        for (int i = 1; i < kBlockSamples; ++i)
            ASSERT_EQ(block[i], expected) << "block " << b << " sample " << i;
    }
    // Two blocks stay ahead of what was heard: every block filled but the last two played.
    EXPECT_GE(expected - 1, fills - plat::kAudioBlocksAhead);
    EXPECT_LE(expected - 1, fills);
}

TEST_F(LinuxAudioTest, NoDeviceMeansNothingOpensAndNoFillComes) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(plat::AudioOpen(FillNumbered));
    EXPECT_FALSE(plat::AudioStart());
    plat::AudioClose(); // nothing open: nothing happens
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(writer.fills.load(), 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(LinuxAudioTest, ReopensAfterAClose) {
    ASSERT_TRUE(plat::AudioOpen(FillNumbered));
    plat::AudioClose();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_FALSE(plat::AudioStart()) << "closed";
    ASSERT_TRUE(plat::AudioOpen(FillNumbered));
    EXPECT_TRUE(plat::AudioStart());
    plat::AudioClose();
    EXPECT_EQ(writer.fills.load(), plat::kAudioBlocksAhead);
}

TEST(LinuxJoystick, VirtualStickReadsUnplugsAndComesBack) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    ASSERT_EQ(SDL_NumJoysticks(), 0) << "the test needs a machine without joysticks";
    plat::JoystickLayout layout;
    plat::JoystickReading reading;
    EXPECT_FALSE(plat::DescribeJoystick(&layout));
    EXPECT_EQ(plat::ReadJoystick(&reading), plat::JoystickRead::Unplugged);

    auto attach = [](Sint16 x, Sint16 y) {
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 4, 1);
        SDL_Joystick* stick = SDL_JoystickOpen(index);
        SDL_JoystickSetVirtualAxis(stick, 0, x);
        SDL_JoystickSetVirtualAxis(stick, 1, y);
        SDL_JoystickSetVirtualAxis(stick, 2, 0);
        SDL_JoystickSetVirtualButton(stick, 0, SDL_PRESSED);
        SDL_JoystickSetVirtualButton(stick, 2, SDL_PRESSED);
        SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_LEFT);
        return std::make_pair(index, stick);
    };

    auto [index, stick] = attach(-32768, 32767);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_NE(stick, nullptr);
    ASSERT_TRUE(plat::DescribeJoystick(&layout));
    EXPECT_EQ(layout.buttonCount, 4);
    for (int a : {plat::kJoystickX, plat::kJoystickY, plat::kJoystickZ}) {
        EXPECT_EQ(layout.axes[a].low, 0u) << a;
        EXPECT_EQ(layout.axes[a].high, 65535u) << a;
    }
    // R, U and V do not exist: empty ranges.
    for (int a : {plat::kJoystickR, plat::kJoystickU, plat::kJoystickV})
        EXPECT_EQ(layout.axes[a].low, layout.axes[a].high) << a;

    ASSERT_EQ(plat::ReadJoystick(&reading), plat::JoystickRead::Read);
    EXPECT_EQ(reading.axes[plat::kJoystickX], 0u);
    EXPECT_EQ(reading.axes[plat::kJoystickY], 65535u);
    EXPECT_EQ(reading.axes[plat::kJoystickZ], 32768u);
    EXPECT_EQ(reading.buttons, 0b101u);

    SDL_JoystickClose(stick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    EXPECT_EQ(plat::ReadJoystick(&reading), plat::JoystickRead::Unplugged);
    EXPECT_EQ(plat::ReadJoystick(&reading), plat::JoystickRead::Unplugged);

    // Plugged in again: reading resumes by itself, with the new position.
    auto [again, stick2] = attach(0, -32768);
    ASSERT_GE(again, 0);
    ASSERT_EQ(plat::ReadJoystick(&reading), plat::JoystickRead::Read);
    EXPECT_EQ(reading.axes[plat::kJoystickX], 32768u);
    EXPECT_EQ(reading.axes[plat::kJoystickY], 0u);

    SDL_JoystickClose(stick2);
    SDL_JoystickDetachVirtual(again);
    EXPECT_EQ(plat::ReadJoystick(&reading), plat::JoystickRead::Unplugged);
}

} // namespace

#endif
