// Grisk world on the real program, end to end, against the test server: a saved game made by the
// game's own code (turn 10 on the area map, stage 1 cleared, Grisk open, two seasoned heroes) is
// loaded; Grisk is chosen on the stage grid, fought a while and left through the pause menu. The
// run's score becomes the high score, goes to the server's score ranking and is in the game the
// next turn's base phase saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/unit_rules.h"
#include "fixture_save.h"
#include "game_run.h"
#include "online/test_server.h"

using namespace gamerun;

namespace {

constexpr uint32_t kFixtureTurn = 10;

// Turn 10 on the area map: stage 1 cleared, Grisk open on the grid, no high score yet; the heroes
// 40 levels up, so they stand their ground in Grisk's first area.
void SaveGriskFixture(const std::string& folder) {
    ASSERT_TRUE(SaveCampaignFixture(folder, [] {
        AtTheBaseOnTurnThree();
        gameState.turnNumber = kFixtureTurn;
        gameState.sceneMode = 2;
        gameState.stageProgress[1].flags = kStageOpen | kStageRevealed | kStageCleared;
        gameState.stageProgress[kScoreAttackStage].flags = kStageOpen | kStageRevealed;
        for (int hero = 1; hero <= 2; ++hero) {
            CChr& c = gameState.chrTable[hero];
            ChrLevelUp(c, 40);
            c.hp = c.maxHp;
            c.sp = c.maxSp;
        }
        ASSERT_EQ(gameState.highScore, 0u);
    }));
}

} // namespace

TEST(ScoreAttackScript, GriskIsFoughtLeftAndItsScoreIsRankedAndSaved) {
    TestServer server;
    RunFolder folder;
    ASSERT_NO_FATAL_FAILURE(SaveGriskFixture(folder.path()));
    const std::string script = ScriptFile("score_attack.txt");
    ASSERT_FALSE(script.empty());
    const RunResult run = RunHeadlessWithServer(folder, script, server.Address());
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExitWithData(run));

    // The game the base phase of the next turn saved: Grisk entered, not cleared, left unbeaten.
    ASSERT_TRUE(LoadSaveFile(folder.path() + "/save_mg3_1.dat"));
    EXPECT_EQ(gameState.sceneMode, 1);
    EXPECT_EQ(gameState.turnNumber, kFixtureTurn + 1);
    EXPECT_EQ(gameState.currentStage, kScoreAttackStage);
    EXPECT_EQ(gameState.stageProgress[kScoreAttackStage].flags & kStageCleared, 0);
    EXPECT_EQ(gameState.defeatCount, 0u) << "the heroes left on their feet";
    // Leaving keeps the whole score (only a dead run halves it), and any score beats no high score.
    EXPECT_GT(gameState.score, 0u) << "the heroes struck down monsters";
    EXPECT_EQ(gameState.highScore, gameState.score);

    // The new high score went to the server's score ranking under the first hero's name.
    const auto scores = server.Scores();
    ASSERT_EQ(scores.size(), 1u) << run.err;
    EXPECT_EQ(scores[0].score, int32_t(gameState.highScore));
    EXPECT_EQ(scores[0].name, "Alice");
}
