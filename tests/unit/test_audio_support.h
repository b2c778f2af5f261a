// Helpers of the audio tests: WAV files built byte by byte, and a recording stand-in for the
// audio device so that no real output runs while a test drives the mixer by hand.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/sound.h"

namespace audio_test {

// The pieces of a WAV file, each replaceable to build a broken one.
struct WavLayout {
    std::string riff = "RIFF";
    std::string wave = "WAVE";
    std::string fmt = "fmt ";
    int32_t formatSize = 16;
    int32_t formatExtraBytes = -1; // written after the 16 bytes; -1: formatSize - 16
    uint16_t formatTag = 1;
    uint16_t channels = 1;
    uint16_t bits = 16;
    std::vector<uint8_t> chunksBeforeData; // whole chunks (id, size, body)
    std::string dataId = "data";
    std::vector<int16_t> samples;
    int64_t declaredDataBytes = -1; // -1: the size of samples
};

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

inline void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutTag(std::vector<uint8_t>& out, const std::string& tag) {
    for (size_t i = 0; i < 4; ++i) {
        out.push_back(i < tag.size() ? static_cast<uint8_t>(tag[i]) : 0);
    }
}

inline std::vector<uint8_t> Chunk(const std::string& id, const std::vector<uint8_t>& body,
                                  int32_t declared) {
    std::vector<uint8_t> out;
    PutTag(out, id);
    Put32(out, static_cast<uint32_t>(declared));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline std::vector<uint8_t> BuildWav(const WavLayout& layout) {
    std::vector<uint8_t> out;
    PutTag(out, layout.riff);
    Put32(out, 0); // the reader ignores the RIFF size
    PutTag(out, layout.wave);
    PutTag(out, layout.fmt);
    Put32(out, static_cast<uint32_t>(layout.formatSize));
    Put16(out, layout.formatTag);
    Put16(out, layout.channels);
    Put32(out, 11025);
    Put32(out, 11025u * layout.channels * (layout.bits / 8));
    Put16(out, static_cast<uint16_t>(layout.channels * (layout.bits / 8)));
    Put16(out, layout.bits);
    const int32_t extra =
        layout.formatExtraBytes >= 0 ? layout.formatExtraBytes : layout.formatSize - 16;
    for (int32_t i = 0; i < extra; ++i) {
        out.push_back(0xEE);
    }
    out.insert(out.end(), layout.chunksBeforeData.begin(), layout.chunksBeforeData.end());
    PutTag(out, layout.dataId);
    const int64_t bytes = layout.declaredDataBytes >= 0
                              ? layout.declaredDataBytes
                              : static_cast<int64_t>(layout.samples.size() * 2);
    Put32(out, static_cast<uint32_t>(bytes));
    for (int16_t s : layout.samples) {
        Put16(out, static_cast<uint16_t>(s));
    }
    return out;
}

inline int32_t LoadSamples(const std::vector<int16_t>& samples) {
    WavLayout layout;
    layout.samples = samples;
    std::vector<uint8_t> bytes = BuildWav(layout);
    return SoundLoadWavBytes(bytes.data(), bytes.size());
}

// A device that records the calls the mixer makes, answers with chosen results, and on start
// fills its first two blocks as a real device does.
struct FakeDevice {
    static constexpr int kLogCapacity = 64;
    static inline std::string log[kLogCapacity];
    static inline int logCount = 0;
    static inline bool opens = true;  // whether the device opens
    static inline bool starts = true; // what the start answers
    static inline plat::AudioFillFn fill = nullptr;
    static inline int16_t first[plat::kAudioBlocksAhead][kBlockSamples] = {};

    static void Reset() {
        logCount = 0;
        opens = starts = true;
        fill = nullptr;
        std::memset(first, 0, sizeof first);
    }
    static void Note(const std::string& entry) {
        if (logCount < kLogCapacity) {
            log[logCount++] = entry;
        }
    }
    static std::vector<std::string> Log() { return std::vector<std::string>(log, log + logCount); }

    static bool Open(plat::AudioFillFn fn) {
        fill = fn;
        Note("open");
        return opens;
    }
    static bool Start() {
        Note("start");
        for (int16_t* block : first) {
            fill(block);
        }
        return starts;
    }
    static void Close() { Note("close"); }

    static const SoundDevice* Device() {
        static const SoundDevice device = {Open, Start, Close};
        return &device;
    }
};

// Every audio test starts with a closed mixer, an empty table and the fake device.
class AudioTest : public ::testing::Test {
protected:
    Vec3 eye{0, 0, 0};
    Vec3 target{0, 0, 10}; // facing +z: the listener's right is -x

    void SetUp() override {
        SoundClose();
        SoundUnloadAll();
        FakeDevice::Reset();
        SoundUseDevice(FakeDevice::Device());
    }
    void TearDown() override {
        SoundClose();
        SoundUnloadAll();
        SoundUseDevice(nullptr);
    }
    void Open() { SoundOpen(300, &eye, &target); }
    // The device asks for one block; returns it. Each call gets a block that held noise
    // before, so that a fill that leaves samples alone shows.
    const int16_t* Complete() {
        for (int i = 0; i < kBlockSamples; ++i) {
            filled[i] = static_cast<int16_t>(0x5A5A ^ i);
        }
        SoundFillBlock(filled);
        return filled;
    }
    int16_t filled[kBlockSamples] = {};
};

} // namespace audio_test
