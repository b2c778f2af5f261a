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

constexpr uint32_t kBlockBytes = 4096; // 1024 stereo frames of 16 bits
constexpr int kBlockSamples = 2048;

// A stand-in for the mixer: every finished buffer is refilled with the next block number and
// queued again, alternating between the two buffers as the game does.
struct BlockWriter {
    static constexpr int kTimes = 64;
    int16_t buffers[2][kBlockSamples] = {};
    std::chrono::steady_clock::time_point times[kTimes]; // of the first completions
    std::atomic<int> completions{0};
    std::atomic<int> nextBlock{1};
    int refill = 0;
    bool requeue = true;

    void Fill(int buffer) {
        int16_t value = static_cast<int16_t>(nextBlock++);
        for (int16_t& s : buffers[buffer])
            s = value;
    }
};
BlockWriter* gWriter = nullptr;

void OnBufferDone(uint32_t message) {
    if (message != plat::kAudioBufferDone || !gWriter)
        return;
    // The time first, then the count that publishes it (one device thread calls this).
    const int n = gWriter->completions.load();
    if (n < BlockWriter::kTimes)
        gWriter->times[n] = std::chrono::steady_clock::now();
    gWriter->completions.store(n + 1);
    if (!gWriter->requeue)
        return;
    gWriter->Fill(gWriter->refill);
    plat::AudioWriteBuffer(gWriter->refill);
    gWriter->refill ^= 1;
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

TEST_F(LinuxAudioTest, StreamCarriesTheWrittenBuffersInOrderAtTheDeviceRate) {
    ASSERT_EQ(plat::AudioOpen(OnBufferDone), 0);
    for (int b = 0; b < 2; ++b) {
        ASSERT_EQ(plat::AudioPrepareBuffer(b, writer.buffers[b], kBlockBytes), 0);
        writer.Fill(b);
    }
    ASSERT_EQ(plat::AudioWriteBuffer(0), 0);
    ASSERT_EQ(plat::AudioWriteBuffer(1), 0);
    // Until 26 blocks were played, however long a loaded machine takes.
    constexpr int kBlocks = 26;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (writer.completions.load() < kBlocks && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int completions = writer.completions.load();
    EXPECT_EQ(plat::AudioReset(), 0);
    EXPECT_EQ(plat::AudioUnprepareBuffer(0), 0);
    EXPECT_EQ(plat::AudioUnprepareBuffer(1), 0);
    EXPECT_EQ(plat::AudioClose(), 0);
    ASSERT_GE(completions, kBlocks);

    // 11025 frames a second in blocks of 1024: about 10.8 completions a second, at the
    // device's pace. The fastest stretch of eight blocks (after the first two) shows that
    // pace: a wrong rate is wrong in every stretch, a loaded machine only slows some.
    double fastest = 1e9;
    for (int i = 2; i + 8 < kBlocks; ++i)
        fastest = std::min(
            fastest, std::chrono::duration<double>(writer.times[i + 8] - writer.times[i]).count());
    double rate = 8 / fastest;
    EXPECT_GT(rate, 9.0);
    EXPECT_LT(rate, 12.5);

    // After any silence from before the first write, whole blocks numbered 1, 2, 3, ...
    std::vector<uint8_t> stream = ReadAll(path);
    ASSERT_GE(stream.size(), 10 * kBlockBytes);
    ASSERT_EQ(stream.size() % kBlockBytes, 0u);
    const int16_t* samples = reinterpret_cast<const int16_t*>(stream.data());
    size_t blocks = stream.size() / kBlockBytes;
    size_t first = 0;
    while (first < blocks && samples[first * kBlockSamples] == 0)
        ++first;
    ASSERT_LT(first + 10, blocks);
    int expected = 1;
    for (size_t b = first; b < blocks; ++b, ++expected) {
        const int16_t* block = samples + b * kBlockSamples;
        if (block[0] == 0 && b + 2 >= blocks)
            break; // the reset at the end
        ASSERT_EQ(block[0], expected) << "block " << b;
        for (int i = 1; i < kBlockSamples; ++i)
            ASSERT_EQ(block[i], expected) << "block " << b << " sample " << i;
    }
    // Every block the device played was reported exactly once.
    EXPECT_GE(completions, expected - 2);
    EXPECT_LE(completions, expected);
}

TEST_F(LinuxAudioTest, ResetReturnsQueuedBuffersWithoutReportingThem) {
    writer.requeue = false;
    ASSERT_EQ(plat::AudioOpen(OnBufferDone), 0);
    // A buffer of four seconds is still playing for the whole test.
    std::vector<int16_t> longBuffer(44100 * 2, 7);
    ASSERT_EQ(plat::AudioPrepareBuffer(0, longBuffer.data(), 44100 * 4), 0);
    ASSERT_EQ(plat::AudioWriteBuffer(0), 0);
    EXPECT_EQ(plat::AudioWriteBuffer(0), 33) << "already queued";
    EXPECT_EQ(plat::AudioUnprepareBuffer(0), 33) << "still playing";
    EXPECT_EQ(plat::AudioWriteBuffer(1), 34) << "never prepared";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(plat::AudioReset(), 0);
    EXPECT_EQ(plat::AudioUnprepareBuffer(0), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(writer.completions.load(), 0);
    EXPECT_EQ(plat::AudioClose(), 0);
    EXPECT_EQ(plat::AudioClose(), 5) << "nothing open";
}

TEST_F(LinuxAudioTest, NoDeviceMeansEveryCallFailsAndNoCallbackComes) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    int16_t samples[kBlockSamples] = {};
    EXPECT_NE(plat::AudioOpen(OnBufferDone), 0);
    EXPECT_NE(plat::AudioPrepareBuffer(0, samples, kBlockBytes), 0);
    EXPECT_NE(plat::AudioWriteBuffer(0), 0);
    EXPECT_NE(plat::AudioReset(), 0);
    EXPECT_NE(plat::AudioUnprepareBuffer(0), 0);
    EXPECT_NE(plat::AudioClose(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(writer.completions.load(), 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// The wave-out codes a caller tells apart: no device comes before a buffer number out of range.
TEST_F(LinuxAudioTest, BufferCallsSayNoDeviceBeforeABadNumber) {
    int16_t samples[kBlockSamples] = {};
    const auto answers = [&](int buffer) {
        return std::vector<int>{plat::AudioPrepareBuffer(buffer, samples, kBlockBytes),
                                plat::AudioWriteBuffer(buffer), plat::AudioUnprepareBuffer(buffer)};
    };
    for (const int buffer : {-1, 0, 2})
        EXPECT_EQ(answers(buffer), std::vector<int>({5, 5, 5})) << "buffer " << buffer;
    ASSERT_EQ(plat::AudioOpen(OnBufferDone), 0);
    for (const int buffer : {-1, 2})
        EXPECT_EQ(answers(buffer), std::vector<int>({11, 11, 11})) << "buffer " << buffer;
    EXPECT_EQ(plat::AudioPrepareBuffer(0, nullptr, kBlockBytes), 11);
    EXPECT_EQ(plat::AudioPrepareBuffer(1, samples, 0), 11);
    EXPECT_EQ(plat::AudioWriteBuffer(1), 34) << "never prepared";
    EXPECT_EQ(plat::AudioClose(), 0);
}

TEST(LinuxJoystick, VirtualStickReadsUnplugsAndComesBack) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    ASSERT_EQ(SDL_NumJoysticks(), 0) << "the test needs a machine without joysticks";
    plat::JoystickCaps caps;
    plat::JoystickInfo info;
    EXPECT_EQ(plat::JoystickGetCaps(0, &caps), plat::kJoyErrParams);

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
    ASSERT_EQ(plat::JoystickGetCaps(0, &caps), plat::kJoyErrNoError);
    EXPECT_EQ(caps.numAxes, 3u);
    EXPECT_EQ(caps.numButtons, 4u);
    EXPECT_EQ(caps.xMin, 0u);
    EXPECT_EQ(caps.xMax, 65535u);
    EXPECT_EQ(caps.yMax, 65535u);
    EXPECT_EQ(caps.zMax, 65535u);
    // R, U and V do not exist: empty ranges.
    EXPECT_EQ(caps.rMin, caps.rMax);
    EXPECT_EQ(caps.uMin, caps.uMax);
    EXPECT_EQ(caps.vMin, caps.vMax);

    ASSERT_EQ(plat::JoystickGetPosition(0, &info), plat::kJoyErrNoError);
    EXPECT_EQ(info.xPos, 0u);
    EXPECT_EQ(info.yPos, 65535u);
    EXPECT_EQ(info.zPos, 32768u);
    EXPECT_EQ(info.buttons, 0b101u);
    EXPECT_EQ(info.pov, 27000u);

    SDL_JoystickClose(stick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    EXPECT_EQ(plat::JoystickGetPosition(0, &info), plat::kJoyErrUnplugged);
    EXPECT_EQ(plat::JoystickGetPosition(0, &info), plat::kJoyErrUnplugged);

    // Plugged in again: reading resumes by itself, with the new position.
    auto [again, stick2] = attach(0, -32768);
    ASSERT_GE(again, 0);
    ASSERT_EQ(plat::JoystickGetPosition(0, &info), plat::kJoyErrNoError);
    EXPECT_EQ(info.xPos, 32768u);
    EXPECT_EQ(info.yPos, 0u);

    SDL_JoystickClose(stick2);
    SDL_JoystickDetachVirtual(again);
    EXPECT_EQ(plat::JoystickGetPosition(0, &info), plat::kJoyErrUnplugged);
}

} // namespace

#endif
