// Rectangle primitives, the rectangle clipper and the small colour helpers.
//
// Every routine takes the target view first (only its pixels and width count: the
// width is the row stride) and, in the clipped forms, the clip view second (only its
// x, y, width and height count). The unclipped forms cut only at the top: a negative y
// starts at row 0; x and the right and bottom edges are the caller's to keep inside
// the target (checked by assertions in debug builds).
#pragma once
#include <cstdint>

#include "engine/render/surface_view.h"

void FillRect(const SurfaceView& target, int x, int y, int w, int h, uint16_t colour);
void FillRectClipped(const SurfaceView& target, const SurfaceView& clip, int x, int y, int w, int h,
                     uint16_t colour);

// Colour blends: (r, g, b) are 8-bit channels; the pixel keeps trunc((1 - opacity) * 256) / 256.
void BlendRect(const SurfaceView& target, int x, int y, int w, int h, int r, int g, int b, float opacity);
void BlendRectClipped(const SurfaceView& target, const SurfaceView& clip, int x, int y, int w, int h, int r,
                      int g, int b, float opacity);
void BlendRectClipped15(const SurfaceView& target, const SurfaceView& clip, int x, int y, int w, int h,
                        uint16_t colour, float opacity);
// Row i (from 0 at the first drawn row) touches columns x + (i & 1), x + (i & 1) + 2, ...
void BlendRectChecker(const SurfaceView& target, int x, int y, int w, int h, int r, int g, int b,
                      float opacity);
// The checkerboard in (20, 150, 60), clipped to the army list rectangle {266, 103, 612, 398}.
void BlendStageGridChecker(const SurfaceView& target, int x, int y, int w, int h, float opacity);

// One-pixel outlines.
void DrawFrameRect(const SurfaceView& target, int x, int y, int w, int h, uint16_t colour);
// Clips the rectangle first, then outlines what is left (a cut side lies on the clip border).
void DrawFrameRectClipped(const SurfaceView& target, const SurfaceView& clip, int x, int y, int w, int h,
                          uint16_t colour);
// Draws only the rectangle's own edges, each cut to the clip; an edge outside it is not drawn.
void DrawFrameRectPartial(const SurfaceView& target, const SurfaceView& clip, int x, int y, int w, int h,
                          uint16_t colour);
void BlendFrameRect(const SurfaceView& target, int x, int y, int w, int h, int r, int g, int b,
                    float opacity);
void BlendFrameRect15(const SurfaceView& target, int x, int y, int w, int h, uint16_t colour, float opacity);

// Recolouring through a 32768-entry colour table: pixel := table[pixel].
void RemapRect(const SurfaceView& target, int x, int y, int w, int h, const uint16_t* table);
void RemapRectClipped(const SurfaceView& target, const SurfaceView& clip, int x, int y, int w, int h,
                      const uint16_t* table);
void RemapRectChecker(const SurfaceView& target, int x, int y, int w, int h, const uint16_t* table);
// RemapRect over the view's own rectangle through shadeTables[index] (0..6; others do nothing).
void ApplyShadeTable(const SurfaceView& view, int index);
// Darkens (shadeTables[2]) everything of a 960 by 540 view outside the rectangle.
void DimOutsideRect(const SurfaceView& view, int x, int y, int w, int h);

// Per channel trunc(a8 * f + b8 * (1 - f)), top five bits.
uint16_t MixColor15(uint16_t a, uint16_t b, float f);
// table[i] = (r, g, b) blended over pixel i, the pixel keeping trunc(keep * 256) / 256.
void BuildBlendTable(uint16_t* table, int r, int g, int b, float keep);
// The same with the pixel weight given directly (0..256).
void BuildBlendTableWeight(uint16_t* table, int r, int g, int b, int pixelWeight);

// A plain rectangle for the clipper.
struct ClipRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

// Mode 0 intersects rect with clip and returns the source skip (cut columns plus cut
// rows times the width before clipping); without overlap rect becomes empty at the
// nearest point of clip. Mode 1 moves rect inside clip, cutting it when larger.
int ClipBlitRect(const ClipRect& clip, ClipRect& rect, int mode);
// Intersects view's rectangle with clip's (mode 0) and stores x, y, width and height back.
void ClipRectToRect(const SurfaceView& clip, SurfaceView& view);
