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
