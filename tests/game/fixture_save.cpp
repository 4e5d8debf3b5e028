/*
 * Makes saved games through the game's own new-game, roster and save code, all of which work on
 * the global game state, and compares what scripted runs leave behind. A fixture is a new game
 * with named heroes, changed by a callback such as AtTheBaseOnTurnThree or FillEmptySquads, then
 * saved. RunOverSave plays a script over such a save, reloads the result into the global state and
 * copies it out.
 */
#include "fixture_save.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "army/army_totals.h"
#include "army/field/field_reset.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/new_game.h"
#include "army/save_game.h"
#include "army/unit_rules.h"
#include "engine/app/user_paths.h"
#include "screens/base/base_phase.h"

namespace gamerun {

bool SaveCampaignFixture(const std::string& folder, const std::function<void()>& adjust) {
    resetFieldStateHook = ResetFieldState;
    if (StartNewGame() != 0) return false;
    std::strcpy(gameState.chrTable[1].name, "Alice");
    std::strcpy(gameState.chrTable[2].name, "Bruno");
    // Runs after the names are set and before the save, so the test may change the names too and
    // every change is written.
    if (adjust) adjust();
    if (SetExeFolder(folder.c_str()) != 0) return false;
    return SaveGame(1) == 0;
}

void AtTheBaseOnTurnThree() {
    gameState.turnNumber = 3;
    gameState.flags |= kGameFlagListScreenSeen | kGameFlagFirstSquadFormed | kGameFlagWeaponsHint;
    gameState.sceneMode = 1;
    RecountArmy();
}

void FillEmptySquads(int squads, const std::function<int(int)>& levelOf) {
    const CPlaNode& platoon = gameState.plaNodeTable[GetPlayerSquadParent()];
    int filled = 0;
    for (int i = 0; i < kNodeMaxChildren && filled < squads; ++i) {
        const int squad = platoon.children[i];
        // Zero marks an unused child slot. Squads that already hold units are passed over and do
        // not count toward `filled`.
        if (squad == 0 || CountUnitsInNode(squad) != 0) continue;
        for (int k = 0; k < 2; ++k) {
            const int slot = CreateChr(false, 3 + k, 0, levelOf(filled), false, 22, 0);
            ASSERT_GT(slot, 0);
            ASSERT_GE(AttachUnitToNode(squad, &gameState.chrTable[slot]), 0);
        }
        ++filled;
    }
    ASSERT_EQ(filled, squads);
}

bool LoadSaveFile(const std::string& path) {
    const std::string s = ReadFileText(path);
    return !s.empty() && LoadGameImage(reinterpret_cast<const uint8_t*>(s.data()), s.size()) == 0;
}

void RunOverSave(const std::string& save, const std::string& script, GameState* out) {
    RunFolder folder;
    {
        std::ofstream file(folder.path() + "/save_mg3_1.dat", std::ios::binary);
        file.write(save.data(), std::streamsize(save.size()));
    }
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExitWithData(RunHeadless(folder, script)));
    ASSERT_TRUE(LoadSaveFile(folder.path() + "/save_mg3_1.dat"));
    // Copied out because the next load or run overwrites the global state.
    std::memcpy(out, &gameState, sizeof gameState);
}

void ExpectSameGameButPlayTime(GameState& first, GameState& second) {
    // Both callers' copies are changed in place before the byte comparison.
    first.playSeconds = second.playSeconds = 0;
    first.saveCheck = second.saveCheck = 0;
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
}

} // namespace gamerun
