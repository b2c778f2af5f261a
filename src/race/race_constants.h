// The race's fixed numbers, for whatever has to agree with the rules: the frame clock, the
// countdown, the laps and the circles a lap is counted by.
#pragma once

#include <cstdint>

// A frame runs once this much of the clock has passed since the last one.
constexpr uint32_t kFrameMilliseconds = 30;
constexpr float kFrameSeconds = static_cast<float>(kFrameMilliseconds) / 1000.0f;
static_assert(kFrameSeconds == 0.03f, "the frame period the races were recorded with");
// The lights before the start; race time counts from the green light.
constexpr float kCountdownSeconds = 5;
// The finish line shows for this long before the race starts again.
constexpr float kResultPauseSeconds = 10;
// A lap counts once a van has come within the checkpoint's circle round the carabao (about
// 56.6 units) and then within the start's (20 units).
constexpr float kCheckpointRadiusSq = 3200;
constexpr float kStartRadiusSq = 400;
// A van down across the start's row, this far either side of it, has come through it too.
constexpr float kStartRowReach = 30;
constexpr int32_t kLapsToWin = 3;
