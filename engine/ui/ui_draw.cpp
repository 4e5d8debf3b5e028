/*
 * Cuts rectangles to a view's own rectangle before handing them to the checker remap and blend
 * routines. It also draws one-pixel frames as up to four blended edges and lets UI sounds through
 * only when sound effects are on and the hook is set.
 */
#include "engine/ui/ui_draw.h"

#include <algorithm>

#include "engine/app/frame.h"
#include "engine/app/options.h"

bool ClipToView(const SurfaceView& view, int& x, int& y, int& w, int& h) {
    if (view.pixels == nullptr) return false;
    // For example, a view at x 100 that is 50 wide and a rectangle at x 90 that is 30 wide give x
    // 100 and w 20.
    const int x0 = std::max(x, view.x), y0 = std::max(y, view.y);
    const int x1 = std::min(x + w, view.x + view.width), y1 = std::min(y + h, view.y + view.height);
    if (x1 <= x0 || y1 <= y0) return false;
    x = x0;
    y = y0;
    w = x1 - x0;
    h = y1 - y0;
    return true;
}

void RemapCheckerInView(const SurfaceView& view, int x, int y, int w, int h, const uint16_t* table) {
    if (ClipToView(view, x, y, w, h)) RemapRectChecker(view, x, y, w, h, table);
}

void BlendCheckerInView(const SurfaceView& view, int x, int y, int w, int h, int r, int g, int b,
                        float opacity) {
    if (ClipToView(view, x, y, w, h)) BlendRectChecker(view, x, y, w, h, r, g, b, opacity);
}

namespace {
// The top and bottom edges span the full width, and the sides take only the rows between them, so
// no corner is blended twice. A box one pixel high gets one edge, and a box one pixel wide gets
// one side.
template <class Edge> void FrameEdges(int x, int y, int w, int h, Edge edge) {
    if (w <= 0 || h <= 0) return;
    edge(x, y, w, 1);
    if (h > 1) edge(x, y + h - 1, w, 1);
    if (h > 2) {
        edge(x, y + 1, 1, h - 2);
        if (w > 1) edge(x + w - 1, y + 1, 1, h - 2);
    }
}
} // namespace

void BlendFrameInView(const SurfaceView& view, int x, int y, int w, int h, int r, int g, int b,
                      float opacity) {
    FrameEdges(x, y, w, h, [&](int ex, int ey, int ew, int eh) {
        BlendRectClipped(view, view, ex, ey, ew, eh, r, g, b, opacity);
    });
}

void BlendFrame15InView(const SurfaceView& view, int x, int y, int w, int h, uint16_t colour, float opacity) {
    FrameEdges(x, y, w, h, [&](int ex, int ey, int ew, int eh) {
        BlendRectClipped15(view, view, ex, ey, ew, eh, colour, opacity);
    });
}

void PlayUiSound(int slot) {
    if (slot < 0 || slot > 123 || !SoundEffectsEnabled() || !frameHooks.playSystemSound) return;
    frameHooks.playSystemSound(slot);
}
