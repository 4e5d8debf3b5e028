// The list tab of the base phase: its sort keys and its actions on the whole army (take every
// soldier out of the squads, fill the squads from the reserve, put every magic weapon down), and
// the message it shows instead when the squads panel has no soldier at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "army/army_totals.h"
#include "army/items.h"
#include "army/unit_rules.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/modal_contract.h"
#include "screens/army/squad_fixture.h"
#include "screens/base/base_phase.h"

namespace baselisttab {

using scriptlines::Press;

constexpr int kRing = 97; // a magic weapon

// Only checks whether the slot was recorded at all; order and repeats among uitest::Sounds() do
// not matter.
bool Played(int slot) {
    const std::vector<int>& s = uitest::Sounds();
    return std::find(s.begin(), s.end(), slot) != s.end();
}

// Down pressed `times` from pump 60 on, then Enter on the entry reached, then Enter or Esc on the
// confirmation question.
std::string Pick(int times, const char* answer = "key enter") {
    // Each Down comes 20 pumps after the one before it. Pick(3) presses Down at 60, 80 and 100,
    // Enter at 120 and the answer at 200. Pick(0) presses Enter at 60 and gives the answer at 140.
    std::string s;
    int at = 60;
    for (int i = 0; i < times; ++i, at += 20)
        s += Press(at, "key down");
    s += Press(at, "key enter");
    return s + Press(at + 80, answer);
}

struct BaseListTab : armytest::SquadFixture {
    void SetUp() override {
        SquadFixture::SetUp();
        // Each fresh army starts on turn 3 with units 1 and 2 of types 1 and 2, so they are there
        // in every row besides what the row itself builds.
        gameState.turnNumber = 3;
        MakeUnit(1).type = 1;
        MakeUnit(2).type = 2;
    }
    // A fresh army for another row (the old folder goes before the new one takes its name).
    void Fresh() {
        folder.reset();
        SetUp();
    }
    // A soldier in no squad whose force grows with `strength` (the army's recount works the
    // force out again from the stats).
    CChr& Reserve(int index, int strength) {
        // Only atk is set here, so RecountArmy has to run after the last Reserve call; the prepare
        // steps below do that once make is done.
        CChr& c = MakeUnit(index);
        c.atk = static_cast<int16_t>(strength);
        return c;
    }
    // Squad `slot` filled with `count` members from unit `first` on.
    void Fill(int slot, int first, int count) {
        // Units first to first + count - 1 go into the slot in that order; Fill(2, 20, 5) places
        // units 20 to 24.
        for (int i = 0; i < count; ++i)
            Member(first + i, slot);
    }
    // The first slot in 0 to 3 that lists the unit wins; -1 covers a unit in the reserve or one
    // that was never placed.
    int SquadOf(int unit) {
        for (int slot = 0; slot < 4; ++slot)
            for (int member : Members(Squad(slot)))
                if (member == unit) return slot;
        return -1;
    }
};

TEST_F(BaseListTab, ActionsOnTheWholeArmy) {
    // A row names its panel tab, builds its army in make, drives the dialog with script, gives the
    // expected state of the unsaved bit and runs its own checks afterwards.
    struct Row {
        const char* name;
        int tab;
        std::function<void(BaseListTab&)> make;
        std::string script;
        bool changed; // the unsaved-changes bit
        std::function<void(BaseListTab&)> check;
    };
    const Row rows[] = {
        {"no soldier in a squad or the reserve: message 196 instead of the entries", kPanelTabSquads,
         [](BaseListTab&) {}, Press(60, "button left"), false,
         [](BaseListTab&) {
             // Slot 6 is the sound the confirmation rows rely on, so its absence shows that the
             // click reached the message without any question being opened.
             EXPECT_TRUE(Played(1));
             EXPECT_FALSE(Played(6)) << "no question asked";
         }},
        {"take everyone out of the squads", kPanelTabSquads,
         [](BaseListTab& t) {
             // Squads 0 and 2 hold units 10 to 12 and 20 to 24, and squads 1 and 3 stay empty, so
             // the action has two non-empty squads of different sizes to clear.
             t.Fill(0, 10, 3);
             t.Fill(2, 20, 5);
         },
         Pick(3), true,
         [](BaseListTab& t) {
             EXPECT_TRUE(Played(11));
             for (int slot = 0; slot < 4; ++slot)
                 EXPECT_TRUE(t.Members(t.Squad(slot)).empty()) << slot;
             // Unit 22 sits in the middle of squad 2, so it can only be in the reserve if the
             // whole squad was emptied and not just its ends.
             EXPECT_TRUE(ChrIsReserve(gameState.chrTable[22]));
         }},
        {"taking everyone out cancelled", kPanelTabSquads, [](BaseListTab& t) { t.Fill(0, 10, 3); },
         Pick(3, "key esc"), false, [](BaseListTab& t) { EXPECT_EQ(t.Members(t.Squad(0)).size(), 3u); }},
        {"fill the squads: the strongest first until a soldier finds no room", kPanelTabSquads,
         [](BaseListTab& t) {
             // Room for two: one place in the first squad, one in the last.
             t.Fill(0, 10, 4);
             t.Fill(1, 20, 5);
             t.Fill(2, 30, 5);
             t.Fill(3, 40, 4);
             // Units 60 to 64 get forces 10, 50, 30, 40 and 20. Unit 61 (50) takes the place in
             // squad 0 and unit 63 (40) the one in squad 3. Unit 62 (30) then finds no room, so it
             // and units 60 and 64 stay in the reserve.
             const int forces[] = {10, 50, 30, 40, 20};
             for (int i = 0; i < 5; ++i)
                 t.Reserve(60 + i, forces[i]);
         },
         Pick(4), true,
         [](BaseListTab& t) {
             EXPECT_TRUE(Played(20));
             EXPECT_EQ(t.SquadOf(61), 0) << "the strongest takes the first place";
             EXPECT_EQ(t.SquadOf(63), 3) << "the next strongest the other";
             for (int weaker : {60, 62, 64})
                 EXPECT_TRUE(ChrIsReserve(gameState.chrTable[weaker])) << weaker;
         }},
        {"fill the squads: every soldier while there is room", kPanelTabSquads,
         [](BaseListTab& t) {
             // Squad 0 starts with unit 10 and the reserve holds units 60 to 66 with forces 10 to
             // 16. Squad 0 takes four of them to reach 5 members and squad 1 takes the other
             // three, so no one is left in the reserve.
             t.Fill(0, 10, 1);
             for (int i = 0; i < 7; ++i)
                 t.Reserve(60 + i, 10 + i);
         },
         Pick(4), true,
         [](BaseListTab& t) {
             EXPECT_EQ(t.Members(t.Squad(0)).size(), 5u);
             EXPECT_EQ(t.Members(t.Squad(1)).size(), 3u);
             for (int i = 0; i < 7; ++i)
                 EXPECT_FALSE(ChrIsReserve(gameState.chrTable[60 + i])) << 60 + i;
             EXPECT_EQ(t.SquadOf(66), 0) << "the strongest joins first";
         }},
        {"put every magic weapon down", kPanelTabMagic,
         [](BaseListTab& t) {
             // Unit 5 is added next to unit 1 from SetUp so that two owners carry a ring. The
             // rings are items 11 and 15, linked both ways: through the item's owner and through
             // the unit's magicWeapon.
             t.MakeUnit(5);
             for (int unit : {1, 5}) {
                 CItem& ring = t.MakeItem(unit + 10, kRing);
                 ring.owner = static_cast<uint16_t>(unit);
                 gameState.chrTable[unit].magicWeapon = static_cast<uint16_t>(unit + 10);
             }
         },
         Pick(4), true,
         [](BaseListTab&) {
             EXPECT_TRUE(Played(20));
             for (int unit : {1, 5}) {
                 EXPECT_EQ(gameState.chrTable[unit].magicWeapon, 0) << unit;
                 EXPECT_EQ(gameState.itemTable[unit + 10].owner, 0) << unit;
                 // The item slot must stay in use after the action: only the links between unit
                 // and item are cleared.
                 EXPECT_TRUE(ItemInUse(unit + 10)) << "kept, only put down";
             }
         }},
        {"a sort key is stored for its tab", kPanelTabWeapons, [](BaseListTab& t) { t.MakeItem(10, 1); },
         Press(60, "key down") + Press(80, "key enter"), true,
         [](BaseListTab&) { EXPECT_EQ(gameState.listSort[kPanelTabWeapons - kPanelTabSoldiers], 1); }},
    };
    // Each row is a separate modal run of RunBaseListTab expected to return 0. Its lambdas capture
    // row and this by reference, which is why they are only used inside this iteration.
    for (const Row& row : rows) {
        uitest::CheckModalContract(RunBaseListTab,
                                   {{row.name, row.script, 0,
                                     [&] {
                                         // Slot 22 and the state of the unsaved bit are checked
                                         // for every row, and then the row's own checks run.
                                         EXPECT_TRUE(Played(22));
                                         EXPECT_EQ((campaignFlags & kCampaignUnsaved) != 0, row.changed);
                                         row.check(*this);
                                     }}},
                                   [&] {
                                       // The order matters. Fresh wipes the previous row's army,
                                       // the tab is set before make builds on it, and RecountArmy
                                       // comes last so the forces set by Reserve are counted.
                                       Fresh();
                                       armyScreenState.panelTab = static_cast<int8_t>(row.tab);
                                       row.make(*this);
                                       RecountArmy();
                                   });
    }
}

// The entries the dialog offered (1-based) that were disabled.
std::vector<int> DisabledEntries(int count) {
    std::vector<int> out;
    for (int k = 0; k < count; ++k)
        if (choiceDialogState.entries[k].state == kButtonDisabled) out.push_back(k + 1);
    return out;
}

// Each row closes with Esc and picks nothing, so the unsaved mark has to stay clear. Only the
// entry states differ from row to row.
TEST_F(BaseListTab, DisabledEntriesFollowTheTabAndTheOpenList) {
    struct Row {
        const char* name;
        int tab, listKind;
        bool equipping, moving;
        int count; // entries offered
        std::vector<int> disabled;
    };
    const Row rows[] = {
        {"the soldiers' sorts and the volunteers", kPanelTabSoldiers, 0, false, false, 6, {}},
        {"the weapons", kPanelTabWeapons, 0, false, false, 6, {}},
        {"weapons while a soldier is equipped", kPanelTabWeapons, 0, true, false, 6, {3, 4}},
        {"magic weapons while a soldier is equipped", kPanelTabMagic, 0, true, false, 5, {4, 5}},
        {"squads while a soldier is moved", kPanelTabSquads, 0, false, true, 5, {4, 5}},
        {"the reserve list: the soldiers' sorts but the first", kPanelTabSquads, 2, false, false, 5, {1}},
        {"the list of one weapon class: no class sorts", kPanelTabWeapons, 4, false, false, 6, {3, 4}},
        {"the magic weapons' list", kPanelTabMagic, 5, false, false, 5, {4}},
    };
    for (const Row& row : rows) {
        uitest::CheckModalContract(RunBaseListTab,
                                   {{row.name, Press(60, "key esc"), 0,
                                     [&] {
                                         EXPECT_EQ(DisabledEntries(row.count), row.disabled);
                                         EXPECT_FALSE(campaignFlags & kCampaignUnsaved);
                                     }}},
                                   [&] {
                                       Fresh();
                                       // Every row shares the same army: units 10 to 12 in squad 0
                                       // and unit 60 in the reserve with strength 5.
                                       Fill(0, 10, 3);
                                       Reserve(60, 5);
                                       RecountArmy();
                                       ArmyScreenState& s = armyScreenState;
                                       s.panelTab = static_cast<int8_t>(row.tab);
                                       s.listKind = static_cast<uint8_t>(row.listKind);
                                       // The equipping and moving pointers go to squad members 10
                                       // and 11 from the Fill just above.
                                       if (row.equipping) s.unitEquipping = &gameState.chrTable[10];
                                       if (row.moving) s.unitToMove = &gameState.chrTable[11];
                                       // The entries are reset to ButtonEntry{} so that states
                                       // left by the previous row's dialog cannot show up as
                                       // disabled in this row.
                                       std::fill(std::begin(choiceDialogState.entries),
                                                 std::end(choiceDialogState.entries), ButtonEntry{});
                                   });
    }
    // Clears the army screen state after the last row, so that unitEquipping and unitToMove do not
    // outlive the test with their pointers into chrTable.
    ClearArmyScreenState();
}

} // namespace baselisttab
