// The vans' places, lap times and gaps, read from the race as it runs.
#include "hud/standings.h"

#include <cmath>
#include <cstdio>

namespace {

float RaceSeconds(const Race& race) {
    return race.frameTime - race.raceStartTime - kCountdownSeconds;
}

} // namespace

int LapRoutePoints(const Race& race, float (&points)[kWaypointCapacity + 1][2]) {
    const int count = race.cornerStreets.count;
    const int corners = count > 2 ? count - 1 : (count > 0 ? 1 : 0);
    points[0][0] = race.startPosition[0];
    points[0][1] = race.startPosition[1];
    for (int k = 0; k < corners && k < kWaypointCapacity; ++k) {
        points[k + 1][0] = race.waypoints[k][0];
        points[k + 1][1] = race.waypoints[k][1];
    }
    return corners + 1;
}

float LapProgress(const Race& race, int van) {
    if (van < 0 || van >= kVehicleCount) {
        return 0;
    }
    float points[kWaypointCapacity + 1][2];
    const int n = LapRoutePoints(race, points);
    const float x = race.vehiclePosition[van].x, z = race.vehiclePosition[van].z;
    float total = 0, along = 0, nearestSq = 1e30f;
    for (int k = 0; k < n && n > 1; ++k) {
        const float* a = points[k];
        const float* b = points[(k + 1) % n];
        const float dx = b[0] - a[0], dz = b[1] - a[1];
        const float lengthSq = dx * dx + dz * dz;
        float t = lengthSq > 0 ? ((x - a[0]) * dx + (z - a[1]) * dz) / lengthSq : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const float px = a[0] + t * dx - x, pz = a[1] + t * dz - z;
        const float sq = px * px + pz * pz;
        const float length = std::sqrt(lengthSq);
        if (sq < nearestSq) {
            nearestSq = sq;
            along = total + t * length;
        }
        total += length;
    }
    float fraction = total > 0 ? along / total : 0;
    // The start counts a lap a little before its point and the check point waits halfway:
    // a van that has just counted a lap but stands short of the line is at its lap's start,
    // and one past the line that has not counted it yet is at its lap's end.
    if (race.checkpointPending[van] && fraction > 0.75f) {
        fraction -= 1;
    } else if (!race.checkpointPending[van] && fraction < 0.25f) {
        fraction += 1;
    }
    return static_cast<float>(race.lapCount[van]) + fraction;
}

void RaceStandings::Reset(const Race& race) {
    *this = RaceStandings{};
    vanCount = race.VanCount();
    for (int v = 0; v < kTracked; ++v) {
        markReached_[v] = -1;
    }
    for (int v = 0; v < vanCount; ++v) {
        gapAhead[v] = -1;
    }
    Order(race);
}

void RaceStandings::Order(const Race& race) {
    float progress[kVehicleCount] = {};
    for (int v = 0; v < vanCount; ++v) {
        progress[v] = LapProgress(race, v);
    }
    for (int v = 0; v < vanCount; ++v) {
        // A van that finished stays ahead of every one that did not, the winner first.
        int ahead = 0;
        for (int u = 0; u < vanCount; ++u) {
            if (u == v) {
                continue;
            }
            const bool uDone = finishSeconds[u] > 0, vDone = finishSeconds[v] > 0;
            bool before;
            if (uDone || vDone) {
                before = uDone && (!vDone || finishSeconds[u] < finishSeconds[v] ||
                                   (finishSeconds[u] == finishSeconds[v] && u < v));
            } else {
                before = progress[u] > progress[v] || (progress[u] == progress[v] && u < v);
            }
            ahead += before ? 1 : 0;
        }
        place[v] = ahead + 1;
    }
    const float now = RaceSeconds(race);
    for (int v = 0; v < vanCount; ++v) {
        gapAhead[v] = -1;
        if (place[v] == 1 || finishSeconds[v] > 0) {
            continue;
        }
        int ahead = -1;
        for (int u = 0; u < vanCount; ++u) {
            if (place[u] == place[v] - 1) {
                ahead = u;
            }
        }
        if (ahead >= 0) {
            gapAhead[v] = GapBehind(ahead, progress[v], progress[ahead], now);
        }
    }
}

float RaceStandings::GapBehind(int ahead, float progress, float aheadProgress, float now) const {
    const int reached = markReached_[ahead];
    int mark = static_cast<int>(std::floor(progress * kMarksPerLap));
    if (reached < 0 || mark < 0 || mark > reached || progress < markProgress_[ahead][0]) {
        return -1; // not yet where the van ahead stood at the start
    }
    // Between the two passings the van ahead was seen at, as if at an even speed.
    float fromTime = markTime_[ahead][mark], fromProgress = markProgress_[ahead][mark];
    if (progress < fromProgress) {
        if (mark == 0) {
            return -1;
        }
        --mark;
        fromTime = markTime_[ahead][mark];
        fromProgress = markProgress_[ahead][mark];
    }
    const bool next = mark + 1 <= reached;
    const float toTime = next ? markTime_[ahead][mark + 1] : now;
    const float toProgress = next ? markProgress_[ahead][mark + 1] : aheadProgress;
    float passed = fromTime;
    if (toProgress > fromProgress) {
        const float t = std::fmin(1.0f, (progress - fromProgress) / (toProgress - fromProgress));
        passed = fromTime + t * (toTime - fromTime);
    }
    return std::fmax(0.0f, now - passed);
}

void RaceStandings::Mark(int tracked, float progress, float now) {
    int mark = static_cast<int>(std::floor(progress * kMarksPerLap));
    mark = mark >= kMarkCount ? kMarkCount - 1 : mark;
    if (markReached_[tracked] < 0 && mark < 0) {
        mark = 0; // a grid place short of the line counts as the lap's start
    }
    // Only forwards: a van that turns back keeps the times of the marks it passed.
    while (markReached_[tracked] < mark) {
        ++markReached_[tracked];
        markTime_[tracked][markReached_[tracked]] = now;
        markProgress_[tracked][markReached_[tracked]] = progress;
    }
}

void RaceStandings::Update(const Race& race, const FrameResult& frame, const Race* ghost) {
    for (int n = 0; n < frame.eventCount; ++n) {
        const RaceEvent& e = frame.events[n];
        if (e.kind == RaceEventKind::Restarted) {
            Reset(race);
        }
    }
    if (vanCount != race.VanCount()) {
        Reset(race);
    }
    bool won = false;
    for (int n = 0; n < frame.eventCount; ++n) {
        won = won || frame.events[n].kind == RaceEventKind::Won;
    }
    if (race.raceState == kRaceCountdown) {
        Order(race);
        return;
    }
    if (race.raceState != kRaceRunning && !won) {
        // The result stands as the race ended; a replay that jumped to it saw no lap counted
        // and learns the winner here.
        const int w = race.winner;
        if (race.raceState == kRaceFinished && w >= 0 && w < vanCount && finishSeconds[w] == 0) {
            finishSeconds[w] = std::fmax(race.finishTime, 1e-3f);
            Order(race);
        }
        return;
    }
    const float now = RaceSeconds(race);
    for (int n = 0; n < frame.eventCount; ++n) {
        const RaceEvent& e = frame.events[n];
        if (e.kind != RaceEventKind::Lap || e.van < 0 || e.van >= vanCount) {
            continue;
        }
        const int v = e.van;
        const float lap = now - lapStart_[v];
        lapStart_[v] = now;
        lastLap[v] = lap;
        if (bestLap[v] == 0 || lap < bestLap[v]) {
            bestLap[v] = lap;
        }
        if (e.count >= kLapsToWin && finishSeconds[v] == 0) {
            finishSeconds[v] = std::fmax(now, 1e-3f);
        }
    }
    for (int v = 0; v < vanCount; ++v) {
        Mark(v, LapProgress(race, v), now);
    }
    Order(race);
    ghostShown = false;
    if (ghost != nullptr) {
        const float mine = LapProgress(race, 0), its = LapProgress(*ghost, 0);
        Mark(kGhost, its, now);
        const float gap =
            mine <= its ? GapBehind(kGhost, mine, its, now) : GapBehind(0, its, mine, now);
        ghostShown = gap >= 0;
        ghostGap = mine <= its ? gap : -gap;
    }
}

const char* PlaceName(int place) {
    static const char* const kNames[] = {"", "1st", "2nd", "3rd", "4th"};
    return place >= 0 && place <= 4 ? kNames[place] : "";
}

void FormatLapTime(char* out, int size, float seconds) {
    if (size <= 0) {
        return;
    }
    if (!(seconds >= 0) || seconds > 5999.0f) {
        std::snprintf(out, static_cast<size_t>(size), "-:--.--");
        return;
    }
    const int hundredths = static_cast<int>(std::lround(static_cast<double>(seconds) * 100.0));
    std::snprintf(out, static_cast<size_t>(size), "%d:%02d.%02d", hundredths / 6000,
                  hundredths / 100 % 60, hundredths % 100);
}
