// The software mixer: WAV sounds, the 32-block ring, the two alternating device buffers,
// and positional voices.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/types.h"

constexpr int kSoundTableSize = 16;
constexpr int kBlockFrames = 1024;
constexpr int kBlockSamples = 2048;          // stereo samples in one block
constexpr int kBlockBytes = 4096;
constexpr int kRingSamples = 65536;          // 32 blocks

struct SoundVoice {
    int16_t* samples = nullptr;
    int16_t historyLeft[16] = {};
    int16_t historyRight[16] = {};
    std::atomic<float> baseRate{0};
    float rate = 0;
    const Vec3* source = nullptr;
    float lastDistance = 0;
    float gainRight = 0;
    float gainLeft = 0;
    int32_t leadRight = 0;
    int32_t leadLeft = 0;
    std::atomic<uint8_t> playing{0};
    uint8_t looping = 0;
    uint32_t playPosition = 0;
    int32_t sampleCount = 0;
    float directWeight = 0;
    float behindWeight = 0;
    int32_t historyIndexLeft = 0;
    int32_t historyIndexRight = 0;
    int32_t historySumLeft = 0;
    int32_t historySumRight = 0;
};

struct SoundMixer {
    const Vec3* listenerEye = nullptr;
    const Vec3* listenerTarget = nullptr;
    float maxDistance = 0;
    int16_t* mixRing = nullptr;
    SoundVoice voices[kSoundTableSize];
    int16_t* outputBuffer[2] = {nullptr, nullptr}; // buffer 1 and buffer 2
    std::atomic<bool> isOpen{false};
    uint32_t ringCursor = 0;
    bool refillFirst = true;
    std::atomic<int32_t> soundCount{0};
    std::mutex handlerLock; // held by the completion handler for its whole run
};

extern SoundMixer soundMixer;

int32_t SoundOpen(float maxDistance, const Vec3* listenerEye, const Vec3* listenerTarget);
void SoundClose();
int32_t SoundLoadWav(const char* fileName);
// Parses WAV bytes into a new table entry; the file reader's core, also used by tests.
int32_t SoundLoadWavBytes(const uint8_t* data, size_t size);
void SoundDeviceCallback(uint32_t message);
void SoundPlayAt(int32_t sound, const Vec3* source, float rate, bool loop);
void SoundUpdateVoice(int32_t sound);
// Mixes one entry into the block at the ring cursor (the handler's inner step).
void SoundMixVoice(SoundVoice& voice, int16_t* block);
bool SoundIsPlaying(int32_t sound);
void SoundSetBaseRate(int32_t sound, float rate);
