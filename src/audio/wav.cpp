// The WAV reader: RIFF, 16-bit PCM, kept as one mono stream of samples.
//
// A file is read whole and parsed like a byte buffer. Any read the bytes cannot satisfy before
// the data chunk ends the load with kSoundFileEndsEarly; a data chunk that claims more than the
// file holds keeps what is there, and sampleCount counts only that.
#include <cstring>
#include <new>
#include <vector>

#include "audio/sound.h"
#include "core/file.h"
#include "core/media.h"

namespace {

// The game's sounds are a few hundred kilobytes; a file far beyond that is not one of them.
constexpr size_t kWavMaxFileSize = 64u << 20;

class MemorySource {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Read(uint8_t* out, size_t count) {
        if (count > size_ - position_) {
            return false;
        }
        std::memcpy(out, data_ + position_, count);
        position_ += count;
        return true;
    }
    bool Skip(uint64_t count) {
        if (count > size_ - position_) {
            return false;
        }
        position_ += static_cast<size_t>(count);
        return true;
    }
    uint64_t Remaining() const { return size_ - position_; }
    const uint8_t* Here() const { return data_ + position_; }
    // Reads up to count bytes; returns how many arrived.
    size_t ReadSome(uint8_t* out, size_t count) {
        size_t n = count < size_ - position_ ? count : size_ - position_;
        if (n > 0) {
            std::memcpy(out, data_ + position_, n);
        }
        position_ += n;
        return n;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

bool TagStartsWith(const uint8_t* word, const char* tag) {
    return word[0] == tag[0] && word[1] == tag[1] && word[2] == tag[2];
}

int32_t LittleEndian32(const uint8_t* word) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(word[0]) | (static_cast<uint32_t>(word[1]) << 8) |
        (static_cast<uint32_t>(word[2]) << 16) | (static_cast<uint32_t>(word[3]) << 24));
}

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

template <class Source> int32_t LoadWav(Source& in) {
    uint8_t word[4];
    if (!in.Read(word, 4)) {
        return kSoundFileEndsEarly;
    }
    if (!TagStartsWith(word, "RIF")) {
        return -1;
    }
    if (!in.Read(word, 4)) { // the RIFF size says nothing we use
        return kSoundFileEndsEarly;
    }
    if (!in.Read(word, 4)) {
        return kSoundFileEndsEarly;
    }
    if (!TagStartsWith(word, "WAV")) {
        return -2;
    }
    if (!in.Read(word, 4)) {
        return kSoundFileEndsEarly;
    }
    if (!TagStartsWith(word, "fmt")) {
        return -3;
    }
    if (!in.Read(word, 4)) {
        return kSoundFileEndsEarly;
    }
    const int64_t formatSize = LittleEndian32(word);
    if (!in.Read(word, 4)) { // format tag, channel count
        return kSoundFileEndsEarly;
    }
    if (word[0] != 1) {
        return -4;
    }
    if (!in.Read(word, 4) || !in.Read(word, 4)) { // sample rate, byte rate: the device's own
        return kSoundFileEndsEarly;
    }
    if (!in.Read(word, 4)) { // block alignment, bits per sample
        return kSoundFileEndsEarly;
    }
    if (word[2] != 16) {
        return -5;
    }
    if (formatSize > 16 && !in.Skip(static_cast<uint64_t>(formatSize - 16))) {
        return kSoundFileEndsEarly;
    }

    // Each pass consumes at least the eight bytes of a chunk header, so this ends with the
    // file whatever the sizes say.
    for (;;) {
        if (!in.Read(word, 4)) {
            return kSoundFileEndsEarly;
        }
        if (std::memcmp(word, "data", 4) == 0) {
            break;
        }
        if (!in.Read(word, 4)) {
            return kSoundFileEndsEarly;
        }
        const int32_t chunkSize = LittleEndian32(word);
        if (chunkSize > 0 && !in.Skip(static_cast<uint64_t>(chunkSize))) {
            return kSoundFileEndsEarly;
        }
    }
    if (!in.Read(word, 4)) {
        return kSoundFileEndsEarly;
    }
    const int32_t declaredBytes = LittleEndian32(word);

    SoundMixer& mixer = soundMixer;
    const int32_t number = mixer.soundCount.load(std::memory_order_relaxed);
    if (number >= kSoundTableSize) {
        return kSoundNoRoom;
    }
    // Only what the file holds is kept, so the samples never claim more than was allocated.
    uint64_t bytes = declaredBytes > 0 ? static_cast<uint64_t>(declaredBytes) : 0;
    if (bytes > in.Remaining()) {
        bytes = in.Remaining();
    }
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
    const int16_t* same = SameSamples(mixer, number, in.Here(), bytes);
    if (same != nullptr) {
        in.Skip(bytes);
        return publish(const_cast<int16_t*>(same), true, static_cast<size_t>(bytes));
    }
    const size_t words = static_cast<size_t>((bytes + 1) / 2);
    int16_t* samples = new (std::nothrow) int16_t[words > 0 ? words : 1];
    if (samples == nullptr) {
        return kSoundNoRoom;
    }
    samples[words > 0 ? words - 1 : 0] = 0; // an odd byte count leaves half a sample
    const size_t got = in.ReadSome(reinterpret_cast<uint8_t*>(samples), static_cast<size_t>(bytes));
    // The samples are little-endian on every machine the game runs on.
    return publish(samples, false, got);
}

} // namespace

int32_t SoundLoadWavBytes(const uint8_t* data, size_t size) {
    if (data == nullptr) {
        size = 0;
    }
    MemorySource in(data, size);
    return LoadWav(in);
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
    MemorySource in(bytes.data(), bytes.size());
    return LoadWav(in);
}
