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

// A little more than the game's frame period: one tick every frame.
constexpr uint32_t kFrameMs = kFrameMilliseconds + 3;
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

// The nearest a van came to point on its move from a to b, as the game's lap rule measures.
float Nearest(const Vec3& a, const Vec3& b, Point point) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float lengthSq = dx * dx + dz * dz;
    float t = lengthSq > 0 ? ((point.x - a.x) * dx + (point.z - a.z) * dz) / lengthSq : 1;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(a.x + t * dx - point.x, a.z + t * dz - point.z);
}

// The vans' passes down through the start's row near it, and whether a lap counted at each.
// A pass that did not count is a lost lap: the van drove a whole round for nothing.
struct PassWatch {
    Point start, carabao;
    float nearCarabao[kVehicleCount]; // on this round: since the van's last pass of the start
    Vec3 last[kVehicleCount];
    float jump[kVehicleCount] = {}; // the longest move in one frame on this round
    Vec3 jumpFrom[kVehicleCount];
    bool counted[kVehicleCount] = {}; // a lap counted since the van's last pass
    int laps[kVehicleCount] = {};
    std::vector<LostLap> lost;

    void Begin(const Race& g) {
        start = Point{g.startPosition[0], g.startPosition[1]};
        carabao =
            Point{g.Shape(RaceShape::Carabao).position.x, g.Shape(RaceShape::Carabao).position.z};
        for (int v = 0; v < kVehicleCount; ++v) {
            nearCarabao[v] = 1e30f;
            last[v] = g.vehiclePosition[v];
        }
    }

    void Update(const Race& g, float raceTime) {
        for (int v = 0; v < kVehicleCount; ++v) {
            const Vec3& p = g.vehiclePosition[v];
            const Vec3 q = last[v];
            last[v] = p;
            if (g.lapCount[v] > laps[v]) {
                laps[v] = g.lapCount[v];
                counted[v] = true;
                nearCarabao[v] = 1e30f;
                jump[v] = 0;
            }
            const float moved = std::hypot(p.x - q.x, p.z - q.z);
            if (moved > jump[v] && g.raceState == kRaceRunning) {
                jump[v] = moved;
                jumpFrom[v] = q;
            }
            if (g.raceState != kRaceRunning)
                continue;
            if (g.checkpointPending[v])
                nearCarabao[v] = std::min(nearCarabao[v], Nearest(q, p, carabao));
            if (!(q.z < start.z && p.z >= start.z) || std::fabs(p.x - start.x) > kPassWidth)
                continue;
            if (!counted[v]) {
                LostLap miss;
                miss.van = v;
                miss.seconds = raceTime;
                miss.lap = g.lapCount[v] + 1;
                miss.startDistance = std::hypot(p.x - start.x, p.z - start.z);
                miss.checkpointPending = g.checkpointPending[v] != 0;
                miss.carabaoDistance = nearCarabao[v];
                miss.jump = jump[v];
                miss.jumpColumn = WorldCell(jumpFrom[v].x), miss.jumpRow = WorldCell(jumpFrom[v].z);
                lost.push_back(miss);
            }
            counted[v] = false;
            nearCarabao[v] = 1e30f; // each round on its own
            jump[v] = 0;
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
    PassWatch passes;
    passes.Begin(g);
    while (g.frameTime - g.raceStartTime < kRaceGameSeconds && g.raceState != kRaceFinished) {
        clock.Advance(kFrameMs);
        // The parked van: no steering, no throttle, no keys.
        FrameInputs in;
        in.now = ClockSeconds();
        g.Step(in, *frame);
        stuck.Update(g);
        const float raceTime = g.frameTime - g.raceStartTime - kCountdownSeconds;
        passes.Update(g, raceTime);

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
    out.seconds = won ? g.finishTime : g.frameTime - g.raceStartTime - kCountdownSeconds;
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
    constexpr size_t kLostLines = 12;
    for (size_t k = 0; k < passes.lost.size() && k < kLostLines; ++k) {
        const LostLap& miss = passes.lost[k];
        AppendF(w, "  %-7s passed the start at %.2f s without a lap counted (its lap %d): ",
                VanName(miss.van), miss.seconds, miss.lap);
        if (miss.checkpointPending) {
            AppendF(w,
                    "not yet past the checkpoint, it came no nearer than %.1f units to the "
                    "carabao on that round (a lap needs 56.6)",
                    miss.carabaoDistance);
            if (miss.jump > kKnockedFar)
                AppendF(w, "; a bump threw it %.0f units in one frame from cell (%d, %d)",
                        miss.jump, miss.jumpColumn, miss.jumpRow);
            w += '\n';
        } else {
            AppendF(w, "it drove %.1f units from the start (a lap needs 20)\n", miss.startDistance);
        }
    }
    if (passes.lost.size() > kLostLines)
        AppendF(w, "  ... and %d passes more that did not count\n",
                static_cast<int>(passes.lost.size() - kLostLines));
    out.lost = passes.lost;
    if (!out.lost.empty()) {
        AppendF(w,
                "  Problem: the race loses laps: %d pass%s of the start did not count, so a van "
                "drove a whole round for nothing. Paint the carabao where every van passes "
                "close by, and leave the road round the start clear of corners, where the vans "
                "pile into the parked blue van.\n",
                static_cast<int>(out.lost.size()), out.lost.size() == 1 ? "" : "es");
    }
    if (won) {
        AppendF(w, "  Winner: %s, %.2f s.\n", VanName(g.winner), g.finishTime);
        AppendF(out.summary, "race %s %.2f\n", VanName(g.winner), g.finishTime);
    } else {
        AppendF(w, "  No van finished three laps in %.2f s of racing.\n", out.seconds);
        AppendF(out.summary, "race none %.2f\n", out.seconds);
    }
    AppendF(out.summary, "lost laps %d\n", static_cast<int>(out.lost.size()));
    return out;
}

} // namespace mapcheck
