/*
 * Turns a wrapping millisecond counter into seconds by adding up the differences between
 * successive readings. The counter is the platform's or an installed source, and the running total
 * is shared by all callers.
 */
#include "core/clock.h"

#include "platform/system.h"

namespace {
MillisecondSource clockSource = nullptr;
bool clockStarted = false;
uint32_t lastReading = 0;
uint64_t elapsedMs = 0;

uint32_t ReadCounter() {
    return clockSource ? clockSource() : plat::MillisecondClock();
}
} // namespace

uint32_t ClockMilliseconds() {
    return ReadCounter();
}

float ClockSeconds() {
    uint32_t now = ReadCounter();
    if (!clockStarted) {
        clockStarted = true;
        lastReading = now;
    }
    // From 0xFFFFFFF0 to 0x10 this adds 32. More than one full wrap between two calls would go
    // unnoticed.
    elapsedMs += static_cast<uint32_t>(now - lastReading); // unsigned difference survives the wrap
    lastReading = now;
    return static_cast<float>(static_cast<double>(elapsedMs) * 0.001);
}

// Readings of two counters cannot be subtracted from each other, so a change of source restarts
// the count at zero.
void SetClockSource(MillisecondSource source) {
    clockSource = source;
    ResetClockEpoch();
}

void ResetClockEpoch() {
    clockStarted = false;
    elapsedMs = 0;
}

namespace {

uint32_t scriptedMilliseconds = 0;

uint32_t ScriptedMilliseconds() {
    return scriptedMilliseconds;
}

} // namespace

ScriptedClock::ScriptedClock(uint32_t startMs) {
    scriptedMilliseconds = startMs;
    SetClockSource(ScriptedMilliseconds);
}

ScriptedClock::~ScriptedClock() {
    SetClockSource(nullptr);
}

void ScriptedClock::Advance(uint32_t ms) {
    scriptedMilliseconds += ms;
}

uint32_t ScriptedClock::Milliseconds() const {
    return scriptedMilliseconds;
}
