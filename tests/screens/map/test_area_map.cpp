#include <algorithm>
#include <string>
#include <vector>

#include "army/game_tables.h"
#include "army/session_state.h"
#include "army/stage_grid.h"
#include "engine/app/random.h"
#include "engine/ui/list_view.h"
#include "map_test_env.h"
#include "screens/base/base_phase.h"
#include "screens/map/area_map.h"
#include "screens/map/stage_grid_view.h"

namespace {

using maptest::MapTest;

// Key presses spaced `step` pumps apart from pump `first` on.
std::string KeySequence(const std::vector<std::string>& keys, int first, int step) {
    std::string s;
    int at = first;
    for (const std::string& k : keys) {
        if (k == "rclick") {
            s += "@" + std::to_string(at) + " button right down\n@" + std::to_string(at + 3) +
                 " button right up\n";
        } else {
            s += "@" + std::to_string(at) + " key " + k + " down\n@" + std::to_string(at + 3) + " key " + k +
                 " up\n";
        }
        at += step;
    }
    return s;
}

std::vector<std::string> Repeat(const std::vector<std::string>& pattern, int times) {
    std::vector<std::string> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}

using AreaMap = MapTest;

TEST_F(AreaMap, StageCellAtClampsToTheGrid) {
    struct Case {
        int x, y, scroll, column, row;
    } cases[] = {
        {266 + 26, 103 - 4, 0, 0, 0}, // the first cell's corner
        {0, 0, 0, 0, 0},              // left of and above the list: held at 0
        {266 + 26 + 96 * 2 + 5, 103 + 94 + 10, 0, 2, 1},
        {959, 539, 0, 5, 4},         // right of the last column: column 5
        {400, 110, 94 * 3, 1, 3},    // the scroll moves the rows
        {400, 110, 94 * 200, 1, 89}, // far below: row 89
    };
    for (const Case& c : cases) {
        listView.scroll = c.scroll;
        int column = -1, row = -1;
        StageCellAt(c.x, c.y, &column, &row);
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
    listView.scroll = 0;
}

TEST_F(AreaMap, GridRowsFollowTheLastRevealedRow) {
    gameState.stageProgress[1].flags = kStageRevealed | kStageOpen;
    EXPECT_EQ(CountStageRows(), 0);
    EXPECT_EQ(listView.contentHeight, 104);
    gameState.stageProgress[63].flags = kStageRevealed;
    EXPECT_EQ(CountStageRows(), 13);
    EXPECT_EQ(listView.contentHeight, 13 * 94 + 104);
    EXPECT_EQ(listView.rowHeight, 94);
    EXPECT_EQ(listView.wheelStep, 23);
    ASSERT_NE(StageCellOf(2, 13), nullptr);
    EXPECT_EQ(StageCellOf(2, 13)->stage, 63);
    EXPECT_EQ(StageCellOf(6, 0), nullptr);
    EXPECT_EQ(StageCellOf(0, 16), nullptr); // the end marker's row is not a cell
}

TEST_F(AreaMap, AStageNeverClearedAlwaysGetsItsFixedSeed) {
    const int stage = 2;
    gameState.stageProgress[stage].flags = kStageOpen | kStageRevealed;
    versusState.flags = 1;
    SeedRand(randState, 5);
    EXPECT_EQ(ConfirmChosenStage(stage), 0);
    EXPECT_EQ(areaMapResult, 1);
    EXPECT_EQ(versusState.flags & 1u, 0u);
    EXPECT_EQ(gameState.areaSeed, stageTable[stage].fixedAreaSeed);

    gameState.stageProgress[stage].flags |= kStageCleared;
    SeedRand(randState, 5);
    RandState copy = randState;
    ConfirmChosenStage(stage);
    EXPECT_EQ(gameState.areaSeed, RandNext(copy) & 0x7FFFFFFF);
    const uint32_t first = gameState.areaSeed;
    ConfirmChosenStage(stage);
    EXPECT_NE(gameState.areaSeed, first); // a fresh draw each time
}

TEST_F(AreaMap, PickedSquadsToggleAndKeepTheirOrder) {
    uint16_t picks[3] = {};
    EXPECT_EQ(TogglePickedSquad(picks, 3, 7), 1);
    EXPECT_EQ(TogglePickedSquad(picks, 3, 9), 1);
    EXPECT_EQ(TogglePickedSquad(picks, 3, 7), 0); // picked twice: taken out
    EXPECT_EQ(picks[0], 9);
    EXPECT_EQ(picks[1], 0);
    EXPECT_EQ(TogglePickedSquad(picks, 3, 11), 1);
    EXPECT_EQ(TogglePickedSquad(picks, 3, 7), 1);
    EXPECT_EQ((std::vector<uint16_t>{picks[0], picks[1], picks[2]}), (std::vector<uint16_t>{9, 11, 7}));
    EXPECT_EQ(TogglePickedSquad(picks, 3, 12), -1); // full
    EXPECT_EQ(TogglePickedSquad(picks, 3, 11), 0);
    EXPECT_EQ((std::vector<uint16_t>{picks[0], picks[1], picks[2]}), (std::vector<uint16_t>{9, 7, 0}));
}

TEST_F(AreaMap, TheFirstVisitGoesStraightToStageOne) {
    auto setup = [this] {
        camptest::ResetCampaign();
        MapTest::ResetArmy();
        gameState.turnNumber = 2;
        gameState.arenaPlace[0] = 0;
        gameState.arenaPlace[1] = 4;
        gameState.itemTable[700].flags = kItemInUse | kItemFoundQuietly;
        gameState.itemTable[701].flags = kItemInUse | kItemFoundQuietly;
    };
    uitest::CheckModalContract(RunAreaMap,
                               {{"first visit", camptest::EnterPulses(10), 0,
                                 [] {
                                     EXPECT_EQ(areaMapResult, 1);
                                     EXPECT_EQ(gameState.sceneMode, kSceneAreaMap);
                                     EXPECT_EQ(gameState.currentStage, 1);
                                     EXPECT_EQ(gameState.areaSeed, stageTable[1].fixedAreaSeed);
                                     EXPECT_EQ(camptest::Shown(), std::vector<std::string>{"p41"});
                                     EXPECT_EQ(gameState.arenaPlace[0], kArenaLadderRows);
                                     EXPECT_EQ(gameState.arenaPlace[1], 4);
                                     EXPECT_EQ(gameState.itemTable[700].flags & kItemFoundQuietly, 0);
                                     EXPECT_NE(gameState.itemTable[701].flags & kItemFoundQuietly, 0);
                                     const CPlaNode& platoon = gameState.plaNodeTable[GetPlayerSquadParent()];
                                     EXPECT_EQ(gameState.heroSquads[0], platoon.children[0]);
                                     EXPECT_EQ(gameState.heroSquads[1], platoon.children[1]);
                                 }},
                                {"window closes on the page", "@5 close\n", -1}},
                               setup);
}

// A campaign past its first stage: stage 1 cleared, the first squad formed.
void SetUpSecondVisit() {
    camptest::ResetCampaign();
    MapTest::ResetArmy();
    gameState.turnNumber = 3;
    gameState.flags |= kGameFlagFirstSquadFormed;
    gameState.stageProgress[1].flags = kStageOpen | kStageRevealed | kStageCleared;
    // Stage 2 was revealed on an earlier visit, so no new-stage message interrupts.
    gameState.stageProgress[2].flags = kStageOpen | kStageRevealed;
}

TEST_F(AreaMap, AStageIsChosenOrTheArmyReturnsToTheBase) {
    camptest::TempExeFolder folder("area_map_runs");
    const std::string confirmStage = KeySequence(Repeat({"enter"}, 30), 20, 40);
    // Down moves the keyboard cursor 4 -> 5 (the arena notice) -> 8 (return to the base).
    const std::string toBase = KeySequence(Repeat({"down", "down", "enter"}, 12), 20, 40);
    // Entry 2 of the stage choice opens the leading-platoon list; Left offers BACK / NEXT.
    const std::string viaSquads =
        KeySequence({"enter"}, 20, 40) +
        KeySequence(Repeat({"right", "enter", "down", "enter", "left", "down", "enter", "enter"}, 4), 400,
                    40);
    uitest::CheckModalContract(
        RunAreaMap,
        {{"stage chosen", confirmStage, 0,
          [] {
              EXPECT_EQ(areaMapResult, 1);
              EXPECT_EQ(gameState.currentStage, 1);
              // Stage 1 was cleared: a fresh seed, not the fixed one.
              EXPECT_NE(gameState.areaSeed, stageTable[1].fixedAreaSeed);
          }},
         {"back to the base", toBase, 0, [] { EXPECT_EQ(areaMapResult, 6); }},
         {"stage chosen with its squads", viaSquads, 0,
          [] {
              EXPECT_EQ(areaMapResult, 1);
              // Confirmed from the leading-platoon list, not from the grid.
              EXPECT_EQ(areaMapState.mode, kAreaMapPlatoons);
          }},
         {"window closes in the loop", KeySequence({"enter"}, 20, 40) + "@400 close\n", -1}},
        SetUpSecondVisit);
}

} // namespace
