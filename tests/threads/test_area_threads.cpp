// The map generation thread with its colour-table worker runs while the main thread keeps
// drawing from its own generators: the same seeds give the same area, and the main thread's
// generators carry on from the generation's states only when it hands them back.
#include <gtest/gtest.h>

#include <cstring>

#include "army/field/area_setup.h"
#include "army/field/field_objects.h"
#include "army/field/field_reset.h"
#include "army/field/field_state.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "army/terrain/terrain.h"
#include "army/unit_rules.h"
#include "engine/render/render_tables.h"
#include "fnv_hash.h"

namespace {

uint64_t Generate(uint32_t seed, bool drawMeanwhile) {
    std::memset(&gameState, 0, sizeof gameState);
    ClearSessionState();
    RestoreGameTables();
    ResetFormation();
    sideRoots[0] = 1;
    sideRoots[1] = 2;
    gameState.currentStage = 5;
    gameState.areaNumber = 1;
    stageEnemyList[0] = EnemyEntry{20, 5, 0};
    stageEnemyList[1] = EnemyEntry{12, 3, 4};
    stageEnemyList[2] = EnemyEntry{15, 4, 4};
    stageEnemyList[3] = EnemyEntry{11, 2, 3};
    stageEnemyList[4] = EnemyEntry{13, 2, 0};
    EXPECT_EQ(ResetFieldState(), 0);
    CThreadSlot slot;
    slot.job[0].store(seed);
    slot.job[1].store(seed + 1);
    slot.job[2].store(seed + 2);
    EXPECT_EQ(slot.Start(GenerateMapThread), 0);
    uint32_t sink = 0;
    while (drawMeanwhile && slot.Running())
        sink ^= RandNext(randState) ^ RandNext(randState2);
    slot.Stop();
    uint64_t h = Fnv(terrain.Heights(), sizeof(int16_t) * static_cast<size_t>(terrain.cellCount));
    h = Fnv(fieldObjects, sizeof fieldObjects, h);
    for (int i = kFirstEnemyUnit; i <= kLastEnemyUnit; ++i) {
        const CChr& c = gameState.chrTable[i];
        if (c.index) h = Fnv(&c.type, 1, Fnv(&c.x, 8, h));
    }
    (void)sink;
    return h;
}

TEST(AreaThreads, GenerationOwnsItsGeneratorsWhileTheMainThreadDraws) {
    BuildTrigTables();
    InstallFieldObjects();
    const uint64_t quiet = Generate(777, false);
    EXPECT_EQ(Generate(777, true), quiet);
}

} // namespace
