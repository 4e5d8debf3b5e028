#include <set>

#include "rules_fixture.h"
#include "army/equipment.h"

namespace {

using Items = RulesTest;

int FirstKindOfClass(int cls) {
    for (int k = 1; k < kItemKindCount; ++k)
        if (GetItemKind(k).itemClass == cls && GetItemKind(k).weight > 0) return k;
    return 0;
}

struct ForceCase {
    int atk, hit, def, eva, fourth, ability, level;
    bool withBase, withoutStat;
    int force;
};

TEST_F(Items, ItemForce) {
    const ForceCase cases[] = {
        {13, 14, 2, 2, 1, 0, 0, false, false, 32},               // 2 x (14 + 2)
        {13, 14, 2, 2, 1, 0, 0, true, false, 64},                // + 2 x (13 + 2 + 1)
        {13, 14, 2, 2, 1, 20, 0, false, false, 32 + 30},         // "Dragon kill" bonus 30
        {13, 14, 2, 2, 1, 20, 2, false, true, 32 + 30 + 2 * 15}, // not a stat ability: still counts
        {0, 0, 0, 0, 0, 9, 2, false, false, 2 + 2 * 6},          // "Atk Up"
        {0, 0, 0, 0, 0, 9, 2, false, true, 0},                   // its gain already counts in Atk
        {0, 0, 0, 0, 0, 11, 2, false, true, 2 + 2 * 6},          // "Hit Up" is not left out
        {0, 0, 0, 0, 0, 13, 1, false, true, 0},                  // "Barrier attack"
        {0, 5, 0, 5, 0, 60, 3, false, false, 20},                // a broken ability adds nothing
    };
    for (const ForceCase& fc : cases) {
        SCOPED_TRACE(fc.force);
        const int slot = CreateItem(1);
        ASSERT_NE(slot, 0);
        CItem& it = gameState.itemTable[slot];
        it.atk = static_cast<int16_t>(fc.atk);
        it.hit = static_cast<int16_t>(fc.hit);
        it.def = static_cast<int16_t>(fc.def);
        it.eva = static_cast<int16_t>(fc.eva);
        it.fourth = static_cast<int16_t>(fc.fourth);
        it.ability = static_cast<uint8_t>(fc.ability);
        it.abilityLevel = static_cast<uint8_t>(fc.level);
        EXPECT_EQ(GetItemForce(slot, fc.withBase, fc.withoutStat), fc.force);
        if (fc.ability >= 54) {
            EXPECT_EQ(it.ability, 0);
        }
        DeleteItem(slot);
    }
    EXPECT_EQ(GetItemForce(0, true, false), 0);
    EXPECT_EQ(GetItemForce(1001, true, false), 0);
}

TEST_F(Items, CreateCopiesTheKindAndDropsRandomAbilities) {
    const int a = CreateItem(1);
    ASSERT_NE(a, 0);
    const CItem& it = gameState.itemTable[a];
    const ItemKindRow& row = GetItemKind(1);
    EXPECT_TRUE(it.flags & kItemInUse);
    EXPECT_STREQ(it.name, row.name);
    EXPECT_EQ(it.atk, row.atk);
    EXPECT_EQ(it.hit, row.hit);
    EXPECT_EQ(it.ability, row.ability < 54 ? row.ability : 0);
    const int b = CreateItem(11); // "Naginata": a random ability, left for the caller to draw
    ASSERT_NE(b, 0);
    EXPECT_EQ(gameState.itemTable[b].ability, GetItemKind(11).ability >= 54 ? 0 : GetItemKind(11).ability);
    EXPECT_EQ(CreateItem(0), 0);
    EXPECT_EQ(CreateItem(188), 0);
}

TEST_F(Items, SerialsStayUnique) {
    const RandState start = randState;
    const int a = CreateItem(1);
    randState = start;
    const int b = CreateItem(1);
    const int32_t sa = gameState.itemTable[a].serial;
    EXPECT_GE(sa, 100);
    EXPECT_EQ(gameState.itemTable[b].serial, sa + 1 > 65534 ? 100 : sa + 1);
}

TEST_F(Items, TheThousandAndFirstItemFailsQuietly) {
    for (int i = 1; i <= 1000; ++i)
        ASSERT_EQ(CreateItem(1), i);
    EXPECT_EQ(CreateItem(1), 0);
    EXPECT_EQ(GiveItem(1, true), 0);
    EXPECT_EQ(GiveItem(1, false), 0);
    EXPECT_TRUE(hookLog.banners.empty());
    EXPECT_TRUE(hookLog.lines.empty());
    DeleteItem(500);
    EXPECT_EQ(GiveItem(1, false), 500);
    EXPECT_EQ(hookLog.lines.size(), 1u);
    EXPECT_TRUE(gameState.itemTable[500].flags & kItemFoundQuietly);
}

TEST_F(Items, EquipRespectsOwnersAndClasses) {
    CChr& a = MakeUnit(3);
    CChr& b = MakeUnit(4);
    const int w1 = CreateItem(1), w2 = CreateItem(1);
    EXPECT_EQ(EquipItem(a, 0), 0);
    EXPECT_EQ(EquipItem(a, w1), 0);
    EXPECT_EQ(a.weapon, w1);
    EXPECT_EQ(gameState.itemTable[w1].owner, 3);
    // Owned by another unit: that unit is returned and nothing moves.
    EXPECT_EQ(EquipItem(b, w1), 3);
    EXPECT_EQ(b.weapon, 0);
    EXPECT_EQ(a.weapon, w1);
    // A new weapon replaces the old one, which loses its owner.
    EXPECT_EQ(EquipItem(a, w2), 0);
    EXPECT_EQ(a.weapon, w2);
    EXPECT_EQ(gameState.itemTable[w1].owner, 0);
    EXPECT_EQ(a.equAtk, a.atk + gameState.itemTable[w2].atk);
    // Deleting an equipped item unequips it first.
    DeleteItem(w2);
    EXPECT_EQ(a.weapon, 0);
    EXPECT_EQ(a.equAtk, a.atk);
}

TEST_F(Items, CanEquipWeighsTheOtherItem) {
    const int magicKind = FirstKindOfClass(6);
    ASSERT_NE(magicKind, 0);
    const int weaponWeight = GetItemKind(1).weight;
    const int magicWeight = GetItemKind(magicKind).weight;
    struct Case {
        int wpDelta;
        bool holdsMagic;
        bool can;
    };
    const Case cases[] = {
        {0, true, true}, {-1, true, false}, {-magicWeight, false, true}, {-magicWeight - 1, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.wpDelta);
        std::memset(&gameState, 0, sizeof(gameState));
        CChr& c = MakeUnit(3);
        c.wp = static_cast<int16_t>(weaponWeight + magicWeight + k.wpDelta);
        if (k.holdsMagic) {
            ASSERT_EQ(EquipItem(c, CreateItem(magicKind)), 0);
        }
        const int weapon = CreateItem(1);
        int free = -99;
        EXPECT_EQ(CanEquipItem(c, weapon, &free), k.can);
        EXPECT_EQ(free, c.wp - (k.holdsMagic ? magicWeight : 0));
        EXPECT_EQ(GetSoldierFreeWeight(c), c.wp - (k.holdsMagic ? magicWeight : 0));
    }
}

TEST_F(Items, AbilityUpgradeLookup) {
    const int lance = CreateItem(1);  // grade 1
    const int blade = CreateItem(21); // grade 0
    ASSERT_TRUE(lance && blade);
    struct Case {
        int item, ability, level, upgraded;
    };
    const int maxLevel = GetItemKind(1).maxAbilityLevel;
    const Case cases[] = {
        {blade, 30, 0, 41}, // "Wing kill" needs grade 0
        {blade, 17, 0, 0},  // "Vampire" needs grade 1
        {lance, 17, 0, 42},
        {lance, 8, maxLevel, 40},    // at the kind's maximum level: still allowed
        {lance, 8, maxLevel + 1, 0}, // past it: no upgrade
        {lance, 1, 0, 0},            // "Poison" needs grade 2
        {lance, 44, 0, 0},           // not in the table
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ability);
        gameState.itemTable[k.item].ability = static_cast<uint8_t>(k.ability);
        gameState.itemTable[k.item].abilityLevel = static_cast<uint8_t>(k.level);
        EXPECT_EQ(LookupAbilityUpgrade(k.item), k.upgraded);
    }
}

TEST_F(Items, RandomAbilitiesKeepTheirLimits) {
    // A kind with ability 57 makes an item without an ability, then draws one of limit 4.
    int limit4 = 0;
    for (int k = 1; k < kItemKindCount && !limit4; ++k)
        if (GetItemKind(k).ability == 57) limit4 = k;
    ASSERT_NE(limit4, 0);
    const int bare = CreateItem(limit4);
    EXPECT_EQ(gameState.itemTable[bare].ability, 0);
    std::set<int> seen;
    for (int kind : {11, limit4}) {
        const int item = CreateItem(kind);
        ASSERT_NE(item, 0);
        const ItemKindRow& row = GetItemKind(kind);
        if (row.ability >= 1 && row.ability <= 52) continue;
        const int limit = row.ability >= 54 ? row.ability - 53 : 1;
        for (uint32_t seed = 1; seed < 300; ++seed) {
            Seed(seed);
            const int a = PickRandomAbility(item);
            const AbilityRow& ab = GetAbility(a);
            ASSERT_TRUE(a >= 1 && a <= 52);
            ASSERT_TRUE(ab.classMask & (1u << (row.itemClass - 1))) << a;
            ASSERT_GE(ab.rarity, 0) << a;
            ASSERT_GE(ab.minRarityLimit, 0) << a;
            ASSERT_LE(ab.minRarityLimit, limit) << a;
            seen.insert(a);
        }
    }
    EXPECT_GT(seen.size(), 3u);
    // A fixed ability is returned as it is.
    const int lance = CreateItem(1);
    EXPECT_EQ(PickRandomAbility(lance), GetItemKind(1).ability);
}

TEST_F(Items, RandomKindsKeepGradeAndWeightRules) {
    // From the second area on a raised minimum is at least 1: grades 1-5 always find a kind of
    // their window, while grade 0 has none left and gives 0 after its 3000 draws.
    gameState.areaNumber = 2;
    for (int grade = 0; grade <= 5; ++grade) {
        for (uint32_t seed = 1; seed < 60; ++seed) {
            Seed(seed);
            const int kind = PickRandomItemKind(grade, true);
            if (grade == 0) {
                ASSERT_EQ(kind, 0) << seed;
                RandState replay{123456789u, 362436069u, 521288629u, seed};
                for (int i = 0; i < 3000; ++i)
                    RandNext(replay);
                ASSERT_EQ(randState.w, replay.w) << seed;
                continue;
            }
            ASSERT_NE(kind, 0) << "grade " << grade << " seed " << seed;
            const ItemKindRow& row = GetItemKind(kind);
            ASSERT_GE(row.randomWeight, 0);
            ASSERT_LE(row.grade, grade);
            ASSERT_GE(row.grade, std::max(1, grade - 2));
        }
    }
    // In the first area grade 0 keeps its window and finds a kind of grade 0.
    gameState.areaNumber = 1;
    for (uint32_t seed = 1; seed < 20; ++seed) {
        Seed(seed);
        const int kind = PickRandomItemKind(0, true);
        ASSERT_NE(kind, 0) << seed;
        EXPECT_EQ(GetItemKind(kind).grade, 0);
    }
    // The chance 1 / weight is one more draw from the same generator landing on 0: replay it.
    Seed(77);
    RandState replay = randState;
    int expected = 0;
    for (int i = 0; i < 3000 && expected == 0; ++i) {
        const int kind = 1 + static_cast<int>(RandNext(replay) % 187);
        const ItemKindRow& row = GetItemKind(kind);
        if (row.randomWeight < 0 || row.grade > 2) continue;
        if (row.randomWeight <= 1 || RandNext(replay) % static_cast<uint32_t>(row.randomWeight) == 0)
            expected = kind;
    }
    gameState.areaNumber = 1;
    EXPECT_EQ(PickRandomItemKind(2, false), expected);
    // The score-attack world draws from the second generator and leaves the first alone.
    gameState.currentStage = kScoreAttackStage;
    const RandState before = randState;
    PickRandomItemKind(2, false);
    EXPECT_EQ(randState.w, before.w);
}

TEST_F(Items, WorthComparesAgainstTheFirstItem) {
    const int a = CreateItem(1), b = CreateItem(1);
    EXPECT_EQ(CompareItemPower(a, b), 5000); // equal items: (1) x 10000 x 0.5
    gameState.itemTable[b].exp = 5000;       // 50 %: x 10500
    EXPECT_EQ(CompareItemPower(a, b), 5250);
    gameState.itemTable[b].flags |= kItemTenthWorth;
    EXPECT_EQ(CompareItemPower(a, b), 525);
    gameState.itemTable[b].flags &= static_cast<uint8_t>(~kItemTenthWorth);
    gameState.itemTable[b].upgrade = 1;
    EXPECT_EQ(CompareItemPower(a, b), 10500);
    // Nothing to measure against.
    CItem& zero = gameState.itemTable[a];
    zero.atk = zero.hit = zero.def = zero.eva = zero.fourth = 0;
    zero.ability = 0;
    EXPECT_EQ(CompareItemPower(a, b), 0);
}

TEST_F(Items, WorthIsWorkedInRealsAtRoundingBoundaries) {
    // Forces 10 and 14 on kinds of the same weight, b at 25 % experience: exactly 14 / 10 x 10250
    // / 2 = 7175, but 1.4 as a real lies just below 1.4 and the product truncates to 7174.
    struct Case {
        const char* name;
        int atkA, atkB, exp;
        bool tenth;
        int worth;
    };
    const Case cases[] = {
        {"just short of a whole number", 5, 7, 2500, false, 7174},
        {"a tenth of it", 5, 7, 2500, true, 717},
        {"exact halves stay exact", 5, 5, 0, false, 5000},
        {"a third truncates", 15, 5, 0, false, 1666},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::memset(gameState.itemTable, 0, sizeof gameState.itemTable);
        const int a = CreateItem(1), b = CreateItem(1);
        for (int item : {a, b}) {
            CItem& it = gameState.itemTable[item];
            it.hit = it.def = it.eva = it.fourth = 0;
            it.ability = 0;
        }
        gameState.itemTable[a].atk = static_cast<int16_t>(k.atkA);
        gameState.itemTable[b].atk = static_cast<int16_t>(k.atkB);
        gameState.itemTable[b].exp = static_cast<uint16_t>(k.exp);
        if (k.tenth) gameState.itemTable[b].flags |= kItemTenthWorth;
        EXPECT_EQ(CompareItemPower(a, b), k.worth);
    }
}

// The first kind of a random weight.
int FirstKindOfRandomWeight(int weight) {
    for (int k = 1; k < kItemKindCount; ++k)
        if (GetItemKind(k).randomWeight == weight) return k;
    return 0;
}

TEST_F(Items, WorthWeighsTheKindsAndVelis) {
    // Both items have force 10; b's force is weighed by its kind's random weight w as w / 2 + 1
    // (16 for a kind never drawn, 0 for a unique one), or as (w + 2) / 2 + 1 times 12 when b carries
    // "Velis"; a's force by its own weight (16 for any negative one), each times upgrade + 1.
    struct Case {
        const char* name;
        int weightA, upgradeA, weightB, upgradeB;
        bool velis;
        int worth;
    };
    const Case cases[] = {
        {"same weight", 1, 0, 1, 0, false, 5000},
        {"a heavier kind", 1, 0, 7, 0, false, 20000},             // x 4
        {"a kind never drawn", 1, 0, -1, 0, false, 45000},        // x 9
        {"a unique kind", 1, 0, -2, 0, false, 5000},              // x 1
        {"against a unique kind", -2, 0, 1, 0, false, 555},       // / 9
        {"against a never-drawn kind", -1, 0, 7, 0, false, 2222}, // x 4 / 9
        {"a's upgrade", 1, 1, 1, 0, false, 2500},
        {"Velis", 1, 0, 40, 0, true, 1320000},                      // x 22 x 12
        {"the same kind without it", 1, 0, 40, 0, false, 105000},   // x 21
        {"Velis on a unique kind", 1, 0, -2, 0, true, 120000},      // x 2 x 12
        {"Velis on a kind never drawn", 1, 0, -1, 0, true, 600000}, // x 10 x 12
        {"Velis upgraded twice", 1, 0, 40, 2, true, 3960000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::memset(gameState.itemTable, 0, sizeof gameState.itemTable);
        const int kindA = FirstKindOfRandomWeight(k.weightA), kindB = FirstKindOfRandomWeight(k.weightB);
        ASSERT_NE(kindA, 0);
        ASSERT_NE(kindB, 0);
        const int a = CreateItem(kindA), b = CreateItem(kindB);
        for (int item : {a, b}) {
            CItem& it = gameState.itemTable[item];
            it.atk = 5;
            it.hit = it.def = it.eva = it.fourth = 0;
            it.ability = 0;
        }
        gameState.itemTable[a].upgrade = static_cast<uint8_t>(k.upgradeA);
        gameState.itemTable[b].upgrade = static_cast<uint8_t>(k.upgradeB);
        if (k.velis) gameState.itemTable[b].ability = kAbilityVelis;
        ASSERT_EQ(GetItemForce(b, true, false), 10); // "Velis" itself adds no force
        EXPECT_EQ(CompareItemPower(a, b), k.worth);
    }
}

TEST_F(Items, ExperienceShowsInTenths) {
    const int item = CreateItem(1);
    // Every experience value shows the percentage and its tenths digit, never one tenth short
    // (1.2 % is not 1.1 % though 1.2 as a real lies just below it).
    for (int e = 0; e <= 10000; ++e) {
        gameState.itemTable[item].exp = static_cast<uint16_t>(e);
        int p = -1, t = -1;
        GetItemExpPercent(item, &p, &t);
        ASSERT_EQ(p, e / 100) << e;
        ASSERT_EQ(t, e / 10 % 10) << e;
    }
    int p = -1, t = -1;
    GetItemExpPercent(0, &p, &t);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(t, 0);
}

TEST_F(Items, RevertGoesBackToTheBasicKind) {
    const int item = CreateItem(3);
    CItem& it = gameState.itemTable[item];
    it.exp = 900;
    it.upgrade = 3;
    it.abilityLevel = 4;
    RevertItemToBasicKind(item);
    const int basic = kBasicKindByClass[GetItemKind(3).itemClass];
    EXPECT_EQ(it.kind, basic);
    EXPECT_STREQ(it.name, GetItemKind(basic).name);
    EXPECT_EQ(it.atk, GetItemKind(basic).atk);
    EXPECT_EQ(it.exp, 0);
    EXPECT_EQ(it.upgrade, 0);
    EXPECT_EQ(it.abilityLevel, 0);
}

TEST_F(Items, NamesAndAbilityTexts) {
    const int item = CreateItem(1);
    char text[64];
    FormatItemNameBySlot(text, sizeof(text), 0, 200);
    EXPECT_STREQ(text, "--");
    gameState.itemTable[item].upgrade = 2;
    FormatItemNameBySlot(text, sizeof(text), item, 200);
    EXPECT_EQ(std::string(text), std::string(GetItemKind(1).name) + "$0+2$-");
    gameState.itemTable[item].ability = 8;
    gameState.itemTable[item].abilityLevel = 0;
    FormatItemAbilityBySlot(text, sizeof(text), item);
    EXPECT_STREQ(text, "Critical");
    gameState.itemTable[item].abilityLevel = 3;
    FormatItemAbilityBySlot(text, sizeof(text), item);
    EXPECT_STREQ(text, "Critical+3");
    gameState.itemTable[item].ability = 0;
    EXPECT_STREQ(GetItemAbilityName(item), "???");
    FormatItemAbilityBySlot(text, sizeof(text), 0);
    EXPECT_STREQ(text, "???");
    EXPECT_STREQ(GetItemKindBuiltinName(300), "--");
    // A Japanese name is cut on a character boundary to the 24-byte name.
    fieldHooks.langText = [](int) -> const char* {
        return "\x83\x41\x83\x41\x83\x41\x83\x41\x83\x41\x83\x41\x83\x41\x83\x41\x83\x41\x83\x41\x83\x41\x83"
               "\x41\x83\x41";
    };
    SetOptionsLanguage(static_cast<uint32_t>(Language::Japanese));
    const int jp = CreateItem(1);
    SetOptionsLanguage(static_cast<uint32_t>(Language::English));
    EXPECT_EQ(std::strlen(gameState.itemTable[jp].name), 22u);
}

TEST_F(Items, FoundItemsMarkStageGoals) {
    gameState.currentStage = 5;
    stageTable[5].goalItemKind = 1;
    stageTable[5].bonusItemKind = 4;
    const int found = GiveItem(1, true);
    ASSERT_NE(found, 0);
    EXPECT_TRUE(gameState.stageProgress[5].flags & 0x4);
    EXPECT_TRUE(gameState.itemTable[found].flags & kItemMeetsGoal);
    EXPECT_TRUE(gameState.itemTable[found].flags & kItemNewThisStage);
    ASSERT_EQ(hookLog.banners.size(), 1u);
    // Grade 1: one star between the colour marks.
    EXPECT_NE(hookLog.banners[0].find(" $0*$-"), std::string::npos);
    const int unique = GiveItem(4, true);
    ASSERT_NE(unique, 0);
    EXPECT_TRUE(gameState.stageProgress[5].flags & 0x8);
    EXPECT_NE(hookLog.banners[1].find(" $1******$-"), std::string::npos);
    // In a versus battle nothing counts for the stage.
    gameState.stageProgress[5].flags = 0;
    hookLog.versus = true;
    const int v = GiveItem(1, true);
    EXPECT_EQ(gameState.stageProgress[5].flags, 0);
    EXPECT_FALSE(gameState.itemTable[v].flags & kItemMeetsGoal);
}

} // namespace
