// The scroll bar's regions and thumb, and drag scrolling frame by frame.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/scroll_bar.h"
#include "ui_test_env.h"

namespace {

// One frame of pointer input as the poll would leave it.
void Pointer(int x, int y, bool held) {
    inputState.pointerX = x;
    inputState.pointerY = y;
    // Replaces every held bit rather than only the click, so a frame built with held false leaves
    // heldInput at zero.
    inputState.heldInput = held ? kInClick : 0;
}

// The list covers x 100-499 and y 100-399; with a content length of 1000 the offset runs from 0 to
// 700.
DragScroll ListDrag() {
    DragScroll d;
    d.x = 100;
    d.y = 100;
    d.width = 400;
    d.height = 300;
    return d;
}

class DragScrolling : public ::testing::Test {
  protected:
    void SetUp() override { uitest::ResetUi(); }
};

// Each 20-pixel move of the pointer upward scrolls the content 20 further; after the release the
// coasting step starts at 10 and shrinks by one a frame.
TEST_F(DragScrolling, AFlickOfTwentyContinuesWithTenNineEight) {
    DragScroll d = ListDrag();
    int32_t offset = 100;
    Pointer(300, 300, true);
    EXPECT_TRUE(UpdateDragScroll(d, 1000, &offset));
    Pointer(300, 280, true);
    EXPECT_TRUE(UpdateDragScroll(d, 1000, &offset));
    Pointer(300, 260, true);
    EXPECT_TRUE(UpdateDragScroll(d, 1000, &offset));
    EXPECT_EQ(offset, 140) << "the content follows the pointer";
    Pointer(300, 260, false);
    // The call still returns true on the release frame, though the pointer did not move on it.
    EXPECT_TRUE(UpdateDragScroll(d, 1000, &offset)) << "the frame of the release";
    // A last step of 20 leaves an inertia of 10 to coast with.
    EXPECT_EQ(d.inertia, 10);
    // The pointer travelled 40 from the press, so the release is no tap.
    EXPECT_EQ(d.tapX, -1);
    std::vector<int> steps;
    // Each coasting frame adds the inertia to the offset and then lowers it by one: 140 becomes
    // 150, 159, 167 and then 174.
    for (int i = 0; i < 4; ++i) {
        const int before = offset;
        EXPECT_TRUE(UpdateDragScroll(d, 1000, &offset));
        steps.push_back(offset - before);
    }
    EXPECT_EQ(steps, (std::vector<int>{10, 9, 8, 7}));
}

// Starts coasting with no press at all, 10 short of the end.
TEST_F(DragScrolling, TheInertiaStopsAtTheEnd) {
    DragScroll d = ListDrag();
    int32_t offset = 690; // the end is 1000 - 300 = 700
    d.inertia = 8;
    d.lastX = -1;
    EXPECT_TRUE(UpdateDragScroll(d, 1000, &offset));
    EXPECT_EQ(offset, 698);
    // The next step of 7 would reach 705; the offset is held at 700 and the inertia drops to 0.
    EXPECT_TRUE(UpdateDragScroll(d, 1000, &offset));
    EXPECT_EQ(offset, 700);
    EXPECT_EQ(d.inertia, 0);
    // With no inertia and no press nothing changes, and the call returns false.
    EXPECT_FALSE(UpdateDragScroll(d, 1000, &offset));
}

// A release counts as a tap only within 3 rows and 63 columns of the press and inside the list; y
// 500 lies below its last row, 399.
TEST_F(DragScrolling, ATapIsAReleaseNearThePressReportedOnce) {
    struct Case {
        const char* name;
        int releaseX, releaseY;
        bool tap;
    };
    const Case cases[] = {
        {"still", 300, 300, true},
        {"3 down and 63 across", 363, 303, true},
        {"4 down", 300, 304, false},
        {"64 across", 364, 300, false},
        {"outside the list", 300, 300 + 200, false},
    };
    for (const Case& c : cases) {
        DragScroll d = ListDrag();
        int32_t offset = 50;
        Pointer(300, 300, true);
        UpdateDragScroll(d, 1000, &offset);
        Pointer(c.releaseX, c.releaseY, false);
        // The release frame itself never scrolls, so even the 4-row case leaves the offset at 50.
        UpdateDragScroll(d, 1000, &offset);
        EXPECT_EQ(offset, 50) << c.name;
        EXPECT_EQ(d.tapX, c.tap ? c.releaseX : -1) << c.name;
        if (c.tap) {
            EXPECT_EQ(d.tapY, c.releaseY) << c.name;
        }
        // The tap is reported on the release frame only; the next call sets tapX back to -1.
        UpdateDragScroll(d, 1000, &offset);
        EXPECT_EQ(d.tapX, -1) << c.name << ": not again on the next frame";
    }
}

// Moving 20 down scrolls to 180 and leaves the tap area; coming back scrolls to 200 again, yet the
// release still makes no tap.
TEST_F(DragScrolling, AGestureThatLeftTheTapAreaIsNoTapEvenWhenItComesBack) {
    DragScroll d = ListDrag();
    int32_t offset = 200;
    Pointer(300, 300, true);
    UpdateDragScroll(d, 1000, &offset);
    Pointer(300, 320, true);
    UpdateDragScroll(d, 1000, &offset);
    Pointer(300, 300, true);
    UpdateDragScroll(d, 1000, &offset);
    Pointer(300, 300, false);
    UpdateDragScroll(d, 1000, &offset);
    EXPECT_EQ(d.tapX, -1);
    // The press record is cleared as well as the tap.
    EXPECT_EQ(d.pressX, -1);
    EXPECT_EQ(offset, 200);
}

// Content of 200 is shorter than the 300-high list, so the largest offset is 0 and a drag of 100
// upward leaves it there.
TEST_F(DragScrolling, ContentShorterThanTheListStaysAtZeroAndAPressOutsideDoesNothing) {
    DragScroll d = ListDrag();
    int32_t offset = 0;
    Pointer(300, 300, true);
    UpdateDragScroll(d, 200, &offset);
    Pointer(300, 200, true);
    UpdateDragScroll(d, 200, &offset);
    EXPECT_EQ(offset, 0);

    // A press at 50,50 lies left of and above the list: the call returns false, drops the leftover
    // inertia and records no press.
    DragScroll e = ListDrag();
    e.inertia = 5;
    Pointer(50, 50, true);
    EXPECT_FALSE(UpdateDragScroll(e, 1000, &offset));
    EXPECT_EQ(e.inertia, 0);
    EXPECT_EQ(e.pressX, -1);
}

// The track covers x 10-33 and y 100-499, and a page equals the track's height.
CScrollBar Bar(int total) {
    CScrollBar b;
    b.x = 10;
    b.y = 100;
    b.width = 24;
    b.height = 400;
    b.page = 400;
    b.total = total;
    return b;
}

TEST(ScrollBar, DragRegionsAndTheEmptyList) {
    struct Case {
        const char* name;
        int total, position, py;
        int result, positionAfter;
        bool dragging;
    };
    // With total 1000 and page 400 the thumb is 160 long; at position 300 it starts at 100 + 120.
    const Case cases[] = {
        {"above the thumb pages up", 1000, 300, 150, 2, 0, false},
        {"on the thumb grabs", 1000, 300, 250, 1, 300, true},
        {"below the thumb pages down", 1000, 300, 400, 3, 600, false},
        {"page down stops at the end", 1000, 500, 499, 3, 600, false},
        {"outside the track", 1000, 300, 99, 0, 300, false},
        {"an empty list's track does nothing", 0, 0, 300, 0, 0, false},
    };
    for (const Case& c : cases) {
        CScrollBar b = Bar(c.total);
        b.position = c.position;
        // Drag returns 0 for no effect, 1 for a grabbed thumb, 2 for a page up and 3 for a page
        // down. A page step of 400 is clamped to 0..600: 300 - 400 gives 0 and 300 + 400 gives
        // 600. At position 500 the thumb covers y 300-459, so y 499 still pages down, and 900 is
        // held at 600.
        EXPECT_EQ(b.Drag(20, c.py, true), c.result) << c.name;
        EXPECT_EQ(b.position, c.positionAfter) << c.name;
        EXPECT_EQ(b.dragging != 0, c.dragging) << c.name;
    }
}

TEST(ScrollBar, DraggingTheThumbFollowsThePointerAndReleases) {
    CScrollBar b = Bar(1000);
    ASSERT_EQ(b.Drag(20, 110, true), 1); // grab 10 below the thumb top
    // grabOffset is the pointer's distance from the thumb top, and later moves place the thumb top
    // at pointer y minus this.
    EXPECT_EQ(b.grabOffset, 10);
    EXPECT_EQ(b.Drag(20, 210, true), 1);
    // The thumb top at 200 maps back to 101 * 1000 / 400, which is 252 in integer division.
    EXPECT_EQ(b.position, (210 - 10 - 100 + 1) * 1000 / 400);
    EXPECT_EQ(b.Drag(20, 900, true), 1);
    EXPECT_EQ(b.position, 600) << "at most total - page";
    // A pointer above the track clamps the position at 0.
    EXPECT_EQ(b.Drag(20, 0, true), 1);
    EXPECT_EQ(b.position, 0);
    // Releasing the button returns 0 and clears dragging.
    EXPECT_EQ(b.Drag(20, 0, false), 0);
    EXPECT_EQ(b.dragging, 0);

    // The list emptied while the thumb was held.
    b.Drag(20, 110, true);
    b.total = 0;
    // With the list emptied under a held thumb, the drag is still reported but the position stays
    // 0.
    EXPECT_EQ(b.Drag(20, 300, true), 1);
    EXPECT_EQ(b.position, 0);
}

// The thumb top is position * 40 / total and its length page * 40 / total, cut to what is left
// below the top but never under 6. Total 10 at position 5 gives top 20 and length 20. Total 10 at
// position 10 gives top 40 and the minimum of 6, drawn past the track into the 60-row picture.
// Total 80 at position 20 gives top 10 and length 20.
TEST(ScrollBar, TheThumbIsDrawnWhereThePositionSaysAtLeastSixPixelsLong) {
    struct Case {
        int total, position;
        int top, length;
    };
    // Track 40 high at y 0 with page 40: a page larger than the total leaves the thumb the rest
    // of the track below the position's share.
    for (const Case c : {Case{10, 5, 20, 20}, Case{10, 10, 40, 6}, Case{80, 20, 10, 20}}) {
        uitest::TestPicture p(20, 60, 0);
        CScrollBar b;
        b.x = 2;
        b.y = 0;
        b.width = 8;
        b.height = 40;
        b.page = 40;
        b.total = c.total;
        b.position = c.position;
        b.Draw(1.0f, p.View());
        // Column 9 is the last of the bar's columns, 2 to 9.
        EXPECT_EQ(p.At(9, c.top), b.outerColour) << c.total << "/" << c.position;
        EXPECT_EQ(p.At(2, c.top), b.innerColour) << c.total << "/" << c.position;
        EXPECT_EQ(p.At(5, c.top + 2), b.thumbColour) << c.total << "/" << c.position;
        EXPECT_EQ(p.At(2, c.top + c.length - 1), b.outerColour) << c.total << "/" << c.position;
        // The rows just above and below the thumb stay 0, so nothing but the thumb is drawn.
        if (c.top > 0) {
            EXPECT_EQ(p.At(2, c.top - 1), 0) << c.total << "/" << c.position;
        }
        EXPECT_EQ(p.At(2, c.top + c.length), 0) << c.total << "/" << c.position;
    }
    uitest::TestPicture empty(20, 60, 0);
    // A bar whose total is 0 draws nothing at all.
    CScrollBar none;
    none.width = 8;
    none.height = 40;
    none.Draw(1.0f, empty.View());
    EXPECT_EQ(empty.pixels, std::vector<uint16_t>(empty.pixels.size(), 0));
}

} // namespace
