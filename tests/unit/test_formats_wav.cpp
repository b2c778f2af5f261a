// The WAV writer, read back by the reader; the reader's codes and the sound table's side are
// in test_audio_wav.cpp.
#include <gtest/gtest.h>

#include <vector>

#include "formats/wav.h"

namespace {

uint32_t Word32At(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

} // namespace

TEST(WavWrite, HeaderSaysWhatFollowsAndReadsBack) {
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234, -4321};
    const std::vector<uint8_t> file = EncodeWav16(samples, 11025);
    ASSERT_EQ(file.size(), 44 + samples.size() * 2);
    EXPECT_EQ(Word32At(file, 4), file.size() - 8); // the RIFF chunk's size
    EXPECT_EQ(Word32At(file, 24), 11025u);         // sample rate
    EXPECT_EQ(Word32At(file, 28), 22050u);         // byte rate, mono 16-bit
    EXPECT_EQ(Word32At(file, 40), samples.size() * 2);

    WavSamples read;
    ASSERT_EQ(ParseWav(file.data(), file.size(), read), kWavOk);
    ASSERT_EQ(read.bytes, samples.size() * 2);
    ASSERT_EQ(read.data, file.data() + 44);
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(static_cast<int16_t>(read.data[2 * i] | read.data[2 * i + 1] << 8), samples[i])
            << "sample " << i;
}

// Cut anywhere, the file is refused before the data chunk or keeps only the samples present,
// and what it keeps lies inside the bytes given.
TEST(WavRead, EveryPrefixStaysInsideTheBytes) {
    const std::vector<uint8_t> file = EncodeWav16(std::vector<int16_t>(10, 7), 8000);
    for (size_t size = 0; size < file.size(); ++size) {
        WavSamples read;
        const int32_t result = ParseWav(file.data(), size, read);
        if (size < 44) {
            EXPECT_EQ(result, kWavEndsEarly) << size;
            EXPECT_EQ(read.bytes, 0u) << size;
        } else {
            ASSERT_EQ(result, kWavOk) << size;
            EXPECT_EQ(read.data, file.data() + 44) << size;
            EXPECT_EQ(read.bytes, size - 44) << size;
        }
    }
}
