// A worker-thread slot: a thread with a flag word and job words shared with its owner.
//
// Flag bits: 0 running (set by Start, cleared when the worker ends), 2 and 3 for the workers'
// own hand-over protocols, 4 stop request (set by the owner, polled by the worker). Every
// shared word is atomic; the owner and the worker change bits with fetch_or / fetch_and so
// neither can undo the other's change.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CThreadSlot {
  public:
    using Procedure = void (*)(CThreadSlot* slot);

    static constexpr uint32_t kRunning = 1u << 0;
    static constexpr uint32_t kStarted = 1u << 2;
    static constexpr uint32_t kJobPending = 1u << 3;
    static constexpr uint32_t kStopRequest = 1u << 4;

    CThreadSlot() = default;
    ~CThreadSlot();
    CThreadSlot(const CThreadSlot&) = delete;
    CThreadSlot& operator=(const CThreadSlot&) = delete;

    // Stops and joins any thread the slot holds, then starts procedure(this) on a new one.
    // 0, or -1 when no thread could be made (the slot is then idle, not running).
    int Start(Procedure procedure);
    // Sets the stop bit and waits until the worker has ended; the thread is not joined.
    void RequestStop();
    // Stop bit, wait, join. Nothing when the slot holds no thread.
    void Stop();

    bool Running() const { return (flags.load(std::memory_order_acquire) & kRunning) != 0; }
    bool StopRequested() const { return (flags.load(std::memory_order_acquire) & kStopRequest) != 0; }
    bool HasThread() const { return thread_.joinable(); }
    void SetFlags(uint32_t bits) { flags.fetch_or(bits, std::memory_order_release); }
    void ClearFlags(uint32_t bits) { flags.fetch_and(~bits, std::memory_order_release); }
    // Owner side: sets bits and wakes the worker when it waits in WaitForFlags, so a job handed
    // over is taken at once rather than after the worker's next nap.
    void SetFlagsAndWake(uint32_t bits);
    // Worker side: the flag word once any of `bits` is set, or after maxWaitMs of real time. It
    // never sleeps on the platform's clock, which a headless run moves only by its own sleeps.
    uint32_t WaitForFlags(uint32_t bits, int maxWaitMs);
    // Worker side: the last act of a worker. Start's wrapper also does it when the procedure
    // returns, so a worker that forgets cannot hang its owner.
    void Finish() { ClearFlags(kRunning); }
    // Status word of the network workers: 0 or 1 success, -1 error.
    int32_t Status() const { return int32_t(job[1].load(std::memory_order_acquire)); }
    void SetStatus(int32_t v) { job[1].store(uint32_t(v), std::memory_order_release); }

    // Makes the next `count` starts fail as if no thread could be created (tests).
    static void FailNextStarts(int count);

    std::atomic<uint32_t> flags{0};
    std::atomic<uint32_t> job[4]{};

  private:
    void WaitUntilIdle();
    std::thread thread_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
};
