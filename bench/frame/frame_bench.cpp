// Times building the track from the game's map and drawing one frame of the village at
// 1024 x 720 in a hidden window, with the processor time per frame and the GL calls a frame
// makes, then the same frame stage by stage (each stage finished before the next starts, so
// that the renderer's threads are counted with the stage that gave them work).
//   trolvan_frame_bench [FRAMES] [--draw-all]
// --draw-all hands the scene a clip volume that keeps everything, as if nothing were culled.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/clock.h"
#include "core/media.h"
#include "formats/bmp.h"
#include "game/game.h"
#include "game/scene.h"
#include "platform/gl.h"
#include "platform/system.h"
#include "platform/window.h"
#include "render/matrix.h"
#include "render/scenery.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <SDL.h>
#endif

namespace {

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Each stage but the burst enables the four vertex arrays and disables them at its end.
constexpr long kMeshPassCalls = 8 * (kSceneStageCount - 1);
// The four array pointers, set whenever a draw's mesh is not the one drawn before it.
constexpr long kPointerCalls = 4;

// Each drawn Model costs a matrix load and the draw, a bind when it has a texture and two more
// calls when it blends; its mesh is pointed at the given number of times.
long DrawCalls(const Model& model, long times, long meshChanges) {
    if (!model.loaded) {
        return 0;
    }
    return times * (2 + (model.texture ? 1 : 0) + (model.blend ? 2 : 0)) +
           kPointerCalls * meshChanges;
}

long GlCallsPerFrame(const Game& g, int batchesInView) {
    long calls = 2 + 4 + 2; // clear, view push/look-at/pop, HUD mode changes
    calls += kMeshPassCalls;
    calls += 2 + DrawCalls(g.skyDomeModel, 1, 1);
    if (g.scenery.built) {
        // The fixed pieces: per kind a bind and the identity, then the batches in view, each
        // a run of its own.
        calls += 2 * kSceneryKindCount + (kPointerCalls + 1) * batchesInView;
    } else {
        const long straights = g.race.straightStreets.count, corners = g.race.cornerStreets.count;
        calls += DrawCalls(g.straightStreetModel, straights, straights);
        calls += DrawCalls(g.cornerStreetModel, corners, corners);
        if (straights + corners > 0) {
            calls += DrawCalls(g.straightStreetModel, 1, 1); // the start cell's tile
        }
    }
    calls += DrawCalls(g.wheelModel, 16, 1);
    calls += DrawCalls(g.storeModel, 1, 1) + DrawCalls(g.houseModel, 1, 1) +
             DrawCalls(g.carabaoModel, 1, 1) + DrawCalls(g.waterTowerModel, 1, 1);
    if (!g.scenery.built) {
        const long fences = g.race.fences.count + 3L * g.race.roofs.count;
        calls += DrawCalls(g.fenceModel, fences, 1);
        calls += DrawCalls(g.wallModel, g.race.walls.count, 1) +
                 DrawCalls(g.kuboModel, g.race.kubos.count, 1) +
                 DrawCalls(g.roofModel, g.race.roofs.count, 1);
    }
    // The vans share one mesh.
    for (int i = 0; i < kVehicleCount; ++i) {
        calls += DrawCalls(g.vehicleModels[i], 1, i == 0 ? 1 : 0);
    }
    calls += 2;
    // Each palm's four leaves, then its trunk: two meshes in turn.
    const long palms = g.race.palmTrunks.count;
    calls += DrawCalls(g.palmLeafModel, 4 * palms, palms) + DrawCalls(g.palmModel, palms, palms);
    // The HUD transfer: the panel's upload, four capabilities saved, set and put back, the
    // matrices, the viewport read, the quad's three arrays and the binding put back. The
    // particle pass draws nothing while idle.
    calls += 37;
    return calls;
}

// What the renderer did for a stage, from its own counters (pipeline statistics and an occlusion
// query): triangles sent, triangles left after clipping, fragments shaded and fragments kept.
// A driver without the statistics gives none, and the table says so.
constexpr GLenum kPrimitivesSubmitted = 0x82EF;
constexpr GLenum kClippingInput = 0x82F6;
constexpr GLenum kClippingOutput = 0x82F7;
constexpr GLenum kFragmentInvocations = 0x82F4;
constexpr GLenum kSamplesPassed = 0x8914;
constexpr GLenum kQueryResult = 0x8866;
constexpr GLenum kCounterQueries[] = {kPrimitivesSubmitted, kClippingInput, kClippingOutput,
                                      kFragmentInvocations, kSamplesPassed};
constexpr int kCounterCount = 5;

struct RendererCounters {
    using GenQueries = void(APIENTRY*)(GLsizei, GLuint*);
    using BeginQuery = void(APIENTRY*)(GLenum, GLuint);
    using EndQuery = void(APIENTRY*)(GLenum);
    using GetQueryObject = void(APIENTRY*)(GLuint, GLenum, GLuint*);
    GenQueries gen = nullptr;
    BeginQuery begin = nullptr;
    EndQuery end = nullptr;
    GetQueryObject get = nullptr;
    GLuint queries[kSceneStageCount + 1][kCounterCount] = {};
    double sums[kSceneStageCount + 1][kCounterCount] = {};

    static void* Find(const char* name) {
#if defined(_WIN32)
        return reinterpret_cast<void*>(wglGetProcAddress(name));
#else
        return SDL_GL_GetProcAddress(name);
#endif
    }
    bool Open() {
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (extensions == nullptr ||
            std::strstr(extensions, "GL_ARB_pipeline_statistics_query") == nullptr) {
            return false;
        }
        gen = reinterpret_cast<GenQueries>(Find("glGenQueries"));
        begin = reinterpret_cast<BeginQuery>(Find("glBeginQuery"));
        end = reinterpret_cast<EndQuery>(Find("glEndQuery"));
        get = reinterpret_cast<GetQueryObject>(Find("glGetQueryObjectuiv"));
        if (gen == nullptr || begin == nullptr || end == nullptr || get == nullptr) {
            return false;
        }
        for (GLuint* stage : queries) {
            gen(kCounterCount, stage);
        }
        return glGetError() == GL_NO_ERROR;
    }
    bool Opened() const {
        return get != nullptr;
    }
    void Begin(int stage) {
        for (int k = 0; k < kCounterCount; ++k) {
            begin(kCounterQueries[k], queries[stage][k]);
        }
    }
    void End(int stage) {
        for (int k = 0; k < kCounterCount; ++k) {
            end(kCounterQueries[k]);
        }
        for (int k = 0; k < kCounterCount; ++k) {
            GLuint value = 0;
            get(queries[stage][k], kQueryResult, &value);
            sums[stage][k] += value;
        }
    }
};

void SleepMs(int ms) {
#if defined(_WIN32)
    Sleep(static_cast<DWORD>(ms));
#else
    SDL_Delay(static_cast<Uint32>(ms));
#endif
}

const char* StageName(SceneStage stage) {
    switch (stage) {
    case SceneStage::SkyDome:
        return "sky dome";
    case SceneStage::Streets:
        return "streets";
    case SceneStage::Wheels:
        return "wheels";
    case SceneStage::Buildings:
        return "buildings, fences, walls";
    case SceneStage::Huts:
        return "huts";
    case SceneStage::Vans:
        return "vans";
    case SceneStage::Roofs:
        return "roofs";
    case SceneStage::Palms:
        return "palms";
    case SceneStage::Particles:
        return "particles";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    plat::PrepareRenderer(); // the game's own renderer settings
#if !defined(_WIN32)
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
#endif
    const int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    const bool drawAll = argc > 2 && std::strcmp(argv[2], "--draw-all") == 0;
    const int width = 1024, height = 720;

    // The track alone, from the map file, as the game builds it.
    char mapPath[kPathCapacity];
    MakeMediaPath(mapPath, "map.bmp");
    RgbImage map;
    if (ReadBmpFile(mapPath, map) != BmpResult::Ok) {
        std::fprintf(stderr, "no map at %s\n", mapPath);
        return 2;
    }
    const int builds = 200;
    double t0 = Now();
    for (int i = 0; i < builds; ++i) {
        auto fresh = std::make_unique<Race>();
        RgbImage image;
        if (ReadBmpFile(mapPath, image) == BmpResult::Ok) {
            fresh->BuildTrackFromImage(&image);
        }
    }
    const double buildMs = (Now() - t0) * 1000.0 / builds;

    if (!plat::CreateHiddenGLContext(width, height)) {
        std::fprintf(stderr, "no GL context\n");
        return 2;
    }
    Options options{1024, 1, 1, 0, 0, 1};
    game.Init(nullptr, width, height, options);
    game.race.raceState = kRaceRunning;
    game.PlaceModels(); // the vans' Models take their placements
    game.FollowVehicle();
    game.DrawHud();

    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        LookAt(game.views[0].eye, game.views[0].lookAtPoint, game.views[0].up);
        glMatrixMode(GL_MODELVIEW);
        if (drawAll) {
            const ClipVolume everything{};
            for (int s = 0; s < kSceneStageCount; ++s) {
                DrawSceneStage(game, static_cast<SceneStage>(s), everything);
            }
        } else {
            game.DrawScene();
        }
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        game.hud.DrawToFrame();
        glFinish(); // the frame's whole cost, rasterising included
    };
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    const double cpu0 = plat::ProcessCpuSeconds();
    const double wall0 = Now();
    for (int i = 0; i < frames; ++i) {
        frame();
    }
    const double wallMs = (Now() - wall0) * 1000.0 / frames;
    game.scenery.batchesDrawn = 0;
    frame();
    const int batchesInView = game.scenery.batchesDrawn;
    const double cpuMs = (plat::ProcessCpuSeconds() - cpu0) * 1000.0 / frames;

    // The same frames at the game's pace: one every 30 ms, the rest of the step spent waiting as
    // the game waits for its next frame. What the caches lost while the program slept is paid
    // again in each frame.
    double pacedCpu = 0;
    for (int i = 0; i < frames; ++i) {
        const double due = Now() + 0.03;
        const double c0 = plat::ProcessCpuSeconds();
        frame();
        pacedCpu += plat::ProcessCpuSeconds() - c0;
        const double left = due - Now();
        if (left > 0) {
            SleepMs(static_cast<int>(left * 1000.0));
        }
    }
    const double pacedCpuMs = pacedCpu * 1000.0 / frames;

    RendererCounters counters;
    const bool counted = counters.Open();
    // Stage by stage: the scene's stages, then the HUD transfer.
    double stageCpu[kSceneStageCount + 1] = {};
    double stageWall[kSceneStageCount + 1] = {};
    for (int i = 0; i < frames; ++i) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        LookAt(game.views[0].eye, game.views[0].lookAtPoint, game.views[0].up);
        glMatrixMode(GL_MODELVIEW);
        ClipVolume clip{};
        if (!drawAll) {
            glGetFloatv(GL_PROJECTION_MATRIX, clip.m);
        }
        glFinish();
        for (int s = 0; s <= kSceneStageCount; ++s) {
            const double c0 = plat::ProcessCpuSeconds();
            const double w0 = Now();
            if (counted) {
                counters.Begin(s);
            }
            if (s < kSceneStageCount) {
                DrawSceneStage(game, static_cast<SceneStage>(s), clip);
            } else {
                glMatrixMode(GL_PROJECTION);
                glPopMatrix();
                game.hud.DrawToFrame();
            }
            glFinish();
            stageCpu[s] += plat::ProcessCpuSeconds() - c0;
            stageWall[s] += Now() - w0;
            if (counted) {
                counters.End(s); // after the timing: reading the results waits on nothing
            }
        }
    }
    // The first frames of the race's first dust burst, against a frame without one: a
    // renderer state met only now is compiled in the middle of the race.
    double burstMs[3] = {};
    game.burstOrigin = {game.views[0].lookAtPoint.x, 1.0f, game.views[0].lookAtPoint.z};
    game.race.frameDelta = 0.03f;
    game.particles.StartBurst();
    for (double& ms : burstMs) {
        const double w = Now();
        frame();
        ms = (Now() - w) * 1000.0;
    }
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("track build: %.3f ms (mean of %d)\n", buildMs, builds);
    std::printf("frame %dx%d: %.2f ms wall, %.2f ms processor time (all threads), %ld GL calls "
                "(mean of %d)\n",
                width, height, wallMs, cpuMs, GlCallsPerFrame(game, batchesInView), frames);
    std::printf("frame at the game's pace (one every 30 ms): %.2f ms processor time\n", pacedCpuMs);
    std::printf("first burst frames: %.2f %.2f %.2f ms wall\n", burstMs[0], burstMs[1], burstMs[2]);
    for (int s = 0; s <= kSceneStageCount; ++s) {
        std::printf("  %-26s %6.2f ms processor time %6.2f ms wall\n",
                    s < kSceneStageCount ? StageName(static_cast<SceneStage>(s)) : "HUD transfer",
                    stageCpu[s] * 1000.0 / frames, stageWall[s] * 1000.0 / frames);
    }
    if (counted) {
        std::printf("the renderer's counters a frame: triangles sent, after clipping, fragments "
                    "shaded, kept\n");
        double total[kCounterCount] = {};
        for (int s = 0; s <= kSceneStageCount; ++s) {
            const double* v = counters.sums[s];
            std::printf("  %-26s %7.0f %7.0f %9.0f %9.0f\n",
                        s < kSceneStageCount ? StageName(static_cast<SceneStage>(s))
                                             : "HUD transfer",
                        v[1] / frames, v[2] / frames, v[3] / frames, v[4] / frames);
            for (int k = 0; k < kCounterCount; ++k) {
                total[k] += v[k] / frames;
            }
        }
        std::printf("  %-26s %7.0f %7.0f %9.0f %9.0f\n", "whole frame", total[1], total[2],
                    total[3], total[4]);
    } else {
        std::printf("the renderer's counters: not offered by this driver\n");
    }
    game.Shutdown();
    return 0;
}
