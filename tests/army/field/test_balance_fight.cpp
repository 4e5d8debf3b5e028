// Balance with the real combat code: at every stage along the stage grid, two squads of six
// soldiers at the stage's level cap, equipped with the best blade and ring the player can hold
// there, fight one enemy squad of the stage's last area until one side is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "army/field/area_setup.h"
#include "army/field/enemy_squads.h"
#include "army/field_hooks.h"
#include "army/equipment.h"
#include "army/items.h"
#include "army/stage_grid.h"
#include "army/terrain/terrain.h"
#include "army/army_totals.h"
#include "versus_field.h"

namespace {

// The player fields the two hero squads.
constexpr int kOurSquads = 2;

struct Fight {
    int stage;
    int ticks;
    bool won;
};

std::vector<int> StagesInGridOrder() {
    std::vector<int> stages;
    for (int r = 0; r < kStageGridRows && stageGrid[r][0].stage != kStageGridEnd; ++r)
        for (int c = 0; c < kStageGridColumns; ++c) {
            const int s = stageGrid[r][c].stage;
            if (s == 0 || s == 13 || s >= 60) continue;
            bool seen = false;
            for (int t : stages)
                seen = seen || t == s;
            if (!seen) stages.push_back(s);
        }
    return stages;
}

// The highest item grade a stage's treasures and item boxes can hold, -1 when none.
int DropGrade(const StageRow& row) {
    int grade = -1;
    if (row.treasureCount > 0 && row.treasureChance > 0) grade = row.treasureGrade;
    if (row.boxCount > 0 && row.boxChance > 0)
        grade = std::max(grade, std::max(row.treasureGrade - 1, static_cast<int>(row.boxGradeMin)));
    return grade;
}

// The strongest kind of an item class a player can hold in the stage: drawable up to the highest
// grade the stage itself or any stage of a lower seal level drops, or the stage's own goal or bonus
// kind. The basic kind of the class when none.
int BestKind(const StageRow& row, int itemClass) {
    int grade = DropGrade(row);
    for (int s = 1; s < kStageCount; ++s)
        if (s != 13 && s < 60 && GetStage(s).sealLevel < row.sealLevel)
            grade = std::max(grade, DropGrade(GetStage(s)));
    auto strength = [](const ItemKindRow& k) { return k.atk + k.def + k.hit + k.fourth; };
    int best = 0;
    auto consider = [&](int kind) {
        const ItemKindRow& k = GetItemKind(kind);
        if (k.itemClass != itemClass) return;
        if (best == 0 || strength(k) > strength(GetItemKind(best))) best = kind;
    };
    for (int kind = 1; kind < kItemKindCount; ++kind) {
        const ItemKindRow& k = GetItemKind(kind);
        if (k.randomWeight > 0 && k.grade <= grade) consider(kind);
    }
    if (row.goalItemKind) consider(row.goalItemKind);
    if (row.bonusItemKind) consider(row.bonusItemKind);
    return best != 0 ? best : kBasicKindByClass[itemClass];
}

Fight FightStage(int stage, uint32_t draw = 0) {
    versus_field::ClosedWindow window;
    versus_field::Setup setup;
    setup.platoonsPerSide = 1;
    versus_field::StartVersus(setup); // clears everything; the sides are rebuilt below
    std::memset(&gameState, 0, sizeof gameState);
    ClearSessionState();
    RestoreGameTables();
    versus_field::OpenField();
    // Fought on flat ground: a height map some test before left behind would put hills and holes
    // under the squads and change who wins.
    terrain.Release();
    gameState.sceneMode = 3;
    gameState.currentStage = static_cast<uint16_t>(stage);
    const StageRow& row = GetStage(stage);
    gameState.sealCount = static_cast<uint8_t>(std::min<int>(row.sealLevel, kMaxSeals));
    SeedRand(randState, 4242u + stage + 1000u * draw);
    SeedRand(randState2, 77u + stage + 1000u * draw);
    versusState = VersusState{};
    versusState.flags = kVersusBattle;
    versusState.kind = 4;
    versusState.platoonsPerSide = kOurSquads;

    int ours[2] = {0, 0};
    for (int q = 0; q < kOurSquads; ++q) {
        ours[q] = versus_field::NewSquad(0);
        for (int m = 0; m < 6; ++m) {
            const int type = versus_field::kJobs[m];
            const int weapon = BestKind(row, kClassBlade);
            CChr* c = LiveUnitAt(CreateChr(false, type, 0, GetLevelCap(), false, weapon, 2000u + 10 * q + m));
            if (!c) continue;
            // A ring as well, as a player would give: its fourth stat is what breaks barriers.
            const int ring = CreateItem(BestKind(row, kClassMagic));
            if (ring != 0 && CanEquipItem(*c, ring, nullptr))
                EquipItem(*c, ring);
            else if (ring != 0)
                DeleteItem(ring);
            AttachUnitToNode(ours[q], c);
        }
    }
    EnemyEntry list[5]{};
    SelectAreaEnemies(row, row.areaCount, list);
    const int theirs = versus_field::NewSquad(1);
    if (list[2].type != 0)
        SpawnSquadUnits(list[2], list[3], list[4], theirs, false);
    else
        SpawnSquadUnits(list[0], list[1], list[1], theirs, false);
    versusState.firstPlatoon[0] = NodeAt(ours[0]);
    if (kOurSquads > 1) versusState.secondPlatoon[0] = NodeAt(ours[1]);
    versusState.firstPlatoon[1] = NodeAt(theirs);
    for (int q = 0; q < kOurSquads; ++q)
        DeploySquad(ours[q], 40, 56 + 16 * q, 0.0f);
    DeploySquad(theirs, 90, 64, kPi);
    RecountArmy();
    BuildBattleOrder();
    Fight f{stage, 0, false};
    while (versus_field::BattleGoesOn() && f.ticks < 20000) {
        FieldTick();
        ++f.ticks;
    }
    f.won = static_cast<int32_t>(sideForce[1]) <= 0 && static_cast<int32_t>(sideForce[0]) > 0;
    routeSearch.Stop();
    return f;
}

// Each stage is fought with three draws of the generators: a stage is winnable when the squads
// win at least two of them, and the mean fight length per required seal level (which orders the
// stages along the grid) never falls by more than a tenth from one level to the next.
TEST(BalanceFight, EveryStageIsWinnableAndFightsGrowLonger) {
    const std::vector<int> stages = StagesInGridOrder();
    ASSERT_GT(stages.size(), 10u);
    constexpr int kDraws = 3;
    double sum[kMaxSealLevel + 1] = {};
    int count[kMaxSealLevel + 1] = {};
    for (int s : stages) {
        const int seal = std::min<int>(GetStage(s).sealLevel, kMaxSealLevel);
        int wins = 0;
        for (uint32_t d = 0; d < kDraws; ++d) {
            const Fight f = FightStage(s, d);
            wins += f.won;
            sum[seal] += f.ticks;
            ++count[seal];
        }
        if (wins < kDraws) std::printf("stage %d won %d of %d\n", s, wins, kDraws);
        EXPECT_GE(wins, 2) << "stage " << s << " won " << wins << " of " << kDraws;
    }
    double last = 0;
    for (int seal = 0; seal <= kMaxSealLevel; ++seal) {
        if (count[seal] == 0) continue;
        const double mean = sum[seal] / count[seal];
        std::printf("seal level %d: %d fights, mean length %.0f ticks\n", seal, count[seal], mean);
        EXPECT_GE(mean, last * 0.9) << "seal level " << seal;
        last = mean;
    }
    ResetFieldHooks();
}

// The fights themselves are sound: each ends with one side gone well within the limit, and the
// first stage is won.
TEST(BalanceFight, EveryStageFightEnds) {
    for (int s : StagesInGridOrder()) {
        const Fight f = FightStage(s);
        EXPECT_LT(f.ticks, 20000) << "stage " << s;
        if (s == 1) {
            EXPECT_TRUE(f.won);
        }
    }
    ResetFieldHooks();
}

} // namespace
