// The game clock: the platform's millisecond counter, carried across its 32-bit wrap and
// counted from the first reading, in float seconds. Counting from the first reading keeps
// float seconds precise however long the machine has been up.
#pragma once

#include <cstdint>

float ClockSeconds();
// The raw millisecond counter (the platform's, or the test source while one is set).
uint32_t ClockMilliseconds();

// Tests and the race harness drive time themselves: while a source is set, it replaces the
// platform counter (milliseconds, may wrap like the real one).
using MillisecondSource = uint32_t (*)();
void SetClockSource(MillisecondSource source);
void ResetClockEpoch();

// Time that moves only when told to, so that a race replays exactly (tests, the harness, the
// map checker): while one exists it is the game's clock, and the platform's comes back when
// it goes. One at a time.
class ScriptedClock {
public:
    explicit ScriptedClock(uint32_t startMs);
    ~ScriptedClock();
    ScriptedClock(const ScriptedClock&) = delete;
    ScriptedClock& operator=(const ScriptedClock&) = delete;

    void Advance(uint32_t ms);
    uint32_t Milliseconds() const;
};
