/*
 * Tests the field movement routines on small maps that LoadMap builds from rows of text, where '#'
 * is a wall and cells are 16 pixels wide. ChrMove takes one step along a unit's facing, and the
 * tests check how it steps to the side, swaps places with an ally or starts an attack.
 * ChrStepToward runs a flood search, and its return value tells whether the target itself or only
 * the nearest reachable cell was taken; ChrFollowPath then walks that route. The other tests cover
 * the ring search for nearby units, line tracing against walls, and the RequestRouteSearch/Collect
 * exchange with the shared routeSearch.
 */
#include "army/field/unit_movement.h"

#include <gtest/gtest.h>

#include "army/field/unit_ai.h"
#include "field_fixture.h"
#include "route_map.h"

namespace {

// Facing angles in radians: 0 faces +x and pi faces -x.
constexpr float kRight = 0.0f;
constexpr float kLeft = kPi;

class MovementTest : public FieldTest {};

TEST_F(MovementTest, OpenFieldStepMovesAlongTheFacingAndTakesTheNewCell) {
    CChr& u = Place(3, 10, 10, false, kRight);
    // Cell 10 covers x 160 to 175, so x 174 is one pixel short of its last column.
    u.x = 10 * 16 + 14; // near the right edge of its cell
    // One step at speed 1 reaches x 175, still inside cell 10, so the unit does not change cell
    // yet.
    EXPECT_EQ(ChrMove(u), 1);
    EXPECT_FLOAT_EQ(u.speed, 1.0f);
    EXPECT_FLOAT_EQ(u.x, 10 * 16 + 15);
    // Three more steps move x from 175 to 178, inside cell 11 (176 to 191).
    for (int i = 0; i < 3; ++i)
        ChrMove(u);
    EXPECT_EQ(CellX(u), 11);
    EXPECT_EQ(FieldCellAt(11, 10).unit, 3);
    // Leaving a cell clears both its occupant and its count bits.
    EXPECT_EQ(FieldCellAt(10, 10).unit, 0);
    EXPECT_EQ(FieldCellAt(10, 10).flags & kCellCountMask, 0);
}

TEST_F(MovementTest, BoxedInUnitStaysWithSpeedHalf) {
    LoadMap({
        "#####",
        "#####",
        "##.##",
        "#####",
        "#####",
    });
    CChr& u = Place(3, 2, 2, false, kRight);
    // The speed starts high so that the drop to 0.5 shows the blocked step resetting it.
    u.speed = 3.9f;
    const float x = u.x, y = u.y;
    EXPECT_EQ(ChrMove(u), 0);
    EXPECT_FLOAT_EQ(u.speed, 0.5f);
    EXPECT_EQ(u.x, x);
    EXPECT_EQ(u.y, y);
    EXPECT_EQ(FieldCellAt(2, 2).unit, 3);
    // No cell can be reached from the enclosed start, so the step search returns 0.
    EXPECT_EQ(ChrStepToward(u, 2, 2, 10, 2, kAnySide), 0);
}

TEST_F(MovementTest, AWallAheadGivesOneSideStep) {
    LoadMap({
        "##########",
        "#........#",
        "#....#...#",
        "#........#",
        "##########",
    });
    CChr& u = Place(3, 4, 2, false, kRight);
    // The unit is on the last pixel of cell 4, and the wall at (5,2) is directly ahead.
    u.x = 4 * 16 + 15;
    // The blocked step still counts as a move because the unit turns aside.
    EXPECT_EQ(ChrMove(u), 1);
    EXPECT_TRUE(fieldSideStepped);
    EXPECT_NE(u.angle, kRight);
}

TEST_F(MovementTest, StepSearchAroundAWallAndTowardTheNearestReachableCell) {
    LoadMap({
        "############",
        "#....#.....#",
        "#....#.....#",
        "#....#.....#",
        "#..........#",
        "############",
        "#.........##",
        "############",
    });
    CChr& u = Place(3, 2, 2);
    // The target lies across the wall column x 5, so the route has to go down to row 4 and back
    // up. That makes it longer than the 6 cells of the straight line.
    EXPECT_EQ(ChrStepToward(u, 2, 2, 8, 2, u.flags & 1), 1); // around the wall's open end
    EXPECT_GT(u.routeLeft, 6);
    CChr& v = Place(4, 2, 3);
    // Row 6 is a separate corridor, so the target cannot be reached. A return of 2 means the step
    // heads for the nearest reachable cell instead.
    EXPECT_EQ(ChrStepToward(v, 2, 3, 5, 6, kAnySide), 2); // behind the wall row
}

// The target is walled in; two reachable cells lie equally near it, one two steps away, the
// other six steps away by a way that leaves the start upward (or downward). The step goes to the
// nearer by route, whichever way the search looks first.
TEST_F(MovementTest, OfCellsEquallyNearAWalledTargetTheStepTakesTheShorterRoute) {
    struct Case {
        const char* what;
        std::vector<std::string> map;
        // sy is the start row and ty the target row, and in each case the target sits in a pocket
        // sealed on every side.
        int sy, ty;
    };
    const Case cases[] = {
        {"the long way leaves upward",
         {
             "#######",
             "#.....#",
             "#.#####",
             "#...#.#",
             "#######",
         },
         3,
         3},
        {"the long way leaves downward",
         {
             "#######",
             "#...#.#",
             "#.#####",
             "#.....#",
             "#######",
         },
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadMap(c.map);
        // The unit starts facing left, away from both candidate cells, so its facing cannot break
        // the tie.
        CChr& u = Place(3, 1, c.sy, false, kLeft);
        // From (1,3), cell (3,3) is 2 steps along the row, while (5,1) takes 6: up 2 and right 4.
        EXPECT_EQ(ChrStepToward(u, 1, c.sy, 5, c.ty, kAnySide), 2);
        EXPECT_EQ(u.routeLeft, 2);
        EXPECT_FLOAT_EQ(u.angle, kRight);
        // The guard caps the walk at 400 calls in case routeLeft never reaches zero.
        int guard = 0;
        while (u.routeLeft > 0 && guard++ < 400)
            ChrFollowPath(u);
        EXPECT_EQ(CellX(u), 3);
        EXPECT_EQ(CellY(u), c.sy);
    }
}

TEST_F(MovementTest, TheStepSearchResetsEveryCellItCanReach) {
    // A corridor 30 cells long; a stale distance left at its far end, 30 steps out, from an
    // earlier search must not stop the flood and cut the route short of the target.
    std::vector<std::string> rows(3, std::string(60, '#'));
    for (int x = 1; x <= 40; ++x)
        rows[1][x] = '.';
    LoadMap(rows);
    CChr& u = Place(3, 5, 1);
    // A distance of 0 left on the target cell stands in for a stale value from an earlier search.
    FieldCellAt(35, 1).routeDistance = 0;
    EXPECT_EQ(ChrStepToward(u, 5, 1, 35, 1, kAnySide), 1);
    // The route runs from x 5 to x 35, which is 30 steps.
    EXPECT_EQ(u.routeLeft, 30);
}

TEST_F(MovementTest, RouteFollowsTheRegisterCellByCell) {
    LoadMap({
        "#######",
        "#.....#",
        "#####.#",
        "#.....#",
        "#######",
    });
    CChr& u = Place(3, 1, 1);
    ASSERT_EQ(ChrStepToward(u, 1, 1, 1, 3, kAnySide), 1);
    // The route is 4 cells right along row 1, 2 down column 5 and 4 left along row 3, which makes
    // 10.
    EXPECT_EQ(u.routeLeft, 10);
    int guard = 0;
    while (u.routeLeft > 0 && guard++ < 400)
        ChrFollowPath(u);
    EXPECT_EQ(CellX(u), 1);
    EXPECT_EQ(CellY(u), 3);
}

TEST_F(MovementTest, HeadOnAlliesSwapWhenOneIsAHero) {
    LoadMap({
        "#######",
        "#.....#",
        "#######",
    });
    CChr& hero = Place(2, 2, 1, false, kRight);
    CChr& mate = Place(3, 3, 1, false, kLeft);
    gameState.fieldControl = 0; // hero 1 steered, so hero 2 is not the controlled one
    hero.x = 2 * 16 + 15;
    // At speed 0.5 the hero is still on the last pixel of cell 2 when it meets its mate.
    hero.speed = 0.5f;
    EXPECT_EQ(ChrMove(hero), 1);
    EXPECT_EQ(CellX(hero), 3);
    EXPECT_EQ(CellX(mate), 2);
    // The swap leaves the hero at speed 3.5, up from the 0.5 it started with.
    EXPECT_FLOAT_EQ(hero.speed, 3.5f);
    // The mate that was pushed back is held for at least 2 ticks.
    EXPECT_GE(mate.actionDelay, 2);

    // Two soldiers not on a route do not swap.
    CChr& a = Place(4, 4, 1, false, kRight);
    CChr& b = Place(5, 5, 1, false, kLeft);
    a.x = 4 * 16 + 15;
    const float bx = b.x;
    // a is on the last pixel of cell 4 and walks into b, but neither unit moves.
    ChrMove(a);
    EXPECT_EQ(b.x, bx);
    EXPECT_EQ(FieldCellAt(5, 1).unit, 5);
    EXPECT_EQ(CellX(a), 4);
}

TEST_F(MovementTest, RunningIntoAnEnemyStartsAnAttack) {
    CChr& a = Place(3, 10, 10, false, kRight);
    // Passing true places this unit on the enemy side.
    Place(110, 11, 10, true);
    a.x = 10 * 16 + 15;
    // The step counts as a move, but the unit keeps its cell and starts an attack instead.
    EXPECT_EQ(ChrMove(a), 1);
    EXPECT_EQ(a.attackTarget, 110);
    EXPECT_TRUE(a.flags & kChrAttacking);
    EXPECT_EQ(FieldCellAt(10, 10).unit, 3);
}

TEST_F(MovementTest, NearestUnitByRingsStaysOnTheGrid) {
    CChr& u = Place(3, 1, 1);
    Place(110, 4, 2, true);
    Place(111, 3, 3, true); // the same ring, nearer
    // From (1,1), unit 111 is 32 pixels off on each axis (2048 squared), while 110 is 48 and 16
    // off (2560 squared).
    EXPECT_EQ(FindNearestUnit(u, 200, 1, false), 111);
    // With 1 in place of 200 as the second argument, no unit is found.
    EXPECT_EQ(FindNearestUnit(u, 1, 1, false), 0);
    CChr& corner = Place(4, 128, 128);
    // From (128,128), a search with 500 has to go all the way back across the grid without reading
    // past its edges.
    EXPECT_EQ(FindNearestUnit(corner, 500, 1, false), 111);
    int d2 = 0;
    EXPECT_EQ(GetUnitInCell(u, 3, 3, 1, &d2), 111);
    // The squared distance is 32 pixels on each axis: 32*32 + 32*32 = 2048.
    EXPECT_EQ(d2, 2 * 32 * 32);
    // With 0 as the fourth argument nothing is returned, and the distance is set to the largest
    // int.
    EXPECT_EQ(GetUnitInCell(u, 3, 3, 0, &d2), 0);
    EXPECT_EQ(d2, 0x7FFFFFFF);
}

TEST_F(MovementTest, LinesStopAtWallsAndStayOnTheGrid) {
    LoadMap({
        "##########",
        "#....#...#",
        "##########",
    });
    int x = -1, y = -1;
    // The trace stops at x 4, the last open cell before the wall at x 5.
    TraceFreeLine(1, 1, 8, 1, &x, &y);
    EXPECT_EQ(x, 4);
    // A line of zero length leaves the result at its start.
    TraceFreeLine(1, 1, 1, 1, &x, &y);
    EXPECT_EQ(x, 1);
    // Along a line toward a point far to the right, the first open cell after the wall is x 6.
    EXPECT_EQ(FindOpenCellOnLine(4, 1, 9000, 1, &x, &y), 1);
    EXPECT_EQ(x, 6);
    // Toward a point far up and to the left, no open cell is found, so the result is 0.
    EXPECT_EQ(FindOpenCellOnLine(1, 1, -9000, -9000, &x, &y), 0);
}

TEST_F(MovementTest, ALongCorridorRouteRequestGivesTheWaypointTwentyEightStepsOut) {
    // A 100-cell corridor: row 1 from x 1 to 100.
    std::vector<std::string> rows(3, std::string(130, '#'));
    for (int x = 1; x <= 100; ++x)
        rows[1][x] = '.';
    LoadMap(rows);
    // The search has to be initialised and its passability filled before any request is made.
    ASSERT_EQ(routeSearch.Init(), 0);
    routeSearch.FillPassability();
    CChr& u = Place(3, 1, 1);
    CChr& v = Place(4, 2, 1);
    u.speed = 2.0f;
    // A return of 0 means the route is not ready yet. The unit stops and waits at least one tick.
    EXPECT_EQ(RequestRouteSearch(u, 1, 1, 100, 1), 0);
    EXPECT_EQ(u.speed, 0.0f);
    EXPECT_GE(u.actionDelay, 1);
    // A second request while the first is held is refused.
    RequestRouteSearch(v, 2, 1, 100, 1);
    EXPECT_EQ(routeSearch.requestingUnit, 3);
    int x = 0, y = 0;
    ASSERT_EQ(routeSearch.Collect(3, &x, &y), 1);
    // Collecting returns a waypoint 28 cells from the start along the corridor, not the far end at
    // x 100.
    EXPECT_EQ(x, 1 + 28);
    EXPECT_EQ(y, 1);
    // A successful collect releases the search for the next request.
    EXPECT_EQ(routeSearch.requestingUnit, 0);
}

} // namespace
