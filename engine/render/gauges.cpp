// Gauge bars: filled, lost and vertical.
#include "engine/render/gauges.h"

#include <algorithm>
#include <cstdint>

#include "engine/render/rect_draw.h"

namespace {

constexpr uint16_t kGaugeEmpty = 0x0821;
constexpr uint16_t kGaugeVerticalLoss = 0x0822;

// Fills [x0, x1) x [y0, y1) clipped.
void FillSpan(const SurfaceView& view, const SurfaceView& clip, int x0, int y0, int x1, int y1,
              uint16_t colour) {
    if (x1 > x0 && y1 > y0) FillRectClipped(view, clip, x0, y0, x1 - x0, y1 - y0, colour);
}

// value * length / max in 64 bits, the value held to 0..max: a value below 0 or above the
// maximum fills none or all of the bar rather than painting to the left of it, past its right
// end or below its bottom.
int GaugeSpan(int value, int max, int length) {
    const int64_t v = std::clamp<int64_t>(value, 0, max);
    return static_cast<int>(v * length / max);
}

} // namespace

void DrawFramedGauge(const SurfaceView& view, const SurfaceView& clip, const GaugeRect& r, int value, int max,
                     int colour, int frameColour) {
    if (max < 1 || !view.pixels) return;
    const int filled = GaugeSpan(value, max, r.w);
    if (filled < r.w) FillSpan(view, clip, r.x + filled, r.y, r.x + r.w, r.y + r.h, kGaugeEmpty);
    if (colour >= 0)
        FillSpan(view, clip, r.x, r.y, r.x + filled, r.y + r.h, static_cast<uint16_t>(colour & 0x7fff));
    if (frameColour >= 0)
        DrawFrameRectPartial(view, clip, r.x - 1, r.y - 1, r.w + 2, r.h + 2,
                             static_cast<uint16_t>(frameColour & 0x7fff));
}

void DrawGaugeLoss(const SurfaceView& view, const SurfaceView& clip, const GaugeRect& r, int value, int max,
                   int colour) {
    if (max < 1 || value >= max || !view.pixels || colour < 0) return;
    int kept = GaugeSpan(value, max, r.w);
    if (value >= 1) kept = std::max(kept, 1);
    FillSpan(view, clip, r.x + kept, r.y, r.x + r.w, r.y + r.h, static_cast<uint16_t>(colour & 0x7fff));
}

void DrawGaugeVertical(const SurfaceView& view, const SurfaceView& clip, const GaugeRect& r, int value,
                       int max) {
    if (max < 1 || value >= max || !view.pixels) return;
    int kept = GaugeSpan(value, max, r.h);
    if (value >= 1) kept = std::max(kept, 1);
    FillSpan(view, clip, r.x, r.y, r.x + r.w, r.y + r.h - kept, kGaugeVerticalLoss);
}
