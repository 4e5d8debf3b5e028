// Drawing one frame of the battle field: the static HUD copy, the terrain bands with their
// lighting (the main thread's band beside the two terrain workers), units in depth order with
// their labels, the minimap and the HUD on top.
#pragma once
#include <cstdint>

#include "army/game_state.h"
#include "engine/render/image_sheet.h"
#include "engine/render/surface_view.h"

// The ambient layer drawn over every terrain band, by whichever thread draws the band (the
// field's start-up).
void InstallFieldDrawing();
// The whole field frame into view (the screen, or a copy behind a popup).
void DrawFieldScreen(const SurfaceView& view, int withHud);
// The light stamps, then the workers' bands handed over and the main thread's band drawn. The
// field window's background is in view already, or with `background` (a target-like view) taken
// from there by the bands.
void RenderFieldTerrain(const SurfaceView& view, const SurfaceView& background = SurfaceView{});
// The draw list of the visible cells, sorted; side bars; the wait for the workers (moving the
// split); the sprites; with withNames the unit labels.
void CollectFieldDrawList(const SurfaceView& view, int withNames);
void DrawFieldDrawList(const SurfaceView& view, const SurfaceView& clip);
void DrawUnitSprite(const SurfaceView& view, const SurfaceView& clip, CChr& unit);
// The unit's sprite frame for this frame.
int GetUnitSpriteFrame(const CChr& unit);
// The 130 by 130 cell map at (202, 107).
void DrawMinimap(const SurfaceView& view);

// ---- pieces, open for tests ----

// The light map's halo stamps of this frame (step 1 of the terrain).
void StampFieldLights();
// The visible cell window: first column and row, and one past the last, cut at the map's edge.
struct CellWindow {
    int x0, y0, x1, y1;
};
CellWindow FieldCellWindow(int cameraX, int cameraY);
// The screen lift of a field point: its terrain height / divisor (-1 for a hole).
int FieldLift(float x, float y, int divisor);
// The sheet a unit is drawn from (the special appearances, the jobs, the monster sheets).
const CV12HF& UnitSheet(const CChr& unit);
// The pulsing colour of partly seen cells on the minimap.
uint16_t MinimapFogColour(uint32_t phase);
// Whether a unit's label shows this frame (the pointer, the hovered unit and the HUD command).
bool UnitLabelShown(const CChr& unit, int screenX, int screenY);
