#include "army/field/field_workers.h"

#include <chrono>
#include <thread>

#include "army/field/battle.h"
#include "army/field/field_ambient.h"
#include "army/field/route_search.h"
#include "army/terrain/terrain.h"

namespace {
void WaitUntilNotRunning(const CThreadSlot& slot) {
    while (slot.Running())
        std::this_thread::yield();
}
} // namespace

void StopFieldWorkers() {
    if (routeSearch.flags.load(std::memory_order_acquire) & CRouteSearch::kResidentRuns) {
        routeSearch.flags.fetch_or(CRouteSearch::kStopRequested, std::memory_order_release);
        routeSearch.worker.SetFlags(CThreadSlot::kStopRequest);
        WaitUntilNotRunning(routeSearch.worker);
    }
    // The terrain band workers are told to stop; their handles stay for the next start to join.
    // Only started ones: a worker clears its own stop bit on the way out, so a bit set on an
    // idle slot would stay behind.
    for (CThreadSlot& w : terrain.workers)
        if (w.flags.load(std::memory_order_acquire) & CThreadSlot::kStarted)
            w.SetFlags(CThreadSlot::kStopRequest);
    for (CThreadSlot& w : terrain.workers)
        WaitUntilNotRunning(w);
    StopEffectThread();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void StopOnlineWorker() {
    if (battleObject.onlineWorker.Running()) {
        battleObject.onlineWorker.SetFlags(CThreadSlot::kStopRequest);
        WaitUntilNotRunning(battleObject.onlineWorker);
    }
}
