/*
 * Converts between a race and the flat words a replay starts from. One walk copies the fields in a
 * fixed order, out of the race or into it, and the check reads the same words by position. A
 * change to the walk therefore needs the same change in the check, and alters what the words in
 * stored files mean. Applying checks the whole state before it touches the race.
 */
#include "replay/start_state.h"

#include <cmath>
#include <cstring>

#include "replay/float_words.h"

namespace {

// No village is this far across, no race this long: such a value came from no race.
constexpr float kLargestValue = 1.0e7f;

// The start state's words, in the file's order.
struct StateWords {
    // Borrowed from the caller. n moves on by one with each value in either direction, so a
    // value's position depends on the order of the calls alone.
    uint32_t* w;
    int n = 0;
    void F(float& f, bool write) {
        if (write) {
            w[n] = Bits(f);
        } else {
            f = FloatOf(w[n]);
        }
        ++n;
    }
    void I(int32_t& i, bool write) {
        if (write) {
            w[n] = static_cast<uint32_t>(i);
        } else {
            i = static_cast<int32_t>(w[n]);
        }
        ++n;
    }
    void B(uint8_t& b, bool write) {
        if (write) {
            w[n] = b;
        } else {
            b = static_cast<uint8_t>(w[n]);
        }
        ++n;
    }
    void V(Vec3& v, bool write) {
        F(v.x, write);
        F(v.y, write);
        F(v.z, write);
    }
};

// One walk over the moving state serves both directions, so that they cannot drift apart.
template <typename RaceRef> void WalkState(RaceRef& race, uint32_t* words, bool write) {
    Race& r = const_cast<Race&>(race);
    StateWords s{words};
    s.F(r.raceStartTime, write);
    s.F(r.frameTime, write);
    s.F(r.frameDelta, write);
    s.F(r.raceTimer, write);
    s.F(r.finishTime, write);
    s.B(r.paused, write);
    for (int i = 0; i < kVehicleCount; ++i) {
        s.V(r.vehiclePosition[i], write);
        s.V(r.vehicleRotation[i], write);
        s.V(r.vehiclePreviousPosition[i], write);
        s.V(r.knockVelocity[i], write);
        s.F(r.knockSpin[i], write);
        s.F(r.vehicleSpeed[i], write);
        s.F(r.wheelRoll[i], write);
        s.F(r.wheelSteer[i], write);
        for (float& m : r.vehicleMatrix[i].m) {
            s.F(m, write);
        }
        s.I(r.targetWaypoint[i], write);
        s.I(r.lapCount[i], write);
        s.B(r.checkpointPending[i], write);
        s.F(r.steerInput[i], write);
        s.F(r.throttleInput[i], write);
    }
    s.I(r.raceState, write);
    s.I(r.winner, write);
}

} // namespace

// The values no race has, by word: the floats not finite or beyond any village, the flags
// not 0 or 1, the indices out of range.
bool StartStateIsPossible(const RaceStartState& state) {
    // Words 0 to 4 are the clock's floats and 5 is the pause flag; the two at the very end are the
    // race state and the winner.
    static_assert(kReplayStateWords == 6 + kVehicleCount * 37 + 2);
    auto finite = [](uint32_t w) {
        const float f = FloatOf(w);
        return std::isfinite(f) && std::fabs(f) <= kLargestValue;
    };
    const uint32_t* w = state.words;
    for (int i = 0; i < 5; ++i) {
        if (!finite(w[i])) {
            return false;
        }
    }
    // Flags are judged as whole words, before B narrows them to a byte: 256 would otherwise pass
    // as 0.
    if (w[5] > 1) {
        return false;
    }
    for (int v = 0; v < kVehicleCount; ++v) {
        const uint32_t* van = w + kReplayStateClockWords + v * kReplayStateVanWords;
        // Four vectors, four single floats and the matrix make 12 + 4 + 16 = 32. The waypoint, the
        // laps and the checkpoint flag follow at 32 to 34, and the two inputs at 35 and 36.
        for (int i = 0; i < 32; ++i) {
            if (!finite(van[i])) {
                return false;
            }
        }
        const int32_t target = static_cast<int32_t>(van[32]);
        const int32_t laps = static_cast<int32_t>(van[33]);
        if (target < 0 || target >= kWaypointCapacity || laps < 0 || laps > 1000000 ||
            van[34] > 1 || !finite(van[35]) || !finite(van[36])) {
            return false;
        }
    }
    const int32_t state_ = static_cast<int32_t>(w[kReplayStateWords - 2]);
    const int32_t winner = static_cast<int32_t>(w[kReplayStateWords - 1]);
    if (state_ < kRaceCountdown || state_ > kRaceFinished || winner < 0 ||
        winner >= kVehicleCount) {
        return false;
    }
    for (uint8_t t : state.touching) {
        if (t > 1) {
            return false;
        }
    }
    return true;
}

void CaptureStartState(const Race& race, RaceStartState& out) {
    WalkState(race, out.words, true);
    static_assert(sizeof(race.touching) == kReplayTouchingBytes);
    std::memcpy(out.touching, race.touching, kReplayTouchingBytes);
}

bool ApplyStartState(const RaceStartState& state, Race& race) {
    if (!StartStateIsPossible(state)) {
        return false;
    }
    // With write false the walk only reads the words, so the cast changes nothing in state.
    WalkState(race, const_cast<uint32_t*>(state.words), false);
    std::memcpy(race.touching, state.touching, kReplayTouchingBytes);
    return true;
}

float StartStateTime(const RaceStartState& state) {
    // Word 1 is frameTime, the second field WalkState visits.
    return FloatOf(state.words[1]);
}

uint32_t RaceOptionsOf(const Race& race) {
    // Normal stays 0 through the default case; a hard time trial gives 2 | 0x100 = 0x102.
    uint32_t options = 0;
    switch (race.driverSkill) {
    case DriverSkill::Easy:
        options = 1;
        break;
    case DriverSkill::Hard:
        options = 2;
        break;
    default:
        break;
    }
    return race.computerVansAbsent != 0 ? options | kRaceOptionTimeTrial : options;
}

bool ApplyRaceOptions(uint32_t options, Race& race) {
    const DriverSkill skills[] = {DriverSkill::Normal, DriverSkill::Easy, DriverSkill::Hard};
    // An unknown bit stays in skill, so 0x202 is larger than 2 and is refused before the race is
    // changed. The order of the array has to match the numbers RaceOptionsOf gives.
    const uint32_t skill = options & ~kRaceOptionTimeTrial;
    if (skill > 2) {
        return false;
    }
    race.driverSkill = skills[skill];
    race.computerVansAbsent = (options & kRaceOptionTimeTrial) != 0 ? 1 : 0;
    return true;
}
