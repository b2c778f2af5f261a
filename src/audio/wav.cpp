// The sound table's side of a WAV file: the file's samples become the next table entry.
#include <cstring>
#include <new>
#include <vector>

#include "audio/sound.h"
#include "core/file.h"
#include "core/media.h"
#include "formats/wav.h"

namespace {

// The game's sounds are a few hundred kilobytes; a file far beyond that is not one of them.
constexpr size_t kWavMaxFileSize = 64u << 20;

// A loaded entry below count whose samples are exactly these bytes (an even count of them), or
// nullptr.
const int16_t* SameSamples(const SoundMixer& mixer, int32_t count, const uint8_t* data,
                           uint64_t bytes) {
    if (bytes == 0 || bytes % 2 != 0) {
        return nullptr;
    }
    for (int32_t k = 0; k < count; ++k) {
        const SoundVoice& v = mixer.voices[k];
        if (v.samples != nullptr && static_cast<uint64_t>(v.sampleCount) * 2 == bytes &&
            std::memcmp(v.samples, data, static_cast<size_t>(bytes)) == 0) {
            return v.samples;
        }
    }
    return nullptr;
}

int32_t LoadWav(const uint8_t* data, size_t size) {
    WavSamples file;
    const int32_t parsed = ParseWav(data, size, file);
    if (parsed != kWavOk) {
        return parsed;
    }
    SoundMixer& mixer = soundMixer;
    const int32_t number = mixer.soundCount.load(std::memory_order_relaxed);
    if (number >= kSoundTableSize) {
        return kSoundNoRoom;
    }
    // Only what the file holds is kept, so the samples never claim more than was allocated.
    const size_t bytes = file.bytes;
    SoundVoice& voice = mixer.voices[number];
    auto publish = [&](int16_t* samples, bool shared, size_t sampleBytes) {
        voice.samples = samples;
        voice.sharesSamples = shared ? 1 : 0;
        voice.playing.store(0, std::memory_order_relaxed);
        voice.playPosition = 0;
        voice.sampleCount = static_cast<int32_t>(sampleBytes / 2);
        // The handler looks only at entries below soundCount: publish the entry complete.
        mixer.soundCount.store(number + 1, std::memory_order_release);
        return number;
    };
    // Every van plays the same engine file: an entry with the same samples lends them, so that
    // each copy costs no memory of its own.
    const int16_t* same = SameSamples(mixer, number, file.data, bytes);
    if (same != nullptr) {
        return publish(const_cast<int16_t*>(same), true, bytes);
    }
    const size_t words = (bytes + 1) / 2;
    int16_t* samples = new (std::nothrow) int16_t[words > 0 ? words : 1];
    if (samples == nullptr) {
        return kSoundNoRoom;
    }
    samples[words > 0 ? words - 1 : 0] = 0; // an odd byte count leaves half a sample
    if (bytes > 0) {
        std::memcpy(samples, file.data, bytes);
    }
    // The samples are little-endian on every machine the game runs on.
    return publish(samples, false, bytes);
}

} // namespace

int32_t SoundLoadWavBytes(const uint8_t* data, size_t size) {
    return LoadWav(data, size);
}

int32_t SoundLoadWav(const char* fileName) {
    char path[kPathCapacity];
    if (!MakeMediaPath(path, fileName)) {
        return -6;
    }
    std::vector<uint8_t> bytes;
    switch (ReadWholeFile(path, kWavMaxFileSize, bytes)) {
    case FileReadResult::Ok:
        break;
    case FileReadResult::Truncated:
        return kSoundFileEndsEarly;
    default:
        return -6;
    }
    return LoadWav(bytes.data(), bytes.size());
}
