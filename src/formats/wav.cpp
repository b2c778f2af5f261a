/*
 * Finds the samples inside a WAV file held in memory, and builds such a file from a list of
 * samples. For reading, ParseFormat checks the fixed opening of the file and leaves the shared
 * MemorySource just past the format chunk; ParseWav continues from that position, stepping over
 * chunks until the data. Nothing is copied: the result points into the caller's bytes, which must
 * outlive it. EncodeWav16 is independent of the reader and appends header and samples in file
 * order.
 */
#include "formats/wav.h"

#include <cstring>

#include "core/bytes.h"

namespace {

class MemorySource {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Read(uint8_t* out, size_t count) {
        // Comparing with what remains, not position_ + count with size_, avoids overflow for huge
        // counts. A failed Read or Skip leaves the position unchanged.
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

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

bool TagStartsWith(const uint8_t* word, const char* tag) {
    return word[0] == tag[0] && word[1] == tag[1] && word[2] == tag[2];
}

// The bytes are joined as unsigned so that the shift by 24 cannot overflow a signed value. Sizes
// of 0x80000000 and up come out negative, and callers treat those as nothing to skip or keep.
int32_t LittleEndian32(const uint8_t* word) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(word[0]) | (static_cast<uint32_t>(word[1]) << 8) |
        (static_cast<uint32_t>(word[2]) << 16) | (static_cast<uint32_t>(word[3]) << 24));
}

// The header up to the format's end: kWavOk when it is 16-bit PCM.
int32_t ParseFormat(MemorySource& in) {
    uint8_t word[4];
    if (!in.Read(word, 4)) {
        return kWavEndsEarly;
    }
    if (!TagStartsWith(word, "RIF")) {
        return kWavNotRiff;
    }
    if (!in.Read(word, 4)) { // the RIFF size says nothing we use
        return kWavEndsEarly;
    }
    if (!in.Read(word, 4)) {
        return kWavEndsEarly;
    }
    if (!TagStartsWith(word, "WAV")) {
        return kWavNotWave;
    }
    if (!in.Read(word, 4)) {
        return kWavEndsEarly;
    }
    if (!TagStartsWith(word, "fmt")) {
        return kWavNoFormat;
    }
    if (!in.Read(word, 4)) {
        return kWavEndsEarly;
    }
    const int64_t formatSize = LittleEndian32(word);
    if (!in.Read(word, 4)) { // format tag, channel count
        return kWavEndsEarly;
    }
    if (word[0] != 1) {
        return kWavNotPcm;
    }
    if (!in.Read(word, 4) || !in.Read(word, 4)) { // sample rate, byte rate: the device's own
        return kWavEndsEarly;
    }
    if (!in.Read(word, 4)) { // block alignment, bits per sample
        return kWavEndsEarly;
    }
    if (word[2] != 16) {
        return kWavNot16Bit;
    }
    // Sixteen bytes of the format have been read by now, whatever size it declared. A declared 18
    // skips 2 more; 16 or less skips none.
    if (formatSize > 16 && !in.Skip(static_cast<uint64_t>(formatSize - 16))) {
        return kWavEndsEarly;
    }
    return kWavOk;
}

void AppendTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(tag[i]));
    }
}

} // namespace

int32_t ParseWav(const uint8_t* data, size_t size, WavSamples& out) {
    out = WavSamples{};
    // Null data becomes an empty source, so the first read fails and the answer is kWavEndsEarly.
    if (data == nullptr) {
        size = 0;
    }
    MemorySource in(data, size);
    const int32_t format = ParseFormat(in);
    if (format != kWavOk) {
        return format;
    }
    // Each pass consumes at least the eight bytes of a chunk header, so this ends with the
    // file whatever the sizes say.
    uint8_t word[4];
    for (;;) {
        if (!in.Read(word, 4)) {
            return kWavEndsEarly;
        }
        if (std::memcmp(word, "data", 4) == 0) {
            break;
        }
        if (!in.Read(word, 4)) {
            return kWavEndsEarly;
        }
        const int32_t chunkSize = LittleEndian32(word);
        if (chunkSize > 0 && !in.Skip(static_cast<uint64_t>(chunkSize))) {
            return kWavEndsEarly;
        }
    }
    if (!in.Read(word, 4)) {
        return kWavEndsEarly;
    }
    const int32_t declaredBytes = LittleEndian32(word);
    // Only what the file holds is kept.
    uint64_t bytes = declaredBytes > 0 ? static_cast<uint64_t>(declaredBytes) : 0;
    // A chunk declaring 1000 bytes with 600 left in the file yields 600.
    if (bytes > in.Remaining()) {
        bytes = in.Remaining();
    }
    out.data = in.Here();
    out.bytes = static_cast<size_t>(bytes);
    return kWavOk;
}

std::vector<uint8_t> EncodeWav16(const std::vector<int16_t>& samples, uint32_t rate) {
    std::vector<uint8_t> out;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.reserve(44 + static_cast<size_t>(dataBytes));
    AppendTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: the 44 header bytes less 8 give 36.
    AppendLe32(out, 36 + dataBytes);
    AppendTag(out, "WAVE");
    AppendTag(out, "fmt ");
    AppendLe32(out, 16);
    AppendLe16(out, 1); // PCM
    AppendLe16(out, 1); // mono
    AppendLe32(out, rate);
    // Bytes per second: one channel of two bytes, so a rate of 22050 gives 44100.
    AppendLe32(out, rate * 2);
    AppendLe16(out, 2);
    AppendLe16(out, 16);
    AppendTag(out, "data");
    AppendLe32(out, dataBytes);
    for (int16_t s : samples) {
        AppendLe16(out, static_cast<uint16_t>(s));
    }
    return out;
}
