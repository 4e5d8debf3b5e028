#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/app/thread_slot.h"

namespace {

std::atomic<int> alive{0};
std::atomic<int> maxAlive{0};
std::atomic<int> runs{0};

void Enter() {
    int now = ++alive;
    int seen = maxAlive.load();
    while (now > seen && !maxAlive.compare_exchange_weak(seen, now)) {
    }
    ++runs;
}

// Works until asked to stop, then reports 1.
void UntilStopped(CThreadSlot* slot) {
    Enter();
    while (!slot->StopRequested())
        std::this_thread::yield();
    slot->SetStatus(1);
    --alive;
    slot->Finish();
}

// Takes one job (bit 3), reports its result and ends without being asked.
void OneJob(CThreadSlot* slot) {
    Enter();
    while (!(slot->flags.load() & CThreadSlot::kJobPending) && !slot->StopRequested())
        std::this_thread::yield();
    slot->job[2].store(slot->job[0].load() * 2);
    slot->ClearFlags(CThreadSlot::kJobPending);
    --alive;
    slot->Finish();
}

// Ends without clearing the running bit itself.
void Forgetful(CThreadSlot*) {
    Enter(), --alive;
}

class ThreadSlotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        alive = 0;
        maxAlive = 0;
        runs = 0;
        CThreadSlot::FailNextStarts(0);
    }
};

TEST_F(ThreadSlotTest, StartStopAndRestart) {
    CThreadSlot slot;
    ASSERT_EQ(slot.Start(UntilStopped), 0);
    EXPECT_TRUE(slot.Running());
    slot.Stop();
    EXPECT_FALSE(slot.Running());
    EXPECT_FALSE(slot.HasThread());
    EXPECT_EQ(slot.Status(), 1);

    // Starting twice in a row joins the first worker before the second runs.
    ASSERT_EQ(slot.Start(UntilStopped), 0);
    ASSERT_EQ(slot.Start(UntilStopped), 0);
    EXPECT_FALSE(slot.StopRequested()); // Start clears the old stop request
    slot.Stop();
    EXPECT_EQ(runs.load(), 3);
    EXPECT_EQ(maxAlive.load(), 1);
}

TEST_F(ThreadSlotTest, JobHandOverThroughFlagBits) {
    CThreadSlot slot;
    ASSERT_EQ(slot.Start(OneJob), 0);
    slot.job[0].store(21);
    slot.SetFlags(CThreadSlot::kJobPending);
    while (slot.Running())
        std::this_thread::yield();
    EXPECT_EQ(slot.job[2].load(), 42u);
    EXPECT_TRUE(slot.HasThread()); // finished, not yet joined
    // A finished slot restarts cleanly.
    ASSERT_EQ(slot.Start(UntilStopped), 0);
    slot.RequestStop();
    EXPECT_FALSE(slot.Running());
    slot.Stop();
}

TEST_F(ThreadSlotTest, StopAndRequestStopOnAnIdleSlotReturnAtOnce) {
    CThreadSlot slot;
    slot.Stop();
    slot.RequestStop();
    EXPECT_FALSE(slot.Running());
    EXPECT_FALSE(slot.HasThread());
}

TEST_F(ThreadSlotTest, FailedStartLeavesTheSlotIdle) {
    CThreadSlot slot;
    CThreadSlot::FailNextStarts(1);
    EXPECT_EQ(slot.Start(UntilStopped), -1);
    EXPECT_FALSE(slot.Running());
    EXPECT_FALSE(slot.HasThread());
    slot.RequestStop(); // must not wait for a worker that never ran
    slot.Stop();
    EXPECT_EQ(runs.load(), 0);
    // The next start works again.
    ASSERT_EQ(slot.Start(UntilStopped), 0);
    slot.Stop();
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(ThreadSlotTest, WorkerThatForgetsToClearItsBitStillEnds) {
    CThreadSlot slot;
    ASSERT_EQ(slot.Start(Forgetful), 0);
    slot.RequestStop();
    EXPECT_FALSE(slot.Running());
    slot.Stop();
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(ThreadSlotTest, DestructorJoinsARunningWorker) {
    {
        CThreadSlot slot;
        ASSERT_EQ(slot.Start(UntilStopped), 0);
    }
    EXPECT_EQ(alive.load(), 0);
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(ThreadSlotTest, StopBitAndFinalClearDoNotLoseEachOther) {
    // The owner sets other bits while workers end; no bit set by one side is undone by the other.
    for (int round = 0; round < 200; ++round) {
        CThreadSlot slot;
        ASSERT_EQ(slot.Start([](CThreadSlot* s) { s->Finish(); }), 0);
        slot.SetFlags(CThreadSlot::kStarted);
        slot.Stop();
        EXPECT_TRUE(slot.flags.load() & CThreadSlot::kStarted);
        EXPECT_TRUE(slot.flags.load() & CThreadSlot::kStopRequest);
        EXPECT_FALSE(slot.Running());
    }
}

} // namespace
