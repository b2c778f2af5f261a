// Hostile WAV bytes: the reader must fail cleanly or keep exactly what it allocated, and the
// mixer must stay inside whatever it kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "audio/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SoundUnloadAll();
    const int32_t sound = SoundLoadWavBytes(data, size);
    if (sound < 0) {
        if (soundMixer.soundCount.load() != 0) {
            std::abort();
        }
        return 0;
    }
    SoundVoice& voice = soundMixer.voices[sound];
    if (sound != 0 || voice.samples == nullptr || voice.sampleCount < 0 ||
        static_cast<size_t>(voice.sampleCount) * 2 > size) {
        std::abort();
    }
    // Every kept sample is readable (the sanitizer checks the allocation's size).
    int64_t sum = 0;
    for (int32_t i = 0; i < voice.sampleCount; ++i) {
        sum += voice.samples[i];
    }

    // Mix it one-shot and looping, positional and flat (a flat voice goes on from the sample
    // after the last it read), at a rate and leads taken from the input.
    static int16_t block[kBlockSamples];
    const uint8_t knob = size > 0 ? data[size - 1] : 0;
    for (int pass = 0; pass < 4; ++pass) {
        const int loop = pass & 1;
        voice.flat = static_cast<uint8_t>(pass >> 1);
        voice.rate = (static_cast<float>(knob) - 64.0f) / 16.0f;
        voice.gainLeft = voice.gainRight = 1;
        voice.leadLeft = knob & 31;
        voice.leadRight = 16 - (knob & 15);
        voice.directWeight = 0.5f;
        voice.behindWeight = 0.5f;
        voice.looping = static_cast<uint8_t>(loop);
        voice.playPosition = static_cast<uint32_t>(sum);
        voice.playing = 1;
        SoundMixVoice(voice, block);
        SoundMixVoice(voice, block);
    }
    SoundUnloadAll();
    return 0;
}
