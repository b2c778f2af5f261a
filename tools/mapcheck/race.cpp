// The race: the game's own frames, physics, drivers and rules on the map, on a clock of our
// own, with nothing drawn and nothing heard. The player's van stands at the start.
#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "core/random.h"
#include "game/assets.h"
#include "mapcheck.h"

namespace mapcheck {

namespace {

// 33 ms a frame, safely past the game's 30 ms frame interval: one tick every frame.
constexpr uint32_t kFrameMs = 33;
constexpr int kMaxLaps = 64;

int WorldCell(float v) {
    return static_cast<int>(std::floor(v / 12 + 64.5f));
}

// The footprints the game's collisions use, from the game's own manifest, without GL. False
// when the van's model is missing: then nothing collides (and nothing else is read).
bool LoadShapes(Race& g) {
    for (const ModelFile& entry : kModelFiles) {
        if (entry.shape == RaceShape::Van && !g.LoadShape(entry.shape, entry.file)) {
            return false;
        }
    }
    LoadRaceShapes(g);
    return true;
}

// The longest time each van stayed within 5 units of one place while racing.
struct StuckWatch {
    float since[kVehicleCount] = {};
    Vec3 at[kVehicleCount];
    float worst[kVehicleCount] = {};
    Vec3 worstAt[kVehicleCount];

    void Update(const Race& g) {
        for (int i = 0; i < kVehicleCount; ++i) {
            const float dx = g.vehiclePosition[i].x - at[i].x;
            const float dz = g.vehiclePosition[i].z - at[i].z;
            if (g.raceState != kRaceRunning || dx * dx + dz * dz > 25.0f) {
                since[i] = g.frameTime;
                at[i] = g.vehiclePosition[i];
            } else if (g.frameTime - since[i] > worst[i]) {
                worst[i] = g.frameTime - since[i];
                worstAt[i] = at[i];
            }
        }
    }
};

} // namespace

RaceOutcome RaceMap(const RgbImage& map, uint32_t seed) {
    RaceOutcome out;
    ScriptedClock clock(seed);
    const std::unique_ptr<Race> built = std::make_unique<Race>();
    Race& g = *built;
    const std::unique_ptr<FrameResult> frame = std::make_unique<FrameResult>();
    // The order of the game's own setup, so that a seed draws the same numbers.
    SeedRandom(ClockMilliseconds());
    const bool shapes = LoadShapes(g);
    g.DrawDriverRanges();
    g.BuildTrackFromImage(&map);
    g.Reset(ClockSeconds());

    float lapTimes[kVehicleCount][kMaxLaps] = {};
    int laps[kVehicleCount] = {};
    float lapStartedAt[kVehicleCount] = {};
    StuckWatch stuck;
    const float countdown = 5;
    while (g.frameTime - g.raceStartTime < kRaceGameSeconds && g.raceState != kRaceFinished) {
        clock.Advance(kFrameMs);
        // The parked van: no steering, no throttle, no keys.
        FrameInputs in;
        in.now = ClockSeconds();
        g.Step(in, *frame);
        stuck.Update(g);
        const float raceTime = g.frameTime - g.raceStartTime - countdown;
        for (int v = 0; v < kVehicleCount; ++v) {
            while (laps[v] < g.lapCount[v]) {
                if (laps[v] < kMaxLaps) {
                    lapTimes[v][laps[v]] = raceTime - lapStartedAt[v];
                }
                lapStartedAt[v] = raceTime;
                ++laps[v];
            }
        }
    }

    std::string& w = out.words;
    AppendF(w,
            "Race, seed %u: the game's own frames, physics and computer drivers, the blue van "
            "parked at the start%s, at most %.0f minutes of game time.\n",
            seed,
            shapes ? ", the vans bumping as in the game"
                   : " (no van model in the media folder: the vans pass through each other)",
            kRaceGameSeconds / 60);
    const bool won = g.raceState == kRaceFinished;
    out.winner = won ? g.winner : -1;
    out.seconds = won ? g.finishTime : g.frameTime - g.raceStartTime - countdown;
    for (int v = 0; v < kVehicleCount; ++v) {
        if (v == 0 && laps[0] == 0) {
            continue; // the parked van: only worth a line when it counts laps
        }
        AppendF(w, "  %-7s", VanName(v));
        if (laps[v] == 0) {
            w += " no lap";
        } else {
            w += " laps";
            for (int k = 0; k < laps[v] && k < kMaxLaps; ++k) {
                AppendF(w, " %.2f", lapTimes[v][k]);
            }
            w += " s";
        }
        if (won && v == g.winner) {
            AppendF(w, "; won after %.2f s\n", g.finishTime);
            continue;
        }
        const Vec3& p = g.vehiclePosition[v];
        AppendF(w, "; %s at cell (%d, %d) heading for corner %d, %s the checkpoint",
                won ? "when the race was won," : "at the end", WorldCell(p.x), WorldCell(p.z),
                g.targetWaypoint[v] + 1, g.checkpointPending[v] ? "not yet past" : "past");
        if (!won && stuck.worst[v] > 10) {
            AppendF(w, "; stuck for %.0f s near cell (%d, %d)", stuck.worst[v],
                    WorldCell(stuck.worstAt[v].x), WorldCell(stuck.worstAt[v].z));
        }
        w += '\n';
    }
    if (won) {
        AppendF(w, "  Winner: %s, %.2f s.\n", VanName(g.winner), g.finishTime);
        AppendF(out.summary, "race %s %.2f\n", VanName(g.winner), g.finishTime);
    } else {
        AppendF(w, "  No van finished three laps in %.2f s of racing.\n", out.seconds);
        AppendF(out.summary, "race none %.2f\n", out.seconds);
    }
    return out;
}

} // namespace mapcheck
