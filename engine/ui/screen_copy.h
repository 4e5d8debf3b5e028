// Copies between the screen image and a full-screen surface that may be smaller than the screen:
// only the rows and columns both hold are copied.
#pragma once
#include "engine/render/surface.h"
#include "engine/render/surface_view.h"

void CopyScreenToSurface(CSurface& surface);
// Copies a view's picture (pixels stepped by its width, width by height) into the surface's
// rows, cut to both.
void CopyViewToSurface(const SurfaceView& view, CSurface& surface);
