// The item actions on the real program, from a saved game the test makes with the game's own code:
// on the weapons panel one weapon is locked with Ctrl, another given to a soldier, the locked one
// enhanced past a level with a third as the material (a gain picked), and a fourth discarded. The
// automatic save is read back through the game's own loader.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "army/field/field_reset.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/new_game.h"
#include "army/save_game.h"
#include "army/unit_rules.h"
#include "engine/app/user_paths.h"
#include "fixture_save.h"
#include "game_run.h"
#include "screens/army/item_actions.h"
#include "screens/campaign/treasure_missions.h"

using namespace gamerun;

namespace {

// The four free lances the script works on, strongest first (the weapons panel's first rows).
struct Fixture {
    int locked = 0, given = 0, material = 0, discarded = 0;
};

int Lance(int atk, int exp) {
    const int slot = CreateItem(1);
    EXPECT_GT(slot, 0);
    CItem& it = gameState.itemTable[slot];
    it.atk = static_cast<int16_t>(atk);
    it.exp = static_cast<uint16_t>(exp);
    return slot;
}

Fixture SaveFixture(const std::string& folder) {
    Fixture f;
    EXPECT_TRUE(SaveCampaignFixture(folder, [&] {
        f.locked = Lance(400, 9500);
        f.material = Lance(300, 0);
        f.given = Lance(200, 0);
        f.discarded = Lance(150, 0);
        AtTheBaseOnTurnThree();
    }));
    return f;
}

} // namespace

TEST(ItemActionsScript, LockGiveEnhanceAndDiscardReachTheAutomaticSave) {
    std::string fixtureSave;
    Fixture f;
    static GameState before, first, second;
    {
        RunFolder folder;
        f = SaveFixture(folder.path());
        std::memcpy(&before, &gameState, sizeof gameState);
        fixtureSave = ReadFileText(folder.path() + "/save_mg3_1.dat");
    }
    ASSERT_FALSE(fixtureSave.empty());
    const std::string script = ScriptFile("item_actions.txt");
    ASSERT_FALSE(script.empty());
    RunOverSave(fixtureSave, script, &first);
    if (testing::Test::HasFatalFailure()) return;

    const CItem& locked = first.itemTable[f.locked];
    EXPECT_TRUE(locked.flags & kItemLocked);
    EXPECT_EQ(locked.upgrade, 1) << "enhanced past a level";
    const CItem& was = before.itemTable[f.locked];
    const int raised = (locked.atk - was.atk) + (locked.hit - was.hit) + (locked.def - was.def) +
                       (locked.eva - was.eva) + (locked.fourth - was.fourth) +
                       (locked.abilityLevel - was.abilityLevel);
    EXPECT_GT(raised, 0) << "a gain was picked";
    // The material is destroyed (its slot may since hold the treasure mission's reward).
    const CItem& material = first.itemTable[f.material];
    EXPECT_FALSE((material.flags & kItemInUse) && material.serial == before.itemTable[f.material].serial);
    EXPECT_EQ(first.itemTable[f.discarded].flags & kItemInUse, 0) << "the discarded slot is free";
    const CItem& given = first.itemTable[f.given];
    ASSERT_NE(given.owner, 0);
    EXPECT_EQ(first.chrTable[given.owner].weapon, f.given);
    EXPECT_STREQ(first.chrTable[given.owner].name, "Alice") << "the only soldier of its class";
    const int oldWeapon = before.chrTable[given.owner].weapon;
    EXPECT_EQ(first.itemTable[oldWeapon].owner, 0) << "the soldier's old weapon is free";

    std::memcpy(&gameState, &first, sizeof gameState);
    EXPECT_TRUE(MissionDone(2)) << "equipping a weapon completes its treasure mission";

    // The same input on the same save leaves the same game but for the play time.
    RunOverSave(fixtureSave, script, &second);
    if (testing::Test::HasFatalFailure()) return;
    ExpectSameGameButPlayTime(first, second);
}
