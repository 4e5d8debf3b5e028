// The scrolling list view: rows of equal height in a fixed rectangle, a keyboard cursor row, a
// scroll bar to the right, the wheel, drag scrolling with taps, and an optional "OK" back button
// under the list. The owner draws the rows from the scroll offset; the view moves the offset and
// tells which row was tapped or dragged.
//
// Its one shared instance, listView, lives here; the battle field object refers to it, so
// battleObject.listView and listView are the same view.
#pragma once
#include <cstdint>

#include "engine/render/surface_view.h"
#include "engine/ui/buttons.h"
#include "engine/ui/scroll_bar.h"

constexpr uint32_t kListNoBackButton = 1u << 0;

class CListView {
  public:
    CListView();

    // Resets the view for new content (clamping the offset), places the scroll bar to the right
    // of the rectangle and draws its track into the view; unless noBackButton, places and draws
    // the back button under the list. A view without pixels draws nothing and gets no back
    // button. A row height below 1 counts as 1.
    void Init(const SurfaceView& view, int x, int y, int width, int height, int contentHeight, int offset,
              int rowHeight, bool noBackButton);
    // One frame of pointer handling (back button, drag, bar, wheel); draws the bar when asked.
    // 1 when the back button was used, else 0.
    int Update(const SurfaceView& view, bool drawBar);
    // One frame of Up and Down for the cursor row; with clamp the cursor stops at the ends,
    // otherwise a new press wraps. Whether the cursor moved.
    bool KeyUpdate(bool clamp);
    // Puts the row at the top (clamped); the cursor goes there, or to -1 in pointer mode.
    void ScrollToRow(int row);
    // Sets the offset (clamped).
    void ScrollTo(int offset);
    // The row under the point, or -1.
    int RowAt(int px, int py) const;
    // Scrolls by as little as needed to show the row; whether the offset changed.
    bool EnsureVisible(int row);

    // The offset held to the content: at most content - height, never below 0.
    int32_t ClampOffset(int64_t offset) const;
    int FirstVisibleRow() const;
    int LastVisibleRow() const;

    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t scroll = 0;        // pixels
    int32_t contentHeight = 0; // pixels
    int16_t wheelStep = 21;
    int16_t rowHeight = 21;
    int16_t cursorRow = -1;
    int16_t lastRow = 0;  // content height / row height - 1
    int32_t dragRow = -1; // the row a drag ended on; the owner resets it when used
    CScrollBar bar;
    DragScroll drag;
    uint32_t flags = 0;

  private:
    bool HasBackButton() const { return (flags & kListNoBackButton) == 0; }
};

// The list screens' back button and the set that drives it (no entries until the first Init
// with a back button).
extern ButtonEntry listBackButton[2];
extern CButtonSet listBackButtonSet;
// 1 with sound slot 5 when the back button was clicked this frame or key is positive, else 0.
int BackButtonHit(int key);

// The list view the army screens and ranking lists share.
extern CListView listView;
