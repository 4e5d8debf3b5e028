/*
 * Defines the screen image with its whole-screen and field views, and clears a view's bytes.
 */
#include "engine/render/screen_image.h"

#include <cstring>

uint16_t screenPixels[kScreenWidth * kScreenHeight];
const SurfaceView screenView{screenPixels, 0, 0, kScreenWidth, kScreenHeight, kScreenPitch};
const SurfaceView fieldView{screenPixels, 194, 99, 572, 392, kScreenPitch};

void ClearScreen(const SurfaceView& view) {
    if (view.pixels == nullptr || view.pitch <= 0 || view.height <= 0) return;
    // Starts at view.pixels, ignoring x and y: fieldView clears the top 392 screen rows.
    std::memset(view.pixels, 0, static_cast<size_t>(view.pitch) * static_cast<size_t>(view.height));
}
