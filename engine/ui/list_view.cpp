/*
 * Implements the shared list view. Init resets the geometry, the drag area and the scroll bar to
 * one rectangle and, when the view has pixels, draws the bar's track and the back button. After
 * that, Update runs once a frame for the pointer and KeyUpdate runs for Up and Down. The offset is
 * held twice, in scroll and in bar.position, and every method that moves one copies it into the
 * other. Row numbers come from dividing pixel offsets by rowHeight, which Init keeps at 1 or more.
 */
#include "engine/ui/list_view.h"

#include <algorithm>

#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/runtime.h"
#include "engine/render/alpha_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/screen_image.h"
#include "engine/ui/boxes.h"
#include "engine/ui/ui_draw.h"

ButtonEntry listBackButton[2] = {
    {kButtonNormal, 0, 0, 160, 40, DrawDialogButtonHighlight, 0, kNoNeighbour, kNoNeighbour, kNoNeighbour,
     kNoNeighbour},
    {},
};
CButtonSet listBackButtonSet;
CListView listView;

namespace {
constexpr int kBarWidth = 24;
constexpr uint16_t kTrackFill = 0x1082;
constexpr uint16_t kTrackFrame = 0x2504;
constexpr int kBackWidth = 160;
constexpr int kBackGap = 20;
constexpr uint16_t kBackFill = 0x18c6;
constexpr uint16_t kBackFrame = 0x35ad;
constexpr int kBackFont = 4;
constexpr int kBackIconFrame = 1;
constexpr int kSoundCursor = 2;
constexpr int kSoundBack = 5;

// Draws the back button's face at its entry's place.
void DrawBackButton(const SurfaceView& view, const ButtonEntry& e) {
    FillRectClipped(view, view, e.x, e.y, e.width, e.height, kBackFill);
    DrawFrameRectClipped(view, view, e.x, e.y, e.width, e.height, kBackFrame);
    DrawFrameRectClipped(view, view, e.x + 1, e.y + 1, e.width - 2, e.height - 2, kBackFrame);
    DrawAlphaText(view, view, e.x + 50, e.y + 17, "OK", kBackFont, 0, true);
    sysImage.DrawSoft(view, view, e.x + 14, e.y + 4, kBackIconFrame);
}
} // namespace

CListView::CListView() {
    bar.total = bar.position = 0;
    bar.dragging = 0;
    drag.Reset();
}

// Content no taller than the view cannot scroll. The 64-bit argument lets callers pass an offset
// plus a step without overflow. Example: content 210 and height 100 allow 0..110, so 150 becomes
// 110.
int32_t CListView::ClampOffset(int64_t offset) const {
    if (contentHeight <= height) return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(offset, 0, int64_t(contentHeight) - height));
}

// Rounds up to the first row that is wholly visible. Example: scroll 30 and rowHeight 21 give (30
// + 20) / 21 = 2, because row 1 (21..42) is cut at the top.
int CListView::FirstVisibleRow() const {
    return (scroll + rowHeight - 1) / rowHeight;
}

// The last row whose bottom edge is inside the view. Example: scroll 30, height 100 and rowHeight
// 21 give 130 / 21 - 1 = 5 (row 5 ends at 126). When height is below rowHeight this can fall under
// FirstVisibleRow.
int CListView::LastVisibleRow() const {
    return (scroll + height) / rowHeight - 1;
}

void CListView::Init(const SurfaceView& view, int lx, int ly, int w, int h, int content, int offset, int rh,
                     bool noBackButton) {
    cursorRow = -1;
    drag.Reset();
    dragRow = -1;
    flags = 0;
    // Keeps every division by rowHeight away from zero and keeps the value within int16.
    rowHeight = static_cast<int16_t>(std::clamp(rh, 1, 0x7fff));
    x = lx;
    y = ly;
    width = w;
    height = h;
    drag.x = lx;
    drag.y = ly;
    drag.width = w;
    drag.height = h;
    contentHeight = std::max(content, 0);
    // A partial trailing row gets no number, and empty content gives -1. Example: content 100 and
    // rowHeight 21 give rows 0..3.
    lastRow = static_cast<int16_t>(std::clamp(contentHeight / rowHeight - 1, -1, 0x7fff));
    // Runs after contentHeight and height are set, because ClampOffset reads both.
    scroll = ClampOffset(offset);

    bar.x = lx + w;
    bar.y = ly;
    bar.width = kBarWidth;
    bar.height = h;
    // The bar's page is the visible height, held to the uint16 range.
    bar.page = static_cast<uint16_t>(std::clamp(h, 0, 0xffff));
    bar.total = contentHeight;
    bar.position = scroll;
    bar.dragging = 0;
    const bool drawn = view.pixels != nullptr;
    if (drawn) {
        FillRectClipped(view, view, bar.x, bar.y, bar.width, bar.height, kTrackFill);
        DrawFrameRectClipped(view, view, bar.x, bar.y, bar.width, bar.height, kTrackFrame);
    }
    // Without pixels the back button would have no place on the screen, so there is none.
    if (noBackButton || !drawn) {
        flags |= kListNoBackButton;
        return;
    }
    ButtonEntry& back = listBackButton[0];
    listBackButtonSet.entries = listBackButton;
    back.state = kButtonNormal;
    hoveredButtonIndex = -1;
    // Centred under the list, 20 pixels below it. Example: lx 100 and w 600 give back.x 320.
    back.x = lx + (w - kBackWidth) / 2;
    back.y = ly + h + kBackGap;
    back.width = kBackWidth;
    DrawBackButton(view, back);
    ClearButtonHover(listBackButtonSet);
}

// Answers 0 until some Init has given the set its entries. Otherwise UpdateButtonSet runs on every
// call, so hover and press states advance even when key alone decides the result.
int BackButtonHit(int key) {
    if (listBackButtonSet.entries == nullptr) return 0;
    int index = -1;
    const int state =
        UpdateButtonSet(listBackButtonSet, &index, screenView, inputState.pointerX, inputState.pointerY,
                        (inputState.heldInput & kInClick) != 0, frameCounter);
    if (state == kSetClicked || key > 0) {
        PlayUiSound(kSoundBack);
        return 1;
    }
    return 0;
}

int CListView::Update(const SurfaceView& view, bool drawBar) {
    bool handled = false;
    // While the pointer is over the back button, only a click on it counts, and drag and bar input
    // are skipped for this frame.
    if (HasBackButton() && listBackButtonSet.hovered >= 0) {
        if (BackButtonHit(0) == 1) return 1;
        handled = true;
    }
    if (!handled && !bar.dragging) {
        // Recorded so that a press which ends during this update can be told apart from one still
        // in progress.
        const int16_t pressBefore = drag.pressX;
        if (UpdateDragScroll(drag, contentHeight, &scroll)) {
            bar.position = scroll;
            // A press in the list that ended as a drag rather than a tap.
            if (pressBefore != -1 && drag.pressX == -1)
                dragRow = RowAt(inputState.previousX, inputState.previousY);
            handled = true;
        } else if (HasBackButton()) {
            const uint32_t keys = kInEsc | kInEnter | kInSpace | kInRightClick;
            if (BackButtonHit((inputState.pressedInput & keys) ? 1 : 0) == 1) return 1;
        }
    }
    if (!handled) {
        // The bar's own drag wins over the wheel. A positive wheel value scrolls toward the top by
        // wheelStep.
        if (bar.Drag(inputState.pointerX, inputState.pointerY, (inputState.heldInput & kInClick) != 0) != 0) {
            scroll = bar.position;
        } else if (inputState.wheel != 0) {
            scroll = ClampOffset(int64_t(scroll) + (inputState.wheel > 0 ? -wheelStep : wheelStep));
            bar.position = scroll;
        }
    }
    if (cursorRow >= 0) {
        // Keep the cursor on a fully visible row.
        cursorRow =
            static_cast<int16_t>(std::max(std::min<int>(cursorRow, LastVisibleRow()), FirstVisibleRow()));
    }
    if (drawBar) bar.Draw(1.0f, view);
    return 0;
}

bool CListView::KeyUpdate(bool clamp) {
    // Keys are ignored while a drag or its inertia is moving the list. The first Up, Down or Enter
    // only puts the cursor on row 0, silently.
    if (drag.lastX >= 0 || drag.inertia != 0) return false;
    // An empty list has no row to put the cursor on.
    if (lastRow < 0) return false;
    const uint32_t pressed = inputState.pressedInput, repeated = inputState.repeatedInput;
    if (cursorRow < 0) {
        if (!(pressed & (kInUp | kInDown | kInEnter))) return false;
        cursorRow = 0;
        return true;
    }
    const int old = cursorRow;
    int cursor = old;
    bool newPress = false;
    if (repeated & kInUp) {
        --cursor;
        newPress = (pressed & kInUp) != 0;
    } else if (repeated & kInDown) {
        ++cursor;
        newPress = (pressed & kInDown) != 0;
    } else {
        return false;
    }
    // Only a fresh press wraps, so a held key stops at the end. Wrapping also jumps the offset to
    // the matching end of the list.
    if (!clamp && newPress && (cursor < 0 || cursor > lastRow)) {
        if (cursor < 0) {
            cursorRow = lastRow;
            scroll = std::max(0, contentHeight - height);
        } else {
            cursorRow = 0;
            scroll = 0;
        }
        PlayUiSound(kSoundCursor);
        bar.position = scroll;
        return true;
    }
    const bool leaving = cursor < 0 || cursor > lastRow;
    cursor = std::clamp(cursor, 0, int(lastRow));
    cursorRow = static_cast<int16_t>(cursor);
    // With clamp, every step plays the sound. Without clamp, a held repeat pushing past an end
    // stays silent.
    if (clamp || !leaving) PlayUiSound(kSoundCursor);
    // The cursor moves one row at a time, so scrolling by one row keeps it in view.
    if (cursor < FirstVisibleRow())
        scroll = ClampOffset(int64_t(scroll) - rowHeight);
    else if (cursor > LastVisibleRow())
        scroll = ClampOffset(int64_t(scroll) + rowHeight);
    bar.position = scroll;
    return cursorRow != old;
}

void CListView::ScrollToRow(int row) {
    drag.Reset();
    row = std::clamp(row, 0, contentHeight / rowHeight);
    scroll = ClampOffset(int64_t(row) * rowHeight);
    // The bar shows the new offset too: left behind, its thumb would sit at the old place and
    // the next page click on the track would step from there and throw the list back.
    bar.position = scroll;
    // The cursor stays on a real row (the clamp above allows one past the last).
    const bool pointer = InPointerMode();
    cursorRow = static_cast<int16_t>(pointer || lastRow < 0 ? -1 : std::min<int>(row, lastRow));
}

void CListView::ScrollTo(int offset) {
    drag.Reset();
    scroll = ClampOffset(offset);
    bar.position = scroll;
}

int CListView::RowAt(int px, int py) const {
    if (px < x || px >= x + width || py < y || py >= y + height) return -1;
    // The point's distance from the list's top, plus the offset, divided by the row height.
    // Example: y 50, scroll 30, py 80 and rowHeight 21 give 60 / 21 = row 2.
    const int row = (py + scroll - y) / rowHeight;
    return row <= lastRow ? row : -1;
}

// A row above the view goes to the top; a row below it gets its bottom at the view's bottom.
// Example: rowHeight 21, height 100 and row 7 give 168 - 100 = 68.
bool CListView::EnsureVisible(int row) {
    const int32_t old = scroll;
    if (row < FirstVisibleRow())
        scroll = ClampOffset(int64_t(row) * rowHeight);
    else if (row > LastVisibleRow())
        scroll = ClampOffset(int64_t(row + 1) * rowHeight - height);
    else
        return false;
    bar.position = scroll;
    return scroll != old;
}
