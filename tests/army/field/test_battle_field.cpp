/*
 * Unit tests of the field's building blocks against the game's real tables: how area seeds are
 * derived, how stage rows are rewritten, floor bands and darkness, which sounds and music tracks
 * are chosen, stage-kind queries, enemy squad spawning, the map generation passes and the layout
 * of the battle object. The tests write the shared globals (gameState, stageTable, fieldState,
 * terrain, the generators) directly, so each fixture resets them. StageSetup zeroes the field and
 * versus state on entry and restores the game tables on exit. EnemySquads builds a fresh formation
 * with spread points on top of that. MapGeneration then adds a reset field with its objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "../rules_fixture.h"
#include "fnv_hash.h"
#include "army/field/area_setup.h"
#include "army/field/battle.h"
#include "army/field/enemy_squads.h"
#include "army/field/field_loop.h"
#include "army/field/field_objects.h"
#include "army/field/field_reset.h"
#include "army/field/field_state.h"
#include "army/field/unit_movement.h"
#include "army/stage_grid.h"
#include "army/terrain/area_colours.h"
#include "army/terrain/area_tint.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "engine/app/image_globals.h"
#include "engine/platform/headless.h"
#include "engine/render/render_tables.h"

namespace {

// ---- seeds and the stage row ----

TEST(AreaSeeds, OrdinaryAndRandomStages) {
    // The cases fit mapSeed = first argument + 100 × area (1000 + 300 = 1300) and enemySeed =
    // second argument + 50 × area (77 + 150). The random-stage form differs only by also adding
    // the first argument to the enemy seed.
    const AreaSeeds o = OrdinaryAreaSeeds(1000, 77, 3);
    EXPECT_EQ(o.mapSeed, 1300);
    EXPECT_EQ(o.enemySeed, 77 + 150);
    const AreaSeeds r = RandomStageSeeds(1000, 77, 3);
    EXPECT_EQ(r.mapSeed, 1300);
    EXPECT_EQ(r.enemySeed, 77 + 150 + 1000);
}

// The zeroed fieldState and versusState keep flags left by an earlier test, such as kVersusBattle
// or kFieldAreaOver, from steering PrepareAreaSeeds or FieldBgmTrack.
class StageSetup : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        std::memset(&fieldState, 0, sizeof fieldState);
        std::memset(&versusState, 0, sizeof versusState);
    }
    void TearDown() override {
        // UseStage and several tests write stageTable and chrTypeTable rows in place; restoring
        // the tables here keeps those edits from reaching the next test.
        RestoreGameTables();
        RulesTest::TearDown();
    }
    // Stage s as an ordinary stage of `areas` areas with area code `code`.
    static StageRow& UseStage(int s, int code, int areas, int kind = 0) {
        // The queries under test read the row through gameState.currentStage, so the stage is made
        // current as well as edited.
        gameState.currentStage = static_cast<uint16_t>(s);
        StageRow& row = stageTable[s];
        row.areaCode = static_cast<uint16_t>(code);
        row.areaCount = static_cast<uint8_t>(areas);
        row.kind = static_cast<uint8_t>(kind);
        return row;
    }
};

// Area 4 of 4, boss not beaten: the map seed is the fixed hidden-boss seed. The enemy seed still
// follows the usual rule, 5 + 50 × 4 = 205.
TEST_F(StageSetup, HiddenBossMapSeedUntilTheBossIsBeaten) {
    StageRow& row = UseStage(20, 32, 4);
    row.stageSeed = 5;
    gameState.areaSeed = 400;
    gameState.areaNumber = 4;
    PrepareAreaSeeds();
    EXPECT_EQ(fieldState.mapSeed, kHiddenBossMapSeed);
    EXPECT_EQ(fieldState.enemySeed, 5 + 200);

    // Once the stage's boss is beaten, the last area gets the ordinary map seed back: 400 + 100 ×
    // 4 = 800.
    gameState.stageProgress[20].flags |= kStageBossBeaten;
    PrepareAreaSeeds();
    EXPECT_EQ(fieldState.mapSeed, 800);

    gameState.stageProgress[20].flags = 0;
    gameState.areaNumber = 3; // not the last area
    PrepareAreaSeeds();
    // Area 3 of 4 is not the last, so the boss flag is not consulted: 400 + 100 × 3 = 700.
    EXPECT_EQ(fieldState.mapSeed, 700);
}

TEST_F(StageSetup, RandomStagesRedrawTheAreaSeedInAreaOneOnly) {
    // On this stage row (code 60, floor type 0), area 1 draws a fresh area seed from the generator
    // seeded by Seed(42) instead of keeping the 123 set above.
    StageRow& row = UseStage(30, 60, 5);
    row.stageSeed = 9;
    row.floorType = 0;
    gameState.areaSeed = 123;
    gameState.areaNumber = 1;
    Seed(42);
    PrepareAreaSeeds();
    const uint32_t drawn = gameState.areaSeed;
    // The drawn seed stays within 31 bits. Both derived seeds use it as their base: map = drawn +
    // 100 × 1, enemy = stage seed 9 + 50 × 1 + drawn.
    EXPECT_LE(drawn, 0x7fffffffu);
    EXPECT_EQ(fieldState.mapSeed, static_cast<int32_t>(drawn + 100));
    EXPECT_EQ(fieldState.enemySeed, static_cast<int32_t>(9 + 50 + drawn));
    EXPECT_EQ(row.floorPicture, 0);
    // The colour sets are redrawn as a pair: an even ground set with the cliff set right after it.
    EXPECT_EQ(groundColourSet % 2, 0);
    EXPECT_EQ(cliffColourSet, groundColourSet + 1);

    // Area 2 keeps the seed drawn in area 1, and only the per-area offset grows, to drawn + 200.
    gameState.areaNumber = 2;
    PrepareAreaSeeds();
    EXPECT_EQ(gameState.areaSeed, drawn);
    EXPECT_EQ(fieldState.mapSeed, static_cast<int32_t>(drawn + 200));
}

TEST_F(StageSetup, ScoreAttackLastAreaTakesItsFixedColoursAndFloor) {
    // Area 30 of a 30-area score-attack row (kind 2) does not take colours from a draw. It gets
    // fixed patch, ground and cliff sets and a fixed floor picture and type.
    StageRow& row = UseStage(40, kScoreAttackArea, 30, 2);
    gameState.areaNumber = 30;
    PrepareAreaSeeds();
    EXPECT_EQ(patchColourSet, 52);
    EXPECT_EQ(groundColourSet, 48);
    EXPECT_EQ(cliffColourSet, 61);
    EXPECT_EQ(row.floorPicture, 11);
    EXPECT_EQ(row.floorType, 4);
}

TEST_F(StageSetup, VersusSeedsComeFromTheGenerator) {
    // In a versus battle the seeds come straight from randState. The copy is taken before
    // PrepareAreaSeeds and advances on its own, so its first two 31-bit draws predict the map seed
    // (also stored as the area seed) and then the enemy seed.
    versusState.flags = kVersusBattle;
    UseStage(13, 10, 1);
    Seed(7);
    RandState copy = randState;
    const uint32_t a = RandNext(copy) & 0x7fffffff;
    const uint32_t b = RandNext(copy) & 0x7fffffff;
    PrepareAreaSeeds();
    EXPECT_EQ(fieldState.mapSeed, static_cast<int32_t>(a));
    EXPECT_EQ(gameState.areaSeed, a);
    EXPECT_EQ(fieldState.enemySeed, static_cast<int32_t>(b));
}

TEST(AreaEnemies, BlockByArea) {
    // A row holds three blocks of five enemy records. The cases pin which block each area of an
    // 8-area row takes for its first four records and which block supplies the fifth. Areas 8 and
    // 9 both take block 2, so an area past the count still gets a list.
    StageRow row{};
    row.areaCount = 8;
    for (int b = 0; b < 3; ++b)
        for (int i = 0; i < 5; ++i)
            row.enemies[b][i].type = static_cast<uint16_t>(100 * (b + 1) + i);
    struct Case {
        int area;
        uint16_t expect[5];
    } cases[] = {
        {1, {100, 101, 102, 103, 104}}, {2, {100, 101, 102, 103, 204}}, {4, {100, 101, 102, 103, 204}},
        {5, {200, 201, 202, 203, 104}}, {7, {200, 201, 202, 203, 204}}, {8, {300, 301, 302, 303, 304}},
        {9, {300, 301, 302, 303, 304}},
    };
    for (const Case& c : cases) {
        EnemyEntry list[5];
        SelectAreaEnemies(row, c.area, list);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(list[i].type, c.expect[i]) << "area " << c.area << " record " << i;
    }
}

TEST(ScoreAttackRow, RewriteByArea) {
    // The counts and grades depend on the area and on g. Across every case the floor type stays at
    // 3 or below and the box chance is 100. The two area-3 rows show that g alone moves the
    // treasure grade between 4 and 5.
    struct Case {
        int area;
        uint32_t g;
        int shrines, boxGrade, boxes, chance, treasures, grade;
    } cases[] = {
        {1, 0, 3, 4, 1, 77, 1, 4},   {3, 1, 3, 4, 1, 79, 1, 5},   {3, 2, 3, 4, 1, 79, 1, 4},
        {6, 0, 3, 4, 2, 82, 1, 5},   {7, 3, 3, 4, 2, 83, 1, 5},   {15, 0, 4, 4, 9, 91, 1, 5},
        {20, 1, 5, 4, 2, 96, 2, 4},  {25, 0, 6, 4, 9, 100, 2, 5}, {28, 0, 6, 5, 2, 100, 3, 5},
        {26, 1, 6, 4, 2, 100, 2, 4},
    };
    for (const Case& c : cases) {
        StageRow row{};
        RandState rng{};
        // rng is default-constructed and passed by reference, so the rewrite's draws come from it
        // and not from the game's generators.
        RewriteScoreAttackRow(row, c.area, c.g, rng);
        EXPECT_LE(row.floorType, 3);
        EXPECT_EQ(row.shrineCount, c.shrines) << c.area;
        EXPECT_EQ(row.boxChance, 100);
        EXPECT_EQ(row.boxGradeMin, c.boxGrade) << c.area;
        EXPECT_EQ(row.boxCount, c.boxes) << c.area;
        EXPECT_EQ(row.treasureChance, c.chance) << c.area;
        EXPECT_EQ(row.treasureCount, c.treasures) << c.area;
        EXPECT_EQ(row.treasureGrade, c.grade) << c.area << " G " << c.g;
    }
}

TEST(FloorBands, ByFloorType) {
    int lo = 0, hi = 0;
    // Floor type 0 has no band and returns false. The cases below use divisor 6 and top height
    // 255, the values MapGeneration's shaping test sets.
    EXPECT_FALSE(FloorBand(0, 6, 255, &lo, &hi));
    ASSERT_TRUE(FloorBand(4, 6, 255, &lo, &hi));
    EXPECT_EQ(lo, 18);
    EXPECT_EQ(hi, 42);
    ASSERT_TRUE(FloorBand(1, 6, 255, &lo, &hi));
    EXPECT_EQ(lo, 84);
    EXPECT_EQ(hi, 255);
    // Types 2 and 3 share one band, 66..84.
    for (int t : {2, 3}) {
        ASSERT_TRUE(FloorBand(t, 6, 255, &lo, &hi));
        EXPECT_EQ(lo, 66);
        EXPECT_EQ(hi, 84);
    }
}

TEST(AreaDarkness, ByStageCodeColourAndArea) {
    // Stage 1, the listed area codes, colour index 34 and a waiting boss each pin the darkness at
    // 40. Otherwise it rises with the area (5, 10, 60) and stays at 90 from area 10 on, through
    // area 30.
    struct Case {
        const char* what;
        int stage, code, colour, area;
        bool boss;
        int darkness;
    } cases[] = {
        {"stage 1", 1, 5, 0, 3, false, 40},     {"code 46", 4, 46, 0, 3, false, 40},
        {"code 59", 4, 59, 0, 3, false, 40},    {"code 17", 4, 17, 0, 3, false, 40},
        {"code 58", 4, 58, 0, 3, false, 40},    {"colour 34", 4, 5, 34, 3, false, 40},
        {"a boss waits", 4, 5, 0, 3, true, 40}, {"area 1", 4, 5, 0, 1, false, 5},
        {"area 2", 4, 5, 0, 2, false, 10},      {"area 7", 4, 5, 0, 7, false, 60},
        {"area 10", 4, 5, 0, 10, false, 90},    {"area 11", 4, 5, 0, 11, false, 90},
        {"area 30", 4, 5, 0, 30, false, 90},
    };
    for (const Case& c : cases) {
        StageRow row{};
        row.areaCode = static_cast<uint16_t>(c.code);
        row.colourIndex = static_cast<uint8_t>(c.colour);
        EXPECT_EQ(AreaDarkness(c.stage, row, c.area, c.boss), c.darkness) << c.what;
    }
}

// ---- steps of the field loop ----

TEST(FieldSounds, PriorityAndEachRows) {
    // last carries the looped row's slot between calls, and -1 means none. The return value is how
    // many sound numbers were written to out, whose capacity is 32.
    int last = -1;
    int out[32];
    // Every bit of the each-rows plays; of a first-of row only the first in the row's order.
    uint32_t words[2] = {(1u << 0) | (1u << 24) | (1u << 23) | (1u << 12) | (1u << 25) | (1u << 30) |
                             (1u << 28) | (1u << 17),
                         (1u << 0) | (1u << 4) | (1u << 6) | (1u << 5)};
    const int n = CollectRequestedSounds(words, 0, &last, out, 32);
    const std::vector<int> got(out, out + n);
    // The output follows the rows' priority order, not bit order. That is why word 0's bit 24 (81)
    // comes before bit 0 (14).
    EXPECT_EQ(got, (std::vector<int>{81, 80, 14, 37, 10, 106, 112, 87}));
    // None of these bits is word 0's bit 4, the looped row, so nothing is remembered.
    EXPECT_EQ(last, -1);
}

TEST(FieldSounds, LoopedRowPlaysOnceWhileRepeated) {
    int last = -1;
    int out[32];
    // Word 0's bit 4 is the looped row: it plays 34 + slot, so slot 1 plays 35.
    const uint32_t hit[2] = {1u << 4, 0}; // 34 + r
    EXPECT_EQ(CollectRequestedSounds(hit, 1, &last, out, 32), 1);
    EXPECT_EQ(out[0], 35);
    // While the same slot keeps requesting the looped row, it is suppressed after the first play.
    EXPECT_EQ(CollectRequestedSounds(hit, 1, &last, out, 32), 0); // the same slot again: silent
    const uint32_t other[2] = {1u << 4, 0};
    EXPECT_EQ(CollectRequestedSounds(other, 2, &last, out, 32), 1); // another slot of the row
    EXPECT_EQ(out[0], 36);
    const uint32_t none[2] = {0, 0};
    // A frame with no request clears last back to -1. This is what lets the looped sound start
    // again on the next request.
    EXPECT_EQ(CollectRequestedSounds(none, 2, &last, out, 32), 0);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(CollectRequestedSounds(other, 2, &last, out, 32), 1); // heard again after a gap
    // The row's order: bit 29 before bit 1.
    const uint32_t both[2] = {(1u << 29) | (1u << 1), 0};
    // Only one sound of this row plays per call. Bit 29 ranks before bit 1, so 72 is the one
    // chosen.
    EXPECT_EQ(CollectRequestedSounds(both, 0, &last, out, 32), 1);
    EXPECT_EQ(out[0], 72);
}

// Sounds are played per frame, and how many frames a battle runs depends on the machine and on
// pauses: the looped row's variant must not move the generators the battle's rules draw from.
TEST(FieldSounds, TheLoopedVariantLeavesTheGameGeneratorsAlone) {
    // Arbitrary but distinct states for the rules generator and the map generator. The check is
    // plain equality after the frames, so any draw from either would show.
    const RandState rules{11u, 22u, 33u, 44u}, map{55u, 66u, 77u, 88u};
    randState = rules;
    randState2 = map;
    // The repeat guard is reset before the frames and again after them, so the looped row's
    // remembered slot neither depends on an earlier test nor leaks into a later one.
    ResetSoundRepeatGuard();
    for (int frame = 0; frame < 12; ++frame) {
        soundRequests[0] = frame % 3 == 2 ? 0 : 1u << 4; // the looped row twice, then a frame without
        soundRequests[1] = 0;
        PlayRequestedSounds();
    }
    soundRequests[0] = 0;
    ResetSoundRepeatGuard();
    auto same = [](const RandState& a, const RandState& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    };
    EXPECT_TRUE(same(randState, rules));
    EXPECT_TRUE(same(randState2, map));
}

// Same setup as StageSetup, grouped apart for the music and stage-kind queries.
class FieldQueries : public StageSetup {};

TEST_F(FieldQueries, MusicByStageAndArea) {
    // Areas before the last play the row's own track (7). The last area of four switches to 11,
    // and area code 62 to 12.
    StageRow& row = UseStage(5, 10, 4);
    row.music = 7;
    gameState.areaNumber = 1;
    EXPECT_EQ(FieldBgmTrack(), 7);
    gameState.areaNumber = 2;
    EXPECT_EQ(FieldBgmTrack(), 7);
    gameState.areaNumber = 4;
    EXPECT_EQ(FieldBgmTrack(), 11);
    row.areaCode = 62;
    EXPECT_EQ(FieldBgmTrack(), 12);
    // Once the area is over, the track becomes 2, except on code 58, which gets 0.
    fieldState.flags |= kFieldAreaOver;
    EXPECT_EQ(FieldBgmTrack(), 2);
    row.areaCode = 58;
    EXPECT_EQ(FieldBgmTrack(), 0);
    fieldState.flags = 0;

    // A boss stage's last area while its boss stands.
    row.kind = 2;
    row.areaCode = 44;
    EXPECT_EQ(FieldBgmTrack(), 0);
    row.areaCode = 58;
    EXPECT_EQ(FieldBgmTrack(), 18);
    row.areaCode = 10;
    EXPECT_EQ(FieldBgmTrack(), 12);
    // With the boss beaten, code 10's last area falls back to the last-area track 11 instead of
    // the boss-stage 12.
    gameState.stageProgress[5].flags |= kStageBossBeaten;
    EXPECT_EQ(FieldBgmTrack(), 11);

    // The score-attack world.
    row.areaCode = kScoreAttackArea;
    row.areaCount = 30;
    // The score-attack world's track follows (area, track) pairs: 0 in area 1, rising to 18 by
    // area 28. The pairs are not monotonic in area: 12 at 9 and 18, 11 at 12.
    const std::pair<int, int> sa[] = {{1, 0},   {2, 7},   {3, 11},  {9, 12},
                                      {18, 12}, {12, 11}, {28, 18}, {29, 18}};
    for (auto [area, track] : sa) {
        gameState.areaNumber = static_cast<uint8_t>(area);
        EXPECT_EQ(FieldBgmTrack(), track) << area;
    }
    fieldState.flags |= kFieldAreaOver;
    // In the score-attack world, an area that is over asks for the music to stop outright instead
    // of switching to track 2.
    EXPECT_EQ(FieldBgmTrack(), kBgmStopNow);
}

TEST_F(FieldQueries, StageKinds) {
    StageRow& row = UseStage(1, 10, 3, 2);
    gameState.areaNumber = 3;
    // Stage 1 is never the last area, not even at area 3 of 3.
    EXPECT_FALSE(IsLastArea()); // stage 1 never counts
    EXPECT_FALSE(IsBossAreaPending(true));
    UseStage(8, 10, 3, 2);
    EXPECT_TRUE(IsLastArea());
    // On stage 8 at its last area with kind 2, IsBossAreaPending(false) holds until the boss is
    // beaten. After that only the true form still holds.
    EXPECT_TRUE(IsBossAreaPending(false));
    gameState.stageProgress[8].flags |= kStageBossBeaten;
    EXPECT_FALSE(IsBossAreaPending(false));
    EXPECT_TRUE(IsBossAreaPending(true));
    stageTable[8].areaCode = kScoreAttackArea;
    // The score-attack area code keeps IsBossAreaPending(false) true even though the boss is
    // marked beaten.
    EXPECT_TRUE(IsBossAreaPending(false));
    EXPECT_TRUE(IsSpecialStage());
    // With kind 0 the stage is no longer special, and even the true form of IsBossAreaPending is
    // false.
    stageTable[8].kind = 0;
    EXPECT_FALSE(IsSpecialStage());
    EXPECT_FALSE(IsBossAreaPending(true));
    (void)row;
}

TEST(StageMissions, ClearedStages) {
    // Each pair is (stage, mission). Stage 1 maps to mission 0, and a stage with no clear mission,
    // such as 3, maps to -1.
    const std::pair<int, int> cases[] = {{1, 0},   {2, 1},   {6, 11},  {9, 10},  {17, 9},
                                         {26, 12}, {31, 13}, {35, 14}, {43, 15}, {3, -1}};
    for (auto [stage, mission] : cases)
        EXPECT_EQ(StageClearMission(stage), mission) << stage;
}

// ---- enemy squads ----

class EnemySquads : public StageSetup {
  protected:
    void SetUp() override {
        StageSetup::SetUp();
        // The formation is rebuilt and side roots 1 and 2 are set, so the enemy squad parent
        // exists before any spawn.
        ASSERT_GT(ResetFormation(), 0);
        sideRoots[0] = 1;
        sideRoots[1] = 2;
        UseStage(5, 10, 4);
        gameState.areaNumber = 1;
        // Distinct spread points (5 + 4p, 6 + p) let LeaderCell tell which point each squad was
        // placed at.
        for (int p = 0; p < kSpreadPoints; ++p)
            terrain.grid.points[p] = GridPoint{static_cast<int16_t>(5 + 4 * p), static_cast<int16_t>(6 + p)};
        // The enemy list and the field grid are cleared, so spawns start from empty records and
        // free cells.
        std::memset(stageEnemyList, 0, sizeof stageEnemyList);
        std::memset(fieldGrid, 0, sizeof fieldGrid);
    }
    static int Members(int childIndex) {
        // -1 when the parent or the squad node is missing, which keeps an absent squad apart from
        // an empty one (0).
        const CPlaNode* parent = LiveNodeAt(GetEnemySquadParent());
        const CPlaNode* squad = parent ? LiveNodeAt(parent->children[childIndex]) : nullptr;
        return squad ? NodeChildCount(*squad) : -1;
    }
    // The field cell the leader of the enemy's squad `childIndex` stands on ((-1, -1) none).
    static GridPoint LeaderCell(int childIndex) {
        const CPlaNode* parent = LiveNodeAt(GetEnemySquadParent());
        const CPlaNode* squad = parent ? LiveNodeAt(parent->children[childIndex]) : nullptr;
        const CChr* leader = squad ? LiveUnitAt(squad->children[0]) : nullptr;
        if (!leader) return GridPoint{-1, -1};
        return GridPoint{static_cast<int16_t>(FieldCellOf(leader->x)),
                         static_cast<int16_t>(FieldCellOf(leader->y))};
    }
    static int EnemyUnits() {
        int n = 0;
        // An enemy unit slot counts as used when its index is nonzero.
        for (int i = kFirstEnemyUnit; i <= kLastEnemyUnit; ++i)
            if (gameState.chrTable[i].index != 0) ++n;
        return n;
    }
};

TEST_F(EnemySquads, BossAndOrdinarySquads) {
    stageEnemyList[0] = EnemyEntry{20, 5, 0};
    // Record 0 is the boss leader and record 1 its members: a count of 14 gives 11 members, so the
    // boss squad has 12. Record 2 asks for two ordinary squads, each a leader plus record 3's
    // three members, 4 each. The total is 12 + 4 + 4 = 20.
    stageEnemyList[1] = EnemyEntry{12, 3, 14}; // 14 members asked: 11 made
    stageEnemyList[2] = EnemyEntry{15, 4, 2};
    stageEnemyList[3] = EnemyEntry{11, 2, 3};
    stageEnemyList[4] = EnemyEntry{13, 2, 0};
    SeedRand(randState2, 99);
    EXPECT_EQ(SpawnStageEnemies(), 0);
    EXPECT_EQ(Members(0), 12);
    EXPECT_EQ(Members(1), 4);
    EXPECT_EQ(Members(2), 4);
    EXPECT_EQ(Members(3), 0);
    EXPECT_EQ(EnemyUnits(), 20);
    // The boss squad stands at point 2, the first two ordinary squads at points 3 and 1.
    const struct { int childIndex, point; } placed[] = {{0, 2}, {1, 3}, {2, 1}};
    for (const auto& p : placed) {
        // A leader stands at 3 × the spread point's coordinates, so the field-cell scale is three
        // cells per grid point.
        EXPECT_EQ(LeaderCell(p.childIndex).x, 3 * terrain.grid.points[p.point].x) << "squad " << p.childIndex;
        EXPECT_EQ(LeaderCell(p.childIndex).y, 3 * terrain.grid.points[p.point].y) << "squad " << p.childIndex;
    }
    // Every squad node of the enemy carries the enemy bit; the boss leader is marked.
    const CPlaNode* parent = LiveNodeAt(GetEnemySquadParent());
    ASSERT_NE(parent, nullptr);
    EXPECT_TRUE(NodeIsEnemy(*LiveNodeAt(parent->children[0])));
    const CChr& boss = gameState.chrTable[LiveNodeAt(parent->children[0])->children[0]];
    EXPECT_EQ(boss.type, 20);
    // An ordinary stage's boss leader carries the leader mark, not the boss mark.
    EXPECT_EQ(boss.flags & kChrLeaderMask, kChrLeaderMark);
}

TEST_F(EnemySquads, EmptyRecordsMakeFewerUnits) {
    // No boss type: no boss squad; no ordinary squads with a count of 0.
    stageEnemyList[0] = EnemyEntry{0, 5, 0};
    stageEnemyList[2] = EnemyEntry{15, 4, 0};
    SpawnStageEnemies();
    EXPECT_EQ(EnemyUnits(), 0);
    // A member type of 0: leaders only.
    stageEnemyList[0] = EnemyEntry{20, 5, 0};
    stageEnemyList[1] = EnemyEntry{0, 3, 5};
    stageEnemyList[2] = EnemyEntry{15, 4, 3};
    stageEnemyList[3] = EnemyEntry{11, 2, 3};
    stageEnemyList[4] = EnemyEntry{0, 2, 0};
    // Record 2 asks for three leaders, and with record 3's type 0 they stay one-unit squads.
    SpawnStageEnemies();
    EXPECT_EQ(Members(0), 1);
    EXPECT_EQ(Members(1), 1);
    EXPECT_EQ(Members(3), 1);
}

TEST_F(EnemySquads, NoSquadPastTheEleventh) {
    // Fourteen squads are asked for, but only child indices 1..11 are filled, each with a lone
    // leader, because records 3 and 4 were cleared in SetUp.
    stageEnemyList[2] = EnemyEntry{15, 1, 14};
    SpawnStageEnemies();
    for (int i = 1; i <= 11; ++i)
        EXPECT_EQ(Members(i), 1) << i;
    EXPECT_EQ(EnemyUnits(), 11);
    int x = 0, y = 0;
    // With eleven ordinary squads already placed, a further SpawnEnemySquad call returns 0.
    EXPECT_EQ(SpawnEnemySquad(stageEnemyList[2], stageEnemyList[3], stageEnemyList[4], false, 11, &x, &y), 0);
}

TEST_F(EnemySquads, FinalBossCarriesTheGoalItemAndBarrier) {
    // Kind 2 at its last area (3 of 3) turns the boss into the final boss: the boss mark, the
    // stage's goal item, and the type's barrier plus 6, capped at 255.
    StageRow& row = UseStage(8, 10, 3, 2);
    row.goalItemKind = 140;
    gameState.areaNumber = 3;
    stageEnemyList[0] = EnemyEntry{20, 5, 0};
    SpawnStageEnemies();
    const CPlaNode* parent = LiveNodeAt(GetEnemySquadParent());
    const CChr& boss = gameState.chrTable[LiveNodeAt(parent->children[0])->children[0]];
    EXPECT_EQ(boss.flags & kChrLeaderMask, kChrBossMark);
    EXPECT_EQ(boss.carriedItemKind, 140);
    EXPECT_EQ(boss.barrier, std::min(255, GetChrType(20).barrier + 6));

    // Beaten once: record 2 leads the boss squad.
    ReleaseAllEnemies();
    // The units are released and the boss squad's children detached, so the second spawn reuses
    // child 0 instead of finding it occupied.
    DetachAllUnits(parent->children[0]);
    gameState.stageProgress[8].flags |= kStageBossBeaten;
    stageEnemyList[2] = EnemyEntry{15, 4, 0};
    SpawnStageEnemies();
    const CChr& second = gameState.chrTable[LiveNodeAt(parent->children[0])->children[0]];
    EXPECT_EQ(second.type, 15);
}

TEST_F(EnemySquads, DemonAbilities) {
    // For each of 14 draws, type 32 copies type 17's ability. Type 33 copies it too, except that
    // abilities 1 and 2 become 6, so type 33 never has 1 or 2.
    for (uint32_t d = 0; d < 14; ++d) {
        SetDemonAbilities(d);
        const uint8_t a = chrTypeTable[17].ability;
        EXPECT_EQ(chrTypeTable[32].ability, a);
        EXPECT_NE(chrTypeTable[33].ability, 1);
        EXPECT_NE(chrTypeTable[33].ability, 2);
        if (a != 1 && a != 2) {
            EXPECT_EQ(chrTypeTable[33].ability, a);
        } else {
            EXPECT_EQ(chrTypeTable[33].ability, 6);
        }
    }
    // SetDemonAbilities writes chrTypeTable in place. Restoring brings back the constant rows from
    // kChrTypeRows.
    RestoreGameTables();
    EXPECT_EQ(chrTypeTable[17].ability, kChrTypeRows[17].ability);
}

TEST_F(EnemySquads, FindFreeSquad) {
    int squad = 0, slot = -1;
    // On an empty field the first free squad is the enemy parent's child 0, slot 0, and the call
    // returns 1.
    ASSERT_EQ(FindFreeEnemySquad(&squad, &slot), 1);
    const CPlaNode* parent = LiveNodeAt(GetEnemySquadParent());
    EXPECT_EQ(squad, parent->children[0]);
    EXPECT_EQ(slot, 0);
}

// ---- map generation ----

class MapGeneration : public EnemySquads {
  protected:
    void SetUp() override {
        EnemySquads::SetUp();
        // Map generation needs the trig tables, and InstallFieldObjects must come before
        // ResetFieldState so the reset clears the objects with the field.
        BuildTrigTables();
        InstallFieldObjects(); // the objects are cleared with the field
        ASSERT_EQ(ResetFieldState(), 0);
        StageRow& row = UseStage(5, 10, 4);
        row.terrainKind = 2;
        row.floorType = 0;
        stageEnemyList[0] = EnemyEntry{20, 5, 0};
        stageEnemyList[1] = EnemyEntry{12, 3, 4};
        stageEnemyList[2] = EnemyEntry{15, 4, 5};
        stageEnemyList[3] = EnemyEntry{11, 2, 3};
        stageEnemyList[4] = EnemyEntry{13, 2, 0};
    }
    void TearDown() override {
        // The route search is stopped before the base teardown restores the tables.
        routeSearch.Stop();
        EnemySquads::TearDown();
    }
};

// Building an area again gives the same treasures and item boxes with the same contents, however
// the game's generators stood before and whatever the clock says: the generation draws them from
// the map seed.
TEST_F(MapGeneration, ReloadingAnAreaGivesTheSameTreasuresAndBoxContents) {
    StageRow& row = stageTable[5];
    row.treasureCount = 3;
    row.treasureChance = 100;
    row.treasureGrade = 4;
    row.boxCount = 3;
    row.boxChance = 100;
    row.boxGradeMin = 2;
    // A cleared stage at area 2, not the last area, has treasures and boxes with chance 100, so
    // every slot of both counts is tried.
    gameState.stageProgress[5].flags = kStageCleared;
    gameState.areaNumber = 2;
    struct Placed {
        int type, param, x, y, strength;
        bool operator==(const Placed&) const = default;
    };
    // Each build resets the formation and the field and seeds both game generators from `before`,
    // then generates with fixed map and enemy seeds (4242, 77) and the given palette seed.
    auto build = [](uint32_t before, uint32_t paletteSeed) {
        ReleaseAllEnemies();
        ResetFormation();
        sideRoots[0] = 1;
        sideRoots[1] = 2;
        EXPECT_EQ(ResetFieldState(), 0);
        SeedRand(randState, before);
        SeedRand(randState2, before + 1);
        GenerateAreaMap(4242, 77, paletteSeed);
        std::vector<Placed> placed;
        for (int i = 1; i < kFieldObjectSlots; ++i) {
            const FieldObject& o = fieldObjects[i];
            if (o.type == kObjectTreasure || o.type == kObjectItemBox)
                placed.push_back({o.type, o.param, o.cellX, o.cellY, o.strength});
        }
        return placed;
    };
    const std::vector<Placed> first = build(1, 5);
    ASSERT_GE(first.size(), 4u);
    for (const Placed& p : first)
        EXPECT_NE(p.param, 0) << "every treasure and box holds an item";
    // The clock moves between the builds, so a generation reading the time would give different
    // objects.
    HeadlessAdvanceClockUs(3'456'789);
    // Different generator states (1 vs 987654) and palette seeds (5 vs 6) must yield identical
    // lists, cells, strengths and contents included.
    EXPECT_TRUE(first == build(987654, 6));
}

// The stage floor shapes the heights after the generation: a height either comes out as the
// case says, or, in a band the floor jitters, anywhere within the jitter's reach of it.
TEST_F(MapGeneration, FloorTypesShapeTheHeights) {
    struct Row {
        int height;
        int expected; // when jitter is 0
        int jitter;   // the reach of the jitter, 0 for none
    };
    struct Case {
        const char* what;
        int floorType;
        bool texture;
        std::vector<Row> rows;
    } cases[] = {
        // Floor 1, band 84..255: only the six heights below the band jitter, by 3.
        {"floor 1", 1, true, {{71, 71, 0}, {72, 72, 3}, {83, 83, 3}, {84, 84, 0}, {200, 200, 0}}},
        // Floor 4, band 18..42: the twelve heights below its top jitter, by 3.
        {"floor 4", 4, true, {{29, 29, 0}, {30, 30, 3}, {41, 41, 3}, {42, 42, 0}, {100, 100, 0}}},
        // Floor 2, band 66..84: above 72 the heights shrink to 95 %, those then above 84 drop by
        // 54, not below 66; the twelve heights below the band jitter by 2, those from 85 to 103 by
        // 3; holes stay.
        {"floor 2",
         2,
         true,
         {{-5, -5, 0},
          {53, 53, 0},
          {54, 54, 2},
          {65, 65, 2},
          {66, 66, 0},
          {72, 72, 0},
          {80, 79, 0},
          {90, 66, 0},
          {130, 73, 0},
          {157, 98, 3},
          {200, 139, 0}}},
        {"floor 3", 3, true, {{54, 54, 2}, {80, 79, 0}, {130, 73, 0}, {157, 98, 3}}},
        {"no floor", 0, true, {{60, 60, 0}, {130, 130, 0}}},
        {"floor 2 without its picture", 2, false, {{60, 60, 0}, {130, 130, 0}}},
    };
    heightDivisor = 6;
    terrain.maxHeight = 255;
    const int w = terrain.width;
    for (const Case& c : cases) {
        ASSERT_EQ(ResetFieldState(), 0);
        // Floor shaping only happens with a floor picture loaded. "floor 2 without its picture"
        // shows that a freed texture leaves the heights untouched even for type 2.
        floorTexture.Free();
        if (c.texture) {
            ASSERT_EQ(floorTexture.Alloc(8, 8), 0);
        }
        fieldState.stageFloorType = static_cast<uint8_t>(c.floorType);
        int lo = -1, hi = 0;
        // The band comes from the same FloorBand the stage setup uses, so the expected rows line
        // up with the 66..84, 84..255 and 18..42 bands.
        FloorBand(c.floorType, heightDivisor, terrain.maxHeight, &lo, &hi);
        fieldState.floorBandLow = static_cast<int16_t>(lo);
        fieldState.floorBandHigh = static_cast<int16_t>(hi);
        {
            auto maps = terrain.WriteMaps();
            // Row r of the map is filled with the case's r-th height, so each case row is one full
            // map row.
            for (size_t r = 0; r < c.rows.size(); ++r)
                std::fill_n(maps.Heights() + r * w, w, static_cast<int16_t>(c.rows[r].height));
        }
        RandState rng;
        // A fixed seed makes the jitter repeatable. The min and max over a whole row must reach
        // exactly expected ± jitter, so both ends of the jitter show up across the row's width.
        SeedRand(rng, 99);
        ShapeFloorHeights(rng);
        for (size_t r = 0; r < c.rows.size(); ++r) {
            const Row& row = c.rows[r];
            const int16_t* hs = terrain.Heights() + r * w;
            // Worked floor-2 example: 130 becomes 72 + 0.95 × 58 ≈ 127, which is above 84, so 54
            // is taken off, giving 73. 90 becomes 89, and 89 − 54 = 35 is raised to the band floor
            // 66.
            const auto [low, high] = std::minmax_element(hs, hs + w);
            EXPECT_EQ(*low, row.expected - row.jitter) << c.what << ", height " << row.height;
            EXPECT_EQ(*high, row.expected + row.jitter) << c.what << ", height " << row.height;
        }
    }
    floorTexture.Free();
    fieldState.stageFloorType = 0;
}

TEST_F(MapGeneration, CliffFacesCountDownUnderTheLand) {
    ASSERT_EQ(ResetFieldState(), 0);
    // With the land at height 5 in rows 0..9 and holes at -40 below it, the face under the land
    // counts down one per row (row 10 → -1, row 12 → -3) until it reaches minHeight -100 at row
    // 109, and it stays there.
    terrain.minHeight = -100;
    const int w = terrain.width;
    {
        auto maps = terrain.WriteMaps();
        for (int y = 0; y < terrain.height; ++y)
            for (int x = 0; x < 4; ++x)
                maps.Heights()[y * w + x] = y < 10 ? 5 : -40;
    }
    CutCliffFaces();
    EXPECT_EQ(terrain.Heights()[9 * w + 1], 5);
    EXPECT_EQ(terrain.Heights()[10 * w + 1], -1);
    EXPECT_EQ(terrain.Heights()[12 * w + 1], -3);
    EXPECT_EQ(terrain.Heights()[109 * w + 1], -100);
    EXPECT_EQ(terrain.Heights()[110 * w + 1], -100); // at most -minHeight pixels
}

TEST_F(MapGeneration, WallsWhereHalfACellIsHoles) {
    ASSERT_EQ(ResetFieldState(), 0);
    const int w = terrain.width;
    // Cell (5, 5): exactly half its pixels are holes; cell (7, 5): one short of half.
    {
        auto maps = terrain.WriteMaps();
        // Cell (5, 5) spans pixels 80..95 in both axes, so 8 full columns of its 16 are holes: 128
        // of 256. Cell (7, 5) has the same shape minus its corner pixel, 127.
        for (int y = 80; y < 96; ++y)
            for (int x = 0; x < 8; ++x) {
                maps.Heights()[y * w + 80 + x] = -1;
                if (y > 80 || x > 0) maps.Heights()[y * w + 112 + x] = -1;
            }
    }
    BuildFieldWalls();
    EXPECT_TRUE(FieldCellAt(5, 5).flags & kCellWall);
    EXPECT_FALSE(FieldCellAt(7, 5).flags & kCellWall);
    EXPECT_TRUE(FieldCellAt(129, 40).flags & kCellWall);
}

TEST(BattleObject, ListsAndRouteSearchShareTheirHomes) {
    // The battle object's members are the same objects as the globals, not copies.
    EXPECT_EQ(&battleObject.routeSearch, &routeSearch);
    EXPECT_EQ(&battleObject.battleLog, &battleLog);
    EXPECT_EQ(&battleObject.listView, &listView);
    EXPECT_EQ(&battleObject.ambientLayer, &ambientLayer);
    ASSERT_EQ(ReserveBattleLists(), 0);
    // The capacities reserved for the draw list, the army list and the battle order. The army
    // list's first owner starts at -1.
    EXPECT_EQ(battleObject.drawList.capacity, 34198);
    EXPECT_EQ(battleObject.armyList.capacity, 1009);
    EXPECT_EQ(battleObject.battleOrder.capacity, 366);
    EXPECT_EQ(battleObject.armyList.owner[0], -1);
}

TEST(BattleObject, DestructionWaitsForTheReportWorker) {
    // The worker lambda converts to a plain function pointer and cannot capture, so the flag and
    // the owner are reached through statics.
    std::atomic<bool> ended{false};
    static std::atomic<bool>* endedFlag = nullptr;
    endedFlag = &ended;
    {
        CBattle local;
        ASSERT_EQ(local.onlineReply.Reserve(CBattle::kOnlineReplyBytes, true), 0);
        static CBattle* owner = nullptr;
        owner = &local;
        // The worker spins until a stop is requested, then writes into the battle's reply buffer
        // and sets the flag.
        ASSERT_EQ(local.onlineWorker.Start([](CThreadSlot* slot) {
            while (!slot->StopRequested())
                std::this_thread::yield();
            // The reply is still there while the worker ends.
            owner->onlineReply.data[0] = 1;
            endedFlag->store(true);
        }),
                  0);
    }
    // The flag is already set when the block ends, so the CBattle destructor requested the stop
    // and waited for the worker before `local` went away.
    EXPECT_TRUE(ended.load());
}

TEST(PendingMessage, OneWordUnderBothNames) {
    pendingMessage = 0;
    // Writing pendingBaseMessage shows up in pendingMessage: both names refer to one word, and
    // ClearSessionState zeroes it.
    pendingBaseMessage = 616;
    EXPECT_EQ(pendingMessage, 616);
    ClearSessionState();
    EXPECT_EQ(pendingBaseMessage, 0);
}

} // namespace

namespace {

TEST_F(MapGeneration, ColourTableBuiltInPlaceWhenItsThreadCannotStart) {
    auto run = [](bool failThread) {
        ReleaseAllEnemies();
        ResetFormation();
        sideRoots[0] = 1;
        sideRoots[1] = 2;
        EXPECT_EQ(ResetFieldState(), 0);
        // Only the next thread start fails, so the colour-table pass has to run in the calling
        // thread.
        if (failThread) CThreadSlot::FailNextStarts(1);
        GenerateAreaMap(555, 66, 9);
        // The colour and kind maps are hashed together. The fallback must match the threaded build
        // exactly, not just finish.
        return Fnv(terrain.ColourMap(), sizeof(uint16_t) * static_cast<size_t>(terrain.cellCount)) ^
               Fnv(terrain.KindMap(), static_cast<size_t>(terrain.cellCount));
    };
    const uint64_t threaded = run(false);
    EXPECT_EQ(run(true), threaded);
    // The generation yields 30 terrain kinds and a colour table of at least 60 rows.
    EXPECT_EQ(terrain.kindCount, 30);
    EXPECT_GE(terrain.colourTable.height, 60);
}

} // namespace

namespace {

TEST_F(MapGeneration, FloorTextureByFloorType) {
    ASSERT_EQ(ResetFieldState(), 0);
    const int w = terrain.width;
    // Heights 59..89 down the first rows; colours all 0x1111.
    {
        auto maps = terrain.WriteMaps();
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 4; ++x) {
                // Row y has height 59 + y, so rows 7 and 25 sit on the band edges 66 and 84.
                maps.Heights()[y * w + x] = static_cast<int16_t>(59 + y);
                maps.Colours()[y * w + x] = 0x1111;
            }
    }
    fieldState.floorBandLow = 66;
    fieldState.floorBandHigh = 84;

    floorTexture.Free();
    fieldState.stageFloorType = 2;
    // Floor type 2 without a loaded texture leaves the colours as they are.
    ApplyStageTexture(); // no texture: nothing changes
    EXPECT_EQ(terrain.ColourMap()[10 * w], 0x1111);

    ASSERT_EQ(floorTexture.Alloc(8, 8), 0);
    floorTexture.Fill(0x7c00);
    ApplyStageTexture();
    // Inside the band the texture replaces the colour. Just outside it the colours blend, up to 6
    // below and 4 above the band, and further out they are left alone.
    EXPECT_EQ(terrain.ColourMap()[7 * w], 0x7c00);  // height 66: the texture itself
    EXPECT_EQ(terrain.ColourMap()[25 * w], 0x7c00); // height 84
    EXPECT_EQ(terrain.ColourMap()[0 * w], 0x1111);  // 7 below the band: untouched
    EXPECT_NE(terrain.ColourMap()[1 * w], 0x1111);  // 6 below: 0.6 of its own
    EXPECT_NE(terrain.ColourMap()[29 * w], 0x1111); // 4 above: mixed
    EXPECT_EQ(terrain.ColourMap()[30 * w], 0x1111); // 5 above: untouched

    // Floor type 0 applies nothing even with a texture loaded. Row 7 is reset first so the check
    // can see a change.
    fieldState.stageFloorType = 0;
    terrain.WriteMaps().Colours()[7 * w] = 0x1111;
    ApplyStageTexture();
    EXPECT_EQ(terrain.ColourMap()[7 * w], 0x1111);
    floorTexture.Free();
}

} // namespace
