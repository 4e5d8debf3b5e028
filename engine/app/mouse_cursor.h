// The game's mouse cursor and its click sparkles. Where and how to draw is worked out here;
// the cursor sheet is drawn through a hook set by the renderer.
#pragma once
#include <cstdint>

extern int16_t cursorShape;

struct CursorDrawCall {
    enum class Mode { Alpha, Add, Soft, AddBias };
    Mode mode = Mode::Soft;
    int frame = 0;
    int32_t x = 0, y = 0;
    float opacity = 1.0f;    // Alpha
    int bias[3] = {0, 0, 0}; // AddBias: red, green, blue
};

struct CursorPlan {
    CursorDrawCall calls[33];
    int count = 0;
};

// Works out this frame's sparkles and cursor (ageing the sparkles by one frame).
CursorPlan PlanMouseCursor();
// Plans and draws through cursorDrawHook (drawing nothing while it is null).
void DrawMouseCursor();
extern void (*cursorDrawHook)(const CursorDrawCall& call);

class CV12HF;
struct SurfaceView;
// Draws one planned call from the cursor sheet onto a view (clipped to it). The start-up code
// sets cursorDrawHook to a function that calls this with the cursor sheet and the screen.
void DrawCursorCall(const CV12HF& sheet, const CursorDrawCall& call, const SurfaceView& target);
