/*
 * Drawing helpers for the army screens: clip rectangles, right-aligned digit runs taken from
 * number-font frames, the experience gauge, the list rows the pointer and cursor point at, label
 * text and a standing unit sprite. DigitsWidth counts characters the same way DrawDigitsRight
 * draws them, so DrawDigitsCentred lines up. ComputeListRowStates reads inputState and listView
 * afresh on each call. DrawStandingUnit writes pose fields into the unit before it reads back the
 * sprite frame.
 */
#include "screens/army/army_draw.h"

#include <cstdlib>

#include "army/field/battle.h"
#include "army/field/field_draw.h"
#include "army/items.h"
#include "engine/app/input.h"
#include "engine/app/runtime.h"
#include "engine/render/alpha_font.h"
#include "engine/render/gauges.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/ui/list_view.h"

SurfaceView ArmyListClip() {
    // The view has no pixels; only its rectangle serves as a clip.
    return SurfaceView{nullptr, kArmyListX, kArmyListY, kArmyListWidth, kArmyListHeight, 0};
}

SurfaceView ArmyBandClip() {
    return SurfaceView{nullptr, 0, kArmyListY, 960, kArmyListHeight, 0};
}

SurfaceView WholeClip(const SurfaceView& view) {
    return SurfaceView{nullptr, 0, 0, view.width, view.height, 0};
}

int DigitsWidth(int value, int step) {
    // The value is widened to 64 bits so negating the lowest int cannot overflow. The do-while
    // gives 0 one digit. For example, -305 counts one sign and three digits, giving 4 * step.
    int64_t v = value;
    int n = v < 0 ? 1 : 0;
    v = v < 0 ? -v : v;
    do {
        ++n;
        v /= 10;
    } while (v > 0);
    return n * step;
}

int DrawDigitsRight(const SurfaceView& view, const SurfaceView& clip, int xEnd, int y, int value,
                    const DigitFrames& frames, int step) {
    int64_t v = value;
    const bool negative = v < 0;
    if (negative) v = -v;
    int x = xEnd;
    // Digits go from the last one leftward. For example, 305 with step 10 and xEnd 100 draws 5 at
    // 90, 0 at 80 and 3 at 70, and returns 70.
    do {
        x -= step;
        numberFont.Draw(view, clip, x, y, frames.zero + static_cast<int>(v % 10));
        v /= 10;
    } while (v > 0);
    if (negative) {
        // The minus frame sits one step left of the first digit, and the returned x includes it.
        x -= step;
        numberFont.Draw(view, clip, x, y, frames.minus);
    }
    return x;
}

void DrawDigitsCentred(const SurfaceView& view, const SurfaceView& clip, int x, int y, int value,
                       const DigitFrames& frames, int step) {
    const int w = DigitsWidth(value, step);
    // The run ends at x - w/2 + w. For example, w = 30 at x = 100 ends at 115, so the digits span
    // 85 to 115.
    DrawDigitsRight(view, clip, x - w / 2 + w, y, value, frames, step);
}

void DrawExpGauge(const SurfaceView& view, const SurfaceView& clip, int x, int y, int value, int max,
                  bool full) {
    constexpr int kW = 3, kH = 17;
    // A full gauge ignores value and max.
    if (full) {
        BlendRectClipped(view, clip, x, y, kW, kH, 248, 48, 16, 0.75f);
        return;
    }
    // With a maximum below 1, the whole gauge is filled in 0x822 and value is ignored.
    if (max < 1) {
        FillRectClipped(view, clip, x, y, kW, kH, 0x822);
        return;
    }
    DrawGaugeVertical(view, clip, GaugeRect{x, y, kW, kH}, value, max);
}

CItem* UsedItem(int slot) {
    // The range is checked before ItemInUse, so slots outside 1..kLastItemSlot are never looked
    // up.
    return slot >= 1 && slot <= kLastItemSlot && ItemInUse(slot) ? &ItemAt(slot) : nullptr;
}

int BlinkPhase16() {
    return static_cast<int>(blinkPhases.phase[2]);
}

int BlinkPhase64() {
    return static_cast<int>(blinkPhases.phase[0]);
}

ListRowStates ComputeListRowStates() {
    ListRowStates s;
    // hovered is set only when the pointer lies inside the list rectangle, and stays -1 otherwise.
    const int px = inputState.pointerX, py = inputState.pointerY;
    if (px >= kArmyListX && px < kArmyListX + kArmyListWidth && py >= kArmyListY &&
        py < kArmyListY + kArmyListHeight)
        s.hovered = listView.RowAt(px, py);
    const DragScroll& drag = listView.drag;
    // The list counts as dragged only while the tap-area flag is set and lastX is not negative.
    const bool dragging = (drag.flags & kDragLeftTapArea) && drag.lastX >= 0;
    // Any tap-area flag removes the highlight, even when lastX is negative.
    s.highlighted = s.hovered >= 0 && !(drag.flags & kDragLeftTapArea);
    // pressed is cleared while the scroll bar is dragged, the list is dragged, or inertia is
    // nonzero.
    s.pressed = (listView.bar.dragging || dragging || drag.inertia != 0) ? -1 : s.hovered;
    s.cursor = listView.cursorRow;
    // The popup follows the pointer in pointer mode and the keyboard cursor otherwise.
    s.popup = InPointerMode() ? s.hovered : s.cursor;
    return s;
}

int ArmyListItem(int row) {
    const CSortList& list = battleObject.armyList;
    // Rows at or past the row count or the capacity, and a list without entries, all give 0.
    if (row < 0 || row >= ArmyListRows() || row >= list.capacity || !list.entries) return 0;
    return static_cast<int>(battleObject.armyList.entries[row].item);
}

int DrawLabelText(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* text,
                  int font) {
    // numberStyle and numberDigitDy are shared, so they are saved, set for the label and put back
    // after drawing.
    const int style = numberStyle, dy = numberDigitDy;
    numberStyle = 5;
    numberDigitDy = -3;
    const int end = DrawAlphaText(view, clip, x, y, text, font);
    numberStyle = style;
    numberDigitDy = dy;
    return end;
}

void DrawStandingUnit(const SurfaceView& view, const SurfaceView& clip, int x, int y, CChr& unit, int octant,
                      bool animate, bool withShadow) {
    constexpr float kQuarterPi = 0.78539816f;
    // The angle is pi/4 * (octant - 2). For example, octant 2 gives 0 and octant 6 gives pi. The
    // stored octant is masked to 0..7.
    unit.angle = kQuarterPi * static_cast<float>(octant - 2);
    unit.octant = static_cast<uint8_t>(octant & 7);
    unit.flags &= ~kChrAttackPhaseMask;
    // Animating sets speed 8 and restarts animCounter; a still unit gets speed 0. These fields are
    // set before GetUnitSpriteFrame reads the unit.
    if (animate) {
        unit.speed = 8.0f;
        unit.animCounter = 0;
    } else {
        unit.speed = 0.0f;
    }
    const CV12HF& sheet = UnitSheet(unit);
    const int frame = GetUnitSpriteFrame(unit);
    // The shadow goes one pixel down and right through shadeTables[5], and the sprite is drawn
    // over it.
    if (withShadow) sheet.DrawShadow(view, clip, x + 1, y + 1, frame, shadeTables[5]);
    sheet.Draw(view, clip, x, y, frame);
}
