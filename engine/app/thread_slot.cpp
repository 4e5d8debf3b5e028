#include "engine/app/thread_slot.h"

#include <system_error>

namespace {
std::atomic<int> failStarts{0};
}

void CThreadSlot::FailNextStarts(int count) {
    failStarts.store(count);
}

CThreadSlot::~CThreadSlot() {
    Stop();
}

void CThreadSlot::WaitUntilIdle() {
    while (flags.load(std::memory_order_acquire) & kRunning)
        std::this_thread::yield();
}

void CThreadSlot::RequestStop() {
    SetFlags(kStopRequest);
    WaitUntilIdle();
}

void CThreadSlot::Stop() {
    if (!thread_.joinable()) return;
    RequestStop();
    thread_.join();
}

int CThreadSlot::Start(Procedure procedure) {
    Stop();
    // Clear the job and stop bits, then mark running, before the worker can look at them.
    flags.fetch_and(~(kJobPending | kStopRequest), std::memory_order_relaxed);
    flags.fetch_or(kRunning, std::memory_order_release);
    int fail = failStarts.load();
    while (fail > 0 && !failStarts.compare_exchange_weak(fail, fail - 1)) {
    }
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
