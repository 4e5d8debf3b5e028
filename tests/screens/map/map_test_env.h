// Set-up of the map scenes' tests: the campaign screens' environment with a formation tree, a
// platoon of four squads and a way to fill them with soldiers.
#pragma once
#include <gtest/gtest.h>

#include "army/field/battle.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/unit_rules.h"
#include "engine/app/game_loop.h"
#include "screens/base/base_phase.h"
#include "screens/campaign/campaign_test_env.h"

namespace maptest {

class MapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        camptest::ResetCampaign();
        ResetArmy();
        gameState.turnNumber = 3;
    }

  public:
    // A fresh formation tree with the sides' roots, and the scene's pictures loaded as the game
    // loads them.
    static void ResetArmy() {
        ASSERT_GE(ResetFormation(), 0);
        sideRoots[0] = 1;
        sideRoots[1] = 2;
        gameLoopHooks.sceneMode = [] { return int32_t(gameState.sceneMode); };
        if (!battleObject.armyList.entries) {
            ASSERT_EQ(battleObject.armyList.Alloc(CBattle::kArmyListCapacity), 0);
        }
        battleObject.armyList.owner[0] = -1;
    }

  protected:
    // The player's platoon (the level-5 node the squads hang under).
    CPlaNode& Platoon() { return gameState.plaNodeTable[GetPlayerSquadParent()]; }
    int Squad(int i) { return Platoon().children[i]; }

    // A soldier of job type 3 put into squad i; returns its slot.
    int AddSoldier(int squadIndex, uint32_t id = 0) {
        const int slot = CreateChr(false, 3, 0, 1, false, 0, id);
        EXPECT_GT(slot, 0);
        if (slot > 0) {
            EXPECT_GE(AttachUnitToNode(Squad(squadIndex), &gameState.chrTable[slot]), 0);
        }
        return slot;
    }
};

// A campaign past its first stage: stage 1 cleared, the first squad formed.
inline void SetUpSecondVisit() {
    camptest::ResetCampaign();
    MapTest::ResetArmy();
    gameState.turnNumber = 3;
    gameState.flags |= kGameFlagFirstSquadFormed;
    gameState.stageProgress[1].flags = kStageOpen | kStageRevealed | kStageCleared;
    // Stage 2 was revealed on an earlier visit, so no new-stage message interrupts.
    gameState.stageProgress[2].flags = kStageOpen | kStageRevealed;
}

} // namespace maptest
