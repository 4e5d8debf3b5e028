// The map generation thread with its colour-table worker runs while the main thread keeps
// drawing from its own generators: the same seeds give the same area (heights, walls, objects,
// enemies and spread points), another map seed another one, and the field grid comes out walled
// round with the route search's passability taken from its open edges.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "army/field/area_setup.h"
#include "army/field/field_objects.h"
#include "army/field/field_reset.h"
#include "army/field/field_state.h"
#include "army/field/route_search.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "army/unit_rules.h"
#include "engine/render/render_tables.h"
#include "fnv_hash.h"

namespace {

// Digest of one generated area. Heights, cell flags and the object table go in as FNV hashes,
// while the enemies and the spread points are kept whole and compared exactly.
struct GeneratedArea {
    uint64_t heights = 0;
    uint64_t walls = 0;
    uint64_t objects = 0;
    std::vector<std::array<int, 6>> enemies; // type, level, node, slot, x, y
    int32_t points[kSpreadPoints][2] = {};
};

// Every global the generation reads is zeroed and set to the same stage 5, area 1 values, so two
// calls with equal seeds start alike. GenerateMapThread then runs on a CThreadSlot whose job words
// hold mapSeed, enemySeed and 5.
GeneratedArea Generate(uint32_t mapSeed, uint32_t enemySeed, bool drawMeanwhile) {
    std::memset(&gameState, 0, sizeof gameState);
    ClearSessionState();
    RestoreGameTables();
    std::memset(&fieldState, 0, sizeof fieldState);
    std::memset(&versusState, 0, sizeof versusState);
    ResetFormation();
    sideRoots[0] = 1;
    sideRoots[1] = 2;
    gameState.currentStage = 5;
    gameState.areaNumber = 1;
    // Stage row 5 gets a fixed area code, area count and terrain kind, and the stage gets five
    // fixed enemy entries.
    StageRow& row = stageTable[5];
    row.areaCode = 10;
    row.areaCount = 4;
    row.kind = 0;
    row.terrainKind = 2;
    row.floorType = 0;
    stageEnemyList[0] = EnemyEntry{20, 5, 0};
    stageEnemyList[1] = EnemyEntry{12, 3, 4};
    stageEnemyList[2] = EnemyEntry{15, 4, 5};
    stageEnemyList[3] = EnemyEntry{11, 2, 3};
    stageEnemyList[4] = EnemyEntry{13, 2, 0};
    EXPECT_EQ(ResetFieldState(), 0);
    CThreadSlot slot;
    slot.job[0].store(mapSeed);
    slot.job[1].store(enemySeed);
    slot.job[2].store(5);
    EXPECT_EQ(slot.Start(GenerateMapThread), 0);
    uint32_t sink = 0;
    // With drawMeanwhile, the main thread keeps advancing randState and randState2 until the
    // thread stops running. The area must still equal the quiet run. Folding the draws into sink
    // keeps them from being unused.
    while (drawMeanwhile && slot.Running())
        sink ^= RandNext(randState) ^ RandNext(randState2);
    // The slot is stopped before any result global is read.
    slot.RequestStop();
    slot.Stop();
    (void)sink;

    GeneratedArea a;
    a.heights = Fnv(terrain.Heights(), sizeof(int16_t) * static_cast<size_t>(terrain.cellCount));
    std::vector<uint16_t> walls;
    // Only the wall and open-edge bits are kept, so other cell flags do not enter the hash. Each
    // kept value is two bytes, hence size * 2.
    for (const FieldCell& c : fieldGrid)
        walls.push_back(c.flags & (kCellWall | kCellOpenEdges));
    a.walls = Fnv(walls.data(), walls.size() * 2);
    a.objects = Fnv(fieldObjects, sizeof fieldObjects);
    // Enemy units with a nonzero index are recorded in slot order, with their flags masked down to
    // the node slot.
    for (int i = kFirstEnemyUnit; i <= kLastEnemyUnit; ++i) {
        const CChr& c = gameState.chrTable[i];
        if (c.index)
            a.enemies.push_back({c.type, c.level, c.node, static_cast<int>(c.flags & kChrNodeSlotMask),
                                 static_cast<int>(c.x), static_cast<int>(c.y)});
    }
    for (int i = 0; i < kSpreadPoints; ++i) {
        a.points[i][0] = terrain.grid.points[i].x;
        a.points[i][1] = terrain.grid.points[i].y;
    }
    return a;
}

TEST(AreaThreads, GenerationOwnsItsGeneratorsWhileTheMainThreadDraws) {
    // Trig tables and field objects are installed once, before all three runs.
    BuildTrigTables();
    InstallFieldObjects();
    const GeneratedArea quiet = Generate(4242, 77, false);
    const GeneratedArea busy = Generate(4242, 77, true);
    EXPECT_EQ(quiet.heights, busy.heights);
    EXPECT_EQ(quiet.walls, busy.walls);
    EXPECT_EQ(quiet.objects, busy.objects);
    EXPECT_EQ(quiet.enemies, busy.enemies);
    EXPECT_EQ(std::memcmp(quiet.points, busy.points, sizeof quiet.points), 0);
    EXPECT_FALSE(quiet.enemies.empty());
    // A map seed one higher must change the heights.
    const GeneratedArea other = Generate(4243, 77, false);
    EXPECT_NE(quiet.heights, other.heights);
    // The border is all wall; passability follows the open edges.
    for (int i = 0; i < kFieldCells; ++i) {
        EXPECT_TRUE(FieldCellAt(i, 0).flags & kCellWall);
        EXPECT_TRUE(FieldCellAt(0, i).flags & kCellWall);
        EXPECT_TRUE(FieldCellAt(kFieldCells - 1, i).flags & kCellWall);
    }
    // Each cell's passability byte must equal its open-edge bits shifted down by five.
    for (int i = 0; i < kFieldCells * kFieldCells; ++i)
        ASSERT_EQ(routeSearch.passability.data[i], (fieldGrid[i].flags & kCellOpenEdges) >> 5);
    // The route search is stopped and the tables restored, so later tests start from the defaults.
    routeSearch.Stop();
    RestoreGameTables();
}

} // namespace
