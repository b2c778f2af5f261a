// Set-up costs of the render core: reading pictures, turning them into textures and
// compiling models, at the sizes the game uses.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/media.h"
#include "formats/bmp.h"
#include "platform/gl.h"
#include "platform/window.h"
#include "render/model.h"
#include "render/texture.h"

namespace {

// The bytes climb by 7 and wrap at 256, so without the shifted term they would repeat every 256
// bytes. With it, byte 512 is 3584 + 1, stored as 1, where byte 0 is 0.
RgbImage Picture(int size) {
    RgbImage image;
    image.width = image.height = size;
    image.rgb.resize(static_cast<size_t>(size) * size * 3);
    for (size_t i = 0; i < image.rgb.size(); ++i)
        image.rgb[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    return image;
}

// The static makes the first call create the one hidden context. Later calls, from either GL
// benchmark, get the same answer, a failure included.
bool HaveGL() {
    static const bool ok = plat::CreateHiddenGLContext(64, 64);
    return ok;
}

// Returns the full path written, or an empty string when no path can be made or the file cannot be
// opened; callers test for empty and skip.
std::string MediaFile(const char* name, const std::vector<uint8_t>& bytes) {
    char path[kPathCapacity];
    if (!MakeMediaPath(path, name))
        return {};
    std::error_code error;
    // The error_code overload does not throw. Its result is not read because a folder that could
    // not be made shows up as a failed open below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return {};
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

void BM_ReadBmp(benchmark::State& state) {
    const std::vector<uint8_t> file = EncodeBmp24(Picture(static_cast<int>(state.range(0))));
    RgbImage image;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadBmp(file.data(), file.size(), image));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(file.size()));
}
// 64..256: textures; 128 is also the track map.
BENCHMARK(BM_ReadBmp)->Arg(64)->Arg(128)->Arg(256);

void BM_ReadBmpRle8(benchmark::State& state) {
    // A 128 x 128 map of long runs, as a paint program would save it.
    std::vector<uint8_t> pixels;
    // Each row is four runs of 32 pixels, 128 in all, then the pair 0, 0 that ends the line. The
    // mask keeps the indices inside the 16-colour palette: row 15 uses 15, 0, 1, 2.
    for (int y = 0; y < 128; ++y) {
        for (int run = 0; run < 4; ++run) {
            pixels.push_back(32);
            pixels.push_back(static_cast<uint8_t>((y + run) & 15));
        }
        pixels.push_back(0);
        pixels.push_back(0);
    }
    // The pair 0, 1 ends the bitmap.
    pixels.push_back(0);
    pixels.push_back(1);
    std::vector<uint8_t> file = {'B', 'M'};
    // Appends the low n bytes of v, lowest first, the byte order BMP headers use.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            file.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // File header, info header and 16 palette entries of 4 bytes: the pixels start at 118. They
    // take 128 * 10 + 2 = 1282 bytes, so the file is 1400 long.
    const uint32_t offset = 14 + 40 + 16 * 4;
    put(offset + static_cast<uint32_t>(pixels.size()), 4);
    put(0, 4);
    put(offset, 4);
    put(40, 4);
    put(128, 4);
    put(128, 4);
    put(1, 2);
    put(8, 2);
    put(1, 4);
    put(static_cast<uint32_t>(pixels.size()), 4);
    put(0, 4);
    put(0, 4);
    put(16, 4);
    put(0, 4);
    // Greys: multiplying by 0x101010 puts i in blue, green and red and leaves the fourth byte 0,
    // so entry 15 is 0x0F0F0F.
    for (uint32_t i = 0; i < 16; ++i)
        put(i * 0x101010u, 4);
    file.insert(file.end(), pixels.begin(), pixels.end());
    RgbImage image;
    for (auto _ : state) {
        if (ReadBmp(file.data(), file.size(), image) != BmpResult::Ok)
            state.SkipWithError("map did not read");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReadBmpRle8);

// File to GL texture: read, alpha rule, upload.
void BM_LoadTexture(benchmark::State& state) {
    if (!HaveGL()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const int size = static_cast<int>(state.range(0));
    // The size is in the name, so each size has a file of its own.
    const std::string name = "bench_" + std::to_string(size) + ".bmp";
    if (MediaFile(name.c_str(), EncodeBmp24(Picture(size))).empty()) {
        state.SkipWithError("cannot write the media folder");
        return;
    }
    for (auto _ : state) {
        ResetTextureCache(true);
        const uint32_t texture = LoadTexture(name.c_str(), 1);
        if (texture == 0)
            state.SkipWithError("texture did not load");
        // GL may queue the upload; waiting here charges it to the pass that asked for it.
        glFinish();
        ReleaseTextures();
    }
}
BENCHMARK(BM_LoadTexture)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

A3fFile BigModel(int triangles) {
    A3fFile file;
    file.flags = kA3fColour | kA3fTexCoord | kA3fNormal;
    // Ones at 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix: the identity.
    file.placement[0] = file.placement[5] = file.placement[10] = file.placement[15] = 1;
    file.vertices.resize(static_cast<size_t>(triangles) * 3);
    // 97, 13 and 89 share no factor, so a position first repeats after 97 * 13 * 89 = 112229
    // vertices. The 9000 vertices of a 3000-triangle model are therefore all at different places.
    for (size_t i = 0; i < file.vertices.size(); ++i) {
        A3fVertex& v = file.vertices[i];
        v.position[0] = static_cast<float>(i % 97) - 48;
        v.position[1] = static_cast<float>(i % 13);
        v.position[2] = static_cast<float>(i % 89) - 44;
        v.normal[1] = 1;
        v.texCoord[0] = static_cast<float>(i % 7) / 7;
    }
    return file;
}

void BM_ParseA3f(benchmark::State& state) {
    const std::vector<uint8_t> bytes = EncodeA3f(BigModel(static_cast<int>(state.range(0))));
    A3fFile file;
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseA3f(bytes.data(), bytes.size(), file));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseA3f)->Arg(3000);

// File to vertex array, the way the asset manifest loads every model.
void BM_LoadModel(benchmark::State& state) {
    if (!HaveGL()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    // Encoding and writing happen once, before the loop, so they are not timed.
    if (MediaFile("bench_model.a3f", EncodeA3f(BigModel(static_cast<int>(state.range(0)))))
            .empty()) {
        state.SkipWithError("cannot write the media folder");
        return;
    }
    for (auto _ : state) {
        Model model;
        model.Load("bench_model.a3f");
        if (model.loaded == 0)
            state.SkipWithError("model did not load");
        glFinish();
        // Released inside the loop, so the time reported covers freeing the model as well as
        // loading it.
        model.Release();
    }
}
BENCHMARK(BM_LoadModel)->Arg(3000)->Unit(benchmark::kMicrosecond);

} // namespace

// Defines main, which runs the registered benchmarks; a program can link only one source that has
// this line.
BENCHMARK_MAIN();
