// The game's own reader and writer of WAV sounds: RIFF, 16-bit PCM, one stream of samples.
//
// The reader parses a whole file held in memory and never reads outside it: any read the bytes
// cannot satisfy before the data chunk ends the parse with kWavEndsEarly, and a data chunk that
// claims more than the file holds keeps what is there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// ParseWav's answers: 0, or what is wrong with the file.
constexpr int32_t kWavOk = 0;
constexpr int32_t kWavNotRiff = -1;
constexpr int32_t kWavNotWave = -2;
constexpr int32_t kWavNoFormat = -3;
constexpr int32_t kWavNotPcm = -4;
constexpr int32_t kWavNot16Bit = -5;
constexpr int32_t kWavEndsEarly = -7; // the file ended before its data chunk

// The samples as they stand in the file: little-endian 16-bit words, bytes of them (an odd
// count leaves half a sample at the end).
struct WavSamples {
    const uint8_t* data = nullptr;
    size_t bytes = 0;
};

int32_t ParseWav(const uint8_t* data, size_t size, WavSamples& out);

// A mono 16-bit PCM file of these samples at this rate.
std::vector<uint8_t> EncodeWav16(const std::vector<int16_t>& samples, uint32_t rate);
