#include "engine/data/small_helpers.h"

#include <cstdlib>

void SetBit(uint8_t* bytes, int n, int, int on) {
    if (!bytes || n < 0) return;
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (n % 8));
    if (on & 1)
        bytes[n / 8] |= mask;
    else
        bytes[n / 8] &= static_cast<uint8_t>(~mask);
}

void StepLine(int x0, int y0, int x1, int y1, int step, int* outX, int* outY) {
    const int64_t dx = static_cast<int64_t>(x1) - x0;
    const int64_t dy = static_cast<int64_t>(y1) - y0;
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

void ScaleBy16(int a, int b, int scale, int* outX, int* outY) {
    *outX = static_cast<int>(static_cast<int64_t>(a) * scale / 16);
    *outY = static_cast<int>(static_cast<int64_t>(b) * scale / 16);
}
