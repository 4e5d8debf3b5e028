#include "rules_fixture.h"
#include "army/equipment.h"
#include "army/unit_stats.h"
#include "army/skills.h"

namespace {

using UnitRules = RulesTest;

struct Opening {
    int slot;
    int type;
    int itemKind;
    int wp, atk, def, tec, spirit, hp, sp;
    int32_t serial;
    RandState after;
};

// Worked out by hand from the xorshift128 generator seeded {123456789, 362436069, 521288629, id}:
// ten draws for the stats and the spirit, the eleventh for the weapon's serial.
const Opening kOpenings[] = {
    {1, 1, 1, 7, 9, 5, 6, 1, 32, 16, 1222190962, {3316880581u, 2161231497u, 1598121209u, 1222190862u}},
    {2, 2, 11, 9, 5, 3, 7, 1, 25, 15, 1222190961, {3312684038u, 2148648521u, 1598127329u, 1222190861u}},
};

TEST_F(UnitRules, HeroesOpenEveryCampaignTheSame) {
    for (uint32_t noise : {7u, 0xDEADBEEFu}) {
        std::memset(&gameState, 0, sizeof(gameState));
        Seed(noise);
        for (const Opening& o : kOpenings) {
            SCOPED_TRACE(o.slot);
            ASSERT_EQ(CreateChr(false, o.type, o.slot, 1, false, o.itemKind, static_cast<uint32_t>(o.slot)),
                      o.slot);
            const CChr& c = gameState.chrTable[o.slot];
            EXPECT_EQ(c.wp, o.wp);
            EXPECT_EQ(c.atk, o.atk);
            EXPECT_EQ(c.def, o.def);
            EXPECT_EQ(c.tec, o.tec);
            EXPECT_EQ(c.spiritBits & 3, o.spirit);
            EXPECT_EQ(c.hp, o.hp);
            EXPECT_EQ(c.maxHp, o.hp);
            EXPECT_EQ(c.sp, o.sp);
            EXPECT_EQ(c.maxSp, o.sp);
            ASSERT_NE(c.weapon, 0);
            EXPECT_EQ(gameState.itemTable[c.weapon].serial, o.serial);
            EXPECT_EQ(gameState.itemTable[c.weapon].owner, o.slot);
            EXPECT_EQ(randState.x, o.after.x);
            EXPECT_EQ(randState.y, o.after.y);
            EXPECT_EQ(randState.z, o.after.z);
            EXPECT_EQ(randState.w, o.after.w);
            EXPECT_TRUE(c.flags & kChrHeroType);
            EXPECT_EQ(c.name[0], '\0');
        }
        EXPECT_EQ(gameState.unitCount, 3);
    }
}

TEST_F(UnitRules, CreateFailsCleanlyWhenTheSideIsFull) {
    for (bool enemy : {false, true}) {
        SCOPED_TRACE(enemy);
        std::memset(&gameState, 0, sizeof(gameState));
        const int first = enemy ? kFirstEnemyUnit : kFirstPlayerUnit;
        const int last = enemy ? kLastEnemyUnit : kLastPlayerUnit;
        for (int i = first; i <= last; ++i)
            ASSERT_EQ(CreateChr(enemy, 3, 0, 1, false, 0, 0), i);
        const int count = gameState.unitCount;
        EXPECT_EQ(CreateChr(enemy, 3, 0, 1, true, 0, 0), 0);
        EXPECT_EQ(gameState.unitCount, count);
        // The other side still has room.
        EXPECT_NE(CreateChr(!enemy, 3, 0, 1, false, 0, 0), 0);
    }
}

TEST_F(UnitRules, CreateRejectsBadTypesAndSlots) {
    EXPECT_EQ(CreateChr(false, 0, 0, 1, false, 0, 0), 0);
    EXPECT_EQ(CreateChr(false, 87, 0, 1, false, 0, 0), 0);
    EXPECT_EQ(CreateChr(false, 3, 366, 1, false, 0, 0), 0);
    EXPECT_EQ(CreateChr(false, 3, -1, 1, false, 0, 0), 0);
    EXPECT_EQ(gameState.unitCount, 0);
}

TEST_F(UnitRules, PlayerIdsStayUnique) {
    // Same generator state for both: the second draw meets the first id and is raised past it.
    const RandState start = randState;
    const int a = CreateChr(false, 3, 0, 1, false, 0, 0);
    randState = start;
    const int b = CreateChr(false, 3, 0, 1, false, 0, 0);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_EQ(gameState.chrTable[b].id, gameState.chrTable[a].id + 1);
    // Enemies are not checked.
    randState = start;
    const int e = CreateChr(true, 10, 0, 1, false, 0, 0);
    EXPECT_EQ(gameState.chrTable[e].id, gameState.chrTable[a].id);
}

struct MonsterCase {
    int startLevel;
    int levels;
    int level;
    int hp;
};

TEST_F(UnitRules, MonsterLevelsFollowTheFormulaAndCap) {
    // Golem: base HP 65.
    const MonsterCase cases[] = {
        {1, 4, 5, 65 + 5 * 65 / 10},
        {250, 10, 255, 65 + 255 * 65 / 10},
        {5, -10, 1, 65 + 65 / 10},
        {1, 0, 1, 65 + 65 / 10},
    };
    for (const MonsterCase& mc : cases) {
        SCOPED_TRACE(mc.startLevel * 1000 + mc.levels);
        std::memset(&gameState, 0, sizeof(gameState));
        const int slot = CreateChr(true, 10, 0, 1, false, 0, 0);
        ASSERT_NE(slot, 0);
        CChr& c = gameState.chrTable[slot];
        c.level = static_cast<uint8_t>(mc.startLevel);
        ChrLevelUp(c, mc.levels);
        EXPECT_EQ(c.level, mc.level);
        EXPECT_EQ(c.hp, mc.hp);
        EXPECT_EQ(c.maxHp, mc.hp);
        EXPECT_EQ(c.cachedForce, ChrComputeForce(c, 2));
    }
}

TEST_F(UnitRules, GrowthDependsOnlyOnIdAndLevel) {
    gameState.sealCount = 6; // cap 40
    const int a = CreateChr(false, 4, 0, 1, false, 0, 0);
    ASSERT_NE(a, 0);
    const uint32_t id = gameState.chrTable[a].id;
    CChr once = gameState.chrTable[a];
    ChrLevelUp(once, 20);
    EXPECT_EQ(once.level, 21);
    EXPECT_GT(once.maxHp, gameState.chrTable[a].maxHp + 19);

    CChr steps = gameState.chrTable[a];
    for (int i = 0; i < 4; ++i) {
        Seed(100u + static_cast<uint32_t>(i)); // whatever the rules drew in between
        ChrLevelUp(steps, 5);
    }
    EXPECT_EQ(steps.id, id);
    EXPECT_EQ(steps.level, once.level);
    ExpectSameGrowth(steps, once);
    // The generator is left in the state of the last step.
    const GrowthStep last = ComputeGrowthStep(id, 20, 4, false);
    EXPECT_EQ(randState.w, last.after.w);
    // The seed is level x level + id in unsigned 32 bits, and a zero seed counts as 1: these all
    // start from seed 1 and so grow alike.
    const GrowthStep wrapped = ComputeGrowthStep(0xFFFFFFFFu, 1, 3, false);
    const GrowthStep fromZero = ComputeGrowthStep(0, 1, 3, false);
    const GrowthStep zeroSeed = ComputeGrowthStep(0xFFFFFFFFu - 3, 2, 3, false);
    EXPECT_EQ(wrapped.after.w, fromZero.after.w);
    EXPECT_EQ(zeroSeed.after.w, fromZero.after.w);
    EXPECT_NE(ComputeGrowthStep(5, 1, 3, false).after.w, fromZero.after.w);
    // Level 0 with id 0 seeds from 1 rather than a zero state.
    const GrowthStep z = ComputeGrowthStep(0, 0, 3, false);
    EXPECT_FALSE(z.after.x == 0 && z.after.y == 0 && z.after.z == 0 && z.after.w == 0);
}

// The chances of one growth step by job, from the rule: HP 1, 2 for the Dragon slayer, the Warrior
// and the sword jobs with 40 %, + 1 with 34 %, + 1 with 6 %; SP (70 %) + (10 %) + a Warrior's 40 %
// or a Shooter's 20 % of the same draw; Atk 80 % for the Dragon slayer and the Warrior, else 70 %;
// Def 40 % for the Warrior, 31 % for the Shooter, else 30 %; Tec 80 % for the Shrine maiden and the
// Valkyrie, else 70 %; WP 32 % for heroes and Valkyries, 22 % for others, a Shooter taking 32 % on
// 30 % of its steps.
// Each step also stays in its job's range: HP 1 to 3, or 4 for the jobs that may start from 2; SP 0
// to 2, or 3 for the Warrior and the Shooter; Atk, Def and Tec 0 to 2.
struct GrowthOdds {
    int type;
    double hp, sp, atk, def, tec, wp;
    int maxHp, maxSp;
};

bool GrowthStepInRange(const GrowthStep& g, const GrowthOdds& o) {
    return g.hp >= 1 && g.hp <= o.maxHp && g.sp >= 0 && g.sp <= o.maxSp && g.atk >= 0 && g.atk <= 2 &&
           g.def >= 0 && g.def <= 2 && g.tec >= 0 && g.tec <= 2;
}

TEST_F(UnitRules, GrowthFollowsEachJobsOdds) {
    const GrowthOdds odds[] = {
        {1, 1.8, 0.8, 0.8, 0.30, 0.7, 0.32, 4, 2},
        {2, 1.4, 0.8, 0.7, 0.30, 0.8, 0.32, 3, 2},
        {3, 1.8, 1.2, 0.8, 0.40, 0.7, 0.22, 4, 3},
        {4, 1.4, 0.8, 0.7, 0.30, 0.8, 0.32, 3, 2},
        {5, 1.4, 1.0, 0.7, 0.31, 0.7, 0.3 * 0.32 + 0.7 * 0.22, 3, 3},
        {6, 1.8, 0.8, 0.7, 0.30, 0.7, 0.22, 4, 2},
        {7, 1.8, 0.8, 0.7, 0.30, 0.7, 0.22, 4, 2},
        {8, 1.8, 0.8, 0.7, 0.30, 0.7, 0.22, 4, 2},
        {9, 1.8, 0.8, 0.7, 0.30, 0.7, 0.22, 4, 2},
    };
    constexpr int kSteps = 100000;
    for (const GrowthOdds& o : odds) {
        SCOPED_TRACE(o.type);
        RandState ids{1u, 2u, 3u, 4u + static_cast<uint32_t>(o.type)};
        double hp = 0, sp = 0, atk = 0, def = 0, tec = 0, wp = 0, bigAtk = 0;
        for (int i = 0; i < kSteps; ++i) {
            const uint32_t id = RandNext(ids);
            const int level = 1 + static_cast<int>(RandNext(ids) % 60);
            const GrowthStep g = ComputeGrowthStep(id, level, o.type, o.type < 3);
            ASSERT_TRUE(GrowthStepInRange(g, o)) << id << " " << level;
            hp += g.hp;
            sp += g.sp;
            atk += g.atk > 0;
            bigAtk += g.atk == 2;
            def += g.def > 0;
            tec += g.tec > 0;
            wp += g.wp;
        }
        EXPECT_NEAR(hp / kSteps, o.hp, 0.01);
        EXPECT_NEAR(sp / kSteps, o.sp, 0.01);
        EXPECT_NEAR(atk / kSteps, o.atk, 0.005);
        EXPECT_NEAR(bigAtk / atk, 0.1, 0.005); // a gain is 2 with 10 %
        EXPECT_NEAR(def / kSteps, o.def, 0.005);
        EXPECT_NEAR(tec / kSteps, o.tec, 0.005);
        EXPECT_NEAR(wp / kSteps, o.wp, 0.005);
        // The small ids and early levels too.
        for (uint32_t id = 0; id < 400; id += 7)
            for (int level = 1; level < 40; level += 3)
                ASSERT_TRUE(GrowthStepInRange(ComputeGrowthStep(id, level, o.type, o.type < 3), o))
                    << id << " " << level;
    }
}

TEST_F(UnitRules, WpGrowsToTheJobsCeilingAndNoFurther) {
    gameState.sealCount = 6; // level cap 40
    struct Case {
        int type, ceiling;
    };
    for (const Case& k : {Case{1, 17}, Case{2, 20}, Case{3, 16}, Case{4, 20}, Case{5, 17}, Case{6, 20}}) {
        SCOPED_TRACE(k.type);
        for (int start : {k.ceiling - 2, k.ceiling + 2}) {
            CChr& c = MakeUnit(k.type < 3 ? k.type : 40, k.type);
            c.id = 700u + static_cast<uint32_t>(k.type);
            c.wp = static_cast<int16_t>(start);
            ChrLevelUp(c, 39);
            ASSERT_EQ(c.level, 40);
            // Thirty-nine steps at 22 % or more reach a ceiling two away; one above it stays.
            EXPECT_EQ(c.wp, std::max(start, k.ceiling));
        }
    }
}

TEST_F(UnitRules, LevelCapStopsGrowthButStatsAreRecomputed) {
    gameState.sealCount = 0x31; // low nibble 1: cap 20; the high nibble does not count
    EXPECT_EQ(GetLevelCap(), 20);
    const int slot = CreateChr(false, 3, 0, 30, false, 0, 0);
    ASSERT_NE(slot, 0);
    CChr& c = gameState.chrTable[slot];
    EXPECT_EQ(c.level, 20);
    const CChr before = c;
    c.atk = static_cast<int16_t>(c.atk + 5);
    ChrLevelUp(c, 3);
    EXPECT_EQ(c.level, 20);
    EXPECT_EQ(c.maxHp, before.maxHp);
    EXPECT_EQ(c.equAtk, before.equAtk + 5);
}

TEST_F(UnitRules, SkillForceMultipliesInSinglePrecision) {
    // The (skill, level) pairs where a single-precision product truncates one higher than the
    // factor taken in double precision.
    struct Case {
        int skillId, level, cachedForce;
    };
    const Case cases[] = {{29, 3, 7},  {39, 6, 57}, {40, 4, 28}, {40, 9, 49},
                          {43, 4, 56}, {43, 9, 98}, {81, 2, 38}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.skillId * 100 + k.level);
        EXPECT_EQ(SkillForce(k.skillId, k.level), k.cachedForce);
    }
    EXPECT_EQ(SkillForce(7, 0), 10);  // 35 x 0.3
    EXPECT_EQ(SkillForce(4, 5), 0);   // factor 0
    EXPECT_EQ(SkillForce(200, 5), 0); // no such skill reads row 0
}

TEST_F(UnitRules, ForceCountsStatsSkillsItemsAndBuffs) {
    CChr& c = MakeUnit(3);
    c.forceBonus = 2;
    GiveSkill(c, 0, 25, 2); // Critical: value 16, factor 0.4 -> 6
    const int base = c.wp + 2 * (c.atk + c.def + 2 * c.tec + c.fourth) + c.maxSp + c.maxHp;
    EXPECT_EQ(ChrComputeForce(c, 0), base + 6 + 4);
    const int item = CreateItem(1);
    ASSERT_NE(item, 0);
    EXPECT_EQ(EquipItem(c, item), 0);
    // Mode 1 takes the equipped stats, which carry the item's Atk, Def and fourth stat, and adds the
    // item's own share without those.
    const CItem& it = gameState.itemTable[item];
    EXPECT_EQ(ChrComputeForce(c, 1),
              base + 2 * (it.atk + it.def + it.fourth) + 10 + GetItemForce(item, false, true));
    EXPECT_EQ(ChrComputeForce(c, 0), base + 10);
    // A squad buff moves battle Hit and Eva, and mode 2 counts them twice.
    c.flags |= kChrDeployed;
    ResetFormation();
    const int squad = FindChildWithRoom(FindSquadParent(1), 11);
    ASSERT_GE(AttachUnitToNode(squad, &c), 0);
    gameState.plaNodeTable[squad].buffs[2] = 3;
    ChrRecalcStats(c, false);
    EXPECT_EQ(c.cachedForce, ChrComputeForce(c, 1) + 6);
}

TEST_F(UnitRules, SkillBoostsCapAt999ButSquadBuffsDoNot) {
    ResetFormation();
    const int squad = FindChildWithRoom(FindSquadParent(1), 11);
    CChr& c = MakeUnit(3);
    c.atk = 990;
    c.flags |= kChrDeployed;
    ASSERT_GE(AttachUnitToNode(squad, &c), 0);
    GiveSkill(c, 0, 10, 9); // Claw: Atk + 20 while on
    c.skillActive[0] = 255;
    ChrRecalcStats(c, false);
    EXPECT_EQ(c.batAtk, 999);
    gameState.plaNodeTable[squad].buffs[0] = 7;
    ChrRecalcStats(c, false);
    EXPECT_EQ(c.batAtk, 1006);
    // Not deployed: no boosts at all.
    c.flags &= ~kChrDeployed;
    ChrRecalcStats(c, false);
    EXPECT_EQ(c.batAtk, c.equAtk);
}

// What one item slot adds to the equipped stats. Slot 0 arms a monster with its type's Hit bonus
// plus its level and its Eva bonus plus half its level, and a job with nothing; an item adds its own
// stats, and its stat ability 3 x level + 1 more to its stat ("Barrier attack" 2 x level + 1 to the
// fourth stat).
struct ItemStatsCase {
    const char* name;
    int type, level;
    bool item;
    int itemStat, ability, abilityLevel; // item: every one of its five stats is itemStat
    int atk, def, hit, eva, fourth;      // added to the equipped stats
};

TEST_F(UnitRules, ItemStatsAddTheItemAndItsStatAbility) {
    const ItemStatsCase cases[] = {
        {"a job unarmed", 3, 5, false, 0, 0, 0, 0, 0, 0, 0, 0},
        {"a monster unarmed", 20, 7, false, 0, 0, 0, 0, 0, 7 + 4, 3 + 2, 0},
        {"a monster at level 1", 20, 1, false, 0, 0, 0, 0, 0, 1 + 4, 0 + 2, 0},
        {"a monster's item", 20, 7, true, 3, 0, 0, 3, 3, 3, 3, 3},
        {"plain item", 3, 5, true, 3, 0, 0, 3, 3, 3, 3, 3},
        {"Atk Up", 3, 5, true, 0, kAbilityAtkUp, 2, 7, 0, 0, 0, 0},
        {"Def Up", 3, 5, true, 0, kAbilityDefUp, 3, 0, 10, 0, 0, 0},
        {"Hit Up at level 0", 3, 5, true, 0, kAbilityHitUp, 0, 0, 0, 1, 0, 0},
        {"Eva Up", 3, 5, true, 0, kAbilityEvaUp, 5, 0, 0, 0, 16, 0},
        {"Barrier attack", 3, 5, true, 0, kAbilityBarrierAttack, 4, 0, 0, 0, 0, 9},
        {"Atk Up on the item's stats", 3, 5, true, 3, kAbilityAtkUp, 1, 3 + 4, 3, 3, 3, 3},
        {"no stat ability", 3, 5, true, 0, kAbilityCritical, 6, 0, 0, 0, 0, 0},
        {"an ability past the table", 3, 5, true, 0, 55, 6, 0, 0, 0, 0, 0},
    };
    chrTypeTable[20].hitBonus = 4;
    chrTypeTable[20].evaBonus = 2;
    for (const ItemStatsCase& k : cases) {
        SCOPED_TRACE(k.name);
        std::memset(gameState.itemTable, 0, sizeof gameState.itemTable);
        CChr& c = MakeUnit(3, k.type, k.type >= 10);
        c.level = static_cast<uint8_t>(k.level);
        int slot = 0;
        if (k.item) {
            slot = CreateItem(1);
            ASSERT_NE(slot, 0);
            CItem& it = gameState.itemTable[slot];
            it.atk = it.def = it.hit = it.eva = it.fourth = static_cast<int16_t>(k.itemStat);
            it.ability = static_cast<uint8_t>(k.ability);
            it.abilityLevel = static_cast<uint8_t>(k.abilityLevel);
        }
        c.equAtk = 10;
        c.equDef = 20;
        c.equHit = 30;
        c.equEva = 40;
        c.equFourth = 50;
        ChrApplyItemStats(c, slot);
        EXPECT_EQ(c.equAtk, 10 + k.atk);
        EXPECT_EQ(c.equDef, 20 + k.def);
        EXPECT_EQ(c.equHit, 30 + k.hit);
        EXPECT_EQ(c.equEva, 40 + k.eva);
        EXPECT_EQ(c.equFourth, 50 + k.fourth);
    }
}

TEST_F(UnitRules, RecalcKeepsSideTotalsInStep) {
    CChr& c = MakeUnit(110, 10, true);
    const int force = ChrRecalcStats(c, false);
    ASSERT_GT(force, 10);
    // The total moves by the change of the unit's force (old cached force -> `force`).
    struct Case {
        const char* name;
        uint32_t total;
        int oldForce;
        uint32_t after;
    };
    const Case cases[] = {
        {"counted unit", 50, 20, 50u - 20u + static_cast<uint32_t>(force)},
        {"unchanged force", 7, force, 7},
        {"old force above the total, still above zero", 5, force + 3, 2},
        {"would go below zero: stops at zero", 5, force + 8, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sideForce[1] = k.total;
        sideForce[0] = 40;
        c.cachedForce = static_cast<uint16_t>(k.oldForce);
        EXPECT_EQ(ChrRecalcStats(c, true), force);
        EXPECT_EQ(sideForce[1], k.after);
        EXPECT_EQ(sideForce[0], 40u); // the other side's total is left alone
    }
}

TEST_F(UnitRules, ReleaseLeavesNoDanglingReferences) {
    ResetFormation();
    const int a = CreateChr(false, 3, 0, 1, false, 1, 0);
    const int b = CreateChr(false, 3, 0, 1, false, 1, 0);
    ASSERT_TRUE(a && b);
    const int squad = FindChildWithRoom(FindSquadParent(1), 11);
    ASSERT_GE(AttachUnitToNode(squad, &gameState.chrTable[a]), 0);
    ASSERT_GE(AttachUnitToNode(squad, &gameState.chrTable[b]), 0);
    const int weapon = gameState.chrTable[a].weapon;
    ReleaseChr(&gameState.chrTable[a]);
    EXPECT_EQ(gameState.chrTable[a].index, 0);
    EXPECT_EQ(gameState.itemTable[weapon].owner, 0);
    EXPECT_TRUE(gameState.itemTable[weapon].flags & kItemInUse);
    EXPECT_EQ(gameState.plaNodeTable[squad].children[0], b);
    EXPECT_EQ(gameState.unitCount, b + 1); // a was not the top slot
    ReleaseChr(&gameState.chrTable[b]);
    EXPECT_EQ(gameState.unitCount, b);
    ReleaseChr(&gameState.chrTable[b]); // a free slot: nothing
    ReleaseChr(nullptr);
    EXPECT_EQ(gameState.unitCount, b);
}

// Whatever the unit was and wherever its items sat, no item keeps naming a released unit: the
// items stay in the table without an owner, and the next unit made in the slot owns none of them.
TEST_F(UnitRules, ReleaseClearsTheOwnerOfEveryItemTheUnitOwned) {
    struct Case {
        const char* what;
        int type;
        bool enemy;
        bool equipped; // in the weapon and magic-weapon fields, else only named as owner
    };
    const Case cases[] = {
        {"a monster's weapons", 10, true, true},
        {"a monster's items it does not carry", 10, true, false},
        {"a job unit's items it does not carry", 3, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::memset(&gameState, 0, sizeof(gameState));
        const int slot = k.enemy ? kFirstEnemyUnit + 4 : 40;
        CChr& c = MakeUnit(slot, k.type, k.enemy);
        const int weapon = CreateItem(1), magic = CreateItem(97), stranger = CreateItem(2);
        ASSERT_TRUE(weapon && magic && stranger);
        gameState.itemTable[weapon].owner = gameState.itemTable[magic].owner = static_cast<uint16_t>(slot);
        gameState.itemTable[stranger].owner = static_cast<uint16_t>(slot + 1);
        if (k.equipped) {
            c.weapon = static_cast<uint16_t>(weapon);
            c.magicWeapon = static_cast<uint16_t>(magic);
        }
        ReleaseChr(&c);
        for (int item : {weapon, magic}) {
            EXPECT_EQ(gameState.itemTable[item].owner, 0) << item;
            EXPECT_TRUE(gameState.itemTable[item].flags & kItemInUse) << item;
        }
        EXPECT_EQ(gameState.itemTable[stranger].owner, slot + 1) << "another unit's item is left alone";
        ASSERT_EQ(CreateChr(k.enemy, k.type, slot, 1, false, 0, 0), slot);
        for (int i = 1; i < kItemSlots; ++i) {
            if (gameState.itemTable[i].flags & kItemInUse) {
                EXPECT_NE(gameState.itemTable[i].owner, slot) << i;
            }
        }
    }
}

TEST_F(UnitRules, ReleaseAllEnemiesKeepsThePlayerSide) {
    const int p = CreateChr(false, 3, 0, 1, false, 0, 0);
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(CreateChr(true, 10, 0, 3, false, 0, 0), 0);
    ReleaseAllEnemies();
    for (int i = kFirstEnemyUnit; i <= kLastEnemyUnit; ++i)
        ASSERT_EQ(gameState.chrTable[i].index, 0);
    EXPECT_EQ(gameState.chrTable[p].index, p);
}

TEST_F(UnitRules, ResetForBattleClearsTheFightState) {
    CChr& c = MakeUnit(3);
    GiveSkill(c, 0, 10, 1);
    c.hp = 1;
    c.sp = 0;
    c.flags |= kChrDeployed | 0x600 | 0x1000000;
    c.status = kStatusPoison;
    c.statusTimer = 40;
    c.skillActive[0] = 255;
    c.dotTicks = 3;
    c.blast = 0x1234;
    c.octant = 1;
    ChrResetForBattle(c);
    EXPECT_EQ(c.hp, c.maxHp);
    EXPECT_EQ(c.sp, c.maxSp);
    EXPECT_EQ(c.flags & (kChrDeployed | 0x600 | 0x1000000), 0u);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.statusTimer, 0);
    EXPECT_EQ(c.skillActive[0], 0);
    EXPECT_EQ(c.dotTicks, 0);
    EXPECT_EQ(c.blast, 0);
    EXPECT_EQ(c.octant, 4);
}

TEST_F(UnitRules, VolunteersGetTheirJobWeaponAndNames) {
    fieldHooks.makeDefaultName = [](int unit) { std::strcpy(gameState.chrTable[unit].name, "Named"); };
    const int slot = CreateChr(false, 3, 0, 1, true, 0, 0);
    ASSERT_NE(slot, 0);
    const CChr& c = gameState.chrTable[slot];
    EXPECT_TRUE(c.flags & kChrVolunteer);
    EXPECT_STREQ(c.name, "Named");
    // A volunteer comes armed with the first weapon of its job's row, owned and in use:
    // kinds 41, 69 and 92 for jobs 3, 4 and 5.
    const int kinds[3] = {41, 69, 92};
    for (int job = 3; job <= 5; ++job) {
        const int v = job == 3 ? slot : CreateChr(false, job, 0, 1, true, 0, 0);
        ASSERT_NE(v, 0) << job;
        const CChr& u = gameState.chrTable[v];
        ASSERT_NE(u.weapon, 0) << job;
        const CItem& weapon = gameState.itemTable[u.weapon];
        EXPECT_EQ(weapon.kind, kinds[job - 3]) << job;
        EXPECT_EQ(weapon.owner, v) << job;
        EXPECT_TRUE(weapon.flags & kItemInUse) << job;
    }
    char fitted[8];
    FitUnitName(fitted, sizeof(fitted), &c, 0);
    EXPECT_STREQ(fitted, "Named");
    FitUnitName(fitted, sizeof(fitted), nullptr, 0);
    EXPECT_STREQ(fitted, "");
}

} // namespace

namespace {

TEST_F(UnitRules, JobSoldiersAboveLevelOneStartWithAPlainSkill) {
    for (int type = 3; type <= 5; ++type) {
        for (uint32_t seed = 1; seed <= 30; ++seed) {
            SCOPED_TRACE(type * 1000 + static_cast<int>(seed));
            std::memset(&gameState, 0, sizeof(gameState));
            gameState.sealCount = 2;
            Seed(seed);
            const int slot = CreateChr(false, type, 0, 3, false, 0, 0);
            ASSERT_NE(slot, 0);
            const CChr& c = gameState.chrTable[slot];
            const int s = c.skillId[0];
            ASSERT_NE(s, 0);
            EXPECT_EQ(ChrOpenSlots(c), 1);
            EXPECT_EQ(c.skillLevel[0], 0);
            for (int strong : {16, 39, 42, 45})
                EXPECT_NE(s, strong);
            const int max = GetSkill(s).maxLevel;
            EXPECT_GE(c.skillCap[0], 4);
            EXPECT_LE(c.skillCap[0], std::max(4, max));
            EXPECT_EQ(c.level, 3);
            EXPECT_EQ(c.cachedForce, ChrComputeForce(c, 1));
        }
    }
}

} // namespace
