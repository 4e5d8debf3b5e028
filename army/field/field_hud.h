// The battle field's HUD around the field window: the static layer composed into workSurface
// (frame picture, names, area label, squad panels of units off the field), and the dynamic
// layer drawn every frame over its copy (hero side bars, squad panels, counters, the button
// highlight and the stat cards).
//
// Gauges paint the lost part of a bar the frame picture already shows, through the engine's
// gauges, which hold the value to 0..max and draw nothing for a maximum below 1.
#pragma once
#include <cstddef>
#include <cstdint>

#include "army/game_state.h"
#include "engine/render/rect_draw.h"
#include "engine/render/surface_view.h"
#include "engine/ui/buttons.h"

void BuildFieldHud();
void DrawScoreBox(const SurfaceView& view, int withValue);
// Shadowed text whose last 14 pixels fade out when it runs past the clip's right edge - 1.
// Returns the end x of the text.
int DrawShadowTextFaded(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* text,
                        int fadeY, int fadeHeight, int font);
void DrawSideBars(const SurfaceView& view);
void DrawHudSquadPanel(const SurfaceView& view, int squad, int panelX);
void DrawKillCounter(const SurfaceView& view, CChr& unit, int x, int y);
// The unit of the squad-panel row under the pointer, or null.
CChr* FindHudPanelUnit();
void DrawFieldButtonHighlight(const SurfaceView& view, int entry);
void DrawSoldierStatCard(const SurfaceView& view, const SurfaceView& clip, const CChr* unit, int x, int y,
                         int size, int full);
// The two squads' cards side by side over the field until a click; 0, or -1 when the window
// closes.
int ShowLineUpComparison(int first, int second);

// Pieces of the screens' look that the HUD shares (badges, marks, spirit names, gauges, cursors
// and glows). The program entry points them at the screens' functions, so the field builds and
// tests without them; an unset one draws nothing.
struct FieldHudHooks {
    void (*drawPlatoonBadge)(const SurfaceView& view, const SurfaceView& clip, int x, int y, int number,
                             int kind) = nullptr;
    void (*drawSealMarks)(const SurfaceView& view) = nullptr;
    const char* (*getSpiritName)(const CChr& unit) = nullptr;
    void (*drawHpSpGauges)(const SurfaceView& view, const SurfaceView& clip, int x, int y,
                           const CChr& unit) = nullptr;
    void (*drawCursorSmall)(const SurfaceView& view, const ButtonEntry& entry) = nullptr;
    void (*drawCursorLarge)(const SurfaceView& view, int animate) = nullptr;
    void (*drawGlowFrame)(const SurfaceView& view, const ClipRect& rect) = nullptr;
    // A squad's name as the army screens show it ("the reserve" for none).
    void (*formatSquadName)(char* out, size_t cap, const CPlaNode* squad) = nullptr;
};
extern FieldHudHooks fieldHudHooks;
// The names of the hooks above that are not set (the game checks them before it runs the field).
const char* const* MissingFieldHudHooks(int* count);

// `mainImage` frames of the corner pieces that bracket the highlighted HUD panels.
constexpr int kHighlightCornerUpperLeft = 150;
constexpr int kHighlightCornerLowerRight = 151;

// ---- pieces, open for tests ----

// The colour of an HP gauge's lost part for value v of maximum m on frame `frame`.
int HpLossColour(int v, int m, uint32_t frame);
// Hero gauges (x 269, 114 by 5) and squad-panel gauges (panel x + 88, 48 by 3).
void DrawHudGauge(const SurfaceView& view, int x, int y, int width, int height, int value, int max,
                  int colour);
