/*
 * Tests the route search that units ask for a next waypoint. Each test loads a small text map into
 * the shared global `routeSearch` and calls `FindStep`, `CostAt` or the request calls. The request
 * tests check that `Submit` holds one unit's request until that unit calls `Collect` or
 * `CancelRequest`. This is checked with a resident worker, with a one-shot worker, and with no
 * thread at all. The fixture calls `Init` before each test and `Stop` after, so no grids or worker
 * carry over between tests.
 */
#include "army/field/route_search.h"

#include <gtest/gtest.h>

#include "army/field/route_map.h"

namespace {

class RouteSearchTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(routeSearch.Init(), 0); }
    void TearDown() override { routeSearch.Stop(); }

    struct Step {
        int found, x, y;
    };
    // Returns `FindStep`'s found flag together with the waypoint it wrote. In the cases below, a
    // failed search and a reach-only search leave the start cell as the waypoint.
    static Step Find(int sx, int sy, int tx, int ty, int reachOnly = 0) {
        Step s{};
        s.found = routeSearch.FindStep(sx, sy, tx, ty, &s.x, &s.y, reachOnly);
        return s;
    }
};

TEST_F(RouteSearchTest, WaypointsOnSmallMaps) {
    struct Case {
        const char* what;
        std::vector<std::string> map;
        int sx, sy, tx, ty, reachOnly;
        Step expected;
    };
    const std::vector<std::string> open = {
        "............", "............", "............", "............", "............",
    };
    const std::vector<std::string> wall = {
        "......#.....", "......#.....", "......#.....", "......#.....", "............",
    };
    const std::vector<std::string> boxed = {
        ".....###....",
        ".....#.#....",
        ".....###....",
        "............",
    };
    // "reach only" reports the target as reachable but returns the start as its waypoint. The
    // failing cases expect the start coordinates back.
    const Case cases[] = {
        {"start is the target", open, 3, 3, 3, 3, 0, {1, 3, 3}},
        {"open field: near targets are their own waypoint", open, 0, 0, 11, 4, 0, {1, 11, 4}},
        {"around a wall", wall, 2, 0, 10, 0, 0, {1, 10, 0}},
        {"into a closed box", boxed, 0, 0, 6, 1, 0, {0, 0, 0}},
        {"out of a closed box", boxed, 6, 1, 0, 0, 0, {0, 6, 1}},
        {"reach only", wall, 2, 0, 10, 0, 1, {1, 2, 0}},
        {"target outside the grid", open, 0, 0, 130, 4, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        LoadRouteMap(routeSearch, c.map);
        const Step got = Find(c.sx, c.sy, c.tx, c.ty, c.reachOnly);
        EXPECT_EQ(got.found, c.expected.found) << c.what;
        EXPECT_EQ(got.x, c.expected.x) << c.what;
        EXPECT_EQ(got.y, c.expected.y) << c.what;
    }
}

TEST_F(RouteSearchTest, CostsCountStepsAroundWalls) {
    LoadRouteMap(routeSearch, {"......#.....", "......#.....", "......#.....", "............"});
    ASSERT_EQ(Find(2, 0, 10, 0).found, 1);
    // Down three, across eight, up three.
    EXPECT_EQ(routeSearch.CostAt(10, 0), 3 + 8 + 3);
    // (6, 3) is the gap under the wall: three steps down from (2, 0), then four across to x = 6,
    // so 3 + 4 = 7.
    EXPECT_EQ(routeSearch.CostAt(6, 3), 3 + 4);
    // A wall cell is never given a cost, so it keeps the unvisited marker.
    EXPECT_EQ(routeSearch.CostAt(6, 0), CRouteSearch::kUnvisited);
}

TEST_F(RouteSearchTest, ALongCorridorGivesTheCellTwentyEightStepsOut) {
    // A corridor of 100 cells that turns twice: the waypoint lies on the corridor 28 steps
    // from the start, whatever the straight-line distance.
    std::vector<std::string> map(130, std::string(130, '#'));
    for (int x = 1; x <= 20; ++x)
        map[5][x] = '.';
    for (int y = 5; y <= 45; ++y)
        map[y][20] = '.';
    for (int x = 20; x <= 60; ++x)
        map[45][x] = '.';
    LoadRouteMap(routeSearch, map);
    const Step got = Find(1, 5, 60, 45);
    ASSERT_EQ(got.found, 1);
    // The route is 19 steps along row 5, then 40 down column 20, then 40 along row 45, for 99 in
    // all.
    EXPECT_EQ(routeSearch.CostAt(60, 45), 19 + 40 + 40);
    EXPECT_EQ(got.x, 20); // 19 steps right, then 9 down
    EXPECT_EQ(got.y, 14);
    // The waypoint's own cost equals the 28-step lookahead: 19 steps along the row plus 9 steps
    // down the column.
    EXPECT_EQ(routeSearch.CostAt(got.x, got.y), 28);
}

TEST_F(RouteSearchTest, TheCostLimitBoundsTheSearch) {
    // Along the snake, (128, 11) lies 5 x 127 + 10 = 645 steps from (1, 1); its row runs left,
    // so (8, 11) is 765 steps out, the last cost the flood assigns, and (7, 11) one more.
    LoadRouteMap(routeSearch, SnakeMap(7));
    EXPECT_EQ(Find(1, 1, 8, 11).found, 1);
    EXPECT_EQ(routeSearch.CostAt(8, 11), 765);
    EXPECT_EQ(Find(1, 1, 7, 11).found, 0);
    EXPECT_EQ(Find(1, 1, 128, 13).found, 0);
}

TEST_F(RouteSearchTest, StopFreesTheGrids) {
    routeSearch.Stop();
    EXPECT_EQ(routeSearch.width, 0);
    EXPECT_EQ(routeSearch.costGrid.data, nullptr);
    int x = 0, y = 0;
    EXPECT_EQ(routeSearch.FindStep(0, 0, 5, 5, &x, &y, 0), 0);
}

// The parameter decides whether a resident worker is started before the first request.
class RouteWorkerTest : public RouteSearchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RouteWorkerTest, OneRequestAtATimeCollectedByItsUnit) {
    const bool resident = GetParam();
    LoadRouteMap(routeSearch, {"......#.....", "......#.....", "......#.....", "............"});
    if (resident) {
        ASSERT_EQ(routeSearch.StartResidentWorker(), 0);
    }
    // `Submit` returns 1 when it accepts a request. From then on the search belongs to unit 7
    // until that unit collects or cancels.
    ASSERT_EQ(routeSearch.Submit(7, 2, 0, 10, 0), 1);
    // Another unit's request is refused while unit 7's is held, even once the job is done.
    EXPECT_EQ(routeSearch.Submit(8, 0, 0, 1, 1), 0);
    routeSearch.WaitForJob();
    EXPECT_EQ(routeSearch.Submit(8, 0, 0, 1, 1), 0);
    int x = -1, y = -1;
    EXPECT_EQ(routeSearch.Collect(8, &x, &y), 0); // not its request
    EXPECT_EQ(routeSearch.Collect(7, &x, &y), 1);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 0);
    // A successful `Collect` clears the requesting unit, which lets the next `Submit` be accepted.
    EXPECT_EQ(routeSearch.requestingUnit, 0);
    // An unreachable target gives no waypoint.
    ASSERT_EQ(routeSearch.Submit(8, 2, 0, 6, 0), 1);
    // (6, 0) is a wall cell, so the search finds no waypoint and `Collect` returns 0.
    EXPECT_EQ(routeSearch.Collect(8, &x, &y), 0);
    // A cancelled request frees the search for the next unit.
    ASSERT_EQ(routeSearch.Submit(9, 2, 0, 10, 3), 1);
    routeSearch.CancelRequest(9);
    EXPECT_EQ(routeSearch.Submit(10, 2, 0, 10, 3), 1);
    EXPECT_EQ(routeSearch.Collect(10, &x, &y), 1);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 3);
}

// `Bool()` runs the request test twice: once with the one-shot worker and once with the resident
// worker.
INSTANTIATE_TEST_SUITE_P(ResidentAndOneShot, RouteWorkerTest, ::testing::Bool());

TEST_F(RouteSearchTest, WithoutAThreadTheJobIsServedAtOnce) {
    LoadRouteMap(routeSearch, {"............"});
    // The next thread start fails. `Submit` still accepts the request, and the job is already
    // served when `Collect` is called.
    CThreadSlot::FailNextStarts(1);
    ASSERT_EQ(routeSearch.Submit(3, 0, 0, 11, 0), 1);
    int x = -1, y = -1;
    EXPECT_EQ(routeSearch.Collect(3, &x, &y), 1);
    EXPECT_EQ(x, 11);
}

} // namespace
