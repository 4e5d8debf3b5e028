// The scroll bar beside a list and touch-style drag scrolling with inertia.
#pragma once
#include <cstdint>

#include "engine/render/surface_view.h"

// A vertical track with a thumb that shows `position` of `total` with `page` visible. The thumb
// can be grabbed and dragged; a click above or below it pages.
struct CScrollBar {
    int32_t x = 0, y = 0, width = 0, height = 0; // the track
    uint16_t page = 0;                           // the visible length
    uint8_t dragging = 0;
    int32_t grabX = 0, grabY = 0;
    int16_t grabOffset = 0; // pointer y minus the thumb top at the grab
    uint16_t innerColour = 0x6f2f;
    uint16_t thumbColour = 0x65e3;
    uint16_t outerColour = 0x20c1;
    int32_t total = 0;
    int32_t position = 0; // the scroll offset it shows

    // Draws the thumb into the view (target and clip): opaque at opacity 1, else translucent.
    // Nothing while total is 0.
    void Draw(float opacity, const SurfaceView& view) const;
    // Thumb dragging and page clicks for one frame of the pointer. 0 outside the track or while
    // there is nothing to scroll, 1 grab or dragging, 2 page up, 3 page down.
    int Drag(int px, int py, bool held);
    // position += steps * page, held to 0 .. total - page (0 when total < page); whether it changed.
    bool Step(int steps);
    // The thumb's frames and fill at (x, y, w, h).
    void DrawOpaque(const SurfaceView& view, int x, int y, int w, int h) const;
    void DrawTranslucent(const SurfaceView& view, int x, int y, int w, int h, float opacity) const;

    // The thumb's top, from the track's top, and its length before the 6-pixel minimum; both 0
    // while total is 0.
    int ThumbTop() const;
    int ThumbLength() const;
};

// Touch-style scrolling of a list: the content follows a held pointer, a flick keeps moving
// with slowing inertia, and a press and release that stays put is a tap.
struct DragScroll {
    uint8_t flags = 0;                           // bit 0: the pointer has left the tap area since the press
    int32_t x = 0, y = 0, width = 0, height = 0; // the list
    int16_t tapX = -1, tapY = -1;                // where a tap was released (-1 none)
    int16_t pressX = -1, pressY = -1;
    int16_t lastX = -1, lastY = -1; // -1 while the button is up
    int16_t previousX = -1, previousY = -1;
    int32_t inertia = 0; // pixels a frame

    // Points -1, flags and inertia 0 (the list rectangle stays).
    void Reset();
};
constexpr uint8_t kDragLeftTapArea = 1u << 0;

// One frame of drag scrolling over the content height, moving *offset. Whether it is active (a
// held pointer in the list, inertia, or the frame of the release).
bool UpdateDragScroll(DragScroll& drag, int contentHeight, int32_t* offset);
// Whether the gesture is still a tap at (x, y): within 63 pixels across and 3 down or up of the
// press, inside the list, and never left that area since the press.
bool IsPointerInDragArea(const DragScroll& drag, int x, int y);
