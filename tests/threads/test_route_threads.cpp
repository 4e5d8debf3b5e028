// The route worker hands its jobs over while the main thread keeps asking and collecting.
#include <gtest/gtest.h>

#include "army/field/route_map.h"
#include "army/field/route_search.h"

namespace {

void RunRequests(bool resident) {
    ASSERT_EQ(routeSearch.Init(), 0);
    LoadRouteMap(routeSearch, SnakeMap(3));
    if (resident) {
        ASSERT_EQ(routeSearch.StartResidentWorker(), 0);
    }
    int served = 0;
    for (int i = 0; i < 200; ++i) {
        const int unit = 3 + i % 5;
        if (routeSearch.Submit(unit, 1, 1, 1 + i % 128, 5) == 0) continue;
        int x = -1, y = -1;
        // Half the time the request is collected at once (waiting for the job), half the time
        // another unit first tries its luck and is refused.
        if (i % 2) {
            EXPECT_EQ(routeSearch.Submit(unit + 10, 1, 1, 2, 1), 0);
        }
        ASSERT_EQ(routeSearch.Collect(unit, &x, &y), 1);
        EXPECT_GE(x, 1);
        ++served;
    }
    EXPECT_EQ(served, 200);
    routeSearch.Stop();
    EXPECT_FALSE(routeSearch.worker.Running());
}

TEST(RouteThreads, ResidentWorkerServesEveryRequest) {
    RunRequests(true);
}

TEST(RouteThreads, OneShotWorkersServeEveryRequest) {
    RunRequests(false);
}

} // namespace
