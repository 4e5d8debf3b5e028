// Boxes, frames and highlights drawn into small pictures of the tests' own.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/pf_font.h"
#include "engine/ui/boxes.h"
#include "engine/ui/buttons.h"
#include "tools/mkdata/ui_sheets.h"
#include "ui_test_env.h"

namespace {

using uitest::TestPicture;
// An untouched TestPicture pixel is expected to hold this colour, since every "untouched" check
// compares against it.
constexpr uint16_t kFill = 0x4210;

class BoxTest : public ::testing::Test {
  protected:
    void SetUp() override { uitest::ResetUi(); }
};

// The row counts as untouched only if every one of its pixels still holds kFill.
bool RowUntouched(const TestPicture& p, int y) {
    for (int x = 0; x < p.width; ++x)
        if (p.At(x, y) != kFill) return false;
    return true;
}

TEST_F(BoxTest, DropShadowHasTwoTonesAndIsLeftOutAtTheViewsEdge) {
    TestPicture p(64, 40);
    // For the box (10, 10, 20, 10) with depth 4: the inner band starts at x 30 and y 20, the outer
    // column is at 30 + 3 = 33, and the outer row is at 23.
    DrawDropShadow(p.View(), 10, 10, 20, 10, 4);
    EXPECT_EQ(p.At(30, 14), shadeTables[4][kFill]) << "the inner band on the right";
    EXPECT_EQ(p.At(33, 14), shadeTables[5][kFill]) << "the outer column";
    EXPECT_EQ(p.At(14, 20), shadeTables[4][kFill]) << "the inner band below";
    EXPECT_EQ(p.At(14, 23), shadeTables[5][kFill]) << "the outer row";
    EXPECT_EQ(p.At(30, 12), kFill) << "the shadow starts depth rows down";

    TestPicture edge(64, 40);
    DrawDropShadow(edge.View(), 40, 10, 21, 10, 4); // its outer column would be x 64
    // The shadow is not cut to fit. Because its outer column lies outside the view, none of it is
    // drawn.
    for (int y = 0; y < 40; ++y)
        EXPECT_TRUE(RowUntouched(edge, y)) << "row " << y;
}

TEST_F(BoxTest, CaptionBandDarkensOnlyRowsInsideTheView) {
    // Eight spare rows below the 540-row view catch any write past its last row.
    TestPicture p(960, 548);
    SurfaceView view = p.View();
    // Only the view's height shrinks. The picture keeps 548 rows, so a write below row 539 would
    // show in rows 540 to 547.
    view.height = 540;
    // The band's top is (540 - 60) / 2 + 250 = 490.
    DrawCaptionBand(view, 250, 60, nullptr, 0); // rows 490 .. 549
    EXPECT_EQ(p.At(1, 500), shadeTables[2][kFill]);
    // The sampled pixels with an odd x + y carry only the shade-2 darkening. The band's first
    // pixel, (0, 490), also gets the checkerboard's shade 6 on top.
    EXPECT_EQ(p.At(0, 490), shadeTables[6][shadeTables[2][kFill]]) << "the checkerboard's first pixel";
    for (int y = 540; y < 548; ++y)
        EXPECT_TRUE(RowUntouched(p, y)) << "row " << y;

    TestPicture top(960, 60);
    // The band's top is (60 - 40) / 2 - 260 = -10, so rows -10 to -1 are dropped and row 29 is its
    // last.
    DrawCaptionBand(top.View(), -260, 40, nullptr, 0); // rows -10 .. 29
    EXPECT_EQ(top.At(1, 0), shadeTables[2][kFill]);
    EXPECT_EQ(top.At(2, 29), shadeTables[2][kFill]);
    EXPECT_TRUE(RowUntouched(top, 40));
}

// A caption band's text: its lines centred on x 480, 19 pixels apart, the first at the band's
// middle less 8 pixels a line in font 0 (and 2 more up) or 9 a line in font 1.
TEST_F(BoxTest, CaptionBandTextStartsFromTheBandsMiddleByItsLines) {
    struct Case {
        int dy, height, font;
        const char* text;
        int lines;
    } cases[] = {
        {0, 100, 0, "One line", 1},
        {0, 100, 1, "One line", 1},
        {-40, 150, 0, "Two\nlines", 2},
        {30, 150, 1, "Two\nlines", 2},
        {0, 110, 1, "Three\nshort\nlines", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in font " + std::to_string(c.font));
        TestPicture band(960, 540), ref(960, 540);
        DrawCaptionBand(band.View(), c.dy, c.height, c.text, c.font);
        // The reference is the same band without text, with the font's own centred drawing added
        // on top. The two pictures must match pixel for pixel.
        DrawCaptionBand(ref.View(), c.dy, c.height, nullptr, c.font);
        const int top = (540 - c.height) / 2 + c.dy;
        // For example, {-40, 150, font 0, two lines}: top = 195 - 40 = 155, and first = 153 + 75 -
        // 16 = 212. For {30, 150, font 1, two lines}: top = 225, and first = 225 + 75 - 18 = 282.
        const int first = (c.font == 0 ? top - 2 : top) + c.height / 2 - c.lines * (8 + c.font);
        // The font's own centred lines.
        pfFonts[c.font].DrawText(ref.View(), ref.View(), 480, first, c.text, 1, 19);
        // The band must differ from a blank picture, so the comparison cannot pass on two pictures
        // where nothing was drawn.
        ASSERT_NE(band.pixels, TestPicture(960, 540).pixels);
        int wrong = 0;
        for (size_t i = 0; i < band.pixels.size(); ++i)
            wrong += band.pixels[i] != ref.pixels[i];
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(BoxTest, FramedTextBoxOffTheScreenDrawsItsTextWithoutTheBox) {
    TestPicture p(960, 540);
    DrawFramedTextBox(p.View(), 0, 0, 1000, 40, "WWWW", 0, 0x7fff, 0x0001); // x would be -20
    // The box is centred: 200 wide gives x 380, while 1000 wide gives x -20 and is left out. y is
    // 250 either way.
    const int y = (540 - 40) / 2;
    EXPECT_EQ(p.At(2, y + 2), kFill) << "no box";
    bool text = false;
    for (int x = 440; x < 520; ++x)
        for (int r = y + 7; r < y + 27; ++r)
            text = text || p.At(x, r) != kFill;
    EXPECT_TRUE(text) << "the text is still drawn";

    TestPicture q(960, 540);
    DrawFramedTextBox(q.View(), 0, 0, 200, 40, nullptr, 0, 0x7fff, 0x0001);
    EXPECT_NE(q.At(380 + 20, y + 20), kFill) << "an on-screen box is drawn";
}

TEST_F(BoxTest, FrameBoxIsCutToTheScreenAndSkippedOffIt) {
    TestPicture p(960, 540);
    // A box running past the right and bottom edges is cut there, and its on-screen part is still
    // drawn.
    DrawFrameBox(p.View(), 900, 500, 200, 200, 0x7fff, 0x0001, true);
    EXPECT_NE(p.At(950, 530), kFill);
    TestPicture q(960, 540);
    // A box starting at x -1 or at y 540 is skipped whole. Every seventh row is checked to stay
    // kFill.
    DrawFrameBox(q.View(), -1, 10, 50, 50, 0x7fff, 0x0001, true);
    DrawFrameBox(q.View(), 10, 540, 50, 50, 0x7fff, 0x0001, true);
    for (int y = 0; y < 540; y += 7)
        EXPECT_TRUE(RowUntouched(q, y)) << "row " << y;
}

// The colour blend of a 15-bit colour over a pixel that keeps wp / 256, per channel.
uint16_t BoxBlend(uint16_t colour, uint16_t pixel, int wp) {
    // Each 5-bit channel is widened to 8 bits and weighted, then shifted down by 11 (8 for the
    // weights, 3 back to 5 bits). Example: colour 31 over 0 with wp 51 gives 248 * 205 >> 11 = 24.
    auto channel = [&](int shift) {
        const int c8 = ((colour >> shift) & 31) << 3, t8 = ((pixel >> shift) & 31) << 3;
        return ((c8 * (256 - wp) + t8 * wp) >> 11) << shift;
    };
    return static_cast<uint16_t>(channel(10) | channel(5) | channel(0));
}

TEST_F(BoxTest, FrameBoxBordersFillAndShadowHaveTheirExactColours) {
    // The box (100, 100, 200, 80), sampled in the middle of its sides, away from the corner
    // pictures. Opacities as pixel weights: 0.8 keeps 51, 0.4 keeps 153, the checker's 0.1 keeps
    // 230; the checker touches the columns x + (row & 1), + 2, ... of each row of the box.
    struct Colours {
        uint16_t border, fill;
    } colourSets[] = {{0x2c9f, 0x0001}, {0x7fc2, 0x1041}, {0x001f, 0x7fe0}}; // the last: a bright fill
    constexpr int x = 100, y = 100, w = 200, h = 80;
    for (const Colours& k : colourSets) {
        SCOPED_TRACE(k.border);
        TestPicture p(400, 300);
        DrawFrameBox(p.View(), x, y, w, h, k.border, k.fill, true);
        const uint16_t checker = 0x0c22; // (24, 8, 16) in 5-bit channels
        auto inside = [&](int px, int py) {
            // The fill is laid over the backdrop at 0.8, keeping 51/256 of the backdrop. Where x +
            // y counted from the box's corner is even, the checker colour then goes over that at
            // 0.1.
            const uint16_t filled = BoxBlend(k.fill, kFill, 51);
            return ((px - x + py - y) & 1) == 0 ? BoxBlend(checker, filled, 230) : filled;
        };
        // The border is laid at 0.8 over whatever the inside would be at that pixel. The inner
        // 0x0440 frame is laid at 0.4 over it.
        auto border = [&](int px, int py) { return BoxBlend(k.border, inside(px, py), 51); };
        auto inner = [&](int px, int py) { return BoxBlend(0x0440, inside(px, py), 153); };
        const uint16_t outline = 0x0440, near = shadeTables[4][kFill], far = shadeTables[5][kFill];
        struct Pixel {
            int px, py;
            uint16_t want;
            const char* what;
        };
        // Each side is sampled at two columns and two rows, so both checker parities are covered.
        for (const int mx : {x + w / 2, x + w / 2 + 1}) {
            for (const int my : {y + h / 2, y + h / 2 + 1}) {
                const Pixel pixels[] = {
                    {mx, y - 2, kFill, "above the outline"},
                    {mx, y - 1, outline, "the outline above"},
                    {mx, y, border(mx, y), "the top border"},
                    {mx, y + 1, border(mx, y + 1), "the border one row in"},
                    {mx, y + 2, inner(mx, y + 2), "the green frame two rows in"},
                    {mx, y + 3, inside(mx, y + 3), "the fill"},
                    {mx, my, inside(mx, my), "the fill in the middle"},
                    {mx, y + h - 3, inner(mx, y + h - 3), "the green frame above the bottom"},
                    {mx, y + h - 2, border(mx, y + h - 2), "the bottom border one row in"},
                    {mx, y + h - 1, border(mx, y + h - 1), "the bottom border"},
                    {mx, y + h, shadeTables[4][outline], "the outline below, in the shadow"},
                    {mx, y + h + 1, near, "the inner shadow below"},
                    {mx, y + h + 2, near, "the inner shadow below"},
                    {mx, y + h + 3, far, "the outer shadow row"},
                    {mx, y + h + 4, kFill, "below the shadow"},
                    {x - 2, my, kFill, "left of the outline"},
                    {x - 1, my, outline, "the outline on the left"},
                    {x, my, border(x, my), "the left border"},
                    {x + 1, my, border(x + 1, my), "the left border one column in"},
                    {x + 2, my, inner(x + 2, my), "the green frame on the left"},
                    {x + 3, my, inside(x + 3, my), "the fill on the left"},
                    {x + w - 3, my, inner(x + w - 3, my), "the green frame on the right"},
                    {x + w - 2, my, border(x + w - 2, my), "the right border one column in"},
                    {x + w - 1, my, border(x + w - 1, my), "the right border"},
                    {x + w, my, shadeTables[4][outline], "the outline on the right, in the shadow"},
                    {x + w + 1, my, near, "the inner shadow on the right"},
                    {x + w + 2, my, near, "the inner shadow on the right"},
                    {x + w + 3, my, far, "the outer shadow column"},
                    {x + w + 4, my, kFill, "right of the shadow"},
                };
                for (const Pixel& px : pixels)
                    EXPECT_EQ(p.At(px.px, px.py), px.want) << px.what << " at " << px.px << "," << px.py;
            }
        }
        // The shadow starts four rows down and four columns in (sampled past the corner pictures,
        // which reach one pixel beyond the box).
        EXPECT_EQ(p.At(x + w + 2, y + 3), kFill);
        // At y + 3 the shadow has not begun. From y + 4, columns x + w + 2 and + 3 hold the inner
        // and outer tones.
        EXPECT_EQ(p.At(x + w + 3, y + 3), kFill);
        EXPECT_EQ(p.At(x + w + 2, y + 4), near);
        EXPECT_EQ(p.At(x + w + 3, y + 4), far);
        EXPECT_EQ(p.At(x + w + 3, y + h + 2), far);
        EXPECT_EQ(p.At(x + 3, y + h + 2), kFill);
        EXPECT_EQ(p.At(x + 4, y + h + 2), near);
        EXPECT_EQ(p.At(x + 3, y + h + 3), kFill);
        EXPECT_EQ(p.At(x + 4, y + h + 3), far);
        // Where the outer column and outer row meet, shade 5 is applied once, not twice.
        EXPECT_EQ(p.At(x + w + 3, y + h + 3), far) << "the corner of the outer shadow, darkened once";
    }
}

TEST_F(BoxTest, WindowWithANegativeXStartsAtZeroWithItsFullWidth) {
    TestPicture p(400, 200);
    // For x -30 the frame is moved to x 0 rather than cut. Columns 0 to 99 hold the window, and
    // the shadow begins at column 100.
    EXPECT_EQ(DrawWindowFrame(p.View(), -30, 20, 100, 60), 102);
    EXPECT_NE(p.At(0, 40), kFill);
    EXPECT_NE(p.At(99, 40), kFill) << "the full width from x 0";
    EXPECT_EQ(p.At(100, 40), shadeTables[4][kFill]) << "the shadow beside it";
    EXPECT_EQ(p.At(102, 40), shadeTables[5][kFill]);
    EXPECT_EQ(p.At(110, 40), kFill);

    // Column 100 fits in this picture yet stays untouched, because the shadow is dropped whole
    // when it cannot fit.
    TestPicture small(101, 200); // no room for the shadow
    DrawWindowFrame(small.View(), 0, 20, 100, 60);
    EXPECT_EQ(small.At(100, 40), kFill);
}

TEST_F(BoxTest, TiledHighlightMovesTwoPixelsAFrameInsideItsRectangle) {
    using namespace mesbox;
    auto draw = [](uint32_t frame) {
        TestPicture p(96, 40);
        // The rectangle covers columns 10 to 79 and rows 5 to 24, which are the bounds the loop
        // below checks.
        DrawTiledHighlight(p.View(), ClipRect{10, 5, 70, 20}, 0.5f, frame);
        return p;
    };
    // Frame kTileW / 2 matching frame 0 means kTileW pixels of movement at 2 a frame. Frame 1 must
    // differ.
    const TestPicture a = draw(0), b = draw(kTileW / 2), c = draw(1);
    EXPECT_EQ(a.pixels, b.pixels) << "the pattern repeats after a tile width of movement";
    EXPECT_NE(a.pixels, c.pixels);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 96; ++x)
            if (x < 10 || x >= 80 || y < 5 || y >= 25) {
                // ASSERT stops at the first stray pixel instead of reporting every one.
                ASSERT_EQ(a.At(x, y), kFill) << x << "," << y;
            }
}

TEST_F(BoxTest, HighlightOpacityPulsesWhenHoveredAndHoldsWhenPressed) {
    struct Case {
        uint8_t state;
        uint32_t frame;
        float step;
        bool half;
        float expected;
    };
    // State 2 gives 0. State 3 varies with the frame: 2 steps at frame 0, 10 at frame 16, 2.5 at
    // frame 31, and 10 at frame 32 with half set. State 4 gives 0.44, which is 8 steps of 0.055,
    // at frame 7.
    const Case cases[] = {
        {2, 5, 0.0425f, false, 0.0f},          {3, 0, 0.0425f, false, 2 * 0.0425f},
        {3, 16, 0.0425f, false, 10 * 0.0425f}, {3, 31, 0.0425f, false, 2.5f * 0.0425f},
        {3, 32, 0.055f, true, 10 * 0.055f},    {4, 7, 0.055f, true, 0.44f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(HighlightOpacity(c.state, c.frame, c.step, c.half), c.expected)
            << int(c.state) << " " << c.frame;
}

TEST_F(BoxTest, EntryHighlightsDrawOnlyForHoveredAndPressedEntries) {
    // The three drawers share one signature and one rule, so each is run against the same entry.
    for (auto draw : {DrawDialogButtonHighlight, DrawMenuItemHighlight, DrawChoiceHighlight}) {
        ButtonEntry e;
        e.x = 10;
        e.y = 10;
        e.width = 40;
        e.height = 30;
        TestPicture p(64, 64);
        e.state = kButtonNormal;
        draw(p.View(), e, 3);
        // Because the normal draw leaves the corner untouched, the change seen after the second
        // draw on the same picture comes from the pressed state.
        EXPECT_EQ(p.At(10, 10), kFill);
        e.state = kButtonPressed;
        draw(p.View(), e, 3);
        EXPECT_NE(p.At(10, 10), kFill);
    }
}

} // namespace
