// Gauge bars, drawn beside numbers on many screens.
#pragma once
#include "engine/render/surface_view.h"

// A gauge rectangle.
struct GaugeRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// Horizontal gauge: value of max filled in colour (-1 none), the rest 0x0821,
// an outline one pixel outside in frameColour (-1 none). The value is held to
// 0..max; nothing is drawn when max is below 1.
void DrawFramedGauge(const SurfaceView& view, const SurfaceView& clip, const GaugeRect& rect, int value,
                     int max, int colour, int frameColour);
// The lost part of a horizontal gauge in colour; a value of 1 or more keeps at
// least one pixel.
void DrawGaugeLoss(const SurfaceView& view, const SurfaceView& clip, const GaugeRect& rect, int value,
                   int max, int colour);
// The lost part of a vertical gauge (the top rows) in 0x0822.
void DrawGaugeVertical(const SurfaceView& view, const SurfaceView& clip, const GaugeRect& rect, int value,
                       int max);
