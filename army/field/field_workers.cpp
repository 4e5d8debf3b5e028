#include "army/field/field_workers.h"

#include <chrono>
#include <thread>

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
    // Every worker is stopped and joined, so none outlives the battle and the next battle's
    // starts find their slots empty.
    if (routeSearch.flags.load(std::memory_order_acquire) & CRouteSearch::kResidentRuns) {
        routeSearch.flags.fetch_or(CRouteSearch::kStopRequested, std::memory_order_release);
        routeSearch.worker.SetFlags(CThreadSlot::kStopRequest);
        WaitUntilNotRunning(routeSearch.worker);
    }
    // A one-shot search that has ended is joined as well.
    routeSearch.worker.Stop();
    terrain.StopWorkers();
    StopEffectThread();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
