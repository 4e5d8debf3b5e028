// The army list screens on the real program, from a saved game the test makes with the game's own
// code: volunteers hired from the list tab (one renamed), a reserve soldier taken into the first
// squad through its editor's empty row, the squad reordered with Ctrl+Down and by a drag, a free
// weapon given, another enhanced to its next level with a chosen gain, one locked with Ctrl and
// one discarded; the automatic save read back through the game's own loader.
#include <gtest/gtest.h>

#include <cstdio>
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

using namespace gamerun;

namespace {

// Slots of the fixture's units.
struct Fixture {
    int volunteers[3] = {};
    int reserve[2] = {};
    int items[4] = {}; // fed to the second, enhanced, given and locked, discarded
    int squad[2] = {}; // Dora, Emil
    int enhancedAtk = 0;
};

// A new game with both heroes named at turn 3 in the base phase: the three starting volunteers,
// two soldiers in squad 1, two in no squad, the hints already seen.
Fixture SaveListsFixture(const std::string& folder) {
    Fixture f;
    EXPECT_TRUE(SaveCampaignFixture(folder, [&] {
        RefreshVolunteers();
        int v = 0;
        for (int i = kFirstPlayerUnit; i <= kLastPlayerUnit && v < 3; ++i)
            if (gameState.chrTable[i].flags & kChrVolunteer) f.volunteers[v++] = i;
        EXPECT_EQ(v, 3);
        const CPlaNode* parent = NodeAt(GetPlayerSquadParent());
        EXPECT_NE(parent, nullptr);
        const char* names[4] = {"Dora", "Emil", "Fynn", "Gale"};
        for (int i = 0; i < 4; ++i) {
            const int slot = CreateChr(false, 3, 0, 5, false, 0, 0);
            EXPECT_GT(slot, 0);
            CChr& c = gameState.chrTable[slot];
            std::strcpy(c.name, names[i]);
            if (i < 2) {
                AttachUnitToNode(parent->children[0], &c);
                f.squad[i] = slot;
            } else {
                f.reserve[i - 2] = slot;
            }
        }
        // Free blades: one fed to the next, which is a step short of its next level, one to give and
        // lock, one to discard.
        int found = 0;
        for (int k = 1; k <= 187 && found < 4; ++k) {
            const ItemKindRow& row = GetItemKind(k);
            if (row.itemClass != kClassBlade || row.randomWeight <= 0 || row.maxAbilityLevel < 2 ||
                row.weight > 8)
                continue;
            f.items[found] = CreateItem(k);
            EXPECT_GT(f.items[found], 0);
            std::snprintf(gameState.itemTable[f.items[found]].name, 24, "Blade%c", 'A' + found);
            ++found;
        }
        EXPECT_EQ(found, 4);
        gameState.itemTable[f.items[1]].exp = 9990;
        f.enhancedAtk = gameState.itemTable[f.items[1]].atk;
        AtTheBaseOnTurnThree();
    }));
    return f;
}

} // namespace

TEST(ArmyListsScript, HiresRenamesAndSquadOrderReachTheAutomaticSave) {
    std::string fixtureSave;
    Fixture f;
    {
        RunFolder folder;
        f = SaveListsFixture(folder.path());
        fixtureSave = ReadFileText(folder.path() + "/save_mg3_1.dat");
    }
    ASSERT_FALSE(fixtureSave.empty());
    const std::string script = ScriptFile("army_lists.txt");
    ASSERT_FALSE(script.empty());
    static GameState first, second;
    RunOverSave(fixtureSave, script, &first);
    if (testing::Test::HasFatalFailure()) return;

    const CChr& hana = first.chrTable[f.volunteers[0]];
    const CChr& valkyrie = first.chrTable[f.volunteers[1]];
    EXPECT_STREQ(hana.name, "Hana") << "the first recruit renamed";
    EXPECT_EQ(hana.flags & kChrVolunteer, 0u);
    EXPECT_EQ(valkyrie.flags & kChrVolunteer, 0u);
    EXPECT_NE(first.chrTable[f.volunteers[2]].flags & kChrVolunteer, 0u) << "the third still waits";
    // The first squad: Dora and Emil, the two recruits and Gale from the reserve, after Ctrl+Down
    // (Dora and Emil) and the drag (Valkyrie onto Dora's place).
    std::memcpy(&gameState, &first, sizeof gameState);
    sideRoots[0] = 1;
    sideRoots[1] = 2;
    const CPlaNode* parent = NodeAt(GetPlayerSquadParent());
    ASSERT_NE(parent, nullptr);
    const CPlaNode& squad = first.plaNodeTable[parent->children[0]];
    auto nameAt = [&](int i) { return std::string(first.chrTable[squad.children[i]].name); };
    EXPECT_EQ(nameAt(0), "Emil");
    EXPECT_EQ(nameAt(1), first.chrTable[f.volunteers[1]].name);
    EXPECT_EQ(nameAt(2), "Hana");
    EXPECT_EQ(nameAt(3), "Dora");
    EXPECT_EQ(nameAt(4), "Gale");
    EXPECT_EQ(first.chrTable[f.reserve[0]].node, 0) << "Fynn stays in the reserve";
    EXPECT_EQ(first.chrTable[f.reserve[1]].node, squad.index);

    // BladeC given to Emil and locked; BladeB one level up with Atk +1, BladeA used up; BladeD
    // discarded.
    const CItem& given = first.itemTable[f.items[2]];
    EXPECT_EQ(given.owner, f.squad[1]);
    EXPECT_EQ(first.chrTable[f.squad[1]].weapon, f.items[2]);
    EXPECT_NE(given.flags & kItemLocked, 0) << "locked";
    const CItem& enhanced = first.itemTable[f.items[1]];
    EXPECT_EQ(enhanced.upgrade, 1);
    EXPECT_EQ(enhanced.atk, f.enhancedAtk + 1);
    EXPECT_EQ(first.itemTable[f.items[0]].flags & kItemInUse, 0) << "the material is gone";
    EXPECT_EQ(first.itemTable[f.items[3]].flags & kItemInUse, 0) << "discarded";

    // The same input on the same save leaves the same game but for the play time.
    RunOverSave(fixtureSave, script, &second);
    if (testing::Test::HasFatalFailure()) return;
    ExpectSameGameButPlayTime(first, second);
}
