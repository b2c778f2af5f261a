// The mixer heard in isolation, for bench/sound_report.sh: the engine loop mixed at fixed
// rates (for its images and its band at each speed) and a van passing the listener from left
// to right (for the stereo image). Writes raw 16-bit streams at 11025 Hz into OUT-DIR:
//   rate_R.raw  4 s (one whole period at every rate used) of the left channel, mono
//   pass.raw    stereo: a van 20 units ahead crossing from 60 to the left to 60 to the right
// Usage: trolvan_sound_probe TROL.WAV OUT-DIR
#include <cstdio>
#include <string>
#include <vector>

#include "audio/sound.h"

namespace {

bool NoOpen(plat::AudioFillFn) {
    return true;
}
bool NoStart() {
    return true;
}
void NoClose() {}
constexpr SoundDevice kNoDevice = {NoOpen, NoStart, NoClose};

std::vector<uint8_t> ReadFile(const char* path) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        return bytes;
    }
    uint8_t buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    std::fclose(f);
    return bytes;
}

// The next block the device would ask for.
const int16_t* Complete() {
    static int16_t block[kBlockSamples];
    SoundFillBlock(block);
    return block;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: trolvan_sound_probe TROL.WAV OUT-DIR\n");
        return 2;
    }
    const std::vector<uint8_t> wav = ReadFile(argv[1]);
    const std::string out = argv[2];
    static Vec3 eye{0, 0, 0}, target{0, 0, 10}; // facing +z: the listener's left is +x
    SoundUseDevice(&kNoDevice);

    const double rates[] = {0.25, 0.5, 1, 1.5, 2, 3, 4};
    const char* names[] = {"0.25", "0.5", "1", "1.5", "2", "3", "4"};
    static Vec3 ahead{0, 0, 1};
    for (int r = 0; r < 7; ++r) {
        SoundOpen(300, &eye, &target);
        const int32_t engine = SoundLoadWavBytes(wav.data(), wav.size());
        if (engine < 0) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        SoundPlayAt(engine, &ahead, static_cast<float>(rates[r]), true);
        std::FILE* f = std::fopen((out + "/rate_" + names[r] + ".raw").c_str(), "wb");
        if (f == nullptr) {
            return 1;
        }
        const long frames = 4 * 11025;
        long written = 0;
        while (written < frames) {
            const int16_t* block = Complete();
            for (int i = 0; i < kBlockFrames && written < frames; ++i, ++written) {
                std::fwrite(&block[2 * i], sizeof(int16_t), 1, f);
            }
        }
        std::fclose(f);
        SoundClose();
    }

    static Vec3 van{60, 0, 20};
    SoundOpen(300, &eye, &target);
    const int32_t engine = SoundLoadWavBytes(wav.data(), wav.size());
    SoundPlayAt(engine, &van, 1, true);
    std::FILE* f = std::fopen((out + "/pass.raw").c_str(), "wb");
    if (f == nullptr) {
        return 1;
    }
    // 1.2 units a block, about 13 units a second: slow enough to leave Doppler out of it.
    for (int b = 0; b <= 100; ++b) {
        SoundPublishPosition(&van, Vec3{60 - 1.2f * static_cast<float>(b), 0, 20});
        std::fwrite(Complete(), sizeof(int16_t), kBlockSamples, f);
    }
    std::fclose(f);
    SoundClose();
    return 0;
}
