/*
 * Checks the stage map and the per-area stage setup against the shared globals they use:
 * `gameState`, the mutable `stageTable`, and the generators `randState` and `randState2`. The
 * fixture zeroes `gameState` and restores the game tables around every test. The table-driven
 * tests call `SetUp` or `RestoreGameTables` again for each case, because each case writes into
 * those same globals. The reveal tests walk the grid from the first stage's cell and read back the
 * per-stage progress flags. The setup tests replay the exact draws they expect and compare the
 * generators' states afterwards, so any extra or missing draw shows up.
 */
#include "army/stage_grid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "army/game_state.h"
#include "army/terrain/area_colours.h"
#include "engine/app/random.h"

namespace {

class StageGridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // `gameState` is zeroed first so the restore that follows works on a blank progress
        // record. Restoring again in `TearDown` keeps one test's edits to `stageTable` from
        // reaching later tests.
        std::memset(&gameState, 0, sizeof gameState);
        RestoreGameTables();
    }
    void TearDown() override {
        RestoreGameTables();
        std::memset(&gameState, 0, sizeof gameState);
    }
    static uint16_t Flags(int stage) { return gameState.stageProgress[stage].flags; }
    // Slot 0 is skipped, so a flag set on it never shows up. For example, after a fresh-game
    // reveal, `StagesWith(kStageRevealed)` is {1}.
    static std::set<int> StagesWith(uint16_t bit) {
        std::set<int> out;
        for (int s = 1; s < kStageSlots; ++s)
            if (Flags(s) & bit) out.insert(s);
        return out;
    }
    // This is a linear search by area code that returns -1 when nothing matches. The callers also
    // assert a result above 0, so a match in slot 0 counts as not found as well.
    static int StageWithCode(int code) {
        for (int s = 0; s < kStageCount; ++s)
            if (stageTable[s].areaCode == code) return s;
        return -1;
    }
};

TEST_F(StageGridTest, TheGridHoldsEachStageOnceAndEndsAtRowSixteen) {
    std::set<int> seen;
    int rows = 0;
    // Rows run until the sentinel `kStageGridEnd` appears in column 0. A cell holding stage 0 is
    // empty and is not counted.
    while (stageGrid[rows][0].stage != kStageGridEnd) {
        for (const StageCell& cell : stageGrid[rows])
            if (cell.stage != 0) {
                // `insert().second` is false for a stage met a second time, so any duplicate
                // placement fails here and prints that stage.
                EXPECT_TRUE(seen.insert(cell.stage).second) << cell.stage;
            }
        ++rows;
    }
    EXPECT_EQ(rows, 16);
    EXPECT_EQ(seen.size(), 61u);
    EXPECT_EQ(seen.count(13), 0u);
    EXPECT_EQ(seen.count(15), 0u);
    EXPECT_EQ(stageGrid[0][2].stage, 1);
    EXPECT_EQ(stageGrid[13][2].stage, 63);
}

// Each case names the stages expected to be revealed and to be open, whether the walk reported a
// new stage, and the deepest new row. That row is -1 when nothing new appeared.
TEST_F(StageGridTest, RevealWalkTable) {
    struct Case {
        const char* what;
        void (*prepare)();
        std::set<int> revealed, open;
        bool newStage;
        int deepest;
    };
    const Case cases[] = {
        {"a fresh game shows and opens stage 1 only", [] { SealLevel() = 0; }, {1}, {1}, true, 0},
        {"stage 1 cleared leads down to stage 2, which stops the walk",
         [] { gameState.stageProgress[1].flags = kStageOpen | kStageCleared | kStageRevealed; },
         {1, 2},
         {1, 2},
         true,
         1},
        {"a stage under the seal gate is shown but not opened",
         [] {
             // Stage 1 is cleared so the walk follows its link down. Stage 2 needs seal level 3
             // while the game has 2, so stage 2 is shown but stays closed.
             gameState.stageProgress[1].flags = kStageOpen | kStageCleared | kStageRevealed;
             stageTable[2].sealLevel = 3;
             SealLevel() = 2;
         },
         {1, 2},
         {1},
         true,
         1},
        {"nothing new on a second visit",
         [] { gameState.stageProgress[1].flags = kStageOpen | kStageRevealed; },
         {1},
         {1},
         false,
         -1},
    };
    for (const Case& c : cases) {
        // `SetUp` runs again per case because `prepare` writes into `gameState` and `stageTable`.
        // Without it, one case's gate or flags would leak into the next.
        SetUp();
        c.prepare();
        StageReveal reveal;
        RevealAreas(kFirstStageColumn, kFirstStageRow, reveal);
        EXPECT_EQ(StagesWith(kStageRevealed), c.revealed) << c.what;
        EXPECT_EQ(StagesWith(kStageOpen), c.open) << c.what;
        EXPECT_EQ(reveal.newStage, c.newStage) << c.what;
        EXPECT_EQ(reveal.deepestNewRow, c.deepest) << c.what;
    }
}

TEST_F(StageGridTest, AnOpenStageNotClearedKeepsItsNeighboursHidden) {
    gameState.stageProgress[1].flags = kStageOpen | kStageCleared | kStageRevealed;
    // Stage 2 is open but not cleared, so its own links are not followed. Both stages already
    // carry the revealed flag, so the walk reports nothing new.
    gameState.stageProgress[2].flags = kStageOpen | kStageRevealed; // links down and left
    StageReveal reveal;
    RevealAreas(kFirstStageColumn, kFirstStageRow, reveal);
    EXPECT_EQ(StagesWith(kStageRevealed), (std::set<int>{1, 2}));
    EXPECT_FALSE(reveal.newStage);
}

TEST_F(StageGridTest, EverythingClearedRevealsTheWholeGridAndEnds) {
    // Every link of a cleared stage is followed (stages 21 and 37 are reached by two links each).
    for (int s = 1; s < kStageSlots; ++s)
        gameState.stageProgress[s].flags = kStageCleared;
    // 255 lifts every seal gate. Because the stages start with only the cleared flag, every stage
    // reached is new. The deepest new row, 13, is the row that holds stage 63.
    SealLevel() = 255;
    StageReveal reveal;
    RevealAreas(kFirstStageColumn, kFirstStageRow, reveal);
    const std::set<int> revealed = StagesWith(kStageRevealed);
    EXPECT_EQ(revealed.size(), 61u);
    EXPECT_EQ(revealed.count(13), 0u);
    EXPECT_EQ(revealed.count(15), 0u);
    EXPECT_EQ(CountClearedStages(), 61);
    EXPECT_EQ(LastRevealedStageRow(), 13);
    EXPECT_TRUE(reveal.newStage);
    EXPECT_EQ(reveal.deepestNewRow, 13);
}

// The expected values fit g = level × (percent − 100), in hundredths. For example, 19 at 115 %
// gives g = 285, which is 2.85. Only the tenths digit 8 decides the rounding, so the gain is 3 and
// the result is 22. A negative g is cut toward zero instead. The result is then held between 1 and
// 99.
TEST_F(StageGridTest, ScoreAttackLevelsRoundHalfUpOnTheTenths) {
    struct Case {
        int level, percent, expected;
    };
    const Case cases[] = {
        {10, 120, 12}, // g 200: exact
        {7, 150, 11},  // g 350: 3.5 rounds up
        {7, 130, 9},   // g 210: 2.1 stays
        {9, 60, 6},    // g -360: cut toward zero, never rounded
        {2, 30, 1},    // g -140: 1 - ... kept at 1
        {1, 40, 1},    // g -60: no change
        {99, 200, 99}, // capped
        {0, 100, 1},   // never below 1
        {19, 115, 22}, // g 285: 2.85 -> the tenths digit 8 rounds up
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScoreAttackLevel(c.level, c.percent), c.expected) << c.level << " " << c.percent;
}

// The picker draws from `randState2`, so only that generator is seeded. For a tier that no type
// row holds, the pick falls back to type 9. Otherwise the level must lie within the type's
// `pickLevel` plus or minus its spread (2 from `pickLevel` 10 up, else 1), floored at 1.
TEST_F(StageGridTest, RandomMonsterPicksStayInTheirTierAndSpread) {
    SeedRand(randState2, 4242);
    for (int tier = 1; tier <= 12; ++tier) {
        bool anyRow = false;
        for (int t = 1; t < kChrTypeCount; ++t)
            anyRow |= chrTypeTable[t].tier == tier;
        for (int n = 0; n < 40; ++n) {
            int level = -1;
            const int type = PickRandomMonsterType(tier, tier, &level);
            if (!anyRow) {
                EXPECT_EQ(type, 9);
                continue;
            }
            ASSERT_GT(type, 0);
            EXPECT_EQ(chrTypeTable[type].tier, tier);
            const int pick = chrTypeTable[type].pickLevel;
            const int spread = pick >= 10 ? 2 : 1;
            EXPECT_GE(level, std::max(1, pick - spread)) << type;
            EXPECT_LE(level, std::max(1, pick + spread)) << type;
        }
    }
}

TEST_F(StageGridTest, WithoutSkipsThePickIsTheFirstMatchFromTheStart) {
    // Find a seed whose first draw gives no skip, then work the pick out from the table.
    for (uint32_t seed = 1; seed < 2000; ++seed) {
        RandState probe;
        SeedRand(probe, seed);
        // A first draw of 0 in the range 0–10 stands for "no skip". The seed search keeps only
        // such seeds, so the second draw alone decides where the scan starts.
        if (RandRangeOf(probe, 0, 10) != 0) continue;
        const uint32_t start = RandNext(probe) % kChrTypeCount;
        int expected = 9;
        // The scan starts at the drawn index and wraps around the table. It skips type 0 and takes
        // the first type whose tier lies in 2–3, or 9 if none does. This mirrors the result the
        // picker must give.
        for (int i = 0; i < kChrTypeCount; ++i) {
            const int t = int((start + i) % kChrTypeCount);
            if (t != 0 && chrTypeTable[t].tier >= 2 && chrTypeTable[t].tier <= 3) {
                expected = t;
                break;
            }
        }
        SeedRand(randState2, seed);
        int level = 0;
        EXPECT_EQ(PickRandomMonsterType(2, 3, &level), expected);
        return;
    }
    FAIL() << "no seed without a skip";
}

// The tier range 200–250 matches no row. Advancing a copy three times and comparing it with
// `randState2` shows the fallback consumed exactly three draws.
TEST_F(StageGridTest, NoRowInRangeGivesTypeNineWithItsSpreadAfterThreeDraws) {
    SeedRand(randState2, 77);
    RandState copy = randState2;
    int level = 0;
    EXPECT_EQ(PickRandomMonsterType(200, 250, &level), 9);
    const int pick = chrTypeTable[9].pickLevel;
    const int spread = pick >= 10 ? 2 : 1;
    EXPECT_GE(level, std::max(1, pick - spread));
    // The upper bound here is not floored at 1, unlike the lower one.
    EXPECT_LE(level, pick + spread);
    for (int i = 0; i < 3; ++i)
        RandNext(copy);
    EXPECT_EQ(std::memcmp(&copy, &randState2, sizeof copy), 0);
}

// For the stage with area code 43, each area from 1 to 12 rewrites the stage's music, the patch
// colour set, and list entries 0, 1 and 3. Entries 2 and 4 are not checked.
TEST_F(StageGridTest, TheGauntletRewritesItsGroupsInTheMutableRowOnly) {
    const int stage = StageWithCode(43);
    ASSERT_GT(stage, 0);
    gameState.currentStage = uint16_t(stage);
    struct Case {
        int area;
        uint8_t music;
        int colourSet;
        EnemyEntry e0, e1, e3;
    };
    const EnemyEntry start{7, 7, 7};
    const Case cases[] = {
        {1, 3, 10, start, start, {15, 8, 2}},
        {2, 3, 10, start, start, {15, 9, 3}},
        {3, 11, 10, {48, 3, 7}, {48, 2, 1}, {15, 9, 3}},
        {6, 11, 16, {49, 4, 7}, {22, 9, 3}, {28, 9, 3}},
        {7, 4, 8, start, start, {44, 3, 3}},
        {12, 11, 40, {51, 6, 7}, {51, 2, 1}, {64, 13, 5}},
    };
    for (const Case& c : cases) {
        // Restoring the tables for each case keeps one area's rewrite of the stage row from
        // carrying into the next area's check.
        RestoreGameTables();
        gameState.areaNumber = uint8_t(c.area);
        EnemyEntry list[5] = {start, start, start, start, start};
        // Setting -1 first proves that the value read back was written by this call.
        patchColourSet = -1;
        SetUpStageEnemies(list);
        EXPECT_EQ(stageTable[stage].music, c.music) << c.area;
        EXPECT_EQ(patchColourSet, c.colourSet) << c.area;
        for (auto [got, want] : {std::pair{list[0], c.e0}, {list[1], c.e1}, {list[3], c.e3}}) {
            EXPECT_EQ(got.type, want.type) << c.area;
            EXPECT_EQ(got.level, want.level) << c.area;
            EXPECT_EQ(got.count, want.count) << c.area;
        }
    }
    // Past the twelfth area nothing changes.
    RestoreGameTables();
    gameState.areaNumber = 13;
    EnemyEntry list[5] = {start, start, start, start, start};
    SetUpStageEnemies(list);
    EXPECT_EQ(list[3].type, 7);
    // From area 13 on, the music still equals `kStageRows` for the stage, so the row was left as
    // it was.
    EXPECT_EQ(stageTable[stage].music, kStageRows[stage].music);
}

TEST_F(StageGridTest, TheScoreAttackWorldFollowsItsTable) {
    const int stage = StageWithCode(63);
    ASSERT_GT(stage, 0);
    gameState.currentStage = uint16_t(stage);
    SeedRand(randState, 5);
    SeedRand(randState2, 6);
    // Enemy counts come straight from the area's row of `scoreAttackTable`. Levels are only
    // checked to lie in 1–99, because they depend on draws. The terrain kind is checked against
    // the band the area falls in.
    for (int area : {1, 9, 20, 30}) {
        gameState.areaNumber = uint8_t(area);
        EnemyEntry list[5] = {};
        SetUpStageEnemies(list);
        for (int i = 0; i < 5; ++i) {
            const ScoreAttackEntry& e = scoreAttackTable[area][i];
            EXPECT_EQ(list[i].count, e.count) << area << "/" << i;
            EXPECT_GE(list[i].level, 1);
            EXPECT_LE(list[i].level, 99);
        }
        const uint8_t kind = stageTable[stage].terrainKind;
        if (area <= 3) {
            EXPECT_TRUE(kind == 0 || kind == 3);
        } else if (area < 30) {
            EXPECT_TRUE(kind == 1 || kind == 4);
        } else {
            EXPECT_EQ(kind, 2);
        }
    }
    // The loop ended at area 30, where the shrine count is 12. Area 20 gives 14.
    EXPECT_EQ(stageTable[stage].shrineCount, 12);
    gameState.areaNumber = 20;
    // The temporary array lives until the end of the full expression, so its pointer stays valid
    // for the call.
    SetUpStageEnemies(std::array<EnemyEntry, 5>{}.data());
    EXPECT_EQ(stageTable[stage].shrineCount, 14);
    // An area number past the table (a damaged save) reads the last row.
    gameState.areaNumber = 200;
    EnemyEntry list[5] = {};
    SetUpStageEnemies(list);
    EXPECT_EQ(list[1].count, scoreAttackTable[30][1].count);
    EXPECT_EQ(stageTable[stage].terrainKind, 2);
}

TEST_F(StageGridTest, RandomStagesPickFromTheirBlockAndTerrain) {
    const int stage = StageWithCode(62);
    ASSERT_GT(stage, 0);
    gameState.currentStage = uint16_t(stage);
    SeedRand(randState, 9);
    SeedRand(randState2, 10);
    for (int n = 0; n < 30; ++n) {
        // The area cycles through 1 to `areaCount`, so every area of the stage is set up at least
        // once across the 30 runs.
        gameState.areaNumber = uint8_t(1 + n % stageTable[stage].areaCount);
        EnemyEntry list[5] = {};
        SetUpStageEnemies(list);
        const uint8_t music = stageTable[stage].music;
        EXPECT_TRUE(music >= 3 && music <= 10 && music != 8) << int(music);
        const uint8_t kind = stageTable[stage].terrainKind;
        EXPECT_TRUE(kind == 1 || kind == 2 || kind == 4 || kind == 5) << int(kind);
    }
}

TEST_F(StageGridTest, RandomStagesDrawEachEntryFromTheBlockOfTheArea) {
    // The last area (and any later one) takes the third block, an area past half the count the
    // second, the others the first. Each entry's level in that block is the tier its monster is
    // picked from, the picked level replaces it and the list's count stays. The first stage kind
    // then raises entry 0 by 2-4 and entry 2 by 1-2; the third draws its terrain; the second
    // does neither.
    struct Case {
        int areaCount, area, block;
    };
    const Case cases[] = {{6, 1, 0}, {6, 3, 0}, {6, 4, 1}, {6, 5, 1}, {6, 6, 2},
                          {6, 7, 2}, {5, 2, 0}, {5, 3, 1}, {5, 4, 1}, {5, 5, 2}};
    // Every block gives each entry a tier of its own, so the tier of a pick tells its block.
    const uint8_t tiers[3][5] = {{1, 2, 3, 4, 5}, {2, 3, 4, 5, 1}, {3, 4, 5, 1, 2}};
    for (int code : {60, 61, 62}) {
        const int stage = StageWithCode(code);
        ASSERT_GT(stage, 0);
        gameState.currentStage = uint16_t(stage);
        for (const Case& c : cases) {
            SCOPED_TRACE("code " + std::to_string(code) + " area " + std::to_string(c.area) + " of " +
                         std::to_string(c.areaCount));
            RestoreGameTables();
            StageRow& row = stageTable[stage];
            row.areaCount = uint8_t(c.areaCount);
            // The terrain is preset to 3 so that a stage which does not redraw its terrain (codes
            // 60 and 61) must leave it at 3.
            row.terrainKind = 3;
            for (int b = 0; b < 3; ++b)
                for (int i = 0; i < 5; ++i)
                    row.enemies[b][i] = EnemyEntry{uint16_t(40 + b), tiers[b][i], uint8_t(9 - i)};
            gameState.areaNumber = uint8_t(c.area);
            // The seed differs for each code, area and area count, so every case exercises a
            // different draw sequence.
            const uint32_t seed = uint32_t(100 * code + c.area + 10 * c.areaCount);
            SeedRand(randState, seed);
            SeedRand(randState2, seed + 1);

            // The same draws worked out step by step: music from the first generator, the
            // picks, bumps and terrain from the second.
            RandState music = randState;
            int expectedMusic = RandRangeOf(music, 3, 10);
            if (expectedMusic == 8) expectedMusic = RandRangeOf(music, 3, 7);
            // The expected picks, bumps and terrain are replayed on `randState2` itself. It is
            // then rewound to `start2`, so `SetUpStageEnemies` makes the same draws. `end2`
            // records where it must finish.
            const RandState start2 = randState2;
            int types[5], levels[5];
            for (int i = 0; i < 5; ++i)
                types[i] = PickRandomMonsterType(tiers[c.block][i], tiers[c.block][i], &levels[i]);
            int expectedTerrain = 3;
            if (code == 60) {
                levels[0] += Rand2Range(2, 4);
                levels[2] += Rand2Range(1, 2);
            } else if (code == 62) {
                // A first draw below 50 out of 100 chooses terrain 1–2, otherwise 4–5.
                expectedTerrain = RandNext(randState2) % 100 < 50 ? Rand2Range(1, 2) : Rand2Range(4, 5);
            }
            const RandState end2 = randState2;
            randState2 = start2;

            EnemyEntry list[5];
            for (int i = 0; i < 5; ++i)
                list[i] = EnemyEntry{7, 1, uint8_t(20 + i)};
            SetUpStageEnemies(list);
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(list[i].type, types[i]) << i;
                EXPECT_EQ(chrTypeTable[list[i].type].tier, tiers[c.block][i]) << i;
                EXPECT_EQ(list[i].level, levels[i]) << i;
                EXPECT_EQ(list[i].count, 20 + i) << i;
            }
            EXPECT_EQ(row.music, expectedMusic);
            // Matching generator states show the stage setup made exactly the draws replayed
            // above, no more and no fewer, on each generator.
            EXPECT_EQ(std::memcmp(&music, &randState, sizeof music), 0);
            EXPECT_EQ(row.terrainKind, expectedTerrain);
            EXPECT_EQ(std::memcmp(&end2, &randState2, sizeof end2), 0);
        }
    }
}

TEST_F(StageGridTest, BossNamesByAreaCode) {
    const int last = StageWithCode(63);
    ASSERT_GT(last, 0);
    const char* name = nullptr;
    // The subtitle starts as a non-null value so the test can see `GetBossName` set it to
    // `nullptr` for stage 1.
    const char* subtitle = "x";
    gameState.currentStage = uint16_t(last);
    GetBossName(&name, &subtitle);
    EXPECT_STREQ(name, "Last Grisk Battle");
    gameState.currentStage = 1;
    GetBossName(&name, &subtitle);
    EXPECT_STREQ(name, "Earth dragon Linark");
    EXPECT_EQ(subtitle, nullptr);
}

} // namespace
