// The cup's bookkeeping: finishing orders, points, the table and the record key.
#include "game/cup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

const char* VanColour(int van) {
    static const char* const kColours[kVehicleCount] = {"blue", "green", "yellow", "purple"};
    return van >= 0 && van < kVehicleCount ? kColours[van] : "none";
}

// Fills order with the van numbers 0 on, then sorts them. The winner goes first whatever its
// progress says; a winner that matches no van leaves the order to progress alone.
void FinishingOrder(int winner, const VanProgress (&progress)[kVehicleCount],
                    int (&order)[kVehicleCount]) {
    for (int i = 0; i < kVehicleCount; ++i) {
        order[i] = i;
    }
    auto ahead = [&](int a, int b) {
        if ((a == winner) != (b == winner)) {
            return a == winner;
        }
        const VanProgress& p = progress[a];
        const VanProgress& q = progress[b];
        if (p.laps != q.laps) {
            return p.laps > q.laps;
        }
        // Past here the two vans share a next goal, so their distances can be compared; before it,
        // one might be heading for the carabao and the other for the start.
        if (p.pastCheckpoint != q.pastCheckpoint) {
            return p.pastCheckpoint;
        }
        // A distance that is no number counts as farthest.
        const float pd = std::isfinite(p.toNextGoal) ? p.toNextGoal : 1e30f;
        const float qd = std::isfinite(q.toNextGoal) ? q.toNextGoal : 1e30f;
        // Both distances are finite here. A NaN would break the consistent ordering that the sort
        // relies on.
        if (pd != qd) {
            return pd < qd;
        }
        return a < b;
    };
    std::stable_sort(order, order + kVehicleCount, ahead);
}

void FinishingOrderOf(const Race& race, int (&order)[kVehicleCount]) {
    const CollisionShape& carabao = race.Shape(RaceShape::Carabao);
    VanProgress progress[kVehicleCount];
    for (int i = 0; i < kVehicleCount; ++i) {
        VanProgress& p = progress[i];
        p.laps = race.lapCount[i];
        // Once the checkpoint is no longer pending the goal is the start, whose second coordinate
        // is z; height is left out of the distance.
        p.pastCheckpoint = !race.checkpointPending[i];
        const float gx = p.pastCheckpoint ? race.startPosition[0] : carabao.position.x;
        const float gz = p.pastCheckpoint ? race.startPosition[1] : carabao.position.z;
        const float dx = race.vehiclePosition[i].x - gx, dz = race.vehiclePosition[i].z - gz;
        p.toNextGoal = std::sqrt(dx * dx + dz * dz);
    }
    FinishingOrder(race.winner, progress, order);
}

uint64_t CupListDigest(const uint64_t* digests, int count) {
    uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < count; ++i) {
        for (int b = 0; b < 8; ++b) {
            // Low byte first by shifting, so the key is the same whatever the machine's byte
            // order.
            hash ^= (digests[i] >> (8 * b)) & 0xff;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

bool Cup::Begin(std::vector<CupVillage> villages) {
    if (villages.size() > static_cast<size_t>(kCupMaxVillages)) {
        villages.resize(kCupMaxVillages);
    }
    villages_ = std::move(villages);
    // End() empties only the village list, so an earlier cup's digests and scores are still here
    // and must be cleared.
    digests_.clear();
    digests_.reserve(villages_.size());
    raced_ = 0;
    for (int v = 0; v < kVehicleCount; ++v) {
        points_[v] = 0;
        lastPlace_[v] = 0;
        for (int& count : placeCounts_[v]) {
            count = 0;
        }
    }
    return active();
}

// Any negative index means the current race. After the last race raced_ equals raceCount(), so
// this gives nullptr. The pointer goes stale when Begin() or End() changes the list.
const CupVillage* Cup::Village(int i) const {
    const int n = i < 0 ? raced_ : i;
    return n >= 0 && n < raceCount() ? &villages_[static_cast<size_t>(n)] : nullptr;
}

bool Cup::Score(const int (&order)[kVehicleCount], uint64_t mapDigest) {
    if (!active() || finished()) {
        return false;
    }
    // The whole order is checked before anything is scored, so a refused one changes nothing. With
    // every entry in range and none repeated, each van appears exactly once.
    bool seen[kVehicleCount] = {};
    for (int van : order) {
        if (van < 0 || van >= kVehicleCount || seen[van]) {
            return false;
        }
        seen[van] = true;
    }
    for (int place = 0; place < kVehicleCount; ++place) {
        const int van = order[place];
        // In a first race, the order 2, 3, 0, 1 gives yellow 10, purple 6, blue 3 and green 1.
        points_[van] += kCupPoints[place];
        placeCounts_[van][place] += 1;
        lastPlace_[van] = place + 1;
    }
    // Grows in step with raced_, so ListDigest() covers just the races scored so far.
    digests_.push_back(mapDigest);
    ++raced_;
    return true;
}

void Cup::Table(CupRow (&rows)[kVehicleCount]) const {
    int vans[kVehicleCount];
    for (int i = 0; i < kVehicleCount; ++i) {
        vans[i] = i;
    }
    auto ahead = [&](int a, int b) {
        if (points_[a] != points_[b]) {
            return points_[a] > points_[b];
        }
        // After three races, places 1, 4, 4 and 2, 3, 3 both make 12 points; the single win puts
        // the first van ahead.
        for (int place = 0; place < kVehicleCount; ++place) {
            if (placeCounts_[a][place] != placeCounts_[b][place]) {
                return placeCounts_[a][place] > placeCounts_[b][place];
            }
        }
        // Before the first race every van stands at 0: the numbers' order.
        if (lastPlace_[a] != lastPlace_[b]) {
            return lastPlace_[a] < lastPlace_[b];
        }
        return a < b;
    };
    std::stable_sort(vans, vans + kVehicleCount, ahead);
    for (int i = 0; i < kVehicleCount; ++i) {
        rows[i].van = vans[i];
        rows[i].points = points_[vans[i]];
        rows[i].place = i + 1;
    }
}

int Cup::Leader() const {
    CupRow rows[kVehicleCount];
    Table(rows);
    return rows[0].van;
}

uint64_t Cup::ListDigest() const {
    return CupListDigest(digests_.data(), static_cast<int>(digests_.size()));
}

void FormatCupLine(const Cup& cup, char* out, size_t capacity) {
    if (capacity == 0) {
        return;
    }
    CupRow rows[kVehicleCount];
    cup.Table(rows);
    // snprintf returns the length it wanted, not what fitted, so used can reach capacity or pass
    // it. Each later write checks this first, or the remaining size would wrap round.
    int used =
        cup.finished()
            ? std::snprintf(out, capacity, "Cup winner %s %d:", VanColour(rows[0].van),
                            rows[0].points)
            : std::snprintf(out, capacity, "Cup %d of %d:", cup.raceIndex(), cup.raceCount());
    for (int i = 0; i < kVehicleCount && used >= 0 && static_cast<size_t>(used) < capacity; ++i) {
        used += std::snprintf(out + used, capacity - static_cast<size_t>(used), "%s %s %d",
                              i == 0 ? "" : ",", VanColour(rows[i].van), rows[i].points);
    }
    const CupVillage* next = cup.Village();
    if (next != nullptr && used >= 0 && static_cast<size_t>(used) < capacity) {
        std::snprintf(out + used, capacity - static_cast<size_t>(used), ". Next: %s",
                      next->name.c_str());
    }
}
