// The picture of the current scene behind a popup. Drawing the scenes belongs to the screens
// layer, so the engine's popups (the list menu, the name dialog) reach it through this hook,
// which the program entry points at the scenes' redraw.
#pragma once
#include "engine/render/surface_view.h"

// Paints the current scene into the target; refreshHud rebuilds the scene's static HUD first.
extern void (*drawSceneBehindHook)(const SurfaceView& target, int refreshHud);

// Runs the hook; without one the target keeps what it holds.
void DrawSceneBehind(const SurfaceView& target, int refreshHud);
