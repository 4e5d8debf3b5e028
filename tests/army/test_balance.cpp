// Balance of the authored stage rows: how many blows a Warrior at a stage's level cap, holding the
// best blade the stage drops, needs to fell each monster the stage places. Within one stage every
// placement stays within a band of the stage's median, so no squad is a wall of hundreds of blows
// among monsters that fall in a handful; the area bosses may stand further out. The stages whose
// monsters are drawn by tier at run time (the random stages and the score-attack world) are held
// by their tiers instead: the monsters of one tier, at their pick levels, stay near each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/session_state.h"
#include "army/unit_rules.h"
#include "army/equipment.h"
#include "engine/app/random.h"

namespace {

constexpr int kArenaStage = 13;       // rewritten for every arena match
constexpr int kFirstRandomStage = 60; // 60-62, and the score-attack world 63, draw by tier
constexpr double kBand = 3.0;         // ordinary placements: median / 3 .. median x 3
constexpr double kBossBand = 8.0;     // area bosses: median / 3 .. median x 8

// Mean damage of one landing blow: power u, a draw v in [u / 3, u], defence halved to B, minus a
// draw in [0, B), at least 1.
double MeanBlow(int atk, int def) {
    const int u = std::max(0, atk);
    const int b = std::max(0, def) / 2;
    const int lo = u / 3;
    double sum = 0;
    long n = 0;
    for (int v = lo; v <= u; ++v) {
        if (b == 0) {
            sum += std::max(1, v);
            ++n;
            continue;
        }
        for (int r = 0; r < b; ++r)
            sum += std::max(1, v - b - r);
        n += b;
    }
    return sum / double(n);
}

// The highest item grade a stage's treasures and item boxes can hold.
int DropGrade(const StageRow& row) {
    int grade = -1;
    if (row.treasureCount > 0 && row.treasureChance > 0) grade = row.treasureGrade;
    if (row.boxCount > 0 && row.boxChance > 0)
        grade = std::max(grade, std::max(row.treasureGrade - 1, int(row.boxGradeMin)));
    return grade;
}

// The blade of the highest Atk the stage can give: a drawable blade of a grade it drops, or its
// goal or bonus kind when that is a blade. 0 when none.
int BestBlade(const StageRow& row) {
    const int grade = DropGrade(row);
    int best = 0;
    auto consider = [&](int kind) {
        const ItemKindRow& k = GetItemKind(kind);
        if (k.itemClass != kClassBlade) return;
        if (best == 0 || k.atk > GetItemKind(best).atk) best = kind;
    };
    for (int kind = 1; kind < kItemKindCount; ++kind) {
        const ItemKindRow& k = GetItemKind(kind);
        if (k.randomWeight > 0 && k.grade <= grade) consider(kind);
    }
    if (row.goalItemKind) consider(row.goalItemKind);
    if (row.bonusItemKind) consider(row.bonusItemKind);
    return best;
}

struct Placement {
    int type, level;
    bool boss;
    double swings;
};

struct StageReport {
    int stage, cap, blade, warriorAtk;
    double median;
    std::vector<Placement> placements;
};

// Every monster a stage row places: the three blocks' boss leaders, the boss squads' members
// when there are any, the ordinary leaders when squads are made and their two member types when
// both are given.
std::vector<Placement> Placements(int stage) {
    const StageRow& row = GetStage(stage);
    std::vector<Placement> out;
    auto add = [&](const EnemyEntry& e, bool boss) {
        if (e.type != 0) out.push_back({e.type, e.level, boss, 0});
    };
    for (const auto& block : row.enemies) {
        add(block[0], true);
        if (block[1].count > 0) add(block[1], false);
        if (block[2].count > 0) {
            add(block[2], false);
            if (block[3].count > 0 && block[3].type && block[4].type) {
                add(block[3], false);
                add(block[4], false);
            }
        }
    }
    return out;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

class Balance : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&gameState, 0, sizeof gameState);
        ClearSessionState();
        RestoreGameTables();
        SeedRand(randState, 1);
    }

    // The Warrior of a stage: at the level cap of the stage's required seals, holding the best
    // blade the stage drops. Returns its equipped Atk.
    static int MakeWarrior(int stage, StageReport& rep) {
        const StageRow& row = GetStage(stage);
        gameState.sealCount = uint8_t(std::min<int>(row.sealLevel, kMaxSeals));
        rep.stage = stage;
        rep.cap = GetLevelCap();
        rep.blade = BestBlade(row);
        SeedRand(randState, 1);
        const int slot = CreateChr(false, 3, kFirstPlayerUnit, rep.cap, false, rep.blade, 1000);
        EXPECT_NE(slot, 0);
        rep.warriorAtk = gameState.chrTable[slot].equAtk;
        ReleaseChr(&gameState.chrTable[slot]);
        for (int i = 1; i <= kLastItemSlot; ++i)
            if (gameState.itemTable[i].flags & kItemInUse) DeleteItem(i);
        return rep.warriorAtk;
    }

    // Blows the Warrior needs for a monster of a type at a level, made by the unit rules.
    static double Swings(int atk, int type, int level) {
        const int m = CreateChr(true, type, 0, level, false, 0, 0);
        EXPECT_NE(m, 0);
        if (m == 0) return 0;
        const CChr& monster = gameState.chrTable[m];
        const double swings = monster.maxHp / MeanBlow(atk, monster.equDef);
        ReleaseChr(&gameState.chrTable[m]);
        return swings;
    }

    static StageReport Measure(int stage) {
        StageReport rep{};
        const int atk = MakeWarrior(stage, rep);
        rep.placements = Placements(stage);
        std::vector<double> ordinary;
        for (Placement& p : rep.placements) {
            p.swings = Swings(atk, p.type, p.level);
            if (!p.boss) ordinary.push_back(p.swings);
        }
        if (ordinary.empty())
            for (const Placement& p : rep.placements)
                ordinary.push_back(p.swings);
        rep.median = Median(ordinary);
        return rep;
    }
};

TEST(BalanceFormula, BlowsHalveDefenceAndLandAtLeastOne) {
    // No defence: the mean of v over [u / 3, u].
    EXPECT_DOUBLE_EQ(MeanBlow(9, 0), (3 + 4 + 5 + 6 + 7 + 8 + 9) / 7.0);
    EXPECT_DOUBLE_EQ(MeanBlow(9, 1), MeanBlow(9, 0)); // defence 1 halves to nothing
    // Power 3 against defence 4 (B = 2): v 1..3, minus 2 and a draw of 0 or 1, floored at 1.
    EXPECT_DOUBLE_EQ(MeanBlow(3, 4), 1.0);
    // Power 30 against defence 20 (B = 10): v 10..30, r 0..9.
    double sum = 0;
    for (int v = 10; v <= 30; ++v)
        for (int r = 0; r < 10; ++r)
            sum += std::max(1, v - 10 - r);
    EXPECT_DOUBLE_EQ(MeanBlow(30, 20), sum / 210.0);
    EXPECT_DOUBLE_EQ(MeanBlow(-5, 3), 1.0); // negative power still lands 1
}

TEST_F(Balance, EveryStageHoldsItsPlacementsNearItsMedian) {
    const bool report = std::getenv("MG_BALANCE_REPORT") != nullptr;
    std::vector<double> bySeals[kMaxSeals + 1];
    for (int stage = 1; stage < kFirstRandomStage; ++stage) {
        if (stage == kArenaStage) continue;
        const StageReport rep = Measure(stage);
        SCOPED_TRACE("stage " + std::to_string(stage) + ", Warrior level " + std::to_string(rep.cap) +
                     " Atk " + std::to_string(rep.warriorAtk) + " with kind " + std::to_string(rep.blade) +
                     ", median " + std::to_string(rep.median) + " blows");
        EXPECT_NE(rep.blade, 0) << "the stage drops no blade";
        for (const Placement& p : rep.placements) {
            if (report)
                std::printf("stage %2d cap %2d atk %3d median %6.1f | %-20s L%3d %s %8.1f\n", stage, rep.cap,
                            rep.warriorAtk, rep.median, GetChrType(p.type).name, p.level,
                            p.boss ? "boss" : "    ", p.swings);
            const double hi = rep.median * (p.boss ? kBossBand : kBand);
            EXPECT_GE(p.swings, rep.median / kBand) << GetChrType(p.type).name << " at level " << p.level;
            EXPECT_LE(p.swings, hi) << GetChrType(p.type).name << " at level " << p.level;
        }
        bySeals[std::min<int>(GetStage(stage).sealLevel, kMaxSeals)].push_back(rep.median);
    }
    // Strength rises along the stage grid: the stages that need more seals, played by stronger
    // Warriors, still take more blows.
    double last = 0;
    for (int seals = 0; seals <= kMaxSeals; ++seals) {
        if (bySeals[seals].empty()) continue;
        const double m = Median(bySeals[seals]);
        EXPECT_GT(m, last) << "stages needing " << seals << " seals";
        last = m;
    }
}

// The random stages and the score-attack world draw a monster of a tier at its pick level (give or
// take a level or two): every monster of a tier falls to about as many blows as the others.
TEST_F(Balance, MonstersOfATierStayNearEachOther) {
    StageReport rep{};
    const int atk = MakeWarrior(kFirstRandomStage, rep);
    for (int tier : {1, 2, 3, 4, 5, 10, 11, 12}) {
        std::vector<std::pair<int, double>> members;
        for (int t = 10; t < kChrTypeCount; ++t)
            if (GetChrType(t).tier == tier) members.emplace_back(t, Swings(atk, t, GetChrType(t).pickLevel));
        ASSERT_FALSE(members.empty()) << "tier " << tier;
        std::vector<double> swings;
        for (const auto& m : members)
            swings.push_back(m.second);
        const double median = Median(swings);
        for (const auto& [type, blows] : members) {
            EXPECT_GE(blows, median / kBand) << GetChrType(type).name << " in tier " << tier;
            EXPECT_LE(blows, median * kBand) << GetChrType(type).name << " in tier " << tier;
        }
    }
}

} // namespace
