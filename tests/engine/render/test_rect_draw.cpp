// Rectangle primitives, the clipper and the small colour helpers.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"

namespace {

// The canvas is 16 by 12 pixels, and its SurfaceView carries twice the width as the last field, so
// each row holds kW pixels.
constexpr int kW = 16, kH = 12;

// Every test starts from a fresh grid of 0x0842, which is 5-bit 2 in each channel (8-bit 16, 16,
// 16), so any pixel a primitive writes stands out from the untouched ones.
struct Canvas {
    std::vector<uint16_t> px = std::vector<uint16_t>(kW * kH, 0x0842);
    SurfaceView View() { return SurfaceView{px.data(), 0, 0, kW, kH, kW * 2}; }
    uint16_t At(int x, int y) const { return px[static_cast<size_t>(y) * kW + x]; }
    // Every pixel for which touched(x, y) holds equals `changed`, the rest kept 0x0842.
    void ExpectOnly(const std::function<bool(int, int)>& touched, uint16_t changed) const {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(At(x, y), touched(x, y) ? changed : 0x0842) << x << "," << y;
    }
};

// A clip that covers the whole canvas and has no pixel pointer, for the clipped forms when no cut
// is wanted.
const SurfaceView kNoClip{nullptr, 0, 0, kW, kH, 0};

// The second result, skip, is the number of source pixels passed over before the first kept one.
// For -5,-3 at width 20 that is 3 whole rows plus 5 columns, 5 + 3 * 20 = 65. Mode 1 slides the
// rectangle inside instead of cutting it: 950 + 30 passes 960, so x becomes 930. A rectangle
// wholly outside comes back with zero size, its x or y pinned to the clip's last column or row
// (1000 gives 959).
TEST(ClipBlitRect, IntersectAndMoveInside) {
    struct Case {
        ClipRect k, r;
        int mode;
        ClipRect want;
        int skip;
    } cases[] = {
        {{0, 0, 960, 540}, {-5, -3, 20, 10}, 0, {0, 0, 15, 7}, 5 + 3 * 20},
        {{0, 0, 960, 540}, {10, 20, 30, 40}, 0, {10, 20, 30, 40}, 0},
        {{0, 0, 960, 540}, {950, 530, 30, 40}, 0, {950, 530, 10, 10}, 0},
        {{10, 10, 100, 50}, {5, 30, 200, 100}, 0, {10, 30, 100, 30}, 5},
        {{10, 10, 100, 50}, {20, 0, 10, 20}, 0, {20, 10, 10, 10}, 10 * 10},
        {{0, 0, 960, 540}, {1000, 10, 20, 20}, 0, {959, 10, 0, 0}, 0},  // wholly right
        {{0, 0, 960, 540}, {-50, -60, 20, 20}, 0, {0, 0, 0, 0}, 0},     // wholly above-left
        {{100, 100, 50, 50}, {120, 300, 5, 5}, 0, {120, 149, 0, 0}, 0}, // wholly below
        {{0, 0, 960, 540}, {960, 0, 5, 5}, 0, {959, 0, 0, 0}, 0},       // touching the edge
        {{0, 0, 960, 540}, {950, 530, 30, 40}, 1, {930, 500, 30, 40}, 0},
        {{0, 0, 960, 540}, {-5, -3, 20, 10}, 1, {0, 0, 20, 10}, 0},
        {{10, 10, 100, 50}, {0, 0, 300, 80}, 1, {10, 10, 100, 50}, 0},
    };
    for (const Case& c : cases) {
        ClipRect r = c.r;
        EXPECT_EQ(ClipBlitRect(c.k, r, c.mode), c.skip) << c.r.x << "," << c.r.y << " mode " << c.mode;
        EXPECT_EQ(r.x, c.want.x) << c.r.x << "," << c.r.y << " mode " << c.mode;
        EXPECT_EQ(r.y, c.want.y) << c.r.x << "," << c.r.y << " mode " << c.mode;
        EXPECT_EQ(r.w, c.want.w) << c.r.x << "," << c.r.y << " mode " << c.mode;
        EXPECT_EQ(r.h, c.want.h) << c.r.x << "," << c.r.y << " mode " << c.mode;
    }
    // The same cut done in place on a view: -5,-3 by 20x10 inside 960x540 keeps 15x7 from 0,0.
    SurfaceView v{nullptr, -5, -3, 20, 10, 0};
    ClipRectToRect(SurfaceView{nullptr, 0, 0, 960, 540, 0}, v);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.width, 15);
    EXPECT_EQ(v.height, 7);
}

// y = -10 with height 15 leaves rows 0..4, so the top cut only shortens the rectangle.
TEST(RectDraw, FillsCutAtTheTopAndAtTheClip) {
    {
        Canvas c;
        FillRect(c.View(), 2, -10, 5, 15, 0x7fff);
        c.ExpectOnly([](int x, int y) { return x >= 2 && x < 7 && y < 5; }, 0x7fff);
    }
    {
        Canvas c;
        FillRect(c.View(), 2, -10, 5, 10, 0x7fff); // wholly above
        // A zero width or a negative height draws nothing.
        FillRect(c.View(), 2, 3, 0, 4, 0x7fff);
        FillRect(c.View(), 2, 3, 4, -1, 0x7fff);
        c.ExpectOnly([](int, int) { return false; }, 0);
    }
    {
        Canvas c;
        // The clip spans x 3..7 and y 2..5. The fill spans x -4..5 and y 0..19, so only x 3..5, y
        // 2..5 is written.
        FillRectClipped(c.View(), SurfaceView{nullptr, 3, 2, 5, 4, 0}, -4, 0, 10, 20, 0x1234);
        c.ExpectOnly([](int x, int y) { return x >= 3 && x < 6 && y >= 2 && y < 6; }, 0x1234);
    }
    {
        Canvas c;
        // x 9 starts past the clip's last column 7, so nothing is drawn.
        FillRectClipped(c.View(), SurfaceView{nullptr, 3, 2, 5, 4, 0}, 9, 0, 4, 4, 0x1234);
        c.ExpectOnly([](int, int) { return false; }, 0);
    }
}

// Each opacity runs the plain, the clipped and the outline forms with the same expected colour. At
// 1.0 each 8-bit channel is shifted down by three: 200 -> 25, 100 -> 12, 16 -> 2.
TEST(RectDraw, BlendsAtOpacityZeroOneAndHalf) {
    // Colour (200, 100, 16) over pixel 0x0842 (8-bit 16, 16, 16).
    struct Case {
        float opacity;
        uint16_t want;
    } cases[] = {
        {0.0f, 0x0842},
        {1.0f, static_cast<uint16_t>((25 << 10) | (12 << 5) | 2)},
        // wp = 128: (200*128 + 16*128) >> 11 = 13, (100*128 + 16*128) >> 11 = 7, 2
        {0.5f, static_cast<uint16_t>((13 << 10) | (7 << 5) | 2)},
    };
    for (const Case& k : cases) {
        Canvas a, b, f;
        BlendRect(a.View(), 1, 1, 3, 3, 200, 100, 16, k.opacity);
        a.ExpectOnly([](int x, int y) { return x >= 1 && x < 4 && y >= 1 && y < 4; }, k.want);
        BlendRectClipped(b.View(), SurfaceView{nullptr, 2, 2, 20, 20, 0}, 1, 1, 3, 3, 200, 100, 16,
                         k.opacity);
        b.ExpectOnly([](int x, int y) { return x >= 2 && x < 4 && y >= 2 && y < 4; }, k.want);
        // The outline of a 4x3 rectangle at 1,1 leaves only the middle row's inner pixels, x 2..3
        // at y 2, untouched.
        BlendFrameRect(f.View(), 1, 1, 4, 3, 200, 100, 16, k.opacity);
        f.ExpectOnly(
            [](int x, int y) { return x >= 1 && x < 5 && y >= 1 && y < 4 && (y != 2 || x == 1 || x == 4); },
            k.want);
    }
    // The truncation falls on the pixel's weight: opacity 0.3 keeps trunc(0.7 * 256) = 179
    // of the pixel, not 256 - trunc(0.3 * 256) = 180. Black over 8-bit 80: (80 * 179) >> 11 = 6.
    Canvas dark;
    // 0x294a is 5-bit 10 per channel, that is 8-bit 80.
    dark.px.assign(dark.px.size(), 0x294a);
    BlendRect(dark.View(), 0, 0, 1, 1, 0, 0, 0, 0.3f);
    EXPECT_EQ(dark.At(0, 0), (6 << 10) | (6 << 5) | 6);
    Canvas c15;
    // The 15-bit forms take the colour already packed, so 0x7fff at full opacity lands unchanged.
    BlendRectClipped15(c15.View(), kNoClip, 0, 0, 2, 2, 0x7fff, 1.0f);
    c15.ExpectOnly([](int x, int y) { return x < 2 && y < 2; }, 0x7fff);
    Canvas f15;
    BlendFrameRect15(f15.View(), 0, 0, 1, 1, 0x7c00, 1.0f);
    f15.ExpectOnly([](int x, int y) { return x == 0 && y == 0; }, 0x7c00);
}

TEST(RectDraw, CheckerboardStartsEachRowOnAlternateColumns) {
    Canvas a;
    // Cells are drawn where the column and row offsets from the rectangle's corner have equal
    // parity, so the top-left cell is always drawn.
    BlendRectChecker(a.View(), 3, 2, 5, 4, 248, 248, 248, 1.0f);
    a.ExpectOnly(
        [](int x, int y) { return x >= 3 && x < 8 && y >= 2 && y < 6 && ((x - 3) & 1) == ((y - 2) & 1); },
        0x7fff);
    Canvas one;
    // A one-pixel column alternates by row alone: rows 0, 2, 4 and 6 of its 7.
    BlendRectChecker(one.View(), 4, 0, 1, 7, 248, 248, 248, 1.0f);
    one.ExpectOnly([](int x, int y) { return x == 4 && y < 7 && y % 2 == 0; }, 0x7fff);
    // Cut at the top, the first drawn row counts as row 0.
    Canvas top;
    BlendRectChecker(top.View(), 0, -1, 3, 3, 248, 248, 248, 1.0f);
    top.ExpectOnly([](int x, int y) { return x < 3 && y < 2 && (x & 1) == (y & 1); }, 0x7fff);

    // XOR with 0x7fff inverts every channel, so a remapped cell reads 0x0842 ^ 0x7fff and the
    // skipped cells keep 0x0842.
    std::vector<uint16_t> table(32768);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint16_t>(i ^ 0x7fff);
    Canvas r;
    RemapRectChecker(r.View(), 0, 0, 4, 2, table.data());
    r.ExpectOnly([](int x, int y) { return x < 4 && y < 2 && (x & 1) == (y & 1); }, 0x0842 ^ 0x7fff);
}

// The grid call is checked against a fixed patch, x 266..299 and y 103..109, in a fixed green.
// Everything else in the wider window 190..309 by 95..114 must stay 0.
TEST(RectDraw, StageGridCheckerClipsToTheListRectangle) {
    std::vector<uint16_t> screen(960 * 540, 0);
    const SurfaceView view{screen.data(), 0, 0, 960, 540, 1920};
    BlendStageGridChecker(view, 200, 100, 100, 10, 1.0f);
    const uint16_t green = (2 << 10) | (18 << 5) | 7;
    for (int y = 95; y < 115; ++y)
        for (int x = 190; x < 310; ++x) {
            const bool in = x >= 266 && x < 300 && y >= 103 && y < 110 && ((x - 266) & 1) == ((y - 103) & 1);
            ASSERT_EQ(screen[static_cast<size_t>(y) * 960 + x], in ? green : 0) << x << "," << y;
        }
}

TEST(RectDraw, OutlinesWholeClippedAndPartial) {
    Canvas whole;
    // y = -1 with height 4 keeps rows 0..2, so the right edge is at x = 6.
    DrawFrameRect(whole.View(), 2, -1, 5, 4, 0x7fff); // top cut: top edge on row 0
    whole.ExpectOnly(
        [](int x, int y) { return x >= 2 && x < 7 && y < 3 && (y == 0 || y == 2 || x == 2 || x == 6); },
        0x7fff);
    // Sticking out of the clip's right side.
    const SurfaceView clip{nullptr, 1, 1, 8, 9, 0};
    Canvas clipped, partial;
    // The clip ends at column 8, so the clipped outline closes its right edge there, giving the
    // outline of the cut rectangle.
    DrawFrameRectClipped(clipped.View(), clip, 4, 2, 10, 5, 0x7fff);
    clipped.ExpectOnly(
        [](int x, int y) {
            return x >= 4 && x < 9 && y >= 2 && y < 7 && (y == 2 || y == 6 || x == 4 || x == 8);
        },
        0x7fff);
    // The partial form draws only the edges that lie inside the clip. With its right side cut off,
    // no column 8 is drawn.
    DrawFrameRectPartial(partial.View(), clip, 4, 2, 10, 5, 0x7fff);
    partial.ExpectOnly(
        [](int x, int y) { return x >= 4 && x < 9 && y >= 2 && y < 7 && (y == 2 || y == 6 || x == 4); },
        0x7fff);
    // Inside the clip the partial form is the plain outline; outside it draws nothing.
    Canvas inside, plain, outside;
    DrawFrameRectPartial(inside.View(), clip, 2, 2, 3, 3, 0x7fff);
    DrawFrameRect(plain.View(), 2, 2, 3, 3, 0x7fff);
    EXPECT_EQ(inside.px, plain.px);
    DrawFrameRectPartial(outside.View(), clip, 9, 2, 3, 3, 0x7fff);
    outside.ExpectOnly([](int, int) { return false; }, 0);
    // Cut at the top and left: only the bottom and right edges are its own.
    Canvas corner;
    // The rectangle spans -2..3 and the clip starts at 1, so only the bottom row 3 and the right
    // column 3 fall inside, each over 1..3.
    DrawFrameRectPartial(corner.View(), clip, -2, -2, 6, 6, 0x7fff);
    corner.ExpectOnly([](int x, int y) { return (y == 3 && x >= 1 && x < 4) || (x == 3 && y >= 1 && y < 4); },
                      0x7fff);
}

// Fills and outlines whose rows pass the eight-pixel stores: every width up to 40 at an odd column,
// against the pixels each should touch.
TEST(RectDraw, WideFillsAndOutlinesTouchTheirPixelsOnly) {
    constexpr int kWide = 48, kTall = 6;
    for (int w = 1; w <= 40; ++w) {
        for (int h : {1, 2, 5}) {
            for (int form = 0; form < 3; ++form) {
                // Every width is drawn at column 3, so rows end at every possible distance from an
                // eight-pixel boundary. All three forms are held to the same in and edge tests.
                std::vector<uint16_t> px(kWide * kTall, 0x0842);
                const SurfaceView view{px.data(), 0, 0, kWide, kTall, kWide * 2};
                if (form == 0) FillRectClipped(view, view, 3, 0, w, h, 0x7fff);
                if (form == 1) DrawFrameRectClipped(view, view, 3, 0, w, h, 0x7fff);
                if (form == 2) DrawFrameRectPartial(view, view, 3, 0, w, h, 0x7fff);
                for (int y = 0; y < kTall; ++y)
                    for (int x = 0; x < kWide; ++x) {
                        const bool in = x >= 3 && x < 3 + w && y < h;
                        // 2 + w is the last column of a rectangle that starts at 3.
                        const bool edge = y == 0 || y == h - 1 || x == 3 || x == 2 + w;
                        ASSERT_EQ(px[static_cast<size_t>(y) * kWide + x],
                                  in && (form == 0 || edge) ? 0x7fff : 0x0842)
                            << "form " << form << " " << w << "x" << h << " at " << x << "," << y;
                    }
            }
        }
    }
}

TEST(RectDraw, RemapShadeAndDim) {
    BuildShadeTables();
    std::vector<uint16_t> table(32768);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint16_t>((i * 7) & 0x7fff);
    Canvas a, b;
    // With y = -2 and height 4 only rows 0 and 1 are remapped. Each pixel becomes table[0x0842],
    // which is (0x0842 * 7) & 0x7fff.
    RemapRect(a.View(), 1, -2, 3, 4, table.data());
    a.ExpectOnly([](int x, int y) { return x >= 1 && x < 4 && y < 2; }, (0x0842 * 7) & 0x7fff);
    // The one-pixel clip at 2,0 lets exactly one pixel through the 5x5 remap.
    RemapRectClipped(b.View(), SurfaceView{nullptr, 2, 0, 1, 1, 0}, 0, 0, 5, 5, table.data());
    b.ExpectOnly([](int x, int y) { return x == 2 && y == 0; }, (0x0842 * 7) & 0x7fff);

    std::vector<uint16_t> screen(960 * 540, 0x7fff);
    SurfaceView view{screen.data(), 0, 0, 960, 540, 1920};
    // Only x 100..299 and y 50..129 keep their value. The samples just outside each side, (99,60),
    // (300,60), (150,49) and (150,130), get shade table 2.
    DimOutsideRect(view, 100, 50, 200, 80);
    const uint16_t dim = shadeTables[2][0x7fff];
    for (auto [x, y] : {std::pair{0, 0}, {99, 60}, {300, 60}, {150, 130}, {959, 539}, {150, 49}})
        EXPECT_EQ(screen[static_cast<size_t>(y) * 960 + x], dim) << x << "," << y;
    for (auto [x, y] : {std::pair{100, 50}, {299, 129}, {150, 60}})
        EXPECT_EQ(screen[static_cast<size_t>(y) * 960 + x], 0x7fff) << x << "," << y;

    Canvas shaded;
    // A whole-view shade through table 6. The following call with index 7 is expected to leave the
    // pixels as table 6 left them.
    ApplyShadeTable(shaded.View(), 6);
    shaded.ExpectOnly([](int, int) { return true; }, shadeTables[6][0x0842]);
    ApplyShadeTable(shaded.View(), 7); // no such table: nothing happens
    shaded.ExpectOnly([](int, int) { return true; }, shadeTables[6][0x0842]);
}

TEST(ColourHelpers, MixColorAndBlendTable) {
    EXPECT_EQ(MixColor15(0x7fff, 0x0000, 1.0f), 0x7fff);
    // The weight is the first colour's share: 0.0 gives the second colour.
    EXPECT_EQ(MixColor15(0x7fff, 0x0000, 0.0f), 0x0000);
    // 248 * 0.5 = 124 -> 15; 0x7c00 and 0x001f mixed half and half.
    EXPECT_EQ(MixColor15(0x7c00, 0x001f, 0.5f), (15 << 10) | 15);
    std::vector<uint16_t> table(32768);
    // The colour keeps 256 - 102 = 154. Each table entry is checked against its index widened to
    // 8-bit channels by the shifts and the 0xf8 masks, weighted and shifted down by 11.
    BuildBlendTable(table.data(), 246, 32, 18, 0.4f); // pixel weight trunc(102.4) = 102
    for (uint32_t i : {0u, 0x7fffu, 0x1234u, 0x4210u}) {
        const uint32_t r = ((246 * 154 + ((i >> 7) & 0xf8) * 102) >> 11),
                       g = ((32 * 154 + ((i >> 2) & 0xf8) * 102) >> 11),
                       b = ((18 * 154 + ((i << 3) & 0xf8) * 102) >> 11);
        EXPECT_EQ(table[i], (r << 10) | (g << 5) | b) << i;
    }
}

} // namespace

namespace {

// The unclipped forms trust the caller with x and the right and bottom edges; debug builds
// check that trust.
TEST(RectDrawDeathTest, TopCutFormsAssertOnRectanglesLeavingTheTarget) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out of this build";
#else
    std::vector<uint16_t> px(8 * 4, 0);
    const SurfaceView view{px.data(), 0, 0, 8, 4, 16};
    // x 5 plus width 4 ends at 9, past the 8-pixel row.
    EXPECT_DEATH(FillRect(view, 5, 0, 4, 1, 1), "leaves");
    EXPECT_DEATH(BlendRect(view, -1, 0, 2, 1, 0, 0, 0, 1.0f), "leaves");
    // y 2 plus height 3 ends at row 5 of a 4-row target.
    EXPECT_DEATH(DrawFrameRect(view, 0, 2, 3, 3, 1), "leaves");
    // Height 7 from y = -3 ends exactly at row 4. px[31] is the last pixel, (7,3), which the fill
    // must reach.
    FillRect(view, 4, -3, 4, 7, 1); // cut at the top, then inside: fine
    EXPECT_EQ(px[31], 1);
#endif
}

} // namespace
