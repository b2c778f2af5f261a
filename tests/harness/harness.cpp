// The race harness. It opens the real game window with the real back end and runs the real
// Game, but drives the clock, the seed and the player's inputs itself, so that whole races
// replay exactly and quickly. It is a test tool: the shipped program has none of this.
//
//   trolvan_harness race SEED RACES OUT [autopilot|random|still] [SHOTS-DIR] [FLAGS]
//   trolvan_harness run SEED SECONDS OUT [autopilot|random|still] [FLAGS]
//   trolvan_harness cup SEED OUT [autopilot|random|still] [SHOTS-DIR] [FLAGS]
//   trolvan_harness loop SECONDS OUT
//   trolvan_harness sound SEED SECONDS OUT.raw [autopilot|random|still|full|hut] [FLAGS]
//   trolvan_harness watch REPLAY OUT [FLAGS]
//
// race: RACES whole races back to back; run: SECONDS of game time, then what the game loaded;
// sound: SECONDS of game time, and the mixed stream (16-bit stereo, 11025 Hz) mixed in step
// with the scripted clock, so that a seed always gives the same bytes; watch: a replay watched
// with pauses and jumps, each jump checked to land exactly; cup: one race round each village
// of a cup (--villages NAME,NAME..., or the three shipped), each race's result and the table
// after it, then "cup winner COLOUR POINTS", and each race's replay in OUT-N.trr (with
// SHOTS-DIR, cup-board-N.bmp: the window at each finish, its result board and table). The driver
// "full" holds full throttle straight ahead, as a pointer at the top of the window does; "hut"
// drives at full throttle into the hut nearest the start and stays pinned against it; "mouse"
// is a hand on the mouse that never holds still: the pointer wanders a few pixels every frame,
// the busiest input a replay records.
// FLAGS:
//   --no-draw  every frame goes through Game::Frame and ticks as usual, but draws nothing:
//              a software rasteriser spends almost all of a frame's time on the picture
//   --options  read media/options.opt with the game's own reader (the window stays a
//              640 x 480 window) and the Controls and Sound settings of settings.txt;
//              otherwise windowed 640 x 480, lights, high quality
//   --skill easy|normal|hard  the computer drivers' skill (normal, as the game's default)
//   --time-trial  the player races alone against the ghost of the best race, as File > Time
//              Trial starts it
//   --replay FILE  writes the replay of the first race the game recorded (the first race
//              in "race", up to the frame before its restart) to FILE; the harness otherwise
//              keeps no replay
//   --voices FILE  (sound) after every mixed block, a line of the race's state, the player's
//              van's contact frames with vans and objects, the van whose crash plays, and
//              each voice: playing, rate, its note before the Doppler shift, distance,
//              gains, play position
//   --pause A B  (sound) presses P at A and at B seconds of game time
//   --race-information  shows the race information beside the panel and writes each van's
//              place and best lap at each finish, and with SHOTS-DIR laps.bmp at 100 s of
//              racing and result-late.bmp 2 s before the restart; otherwise the panel is
//              drawn alone
//   --players N  N players on one screen (2 to 4): player 2's van is driven by an autopilot of
//              its own through player 2's controls, players 3 and 4 have no pads (the computer
//              drives theirs); each finish then writes every view's van and the place its
//              information shows. With --no-draw the shots are still drawn, each on its own
//   --records  keeps the records in media/records.txt, with the replays that set them, and
//              says on the result line when one falls (with SHOTS-DIR, result-NN.bmp show
//              that line every half second); the harness otherwise keeps none
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/cup_play.h"
#include "app/options.h"
#include "app/player_settings.h"
#include "app/shell.h"
#include "audio/sound.h"
#include "core/clock.h"
#include "core/maths.h"
#include "core/random.h"
#include "formats/bmp.h"
#include "game/cup.h"
#include "game/cup_race.h"
#include "game/game.h"
#include "game/playback.h"
#include "hud/hud.h"
#include "net/autopilot.h"
#include "platform/gl.h"
#include "platform/system.h"
#include "platform/window.h"
#include "render/texture.h"
#include "replay/records.h"
#include "replay/replay.h"
#include "resources/resources.h"
#include "village/shipped.h"
#include "village/villages.h"

#if !defined(_WIN32)
#include <SDL.h>
#endif

namespace {

// The game's clock from the first scripted start on.
std::unique_ptr<ScriptedClock> scriptedClock;

bool noDraw = false;
bool readOptionsFile = false;
DriverSkill skill = DriverSkill::Normal;
bool skillGiven = false; // over the settings file's, with --options
bool timeTrial = false;
const char* replayOut = nullptr;
bool keepRecords = false;
bool raceInformation = false; // the race information beside the panel, as the game's default
int players = 1;              // on one screen
NetAutopilot partnerPilot;    // player 2's hands
const char* cupVillageNames = nullptr; // "cup": the villages raced, or the shipped three
bool replayWritten = false;
const char* voicesOut = nullptr;     // sound: every block's voices, one line each
int pauseFrom = -1, pauseUntil = -1; // sound: P pressed at these seconds of game time

void WriteFirstReplay(const Replay& replay) {
    if (replayOut == nullptr || replayWritten) {
        return;
    }
    replayWritten = true;
    const std::vector<uint8_t> bytes = EncodeReplay(replay);
    std::FILE* file = std::fopen(replayOut, "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "the replay cannot be written to %s\n", replayOut);
    }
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
    shell.options = Options{640, 1, 1, 0, 0, 1};
    if (readOptionsFile) {
        LoadOptions(shell.options);
        // The harness always runs in a window of the game's smallest size.
        shell.options.width = 640;
        shell.options.windowed = 1;
        LoadPlayerSettings();
    }
    ApplyDisplayOptions();
    if (!CreateGameWindow(shell.windowTitle, shell.windowWidth, shell.windowHeight, 16, false)) {
        return false;
    }
    return true;
}

void InitGame() {
    if (readOptionsFile) {
        ApplyPlayerSettings(shell.windowWidth);
    }
    if (raceInformation) {
        game.views[0].info = &game.info;
        game.views[0].result = &game.resultBoard;
        game.resultBoard.zoom = game.hud.zoom;
        game.info.zoom = game.hud.zoom;
    }
    game.timeTrial = timeTrial ? 1 : 0;
    game.players = static_cast<uint8_t>(players);
    game.Init(shell.mainWindow, shell.windowWidth, shell.windowHeight, shell.options);
    game.simulateOnly = noDraw ? 1 : 0;
    if (skillGiven) {
        game.race.driverSkill = skill;
        // The replay's header was made with the game's skill: it must name the one raced.
        if (game.replayRecorder.recording()) {
            game.replayRecorder.Begin(game.replayHeader, game.race);
        }
    }
    game.keepReplays = 0;
    game.trial.keepRecords = keepRecords ? 1 : 0;
    game.replayFinished = WriteFirstReplay;
}

// The window's messages are handled (the window system needs them), but a key held or the
// pointer moved on the harness's display must not drive: a race reads only its script.
void PumpMessages() {
    const float steer = game.playerSteer;
    const float throttle = game.playerThrottle;
    while (plat::DispatchNextEvent()) {
    }
    std::memset(game.keys, 0, sizeof(game.keys));
    game.playerSteer = steer;
    game.playerThrottle = throttle;
}

// Steers the player's van along the waypoints with the game's own physics: aim at the next
// corner, ease off when it is near.
int autopilotTarget = 0;
void Autopilot() {
    int n = game.race.cornerStreets.count;
    if (n < 2) {
        game.playerSteer = 0;
        game.playerThrottle = 0;
        return;
    }
    if (game.race.raceState == kRaceCountdown) {
        autopilotTarget = 0; // every race starts from the first corner again
    }
    float tx = game.race.waypoints[autopilotTarget][0];
    float tz = game.race.waypoints[autopilotTarget][1];
    float dx = tx - game.race.vehiclePosition[0].x;
    float dz = tz - game.race.vehiclePosition[0].z;
    float d = std::sqrt(dx * dx + dz * dz);
    if (d < 16.0f) {
        autopilotTarget = autopilotTarget + 1 >= n - 1 ? 0 : autopilotTarget + 1;
    }
    float diff = Atan2F(dx, dz) - game.race.vehicleRotation[0].y;
    while (diff > 3.14159f) {
        diff -= 6.28318f;
    }
    while (diff < -3.14159f) {
        diff += 6.28318f;
    }
    float steer = -2.0f * diff;
    game.playerSteer = steer < -1 ? -1 : (steer > 1 ? 1 : steer);
    game.playerThrottle = d > 45.0f ? 0.9f : (d > 25.0f ? 0.55f : 0.3f);
}

// A player pulling the mouse about: a random steering and throttle, each held for a random
// 0.3 to 2 s, so that the van really drives somewhere and hits things.
float randomHoldUntil = 0;
void RandomDriver() {
    if (game.race.frameTime >= randomHoldUntil) {
        game.playerSteer = InputRandom() * 2 - 1;
        game.playerThrottle = InputRandom() * 2 - 1;
        randomHoldUntil = game.race.frameTime + 0.3f + 1.7f * InputRandom();
    }
}

// Full throttle at the hut nearest the start, and on against it: a van pinned there.
int pinnedHut = -1;
void HutDriver() {
    const Race& race = game.race;
    const Vec3& at = race.vehiclePosition[0];
    if (pinnedHut < 0) {
        float best = 1e30f;
        for (int k = 0; k < race.kubos.count; ++k) {
            const float dx = race.kubos.items[k].m[12] - at.x,
                        dz = race.kubos.items[k].m[14] - at.z;
            if (dx * dx + dz * dz < best) {
                best = dx * dx + dz * dz;
                pinnedHut = k;
            }
        }
    }
    if (pinnedHut < 0) {
        game.playerSteer = game.playerThrottle = 0;
        return;
    }
    const float dx = race.kubos.items[pinnedHut].m[12] - at.x;
    const float dz = race.kubos.items[pinnedHut].m[14] - at.z;
    float diff = Atan2F(dx, dz) - race.vehicleRotation[0].y;
    while (diff > 3.14159f) {
        diff -= 6.28318f;
    }
    while (diff < -3.14159f) {
        diff += 6.28318f;
    }
    const float steer = -2.0f * diff;
    game.playerSteer = steer < -1 ? -1 : (steer > 1 ? 1 : steer);
    game.playerThrottle = 1;
}

int mouseX = 320, mouseY = 100;
void MouseDriver() {
    mouseX = std::clamp(mouseX + static_cast<int>(InputRandom() * 7) - 3, 0, 639);
    mouseY = std::clamp(mouseY + static_cast<int>(InputRandom() * 5) - 2, 0, 479);
    game.playerSteer = 2.0f * static_cast<float>(mouseX) / 640.0f - 1.0f;
    game.playerThrottle = -(2.0f * static_cast<float>(mouseY) / 480.0f - 1.0f);
}

void Drive(const std::string& driver) {
    if (players > 1) {
        if (game.race.raceState == kRaceCountdown) {
            partnerPilot.target = 0;
        }
        const NetControls partner = partnerPilot.Drive(game.race, 1);
        game.partnerSteer[0] = partner.steer;
        game.partnerThrottle[0] = partner.throttle;
    }
    if (driver == "mouse") {
        MouseDriver();
    } else if (driver == "autopilot") {
        Autopilot();
    } else if (driver == "random") {
        RandomDriver();
    } else if (driver == "full") {
        game.playerSteer = 0;
        game.playerThrottle = 1;
    } else if (driver == "hut") {
        HutDriver();
    } else {
        game.playerSteer = 0;
        game.playerThrottle = 0;
    }
}

bool Finite(float v) {
    return std::isfinite(v);
}

bool Finite(const Vec3& v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}

// The first value found that is not finite, or nullptr.
const char* NonFiniteValue() {
    if (!Finite(game.views[0].eye) || !Finite(game.views[0].lookAtPoint)) {
        return "camera";
    }
    for (int i = 0; i < kVehicleCount; ++i) {
        if (!Finite(game.race.vehiclePosition[i]) || !Finite(game.race.vehicleRotation[i]) ||
            !Finite(game.race.vehiclePreviousPosition[i]) || !Finite(game.race.knockVelocity[i]) ||
            !Finite(game.race.vehicleSpeed[i]) || !Finite(game.race.knockSpin[i]) ||
            !Finite(game.race.wheelRoll[i]) || !Finite(game.race.wheelSteer[i]) ||
            !Finite(game.race.steerInput[i]) || !Finite(game.race.throttleInput[i])) {
            return "vehicle";
        }
        for (float element : game.race.vehicleMatrix[i].m) {
            if (!Finite(element)) {
                return "vehicle matrix";
            }
        }
    }
    for (const SoundVoice& voice : soundMixer.voices) {
        if (!Finite(voice.baseRate.load()) || !Finite(voice.rate) || !Finite(voice.gainLeft) ||
            !Finite(voice.gainRight) || !Finite(voice.lastDistance) ||
            !Finite(voice.directWeight) || !Finite(voice.behindWeight)) {
            return "voice";
        }
    }
    return nullptr;
}

void SaveFrame(const std::string& path) {
    if (noDraw) {
        game.DrawFrame(); // the frames ran undrawn: this one is drawn for the picture
    }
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
    size_t bytes = plat::ProcessResidentBytes();
    return bytes == 0 ? -1 : static_cast<long>(bytes / 1024);
}

// Watches every vehicle during racing: the longest time one stayed within 5 units of where it
// was. The player's van is watched apart, since only the computer vans must always go on.
struct StuckWatch {
    float since[kVehicleCount] = {};
    Vec3 at[kVehicleCount];
    float worst[kVehicleCount] = {};

    void Update() {
        for (int i = 0; i < kVehicleCount; ++i) {
            float dx = game.race.vehiclePosition[i].x - at[i].x;
            float dz = game.race.vehiclePosition[i].z - at[i].z;
            if (game.race.raceState != kRaceRunning || dx * dx + dz * dz > 25.0f) {
                since[i] = game.race.frameTime;
                at[i] = game.race.vehiclePosition[i];
            } else {
                worst[i] = std::max(worst[i], game.race.frameTime - since[i]);
            }
        }
    }
    float WorstComputer() const { return std::max({worst[1], worst[2], worst[3]}); }
};

void WritePositions(std::FILE* out, const char* what, const Vec3* position, const Vec3* rotation) {
    for (int i = 0; i < kVehicleCount; ++i) {
        std::fprintf(out, "  %s %d position %.4f %.4f heading %.4f\n", what, i, position[i].x,
                     position[i].z, rotation[i].y);
    }
}

// One scripted frame: 33 ms on the clock, the messages, the player's inputs, Game::Frame.
// Returns true when the frame ran (and so the game ticked).
bool StepFrame(const std::string& driver) {
    const uint32_t stepMs = 33; // a frame every tick: 33 ms is safely over the 30 ms threshold
    scriptedClock->Advance(stepMs);
    PumpMessages();
    Drive(driver);
    float before = game.race.frameTime;
    game.Frame();
    game.KeepFinishedReplay();
    // A game that stops ticking would keep every loop here going for ever: a minute of
    // scripted frames without a tick ends the harness.
    static int framesWithoutTick = 0;
    framesWithoutTick = game.race.frameTime != before ? 0 : framesWithoutTick + 1;
    if (framesWithoutTick > 1800) {
        std::fprintf(stderr, "the game stopped ticking\n");
        std::exit(3);
    }
    return game.race.frameTime != before;
}

// The game on the scripted clock from `seed` (which also seeds its random numbers), in its
// window; returns the opened result file, or nullptr when either cannot be had.
std::FILE* StartScriptedGame(uint32_t seed, const char* outPath) {
    scriptedClock.reset(); // one scripted clock at a time
    scriptedClock = std::make_unique<ScriptedClock>(seed);
    if (!OpenWindow()) {
        std::fprintf(stderr, "no game window\n");
        return nullptr;
    }
    InitGame();
    return std::fopen(outPath, "w");
}

int RunRaces(uint32_t seed, int races, const char* outPath, const std::string& driver,
             const char* shotsDir) {
    std::FILE* out = StartScriptedGame(seed, outPath);
    if (!out) {
        return 2;
    }
    std::fprintf(out, "seed %u waypoints %d\n", seed, game.race.cornerStreets.count);

    int finished = 0;
    long ticks = 0;
    int32_t lastState = game.race.raceState;
    long memoryAfterFirst = -1;
    const char* nonFinite = nullptr;
    long nonFiniteTick = -1;
    StuckWatch stuck;
    Vec3 lastPosition[kVehicleCount];
    Vec3 lastRotation[kVehicleCount];
    uint64_t lastDigest = 0;
    float raceClock = 0;
    float finishedAt = 0;
    bool resultShot = false;
    bool lapsShot = false;
    bool lateResultShot = false;
    int recordShot = 0;
    // Pictures through one race: the three lamps, racing, views from round the village for
    // comparing the scene between builds, and the result line.
    const float shotTimes[] = {0.5f, 3.5f, 4.5f, 9.0f, 15.0f, 22.0f, 30.0f, 40.0f, 50.0f};
    const char* shotNames[] = {"countdown-red", "countdown-yellow", "countdown-green",
                               "racing",        "view-15",          "view-22",
                               "view-30",       "view-40",          "view-50"};
    constexpr int kShots = static_cast<int>(sizeof(shotTimes) / sizeof(shotTimes[0]));
    int nextShot = 0;
    // The dust of the first race's first crash, a few frames after it rose: its points come
    // from the seed alone, so two runs place every one of them alike.
    const long burstShotDelay = 8;
    long burstShotTick = -1;
    bool burstShot = false;
    float lastBurstElapsed = game.particles.elapsed;
    // No race of the game lasts an hour of game time: past that the harness gives up.
    const long tickLimit = static_cast<long>(races) * 3600 * 1000 / 33;

    while (finished < races && ticks < tickLimit) {
        if (!StepFrame(driver)) {
            continue;
        }
        ++ticks;
        raceClock = game.race.frameTime - game.race.raceStartTime;
        if (!nonFinite && (nonFinite = NonFiniteValue()) != nullptr) {
            nonFiniteTick = ticks;
        }
        if (shotsDir && finished == 0 && nextShot < kShots && raceClock >= shotTimes[nextShot]) {
            SaveFrame(std::string(shotsDir) + "/" + shotNames[nextShot] + ".bmp");
            ++nextShot;
        }
        // The result board again near the end of the pause: it stands still.
        if (shotsDir && raceInformation && finished == 0 && !lateResultShot &&
            game.race.raceState == kRaceFinished && game.race.raceTimer < 2.0f) {
            SaveFrame(std::string(shotsDir) + "/result-late.bmp");
            lateResultShot = true;
        }
        // With the race information, a picture once the first laps are in.
        if (shotsDir && raceInformation && finished == 0 && !lapsShot && raceClock >= 105.0f) {
            SaveFrame(std::string(shotsDir) + "/laps.bmp");
            lapsShot = true;
        }
        if (shotsDir && finished == 0 && burstShotTick < 0 &&
            game.particles.elapsed < lastBurstElapsed) {
            burstShotTick = ticks + burstShotDelay;
        }
        lastBurstElapsed = game.particles.elapsed;
        if (shotsDir && !burstShot && ticks == burstShotTick) {
            SaveFrame(std::string(shotsDir) + "/burst.bmp");
            burstShot = true;
        }
        if (shotsDir && !resultShot && game.race.raceState == kRaceFinished &&
            game.race.raceTimer < 9.0f) {
            SaveFrame(std::string(shotsDir) + "/result.bmp");
            resultShot = true;
        }
        // With records, the result line every half second as it scrolls past.
        if (shotsDir && keepRecords && finished == 0 && game.race.raceState == kRaceFinished &&
            recordShot < 20 &&
            game.race.raceTimer < 10.0f - 0.5f * static_cast<float>(recordShot)) {
            char name[32];
            std::snprintf(name, sizeof name, "/result-%02d.bmp", recordShot++);
            SaveFrame(std::string(shotsDir) + name);
        }
        stuck.Update();
        if (lastState == kRaceRunning && game.race.raceState == kRaceFinished) {
            finishedAt = game.race.frameTime;
            std::fprintf(out, "race %d winner %d time %.2f laps %d %d %d %d\n", finished,
                         game.race.winner, game.race.finishTime, game.race.lapCount[0],
                         game.race.lapCount[1], game.race.lapCount[2], game.race.lapCount[3]);
            WritePositions(out, "finish", game.race.vehiclePosition, game.race.vehicleRotation);
            std::fprintf(out, "  digest finish %016" PRIx64 "\n", RaceDigest(game.race));
            if (raceInformation) {
                const RaceStandings& s = game.standings;
                std::fprintf(out, "  places %d %d %d %d best-laps %.2f %.2f %.2f %.2f\n",
                             s.place[0], s.place[1], s.place[2], s.place[3], s.bestLap[0],
                             s.bestLap[1], s.bestLap[2], s.bestLap[3]);
            }
            for (int v = 0; players > 1 && v < game.viewCount; ++v) {
                const View& view = game.views[v];
                if (view.panel != nullptr) {
                    std::fprintf(out, "  view %d van %d place %d\n", v, view.followedVan,
                                 view.info != nullptr
                                     ? game.InformationFor(view.followedVan, false).place
                                     : 0);
                }
            }
        }
        if (lastState == kRaceFinished && game.race.raceState == kRaceCountdown) {
            ++finished;
            long memory = ResidentKilobytes();
            if (finished == 1) {
                memoryAfterFirst = memory;
            }
            std::fprintf(out, "  restart after %.2f s memory-kb %ld\n",
                         game.race.frameTime - finishedAt, memory);
            // Where the vans were on the last tick of the result pause, before the restart
            // put them back on the grid.
            WritePositions(out, "end", lastPosition, lastRotation);
            std::fprintf(out, "  digest end %016" PRIx64 "\n", lastDigest);
        }
        lastState = game.race.raceState;
        lastDigest = RaceDigest(game.race);
        std::copy(game.race.vehiclePosition, game.race.vehiclePosition + kVehicleCount,
                  lastPosition);
        std::copy(game.race.vehicleRotation, game.race.vehicleRotation + kVehicleCount,
                  lastRotation);
    }
    if (nonFinite) {
        std::fprintf(out, "nonfinite %s at tick %ld\n", nonFinite, nonFiniteTick);
    }
    std::fprintf(out,
                 "races %d ticks %ld finite %d stuck-max %.1f memory-kb %ld %ld "
                 "player-stuck-max %.1f\n",
                 finished, ticks, nonFinite ? 0 : 1, stuck.WorstComputer(), memoryAfterFirst,
                 ResidentKilobytes(), stuck.worst[0]);
    std::fclose(out);
    return finished == races && !nonFinite ? 0 : 1;
}

// A cup's replays, each race's in OUT-N.trr.
std::string cupReplayBase;
int cupReplayCount = 0;
void WriteCupReplay(const Replay& replay) {
    const std::string path = cupReplayBase + "-" + std::to_string(++cupReplayCount) + ".trr";
    const std::vector<uint8_t> bytes = EncodeReplay(replay);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written =
        file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file == nullptr || std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "the replay cannot be written to %s\n", path.c_str());
    }
}

// A whole cup: one race round each village, the table after each, and the cup's winner. The
// game's own cup session races it in the one window; each race is scored at its finish and
// the next village follows at once, without the result pause.
int RunCup(uint32_t seed, const char* outPath, const std::string& driver, const char* shotsDir) {
    std::vector<CupVillage> villages;
    std::string why;
    CupRace& cupRace = game.cupRace;
    if (!CupVillageList(cupVillageNames, villages, why) || !cupRace.Begin(std::move(villages))) {
        std::fprintf(stderr, "no cup: %s\n", why.c_str());
        return 2;
    }
    std::FILE* out = StartScriptedGame(seed, outPath);
    if (!out) {
        return 2;
    }
    game.replayFinished = WriteCupReplay;
    cupReplayBase = outPath;
    const Cup& cup = cupRace.cup();
    std::fprintf(out, "seed %u cup of %d\n", seed, cup.raceCount());
    const char* nonFinite = nullptr;
    bool racing = game.session == &cupRace;
    while (racing && !cup.finished() && !nonFinite) {
        std::fprintf(out, "race %d village %s digest %016" PRIx64 " waypoints %d\n",
                     cup.raceIndex() + 1, cup.Village()->name.c_str(), game.replayHeader.mapDigest,
                     game.race.cornerStreets.count);
        const long tickLimit = 3600L * 1000 / 33;
        long ticks = 0;
        while (ticks < tickLimit && !nonFinite && !cupRace.scored()) {
            if (!StepFrame(driver)) {
                continue;
            }
            ++ticks;
            nonFinite = NonFiniteValue();
        }
        if (!cupRace.scored()) {
            std::fprintf(out, "  not finished after %ld ticks%s\n", ticks,
                         nonFinite ? " (a value not finite)" : "");
            break;
        }
        int order[kVehicleCount];
        FinishingOrderOf(game.race, order);
        std::fprintf(out, "  result winner %s time %.2f laps %d %d %d %d order %s %s %s %s\n",
                     VanColour(game.race.winner), game.race.finishTime, game.race.lapCount[0],
                     game.race.lapCount[1], game.race.lapCount[2], game.race.lapCount[3],
                     VanColour(order[0]), VanColour(order[1]), VanColour(order[2]),
                     VanColour(order[3]));
        const CupTableReadings& table = *cupRace.table();
        for (int place = 0; place < kVehicleCount; ++place) {
            std::fprintf(out, "  table %d %s %d\n", place + 1, VanColour(table.van[place]),
                         table.points[place]);
        }
        std::fflush(out);
        // The result board with the table, as the finish shows it, drawn even with --no-draw.
        if (shotsDir != nullptr) {
            game.DrawFrame();
            SaveFrame(std::string(shotsDir) + "/cup-board-" + std::to_string(table.racesRun) +
                      ".bmp");
        }
        // The race's replay to OUT-N.trr, the next village on this clock; after the last, the
        // player's points into the records.
        racing = cupRace.Advance(game);
    }
    game.Shutdown();
    if (cup.finished()) {
        const int winner = cup.Leader();
        std::fprintf(out, "cup winner %s %d\n", VanColour(winner), cup.points(winner));
        if (keepRecords) {
            GameFolders folders;
            char path[kPathCapacity] = "";
            Records records;
            if (CurrentGameFolders(folders) && PlayerRecordsFile(folders, path)) {
                ReadRecordsFile(path, records, why);
            }
            const CupRecord* kept = records.FindCup(cup.ListDigest());
            std::fprintf(out, "cup record %016" PRIx64 " %d\n", cup.ListDigest(),
                         kept != nullptr ? kept->points : -1);
        }
    }
    std::fclose(out);
    return cup.finished() && !nonFinite ? 0 : 1;
}

// The texture cache's name of a GL texture, "-" for none.
const char* TextureName(uint32_t texture) {
    for (int i = 0; texture != 0 && i < textureCache.count; ++i) {
        if (textureCache.entries[i].texture == texture) {
            return textureCache.entries[i].name;
        }
    }
    return "-";
}

// What the game holds after setup: each model, each texture, the sounds and the track, in a
// form a script can compare with what a damaged file must give.
void WriteFacts(std::FILE* out) {
    auto line = [&](const Model& model, const char* file, int copy) {
        char name[64];
        std::snprintf(name, sizeof name, copy > 0 ? "%s#%d" : "%s", file, copy);
        std::fprintf(out, "model %s loaded %d vertices %u texture %u %s\n", name, model.loaded,
                     static_cast<unsigned>(model.VertexCount()), model.texture,
                     TextureName(model.texture));
    };
    for (const ModelFile& entry : kModelFiles) {
        line(game.ModelFor(entry.model), entry.file, 0);
        for (int i = 1; entry.model == ModelAsset::Van && i < kVehicleCount; ++i) {
            line(game.vehicleModels[i], entry.file, i);
        }
    }
    for (int i = 0; i < textureCache.count; ++i) {
        std::fprintf(out, "texture %s %u\n", textureCache.entries[i].name,
                     textureCache.entries[i].texture);
    }
    std::fprintf(out, "sounds engine %d %d %d %d crash %d loaded %d music %d playing %d\n",
                 game.engineSounds[0], game.engineSounds[1], game.engineSounds[2],
                 game.engineSounds[3], game.crashSound, soundMixer.soundCount.load(),
                 game.musicSound, SoundIsPlaying(game.musicSound) ? 1 : 0);
    std::fprintf(out,
                 "track waypoints %d straights %d palms %d kubos %d fences %d roofs %d "
                 "walls %d start %.1f %.1f\n",
                 game.race.cornerStreets.count, game.race.straightStreets.count,
                 game.race.palmTrunks.count, game.race.kubos.count, game.race.fences.count,
                 game.race.roofs.count, game.race.walls.count, game.race.startPosition[0],
                 game.race.startPosition[1]);
    std::fprintf(out, "options %d %d %d %d %d %d joystick %d\n", game.options.width,
                 game.options.windowed, game.options.lights, game.options.backgroundMusic,
                 game.options.useJoystick, game.options.highQualityTextures, game.joystick.enabled);
}

// SECONDS of game time from the start, then the facts of what was loaded and how far the
// vans went. Exits 0 whenever the game ran that long, whatever it loaded.
int RunSeconds(uint32_t seed, int seconds, const char* outPath, const std::string& driver) {
    std::FILE* out = StartScriptedGame(seed, outPath);
    if (!out) {
        return 2;
    }
    std::fprintf(out, "seed %u\n", seed);
    WriteFacts(out);
    std::fflush(out);
    Vec3 start[kVehicleCount];
    std::copy(game.race.vehiclePosition, game.race.vehiclePosition + kVehicleCount, start);
    long ticks = 0;
    const char* nonFinite = nullptr;
    const long tickLimit = static_cast<long>(seconds) * 1000 / 33;
    while (ticks < tickLimit) {
        if (StepFrame(driver)) {
            ++ticks;
            if (!nonFinite) {
                nonFinite = NonFiniteValue();
            }
        }
    }
    std::fprintf(out, "moved");
    for (int i = 0; i < kVehicleCount; ++i) {
        float dx = game.race.vehiclePosition[i].x - start[i].x;
        float dz = game.race.vehiclePosition[i].z - start[i].z;
        std::fprintf(out, " %.2f", std::sqrt(dx * dx + dz * dz));
    }
    std::fprintf(out, "\nran ticks %ld game-seconds %.2f state %d finite %d memory-kb %ld\n", ticks,
                 game.race.frameTime, game.race.raceState, nonFinite ? 0 : 1, ResidentKilobytes());
    std::fclose(out);
    game.FinishReplay(); // the race so far, for --replay
    return 0;
}

// The frame loop on the real clock: how late each frame starts after its due time, and how
// much processor time the process uses meanwhile.
int RunLoopBench(int seconds, const char* outPath) {
    if (!OpenWindow()) {
        return 2;
    }
    InitGame();
    std::vector<float> lateness;
    lateness.reserve(static_cast<size_t>(seconds) * 40);
    double cpuStart = plat::ProcessCpuSeconds();
    float start = ClockSeconds();
    float lastFrame = game.race.frameTime;
    while (ClockSeconds() - start < static_cast<float>(seconds)) {
        RunEventLoopOnce();
        if (game.race.frameTime != lastFrame) {
            lateness.push_back((game.race.frameTime - lastFrame - 0.03f) * 1000.0f);
            lastFrame = game.race.frameTime;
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

// The mixer's device for "sound": every block the mixer fills goes to the file; the start's
// two first, then each one the harness itself asks for.
struct SoundRecorder {
    static inline std::FILE* out = nullptr;
    static inline plat::AudioFillFn fill = nullptr;
    static inline int16_t block[kBlockSamples] = {};
    static bool Open(plat::AudioFillFn fn) {
        fill = fn;
        return true;
    }
    static void Record() {
        fill(block);
        if (out != nullptr) {
            std::fwrite(block, sizeof(int16_t), kBlockSamples, out);
        }
    }
    static bool Start() {
        for (int b = 0; b < plat::kAudioBlocksAhead; ++b) {
            Record();
        }
        return true;
    }
    static void Close() {}
};

int RunSound(uint32_t seed, int seconds, const char* outPath, const std::string& driver) {
    static const SoundDevice recorder = {SoundRecorder::Open, SoundRecorder::Start,
                                         SoundRecorder::Close};
    SoundRecorder::out = std::fopen(outPath, "wb");
    if (!SoundRecorder::out) {
        return 2;
    }
    SoundUseDevice(&recorder);
    std::FILE* facts = StartScriptedGame(seed, "facts.txt");
    if (!facts) {
        return 2;
    }
    WriteFacts(facts);
    std::fclose(facts);
    const uint32_t startMs = scriptedClock->Milliseconds();
    std::FILE* voices = voicesOut != nullptr ? std::fopen(voicesOut, "w") : nullptr;
    long blocks = 0;
    int vanTouches = 0, objectTouches = 0; // the player's van's contact frames in the block
    const long tickLimit = static_cast<long>(seconds) * 1000 / 33;
    for (long ticks = 0; ticks < tickLimit;) {
        const long pauseTick = pauseFrom * 1000L / 33, resumeTick = pauseUntil * 1000L / 33;
        if ((pauseFrom >= 0 && ticks == pauseTick) || (pauseUntil >= 0 && ticks == resumeTick)) {
            game.keys[kKeyP] = 1; // taken by the next frame
        }
        if (StepFrame(driver)) {
            ++ticks;
            for (int e = 0; e < game.lastFrame.eventCount; ++e) {
                const RaceEvent& event = game.lastFrame.events[e];
                if (event.kind == RaceEventKind::Crash && event.van == 0) {
                    ++(event.otherVan >= 0 ? vanTouches : objectTouches);
                }
            }
        }
        // One block per 1024 frames of game time.
        while (blocks * kBlockFrames * 1000LL <
               static_cast<long long>(scriptedClock->Milliseconds() - startMs) * 11025) {
            SoundRecorder::Record();
            ++blocks;
            if (voices != nullptr) {
                // The block, the race's state and clock, whether it is paused, the frames
                // the player's van touched a van and an object, whose crash plays, then each
                // voice: playing, rate, note, distance, the two gains and where it plays.
                int crashVan = -1; // whose crash the crash voice plays
                for (int i = 0; i < kVehicleCount; ++i) {
                    if (game.crashSound >= 0 &&
                        soundMixer.voices[game.crashSound].source == &game.vanSounds[i]) {
                        crashVan = i;
                    }
                }
                std::fprintf(voices, "%ld %d %.3f %d %d %d %d", blocks, game.race.raceState,
                             game.race.frameTime - game.race.raceStartTime, game.race.paused,
                             vanTouches, objectTouches, crashVan);
                vanTouches = objectTouches = 0;
                for (int k = 0; k < soundMixer.soundCount.load(); ++k) {
                    const SoundVoice& v = soundMixer.voices[k];
                    std::fprintf(voices, " %d %.5f %.5f %.2f %.4f %.4f %u", v.playing.load(),
                                 v.rate, v.glideRate, v.lastDistance, v.gainLeft, v.gainRight,
                                 v.playPosition);
                }
                std::fputc('\n', voices);
            }
        }
    }
    if (voices != nullptr) {
        std::fclose(voices);
    }
    SoundClose();
    std::fclose(SoundRecorder::out);
    SoundRecorder::out = nullptr;
    return 0;
}

// Watches a replay as the game does, on the scripted clock: a second of play, a pause, then
// jumps while paused, so that no frame played after a jump hides where it landed. Each jump
// must land on the replay's last frame at or before its target (the start, then tens of
// seconds from it), as the replay's own clock readings say. Exits 1 when any does not.
int RunWatch(const char* replayPath, const char* outPath) {
    Replay replay;
    std::string why;
    if (ReadReplayFile(replayPath, replay, why) != ReplayReadResult::Ok) {
        std::fprintf(stderr, "%s: %s\n", replayPath, why.c_str());
        return 2;
    }
    // Every frame's clock reading, in order.
    std::vector<float> times;
    times.reserve(replay.frameCount);
    ReplayFrameReader reader(replay.frames.data(), replay.frames.size(), ReplayStartTime(replay));
    for (FrameInputs in; reader.Next(in);) {
        times.push_back(in.now);
    }
    if (!playback.Load(replayPath, why)) {
        std::fprintf(stderr, "%s: %s\n", replayPath, why.c_str());
        return 2;
    }
    std::FILE* out = StartScriptedGame(replay.header.seed, outPath);
    if (!out || !playback.active()) {
        std::fprintf(stderr, "the replay is not watched\n");
        return 2;
    }
    const float start = playback.seeker().startTime();
    auto frame = [] {
        scriptedClock->Advance(33);
        PumpMessages();
        game.Frame();
    };
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    playback.KeyPressed(kKeyP);
    frame();
    std::fprintf(out, "watch %s frames %zu start %.3f paused %d at frame %u\n", replayPath,
                 times.size(), start, playback.paused() ? 1 : 0, playback.seeker().frame());
    // Tens of seconds from the start: back past it, forward over keyframes, back from one,
    // and past the end.
    const int jumps[] = {-5, 1, 3, -1, -2, 20, -7, 100};
    int tens = 0;
    int wrong = 0;
    for (int jump : jumps) {
        for (int k = 0; k < std::abs(jump); ++k) {
            playback.KeyPressed(jump > 0 ? kKeyRight : kKeyLeft);
        }
        frame();
        tens = std::max(0, tens + jump);
        const float target = static_cast<float>(static_cast<double>(start) + 10.0 * tens);
        const auto after = std::upper_bound(times.begin(), times.end(), target);
        const auto want = static_cast<uint32_t>(after - times.begin());
        const uint32_t landed = playback.seeker().frame();
        // How far the target lies from the frames either side: the landing is plain.
        float margin = after == times.end() ? 1.0f : *after - target;
        if (after != times.begin()) {
            margin = std::min(margin, target - *(after - 1));
        }
        std::fprintf(out,
                     "jump %+d to start+%d s: frame %u, want %u (target %.3f ms from a frame)\n",
                     jump, 10 * tens, landed, want, 1000.0f * margin);
        if (landed != want) {
            std::fprintf(out, "a jump to start+%d s landed on frame %u, %s frame %u\n", 10 * tens,
                         landed, landed + 1 == want ? "one frame short of" : "not", want);
            ++wrong;
        }
        if (!playback.paused()) {
            std::fprintf(out, "the jump ended the pause\n");
            ++wrong;
        }
    }
    std::fprintf(out, "watched %zu jumps, %d wrong\n", sizeof(jumps) / sizeof(jumps[0]), wrong);
    std::fclose(out);
    return wrong == 0 ? 0 : 1;
}

int Usage() {
    std::fprintf(stderr, "usage: trolvan_harness race SEED RACES OUT [autopilot|random|still] "
                         "[SHOTS-DIR] [--no-draw] [--options] [--replay FILE] [--records]\n"
                         "       trolvan_harness run SEED SECONDS OUT [autopilot|random|still] "
                         "[--no-draw] [--options] [--replay FILE]\n"
                         "       trolvan_harness cup SEED OUT [autopilot|random|still] "
                         "[SHOTS-DIR] [--no-draw] [--records] [--villages NAME,NAME...]\n"
                         "       trolvan_harness loop SECONDS OUT\n"
                         "       trolvan_harness watch REPLAY OUT [--no-draw]\n"
                         "       trolvan_harness sound SEED SECONDS OUT.raw "
                         "[autopilot|random|still|full|hut] [--options] [--voices FILE] "
                         "[--pause A B]\n"
                         "       any of them with --skill easy|normal|hard, --time-trial, "
                         "--players N and the driver mouse\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    plat::PrepareRenderer();
#if !defined(_WIN32)
    // What the Linux entry point does before the game starts; GTK is not needed here.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
#endif
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-draw") == 0) {
            noDraw = true;
        } else if (std::strcmp(argv[i], "--options") == 0) {
            readOptionsFile = true;
        } else if (std::strcmp(argv[i], "--skill") == 0 && i + 1 < argc) {
            const std::string name = argv[++i];
            skillGiven = true;
            if (name == "easy") {
                skill = DriverSkill::Easy;
            } else if (name == "hard") {
                skill = DriverSkill::Hard;
            } else if (name != "normal") {
                return Usage();
            }
        } else if (std::strcmp(argv[i], "--replay") == 0 && i + 1 < argc) {
            replayOut = argv[++i];
        } else if (std::strcmp(argv[i], "--race-information") == 0) {
            raceInformation = true;
        } else if (std::strcmp(argv[i], "--records") == 0) {
            keepRecords = true;
        } else if (std::strcmp(argv[i], "--villages") == 0 && i + 1 < argc) {
            cupVillageNames = argv[++i];
        } else if (std::strcmp(argv[i], "--voices") == 0 && i + 1 < argc) {
            voicesOut = argv[++i];
        } else if (std::strcmp(argv[i], "--pause") == 0 && i + 2 < argc) {
            pauseFrom = std::atoi(argv[++i]);
            pauseUntil = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--players") == 0 && i + 1 < argc) {
            players = std::atoi(argv[++i]);
            if (players < 1 || players > 4) {
                return Usage();
            }
        } else if (std::strcmp(argv[i], "--time-trial") == 0) {
            timeTrial = true;
        } else {
            args.push_back(argv[i]);
        }
    }
    auto number = [](const std::string& s) { return std::strtoul(s.c_str(), nullptr, 10); };
    const size_t n = args.size();
    if (n >= 4 && args[0] == "race") {
        return RunRaces(static_cast<uint32_t>(number(args[1])), static_cast<int>(number(args[2])),
                        args[3].c_str(), n >= 5 ? args[4] : "autopilot",
                        n >= 6 ? args[5].c_str() : nullptr);
    }
    if (n >= 4 && args[0] == "run") {
        return RunSeconds(static_cast<uint32_t>(number(args[1])), static_cast<int>(number(args[2])),
                          args[3].c_str(), n >= 5 ? args[4] : "autopilot");
    }
    if (n >= 4 && args[0] == "sound") {
        return RunSound(static_cast<uint32_t>(number(args[1])), static_cast<int>(number(args[2])),
                        args[3].c_str(), n >= 5 ? args[4] : "full");
    }
    if (n >= 3 && args[0] == "cup") {
        return RunCup(static_cast<uint32_t>(number(args[1])), args[2].c_str(),
                      n >= 4 ? args[3] : "autopilot", n >= 5 ? args[4].c_str() : nullptr);
    }
    if (n >= 3 && args[0] == "watch") {
        return RunWatch(args[1].c_str(), args[2].c_str());
    }
    if (n >= 3 && args[0] == "loop") {
        return RunLoopBench(static_cast<int>(number(args[1])), args[2].c_str());
    }
    return Usage();
}
