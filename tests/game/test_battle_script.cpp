// Scripted runs of the real program from a saved game made by the game's own code: a campaign at
// turn 3 with stage 1 cleared and the first squad formed, saved on the area map. One run returns
// to the base; the other chooses a stage through the leading-squad list, fights on the battle
// field, leaves it through the field's prompt, passes the battle result and comes back to the
// base. The saves the program writes are read back through the game's loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "army/formation.h"
#include "army/game_state.h"
#include "army/new_game.h"
#include "field_route.h"
#include "fixture_save.h"
#include "game_run.h"
#include "screens/base/base_phase.h"
#include "script_lines.h"

using namespace gamerun;

namespace {

// Turn 3 on the area map, stage 1 cleared, stage 2 revealed on an earlier visit (no new-stage
// message), the first squad formed (the chosen-squads entry is open).
void SaveSecondVisit(const std::string& folder) {
    ASSERT_TRUE(SaveCampaignFixture(folder, [] {
        gameState.turnNumber = 3;
        gameState.flags |= kGameFlagFirstSquadFormed;
        gameState.stageProgress[1].flags = kStageOpen | kStageRevealed | kStageCleared;
        gameState.stageProgress[2].flags = kStageOpen | kStageRevealed;
        gameState.sceneMode = 2;
        RecountArmy();
    }));
}

using scriptlines::Keys;
using scriptlines::Repeat;

struct SecondVisit {
    RunResult run;
    bool loaded = false;
};

SecondVisit RunSecondVisit(const RunFolder& folder, const std::string& keys, int closeAt) {
    SecondVisit v;
    v.run = RunHeadless(folder, kFirstStart + keys + "@" + std::to_string(closeAt) + " close\n");
    v.loaded = LoadSaveFile(folder.path() + "/save_mg3_1.dat");
    return v;
}

} // namespace

TEST(BattleScript, TheAreaMapReturnsToTheBase) {
    RunFolder folder;
    SaveSecondVisit(folder.path());
    // The keys before pump 560 pass the map's name card and fall in its crossfade. Then each
    // Down moves the keyboard cursor one entry and runs the entry reached: the arena's notice,
    // then the return to the base, which asks at once; Enter confirms.
    const SecondVisit v =
        RunSecondVisit(folder, Keys({"down", "down", "enter", "down", "down", "down", "enter"}, 400, 40), 900);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit(v.run));
    ASSERT_TRUE(v.loaded);
    EXPECT_EQ(gameState.sceneMode, 1) << "the base phase";
    EXPECT_EQ(gameState.turnNumber, 4u) << "the return to the base ends the turn";
    EXPECT_EQ(gameState.chrTable[1].level, 1) << "no battle was fought";
    EXPECT_NE(gameState.stageProgress[1].flags & kStageCleared, 0);
}

TEST(BattleScript, AStageChosenWithItsSquadsIsFoughtAndTheArmyComesBack) {
    RunFolder folder;
    SaveSecondVisit(folder.path());
    // The stage choice's second entry opens the leading-squad list; Right and Enter pick a
    // squad, Left offers BACK / NEXT and NEXT starts the stage. On the field the same keys end
    // in the leave prompt, answered; the result pages are passed with Enter, with presses to
    // spare. The map's keys are timed so that the area drawn for the chosen stage gives the hero
    // a fight before the way back.
    const std::string keys =
        Keys({"enter"}, 400, 40) +
        Keys(Repeat({"right", "enter", "down", "enter", "left", "down", "enter", "enter"}, 4), 780, 40) +
        Keys(Repeat({"enter"}, 12), 2100, 100);
    const int level = [] { return gameState.chrTable[1].level; }();
    const SecondVisit v = RunSecondVisit(folder, keys, 3400);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit(v.run));
    ASSERT_TRUE(v.loaded);
    EXPECT_EQ(gameState.sceneMode, 1) << "back in the base phase";
    EXPECT_EQ(gameState.turnNumber, 4u);
    EXPECT_GT(gameState.chrTable[1].level, level) << "the battle result gave the first hero its experience";
    // The battle result consumed the fought flag of every squad it showed.
    for (const CPlaNode& node : gameState.plaNodeTable)
        EXPECT_EQ(node.order & kNodeOrderFought, 0u) << node.index;
}

namespace {

// Turn 1 saved on the area map before its first visit: the visit leads straight into the first
// area of stage 1.
void SaveFirstVisit(const std::string& folder) {
    ASSERT_TRUE(SaveCampaignFixture(folder, [] {
        gameState.sceneMode = 2;
        RecountArmy();
    }));
}

} // namespace

TEST(BattleScript, TheFirstBattleIsWonOnTheFieldAndTheArmyComesBackForTurnTwo) {
    RunFolder folder;
    SaveFirstVisit(folder.path());
    // The first visit's page, then the area set-up (about a thousand pumps with no frame) and the
    // first turn's hint pages, passed with Enter.
    std::string keys = Keys({"enter"}, 450, 50) + Keys(Repeat({"enter"}, 4), 1500, 50);
    int end = 0;
    keys += RouteScript(StageOneRoute(2626), 1700, &end);
    // The area's end banner, the prompt to leave, the stage's message, the result pages and the
    // base phase's entry page; then nothing more, so no base menu is touched.
    keys += Keys(Repeat({"enter"}, 12), end + 48, 100);
    const int level1 = gameState.chrTable[1].level, level2 = gameState.chrTable[2].level;
    const SecondVisit v = RunSecondVisit(folder, keys, end + 1300);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExitWithData(v.run));
    ASSERT_TRUE(v.loaded);
    EXPECT_EQ(gameState.sceneMode, 1) << "back in the base phase";
    EXPECT_NE(gameState.stageProgress[1].flags & kStageCleared, 0) << "stage 1 cleared";
    EXPECT_EQ(gameState.turnNumber, 2u) << "the win ends the first turn";
    EXPECT_GT(gameState.chrTable[1].level, level1) << "the first hero's experience";
    EXPECT_GT(gameState.chrTable[2].level, level2) << "the second hero's experience";
    EXPECT_EQ(CountVolunteers(), 3) << "turn 2 brings the three volunteers";
}
