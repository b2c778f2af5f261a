// The mixer's device side and its inner loop: two alternating output buffers fed from a ring
// of 32 blocks, one block mixed per finished buffer.
#include <cmath>
#include <cstring>
#include <new>

#include "audio/sound.h"

SoundMixer soundMixer;

namespace {

constexpr SoundDevice kPlatformDevice = {
    plat::AudioOpen,  plat::AudioPrepareBuffer,   plat::AudioWriteBuffer,
    plat::AudioReset, plat::AudioUnprepareBuffer, plat::AudioClose};

const SoundDevice& Device() {
    return soundMixer.device != nullptr ? *soundMixer.device : kPlatformDevice;
}

void ClearVoice(SoundVoice& voice) {
    voice.playing.store(0, std::memory_order_relaxed);
    delete[] voice.samples;
    voice.samples = nullptr;
    std::memset(voice.historyLeft, 0, sizeof voice.historyLeft);
    std::memset(voice.historyRight, 0, sizeof voice.historyRight);
    voice.baseRate.store(0, std::memory_order_relaxed);
    voice.rate = 0;
    voice.source = nullptr;
    voice.lastDistance = 0;
    voice.gainRight = voice.gainLeft = 0;
    voice.leadRight = voice.leadLeft = 0;
    voice.looping = 0;
    voice.playPosition = 0;
    voice.sampleCount = 0;
    voice.directWeight = voice.behindWeight = 0;
    voice.historyIndexLeft = voice.historyIndexRight = 0;
    voice.historySumLeft = voice.historySumRight = 0;
    voice.flat = 0;
}

void FreeBuffers() {
    SoundMixer& m = soundMixer;
    delete[] m.outputBuffer[0];
    delete[] m.outputBuffer[1];
    delete[] m.mixRing;
    m.outputBuffer[0] = m.outputBuffer[1] = nullptr;
    m.mixRing = nullptr;
}

int16_t AddSaturated(int16_t sample, int32_t add) {
    int32_t sum = sample + add;
    if (sum > 32767) {
        return 32767;
    }
    if (sum < -32767) {
        return -32767;
    }
    return static_cast<int16_t>(sum);
}

int32_t ClampLead(int32_t lead) {
    return lead < 0 ? 0 : (lead > kSoundLead ? kSoundLead : lead);
}

// The frame index p + g * rate, as the low 32 bits of its 64-bit truncation. A value no
// integer can hold (a runaway rate) reads as past every limit.
uint32_t FrameIndex(uint32_t start, int32_t frames, double rate) {
    double index = static_cast<double>(start) + static_cast<double>(frames) * rate;
    if (!(index > -9.0e18 && index < 9.0e18)) {
        return UINT32_MAX;
    }
    return static_cast<uint32_t>(static_cast<int64_t>(index));
}

} // namespace

void SoundUseDevice(const SoundDevice* device) {
    if (!soundMixer.isOpen.load(std::memory_order_acquire)) {
        soundMixer.device = device;
    }
}

int32_t SoundOpen(float maxDistance, const Vec3* listenerEye, const Vec3* listenerTarget) {
    SoundMixer& m = soundMixer;
    if (m.isOpen.load(std::memory_order_acquire)) {
        SoundClose();
    }
    {
        std::lock_guard<std::mutex> lock(m.handlerLock);
        m.maxDistance = maxDistance;
        m.listenerEye = listenerEye;
        m.listenerTarget = listenerTarget;
        // Buffer 1 is queued first, so it is the first to come back.
        m.ringCursor = 0;
        m.refillFirst = true;
    }
    const SoundDevice& device = Device();
    device.open(SoundDeviceCallback); // without a device the calls below fail: silence

    m.outputBuffer[0] = new (std::nothrow) int16_t[kBlockSamples]();
    m.outputBuffer[1] = new (std::nothrow) int16_t[kBlockSamples]();
    m.mixRing = new (std::nothrow) int16_t[kRingSamples]();
    if (m.outputBuffer[0] == nullptr || m.outputBuffer[1] == nullptr || m.mixRing == nullptr) {
        FreeBuffers();
        device.close();
        return -1;
    }

    int32_t result = device.prepareBuffer(0, m.outputBuffer[0], kBlockBytes);
    result += device.prepareBuffer(1, m.outputBuffer[1], kBlockBytes);
    result += device.writeBuffer(0);
    result += device.writeBuffer(1);
    // Open even when the device is missing, so that SoundClose still frees everything.
    m.isOpen.store(true, std::memory_order_release);
    return result;
}

void SoundUnloadAll() {
    SoundMixer& m = soundMixer;
    std::lock_guard<std::mutex> lock(m.handlerLock);
    m.soundCount.store(0, std::memory_order_release);
    for (SoundVoice& voice : m.voices) {
        ClearVoice(voice);
    }
}

void SoundClose() {
    SoundMixer& m = soundMixer;
    if (!m.isOpen.load(std::memory_order_acquire)) {
        return;
    }
    {
        // Waits for a handler in progress; every later completion (the reset's too) is ignored.
        std::lock_guard<std::mutex> lock(m.handlerLock);
        m.isOpen.store(false, std::memory_order_release);
        m.listenerEye = nullptr; // not ours: they may not outlive the mixer
        m.listenerTarget = nullptr;
    }
    const SoundDevice& device = Device();
    device.reset();
    device.unprepareBuffer(0);
    device.unprepareBuffer(1);
    device.close();
    FreeBuffers();
    SoundUnloadAll();
}

void SoundDeviceCallback(uint32_t message) {
    if (message != plat::kAudioBufferDone) {
        return;
    }
    SoundMixer& m = soundMixer;
    std::lock_guard<std::mutex> lock(m.handlerLock);
    if (!m.isOpen.load(std::memory_order_acquire)) {
        return;
    }
    int16_t* block = m.mixRing + m.ringCursor;
    const int32_t count = m.soundCount.load(std::memory_order_acquire);
    for (int32_t k = 0; k < count; ++k) {
        SoundVoice& voice = m.voices[k];
        if (voice.playing.load(std::memory_order_acquire) == 0) {
            continue;
        }
        SoundUpdateVoice(k);
        SoundMixVoice(voice, block);
    }
    // The alternation alone picks the buffer: they come back in the order they were queued.
    const int buffer = m.refillFirst ? 0 : 1;
    std::memcpy(m.outputBuffer[buffer], block, kBlockBytes);
    Device().writeBuffer(buffer);
    std::memset(block, 0, kBlockBytes);
    m.ringCursor = (m.ringCursor + kBlockSamples) % kRingSamples;
    m.refillFirst = !m.refillFirst;
}

void SoundMixVoice(SoundVoice& voice, int16_t* block) {
    if (voice.samples == nullptr || voice.sampleCount <= kSoundLead) {
        // Too short to read with a lead: never mixed. A one-shot has ended at once.
        if (voice.looping == 0) {
            voice.playPosition = 0;
            voice.playing.store(0, std::memory_order_release);
        }
        return;
    }
    const int16_t* samples = voice.samples;
    const double rate = voice.rate;
    const float gainLeft = voice.gainLeft;
    const float gainRight = voice.gainRight;
    const int32_t leadLeft = ClampLead(voice.leadLeft);
    const int32_t leadRight = ClampLead(voice.leadRight);
    const float directWeight = voice.directWeight;
    const float behindWeight = voice.behindWeight;
    const uint32_t limit = static_cast<uint32_t>(voice.sampleCount - kSoundLead);

    uint32_t start = voice.playPosition;
    int32_t frames = 0;
    uint32_t index = 0;
    for (int f = 0; f < kBlockFrames; ++f) {
        index = FrameIndex(start, frames, rate);
        if (index >= limit) {
            if (voice.looping == 0) {
                voice.playPosition = index;
                voice.playing.store(0, std::memory_order_release);
                return;
            }
            // The loop goes on in this very frame: no silent frame at the seam.
            start = 0;
            frames = 0;
            index = FrameIndex(start, frames, rate);
            if (index >= limit) { // a rate no position can follow: skip the rest
                voice.playPosition = 0;
                return;
            }
        }

        int32_t left = static_cast<int32_t>(samples[index + leadLeft] * gainLeft);
        int32_t right = static_cast<int32_t>(samples[index + leadRight] * gainRight);

        voice.historySumLeft += left - voice.historyLeft[voice.historyIndexLeft];
        voice.historyLeft[voice.historyIndexLeft] = static_cast<int16_t>(left);
        voice.historyIndexLeft = (voice.historyIndexLeft + 1) & 15;
        voice.historySumRight += right - voice.historyRight[voice.historyIndexRight];
        voice.historyRight[voice.historyIndexRight] = static_cast<int16_t>(right);
        voice.historyIndexRight = (voice.historyIndexRight + 1) & 15;

        if (behindWeight > 0) {
            // Blend in the average of the last 16 contributions: a low pass for sources behind.
            left = static_cast<int32_t>(static_cast<int32_t>(left * directWeight) +
                                        voice.historySumLeft * behindWeight * 0.0625);
            right = static_cast<int32_t>(static_cast<int32_t>(right * directWeight) +
                                         voice.historySumRight * behindWeight * 0.0625);
        }

        block[2 * f] = AddSaturated(block[2 * f], left);
        block[2 * f + 1] = AddSaturated(block[2 * f + 1], right);
        ++frames;
    }
    // The fraction is dropped: the next block starts by reading this sample again. A flat
    // voice goes on from the sample after it instead, so music keeps its tempo and plays
    // every sample once.
    voice.playPosition = voice.flat != 0 ? FrameIndex(start, frames, rate) : index;
}
