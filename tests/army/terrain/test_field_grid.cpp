// The field grid: occupancy and steps, the free-cell searches, wall edges, the fog of war, the
// side look-ups and the camera.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "army/field/field_state.h"
#include "army/formation.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "engine/render/render_tables.h"

namespace {

// Each test starts from a cleared grid and cleared game, versus and field states, with a one-cell
// wall around the border so that no search or step can leave the field; TearDown clears the shared
// states again so that no test sees another's heroes or flags.
class FieldGrid : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildTrigTables();
        std::memset(fieldGrid, 0, sizeof fieldGrid);
        std::memset(&gameState, 0, sizeof gameState);
        std::memset(&versusState, 0, sizeof versusState);
        std::memset(&fieldState, 0, sizeof fieldState);
        // For each i from 0 to kFieldCells - 1 this walls the top row, the bottom row, the left
        // column and the right column, so every border cell is a wall.
        for (int i = 0; i < kFieldCells; ++i) {
            Wall(i, 0);
            Wall(i, kFieldCells - 1);
            Wall(0, i);
            Wall(kFieldCells - 1, i);
        }
    }
    void TearDown() override {
        std::memset(&gameState, 0, sizeof gameState);
        std::memset(&versusState, 0, sizeof versusState);
        std::memset(&fieldState, 0, sizeof fieldState);
    }
    static void Wall(int x, int y) { FieldCellAt(x, y).flags |= kCellWall; }
    static void AllWalls() {
        for (FieldCell& c : fieldGrid)
            c.flags |= kCellWall;
    }
    // Cells are 16 pixels wide, so the unit stands at its cell's centre: cell 10 gives pixel 10 *
    // 16 + 8 = 168. It is alive and deployed but not yet entered in the grid; tests call
    // PlaceUnitInCell themselves.
    static CChr& Unit(int index, int cellX, int cellY) {
        CChr& c = gameState.chrTable[index];
        c.index = static_cast<uint16_t>(index);
        c.x = static_cast<float>(cellX * 16 + 8);
        c.y = static_cast<float>(cellY * 16 + 8);
        c.hp = 10;
        c.flags |= kChrDeployed;
        return c;
    }
};

TEST_F(FieldGrid, OccupancyCountsAndLeaving) {
    CChr& a = Unit(3, 10, 10);
    CChr& b = Unit(4, 10, 10);
    FieldCell& cell = FieldCellAt(10, 10);
    PlaceUnitInCell(&cell, &a);
    PlaceUnitInCell(&cell, &b); // the cell already holds a unit
    EXPECT_EQ(cell.unit, 3);
    EXPECT_EQ(cell.flags & kCellCountMask, 1);
    ChrLeaveCell(b); // not b's cell
    EXPECT_EQ(cell.unit, 3);
    ChrLeaveCell(a);
    // Once the only occupant has left, the cell reads unit 0 and a count of 0, which is what an
    // empty cell holds.
    EXPECT_EQ(cell.unit, 0);
    EXPECT_EQ(cell.flags & kCellCountMask, 0);
}

// ChrCheckMoveTarget answers 0 for a step it allows, -1 for a wall, a squeeze or a point off the
// grid, and otherwise the index of the unit already standing in the target cell.
TEST_F(FieldGrid, MoveTargetRefusesWallsSqueezesAndOthers) {
    CChr& u = Unit(3, 5, 5);
    CChr& other = Unit(7, 6, 4);
    PlaceUnitInCell(&FieldCellAt(6, 4), &other);
    // Pixel 6 * 16 + 3 = 99 lies in cell 99 / 16 = 6, so from (5, 5) this is a diagonal step whose
    // two side cells are (5, 6) and (6, 5).
    const float px = 6 * 16 + 3, py = 6 * 16 + 3; // into cell (6, 6), diagonally
    EXPECT_EQ(ChrCheckMoveTarget(u, px, py), 0);
    Wall(5, 6);
    EXPECT_EQ(ChrCheckMoveTarget(u, px, py), 0); // one wall beside the step is passable
    Wall(6, 5);
    EXPECT_EQ(ChrCheckMoveTarget(u, px, py), -1); // squeezed between two walls
    EXPECT_EQ(ChrCheckMoveTarget(u, 5 * 16 + 2, 4 * 16 + 2), 0);
    // Cell (6, 4) holds the unit with index 7, so the answer is that unit's index, not -1.
    EXPECT_EQ(ChrCheckMoveTarget(u, 6 * 16 + 2, 4 * 16 + 2), 7);
    EXPECT_EQ(ChrCheckMoveTarget(u, 5 * 16 + 2, 6 * 16 + 2), -1); // the wall itself
    EXPECT_EQ(ChrCheckMoveTarget(u, -3.0f, 40.0f), -1);           // off the grid
    PlaceUnitInCell(&FieldCellAt(5, 5), &u);
    // A unit aiming inside the cell it already occupies is not blocked by itself.
    EXPECT_EQ(ChrCheckMoveTarget(u, 5 * 16 + 9, 5 * 16 + 9), 0); // its own cell
}

// One search and its expected answer; each case walls at most one cell before searching.
struct NearestCase {
    int x, y;           // search from
    int blockX, blockY; // made a wall first (-1 none)
    int wantX, wantY;
};

TEST_F(FieldGrid, NearestFreeCellSearchesRingsAroundTheMovedSquare) {
    const NearestCase cases[] = {
        {0, 0, -1, -1, 5, 5},           // the square moves to 1..10: rings around (6, 6)
        {0, 0, 5, 5, 5, 7},             // then the cell below, before the next column
        {128, 128, 128, 128, 123, 123}, // square 119..128: rings around (124, 124)
        {60, 60, -1, -1, 60, 60},       // a free cell answers itself
        {129, 40, -1, -1, 123, 39},     // square 119..128 by 35..44: centre (124, 40)
    };
    // SetUp runs again for each case, so a wall placed for one case is gone before the next.
    for (const NearestCase& c : cases) {
        SetUp();
        if (c.blockX >= 0) Wall(c.blockX, c.blockY);
        int x = -1, y = -1;
        ASSERT_EQ(FindNearestFreeCell(c.x, c.y, &x, &y), 0) << c.x << "," << c.y;
        EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
    }
    AllWalls();
    // With every other cell a wall and the square's centre left free, the search still fails,
    // because only the rings around the centre are tried.
    FieldCellAt(124, 124).flags = 0; // the centre itself is never tested
    int x, y;
    EXPECT_EQ(FindNearestFreeCell(128, 128, &x, &y), -1);
    // 120 is 124 - 4, four cells left of the centre at (124, 124), so a free cell on ring 4 is
    // found.
    FieldCellAt(120, 128).flags = 0; // ring 4
    EXPECT_EQ(FindNearestFreeCell(128, 128, &x, &y), 0);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 128);
}

// Each try draws two words, x = 6 + word % 118 and then y, so both lie in 6..123; a copy of the
// state advanced by two words predicts the first try.
TEST_F(FieldGrid, RandomPickTakesTwoWordsPerTry) {
    RandState rng;
    SeedRand(rng, 99);
    RandState copy = rng;
    const int wantX = 6 + static_cast<int>(RandNext(copy) % 118);
    const int wantY = 6 + static_cast<int>(RandNext(copy) % 118);
    int x, y;
    ASSERT_EQ(PickRandomFreeCell(rng, &x, &y), 0);
    EXPECT_EQ(x, wantX);
    EXPECT_EQ(y, wantY);
    // The real state ended where the copy did after two words, so the first try was taken and
    // nothing more was drawn.
    EXPECT_EQ(std::memcmp(&rng, &copy, sizeof rng), 0);
}

TEST_F(FieldGrid, RandomPickFallsBackToTheRowScan) {
    AllWalls();
    FieldCellAt(50, 7).flags = 0;
    FieldCellAt(7, 50).flags = 0;
    RandState rng;
    SeedRand(rng, 12345);
    RandState after = rng;
    for (int i = 0; i < 2 * 1690; ++i)
        RandNext(after);
    int x, y;
    ASSERT_EQ(PickRandomFreeCell(rng, &x, &y), 0);
    // Every random try missed (the state moved by all 3380 words), so the scan answered.
    EXPECT_EQ(std::memcmp(&rng, &after, sizeof rng), 0);
    // The scan found (50, 7) and not (7, 50), so it reaches row 7 before row 50.
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 7);
    FieldCellAt(50, 7).flags = kCellWall;
    // The one cell still without a wall now holds an object, so neither the tries nor the scan
    // find a free cell.
    FieldCellAt(7, 50).object = 3;
    EXPECT_EQ(PickRandomFreeCell(rng, &x, &y), -1);
}

// Terrain is shared and not cleared by SetUp, so the test sets the scale and start point itself
// and puts them back at the end.
TEST_F(FieldGrid, SpawnCellsAvoidTheStartAndCrampedCells) {
    terrain.scale = 48;
    terrain.grid.points[0] = {10, 10}; // cells 30, 30: excluded 18..41
    AllWalls();
    for (int y = 20; y <= 50; ++y)
        for (int x = 20; x <= 50; ++x)
            FieldCellAt(x, y).flags = 0;
    RandState rng;
    SeedRand(rng, 4);
    for (int i = 0; i < 20; ++i) {
        int x, y;
        ASSERT_EQ(PickRandomSpawnCell(rng, &x, &y), 0);
        EXPECT_FALSE(x >= 18 && x < 42 && y >= 18 && y < 42) << x << "," << y;
        // The open block spans 20..50; a pick strictly inside it has all eight neighbours open.
        EXPECT_TRUE(x > 20 && x < 50 && y > 20 && y < 50) << x << "," << y; // all neighbours open
    }
    terrain.grid.points[0] = {};
    terrain.scale = 32;
}

// Grid coordinates become field cells as value x scale / 16, cut toward zero on either side.
TEST_F(FieldGrid, GridCoordinatesScaleToCellsTowardZero) {
    // Each value is multiplied by the scale and divided by 16: 7 * 3 = 21 gives 1, and -7 * 3 =
    // -21 gives -1, not -2, since the cut is toward zero.
    const struct {
        int16_t scale;
        int value, cells;
    } cases[] = {{32, 5, 10}, {32, -5, -10}, {48, 10, 30}, {3, 7, 1}, {3, -7, -1}};
    for (const auto& c : cases) {
        terrain.scale = c.scale;
        EXPECT_EQ(terrain.ScaleBy16(c.value), c.cells) << "scale " << c.scale << ", value " << c.value;
    }
    // Scale 32 is put back because terrain outlives the test.
    terrain.scale = 32;
}

TEST_F(FieldGrid, ObjectCellsKeepAwayFromLiveObjects) {
    // The hook calls every point left of pixel 1000 crowded when asked with radius 110, so the
    // picked cell's centre, x * 16 + 8, must lie at 1000 or beyond.
    liveObjectNearHook = [](int x, int y, int radius) { return x < 1000 && radius == 110 && y >= 0; };
    RandState rng;
    SeedRand(rng, 8);
    int x, y;
    ASSERT_EQ(PickRandomObjectCell(rng, &x, &y), 0);
    EXPECT_GE(x * 16 + 8, 1000);
    // The hook is global and must be cleared before other tests run.
    liveObjectNearHook = nullptr;
}

TEST_F(FieldGrid, WallEdgesAndClosedPockets) {
    // A free cell with walls on all eight sides becomes a wall.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) Wall(20 + dx, 20 + dy);
    // With a wall at (31, 30), cell (30, 30) keeps open edges on the left, up and down but not on
    // the right.
    Wall(31, 30);
    ComputeAllWallEdges();
    EXPECT_TRUE(FieldCellAt(20, 20).flags & kCellWall);
    const uint16_t edges = FieldCellAt(30, 30).flags & kCellOpenEdges;
    EXPECT_EQ(edges, kCellOpenLeft | kCellOpenUp | kCellOpenDown);
    // Cell (1, 1) touches the border wall on its left and top, so only its right and down edges
    // are open.
    EXPECT_EQ(FieldCellAt(1, 1).flags & kCellOpenEdges, kCellOpenRight | kCellOpenDown);
    // (31, 30) is a neighbour of (30, 29) and is a wall, so the neighbours are not all open.
    EXPECT_EQ(AreNeighbourCellsOpen(30, 29), 0);
    EXPECT_EQ(AreNeighbourCellsOpen(60, 60), 1);
    // An object in a neighbouring cell closes it just as a wall does.
    FieldCellAt(61, 61).object = 2;
    EXPECT_EQ(AreNeighbourCellsOpen(60, 60), 0);
}

// The fog bits of every cell in grid order, taken so that two reveals can be compared whole.
std::vector<uint16_t> FogBits() {
    std::vector<uint16_t> v;
    for (const FieldCell& c : fieldGrid)
        v.push_back(c.flags & kCellFogMask);
    return v;
}

TEST_F(FieldGrid, FogRevealedTwiceChangesNothing) {
    FillFog(0);
    RevealFogEllipse(60, 60, 15, 13, 13);
    const std::vector<uint16_t> once = FogBits();
    RevealFogEllipse(60, 60, 15, 13, 13);
    EXPECT_TRUE(FogBits() == once);
    EXPECT_EQ(FieldCellAt(60, 60).flags & kCellFogMask, kCellFogMask);
    EXPECT_EQ(FieldCellAt(60, 49).flags & kCellFogMask, kCellFogMask);
    // With the ellipse centred on row 60, rows 49..60 are fully seen and row 48 is only partly
    // seen; row 40 lies outside and stays fogged.
    EXPECT_EQ(FieldCellAt(60, 48).flags & kCellFogMask, kCellPartlySeen); // the inner rows' edge
    EXPECT_EQ(FieldCellAt(60, 40).flags & kCellFogMask, 0);
    // A later ellipse that covers the edge among its inner rows sees it fully.
    RevealFogEllipse(60, 52, 15, 13, 13);
    EXPECT_EQ(FieldCellAt(60, 48).flags & kCellFogMask, kCellFogMask);
    FillFog(3);
    for (const FieldCell& c : fieldGrid)
        ASSERT_EQ(c.flags & kCellFogMask, kCellFogMask);
}

TEST_F(FieldGrid, FogSpanEndingAtTheRightEdgeStaysInItsRow) {
    FillFog(0);
    RevealFogEllipse(125, 60, 15, 13, 13);
    // The ellipse round column 125 reaches past column 129, but its spans stop at the grid's last
    // column and do not spill into columns 0 and 1 of the next row.
    EXPECT_EQ(FieldCellAt(129, 60).flags & kCellPartlySeen, kCellPartlySeen);
    for (int y = 40; y <= 80; ++y) {
        EXPECT_EQ(FieldCellAt(0, y).flags & kCellFogMask, 0) << y;
        EXPECT_EQ(FieldCellAt(1, y).flags & kCellFogMask, 0) << y;
    }
    // The last row's span must not run past the grid (AddressSanitizer checks).
    SpanState state;
    FogReveal reveal{100, 140};
    state.user = &reveal;
    state.clipLeft = 0;
    state.clipRight = 129;
    state.clipTop = 0;
    state.clipBottom = 129;
    // This span ends on column 129 of row 129, the grid's last cell, where running one cell
    // further would leave the grid.
    RevealFogSpan(state, 120, 129, 500);
    EXPECT_EQ(FieldCellAt(129, 129).flags & kCellPartlySeen, kCellPartlySeen);
}

// With zeroed versus state the heroes are units 1 and 2; with only one of them deployed, a cell
// ten columns away stays fogged, and with both deployed the revealed area reaches it.
TEST_F(FieldGrid, FogAroundTheHeroGrowsWhenBothHeroesAreOnTheField) {
    FillFog(0);
    CChr& h1 = Unit(1, 60, 60);
    CChr& h2 = Unit(2, 90, 90);
    h2.flags &= ~kChrDeployed;
    RevealFogAroundHero();
    EXPECT_NE(FieldCellAt(60, 60).flags & kCellFullySeen, 0);
    EXPECT_EQ(FieldCellAt(70, 60).flags & kCellFogMask, 0);
    h2.flags |= kChrDeployed;
    RevealFogAroundHero();
    EXPECT_NE(FieldCellAt(70, 60).flags & kCellFullySeen, 0);

    FillFog(0);
    // A hero under darkness reveals nothing, not even its own cell.
    h1.status = kStatusDarkness;
    RevealFogAroundHero();
    EXPECT_EQ(FieldCellAt(60, 60).flags & kCellFogMask, 0);

    EXPECT_FALSE(IsVersusOrMapRevealed());
    fieldState.flags |= kFieldMapRevealed;
    EXPECT_TRUE(IsVersusOrMapRevealed());
}

// The results fit a 572 by 392 view centred on the hero and held inside the map: 1000 - 286 = 714,
// 500 - 196 = 304, and 2000 - 196 = 1804 is cut to 2080 - 392 = 1688.
TEST_F(FieldGrid, CameraCentresOnTheHeroWithinTheMap) {
    ASSERT_EQ(terrain.Create(2080, 2080), 0);
    CChr& h = Unit(1, 0, 0);
    h.x = 100;
    h.y = 2000;
    EXPECT_EQ(CentreCameraOnHero(0), &h);
    EXPECT_EQ(fieldCamera.x, 0);
    EXPECT_EQ(fieldCamera.y, 1688);
    h.x = 1000;
    h.y = 500;
    CentreCameraOnHero(0);
    EXPECT_EQ(fieldCamera.x, 714);
    EXPECT_EQ(fieldCamera.y, 304);
    terrain.Release();
    terrain.width = 400; // a map narrower than the window keeps the camera between size - view and 0
    CentreCameraOnHero(0);
    EXPECT_EQ(fieldCamera.x, 0);
    // The width and camera are global, so they are put back for later tests.
    terrain.width = 0;
    fieldCamera = {0, 0};
}

// Without a versus battle, sides 0 and 1 map to units 1 and 2 and fieldControl picks side 1's
// hero; in a battle the sides come from platoon members that are alive and deployed.
TEST_F(FieldGrid, SidesInVersusBattles) {
    EXPECT_EQ(GetSideHero(0), &gameState.chrTable[1]);
    EXPECT_EQ(GetSideHero(1), &gameState.chrTable[2]);
    gameState.fieldControl = 1;
    EXPECT_EQ(GetControlledHeroIndex(), 2);

    CPlaNode& a = gameState.plaNodeTable[5];
    CPlaNode& b = gameState.plaNodeTable[6];
    a.index = 5;
    a.info = kSquadLevel;
    a.children[0] = 20;
    a.children[1] = 21;
    b.index = 6;
    b.info = kSquadLevel;
    b.children[0] = 30;
    // Unit 20 is dead, 21 is alive, and 30 is not deployed, so platoon a's only active member is
    // 21 and platoon b has none.
    Unit(20, 10, 10).hp = 0;
    Unit(21, 11, 10).node = 5;
    Unit(30, 12, 10).flags &= ~kChrDeployed;
    versusState.flags = kVersusBattle;
    versusState.platoonsPerSide = 1;
    versusState.firstPlatoon[0] = &a;
    versusState.firstPlatoon[1] = &b;

    // The search skips dead member 20 and returns 21; a null platoon gives null.
    EXPECT_EQ(FindActiveMember(&a), &gameState.chrTable[21]);
    EXPECT_EQ(FindActiveMember(nullptr), nullptr);
    EXPECT_EQ(GetSideHero(0), &gameState.chrTable[21]);
    EXPECT_EQ(GetSideHero(1), &gameState.chrTable[21]); // side 1 has nobody: the other side's
    EXPECT_EQ(GetVersusSideSquad(0), &a);
    EXPECT_EQ(GetVersusSideSquad(1), &b);
    EXPECT_EQ(GetControlledHeroIndex(), 21);
    gameState.chrTable[21].hp = 0; // nobody active: the first member of the other side's platoon
    EXPECT_EQ(GetSideHero(1), &gameState.chrTable[20]);

    CPlaNode& c = gameState.plaNodeTable[7];
    c.index = 7;
    c.info = kSquadLevel;
    c.children[0] = 40;
    Unit(40, 13, 10);
    versusState.secondPlatoon[1] = &c;
    // The second platoon is only looked at when platoonsPerSide is 2.
    EXPECT_EQ(FindVersusSideMember(1), nullptr); // one platoon per side
    versusState.platoonsPerSide = 2;
    EXPECT_EQ(FindVersusSideMember(1), &gameState.chrTable[40]);
}

} // namespace
