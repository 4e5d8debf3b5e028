/*
 * Copies a packed view into a surface, cut to the rows and columns both have.
 */
#include "engine/ui/screen_copy.h"

#include <algorithm>
#include <cstring>

#include "engine/render/screen_image.h"

void CopyViewToSurface(const SurfaceView& view, CSurface& surface) {
    if (!view.pixels || !surface.pixels || view.width <= 0) return;
    const int rows = std::min<int>(view.height, surface.height);
    const int cols = std::min<int>(view.width, surface.width);
    if (rows <= 0 || cols <= 0) return;
    // Surface rows are RowStride apart while view rows are width apart, so each row is copied
    // separately.
    const int stride = surface.RowStride();
    for (int y = 0; y < rows; ++y)
        std::memcpy(surface.pixels + size_t(y) * stride, view.pixels + size_t(y) * view.width,
                    size_t(cols) * sizeof(uint16_t));
}

void CopyScreenToSurface(CSurface& surface) {
    CopyViewToSurface(screenView, surface);
}
