#include "engine/render/ellipse.h"

#include <algorithm>
#include <cstddef>
#include <cmath>

#include "engine/render/pixel.h"
#include "engine/render/pixel_rows.h"
#include "engine/render/render_tables.h"

void FillEllipseSpans(const SurfaceView& target, const SurfaceView& clip, int cx, int cy, int rx, int ry,
                      SpanCallback callback, SpanState& state) {
    if (callback == nullptr || target.pixels == nullptr || rx < 0 || ry < 0) return;
    if (clip.x > cx + rx || clip.y > cy + ry || clip.x + clip.width <= cx - rx ||
        clip.y + clip.height <= cy - ry)
        return;
    state.pixels = target.pixels;
    state.stride = target.width;
    state.clipLeft = clip.x;
    state.clipRight = clip.x + clip.width - 1;
    state.clipTop = clip.y;
    state.clipBottom = clip.y + clip.height - 1;

    int lastDy = -100;
    auto emit = [&](int dx, int dy) {
        if (dy == lastDy) return;
        lastDy = dy;
        callback(state, cx - dx - 1, cx + dx, cy - dy - 1, cy + dy);
    };
    if (ry <= 100) {
        const int step = ry > 50 ? 1 : ry > 35 ? 2 : 3;
        for (int i = 1; i <= 157; i += step)
            emit(static_cast<int>(cosTable[i] * static_cast<float>(rx)),
                 static_cast<int>(sinTable[i] * static_cast<float>(ry)));
    } else {
        const int m = std::max(rx, ry);
        const int n = static_cast<int>(static_cast<float>(m) * 1.5707964f);
        for (int k = 1; k <= n; ++k) {
            const double angle = static_cast<float>(k) / static_cast<float>(m);
            emit(static_cast<int>(std::cos(angle) * rx), static_cast<int>(std::sin(angle) * ry));
        }
    }
}

namespace {
// Cuts a span to the clip; false when nothing of it is visible.
inline bool CutSpan(const SpanState& s, int& x0, int y, int& x1) {
    if (y < s.clipTop || y > s.clipBottom) return false;
    if (x0 > x1) std::swap(x0, x1);
    if (x1 < s.clipLeft || x0 > s.clipRight) return false;
    x0 = std::max(x0, s.clipLeft);
    x1 = std::min(x1, s.clipRight);
    return true;
}
} // namespace

void BlendSpan(SpanState& s, int x0, int y, int x1) {
    if (!CutSpan(s, x0, y, x1)) return;
    const uint32_t wp = std::min<uint32_t>(s.weight, 256);
    const uint32_t r = std::min<uint32_t>(s.r, 255), g = std::min<uint32_t>(s.g, 255),
                   b = std::min<uint32_t>(s.b, 255);
    BlendColourRow(s.pixels + static_cast<ptrdiff_t>(y) * s.stride + x0, x1 - x0 + 1, r, g, b, wp);
}

void RemapSpan(SpanState& s, int x0, int y, int x1) {
    if (s.table == nullptr || !CutSpan(s, x0, y, x1)) return;
    uint16_t* row = s.pixels + static_cast<ptrdiff_t>(y) * s.stride + x0;
    // A table that holds a known blend is computed, many pixels a step, rather than looked up.
    if (const BlendTableSpec* blend = FindBlendTable(s.table))
        BlendColourRow(row, x1 - x0 + 1, blend->r8, blend->g8, blend->b8, blend->wp);
    else
        RemapRow(row, x1 - x0 + 1, s.table);
}

void BlendSpanPair(SpanState& s, int x0, int x1, int y0, int y1) {
    BlendSpan(s, x0, y0, x1);
    BlendSpan(s, x0, y1, x1);
}

void RemapSpanPair(SpanState& s, int x0, int x1, int y0, int y1) {
    RemapSpan(s, x0, y0, x1);
    RemapSpan(s, x0, y1, x1);
}
