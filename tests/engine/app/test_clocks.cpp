/*
 * Checks the engine's frame clocks against the headless clock: paced presents and when they skip
 * their wait, the order of the present hook, game-tick catch-up and the millisecond wrap, the
 * blink phase table, the FPS meter and the frame-period guard. Each test starts from
 * ResetEngineForTest and then sets globals such as framePeriodUs, sessionFlags and the headless
 * clock directly. It reads the results back from the same globals and from the list of presented
 * frame hashes.
 */
#include <gtest/gtest.h>

#include "engine/engine_test_env.h"

namespace {

class ClockTest : public ::testing::Test {
  protected:
    // Every test begins from a reset engine, so globals changed by an earlier test, such as
    // framePeriodUs or the clock, cannot leak in.
    void SetUp() override { ResetEngineForTest(); }
};

TEST_F(ClockTest, PacedFramesKeepThePeriodInMillisecondSleeps) {
    framePeriodUs = kDefaultFramePeriodUs;
    HeadlessSetClockUs(5000);
    // Placing the last present at the current time makes the first wait a full period, the same as
    // every later one.
    lastPresentUs = 5000;
    int64_t previous = HeadlessClockUs();
    for (int i = 0; i < 31; ++i) {
        PresentPaced();
        const int64_t now = HeadlessClockUs();
        // At least one period apart, and the wait overshoots by less than one sleep step.
        EXPECT_GE(now - previous, kDefaultFramePeriodUs);
        EXPECT_LT(now - previous, kDefaultFramePeriodUs + 1000);
        previous = now;
    }
    EXPECT_GE(HeadlessClockUs() - 5000, 31 * kDefaultFramePeriodUs);
    // Each present records one frame hash, so 31 paced presents leave exactly 31.
    EXPECT_EQ(HeadlessPresentHashes().size(), 31u);
}

TEST_F(ClockTest, ShiftHeldOrNoPeriodSkipsTheWait) {
    framePeriodUs = kDefaultFramePeriodUs;
    // Holding Shift only takes effect once PollInput reads it into inputState.
    Apply("key shift down");
    PollInput(inputState);
    for (int i = 0; i < 10; ++i)
        PresentPaced();
    // The headless clock still reads 0, so none of the ten presents slept.
    EXPECT_EQ(HeadlessClockUs(), 0);
    Apply("key shift up");
    PollInput(inputState);
    // A zero period is the second way to skip the wait, tested here with Shift released.
    framePeriodUs = 0;
    for (int i = 0; i < 10; ++i)
        PresentPaced();
    EXPECT_EQ(HeadlessClockUs(), 0);
    EXPECT_EQ(HeadlessPresentHashes().size(), 20u);
}

// Kept at namespace scope so the captureless hook lambda can reach them.
int presentHookCalls = 0;
size_t presentsSeenByTheHook = 0;

TEST_F(ClockTest, ThePresentHookRunsBeforeThePresentUnlessTheSessionSkipsIt) {
    const uint32_t savedSession = sessionFlags;
    screenBuffer.presentHook = [] {
        ++presentHookCalls;
        // Records how many frames were already presented when the hook ran; if that equals the
        // count before the call, the hook came first.
        presentsSeenByTheHook = HeadlessPresentHashes().size();
    };
    struct Row {
        uint32_t session;
        int hookCalls;
    };
    // With no flags the hook runs once, with the skip flag it never runs, and with an unrelated
    // flag (hide cursor) it still runs once.
    for (const Row row : {Row{0, 1}, Row{kSessionSkipPresentHook, 0}, Row{kSessionHideCursor, 1}}) {
        SCOPED_TRACE(row.session);
        presentHookCalls = 0;
        sessionFlags = row.session;
        const size_t presents = HeadlessPresentHashes().size();
        EXPECT_EQ(PresentWithHook(), 0);
        EXPECT_EQ(presentHookCalls, row.hookCalls);
        if (row.hookCalls) {
            EXPECT_EQ(presentsSeenByTheHook, presents) << "the hook runs before the present";
        }
        EXPECT_EQ(HeadlessPresentHashes().size(), presents + 1) << "the frame is presented either way";
    }
    screenBuffer.presentHook = nullptr;
    sessionFlags = 0;
    EXPECT_EQ(PresentWithHook(), 0) << "no hook: only the present";
    // sessionFlags goes back to the value this test found, so later tests are unaffected.
    sessionFlags = savedSession;
}

TEST_F(ClockTest, GameTickFollowsTheWallClockAndCatchesUpAfterAStall) {
    TickClocks();
    const uint32_t start = gameTick;
    HeadlessAdvanceClockUs(1000000);
    TickClocks();
    // One second of wall clock yields 20 ticks, one per 50 ms, all in the single TickClocks call
    // after the stall.
    EXPECT_EQ(gameTick - start, 20u);
    // Frames faster than the tick add no ticks in between.
    HeadlessAdvanceClockUs(10000);
    TickClocks();
    HeadlessAdvanceClockUs(10000);
    TickClocks();
    EXPECT_EQ(gameTick - start, 21u);
    // frameCounter goes up once per TickClocks call: four calls, four frames.
    EXPECT_EQ(frameCounter, 4u);
}

TEST_F(ClockTest, GameTickKeepsGoingAcrossTheMillisecondClockWrap) {
    // The millisecond clock has 31 bits: 2^31 ms after its start it reads 0 again.
    const int64_t wrapUs = int64_t(0x80000000ll) * 1000;
    HeadlessSetClockUs(wrapUs - 500000);
    // The tick clock is reset at the time before the wrap, so the second that follows is the only
    // time counted.
    ResetGameTickClock();
    TickClocks();
    const uint32_t start = gameTick;
    HeadlessSetClockUs(wrapUs + 500000);
    // Confirms that the millisecond reading has really wrapped to a small value before the tick is
    // checked.
    ASSERT_LT(GetMilliseconds(), 1000u);
    TickClocks();
    // 500 ms before plus 500 ms after is one second, so the count matches the 20 ticks of an
    // unwrapped second.
    EXPECT_EQ(gameTick - start, 20u);
}

TEST_F(ClockTest, BlinkPhasesOverAPeriod) {
    struct Case {
        uint32_t frame;
        uint32_t p0, p1, p2, p3;
        float w0, w1;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 2 * 0.0425f, 2 * 0.0425f},       {5, 5, 5, 5, 5, 4.5f * 0.0425f, 3 * 0.0425f},
        {7, 7, 7, 7, 4, 5.5f * 0.0425f, 3.5f * 0.0425f}, {8, 8, 8, 7, 3, 6 * 0.0425f, 4 * 0.0425f},
        {16, 16, 15, 0, 4, 10 * 0.0425f, 6 * 0.0425f},   {31, 31, 0, 0, 4, 2.5f * 0.0425f, 9.5f * 0.0425f},
        {32, 31, 0, 0, 3, 2 * 0.0425f, 10 * 0.0425f},    {63, 0, 0, 0, 3, 2.5f * 0.0425f, 2.5f * 0.0425f},
        {64, 0, 0, 0, 4, 2 * 0.0425f, 2 * 0.0425f},
    };
    // Each row gives the four phase values and two wave values expected at one frame number.
    for (const auto& c : cases) {
        BlinkPhases b = ComputeBlinkPhases(c.frame);
        EXPECT_EQ(b.phase[0], c.p0) << c.frame;
        EXPECT_EQ(b.phase[1], c.p1) << c.frame;
        EXPECT_EQ(b.phase[2], c.p2) << c.frame;
        EXPECT_EQ(b.phase[3], c.p3) << c.frame;
        EXPECT_FLOAT_EQ(b.wave[0], c.w0) << c.frame;
        EXPECT_FLOAT_EQ(b.wave[1], c.w1) << c.frame;
    }
    // Each phase rises and falls within its range over a whole period.
    uint32_t max0 = 0, max3 = 0;
    for (uint32_t f = 0; f < 64; ++f) {
        BlinkPhases b = ComputeBlinkPhases(f);
        max0 = std::max(max0, b.phase[0]);
        max3 = std::max(max3, b.phase[3]);
        // Phase 0 repeats every 64 frames and phase 3 every 12, checked across one whole 64-frame
        // span.
        EXPECT_EQ(b.phase[0], ComputeBlinkPhases(f + 64).phase[0]);
        EXPECT_EQ(b.phase[3], ComputeBlinkPhases(f + 12).phase[3]);
    }
    EXPECT_EQ(max0, 31u);
    EXPECT_EQ(max3, 5u);
}

TEST_F(ClockTest, FpsMeterNeverWrapsOnFastPresents) {
    ResetFpsMeter();
    // A freshly reset meter reads 60 before any measurement.
    EXPECT_EQ(measuredFps, 60);
    for (int i = 0; i < 5; ++i)
        PresentPaced(); // all within the same millisecond
    // The expected values fit 5000 divided by the milliseconds spanned by five presents, with at
    // least one millisecond: five presents in one millisecond read 5000, and five presents 20 ms
    // apart (100 ms) read 50.
    EXPECT_EQ(measuredFps, 5000);
    for (int i = 0; i < 5; ++i) {
        HeadlessAdvanceClockUs(20000);
        PresentPaced();
    }
    EXPECT_EQ(measuredFps, 50);
    for (int i = 0; i < 5; ++i)
        PresentPaced(); // again within one millisecond of the last
    EXPECT_EQ(measuredFps, 5000);
    // The reference lies one past the last reading: 20 ms later reads 19 ms.
    for (int i = 0; i < 5; ++i) {
        HeadlessAdvanceClockUs(4000);
        PresentPaced();
    }
    EXPECT_EQ(measuredFps, 5000 / 19);
}

TEST_F(ClockTest, FpsMeterResetPutsTheReferenceOnePastTheClock) {
    HeadlessSetClockUs(1000000);
    ResetFpsMeter();
    // Five presents 20 ms after the reset read 19 ms from the reference: 5000 / 19.
    HeadlessAdvanceClockUs(20000);
    for (int i = 0; i < 5; ++i)
        PresentPaced();
    EXPECT_EQ(measuredFps, 5000 / 19);
    // Five presents within the reset's own millisecond land before the reference and read as
    // the fastest rate.
    HeadlessSetClockUs(3000000);
    ResetFpsMeter();
    for (int i = 0; i < 5; ++i)
        PresentPaced();
    EXPECT_EQ(measuredFps, 5000);
}

TEST_F(ClockTest, PeriodGuardRestoresOnEveryWayOut) {
    framePeriodUs = 1234;
    {
        // The guard puts the period back when the block ends.
        FramePeriodGuard guard;
        framePeriodUs = 1;
    }
    EXPECT_EQ(framePeriodUs, 1234);
    // The expected periods fit 1000000 / (rate + 1): 30 gives 32258 and 0 gives 1000000, while
    // negative rates give 0, the period that skips pacing.
    EXPECT_EQ(FramePeriodForRate(30), 32258);
    EXPECT_EQ(FramePeriodForRate(0), 1000000);
    EXPECT_EQ(FramePeriodForRate(-1), 0);
    EXPECT_EQ(FramePeriodForRate(-5), 0);
}

} // namespace
