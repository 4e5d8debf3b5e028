// The view record: a drawing target and a clip rectangle in one.
#pragma once
#include <cstddef>
#include <cstdint>

// As a target only pixels and width count: (x, y) is pixels[y * width + x].
// As a clip only x, y, width and height count.
struct SurfaceView {
    uint16_t* pixels = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0; // bytes
};
// 24 bytes with 32-bit pointers; the fields keep their order and follow the pointer directly.
static_assert(offsetof(SurfaceView, pitch) == sizeof(uint16_t*) + 4 * sizeof(int32_t));
