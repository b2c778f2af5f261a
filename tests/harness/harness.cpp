// The race harness. It opens the real game window with the real back end and runs the real
// Game, but drives the clock, the seed and the player's inputs itself, so that whole races
// replay exactly and quickly. It is a test tool: the shipped program has none of this.
//
//   trolvan_harness race SEED RACES OUT [autopilot|random|still] [SHOTS-DIR]
//   trolvan_harness loop SECONDS OUT
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/resources.h"
#include "app/shell.h"
#include "audio/sound.h"
#include "core/clock.h"
#include "core/random.h"
#include "display/game.h"
#include "platform/gl.h"
#include "platform/system.h"
#include "platform/window.h"
#include "render/bmp.h"

#if !defined(_WIN32)
#include <SDL.h>
#endif

namespace {

uint32_t scriptedMs = 0;
uint32_t ScriptedClock() {
    return scriptedMs;
}

// Inputs of the player's van that do not come from the harness's own random numbers would
// disturb the game's sequence, so the harness keeps a generator of its own.
uint32_t inputState = 12345;
float InputRandom() {
    inputState = inputState * 1664525u + 1013904223u;
    return static_cast<float>(inputState >> 8) / static_cast<float>(1u << 24);
}

bool OpenWindow() {
    plat::LoadGameString(kStringWindowTitle, shell.windowTitle, 100);
    plat::LoadGameString(kStringClassName, shell.windowClassName, 100);
    shell.options = Options{640, 1, 1, 0, 0, 1};
    ApplyDisplayOptions();
    if (!CreateGameWindow(shell.windowClassName, shell.windowWidth, shell.windowHeight, 16,
                          false)) {
        return false;
    }
    return true;
}

void PumpMessages() {
    plat::Message message;
    while (plat::PeekQueuedMessage(&message, true)) {
        if (message.message != plat::kMsgQuit) {
            plat::TranslateKeyMessage(&message);
            plat::DispatchQueuedMessage(&message);
        }
    }
}

// Steers the player's van along the waypoints with the game's own physics: aim at the next
// corner, ease off when it is near.
int autopilotTarget = 0;
void Autopilot() {
    int n = game.cornerStreets.count;
    if (n < 2) {
        game.steerInput[0] = 0;
        game.throttleInput[0] = 0;
        return;
    }
    float tx = game.waypoints[autopilotTarget][0];
    float tz = game.waypoints[autopilotTarget][1];
    float dx = tx - game.vehiclePosition[0].x;
    float dz = tz - game.vehiclePosition[0].z;
    float d = std::sqrt(dx * dx + dz * dz);
    if (d < 16.0f) {
        autopilotTarget = autopilotTarget + 1 >= n - 1 ? 0 : autopilotTarget + 1;
    }
    float diff = std::atan2(dx, dz) - game.vehicleRotation[0].y;
    while (diff > 3.14159f) {
        diff -= 6.28318f;
    }
    while (diff < -3.14159f) {
        diff += 6.28318f;
    }
    float steer = -2.0f * diff;
    game.steerInput[0] = steer < -1 ? -1 : (steer > 1 ? 1 : steer);
    game.throttleInput[0] = d > 45.0f ? 0.9f : (d > 25.0f ? 0.55f : 0.3f);
}

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool StateIsFinite() {
    if (!Finite(game.eye) || !Finite(game.lookAtPoint)) {
        return false;
    }
    for (int i = 0; i < kVehicleCount; ++i) {
        if (!Finite(game.vehiclePosition[i]) || !Finite(game.vehicleRotation[i]) ||
            !Finite(game.knockVelocity[i]) || !std::isfinite(game.vehicleSpeed[i]) ||
            !std::isfinite(game.knockSpin[i])) {
            return false;
        }
    }
    for (const SoundVoice& voice : soundMixer.voices) {
        if (!std::isfinite(voice.baseRate.load()) || !std::isfinite(voice.rate) ||
            !std::isfinite(voice.gainLeft) || !std::isfinite(voice.gainRight)) {
            return false;
        }
    }
    return true;
}

void SaveFrame(const std::string& path) {
    RgbImage image;
    image.width = shell.windowWidth;
    image.height = shell.windowHeight;
    std::vector<uint8_t> rows(static_cast<size_t>(image.width) * image.height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    image.rgb.resize(rows.size());
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(&image.rgb[static_cast<size_t>(y) * image.width * 3],
                    &rows[static_cast<size_t>(image.height - 1 - y) * image.width * 3],
                    static_cast<size_t>(image.width) * 3);
    }
    WriteBmp24File(path.c_str(), image);
}

long ResidentKilobytes() {
#if defined(__linux__)
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return resident * 4;
#else
    return -1;
#endif
}

int RunRaces(uint32_t seed, int races, const char* outPath, const std::string& driver,
             const char* shotsDir) {
    scriptedMs = seed;
    SetClockSource(ScriptedClock);
    if (!OpenWindow()) {
        std::fprintf(stderr, "no game window\n");
        return 2;
    }
    game.Init(shell.mainWindow, shell.windowWidth, shell.windowHeight, shell.options);
    std::FILE* out = std::fopen(outPath, "w");
    if (!out) {
        return 2;
    }
    std::fprintf(out, "seed %u waypoints %d\n", seed, game.cornerStreets.count);

    const uint32_t stepMs = 33; // a frame every tick: 33 ms is safely over the 30 ms threshold
    int finished = 0;
    long ticks = 0;
    int32_t lastState = game.raceState;
    long memoryAfterFirst = -1;
    bool finite = true;
    float stuckSince[kVehicleCount] = {};
    Vec3 stuckAt[kVehicleCount];
    float worstStuck = 0;
    float raceClock = 0;
    bool resultShot = false;
    // Pictures of the HUD through one race: the three lamps, racing, and the result line.
    const float shotTimes[] = {0.5f, 3.5f, 4.5f, 9.0f};
    const char* shotNames[] = {"countdown-red", "countdown-yellow", "countdown-green", "racing"};
    int nextShot = 0;

    while (finished < races && ticks < 200000) {
        scriptedMs += stepMs;
        PumpMessages();
        if (driver == "autopilot") {
            Autopilot();
        } else if (driver == "random") {
            game.steerInput[0] = InputRandom() * 2 - 1;
            game.throttleInput[0] = InputRandom() * 2 - 1;
        } else {
            game.steerInput[0] = 0;
            game.throttleInput[0] = 0;
        }
        float before = game.frameTime;
        game.Frame();
        if (game.frameTime == before) {
            continue;
        }
        ++ticks;
        raceClock = game.frameTime - game.raceStartTime;
        if (!StateIsFinite()) {
            finite = false;
        }
        if (shotsDir && finished == 0 && nextShot < 4 && raceClock >= shotTimes[nextShot]) {
            SaveFrame(std::string(shotsDir) + "/" + shotNames[nextShot] + ".bmp");
            ++nextShot;
        }
        if (shotsDir && !resultShot && game.raceState == kRaceFinished && game.raceTimer < 9.0f) {
            SaveFrame(std::string(shotsDir) + "/result.bmp");
            resultShot = true;
        }
        for (int i = 0; i < kVehicleCount; ++i) {
            if (game.raceState != kRaceRunning || (driver == "still" && i == 0)) {
                stuckSince[i] = game.frameTime;
                stuckAt[i] = game.vehiclePosition[i];
                continue;
            }
            float dx = game.vehiclePosition[i].x - stuckAt[i].x;
            float dz = game.vehiclePosition[i].z - stuckAt[i].z;
            if (dx * dx + dz * dz > 25.0f) {
                stuckSince[i] = game.frameTime;
                stuckAt[i] = game.vehiclePosition[i];
            } else if (game.frameTime - stuckSince[i] > worstStuck) {
                worstStuck = game.frameTime - stuckSince[i];
            }
        }
        if (lastState == kRaceRunning && game.raceState == kRaceFinished) {
            std::fprintf(out, "race %d winner %d time %.2f laps %d %d %d %d\n", finished,
                         game.winner, game.finishTime, game.lapCount[0], game.lapCount[1],
                         game.lapCount[2], game.lapCount[3]);
        }
        if (lastState == kRaceFinished && game.raceState == kRaceCountdown) {
            ++finished;
            if (finished == 1) {
                memoryAfterFirst = ResidentKilobytes();
            }
            for (int i = 0; i < kVehicleCount; ++i) {
                std::fprintf(out, "  end %d position %.4f %.4f heading %.4f\n", i,
                             game.vehiclePosition[i].x, game.vehiclePosition[i].z,
                             game.vehicleRotation[i].y);
            }
        }
        lastState = game.raceState;
    }
    std::fprintf(out, "races %d ticks %ld finite %d stuck-max %.1f memory-kb %ld %ld\n", finished,
                 ticks, finite ? 1 : 0, worstStuck, memoryAfterFirst, ResidentKilobytes());
    std::fclose(out);
    return finished == races && finite ? 0 : 1;
}

// The frame loop on the real clock: how late each frame starts after its due time, and how
// much processor time the process uses meanwhile.
int RunLoopBench(int seconds, const char* outPath) {
    if (!OpenWindow()) {
        return 2;
    }
    game.Init(shell.mainWindow, shell.windowWidth, shell.windowHeight, shell.options);
    std::vector<float> lateness;
    lateness.reserve(static_cast<size_t>(seconds) * 40);
    double cpuStart = plat::ProcessCpuSeconds();
    float start = ClockSeconds();
    float lastFrame = game.frameTime;
    int exitCode = 0;
    while (ClockSeconds() - start < static_cast<float>(seconds)) {
        RunMessageLoopOnce(nullptr, exitCode);
        if (game.frameTime != lastFrame) {
            lateness.push_back((game.frameTime - lastFrame - 0.03f) * 1000.0f);
            lastFrame = game.frameTime;
        }
    }
    double cpu = plat::ProcessCpuSeconds() - cpuStart;
    std::vector<float> sorted = lateness;
    std::sort(sorted.begin(), sorted.end());
    std::FILE* out = std::fopen(outPath, "w");
    if (!out || sorted.empty()) {
        return 2;
    }
    std::fprintf(
        out, "frames %zu cpu-seconds %.3f over %d s; lateness ms median %.2f p99 %.2f max %.2f\n",
        sorted.size(), cpu, seconds, sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100],
        sorted.back());
    std::fclose(out);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
#if !defined(_WIN32)
    // What the Linux entry point does before the game starts; GTK is not needed here.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
#endif
    if (argc >= 5 && std::strcmp(argv[1], "race") == 0) {
        std::string driver = argc >= 6 ? argv[5] : "autopilot";
        return RunRaces(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)),
                        std::atoi(argv[3]), argv[4], driver, argc >= 7 ? argv[6] : nullptr);
    }
    if (argc >= 4 && std::strcmp(argv[1], "loop") == 0) {
        return RunLoopBench(std::atoi(argv[2]), argv[3]);
    }
    std::fprintf(stderr, "usage: trolvan_harness race SEED RACES OUT [autopilot|random|still] "
                         "[SHOTS-DIR]\n       trolvan_harness loop SECONDS OUT\n");
    return 2;
}
