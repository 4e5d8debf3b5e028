/*
 * Turns a scroll bar's position, page and total into thumb pixels and pages or drags it from
 * pointer input: Drag hit-tests with ThumbTop and ThumbLength and pages through Step, and Draw
 * uses the same geometry with a 6-pixel minimum. UpdateDragScroll is called once a frame and moves
 * an offset with the pointer; the last two held positions give a flick's inertia on release, and
 * IsPointerInDragArea decides whether the release was a tap, reported for that frame only.
 */
#include "engine/ui/scroll_bar.h"

#include <algorithm>
#include <cstdlib>

#include "engine/app/input.h"
#include "engine/render/rect_draw.h"
#include "engine/ui/ui_draw.h"

namespace {
constexpr int kMinThumb = 6;

// 64-bit product so height times total cannot overflow; a zero divisor gives 0.
int32_t Scale(int64_t a, int64_t b, int64_t c) {
    return c == 0 ? 0 : static_cast<int32_t>(a * b / c);
}
} // namespace

// Height 200, position 50, total 400: top 25.
int CScrollBar::ThumbTop() const {
    return total > 0 ? Scale(height, position, total) : 0;
}

int CScrollBar::ThumbLength() const {
    if (total <= 0) return 0;
    // Height 200, total 400, page 100: 200 - 150 = 50; when the page covers the whole list the
    // thumb runs to the track's end.
    return height - (page < total ? Scale(height, total - page, total) : ThumbTop());
}

bool CScrollBar::Step(int steps) {
    const int32_t old = position;
    const int64_t wanted = int64_t(position) + int64_t(steps) * page;
    const int64_t end = total < page ? 0 : int64_t(total) - page;
    position = static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, end));
    return position != old;
}

int CScrollBar::Drag(int px, int py, bool held) {
    if (!held) {
        dragging = 0;
        return 0;
    }
    if (dragging) {
        // Nothing to scroll (an empty list, or a track without height) keeps the thumb at the top.
        if (total <= 0 || height <= 0) {
            position = 0;
            return 1;
        }
        const int cy = std::clamp(py, y, y + height - 1);
        // Maps the grabbed thumb top back to a position: y 100, height 200, total 400, grabOffset
        // 10, py 160 give (160 - 10 - 100 + 1) * 400 / 200 = 102, then held to 0 .. total - page.
        const int64_t wanted = int64_t(cy - grabOffset - y + 1) * total / height;
        position =
            static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(wanted, int64_t(total) - page)));
        return 1;
    }
    if (px < x || px >= x + width || py < y || py >= y + height) return 0;
    // An empty list has no thumb and no pages.
    if (total <= 0) return 0;
    const int t = ThumbTop();
    const int length = ThumbLength();
    if (py < y + t) {
        Step(-1);
        return 2;
    }
    // The hit zone uses the same 6-pixel minimum as the drawn thumb.
    if (py < y + t + std::max(length, kMinThumb)) {
        grabX = px;
        grabY = py;
        grabOffset = static_cast<int16_t>(py - t - y);
        dragging = 1;
        return 1;
    }
    Step(1);
    return 3;
}

void CScrollBar::Draw(float opacity, const SurfaceView& view) const {
    if (total <= 0) return;
    const int top = y + ThumbTop();
    const int length = std::max(ThumbLength(), kMinThumb);
    if (opacity >= 1.0f)
        DrawOpaque(view, x, top, width, length);
    else
        DrawTranslucent(view, x, top, width, length, opacity);
}

void CScrollBar::DrawOpaque(const SurfaceView& view, int tx, int ty, int w, int h) const {
    DrawFrameRectClipped(view, view, tx, ty, w, h, outerColour);
    // The inner frame starts at the same corner one pixel smaller; while dragging a second pair
    // inset by one pixel thickens the border and shrinks the fill.
    DrawFrameRectClipped(view, view, tx, ty, w - 1, h - 1, innerColour);
    if (dragging) {
        DrawFrameRectClipped(view, view, tx + 1, ty + 1, w - 2, h - 2, outerColour);
        DrawFrameRectClipped(view, view, tx + 2, ty + 2, w - 4, h - 4, innerColour);
        FillRectClipped(view, view, tx + 2, ty + 2, w - 5, h - 5, thumbColour);
    } else {
        FillRectClipped(view, view, tx + 1, ty + 1, w - 2, h - 2, thumbColour);
    }
}

void CScrollBar::DrawTranslucent(const SurfaceView& view, int tx, int ty, int w, int h, float opacity) const {
    BlendFrame15InView(view, tx, ty, w, h, outerColour, opacity);
    BlendFrame15InView(view, tx, ty, w - 1, h - 1, innerColour, opacity);
    if (dragging) {
        BlendFrame15InView(view, tx + 1, ty + 1, w - 2, h - 2, outerColour, opacity);
        BlendFrame15InView(view, tx + 2, ty + 2, w - 4, h - 4, innerColour, opacity);
        BlendRectClipped15(view, view, tx + 2, ty + 2, w - 5, h - 5, thumbColour, opacity);
    } else {
        BlendRectClipped15(view, view, tx + 1, ty + 1, w - 2, h - 2, thumbColour, opacity);
    }
}

void DragScroll::Reset() {
    tapX = tapY = pressX = pressY = lastX = lastY = previousX = previousY = -1;
    flags = 0;
    inertia = 0;
}

bool IsPointerInDragArea(const DragScroll& drag, int px, int py) {
    // Once the pointer has left the area the gesture stays a drag until the flag is cleared after
    // the release.
    if (drag.flags & kDragLeftTapArea) return false;
    if (std::abs(px - drag.pressX) >= 64 || std::abs(py - drag.pressY) >= 4) return false;
    return px >= drag.x && px < drag.x + drag.width && py >= drag.y && py < drag.y + drag.height;
}

bool UpdateDragScroll(DragScroll& drag, int contentHeight, int32_t* offset) {
    const int32_t max = std::max(0, contentHeight - drag.height);
    const int px = inputState.pointerX, py = inputState.pointerY;
    drag.tapX = -1;
    if (inputState.heldInput & kInClick) {
        // lastX below 1 marks the first held frame; a press outside the list stops inertia and is
        // not tracked, so each later held frame checks again.
        if (drag.lastX < 1) {
            const bool inside =
                px >= drag.x && px < drag.x + drag.width && py >= drag.y && py < drag.y + drag.height;
            if (!inside) {
                drag.inertia = 0;
                return false;
            }
            drag.pressX = static_cast<int16_t>(px);
            drag.pressY = static_cast<int16_t>(py);
        } else {
            // The content follows the pointer.
            *offset = std::clamp(*offset + drag.lastY - py, 0, max);
            if (!IsPointerInDragArea(drag, px, py)) drag.flags |= kDragLeftTapArea;
        }
        drag.previousX = drag.lastX;
        drag.previousY = drag.lastY;
        drag.lastX = static_cast<int16_t>(px);
        drag.lastY = static_cast<int16_t>(py);
        drag.inertia = 0;
        return true;
    }
    const bool releaseFrame = drag.lastX >= 0;
    if (IsPointerInDragArea(drag, px, py)) {
        // Reported on the frame of the release only, so one tap chooses one row.
        if (releaseFrame) {
            drag.tapX = static_cast<int16_t>(px);
            drag.tapY = static_cast<int16_t>(py);
        }
    } else {
        drag.pressX = -1;
    }
    drag.flags &= uint8_t(~kDragLeftTapArea);
    // Inertia moves the offset and falls by one toward zero each frame, 5 giving 5, 4, 3, 2, 1,
    // and stops at either end.
    if (drag.inertia != 0) {
        *offset += drag.inertia;
        drag.inertia += drag.inertia >= 1 ? -1 : 1;
        if (*offset <= 0) {
            *offset = 0;
            drag.inertia = 0;
        } else if (*offset >= max) {
            *offset = max;
            drag.inertia = 0;
        }
        drag.previousX = drag.lastX;
        drag.previousY = drag.lastY;
        return true;
    }
    bool active = false;
    if (releaseFrame) {
        // The flick speed is half the last held frame's movement: previousY 300, lastY 280 give
        // 10; a release after one held frame, or a 1-pixel move, gives none.
        drag.inertia = drag.previousX == -1 ? 0 : (drag.previousY - drag.lastY) / 2;
        active = true;
    }
    // Marks the button up so the next frame is not taken as a release.
    drag.lastX = -1;
    drag.previousX = -1;
    drag.previousY = drag.lastY;
    return active;
}
