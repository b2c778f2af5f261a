// The OpenGL stand-in of the back end without devices: it takes every call the game makes
// without a context and draws nothing, but counts what it was asked to draw, so that a test
// can see frames go through the whole drawing path.
#pragma once

#include <cstdint>

namespace null_gl {

struct DrawCounts {
    uint64_t clears = 0;
    uint64_t primitives = 0; // glBegin .. glEnd, glDrawArrays, glDrawElements
    uint64_t vertices = 0;   // given one by one or drawn from arrays
    uint64_t listCalls = 0;
    uint64_t texturesLoaded = 0; // glTexImage2D
    uint64_t swaps = 0;          // frames presented (plat::SwapGLBuffers)
};

DrawCounts Counts();
void ResetCounts();
void CountSwap();

} // namespace null_gl
