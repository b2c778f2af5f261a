// The generated media folder: models, textures, map, sounds, icons and pages as the game
// needs them. The suite runs from <build>/tests with the media copied to game-media/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "formats/bmp.h"
#include "race/race.h"
#include "render/model.h"
#include "test_file_support.h"

namespace {

namespace fs = std::filesystem;

const char* const kMedia = "game-media/";

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

A3fFile LoadModel(const std::string& name) {
    const std::vector<uint8_t> bytes = ReadBytes(kMedia + name);
    A3fFile f;
    EXPECT_EQ(ParseA3f(bytes.data(), bytes.size(), f), A3fResult::Ok) << name;
    return f;
}

struct Bounds {
    float lo[3] = {1e9f, 1e9f, 1e9f};
    float hi[3] = {-1e9f, -1e9f, -1e9f};
};
Bounds BoundsOf(const A3fFile& f) {
    Bounds b;
    for (const A3fVertex& v : f.vertices)
        for (int i = 0; i < 3; ++i) {
            b.lo[i] = std::min(b.lo[i], v.position[i]);
            b.hi[i] = std::max(b.hi[i], v.position[i]);
        }
    return b;
}

struct Tri {
    float a[3], b[3], c[3];
    void Normal(float n[3]) const {
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        n[0] = u[1] * v[2] - u[2] * v[1];
        n[1] = u[2] * v[0] - u[0] * v[2];
        n[2] = u[0] * v[1] - u[1] * v[0];
    }
};
std::vector<Tri> TrianglesOf(const A3fFile& f) {
    std::vector<Tri> out;
    for (size_t i = 0; i + 2 < f.vertices.size(); i += 3) {
        Tri t;
        for (int k = 0; k < 3; ++k) {
            t.a[k] = f.vertices[i].position[k];
            t.b[k] = f.vertices[i + 1].position[k];
            t.c[k] = f.vertices[i + 2].position[k];
        }
        out.push_back(t);
    }
    return out;
}

// Six times the enclosed volume; positive when the faces wind counter-clockwise seen from
// outside, negative for a model built inside out.
double SignedVolume(const A3fFile& f) {
    double sum = 0;
    for (const Tri& t : TrianglesOf(f))
        sum += t.a[0] * (t.b[1] * t.c[2] - t.b[2] * t.c[1]) -
               t.a[1] * (t.b[0] * t.c[2] - t.b[2] * t.c[0]) +
               t.a[2] * (t.b[0] * t.c[1] - t.b[1] * t.c[0]);
    return sum;
}

const char* const kModels[] = {"skyDome.a3f", "lstreet.a3f", "sstreet.a3f", "trolvan.a3f",
                               "wheel.a3f",   "kubo.a3f",    "wall.a3f",    "fence.a3f",
                               "store.a3f",   "carabao.a3f", "house.a3f",   "watertower.a3f",
                               "roof.a3f",    "palm.a3f",    "palmleaf.a3f"};

bool IsIdentity(const Matrix4& m) {
    for (int i = 0; i < 16; ++i)
        if (m[i] != ((i % 5 == 0) ? 1.0f : 0.0f))
            return false;
    return true;
}

TEST(Media, EveryModelParsesAndNamesAReadable24BitTexture) {
    for (const char* name : kModels) {
        SCOPED_TRACE(name);
        const A3fFile f = LoadModel(name);
        EXPECT_GT(f.vertices.size(), 0u);
        EXPECT_EQ(f.vertices.size() % 3, 0u);
        ASSERT_TRUE(IsBareFileName(f.textureName)) << f.textureName;
        RgbImage image;
        ASSERT_EQ(ReadBmpFile((kMedia + f.textureName).c_str(), image), BmpResult::Ok);
        // Textures are powers of two for OpenGL 1.1.
        EXPECT_EQ(image.width & (image.width - 1), 0);
        EXPECT_EQ(image.height & (image.height - 1), 0);
        const std::vector<uint8_t> bmp = ReadBytes(kMedia + f.textureName);
        ASSERT_GT(bmp.size(), 30u);
        EXPECT_EQ(bmp[28], 24); // bits per pixel
        // Only the sky dome carries a placement; the collision pre-test reads the others' (0,0,0).
        if (std::string(name) != "skyDome.a3f") {
            EXPECT_TRUE(IsIdentity(f.placement));
        }
        EXPECT_EQ(f.alphaMode, std::string(name) == "palmleaf.a3f" ? 3 : 0);
    }
}

TEST(Media, VanTexturesShareOneLayoutInFourColours) {
    RgbImage blue;
    ASSERT_EQ(ReadBmpFile("game-media/trolvan.bmp", blue), BmpResult::Ok);
    for (const char* name : {"trolva2.bmp", "trolva3.bmp", "trolva4.bmp"}) {
        RgbImage other;
        ASSERT_EQ(ReadBmpFile((std::string(kMedia) + name).c_str(), other), BmpResult::Ok) << name;
        EXPECT_EQ(other.width, blue.width);
        EXPECT_EQ(other.height, blue.height);
        EXPECT_NE(other.rgb, blue.rgb) << name;
    }
}

TEST(Media, CulledModelsFaceOutwards) {
    // Drawn with back faces culled: closed shapes must wind counter-clockwise from outside.
    for (const char* name : {"wheel.a3f", "wall.a3f", "fence.a3f", "store.a3f", "carabao.a3f",
                             "house.a3f", "watertower.a3f", "palm.a3f", "trolvan.a3f"}) {
        EXPECT_GT(SignedVolume(LoadModel(name)), 0.0) << name;
    }
    // Street tiles are seen from above.
    for (const char* name : {"sstreet.a3f", "lstreet.a3f"}) {
        for (const Tri& t : TrianglesOf(LoadModel(name))) {
            if (t.a[1] == 0 && t.b[1] == 0 && t.c[1] == 0) {
                float n[3];
                t.Normal(n);
                EXPECT_GT(n[1], 0) << name;
            }
        }
    }
    // The sky dome is seen from inside.
    for (const Tri& t : TrianglesOf(LoadModel("skyDome.a3f"))) {
        float n[3];
        t.Normal(n);
        const float centroid[3] = {(t.a[0] + t.b[0] + t.c[0]) / 3, (t.a[1] + t.b[1] + t.c[1]) / 3,
                                   (t.a[2] + t.b[2] + t.c[2]) / 3};
        const float area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (area > 1e-3f) {
            EXPECT_LT(n[0] * centroid[0] + n[1] * centroid[1] + n[2] * centroid[2], 0);
        }
    }
    // A palm leaf is a sheet: every face also exists turned the other way.
    const std::vector<Tri> leaf = TrianglesOf(LoadModel("palmleaf.a3f"));
    EXPECT_NEAR(SignedVolume(LoadModel("palmleaf.a3f")), 0.0, 1e-2);
    EXPECT_EQ(leaf.size() % 2, 0u);
}

TEST(Media, VanMatchesTheVehicleDimensions) {
    const A3fFile van = LoadModel("trolvan.a3f");
    const Bounds b = BoundsOf(van);
    EXPECT_NEAR(b.hi[0] - b.lo[0], 3.2f, 0.3f);
    EXPECT_NEAR(b.hi[2] - b.lo[2], 8.5f, 0.4f);
    EXPECT_NEAR(b.hi[1], 3.0f, 0.2f);
    EXPECT_GE(b.lo[1], 0.0f);
    EXPECT_NEAR(b.lo[0], -b.hi[0], 1e-4f); // symmetric about the middle of the axles
    // The rear axle is at z 0 and the front one at 6.14: the body reaches past both.
    EXPECT_LT(b.lo[2], -0.76f);
    EXPECT_GT(b.hi[2], 6.14f + 0.76f);
    // The body leaves the wheels visible: nothing of it lies on the outside (|x| > 1.2)
    // within a wheel's disc seen from the side.
    for (const Tri& t : TrianglesOf(van)) {
        float lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min({t.a[k], t.b[k], t.c[k]});
            hi[k] = std::max({t.a[k], t.b[k], t.c[k]});
        }
        const bool outside = lo[0] > 1.2f || hi[0] < -1.2f;
        for (float axle : {0.0f, 6.14f}) {
            const bool overWheel =
                lo[1] < 0.76f + 0.7f && lo[2] < axle + 0.7f && hi[2] > axle - 0.7f;
            EXPECT_FALSE(outside && overWheel) << "body over the wheel at z " << axle;
        }
    }
    const Bounds w = BoundsOf(LoadModel("wheel.a3f"));
    for (int axis : {1, 2}) { // round the x axle, radius 0.76, centred on the origin
        EXPECT_NEAR(w.hi[axis], 0.76f, 0.01f);
        EXPECT_NEAR(w.lo[axis], -0.76f, 0.01f);
    }
    EXPECT_NEAR(w.lo[0], -w.hi[0], 1e-4f);
    EXPECT_LT(w.hi[0], 0.4f);
}

TEST(Media, StreetTilesAreTwelveSquareAtGroundLevel) {
    for (const char* name : {"sstreet.a3f", "lstreet.a3f"}) {
        SCOPED_TRACE(name);
        const A3fFile f = LoadModel(name);
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        float top = -1e9f;
        for (const A3fVertex& v : f.vertices) {
            top = std::max(top, v.position[1]);
            if (v.position[1] == 0) {
                lo[0] = std::min(lo[0], v.position[0]);
                hi[0] = std::max(hi[0], v.position[0]);
                lo[1] = std::min(lo[1], v.position[2]);
                hi[1] = std::max(hi[1], v.position[2]);
            }
        }
        EXPECT_EQ(top, 0.0f);
        EXPECT_EQ(lo[0], -6.0f);
        EXPECT_EQ(hi[0], 6.0f);
        EXPECT_EQ(lo[1], -6.0f);
        EXPECT_EQ(hi[1], 6.0f);
    }
    // Unturned, the corner joins its -z edge (the picture's top row) to its +x edge (right
    // column): asphalt there, grass verge at the middles of the other two edges.
    RgbImage corner;
    ASSERT_EQ(ReadBmpFile("game-media/corner.bmp", corner), BmpResult::Ok);
    const int w = corner.width, h = corner.height;
    auto isAsphalt = [&](int x, int y) {
        const uint32_t c = corner.PixelRgb(x, y);
        const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        return std::abs(r - b) < 16 && std::abs(g - b) < 16;
    };
    EXPECT_TRUE(isAsphalt(w / 4, 1));
    EXPECT_TRUE(isAsphalt(w - 2, 3 * h / 4));
    EXPECT_FALSE(isAsphalt(1, h / 2));
    EXPECT_FALSE(isAsphalt(w / 2, h - 2));
}

TEST(Media, ObjectsFitTheirCellsAndPalmsStandOnTheGround) {
    struct Fit {
        const char* name;
        float scale;
        float turn; // the track's turn of the model
    };
    for (const Fit& fit : {Fit{"kubo.a3f", 1, 0}, Fit{"wall.a3f", 1, 0}, Fit{"store.a3f", 1, 0},
                           Fit{"house.a3f", 1.5f, 0}, Fit{"carabao.a3f", 1.5f, 3.14159f},
                           Fit{"watertower.a3f", 1, -2.3561926f}}) {
        const A3fFile f = LoadModel(fit.name);
        float reach = 0;
        for (const A3fVertex& v : f.vertices) {
            const float x = v.position[0] * std::cos(fit.turn) + v.position[2] * std::sin(fit.turn);
            const float z =
                -v.position[0] * std::sin(fit.turn) + v.position[2] * std::cos(fit.turn);
            reach = std::max({reach, std::fabs(x) * fit.scale, std::fabs(z) * fit.scale});
        }
        EXPECT_LE(reach, 6.0f) << fit.name;
        EXPECT_GE(BoundsOf(f).lo[1], -0.01f) << fit.name;
    }
    const Bounds trunk = BoundsOf(LoadModel("palm.a3f"));
    EXPECT_NEAR(trunk.lo[1], -23.0f, 0.01f);
    EXPECT_LE(trunk.hi[1], 0.5f);
    const Bounds leaf = BoundsOf(LoadModel("palmleaf.a3f"));
    EXPECT_NEAR(leaf.hi[2], 10.0f, 1.5f);
    EXPECT_GE(leaf.lo[2], -0.01f);
    // The tip droops below the stem.
    const A3fFile frond = LoadModel("palmleaf.a3f");
    float tipY = 0, tipZ = -1;
    for (const A3fVertex& v : frond.vertices)
        if (v.position[2] > tipZ) {
            tipZ = v.position[2];
            tipY = v.position[1];
        }
    EXPECT_LT(tipY, -1.0f);
    const Bounds fence = BoundsOf(LoadModel("fence.a3f"));
    EXPECT_NEAR(fence.hi[2] - fence.lo[2], 3.75f, 0.1f);
    // The sky dome: centred on the track, inside the far plane from anywhere on it.
    const A3fFile sky = LoadModel("skyDome.a3f");
    const Bounds dome = BoundsOf(sky);
    EXPECT_GT(dome.hi[0], 1500.0f);
    EXPECT_LT(dome.hi[0] + std::fabs(sky.placement[12]) + 1100, 8000.0f);
    EXPECT_LE(dome.lo[1] + sky.placement[13], 0.0f); // its rim meets the horizon
}

// The track as the game builds it.
TEST(Media, MapGivesOneClosedLapThatTheWaypointWalkFollows) {
    RgbImage map;
    ASSERT_EQ(ReadBmpFile("game-media/map.bmp", map), BmpResult::Ok);
    EXPECT_EQ(map.width, 128);
    EXPECT_EQ(map.height, 128);
    for (int i = 0; i < 16; ++i) // sixteen distinct legend colours
        for (int j = 0; j < i; ++j)
            EXPECT_NE(map.PixelRgb(i, 0), map.PixelRgb(j, 0));
    auto game = std::make_unique<Race>();
    game->BuildTrackFromImage(&map);
    // Every street pixel got its tile: the list holds 256, and a full list drops the rest.
    int streetPixels = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            streetPixels += map.PixelRgb(x, y) == map.PixelRgb(4, 0) ||
                            map.PixelRgb(x, y) == map.PixelRgb(5, 0);
    EXPECT_EQ(game->straightStreets.count, streetPixels);
    const int lap = game->cornerStreets.count - 1; // the legend's corner is not on the lap
    ASSERT_GE(lap, 12);
    // Waypoints 0 .. lap-1: distinct corners, each a right angle from the one before.
    float length = 0;
    for (int i = 0; i < lap; ++i) {
        const float* a = game->waypoints[i];
        const float* b = game->waypoints[(i + 1) % lap];
        EXPECT_TRUE((a[0] == b[0]) != (a[1] == b[1])) << "waypoint " << i;
        length += std::fabs(b[0] - a[0]) + std::fabs(b[1] - a[1]);
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(a[0] == game->waypoints[j][0] && a[1] == game->waypoints[j][1]);
    }
    EXPECT_GE(length, 2000);
    EXPECT_LE(length, 5000);
    // Every corner piece but the legend's (top row) is one of them.
    for (int j = 0; j < game->cornerStreets.count; ++j) {
        const float x = game->cornerStreets.items[j][12], z = game->cornerStreets.items[j][14];
        if (z == -768)
            continue;
        bool met = false;
        for (int i = 0; i < lap; ++i)
            met = met || (game->waypoints[i][0] == x && game->waypoints[i][1] == z);
        EXPECT_TRUE(met) << "corner at " << x << ", " << z;
    }
    // The start lies on the closing straight, heading +z to waypoint 0.
    const float sx = game->startPosition[0], sz = game->startPosition[1];
    EXPECT_EQ(game->waypoints[0][0], sx);
    EXPECT_GT(game->waypoints[0][1], sz);
    EXPECT_EQ(game->waypoints[lap - 1][0], sx);
    EXPECT_LT(game->waypoints[lap - 1][1], sz);
    // The carabao stands within 45 of the road's centre line, far from the start.
    const float cx = game->Shape(RaceShape::Carabao).position.x,
                cz = game->Shape(RaceShape::Carabao).position.z;
    float nearest = 1e9f;
    for (int i = 0; i < lap; ++i) {
        const float* a = game->waypoints[i];
        const float* b = game->waypoints[(i + 1) % lap];
        const float px = std::clamp(cx, std::min(a[0], b[0]), std::max(a[0], b[0]));
        const float pz = std::clamp(cz, std::min(a[1], b[1]), std::max(a[1], b[1]));
        nearest = std::min(nearest, std::hypot(cx - px, cz - pz));
    }
    EXPECT_LE(nearest, 45.0f);
    EXPECT_GT(std::hypot(cx - sx, cz - sz), 400.0f);
}

int16_t Sample(const std::vector<uint8_t>& wav, size_t i) {
    return static_cast<int16_t>(wav[44 + 2 * i] | (wav[45 + 2 * i] << 8));
}

TEST(Media, SoundsAreOneSecondOfMono16BitPcm) {
    for (const char* name : {"trol.wav", "trol1.wav", "trol2.wav", "trol3.wav", "crash.wav"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> wav = ReadBytes(std::string(kMedia) + name);
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(wav[20] | (wav[21] << 8), 1); // PCM
        EXPECT_EQ(wav[22] | (wav[23] << 8), 1); // mono
        EXPECT_EQ(wav[24] | (wav[25] << 8) | (wav[26] << 16), 11025);
        EXPECT_EQ(wav[34], 16);
        EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
        const uint32_t bytes = wav[40] | (wav[41] << 8) | (wav[42] << 16) | (wav[43] << 24);
        EXPECT_EQ(bytes + 44, wav.size());
        EXPECT_NEAR(bytes / 2 / 11025.0, 1.0, 0.1);
    }
    // Each engine loops where the mixer wraps (16 samples before the end, reading up to 16
    // ahead): the wrapped samples repeat the start, and the wrap is no bigger a step than
    // the sound takes anywhere else. It starts quietly, so that it starts without a click.
    for (const char* name : {"trol.wav", "trol1.wav", "trol2.wav", "trol3.wav"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> engine = ReadBytes(std::string(kMedia) + name);
        const size_t n = (engine.size() - 44) / 2;
        int steepest = 0;
        for (size_t i = 1; i < n; ++i)
            steepest = std::max(steepest, std::abs(Sample(engine, i) - Sample(engine, i - 1)));
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(Sample(engine, n - 16 + i), Sample(engine, i));
        EXPECT_LE(std::abs(Sample(engine, 0) - Sample(engine, n - 17)), steepest);
        EXPECT_LE(std::abs(Sample(engine, 0)), 20);
    }
    // The crash dies away before its end.
    const std::vector<uint8_t> crash = ReadBytes("game-media/crash.wav");
    const size_t m = (crash.size() - 44) / 2;
    for (size_t i = m - 50; i < m; ++i)
        EXPECT_LT(std::abs(Sample(crash, i)), 600);
}

int Peak(const std::vector<uint8_t>& wav) {
    int peak = 0;
    for (size_t i = 0; i < (wav.size() - 44) / 2; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(Sample(wav, i))));
    return peak;
}

TEST(Media, MusicLoopsSeamlesslyAndTheMixHasRoomForEverything) {
    const std::vector<uint8_t> music = ReadBytes("game-media/music.wav");
    ASSERT_GE(music.size(), 44u);
    EXPECT_EQ(std::string(music.begin(), music.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(music.begin() + 8, music.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(music[20] | (music[21] << 8), 1); // PCM
    EXPECT_EQ(music[22] | (music[23] << 8), 1); // mono
    EXPECT_EQ(music[24] | (music[25] << 8) | (music[26] << 16), 11025);
    EXPECT_EQ(music[34], 16);
    EXPECT_EQ(std::string(music.begin() + 36, music.begin() + 40), "data");
    const uint32_t bytes = music[40] | (music[41] << 8) | (music[42] << 16) | (music[43] << 24);
    ASSERT_EQ(bytes + 44, music.size());
    // At least 30 s before it repeats, at the mixer's wrap 16 samples before the end; the
    // wrapped samples repeat the start, and the seam is no bigger a step than any other.
    const size_t n = bytes / 2;
    EXPECT_GE((n - 16) / 11025.0, 30.0);
    int steepest = 0;
    for (size_t i = 1; i < n; ++i)
        steepest = std::max(steepest, std::abs(Sample(music, i) - Sample(music, i - 1)));
    for (size_t i = 0; i < 16; ++i)
        ASSERT_EQ(Sample(music, n - 16 + i), Sample(music, i));
    EXPECT_LE(std::abs(Sample(music, 0) - Sample(music, n - 17)), steepest);
    // It is music, not silence: it moves all through the loop, second by second.
    for (size_t second = 0; second + 11025 <= n - 16; second += 11025) {
        int loudest = 0;
        for (size_t i = second; i < second + 11025; ++i)
            loudest = std::max(loudest, std::abs(static_cast<int>(Sample(music, i))));
        EXPECT_GT(loudest, Peak(music) / 4) << "second " << second / 11025;
    }

    // The four engines at the camera, the crash and the music all at full gain stay
    // below full scale, and the crash alone is twice the four engines.
    int engines = 0;
    for (const char* name : {"trol.wav", "trol1.wav", "trol2.wav", "trol3.wav"})
        engines += Peak(ReadBytes(std::string("game-media/") + name));
    const int crash = Peak(ReadBytes("game-media/crash.wav"));
    EXPECT_LT(engines + crash + Peak(music), 32767);
    EXPECT_GE(crash, 2 * engines);
}

TEST(Media, IconsAreWindowsIconsWithAMask) {
    for (int size : {32, 16}) {
        SCOPED_TRACE(size);
        const std::string name = size == 32 ? "icon107" : "icon108";
        const std::vector<uint8_t> ico = ReadBytes(kMedia + name + ".ico");
        const size_t maskRow = (size + 31) / 32 * 4;
        ASSERT_EQ(ico.size(), 6 + 16 + 40 + size * size * 4 + maskRow * size);
        EXPECT_EQ(ico[2], 1); // an icon
        EXPECT_EQ(ico[4], 1); // one image
        EXPECT_EQ(ico[6], size);
        EXPECT_EQ(ico[7], size);
        EXPECT_EQ(ico[12], 32);
        EXPECT_EQ(ico[22], 40);                        // BITMAPINFOHEADER
        EXPECT_EQ(ico[30] | (ico[31] << 8), 2 * size); // colour and mask rows
        // The corner is see-through in both the alpha and the mask; the middle is opaque.
        const size_t pixels = 62;
        EXPECT_EQ(ico[pixels + 3], 0);
        EXPECT_EQ(ico[pixels + ((size / 2) * size + size / 2) * 4 + 3], 255);
        EXPECT_EQ(ico[pixels + size * size * 4] & 0x80, 0x80);
        RgbImage copy;
        ASSERT_EQ(ReadBmpFile((kMedia + name + ".bmp").c_str(), copy), BmpResult::Ok);
        EXPECT_EQ(copy.width, size);
    }
}

TEST(Media, LauncherPictureAndHelpPage) {
    RgbImage title;
    ASSERT_EQ(ReadBmpFile("game-media/main.bmp", title), BmpResult::Ok);
    EXPECT_EQ(title.width, 202);
    EXPECT_EQ(title.height, 139);
    const std::vector<uint8_t> bytes = ReadBytes("game-media/help.htm");
    const std::string page(bytes.begin(), bytes.end());
    for (const char* text : {"<html", "</html>", "Trolvan Races", "options.opt", "three laps",
                             "carabao", "Enter", "Esc", "Alt", "joystick"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
    // Self-contained: nothing loaded from elsewhere.
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos);
}

#ifndef _WIN32
TEST(Media, TwoRunsWriteIdenticalFiles) {
    const fs::path tool = fs::path("..") / "tools" / "mediagen";
    if (!fs::exists(tool))
        GTEST_SKIP() << "no mediagen beside the tests";
    const fs::path base = ScratchFolder("mediagen");
    const fs::path a = base / "a", b = base / "b";
    ASSERT_EQ(std::system((tool.string() + " " + a.string()).c_str()), 0);
    ASSERT_EQ(std::system((tool.string() + " " + b.string()).c_str()), 0);
    int files = 0;
    int filesOfB = 0;
    for (const auto& entry : fs::recursive_directory_iterator(a)) {
        if (entry.is_directory())
            continue; // villages/
        const fs::path name = fs::relative(entry.path(), a);
        EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(b / name)) << name;
        EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(fs::path(kMedia) / name)) << name;
        ++files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(b))
        filesOfB += !entry.is_directory();
    EXPECT_EQ(files, filesOfB);
    EXPECT_GE(files, 36);
    fs::remove_all(base);
}
#endif

} // namespace
