/*
 * Checks the static game tables: rows sit at their named indices, out-of-range lookups read row
 * zero, chosen rows keep given values, cross-table facts hold, every monster, item and stage row
 * is in range, monster tiers rise in strength, and every treasure and box can yield a kind.
 * TierStrength, DrawableKindOfGrade and ExpectEveryPlacementHoldsAKind derive their answers from
 * table rows through the same lookups the game code uses. The restore test writes into the live
 * tables and expects RestoreGameTables to copy them back byte for byte from the constant k*Rows
 * arrays.
 */
#include "army/game_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "army/field/area_setup.h"

namespace {

TEST(GameTables, NamedRowsSitAtTheirIndices) {
    struct Case {
        const char* table;
        int row;
        const char* name;
    };
    // Names pin which row sits at which index. Names are not unique keys: item rows 176 and 183
    // share one name.
    const Case cases[] = {
        {"chr", 1, "Dragon slayer"},
        {"chr", 5, "Shooter"},
        {"chr", 9, "Spirial Knight"},
        {"chr", 10, "Golem"},
        {"chr", 37, "Doppelganger"},
        {"chr", 38, "Slime"},
        {"chr", 52, "Lord Morvel dragon"},
        {"chr", 57, "Kooni"},
        {"chr", 83, "God"},
        {"chr", 86, "Circle of the Truth"},
        {"item", 0, "--"},
        {"item", 1, "Silver Lance"},
        {"item", 11, "Naginata"},
        {"item", 21, "Bronze Blade"},
        {"item", 41, "Bronze Blade LT"},
        {"item", 69, "Short Sword LT"},
        {"item", 92, "Long Bow LT"},
        {"item", 110, "Scissors Ring"},
        {"item", 138, "Crystal of Velis R"},
        {"item", 176, "Star Eye Ring"},
        {"item", 183, "Star Eye Ring"},
        {"item", 187, "Moon Earrings"},
        {"ability", 1, "Poison"},
        {"ability", 44, "Velis"},
        {"ability", 52, "Arrow shield S"},
        {"skill", 0, "--"},
        {"skill", 1, "Dragon Slayer"},
        {"skill", 61, "Shine Blood"},
        {"skill", 82, "God Morvel"},
    };
    // Any table label other than chr, item or ability is read from the skill table.
    for (const Case& c : cases) {
        std::string t = c.table;
        const char* name = t == "chr"       ? GetChrType(c.row).name
                           : t == "item"    ? GetItemKind(c.row).name
                           : t == "ability" ? GetAbility(c.row).name
                                            : GetSkill(c.row).name;
        EXPECT_STREQ(name, c.name) << c.table << " row " << c.row;
    }
}

// The last valid rows are 187 for item kinds, 52 for abilities, 86 for unit types, 82 for skills
// and 63 for stages; one past each, and -1, read row zero.
TEST(GameTables, LookupsOutsideATableReadRowZero) {
    for (int bad : {-1, 188, 1000, 65535})
        EXPECT_EQ(&GetItemKind(bad), &itemKindTable[0]) << bad;
    for (int bad : {-1, 53, 255})
        EXPECT_EQ(&GetAbility(bad), &abilityTable[0]) << bad;
    for (int bad : {-1, 87, 255})
        EXPECT_EQ(&GetChrType(bad), &chrTypeTable[0]) << bad;
    for (int bad : {-1, 83, 255})
        EXPECT_EQ(&GetSkill(bad), &skillTable[0]) << bad;
    for (int bad : {-1, 64, 65535})
        EXPECT_EQ(&GetStage(bad), &stageTable[0]) << bad;
    EXPECT_EQ(&GetItemKind(187), &itemKindTable[187]);
    EXPECT_EQ(&GetAbility(52), &abilityTable[52]);
    // Row zero of the item kinds has class kClassNone, so a bad kind reads as a classless item.
    EXPECT_EQ(GetItemKind(188).itemClass, kClassNone);
}

TEST(GameTables, GivenRowsKeepTheirValues) {
    const ChrTypeRow& golem = GetChrType(10);
    EXPECT_EQ(golem.hp, 65);
    EXPECT_EQ(golem.def, 32);
    EXPECT_EQ(golem.ability, 24);
    EXPECT_EQ(golem.sizeClass, 2);
    EXPECT_EQ(golem.flags, kTypeLarge);
    EXPECT_EQ(golem.speed, 1);
    const ChrTypeRow& eye = GetChrType(12);
    EXPECT_TRUE(eye.flags & kTypeFlying);
    EXPECT_EQ(eye.shotKind, 16);
    // Only the product of the two range fields is pinned, so either field can change as long as
    // the product stays 120.
    EXPECT_EQ(eye.rangeA * eye.rangeB, 120);
    const ChrTypeRow& slime = GetChrType(38);
    EXPECT_TRUE(slime.flags & kTypeSplits);
    EXPECT_EQ(slime.skills[0], 35);
    EXPECT_EQ(slime.skillLevels[0], 32);
    EXPECT_EQ(slime.skills[1], 57);
    EXPECT_EQ(slime.skillLevels[1], 10);
    const ChrTypeRow& dragon = GetChrType(52);
    EXPECT_EQ(dragon.hp, 800);
    EXPECT_EQ(dragon.barrier, 40);
    EXPECT_EQ(dragon.sizeClass, 3);
    EXPECT_EQ(GetChrType(56).flags & kTypeDoubleExp, kTypeDoubleExp);
    EXPECT_EQ(GetChrType(64).flags, 0x280);
    EXPECT_EQ(GetChrType(83).flags, 0x3882);
    EXPECT_EQ(GetChrType(83).barrier, 99);
    EXPECT_EQ(GetChrType(3).flags, kTypeLarge);
    EXPECT_EQ(GetChrType(5).rangeA * GetChrType(5).rangeB, 225);
    // Types 7 to 9 share hit points and sight with type 6.
    for (int job = 7; job <= 9; ++job) {
        EXPECT_EQ(GetChrType(job).hp, GetChrType(6).hp);
        EXPECT_EQ(GetChrType(job).sight, GetChrType(6).sight);
    }

    const ItemKindRow& lance = GetItemKind(1);
    EXPECT_EQ(lance.itemClass, kClassLance);
    EXPECT_EQ(lance.weight, 3);
    EXPECT_EQ(lance.randomWeight, 5);
    // The five combat values are pinned as a sum, 32, not one by one.
    EXPECT_EQ(lance.atk + lance.hit + lance.def + lance.eva + lance.fourth, 13 + 14 + 2 + 2 + 1);
    EXPECT_EQ(lance.ability, 20);
    EXPECT_EQ(GetItemKind(4).grade, 255);
    EXPECT_EQ(GetItemKind(4).ability, 22);
    EXPECT_EQ(GetItemKind(11).ability, 54);
    EXPECT_EQ(GetItemKind(21).randomWeight, 1);
    EXPECT_EQ(GetItemKind(21).grade, 0);
    for (int kind : {138, 139}) {
        EXPECT_EQ(GetItemKind(kind).randomWeight, 40);
        EXPECT_EQ(GetItemKind(kind).ability, 44);
    }
    // Rows named with a TEST prefix must carry weight -1 and grade 255; a negative weight keeps a
    // kind out of random picks.
    for (int kind = 1; kind < kItemKindCount; ++kind) {
        if (std::strncmp(GetItemKind(kind).name, "TEST", 4) != 0) continue;
        EXPECT_EQ(GetItemKind(kind).randomWeight, -1) << kind;
        EXPECT_EQ(GetItemKind(kind).grade, 255) << kind;
    }

    // Every enemy entry of stage 1 is type 57 at level 1, and every entry of stage 13 is type 10.
    EXPECT_EQ(GetStage(1).music, 5);
    EXPECT_EQ(GetStage(1).areaCount, 1);
    EXPECT_EQ(GetStage(13).music, 12);
    EXPECT_EQ(GetStage(63).areaCode, 63);
    EXPECT_EQ(GetStage(63).areaCount, 30);
    for (const auto& block : GetStage(1).enemies)
        for (const EnemyEntry& e : block) {
            EXPECT_EQ(e.type, 57);
            EXPECT_EQ(e.level, 1);
        }
    for (const auto& block : GetStage(13).enemies)
        for (const EnemyEntry& e : block)
            EXPECT_EQ(e.type, 10);
}

TEST(GameTables, CrossTableFactsHold) {
    // Volunteer weapon rows 0 to 2 hold kinds of classes 3 to 5, matching unit types 3 to 5, whose
    // carry limit is checked at the end of this test.
    for (int row = 0; row < 3; ++row)
        for (int kind : kVolunteerWeapons[row])
            EXPECT_EQ(GetItemKind(kind).itemClass, 3 + row) << "volunteer weapon " << kind;
    // The check runs both ways: every listed unique kind has weight -2, and every kind with weight
    // -2 must be listed.
    for (int kind : kUniqueKinds)
        EXPECT_EQ(GetItemKind(kind).randomWeight, -2) << kind;
    for (int kind = 1; kind < kItemKindCount; ++kind)
        if (GetItemKind(kind).randomWeight == -2) {
            bool listed = false;
            for (int u : kUniqueKinds)
                listed |= u == kind;
            EXPECT_TRUE(listed) << "unlisted unique kind " << kind;
        }
    // kBasicKindByClass is indexed by class 1 to 6, and each entry must be a kind of that same
    // class.
    for (int cls = 1; cls <= 6; ++cls)
        EXPECT_EQ(GetItemKind(kBasicKindByClass[cls]).itemClass, cls);
    for (const AbilityUpgrade& u : kAbilityUpgrades) {
        EXPECT_GT(u.ability, 0);
        EXPECT_LT(u.upgraded, kAbilityCount);
    }
    // Each starting volunteer can carry its weapon.
    for (const StarterVolunteer& v : kStarterVolunteers) {
        EXPECT_EQ(GetItemKind(v.weapon).itemClass, v.job) << v.id;
        EXPECT_LE(GetItemKind(v.weapon).weight, GetChrType(v.job).wp) << v.id;
        EXPECT_LT(v.skill, kSkillCount);
    }
    for (int row = 0; row < 3; ++row)
        EXPECT_LE(GetItemKind(kVolunteerWeapons[row][0]).weight, GetChrType(3 + row).wp);
    // Stage goals and bonuses are kinds a random pick never yields, so finding one means something.
    for (int st = 1; st < kStageCount; ++st) {
        const StageRow& row = GetStage(st);
        if (row.bonusItemKind) {
            EXPECT_LT(GetItemKind(row.bonusItemKind).randomWeight, 0) << "bonus of stage " << st;
        }
        if (row.goalItemKind) {
            EXPECT_LT(GetItemKind(row.goalItemKind).randomWeight, 0) << "goal of stage " << st;
        }
        if (row.kind == 2 && st != 13) {
            EXPECT_NE(row.goalItemKind, 0) << "boss stage " << st << " needs a goal for its seal";
        }
    }
    // The heroes' first weapons fit them too.
    EXPECT_LE(GetItemKind(1).weight, GetChrType(1).wp);
    EXPECT_LE(GetItemKind(11).weight, GetChrType(2).wp);
}

TEST(GameTables, EveryMonsterRowIsUsable) {
    // Rows 1 to kChrTypeCount-1 are checked; spriteKind must point back into the unit type table.
    // Tier and pickLevel are checked only from row 10 on.
    for (int t = 1; t < kChrTypeCount; ++t) {
        const ChrTypeRow& r = GetChrType(t);
        SCOPED_TRACE(std::string(r.name) + " row " + std::to_string(t));
        EXPECT_NE(r.name[0], '\0');
        EXPECT_GT(r.hp, 0);
        EXPECT_GT(r.atk, 0);
        EXPECT_GT(r.speed, 0);
        EXPECT_GT(r.reach, 0);
        EXPECT_GT(r.sight, 0);
        EXPECT_LE(r.sizeClass, 3);
        EXPECT_LT(r.ability, kAbilityCount);
        EXPECT_GT(r.spriteKind, 0);
        EXPECT_LT(r.spriteKind, kChrTypeCount);
        if (r.rangeA) {
            EXPECT_GT(r.rangeB, 0);
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_LT(r.skills[i], kSkillCount);
        if (t >= 10 && r.tier) {
            EXPECT_GT(r.pickLevel, 0);
        }
    }
}

// Mean strength at pick level of the monsters of a tier.
double TierStrength(int tier) {
    double sum = 0;
    int n = 0;
    for (int t = 10; t < kChrTypeCount; ++t) {
        const ChrTypeRow& r = GetChrType(t);
        if (r.tier != tier) continue;
        double grow = 1.0 + r.pickLevel / 10.0;
        sum += grow * (r.hp + 4.0 * (r.atk + r.def + r.tec));
        ++n;
    }
    return n ? sum / n : 0;
}

TEST(GameTables, MonsterTiersRiseInStrength) {
    // Tiers 1 to 5 and then 10, 11 and 12 must be non-empty and strictly rising; tiers 6 to 9 are
    // not checked.
    for (int tier : {1, 2, 3, 4, 5, 10, 11, 12})
        EXPECT_GT(TierStrength(tier), 0) << "empty tier " << tier;
    for (int tier = 1; tier < 5; ++tier)
        EXPECT_LT(TierStrength(tier), TierStrength(tier + 1)) << tier;
    EXPECT_LT(TierStrength(5), TierStrength(10));
    EXPECT_LT(TierStrength(10), TierStrength(11));
    EXPECT_LT(TierStrength(11), TierStrength(12));
}

TEST(GameTables, EveryItemKindIsUsable) {
    for (int k = 1; k < kItemKindCount; ++k) {
        const ItemKindRow& r = GetItemKind(k);
        SCOPED_TRACE(std::string(r.name) + " kind " + std::to_string(k));
        // Every kind needs a class from kClassLance to kClassMagic, a positive weight, a nonzero
        // weight from -2 up, and a grade of 0 to 5 or 255.
        EXPECT_GE(r.itemClass, kClassLance);
        EXPECT_LE(r.itemClass, kClassMagic);
        EXPECT_GT(r.weight, 0);
        EXPECT_GT(r.maxAbilityLevel, 0);
        EXPECT_NE(r.randomWeight, 0);
        EXPECT_GE(r.randomWeight, -2);
        EXPECT_TRUE(r.grade <= 5 || r.grade == 255);
        EXPECT_LE(r.ability, 61);
        // Ability ids above 52 have no row in the ability table, so only 1 to 52 are checked. The
        // class test uses bit itemClass-1: class 3 tests mask bit 4.
        if (r.ability >= 1 && r.ability <= 52) {
            EXPECT_TRUE(GetAbility(r.ability).classMask & (1 << (r.itemClass - 1)));
        }
    }
}

TEST(GameTables, EveryStageRowIsUsable) {
    for (int s = 1; s < kStageCount; ++s) {
        const StageRow& r = GetStage(s);
        SCOPED_TRACE("stage " + std::to_string(s));
        // Each stage's areaCode equals its own index.
        EXPECT_EQ(r.areaCode, s);
        EXPECT_GT(r.music, 0);
        EXPECT_GE(r.areaCount, 1);
        EXPECT_LE(r.terrainKind, 5);
        EXPECT_LE(r.kind, 2);
        EXPECT_LE(r.floorType, 4);
        if (r.floorType) {
            EXPECT_GE(r.floorPicture, 1);
            EXPECT_LE(r.floorPicture, 13);
        }
        EXPECT_LT(r.goalItemKind, kItemKindCount);
        EXPECT_LT(r.bonusItemKind, kItemKindCount);
        EXPECT_LE(r.boxGradeMin, 5);
        EXPECT_LE(r.treasureGrade, 5);
        for (const auto& block : r.enemies) {
            // Entry 0 of each enemy block must name a type, because it leads the boss squad;
            // counts are capped at 11.
            EXPECT_NE(block[0].type, 0) << "no boss squad leader";
            for (const EnemyEntry& e : block) {
                EXPECT_LT(e.type, kChrTypeCount);
                EXPECT_GE(e.level, 1);
                EXPECT_LE(e.count, 11);
            }
        }
    }
}

// Whether a random pick can yield a kind of a grade from lo to hi.
bool DrawableKindOfGrade(int lo, int hi) {
    for (int k = 1; k < kItemKindCount; ++k) {
        const ItemKindRow& r = GetItemKind(k);
        if (r.randomWeight >= 0 && r.grade >= lo && r.grade <= hi) return true;
    }
    return false;
}

// Every treasure and item box a stage can place in one of its areas holds a kind: a treasure picks
// from its grade and the two below, but never grade 0 from the second area on, and the first
// treasure is now and then the stage's bonus kind instead; a box picks from a grade between the box
// minimum and one below the treasure grade (grade 5 for the score-attack world's eighth box on), and
// the two below that.
void ExpectEveryPlacementHoldsAKind(const StageRow& row, int area, bool scoreAttack) {
    // The treasure window runs from two grades below up to its own grade. Grade 4 gives 2 to 4;
    // grade 1 gives 0 to 1 in area 1, but 1 to 1 from area 2 on, because lo is raised off 0.
    if (row.treasureCount > 0 && row.treasureChance > 0) {
        const int g = row.treasureGrade;
        int lo = std::max(0, g - 2);
        if (lo == 0 && area >= 2) lo = 1;
        EXPECT_TRUE(DrawableKindOfGrade(lo, g)) << "treasure of grade " << g << " in area " << area;
    }
    if (row.boxCount > 0 && row.boxChance > 0) {
        // The top box grade is one below the treasure grade but never below the box minimum.
        // Treasure 3 with minimum 1 checks grades 1 and 2; treasure 0 with minimum 2 checks only
        // grade 2.
        const int top = std::max<int>(row.treasureGrade - 1, row.boxGradeMin);
        for (int g = row.boxGradeMin; g <= top; ++g)
            EXPECT_TRUE(DrawableKindOfGrade(std::max(0, g - 2), g))
                << "box of grade " << g << " in area " << area;
        // In the score-attack stage, a stage with more than seven boxes also needs a drawable kind
        // of grade 3 to 5.
        if (scoreAttack && row.boxCount > 7) {
            EXPECT_TRUE(DrawableKindOfGrade(3, 5)) << "late box in area " << area;
        }
    }
}

TEST(GameTables, EveryTreasureAndBoxHoldsAKind) {
    for (int s = 1; s < kStageCount; ++s) {
        SCOPED_TRACE("stage " + std::to_string(s));
        const StageRow& row = GetStage(s);
        // Wherever a treasure can appear, a bonus kind must be set, since the first treasure may
        // hold it.
        if (row.treasureCount > 0 && row.treasureChance > 0) {
            EXPECT_NE(row.bonusItemKind, 0) << "the first treasure may hold the bonus";
        }
        for (int area = 1; area <= row.areaCount; ++area)
            ExpectEveryPlacementHoldsAKind(row, area, false);
    }
    // The score-attack world's row is rewritten for every area from the area's seed.
    for (int area = 1; area <= GetStage(63).areaCount; ++area)
        for (uint32_t seed = 0; seed < 10; ++seed) {
            SCOPED_TRACE("score-attack seed " + std::to_string(seed));
            // The row is copied so the rewrite changes only the copy. Each of the ten seeds gives
            // its own generator state through the fourth word.
            StageRow row = GetStage(63);
            RandState rng{1u, 2u, 3u, seed + 4u};
            RewriteScoreAttackRow(row, area, seed, rng);
            ExpectEveryPlacementHoldsAKind(row, area, true);
        }
}

TEST(GameTables, StagesGetHarderWithTheirSeals) {
    // The first area's leader level never falls as the required seals rise.
    for (int a = 1; a < kStageCount; ++a)
        for (int b = 1; b < kStageCount; ++b) {
            if (a == 13 || b == 13 || a >= 60 || b >= 60) continue; // arena and rewritten stages
            if (GetStage(a).sealLevel < GetStage(b).sealLevel) {
                EXPECT_LE(GetStage(a).enemies[0][2].level, GetStage(b).enemies[0][2].level)
                    << "stage " << a << " vs " << b;
            }
        }
    // Within a stage, the last area is at least as strong as the first.
    for (int s = 1; s < kStageCount; ++s)
        EXPECT_LE(GetStage(s).enemies[0][3].level, GetStage(s).enemies[2][3].level) << s;
}

TEST(GameTables, RestoreUndoesRunTimeRewrites) {
    // These writes change the live tables, which later tests read, so the restore must bring every
    // byte back.
    chrTypeTable[17].ability = 6;
    chrTypeTable[33].ability = 6;
    stageTable[13].music = 15;
    stageTable[13].floorPicture = 11;
    stageTable[63].shrineCount = 14;
    itemKindTable[1].atk = 999;
    RestoreGameTables();
    EXPECT_EQ(std::memcmp(&chrTypeTable, &kChrTypeRows, sizeof chrTypeTable), 0);
    EXPECT_EQ(std::memcmp(&stageTable, &kStageRows, sizeof stageTable), 0);
    EXPECT_EQ(std::memcmp(&itemKindTable, &kItemKindRows, sizeof itemKindTable), 0);
    // Stage 13's music returns to 12, the value the given-rows test expects.
    EXPECT_EQ(stageTable[13].music, 12);
}

TEST(GameTables, SkillValuesAndNames) {
    // Skill 0 gives 0 and out-of-range skill 200 gives 0. Skill 1 at level 3 gives 24 (3 × 4 +
    // 12), and skill 62 at level 7 gives 7.
    EXPECT_EQ(SkillValueAt(0, 5), 0);
    EXPECT_EQ(SkillValueAt(1, 3), 3 * 4 + 12);
    EXPECT_EQ(SkillValueAt(62, 7), 7);
    EXPECT_EQ(SkillValueAt(200, 3), 0);
    EXPECT_EQ(GetSkill(82).threshold, 100);
    struct Case {
        int skill, level;
        const char* text;
    };
    // Level 0 prints the bare name, and a positive level adds "+level".
    const Case cases[] = {
        {2, 0, "Shine Kiss"}, {2, 3, "Shine Kiss+3"}, {0, 0, "--"}, {61, 10, "Shine Blood+10"}};
    for (const Case& c : cases) {
        char out[32];
        EXPECT_STREQ(FormatSkillName(out, sizeof out, c.skill, c.level), c.text);
    }
    // A 6-byte buffer keeps the first five characters plus the terminator, so "Shine Kiss+3" comes
    // back as "Shine".
    char tiny[6];
    EXPECT_STREQ(FormatSkillName(tiny, sizeof tiny, 2, 3), "Shine");
}

} // namespace
