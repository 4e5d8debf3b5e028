/*
 * Stores the scene-redraw hook and calls it; while the hook is null, drawing does nothing.
 */
#include "engine/ui/scene_behind.h"

void (*drawSceneBehindHook)(const SurfaceView& target, int refreshHud) = nullptr;

void DrawSceneBehind(const SurfaceView& target, int refreshHud) {
    if (drawSceneBehindHook) drawSceneBehindHook(target, refreshHud);
}
