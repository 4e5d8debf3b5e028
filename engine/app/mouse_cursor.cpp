/*
 * Turns each frame's sparkles and cursor into a list of draw calls and passes them to a hook. The
 * plan holds up to 32 sparkle calls and one cursor call, and DrawCursorCall turns a single call
 * into a sheet drawing chosen by its mode.
 */
#include "engine/app/mouse_cursor.h"

#include "engine/app/input.h"
#include "engine/render/image_sheet.h"
#include "engine/app/runtime.h"

int16_t cursorShape = 0;
void (*cursorDrawHook)(const CursorDrawCall& call) = nullptr;

CursorPlan PlanMouseCursor() {
    CursorPlan plan;
    // Shapes 16 to 23 are drawn large, placed 24 pixels up and left of the pointer, and they clear
    // all sparkles.
    const bool bigCursor = cursorShape >= 16 && cursorShape <= 23;
    if (!bigCursor) {
        int s = 0;
        for (int i = 0; i < 32; ++i) {
            ClickSparkle& k = clickSparkles[i];
            if (k.life == 0) continue;
            CursorDrawCall& c = plan.calls[plan.count++];
            c.mode = CursorDrawCall::Mode::Alpha;
            // The frame flips after each live sparkle whose index is divisible by 3, so live
            // sparkles 0, 1, 3 and 4 draw frames 0, 1, 1 and 0.
            c.frame = s;
            c.x = k.x;
            c.y = k.y;
            // Life 5 draws fully opaque and life 1 at 0.2; the sparkles age even when the cursor
            // is hidden or no hook is set.
            c.opacity = float(k.life) * 0.2f;
            --k.life;
            if (i % 3 == 0) s ^= 1;
        }
    } else {
        ClearClickSparkles();
    }
    if (sessionFlags & kSessionHideCursor) return plan;

    const InputState& in = inputState;
    CursorDrawCall& c = plan.calls[plan.count++];
    if (bigCursor) {
        c.mode = CursorDrawCall::Mode::AddBias;
        c.frame = cursorShape;
        c.x = in.pointerX - 24;
        c.y = in.pointerY - 24;
        const bool strong = (in.heldInput & kInShift) || (in.inputFlags & kDoubleClick);
        c.bias[0] = strong ? 0 : 100;
        c.bias[1] = strong ? 100 : 80;
        c.bias[2] = strong ? 100 : 80;
        return plan;
    }
    c.frame = cursorShape;
    c.x = in.pointerX - 102;
    c.y = in.pointerY - 96;
    if (cursorShape == 2) {
        // Shape 2 cycles through frames 2 to 9, one step every 3 ticks.
        c.frame = 2 + int((gameTick / 3) % 8);
    } else if (cursorShape == 12) {
        c.x = in.pointerX - 33;
        c.y = in.pointerY - 25 + int32_t(blinkPhases.phase[3]);
    }
    c.mode = (in.heldInput & kInCtrl) ? CursorDrawCall::Mode::Add : CursorDrawCall::Mode::Soft;
    return plan;
}

void DrawMouseCursor() {
    CursorPlan plan = PlanMouseCursor();
    if (!cursorDrawHook) return;
    for (int i = 0; i < plan.count; ++i)
        cursorDrawHook(plan.calls[i]);
}

void DrawCursorCall(const CV12HF& sheet, const CursorDrawCall& c, const SurfaceView& target) {
    using Mode = CursorDrawCall::Mode;
    switch (c.mode) {
    case Mode::Alpha:
        sheet.DrawAlpha(target, target, c.x, c.y, c.frame, c.opacity);
        break;
    case Mode::Add:
        sheet.DrawAdd(target, target, c.x, c.y, c.frame);
        break;
    case Mode::Soft:
        sheet.DrawSoft(target, target, c.x, c.y, c.frame);
        break;
    case Mode::AddBias:
        sheet.DrawAddBias(target, target, c.x, c.y, c.frame, c.bias[0], c.bias[1], c.bias[2]);
        break;
    }
}
