/*
 * Checks how the mouse cursor is planned and drawn. PlanMouseCursor reads cursorShape, the
 * pointer, held keys, input flags, gameTick, blinkPhases, sessionFlags and the clickSparkles
 * slots, and returns a CursorPlan of draw calls, ageing each live sparkle as it plans it.
 * DrawMouseCursor hands each planned call to cursorDrawHook, and EndFrame draws the cursor only
 * when asked. The last test renders each call mode through DrawCursorCall into a small surface and
 * compares the result with the matching image-sheet draw.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine_test_env.h"

namespace {

using Mode = CursorDrawCall::Mode;

class MouseCursorTest : public ::testing::Test {
  protected:
    // The pointer is fixed at (300, 200), so every expected position below is an offset from it.
    void SetUp() override {
        ResetEngineForTest();
        inputState.pointerX = 300;
        inputState.pointerY = 200;
    }
};

// At the pointer (300, 200), shapes 0, 2 and 5 draw at (198, 104), shape 12 at (267, 175) plus its
// bob, and shapes 16 and 23 at (276, 176) in AddBias mode. Holding Ctrl turns shape 5 into Add
// mode. Shape 2 animates as 2 plus tick/3 mod 8: tick 3 gives frame 3, tick 23 gives 2 + 7 = 9,
// and tick 24 wraps back to 2.
TEST_F(MouseCursorTest, ShapesChoosePositionFrameAndMode) {
    struct Case {
        int16_t shape;
        uint32_t held;
        uint8_t flags;
        uint32_t tick;
        Mode mode;
        int frame;
        int32_t x, y;
    };
    const Case cases[] = {
        {0, 0, 0, 0, Mode::Soft, 0, 198, 104},
        {5, kInCtrl, 0, 0, Mode::Add, 5, 198, 104},
        {2, 0, 0, 0, Mode::Soft, 2, 198, 104},
        {2, 0, 0, 3, Mode::Soft, 3, 198, 104},
        {2, 0, 0, 24, Mode::Soft, 2, 198, 104}, // 2 + (24 / 3) mod 8
        {2, 0, 0, 23, Mode::Soft, 9, 198, 104},
        {12, 0, 0, 0, Mode::Soft, 12, 267, 175 + 3}, // bobs by the 12-frame phase (frame 3 here)
        {16, 0, 0, 0, Mode::AddBias, 16, 276, 176},
        {23, 0, 0, 0, Mode::AddBias, 23, 276, 176},
    };
    for (const auto& c : cases) {
        // Clearing the sparkles leaves the plan with only the cursor's own call, which the count
        // check relies on.
        ClearClickSparkles();
        cursorShape = c.shape;
        inputState.heldInput = c.held;
        inputState.inputFlags = c.flags;
        gameTick = c.tick;
        // The phases are recomputed after gameTick changes, so the bob of shape 12 follows each
        // case.
        blinkPhases = ComputeBlinkPhases(3);
        CursorPlan plan = PlanMouseCursor();
        ASSERT_EQ(plan.count, 1) << c.shape;
        EXPECT_EQ(plan.calls[0].mode, c.mode) << c.shape;
        EXPECT_EQ(plan.calls[0].frame, c.frame) << c.shape << " tick " << c.tick;
        EXPECT_EQ(plan.calls[0].x, c.x) << c.shape;
        EXPECT_EQ(plan.calls[0].y, c.y) << c.shape;
    }
}

// Shape 18 carries an additive bias of (100, 80, 80). Shift held, or a latched double click,
// changes it to (0, 100, 100).
TEST_F(MouseCursorTest, BigCursorBiasShowsShiftOrDoubleClick) {
    cursorShape = 18;
    struct Case {
        uint32_t held;
        uint8_t flags;
        int r, g, b;
    };
    const Case cases[] = {{0, 0, 100, 80, 80}, {kInShift, 0, 0, 100, 100}, {0, kDoubleClick, 0, 100, 100}};
    for (const auto& c : cases) {
        inputState.heldInput = c.held;
        inputState.inputFlags = c.flags;
        CursorPlan plan = PlanMouseCursor();
        EXPECT_EQ(plan.calls[0].bias[0], c.r);
        EXPECT_EQ(plan.calls[0].bias[1], c.g);
        EXPECT_EQ(plan.calls[0].bias[2], c.b);
    }
}

// Slots 0, 1 and 4 are live with lives 5, 1 and 3, and the hide-cursor flag leaves only their
// Alpha calls. Opacity is life over 5, giving 1.0 for life 5 and 0.2 for life 1. Each plan lowers
// every live life by one, so slot 1 dies here, the next plan holds two calls, and by the final
// plan no slot is alive.
TEST_F(MouseCursorTest, SparklesFadeAndAlternateFrames) {
    clickSparkles[0] = {10, 20, 5};
    clickSparkles[1] = {11, 21, 1};
    clickSparkles[4] = {12, 22, 3};
    sessionFlags = kSessionHideCursor; // sparkles only
    CursorPlan plan = PlanMouseCursor();
    ASSERT_EQ(plan.count, 3);
    EXPECT_EQ(plan.calls[0].mode, Mode::Alpha);
    EXPECT_EQ(plan.calls[0].frame, 0);
    EXPECT_FLOAT_EQ(plan.calls[0].opacity, 1.0f);
    EXPECT_EQ(plan.calls[0].x, 10);
    EXPECT_EQ(plan.calls[1].frame, 1); // toggled after live slot 0 (a multiple of 3)
    EXPECT_FLOAT_EQ(plan.calls[1].opacity, 0.2f);
    EXPECT_EQ(plan.calls[2].frame, 1); // slot 1 is not a multiple of 3
    EXPECT_EQ(clickSparkles[0].life, 4);
    EXPECT_EQ(clickSparkles[1].life, 0);
    EXPECT_EQ(PlanMouseCursor().count, 2);
    for (int i = 0; i < 5; ++i)
        PlanMouseCursor();
    EXPECT_EQ(PlanMouseCursor().count, 0);
}

// Shape 20 empties the sparkle slots and plans only its own call. drawn is static because a lambda
// without captures can reach only static or global data.
TEST_F(MouseCursorTest, BigCursorClearsSparklesAndHookDrawsThePlan) {
    clickSparkles[3] = {1, 2, 4};
    cursorShape = 20;
    static std::vector<CursorDrawCall> drawn;
    drawn.clear();
    cursorDrawHook = [](const CursorDrawCall& c) { drawn.push_back(c); };
    DrawMouseCursor();
    cursorDrawHook = nullptr;
    EXPECT_EQ(clickSparkles[3].life, 0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].frame, 20);
    // EndFrame draws the cursor only when asked.
    cursorShape = 0;
    clickSparkles[0] = {1, 2, 5};
    EndFrame(0);
    EXPECT_EQ(clickSparkles[0].life, 5);
    // EndFrame(0) plans nothing and leaves the sparkle's life at 5, while EndFrame(1) plans and
    // draws it, ageing it to 4.
    EndFrame(1);
    EXPECT_EQ(clickSparkles[0].life, 4);
}

} // namespace

#include "engine/render/image_sheet.h"
#include "tools/mkdata/image_encode.h"

namespace {

TEST(CursorDrawTest, EachModeDrawsItsFrameWhereThePlanSays) {
    // 24 frames of 2x2 pixels, each of palette index 1 (pure red).
    V12Sheet sheet;
    V12Palette palette{};
    palette[3] = 255;
    sheet.palettes.push_back(palette);
    for (int i = 0; i < 24; ++i)
        sheet.frames.push_back(V12Frame{2, 2, 0, std::vector<int16_t>(4, 1)});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeV12(sheet, bytes));
    CV12HF cursor;
    ASSERT_EQ(cursor.LoadFromMemory(bytes.data(), bytes.size()), 0);

    using Mode = CursorDrawCall::Mode;
    // Each mode must give exactly what the matching sheet draw gives at the planned place.
    const Mode modes[] = {Mode::Soft, Mode::Add, Mode::Alpha, Mode::AddBias};
    for (Mode mode : modes) {
        // Both buffers start from the same fill, so any pixel that the planned call and the direct
        // draw treat differently shows up in the comparison.
        std::vector<uint16_t> got(16 * 16, 0x0421), want(16 * 16, 0x0421);
        SurfaceView gotView{got.data(), 0, 0, 16, 16, 32}, wantView{want.data(), 0, 0, 16, 16, 32};
        CursorDrawCall call;
        call.mode = mode;
        call.frame = 17;
        call.x = 5;
        call.y = 6;
        call.opacity = 0.6f;
        call.bias[0] = 0;
        call.bias[1] = 100;
        call.bias[2] = 100;
        DrawCursorCall(cursor, call, gotView);
        switch (mode) {
        case Mode::Soft:
            cursor.DrawSoft(wantView, wantView, 5, 6, 17);
            break;
        case Mode::Add:
            cursor.DrawAdd(wantView, wantView, 5, 6, 17);
            break;
        case Mode::Alpha:
            cursor.DrawAlpha(wantView, wantView, 5, 6, 17, 0.6f);
            break;
        case Mode::AddBias:
            cursor.DrawAddBias(wantView, wantView, 5, 6, 17, 0, 100, 100);
            break;
        }
        EXPECT_EQ(got, want) << int(mode);
        // Pixels are indexed row times 16 plus column. (5, 6) is the frame's top-left pixel, and
        // (5, 5), the row above it, must stay untouched.
        EXPECT_NE(got[6 * 16 + 5], 0x0421) << int(mode) << ": the frame shows at the planned place";
        EXPECT_EQ(got[5 * 16 + 5], 0x0421) << int(mode);
    }
    // Partly off the view: clipped, nothing written outside.
    std::vector<uint16_t> pixels(16 * 16 + 16, 0);
    SurfaceView view{pixels.data(), 0, 0, 16, 16, 32};
    CursorDrawCall call;
    call.x = 15;
    call.y = 15;
    DrawCursorCall(cursor, call, view);
    EXPECT_NE(pixels[15 * 16 + 15], 0);
    for (int i = 256; i < 272; ++i)
        EXPECT_EQ(pixels[size_t(i)], 0);
}

} // namespace
