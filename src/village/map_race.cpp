// The race: the game's own frames, physics, drivers and rules on the map, on a clock of our
// own, with nothing drawn and nothing heard. The player's van stands at the start, or follows
// the corners as the race harness's autopilot drives it.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/clock.h"
#include "core/random.h"
#include "village/map_check.h"

namespace mapcheck {

namespace {

// A little more than the game's frame period: one tick every frame.
constexpr uint32_t kFrameMs = kFrameMilliseconds + 3;
constexpr int kMaxLaps = 64;

// A van this far from the start has gone round, not only been knocked about near it.
constexpr float kAwayFromStart = 150;

int WorldCell(float v) {
    return static_cast<int>(std::floor(v / 12 + 64.5f));
}

// Each van's hold-ups: the time since it last got kJamStep nearer to the corner it heads for,
// went on to the next or was put back on the route. A van creeping slower than that over the
// ten seconds is jammed as much as one standing.
constexpr float kJamStep = 16;
struct JamWatch {
    const TrackBuildReport* report = nullptr;
    int target[kVehicleCount] = {};
    float mark[kVehicleCount] = {};
    float since[kVehicleCount] = {};
    Jam current[kVehicleCount]; // the hold-up under way
    Jam lap[kVehicleCount];     // the longest on the lap under way
    Jam worst[kVehicleCount];
    Jam putBack[kVehicleCount];
    int putBacks[kVehicleCount] = {};

    // What holds van v: the nearest other van close by, else the ground under or before it.
    std::string Against(const Race& g, int v, bool blueParked) const {
        const Vec3& p = g.vehiclePosition[v];
        int nearest = -1;
        float nearestSq = 14 * 14;
        for (int j = 0; j < g.VanCount(); ++j) {
            const float dx = g.vehiclePosition[j].x - p.x, dz = g.vehiclePosition[j].z - p.z;
            if (j != v && dx * dx + dz * dz < nearestSq) {
                nearestSq = dx * dx + dz * dz;
                nearest = j;
            }
        }
        std::string words;
        if (nearest >= 0) {
            AppendF(words, "against the %s%s van", nearest == 0 && blueParked ? "parked " : "",
                    VanName(nearest));
            return words;
        }
        const float h = g.vehicleRotation[v].y;
        for (float ahead : {0.0f, 8.0f}) {
            const int c = WorldCell(p.x + ahead * std::sin(h));
            const int r = WorldCell(p.z + ahead * std::cos(h));
            const uint8_t cell =
                g.CellClassAt(p.x + ahead * std::sin(h), p.z + ahead * std::cos(h));
            if (cell != kCellHeavy) {
                continue; // rough ground slows a van, it does not hold it
            }
            const bool inGrid = c >= 0 && c < kGridSize && r >= 0 && r < kGridSize;
            const int role = inGrid ? report->role[c * kGridSize + r] : -1;
            AppendF(words, "on %s at (%d, %d), which slows a van to a crawl",
                    !inGrid ? "the ground beyond the map's edge" : RoleName(role), c, r);
            return words;
        }
        return "on open road: going round and round its corner without reaching it";
    }

    void Update(const Race& g, float raceTime, bool blueParked) {
        for (int v = blueParked ? 1 : 0; v < g.VanCount(); ++v) {
            if (g.raceState != kRaceRunning) {
                continue;
            }
            const int k = g.targetWaypoint[v];
            const float d = std::hypot(g.waypoints[k][0] - g.vehiclePosition[v].x,
                                       g.waypoints[k][1] - g.vehiclePosition[v].z);
            // Put back on the route, it starts afresh from there; the game's remedy, counted.
            const int rescued = g.rescue[v].putBack;
            const bool putBackNow = rescued > putBacks[v];
            if (putBackNow && current[v].putBack + 1 > putBack[v].putBack) {
                putBack[v] = current[v];
                putBack[v].putBack = current[v].putBack + 1;
            }
            putBacks[v] = rescued;
            const Jam kept = current[v];
            if (k != target[v] || mark[v] == 0 || d < mark[v] - kJamStep || putBackNow) {
                const int times = k == target[v] && putBackNow ? current[v].putBack + 1 : 0;
                target[v] = k;
                mark[v] = d;
                since[v] = raceTime;
                current[v] = Jam{};
                current[v].putBack = k == target[v] ? times : 0;
                if (times > 0) { // where it stuck, for the next time
                    current[v].column = kept.column, current[v].row = kept.row;
                    current[v].against = kept.against;
                }
                continue;
            }
            Jam& j = current[v];
            j.seconds = raceTime - since[v];
            j.since = since[v];
            // Where and against what, once it is long enough to tell.
            if (j.seconds > 2 && (j.against.empty() || j.putBack > 0) && j.seconds < 2.1f) {
                j.column = WorldCell(g.vehiclePosition[v].x);
                j.row = WorldCell(g.vehiclePosition[v].z);
                j.against = Against(g, v, blueParked);
            }
            if (j.seconds > lap[v].seconds)
                lap[v] = j;
            if (j.seconds > worst[v].seconds)
                worst[v] = j;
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
    bool away[kVehicleCount] = {};    // it went round since: far from the start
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
            if (std::hypot(p.x - start.x, p.z - start.z) > kAwayFromStart)
                away[v] = true;
            if (g.checkpointPending[v])
                nearCarabao[v] = std::min(nearCarabao[v], Nearest(q, p, carabao));
            if (!(q.z < start.z && p.z >= start.z) || std::fabs(p.x - start.x) > kPassWidth)
                continue;
            // Knocked back over the start's row and across it again is no round.
            if (!away[v])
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
            away[v] = false;
            nearCarabao[v] = 1e30f; // each round on its own
            jump[v] = 0;
        }
    }
};

// The harness's autopilot: aim at the next corner, ease off as it nears.
struct Autopilot {
    int target = 0;

    void Drive(const Race& g, FrameInputs& in) {
        const int n = g.cornerStreets.count;
        if (n < 2) {
            return;
        }
        if (g.raceState == kRaceCountdown) {
            target = 0;
        }
        const float dx = g.waypoints[target][0] - g.vehiclePosition[0].x;
        const float dz = g.waypoints[target][1] - g.vehiclePosition[0].z;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (d < 16.0f) {
            target = target + 1 >= n - 1 ? 0 : target + 1;
        }
        float diff = std::atan2(dx, dz) - g.vehicleRotation[0].y;
        while (diff > 3.14159f)
            diff -= 6.28318f;
        while (diff < -3.14159f)
            diff += 6.28318f;
        in.steer = std::clamp(-2.0f * diff, -1.0f, 1.0f);
        in.throttle = d > 45.0f ? 0.9f : (d > 25.0f ? 0.55f : 0.3f);
    }
};

float Median(std::vector<float> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5f * (values[n / 2 - 1] + values[n / 2]);
}

// One race under way: what the game built, the laps each van has counted and what watches them.
struct RaceRun {
    std::unique_ptr<Race> built = std::make_unique<Race>(); // large: not on the stack
    std::unique_ptr<TrackBuildReport> report = std::make_unique<TrackBuildReport>();
    std::unique_ptr<FrameResult> frame = std::make_unique<FrameResult>();
    bool parked = true; // the blue van stands at the start
    bool shapes = false;
    int laps[kVehicleCount] = {};
    float lapStartedAt[kVehicleCount] = {};
    JamWatch jams;
    PassWatch passes;
};

// The order of the game's own setup, so that a seed draws the same numbers.
void SetUpRace(const RgbImage& map, bool (*loadShapes)(Race&), RaceRun& run) {
    Race& g = *run.built;
    SeedRandom(ClockMilliseconds());
    run.shapes = loadShapes(g);
    if (!run.shapes) {
        // Without the van's own footprint nothing collides: the race keeps none of them.
        for (int k = 0; k < kRaceShapeCount; ++k)
            g.Shape(static_cast<RaceShape>(k)) = CollisionShape{};
    }
    g.DrawDriverRanges();
    g.BuildTrackFromImage(&map, run.report.get());
    g.Reset(ClockSeconds());
    run.jams.report = run.report.get();
    run.passes.Begin(g);
}

// Frame by frame until a van wins or the game time runs out, each van's laps kept as they count.
void DriveRace(ScriptedClock& clock, RaceRun& run, RaceOutcome& out) {
    Race& g = *run.built;
    Autopilot autopilot;
    while (g.frameTime - g.raceStartTime < kRaceGameSeconds && g.raceState != kRaceFinished) {
        clock.Advance(kFrameMs);
        FrameInputs in; // the parked van: no steering, no throttle, no keys
        in.now = ClockSeconds();
        if (!run.parked)
            autopilot.Drive(g, in);
        g.Step(in, *run.frame);
        const float raceTime = g.frameTime - g.raceStartTime - kCountdownSeconds;
        run.jams.Update(g, raceTime, run.parked);
        run.passes.Update(g, raceTime);

        for (int v = 0; v < kVehicleCount; ++v) {
            while (run.laps[v] < g.lapCount[v]) {
                if (run.laps[v] < kMaxLaps) {
                    out.laps[v].push_back(raceTime - run.lapStartedAt[v]);
                    out.lapJams[v].push_back(run.jams.lap[v]);
                }
                run.jams.lap[v] = Jam{};
                run.lapStartedAt[v] = raceTime;
                ++run.laps[v];
            }
        }
    }
}

// The race's first line, then a line for each van: its laps, where it ended, its worst hold-up.
void DescribeVans(uint32_t seed, const RaceRun& run, RaceOutcome& out) {
    const Race& g = *run.built;
    std::string& w = out.words;
    AppendF(w,
            "Race, seed %u: the game's own frames, physics and computer drivers, the blue van "
            "%s%s, at most %.0f minutes of game time.\n",
            seed, run.parked ? "parked at the start" : "driven by the autopilot",
            run.shapes ? ", the vans bumping as in the game"
                       : " (no van model in the media folder: the vans pass through each other)",
            kRaceGameSeconds / 60);
    const bool won = g.raceState == kRaceFinished;
    out.winner = won ? g.winner : -1;
    out.seconds = won ? g.finishTime : g.frameTime - g.raceStartTime - kCountdownSeconds;
    for (int v = 0; v < kVehicleCount; ++v) {
        out.jam[v] = run.jams.worst[v];
        out.putBack[v] = run.jams.putBack[v];
        if (v == 0 && run.laps[0] == 0) {
            continue; // the parked van: only worth a line when it counts laps
        }
        AppendF(w, "  %-7s", VanName(v));
        if (run.laps[v] == 0) {
            w += " no lap";
        } else {
            w += " laps";
            for (float lap : out.laps[v])
                AppendF(w, " %.2f", lap);
            w += " s";
        }
        if (won && v == g.winner) {
            AppendF(w, "; won after %.2f s", g.finishTime);
        } else {
            const Vec3& p = g.vehiclePosition[v];
            AppendF(w, "; %s at cell (%d, %d) heading for corner %d, %s the checkpoint",
                    won ? "when the race was won," : "at the end", WorldCell(p.x), WorldCell(p.z),
                    g.targetWaypoint[v] + 1, g.checkpointPending[v] ? "not yet past" : "past");
        }
        const Jam& jam = run.jams.worst[v];
        if (jam.seconds >= 3 && !jam.against.empty())
            AppendF(w, "; held up longest %.0f s from %.0f s on, at cell (%d, %d), %s", jam.seconds,
                    jam.since, jam.column, jam.row, jam.against.c_str());
        w += '\n';
    }
}

// Each pass of the start that counted no lap, and why.
void DescribeLostLaps(const RaceRun& run, RaceOutcome& out) {
    std::string& w = out.words;
    const std::vector<LostLap>& lost = run.passes.lost;
    constexpr size_t kLostLines = 12;
    for (size_t k = 0; k < lost.size() && k < kLostLines; ++k) {
        const LostLap& miss = lost[k];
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
    if (lost.size() > kLostLines)
        AppendF(w, "  ... and %d passes more that did not count\n",
                static_cast<int>(lost.size() - kLostLines));
    out.lost = lost;
    if (out.lost.empty())
        return;
    std::string text;
    AppendF(text,
            "the race loses laps: %d pass%s of the start did not count, so a van drove a "
            "whole round for nothing. Paint the carabao where every van passes close by, "
            "and leave the road round the start clear of corners, where the vans pile into "
            "the parked blue van",
            static_cast<int>(out.lost.size()), out.lost.size() == 1 ? "" : "es");
    out.problems.push_back(text);
}

// Vans that got no nearer to their corner for too long, or were put back on the route too often
// on the way to one. The parked van is not asked.
void FindJams(const RaceRun& run, RaceOutcome& out) {
    std::string text;
    for (int v = run.parked ? 1 : 0; v < kVehicleCount; ++v) {
        const Jam& jam = run.jams.worst[v];
        if (jam.seconds > kJamSeconds) {
            text.clear();
            AppendF(text,
                    "the race jams: the %s van got no nearer to its corner for %.0f s from "
                    "%.0f s on, at cell (%d, %d), %s",
                    VanName(v), jam.seconds, jam.since, jam.column, jam.row, jam.against.c_str());
            out.problems.push_back(text);
        }
    }
    for (int v = run.parked ? 1 : 0; v < kVehicleCount; ++v) {
        const Jam& jam = run.jams.putBack[v];
        if (jam.putBack >= kJamPutBacks) {
            text.clear();
            AppendF(text,
                    "the race jams: the game put the %s van back on the route %d times on its "
                    "way to one corner, held each time near cell (%d, %d), %s",
                    VanName(v), jam.putBack, jam.column, jam.row, jam.against.c_str());
            out.problems.push_back(text);
        }
    }
}

// Laps far over the race's median lap: a van held up on them.
void FindSlowLaps(const RaceRun& run, RaceOutcome& out) {
    std::vector<float> all;
    for (int v = run.parked ? 1 : 0; v < kVehicleCount; ++v)
        all.insert(all.end(), out.laps[v].begin(), out.laps[v].end());
    const float median = Median(all);
    for (int v = run.parked ? 1 : 0; v < kVehicleCount; ++v) {
        for (size_t k = 0; k < out.laps[v].size(); ++k) {
            if (!(out.laps[v][k] > kSlowLapFactor * median))
                continue;
            const Jam& jam = out.lapJams[v][k];
            std::string text;
            AppendF(text,
                    "a lap held up: the %s van's lap %d took %.2f s, over twice the "
                    "median lap of %.2f s",
                    VanName(v), static_cast<int>(k) + 1, out.laps[v][k], median);
            if (!jam.against.empty())
                AppendF(text, "; it was held up longest %.0f s at cell (%d, %d), %s", jam.seconds,
                        jam.column, jam.row, jam.against.c_str());
            out.problems.push_back(text);
        }
    }
}

// The race's end: a winner, or none and the van held up longest; the problems; the summary.
void WriteRaceVerdict(const RaceRun& run, RaceOutcome& out) {
    const Race& g = *run.built;
    const JamWatch& jams = run.jams;
    const bool won = g.raceState == kRaceFinished;
    if (!won) {
        std::string text;
        AppendF(text, "no winner: no van finished three laps in %.2f s of racing", out.seconds);
        int best = -1;
        for (int v = run.parked ? 1 : 0; v < kVehicleCount; ++v)
            if (best < 0 || jams.worst[v].seconds > jams.worst[best].seconds)
                best = v;
        if (best >= 0 && !jams.worst[best].against.empty())
            AppendF(text, "; the %s van was held up longest, %.0f s at cell (%d, %d), %s",
                    VanName(best), jams.worst[best].seconds, jams.worst[best].column,
                    jams.worst[best].row, jams.worst[best].against.c_str());
        out.problems.push_back(text);
    }
    std::string& w = out.words;
    for (const std::string& problem : out.problems)
        AppendF(w, "  Problem: %s.\n", problem.c_str());
    if (won) {
        AppendF(w, "  Winner: %s, %.2f s.\n", VanName(g.winner), g.finishTime);
        AppendF(out.summary, "race %s %.2f\n", VanName(g.winner), g.finishTime);
    } else {
        AppendF(w, "  No van finished three laps in %.2f s of racing.\n", out.seconds);
        AppendF(out.summary, "race none %.2f\n", out.seconds);
    }
    AppendF(out.summary, "lost laps %d\n", static_cast<int>(out.lost.size()));
}

} // namespace

RaceOutcome RaceMap(const RgbImage& map, uint32_t seed, bool (*loadShapes)(Race&),
                    const RaceSetup& setup) {
    RaceOutcome out;
    if (!setup.evenWithProblems) {
        MapCheck check;
        CheckMap(map, check);
        if (check.exitCode != 0) {
            out.words = "Race: not run. A map the check refuses races nothing worth reading: "
                        "mend the problems above first.\n";
            out.summary = "race not run\n";
            return out;
        }
    }
    out.raced = true;
    ScriptedClock clock(seed);
    const std::unique_ptr<RaceRun> run = std::make_unique<RaceRun>();
    run->parked = setup.blue == BlueVan::Parked;
    SetUpRace(map, loadShapes, *run);
    DriveRace(clock, *run, out);
    DescribeVans(seed, *run, out);
    DescribeLostLaps(*run, out);
    FindJams(*run, out);
    FindSlowLaps(*run, out);
    WriteRaceVerdict(*run, out);
    return out;
}

} // namespace mapcheck
