/*
 * Checks how PlanMouseCursor turns cursor shape, held keys, input flags, game tick and live click
 * sparkles into draw calls, and how DrawMouseCursor and EndFrame pass that plan to the draw hook.
 * Every test resets engine state and puts the pointer at (300, 200), so case positions are offsets
 * from there. Planning is not pure: each call ages live sparkles by one, so repeated calls change
 * later results.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine_test_env.h"

namespace {

using Mode = CursorDrawCall::Mode;

class MouseCursorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngineForTest();
        inputState.pointerX = 300;
        inputState.pointerY = 200;
    }
};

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
    // Shape 0 draws at the pointer minus (102, 96), and Ctrl switches it to additive. Shape 2
    // animates as 2 + (tick / 3) mod 8: tick 3 gives 3, tick 23 gives 2 + 7 = 9, and tick 24 wraps
    // to 2. Shapes 16 and 23 use AddBias at (276, 176).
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
        ClearClickSparkles();
        cursorShape = c.shape;
        inputState.heldInput = c.held;
        inputState.inputFlags = c.flags;
        gameTick = c.tick;
        // Recomputed every case from the tick just set; the bobbing shape 12 reads these phases.
        blinkPhases = ComputeBlinkPhases(3);
        CursorPlan plan = PlanMouseCursor();
        ASSERT_EQ(plan.count, 1) << c.shape;
        EXPECT_EQ(plan.calls[0].mode, c.mode) << c.shape;
        EXPECT_EQ(plan.calls[0].frame, c.frame) << c.shape << " tick " << c.tick;
        EXPECT_EQ(plan.calls[0].x, c.x) << c.shape;
        EXPECT_EQ(plan.calls[0].y, c.y) << c.shape;
    }
}

TEST_F(MouseCursorTest, BigCursorBiasShowsShiftOrDoubleClick) {
    cursorShape = 18;
    struct Case {
        uint32_t held;
        uint8_t flags;
        int r, g, b;
    };
    // Shape 18 draws with bias (100, 80, 80), and Shift or a double-click turns it to (0, 100,
    // 100).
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

TEST_F(MouseCursorTest, SparklesFadeAndAlternateFrames) {
    // Slots 0, 1 and 4 are live with lives 5, 1 and 3, and drawn in slot order. Opacity is life /
    // 5 before aging, so 5 gives 1.0 and 1 gives 0.2.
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
    // The plan aged each life by one, so slot 1 died and the next plan has 2 calls. Slot 4 runs
    // out after three plans and slot 0 after five, so the eighth plan is empty.
    EXPECT_EQ(clickSparkles[0].life, 4);
    EXPECT_EQ(clickSparkles[1].life, 0);
    EXPECT_EQ(PlanMouseCursor().count, 2);
    for (int i = 0; i < 5; ++i)
        PlanMouseCursor();
    EXPECT_EQ(PlanMouseCursor().count, 0);
}

TEST_F(MouseCursorTest, BigCursorClearsSparklesAndHookDrawsThePlan) {
    clickSparkles[3] = {1, 2, 4};
    cursorShape = 20;
    // Static because a captureless lambda, which the hook must be, cannot capture a local.
    static std::vector<CursorDrawCall> drawn;
    drawn.clear();
    cursorDrawHook = [](const CursorDrawCall& c) { drawn.push_back(c); };
    DrawMouseCursor();
    // The hook is cleared before the checks so later drawing does not push into the vector.
    cursorDrawHook = nullptr;
    EXPECT_EQ(clickSparkles[3].life, 0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].frame, 20);
    // EndFrame draws the cursor only when asked.
    cursorShape = 0;
    clickSparkles[0] = {1, 2, 5};
    // EndFrame(0) skips the cursor and leaves the sparkle at life 5, while EndFrame(1) plans it
    // and ages it to 4.
    EndFrame(0);
    EXPECT_EQ(clickSparkles[0].life, 5);
    EndFrame(1);
    EXPECT_EQ(clickSparkles[0].life, 4);
}

} // namespace
