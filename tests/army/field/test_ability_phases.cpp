#include "army/field/ability_phases.h"
#include "army/field/field_state.h"
#include "army/equipment.h"
#include "field_fixture.h"

namespace {

using AbilityPhases = FieldTest;

struct DotCase {
    int ticksLeft, amountLeft, amount, ticks;
    int newAmount, newTicks;
};

TEST_F(AbilityPhases, DamageOverTimeMerges) {
    const DotCase cases[] = {
        {0, 0, 5, 3, 5, 3},       // nothing running
        {6, 10, 5, 3, 11, 6},     // 10 + 5 / 4
        {2, 10, 5, 6, 7, 6},      // 5 + 10 / 5, the longer run wins
        {3, 10, 6, 3, 16, 3},     // same length
        {3, 200, 255, 3, 255, 3}, // clamped
        {0, 0, 300, 1, 255, 1},
    };
    for (const DotCase& d : cases) {
        SCOPED_TRACE(d.ticksLeft * 1000 + d.amount);
        CChr& a = MakeUnit(3);
        CChr& t = MakeUnit(110, 10, true);
        t.dotTicks = static_cast<uint8_t>(d.ticksLeft);
        t.dotDamage = static_cast<uint8_t>(d.amountLeft);
        t.dotCountdown = 2;
        EXPECT_EQ(AddDamageOverTime(&a, t, d.amount, d.ticks), d.newAmount);
        EXPECT_EQ(t.dotDamage, d.newAmount);
        EXPECT_EQ(t.dotTicks, d.newTicks);
        EXPECT_EQ(t.dotCountdown, 6);
    }
}

TEST_F(AbilityPhases, DamageOverTimeIsBookedForThePlayerSide) {
    CChr& a = MakeUnit(3);
    a.statsSlot = 4;
    CChr& t = MakeUnit(110, 10, true);
    t.statsSlot = 5;
    AddDamageOverTime(&a, t, 5, 3);
    EXPECT_EQ(gameState.damageStats[4].dealt, 15u);
    EXPECT_EQ(gameState.damageStats[5].taken, 0); // an enemy outside versus
    versusState.flags |= kVersusBattle;
    t.dotTicks = 0;
    AddDamageOverTime(&a, t, 5, 3);
    EXPECT_EQ(gameState.damageStats[5].taken, 15);
    // A unit past the statistics slots books nothing, neither overrunning nor into slot 0.
    a.statsSlot = 200;
    AddDamageOverTime(&a, t, 1, 1);
    EXPECT_EQ(gameState.damageStats[0].dealt, 0u);
    EXPECT_EQ(gameState.damageStats[4].dealt, 30u); // the two earlier bookings only
}

TEST_F(AbilityPhases, PendingBlastsAddUp) {
    CChr& c = MakeUnit(3);
    ChrSetPendingBlast(c, 30, 2, 7);
    EXPECT_EQ(c.blast & 0xF, 2);
    EXPECT_EQ((c.blast >> 4) & 0xF, 4);
    EXPECT_EQ(c.blast >> 8, 30);
    EXPECT_EQ(c.blastArmer, 7);
    c.blast = static_cast<uint16_t>((c.blast & ~0xF0) | (2 << 4)); // countdown running
    ChrSetPendingBlast(c, 240, 1, 9);
    EXPECT_EQ(c.blast & 0xF, 2);        // the higher kind stays
    EXPECT_EQ((c.blast >> 4) & 0xF, 2); // the countdown runs on
    EXPECT_EQ(c.blast >> 8, 255);       // clamped
    EXPECT_EQ(c.blastArmer, 7);
}

TEST_F(AbilityPhases, AbilityPhases) {
    CChr& a = MakeUnit(3);
    CChr& t = MakeUnit(110, 10, true);
    HitContext hit{&a, &t, 2, 0, 0};
    EXPECT_EQ(ApplyDamageAbility(hit, kAbilityMinimumDamage, 2), 1);
    EXPECT_EQ(hit.damage, 11);
    // Wing kill always strikes a flying target and never a walking one.
    hit.damage = 10;
    EXPECT_EQ(ApplyDamageAbility(hit, kAbilityWingKill, 1), 0);
    t.flags |= kChrFlying;
    EXPECT_EQ(ApplyDamageAbility(hit, kAbilityWingKill, 1), 1);
    EXPECT_EQ(hit.damage, 28);
    // A level-8 arrow shield stops every plain shot, but not an area attack.
    hit = HitContext{&a, &t, 20, kHitRanged, 0};
    EXPECT_EQ(ApplyShieldAbility(hit, kAbilityArrowShield, 8), 1);
    EXPECT_EQ(hit.damage, 0);
    hit = HitContext{&a, &t, 20, kHitRanged | kHitArea, 0};
    EXPECT_EQ(ApplyShieldAbility(hit, kAbilityArrowShield, 8), 0);
    EXPECT_EQ(hit.damage, 20);
    // SP wall: the SP soak up the damage until they run out.
    t.sp = 5;
    hit = HitContext{&a, &t, 12, 0, 0};
    EXPECT_EQ(ApplyShieldAbility(hit, kAbilitySpWall, 8), 1);
    EXPECT_EQ(hit.damage, 7);
    EXPECT_EQ(t.sp, 0);
    // Vampire never heals past the maximum.
    a.hp = static_cast<int16_t>(a.maxHp - 2);
    hit = HitContext{&a, &t, 0, 0, 0};
    EXPECT_EQ(ApplyOnKillAbility(hit, kAbilityVampire, 3), 1);
    EXPECT_EQ(a.hp, a.maxHp);
    // A weapon's ability runs through the unit; a level high enough always rolls.
    const int w = CreateItem(1);
    gameState.itemTable[w].ability = kAbilityFairyShield;
    gameState.itemTable[w].abilityLevel = 7;
    ASSERT_EQ(EquipItem(a, w), 0);
    EXPECT_EQ(RollEquippedAbility(a, kAbilityFairyShield, 30), 1);
    EXPECT_EQ(RollEquippedAbility(a, kAbilityFairyShieldS, 30), 0);
}

} // namespace
