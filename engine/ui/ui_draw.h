// Small drawing and sound helpers shared by the UI elements: rectangles cut to the view they are
// drawn into (so the same element draws into the screen, a saved picture or a small test buffer)
// and the sound-effect rule every element follows.
#pragma once
#include <cstdint>

#include "engine/render/rect_draw.h"
#include "engine/render/surface_view.h"

// Cuts (x, y, w, h) to the view's own rectangle; false when nothing is left.
bool ClipToView(const SurfaceView& view, int& x, int& y, int& w, int& h);
// Remaps every other pixel of the rectangle (the checkerboard of RemapRectChecker), cut to the view.
void RemapCheckerInView(const SurfaceView& view, int x, int y, int w, int h, const uint16_t* table);
void BlendCheckerInView(const SurfaceView& view, int x, int y, int w, int h, int r, int g, int b,
                        float opacity);
// One-pixel outlines blended over the pixels; an edge outside the view is left out, so a box
// half off the view keeps only its visible sides.
void BlendFrameInView(const SurfaceView& view, int x, int y, int w, int h, int r, int g, int b,
                      float opacity);
void BlendFrame15InView(const SurfaceView& view, int x, int y, int w, int h, uint16_t colour, float opacity);
// Plays sound slot n of the system set when sound effects are on and n is 0..123 (through the
// frame hook, so tests record it).
void PlayUiSound(int slot);
