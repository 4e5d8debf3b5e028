/*
 * Steps a point toward a target along the longer axis, scaling the other axis in 64-bit
 * arithmetic.
 */
#include "engine/data/small_helpers.h"

#include <cstdlib>

void StepLine(int x0, int y0, int x1, int y1, int step, int* outX, int* outY) {
    const int64_t dx = static_cast<int64_t>(x1) - x0;
    const int64_t dy = static_cast<int64_t>(y1) - y0;
    // Here dx is nonzero, so the division is defined; e.g. (0,0) to (10,4), step 3 gives x=3,
    // y=3*4/10=1.
    if (std::llabs(dy) < std::llabs(dx)) {
        const int64_t sx = dx > 0 ? step : -static_cast<int64_t>(step);
        *outX = static_cast<int>(x0 + sx);
        *outY = static_cast<int>(y0 + sx * dy / dx);
    } else {
        const int64_t sy = static_cast<int64_t>(step) * (dy > 0 ? 1 : dy < 0 ? -1 : 0);
        *outY = static_cast<int>(y0 + sy);
        *outX = dy == 0 ? x0 : static_cast<int>(x0 + sy * dx / dy);
    }
}
