#include "engine/render/ellipse.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <memory>

#include "engine/render/pixel.h"
#include "engine/render/pixel_rows.h"
#include "engine/render/render_tables.h"

namespace {

// The half-widths and half-heights of an ellipse's span pairs in the order they are drawn, each
// row pair once: emit(dx, dy) stands for columns cx - dx - 1..cx + dx on rows cy - dy - 1 and cy + dy.
template <class Emit> void WalkEllipse(int rx, int ry, Emit&& emit) {
    int lastDy = -100;
    auto once = [&](int dx, int dy) {
        if (dy == lastDy) return;
        lastDy = dy;
        emit(dx, dy);
    };
    if (ry <= 100) {
        const int step = ry > 50 ? 1 : ry > 35 ? 2 : 3;
        for (int i = 1; i <= 157; i += step)
            once(static_cast<int>(cosTable[i] * static_cast<float>(rx)),
                 static_cast<int>(sinTable[i] * static_cast<float>(ry)));
    } else {
        const int m = std::max(rx, ry);
        const int n = static_cast<int>(static_cast<float>(m) * 1.5707964f);
        for (int k = 1; k <= n; ++k) {
            const double angle = static_cast<float>(k) / static_cast<float>(m);
            once(static_cast<int>(std::cos(angle) * rx), static_cast<int>(std::sin(angle) * ry));
        }
    }
}

// Whether any of the ellipse can show in the clip.
bool EllipseMeetsClip(const SurfaceView& clip, int cx, int cy, int rx, int ry) {
    return clip.x <= cx + rx && clip.y <= cy + ry && clip.x + clip.width > cx - rx &&
           clip.y + clip.height > cy - ry;
}

} // namespace

void FillEllipseSpans(const SurfaceView& target, const SurfaceView& clip, int cx, int cy, int rx, int ry,
                      SpanCallback callback, SpanState& state) {
    if (callback == nullptr || target.pixels == nullptr || rx < 0 || ry < 0) return;
    if (!EllipseMeetsClip(clip, cx, cy, rx, ry)) return;
    state.pixels = target.pixels;
    state.stride = target.width;
    state.clipLeft = clip.x;
    state.clipRight = clip.x + clip.width - 1;
    state.clipTop = clip.y;
    state.clipBottom = clip.y + clip.height - 1;
    WalkEllipse(rx, ry, [&](int dx, int dy) { callback(state, cx - dx - 1, cx + dx, cy - dy - 1, cy + dy); });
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

namespace {

// The span pairs of the ellipses of up to 100 pixels' half-height, kept per size while the trig
// tables they come from are built. Each thread keeps its own.
class EllipseSpanCache {
  public:
    struct Spans {
        int rx = -1, ry = -1;
        int count = 0;
        int16_t dx[158], dy[158];
    };
    const Spans& Get(int rx, int ry) {
        Spans& s = slots[static_cast<uint32_t>(rx * 31 + ry) % kSlots];
        if (s.rx != rx || s.ry != ry) {
            s.count = 0;
            WalkEllipse(rx, ry, [&s](int dx, int dy) {
                s.dx[s.count] = static_cast<int16_t>(dx);
                s.dy[s.count] = static_cast<int16_t>(dy);
                ++s.count;
            });
            s.rx = rx;
            s.ry = ry;
        }
        return s;
    }

  private:
    static constexpr int kSlots = 31;
    Spans slots[kSlots];
};

EllipseSpanCache& ThreadEllipseSpans() {
    thread_local std::unique_ptr<EllipseSpanCache> kept;
    if (!kept) kept = std::make_unique<EllipseSpanCache>();
    return *kept;
}

constexpr int kKeptHalfHeight = 100;
constexpr int kKeptHalfWidth = 32000; // the half-widths fit the kept 16-bit fields

} // namespace

void ShadeEllipse(const SurfaceView& target, const SurfaceView& clip, int cx, int cy, int rx, int ry,
                  const uint16_t* table) {
    if (table == nullptr || target.pixels == nullptr || rx < 0 || ry < 0) return;
    const BlendTableSpec* blend = FindBlendTable(table);
    if (blend == nullptr || ry > kKeptHalfHeight || rx > kKeptHalfWidth || !TrigTablesBuilt()) {
        SpanState state;
        state.table = table;
        FillEllipseSpans(target, clip, cx, cy, rx, ry, RemapSpanPair, state);
        return;
    }
    if (!EllipseMeetsClip(clip, cx, cy, rx, ry)) return;
    const EllipseSpanCache::Spans& spans = ThreadEllipseSpans().Get(rx, ry);
    const int left = clip.x, right = clip.x + clip.width - 1, top = clip.y, bottom = clip.y + clip.height - 1;
    RowPiece pieces[2 * 158];
    int count = 0;
    auto add = [&](int y, int x0, int x1) {
        if (y < top || y > bottom) return;
        x0 = std::max(x0, left);
        x1 = std::min(x1, right);
        if (x0 <= x1)
            pieces[count++] =
                RowPiece{target.pixels + static_cast<ptrdiff_t>(y) * target.width + x0, x1 - x0 + 1};
    };
    for (int k = 0; k < spans.count; ++k) {
        const int dx = spans.dx[k], dy = spans.dy[k];
        add(cy - dy - 1, cx - dx - 1, cx + dx);
        add(cy + dy, cx - dx - 1, cx + dx);
    }
    BlendColourPieces(pieces, count, blend->r8, blend->g8, blend->b8, blend->wp);
}
