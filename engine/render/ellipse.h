// Filled ellipses walked as pairs of mirrored spans.
//
// The walker keeps its state in a SpanState the caller owns, so several threads can walk
// ellipses at once (the terrain workers draw while the main thread does).
#pragma once
#include <cstdint>

#include "engine/render/surface_view.h"

struct SpanState {
    // Set by FillEllipseSpans from the target and clip views.
    uint16_t* pixels = nullptr;
    int32_t stride = 0;
    int32_t clipLeft = 0; // inclusive bounds
    int32_t clipRight = -1;
    int32_t clipTop = 0;
    int32_t clipBottom = -1;
    // Set by the caller before the walk.
    uint16_t r = 0; // 8-bit channels of the span colour
    uint16_t g = 0;
    uint16_t b = 0;
    uint16_t weight = 0; // weight of the existing pixel, out of 256
    const uint16_t* table = nullptr;
    void* user = nullptr; // free for callers' own span callbacks
};

// A span pair: columns x0..x1 on rows y0 and y1.
using SpanCallback = void (*)(SpanState& state, int x0, int x1, int y0, int y1);

void FillEllipseSpans(const SurfaceView& target, const SurfaceView& clip, int cx, int cy, int rx, int ry,
                      SpanCallback callback, SpanState& state);

// The ellipse FillEllipseSpans walks with every pixel of its spans passed through the table once,
// as RemapSpanPair does. A table holding a known blend is computed over all the spans at once, the
// spans of each size worked out once and kept.
void ShadeEllipse(const SurfaceView& target, const SurfaceView& clip, int cx, int cy, int rx, int ry,
                  const uint16_t* table);

// One span on row y, columns x0..x1 inclusive (either order), cut to the clip.
void BlendSpan(SpanState& state, int x0, int y, int x1);
void RemapSpan(SpanState& state, int x0, int y, int x1);
void BlendSpanPair(SpanState& state, int x0, int x1, int y0, int y1);
void RemapSpanPair(SpanState& state, int x0, int x1, int y0, int y1);
