// The list view: set-up, pointer frames, key moves with wrapping, and the row arithmetic.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/list_view.h"
#include "ui_test_env.h"

namespace {

using uitest::Sounds;

// Each test starts from reset UI globals. Init writes the hover index and the back button set, so
// SetUp clears both and no button from an earlier test stays in place.
class ListViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        uitest::ResetUi();
        hoveredButtonIndex = -1;
        listBackButtonSet = CButtonSet{};
    }
    // Ten rows of 21 pixels in a list 63 high (three rows visible), without a back button.
    static CListView TenRows() {
        CListView v;
        // Ten rows of 21 pixels total 210 in a 63-pixel window, so the largest offset is 210 - 63
        // = 147. The offset starts at 0.
        v.Init(SurfaceView{}, 100, 100, 200, 63, 210, 0, 21, true);
        return v;
    }
    // Held input copies the repeated bits. A case with a fresh press sets the same key in pressed
    // and repeated, and a repeat-only case leaves pressed at 0.
    static void Keys(uint32_t pressed, uint32_t repeated) {
        inputState.pressedInput = pressed;
        inputState.repeatedInput = repeated;
        inputState.heldInput = repeated;
    }
};

TEST_F(ListViewTest, InitClampsTheOffsetAndDrawsTheTrackAndBackButton) {
    uitest::TestPicture pic(960, 540, 0);
    CListView v;
    v.Init(pic.View(), 266, 103, 612, 300, 1000, 5000, 74, false);
    // The asked offset of 5000 is clamped to total minus height: 1000 - 300 = 700.
    EXPECT_EQ(v.scroll, 1000 - 300);
    // 1000 / 74 = 13 rows, so the last row index is 12.
    EXPECT_EQ(v.lastRow, 1000 / 74 - 1);
    EXPECT_EQ(v.bar.x, 266 + 612);
    EXPECT_EQ(v.bar.position, v.scroll);
    EXPECT_EQ(v.bar.total, 1000);
    EXPECT_EQ(pic.At(266 + 612, 103), 0x2504) << "the track's frame";
    EXPECT_EQ(pic.At(266 + 612 + 5, 200), 0x1082) << "the track";
    const ButtonEntry& back = listBackButton[0];
    EXPECT_EQ(listBackButtonSet.entries, listBackButton);
    // The button is centred under the list and 20 pixels below it: 266 + (612 - 160) / 2 = 492,
    // and 103 + 300 + 20 = 423.
    EXPECT_EQ(back.x, 266 + (612 - 160) / 2);
    EXPECT_EQ(back.y, 103 + 300 + 20);
    EXPECT_EQ(back.width, 160);
    EXPECT_EQ(back.height, 40);
    EXPECT_EQ(pic.At(back.x, back.y), 0x35ad);
    EXPECT_EQ(pic.At(back.x + 1, back.y + 1), 0x35ad);
    EXPECT_EQ(pic.At(back.x + 3, back.y + 30), 0x18c6);
    EXPECT_EQ(v.flags & kListNoBackButton, 0u);

    // A short list keeps offset 0; a view without pixels gets no back button.
    v.Init(SurfaceView{}, 0, 0, 100, 398, 200, 50, 74, false);
    EXPECT_EQ(v.scroll, 0);
    EXPECT_NE(v.flags & kListNoBackButton, 0u);
}

// Init raises a zero row height to 1, so the division by row height in RowAt never divides by
// zero. With a total of 0, lastRow is 0 / 1 - 1 = -1.
TEST_F(ListViewTest, AnEmptyListOrAZeroRowHeightIsSafe) {
    CListView v;
    v.Init(SurfaceView{}, 0, 0, 100, 100, 0, 0, 0, true);
    EXPECT_EQ(v.rowHeight, 1);
    EXPECT_EQ(v.lastRow, -1);
    Keys(kInDown, kInDown);
    EXPECT_FALSE(v.KeyUpdate(false));
    EXPECT_EQ(v.cursorRow, -1);
    EXPECT_EQ(v.RowAt(10, 10), -1);
    // In key mode a scroll to a row puts the cursor on it, but an empty list has none to take it.
    inputState.inputFlags &= uint8_t(~kPointerMode);
    v.ScrollToRow(3);
    EXPECT_EQ(v.scroll, 0);
    EXPECT_EQ(v.cursorRow, -1);
    v.ScrollToRow(0);
    EXPECT_EQ(v.cursorRow, -1);
    // A click on the empty list's track.
    inputState.pointerX = 110;
    inputState.pointerY = 50;
    inputState.heldInput = kInClick;
    // With a total of 0 there is nothing to page, so the click returns 0 and leaves the offset at
    // 0.
    EXPECT_EQ(v.Update(SurfaceView{}, false), 0);
    EXPECT_EQ(v.scroll, 0);
}

// A key that appears in pressed (a new press) wraps past either end and plays sound 2. A key that
// is only repeated stops at the end with no sound. With clamp set, a new press plays the sound but
// does not move. Each case wraps to 210 - 63 = 147 or scrolls one row: row 3 covers pixels 63 to
// 84, just below a window at 0, so the offset becomes 21.
TEST_F(ListViewTest, KeysWrapOnANewPressAndStopSilentlyOnARepeat) {
    struct Case {
        const char* name;
        bool clamp;
        int start, startScroll;
        uint32_t pressed, repeated;
        bool moved;
        int cursor, scroll;
        std::vector<int> sounds;
    };
    const Case cases[] = {
        {"no cursor: Down sets row 0", false, -1, 0, kInDown, kInDown, true, 0, 0, {}},
        {"no cursor: a repeat alone does not", false, -1, 0, 0, kInDown, false, -1, 0, {}},
        {"Up on row 0 wraps to the end", false, 0, 0, kInUp, kInUp, true, 9, 210 - 63, {2}},
        {"Down on the last row wraps to the top", false, 9, 147, kInDown, kInDown, true, 0, 0, {2}},
        {"a repeated Up on row 0 stops silently", false, 0, 0, 0, kInUp, false, 0, 0, {}},
        {"with clamp Up on row 0 stays, with the sound", true, 0, 0, kInUp, kInUp, false, 0, 0, {2}},
        {"Down below the visible rows scrolls one row", false, 2, 0, kInDown, kInDown, true, 3, 21, {2}},
        {"Up above the visible rows scrolls one row", false, 3, 63, 0, kInUp, true, 2, 42, {2}},
        {"no key", false, 4, 63, 0, 0, false, 4, 63, {}},
    };
    for (const Case& c : cases) {
        CListView v = TenRows();
        v.cursorRow = int16_t(c.start);
        v.scroll = c.startScroll;
        Sounds().clear();
        Keys(c.pressed, c.repeated);
        EXPECT_EQ(v.KeyUpdate(c.clamp), c.moved) << c.name;
        EXPECT_EQ(v.cursorRow, c.cursor) << c.name;
        EXPECT_EQ(v.scroll, c.scroll) << c.name;
        // The bar follows the offset only when KeyUpdate moved the cursor or played a sound.
        // Otherwise it keeps the 0 that Init gave it.
        EXPECT_EQ(v.bar.position, c.moved || !c.sounds.empty() ? c.scroll : 0) << c.name;
        EXPECT_EQ(Sounds(), c.sounds) << c.name;
    }
}

// A non-zero inertia from a drag blocks key moves, so the cursor stays on row 1.
TEST_F(ListViewTest, KeysWaitWhileADragOrItsInertiaRuns) {
    CListView v = TenRows();
    v.cursorRow = 1;
    v.drag.inertia = 3;
    Keys(kInDown, kInDown);
    EXPECT_FALSE(v.KeyUpdate(false));
    EXPECT_EQ(v.cursorRow, 1);
}

// RowAt gives (pointerY - 100 + scroll) / 21 for a point inside the 200 by 63 list at (100, 100),
// and -1 outside it. x = 99 lies left of the list, and y = 163 lies below its last visible line,
// 162.
TEST_F(ListViewTest, RowsOffsetsAndVisibility) {
    CListView v = TenRows();
    v.ScrollTo(30);
    EXPECT_EQ(v.scroll, 30);
    EXPECT_EQ(v.RowAt(150, 100), 1) << "(0 + 30) / 21";
    EXPECT_EQ(v.RowAt(150, 162), (62 + 30) / 21);
    EXPECT_EQ(v.RowAt(99, 120), -1);
    EXPECT_EQ(v.RowAt(150, 163), -1);
    v.ScrollTo(5000);
    EXPECT_EQ(v.scroll, 147);
    EXPECT_EQ(v.RowAt(150, 162), 9);
    v.ScrollTo(-4);
    EXPECT_EQ(v.scroll, 0);

    // Row 2 covers pixels 42 to 63, which fits the window 0 to 63, so nothing scrolls and the call
    // returns false. Row 5 ends at 126, so the offset becomes 126 - 63 = 63 with the row on the
    // bottom line.
    EXPECT_FALSE(v.EnsureVisible(2));
    EXPECT_TRUE(v.EnsureVisible(5));
    EXPECT_EQ(v.scroll, 6 * 21 - 63);
    EXPECT_TRUE(v.EnsureVisible(0));
    EXPECT_EQ(v.scroll, 0);
    EXPECT_EQ(v.bar.position, 0);

    inputState.inputFlags &= uint8_t(~kPointerMode);
    // In key mode ScrollToRow puts the row at the top (4 * 21 = 84) and moves the cursor onto it.
    // Row 99 clamps the offset to 147 and the cursor to lastRow.
    v.ScrollToRow(4);
    EXPECT_EQ(v.scroll, 84);
    EXPECT_EQ(v.cursorRow, 4);
    v.ScrollToRow(99);
    EXPECT_EQ(v.scroll, 147);
    EXPECT_EQ(v.cursorRow, 9) << "the cursor stays on a real row";
    inputState.inputFlags |= kPointerMode;
    v.ScrollToRow(1);
    EXPECT_EQ(v.cursorRow, -1);
}

// A wheel step of -1 scrolls down one row to 21. Row 0 now lies above the window, so the cursor
// moves to row 1. Two steps of +1 return to 0, and the second is clamped there.
TEST_F(ListViewTest, UpdateScrollsByWheelAndBarAndKeepsTheCursorVisible) {
    CListView v = TenRows();
    v.cursorRow = 0;
    inputState.pointerX = 0;
    inputState.pointerY = 0;
    inputState.wheel = -1;
    EXPECT_EQ(v.Update(SurfaceView{}, false), 0);
    EXPECT_EQ(v.scroll, 21);
    EXPECT_EQ(v.bar.position, 21);
    EXPECT_EQ(v.cursorRow, 1) << "row 0 went out of sight";
    inputState.wheel = 1;
    v.Update(SurfaceView{}, false);
    v.Update(SurfaceView{}, false);
    EXPECT_EQ(v.scroll, 0);
    inputState.wheel = 0;
    // A click below the thumb pages down.
    inputState.pointerX = 310;
    inputState.pointerY = 160;
    inputState.heldInput = kInClick;
    v.Update(SurfaceView{}, false);
    EXPECT_EQ(v.scroll, 63);
}

TEST_F(ListViewTest, TheThumbFollowsARowScrolledToTheTop) {
    CListView v = TenRows();
    // ScrollToRow also updates bar.position, so the thumb is drawn at the new offset.
    v.ScrollToRow(4);
    EXPECT_EQ(v.scroll, 84);
    EXPECT_EQ(v.bar.position, 84);
    // The thumb is drawn from 63 * 84 / 210 = 25 rows down the track.
    uitest::TestPicture pic(400, 200, 0);
    v.bar.Draw(1.0f, pic.View());
    EXPECT_EQ(pic.At(v.bar.x, 125), v.bar.innerColour);
    EXPECT_EQ(pic.At(v.bar.x, 124), 0);
    EXPECT_EQ(pic.At(v.bar.x, 100), 0) << "no thumb left at the old offset";
    // A click below the thumb pages on from the new offset, not from the old one.
    inputState.pointerX = 310;
    inputState.pointerY = 155;
    inputState.heldInput = kInClick;
    v.Update(SurfaceView{}, false);
    EXPECT_EQ(v.scroll, 147);
}

// Press at y 105, drag to 150, release there. The offset stays 0 because it cannot go above the
// top. The release row is (150 - 100) / 21 = 2, and drag.tapX returns to -1.
TEST_F(ListViewTest, ADragThatEndsAwayFromThePressGivesTheDragRow) {
    CListView v = TenRows();
    auto frame = [&](int x, int y, bool held) {
        inputState.pointerX = x;
        inputState.pointerY = y;
        inputState.previousX = x;
        inputState.previousY = y;
        inputState.heldInput = held ? kInClick : 0;
        return v.Update(SurfaceView{}, false);
    };
    frame(150, 105, true);
    frame(150, 130, true);
    frame(150, 150, true);
    EXPECT_EQ(v.scroll, 0) << "dragging down at the top";
    frame(150, 150, false);
    EXPECT_EQ(v.dragRow, 50 / 21);
    EXPECT_EQ(v.drag.tapX, -1);
}

TEST_F(ListViewTest, TheBackButtonAnswersEscAndAClick) {
    uitest::TestPicture pic(960, 540, 0);
    CListView v;
    v.Init(pic.View(), 100, 100, 400, 300, 600, 0, 30, false);
    Sounds().clear();
    inputState.pointerX = 0;
    inputState.pointerY = 0;
    inputState.pressedInput = inputState.heldInput = kInEsc;
    // With a back button and the second argument true, Esc returns 1 and plays sound 5.
    EXPECT_EQ(v.Update(pic.View(), true), 1);
    EXPECT_EQ(Sounds(), std::vector<int>{5});

    // Press on the button, then release on it.
    const ButtonEntry& back = listBackButton[0];
    inputState.pressedInput = 0;
    inputState.pointerX = back.x + 10;
    inputState.pointerY = back.y + 10;
    inputState.heldInput = kInClick;
    // Pressing on the button does not decide. Releasing it on the button returns 1.
    EXPECT_EQ(v.Update(pic.View(), true), 0);
    inputState.heldInput = 0;
    EXPECT_EQ(v.Update(pic.View(), true), 1);

    // Without a back button Esc is the owner's.
    v.Init(pic.View(), 100, 100, 400, 300, 600, 0, 30, true);
    inputState.pointerX = inputState.pointerY = 0;
    inputState.pressedInput = inputState.heldInput = kInEsc;
    EXPECT_EQ(v.Update(pic.View(), true), 0);
}

} // namespace
