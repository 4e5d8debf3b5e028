// Whole headless versus battles with the real rules: they end, and the side sums are kept.
#include <gtest/gtest.h>

#include "army/field/unit_ai.h"
#include "army/field_hooks.h"
#include "versus_field.h"

namespace {

class VersusBattle : public ::testing::Test {
  protected:
    // Stops the route search and restores the field hooks, so the next test does not inherit them.
    void TearDown() override {
        routeSearch.Stop();
        ResetFieldHooks();
    }
};

TEST_F(VersusBattle, AFightEndsWithOneSideGoneAndTheSideSumsKept) {
    versus_field::ClosedWindow window;
    versus_field::Setup setup;
    // 24 is the number of deployed units, the same count the battle-order test checks.
    ASSERT_EQ(versus_field::StartVersus(setup), 24);
    ASSERT_GT(sideForce[0], 0u);
    ASSERT_GT(sideForce[1], 0u);
    int ticks = 0;
    while (versus_field::BattleGoesOn() && ticks < 5000) {
        FieldTick();
        ++ticks;
        int hp[2] = {0, 0};
        for (int i = 1; i < kChrSlots; ++i) {
            const CChr& c = gameState.chrTable[i];
            // Slot 0 is skipped, along with empty and undeployed slots.
            if (c.index && (c.flags & kChrDeployed)) hp[ChrSide(c)] += c.hp;
        }
        // The sums are taken before each unit acts, so they may be ahead of the hits of this tick.
        ASSERT_GE(versusState.side[0].hp, hp[0]);
        ASSERT_GE(versusState.side[1].hp, hp[1]);
    }
    EXPECT_LT(ticks, 5000);
    // The side forces are read as signed values, because a spent side can drop to zero or below.
    EXPECT_TRUE(static_cast<int32_t>(sideForce[0]) <= 0 || static_cast<int32_t>(sideForce[1]) <= 0);
    // The result is 1 when side 0 is spent and 0 otherwise.
    EXPECT_EQ(RecordVersusEnd(), static_cast<int32_t>(sideForce[0]) <= 0 ? 1 : 0);
    EXPECT_TRUE(fieldState.flags & kFieldAreaOver);
}

TEST_F(VersusBattle, EveryDeployedUnitIsInTheBattleOrderOnce) {
    versus_field::Setup setup;
    versus_field::StartVersus(setup);
    // Building the order twice checks that a rebuild gives the same full, non-repeating order.
    for (int round = 0; round < 2; ++round) {
        fieldState.flags |= kFieldRebuildOrder;
        BuildBattleOrder();
        const CSortList& order = battleObject.battleOrder;
        ASSERT_EQ(order.owner[1], 24);
        std::vector<int> seen(kChrSlots, 0);
        for (int i = 0; i < order.owner[1]; ++i) {
            ++seen[order[i].item];
            if (i > 0) {
                // Keys must never increase along the order.
                EXPECT_GE(order[i - 1].key, order[i].key);
            }
        }
        for (int i = 1; i < kChrSlots; ++i)
            EXPECT_EQ(seen[i], (gameState.chrTable[i].flags & kChrDeployed) ? 1 : 0) << i;
    }
}

TEST(BattleOrderSort, TiesComeOutByDescendingPosition) {
    CSortList order;
    ASSERT_EQ(order.Alloc(6), 0);
    const intptr_t keys[6] = {5, 9, 5, 1, 9, 5};
    for (int i = 0; i < 6; ++i) {
        order[i].item = 10 + i;
        order[i].key = keys[i];
    }
    SortBattleOrder(order, 6);
    // The 9s at positions 1 and 4 give items 14 then 11. The 5s at positions 0, 2 and 5 give 15,
    // 12, 10. The 1 gives 13.
    const intptr_t items[6] = {14, 11, 15, 12, 10, 13};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(order[i].item, items[i]) << i;
}

} // namespace
