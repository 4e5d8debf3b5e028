/*
 * Runs one worker thread per slot. Start joins any earlier thread before launching
 * procedure(this), and the launch wrapper clears the running bit when the procedure returns. The
 * owner wakes the worker through SetFlagsAndWake, and the worker blocks in WaitForFlags on the
 * same mutex and condition variable. RequestStop spins until the running bit drops.
 */
#include "engine/app/thread_slot.h"

#include <chrono>
#include <system_error>

namespace {
// The count of starts still to fail. It is shared by every slot.
std::atomic<int> failStarts{0};
}

void CThreadSlot::FailNextStarts(int count) {
    failStarts.store(count);
}

CThreadSlot::~CThreadSlot() {
    Stop();
}

void CThreadSlot::WaitUntilIdle() {
    // This yields in a loop rather than sleeping, and it returns at once when the slot is not
    // running.
    while (flags.load(std::memory_order_acquire) & kRunning)
        std::this_thread::yield();
}

void CThreadSlot::SetFlagsAndWake(uint32_t bits) {
    {
        // Set under the lock: a worker between its check and its wait cannot miss the change.
        std::lock_guard<std::mutex> lock(wakeMutex_);
        SetFlags(bits);
    }
    wake_.notify_all();
}

uint32_t CThreadSlot::WaitForFlags(uint32_t bits, int maxWaitMs) {
    std::unique_lock<std::mutex> lock(wakeMutex_);
    // A zero or negative wait tests the predicate once and returns without blocking.
    wake_.wait_for(lock, std::chrono::milliseconds(maxWaitMs > 0 ? maxWaitMs : 0),
                   [&] { return (flags.load(std::memory_order_acquire) & bits) != 0; });
    return flags.load(std::memory_order_acquire);
}

void CThreadSlot::RequestStop() {
    SetFlagsAndWake(kStopRequest);
    WaitUntilIdle();
}

void CThreadSlot::Stop() {
    if (!thread_.joinable()) return;
    RequestStop();
    thread_.join();
}

int CThreadSlot::Start(Procedure procedure) {
    // The old thread must be joined first, because assigning to a joinable std::thread calls
    // std::terminate.
    Stop();
    // Clear the job and stop bits, then mark running, before the worker can look at them.
    flags.fetch_and(~(kJobPending | kStopRequest), std::memory_order_relaxed);
    flags.fetch_or(kRunning, std::memory_order_release);
    int fail = failStarts.load();
    // The loop takes one from the counter only while it is positive, so `fail` holds the value
    // from before the decrement.
    while (fail > 0 && !failStarts.compare_exchange_weak(fail, fail - 1)) {
    }
    // Clearing the running bit here keeps a later RequestStop from spinning on a worker that never
    // existed.
    if (fail > 0 || !procedure) {
        ClearFlags(kRunning);
        return -1;
    }
    try {
        thread_ = std::thread([this, procedure] {
            procedure(this);
            Finish();
        });
    } catch (const std::system_error&) {
        ClearFlags(kRunning);
        return -1;
    }
    return 0;
}
