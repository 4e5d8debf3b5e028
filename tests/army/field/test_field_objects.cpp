/*
 * Tests field objects: claiming slots and cells on the field grid, strength ranges, proximity
 * queries, what heroes and soldiers do when they reach or strike an object, the outcomes of
 * opening an item box, splitting monsters, map population and the banners and names shown. The
 * fixture zeroes the shared game state, restores the tables and hooks, and routes banners and log
 * lines into two global vectors so tests can read what was shown. It then seeds both generators
 * and installs the field objects. Tests that loop over cases call SetUp and TearDown themselves,
 * so each case starts from the same state.
 */
#include "army/field/field_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "army/field/area_setup.h"
#include "army/field/combat.h"
#include "army/field/effects.h"
#include "army/field/field_hud.h"
#include "army/field/field_state.h"
#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "army/stage_grid.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "army/unit_rules.h"
#include "engine/app/random.h"
#include "engine/platform/headless.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/ui_test_env.h"
#include "items_of_kind.h"

namespace {

// Banner texts shown through fieldHooks.banner, in order. They are kept at namespace scope so the
// capture-less lambdas in SetUp can reach them, and SetUp empties them.
std::vector<std::string> banners;
// Log lines written through fieldHooks.logLine, in order. SetUp empties them as well.
std::vector<std::string> lines;

class FieldObjectsTest : public ::testing::Test {
  protected:
    // The shared structures are zeroed before the tables and hooks are restored, and the capture
    // hooks are installed only after ResetFieldHooks, which would otherwise wipe them.
    // InitFieldMapSize must run before the height memset, because that memset's size comes from
    // terrain.width and terrain.height.
    void SetUp() override {
        std::memset(&gameState, 0, sizeof gameState);
        std::memset(effectPool, 0, sizeof effectPool);
        std::memset(fieldGrid, 0, sizeof fieldGrid);
        ClearSessionState();
        RestoreGameTables();
        ResetFieldHooks();
        banners.clear();
        lines.clear();
        fieldHooks.banner = [](const char* text, int) { banners.emplace_back(text); };
        fieldHooks.logLine = [](const char* text) { lines.emplace_back(text); };
        // Returns the text "T" followed by the number, so expected banners read "T598" or "T588".
        // Number 612 and numbers 602 and 603 return formats with a %s slot instead. The static
        // string is overwritten on each call, so a returned pointer only lasts until the next
        // lookup.
        fieldHooks.langText = [](int n) -> const char* {
            static std::string text;
            text = n == 612               ? "split %s"
                   : n == 602 || n == 603 ? "T" + std::to_string(n) + " %s"
                                          : "T" + std::to_string(n);
            return text.c_str();
        };
        InitFieldMapSize();
        // Flat ground everywhere, so the shrine test can see the mound a shrine raises above
        // height 0.
        std::memset(terrain.WriteMaps().Heights(), 0, sizeof(int16_t) * terrain.width * terrain.height);
        fieldState = FieldState{};
        versusState = VersusState{};
        fieldCamera = FieldCamera{0, 0};
        ClearFieldObjects();
        // Fixed seeds make random strengths and placements repeat from run to run. Tests that need
        // a particular first draw reseed randState themselves.
        SeedRand(randState, 11);
        SeedRand(randState2, 12);
        gameState.currentStage = 3;
        gameState.areaNumber = 1;
        // Runs last, after the cleared object table. The proximity test expects liveObjectNearHook
        // to be non-null once this has run.
        InstallFieldObjects();
    }
    void TearDown() override {
        // Puts back the hook captured when the fixture was built, so a hook installed by
        // InstallFieldObjects does not leak into the next test.
        liveObjectNearHook = savedNearHook;
        RestoreGameTables(); // the tests rewrite stage rows
    }

    // Makes table entry index a deployed hero with 40 of 40 hp at level 5, standing at pixel (x,
    // y). Its index and id both equal the table slot.
    static CChr& Hero(int index, float x, float y) {
        CChr& c = gameState.chrTable[index];
        c.index = static_cast<uint16_t>(index);
        c.id = static_cast<uint32_t>(index);
        c.flags = kChrDeployed | kChrHeroType;
        c.x = x;
        c.y = y;
        c.hp = c.maxHp = 40;
        c.level = 5;
        return c;
    }

    // The hook as the test found it (a test that sets up again keeps the first).
    bool (*const savedNearHook)(int, int, int) = liveObjectNearHook;
};

// Slot 0 means "no object", so placement returns 1, 2, 3. objectCount stays one past the highest
// slot used: three objects give 4. A placed object marks its cell as a wall, and removing the
// object clears both the cell's object and the wall flag.
TEST_F(FieldObjectsTest, SlotsAreHandedOutInOrderAndReusedAfterRemoval) {
    EXPECT_EQ(PlaceFieldObject(kObjectTreasure, 5, 10, 10), 1);
    EXPECT_EQ(PlaceFieldObject(kObjectItemBox, 6, 11, 10), 2);
    EXPECT_EQ(PlaceFieldObject(kObjectExit, 0, 12, 10), 3);
    EXPECT_EQ(fieldState.objectCount, 4);
    EXPECT_EQ(FieldCellAt(11, 10).object, 2);
    EXPECT_TRUE(FieldCellAt(11, 10).flags & kCellWall);

    RemoveFieldObject(2);
    EXPECT_EQ(FieldCellAt(11, 10).object, 0);
    EXPECT_FALSE(FieldCellAt(11, 10).flags & kCellWall);
    RemoveFieldObject(0); // nothing

    // The next slot past the count first, then the freed one.
    EXPECT_EQ(PlaceFieldObject(kObjectTreasure, 5, 20, 20), 4);
    // Fills slots 5 to 127 on distinct cells. Cell x is 1 + i % 100 and cell y is 30 + i / 100, so
    // i = 105 lands on (6, 31). Only the freed slot 2 is left afterwards.
    for (int i = 5; i <= 127; ++i)
        ASSERT_EQ(PlaceFieldObject(kObjectItemBox, 1, 1 + i % 100, 30 + i / 100), i);
    EXPECT_EQ(PlaceFieldObject(kObjectItemBox, 1, 50, 50), 2);
    EXPECT_EQ(PlaceFieldObject(kObjectItemBox, 1, 51, 50), 0) << "all 127 slots taken";
    // A cell x of 200 still yields 0.
    EXPECT_EQ(PlaceFieldObject(kObjectItemBox, 1, 200, 50), 0) << "off the grid";
}

// A treasure draws a strength from 6 to 9 and a box draws 2 or 3, each starting at full strength.
// An exit has no strength. Pixel x is the cell's centre: 14 * 16 + 8 = 232.
TEST_F(FieldObjectsTest, StrengthFlagsAndShrineMound) {
    const int t = PlaceFieldObject(kObjectTreasure, 5, 10, 10);
    EXPECT_GE(fieldObjects[t].strength, 6);
    EXPECT_LE(fieldObjects[t].strength, 9);
    EXPECT_EQ(fieldObjects[t].strength, fieldObjects[t].maxStrength);
    const int b = PlaceFieldObject(kObjectItemBox, 5, 12, 10);
    EXPECT_TRUE(fieldObjects[b].strength == 2 || fieldObjects[b].strength == 3);
    const int x = PlaceFieldObject(kObjectExit, 0, 14, 10);
    EXPECT_EQ(fieldObjects[x].flags, kObjectBobs | kObjectLit | kObjectShadow);
    EXPECT_EQ(fieldObjects[x].strength, 0);
    EXPECT_EQ(fieldObjects[x].x, 14 * 16 + 8);

    const int s = PlaceFieldObject(kObjectHealShrine, 0, 40, 40);
    // The shrine's height is the terrain height at its cell centre divided by 6.
    EXPECT_GT(terrain.HeightAt(40 * 16 + 8, 40 * 16 + 8), 0) << "a shrine stands on a mound";
    EXPECT_EQ(fieldObjects[s].height, terrain.HeightAt(40 * 16 + 8, 40 * 16 + 8) / 6);
}

// Cell 10 has its centre at 10 * 16 + 8 = 168, and the foot point lies 6 pixels higher, at 162.
// FindObjectNear still finds the box 110 pixels to the right of its foot. It finds nothing at 111
// to the right and 40 up.
TEST_F(FieldObjectsTest, ProximityQueriesMeasureToTheFootPoint) {
    const int a = PlaceFieldObject(kObjectItemBox, 1, 10, 10); // centre (168, 168), foot (168, 162)
    PlaceFieldObject(kObjectTreasure, 1, 11, 11);
    EXPECT_EQ(FindObjectNear(168 + 110, 162), a);
    EXPECT_EQ(FindObjectNear(168 + 111, 162 - 40), 0);
    // Calls at the box's own foot point and at the treasure's foot point, cell 11 giving (184,
    // 178), tell the two object kinds apart. The treasure is in slot 2.
    EXPECT_EQ(FindTreasureNear(168, 162, 20), 0);
    EXPECT_EQ(FindTreasureNear(184, 178, 0), 2);
    // Returns a direction code toward a treasure in a neighbouring cell, or -1 if there is none.
    // The treasure at (11, 11) lies down-right of (10, 10) and down-left of (12, 10).
    EXPECT_EQ(FindAdjacentTreasure(10, 10), 3); // down-right
    EXPECT_EQ(FindAdjacentTreasure(12, 10), 5); // down-left
    EXPECT_EQ(FindAdjacentTreasure(30, 30), -1);
    // The field grid's object placement asks the same question: a live object within the radius.
    ASSERT_NE(liveObjectNearHook, nullptr);
    // The radius is inclusive: 40 pixels away counts and 41 does not.
    EXPECT_TRUE(liveObjectNearHook(168 - 40, 162, 40));
    EXPECT_FALSE(liveObjectNearHook(168 - 41, 162, 40));
    EXPECT_TRUE(liveObjectNearHook(168 - 41, 162, 110));
    RemoveFieldObject(a);
    EXPECT_FALSE(liveObjectNearHook(168 - 40, 162, 40)) << "a removed object is no longer there";
}

// A hero's blow on a treasure does no damage. It ends the hero's object target, shows one banner,
// sets kFieldTreasureSought and spawns one effect of type 352.
TEST_F(FieldObjectsTest, HeroStrikingATreasureLeavesItWhole) {
    CChr& hero = Hero(1, 168, 190);
    const int t = PlaceFieldObject(kObjectTreasure, 7, 10, 10);
    const int strength = fieldObjects[t].strength;
    hero.objectTarget = static_cast<uint8_t>(t);
    HitFieldObject(hero, t);
    EXPECT_EQ(fieldObjects[t].type, kObjectTreasure);
    EXPECT_EQ(fieldObjects[t].strength, strength);
    EXPECT_EQ(hero.objectTarget, 0);
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0], "T598");
    EXPECT_TRUE(fieldState.flags & kFieldTreasureSought);
    ASSERT_EQ(gameState.effectCount, 1);
    EXPECT_EQ(effectPool[0].type, 352);
}

// Contact checks split the slots by tick parity, so on tick 1 slot 1 is not examined. On tick 2
// the hero starts a blow on the box instead of keeping contact, and the moved flag is used up.
TEST_F(FieldObjectsTest, StandingHeroTakesContactAndStrikesOnItsTickParity) {
    CChr& hero = Hero(1, 168, 190); // 34 pixels below slot 1's foot point
    const int box = PlaceFieldObject(kObjectItemBox, 7, 10, 10);
    ASSERT_EQ(box, 1);
    fieldTickCount = 1; // odd ticks visit the even slots
    fieldState.flags |= kFieldHeroMoved;
    EXPECT_EQ(UpdateHeroObjectContact(), 0);
    EXPECT_EQ(fieldState.contactObject, 0);
    fieldTickCount = 2;
    EXPECT_EQ(UpdateHeroObjectContact(), 0);
    EXPECT_EQ(hero.objectTarget, box) << "the hero starts a blow on the box";
    EXPECT_EQ(fieldState.contactObject, 0) << "a box is no lasting contact";
    EXPECT_FALSE(fieldState.flags & kFieldHeroMoved);

    // A moving hero drops its contact once more than 40 pixels away.
    fieldState.contactObject = static_cast<uint16_t>(box);
    hero.speed = 2;
    hero.y = 168 + 41;
    UpdateHeroObjectContact();
    EXPECT_EQ(fieldState.contactObject, 0);
}

// The controlled hero standing at an object it has just walked up to: the exit shows its message
// and asks whether to leave, the closed gate only puts up its banner, and the gate asks to leave
// when a hero is down. The screens run headless; the player answers with Enter (yes) or Esc.
class HeroContactTest : public FieldObjectsTest {
  protected:
    // Resets the headless screens after the base state, so the scripted keys of one case do not
    // carry into the next.
    void SetUp() override {
        FieldObjectsTest::SetUp();
        uitest::ResetUi();
    }
    void TearDown() override {
        // Blanks every banner so the "earlier" texts a case plants are not left for the next test.
        for (BattleBanner& b : battleLog.banners)
            b = BattleBanner{};
        FieldObjectsTest::TearDown();
    }
    // A key pressed and let go every ten pumps until pump 800, then the window stays open.
    static std::string Answer(const char* key) {
        std::string script;
        for (int at = 5; at <= 800; at += 10)
            script += "@" + std::to_string(at) + " key " + key + " down\n@" + std::to_string(at + 3) +
                      " key " + key + " up\n";
        return script + "@3000 key f12 up\n";
    }
};

TEST_F(HeroContactTest, ExitClosedGateAndGateWithAHeroDown) {
    struct Case {
        const char* what;
        int type;
        bool secondHeroDown;
        const char* key; // the answer to every question, or none
        int result;
        int delay; // the hero's start delay afterwards
        bool banner;
    } cases[] = {
        {"the exit, leaving", kObjectExit, false, "enter", 1, 0, false},
        {"the exit, staying", kObjectExit, false, "esc", 0, 2, false},
        {"the closed gate", kObjectClosedGate, false, nullptr, 0, 0, true},
        {"the gate with a hero down, leaving", kObjectGate, true, "enter", 1, 0, false},
        {"the gate with a hero down, staying", kObjectGate, true, "esc", 0, 0, false},
    };
    // Each case reruns SetUp and ends with TearDown, so every case starts from the state the
    // fixture gives a fresh test.
    for (const Case& c : cases) {
        SetUp();
        std::string error;
        // With no key, the script holds only the final f12 line, so no question gets an answer.
        ASSERT_EQ(HeadlessLoadScript(c.key ? Answer(c.key) : "@3000 key f12 up\n", &error), 0) << error;
        // Every banner entry gets live text. The expected count of 3 for the cases without a
        // banner means all three entries survived untouched.
        for (BattleBanner& b : battleLog.banners) {
            std::snprintf(b.text, sizeof b.text, "earlier");
            b.timer = 100;
        }
        CChr& hero = Hero(1, 168, 190); // 28 pixels below the object's foot point
        // The second hero stands far from the object. Its hp alone decides whether the gate asks
        // to leave.
        Hero(2, 400, 400).hp = c.secondHeroDown ? 0 : 40;
        const int slot = PlaceFieldObject(c.type, 0, 10, 10);
        ASSERT_EQ(slot, 1);
        fieldTickCount = 2; // even ticks visit the odd slots
        fieldState.flags |= kFieldHeroMoved;
        EXPECT_EQ(UpdateHeroObjectContact(), c.result) << c.what;
        EXPECT_EQ(fieldState.contactObject, slot) << c.what;
        EXPECT_FALSE(fieldState.flags & kFieldHeroMoved) << c.what << ": the interaction used it";
        // Declining the exit leaves the hero with a start delay of 2. No other case changes the
        // delay.
        EXPECT_EQ(hero.actionDelay, c.delay) << c.what;
        EXPECT_EQ(hero.objectTarget, 0) << c.what << ": no blow on it";
        int shown = 0, earlier = 0;
        for (const BattleBanner& b : battleLog.banners) {
            // An entry whose timer is 0 is not showing, whatever its text.
            if (b.timer == 0) continue;
            shown += std::string(b.text) == "T588";
            earlier += std::string(b.text) == "earlier";
        }
        EXPECT_EQ(shown, c.banner ? 1 : 0) << c.what;
        EXPECT_EQ(earlier, c.banner ? 0 : 3) << c.what << ": the gate's banner replaces the others";
        if (c.banner) {
            // The others are emptied, not merely stopped: no old text is left to restart.
            for (const BattleBanner& b : battleLog.banners) {
                if (std::string(b.text) == "T588") continue;
                EXPECT_STREQ(b.text, "") << c.what;
                EXPECT_EQ(b.animation, 0) << c.what;
            }
        }
        TearDown();
    }
}

// A non-hero deployed unit with strength set to 1, so a single blow breaks the treasure. The loop
// ticks at most 20 times and stops as soon as the slot empties.
TEST_F(FieldObjectsTest, SoldierBreaksATreasureForItsItemThroughTheAttackTimers) {
    Hero(1, 400, 400); // the controlled hero, elsewhere
    CChr& soldier = gameState.chrTable[5];
    soldier.index = 5;
    soldier.id = 500;
    soldier.flags = kChrDeployed;
    soldier.x = 168;
    soldier.y = 190;
    soldier.hp = soldier.maxHp = 20;
    const int t = PlaceFieldObject(kObjectTreasure, 7, 10, 10);
    fieldObjects[t].strength = 1;
    ChrBeginObjectAttack(soldier, t);
    EXPECT_EQ(soldier.objectTarget, t);
    // The soldier stands below the foot point at y 162, and the treasure above it gives octant 0.
    EXPECT_EQ(soldier.octant, 0) << "the treasure lies above";
    for (int i = 0; i < 20 && fieldObjects[t].type != 0; ++i)
        ChrTick(soldier);
    // Breaking the treasure frees the slot, gives item kind 7, sets kFieldMission6Pending and
    // clears the cell's wall.
    EXPECT_EQ(fieldObjects[t].type, 0);
    EXPECT_EQ(ItemsOfKind(7), 1);
    EXPECT_TRUE(fieldState.flags & kFieldMission6Pending);
    EXPECT_FALSE(FieldCellAt(10, 10).flags & kCellWall);
}

TEST_F(FieldObjectsTest, ItemBoxFallsBackToGivingItsItem) {
    struct Case {
        const char* what;
        bool areaOver;
        int stage;
        bool scoreAttack;
    } cases[] = {
        {"area over", true, 3, false},
        {"stage 2", false, 2, false},
        {"no enemy squad free", false, 3, false},
        {"score attack, area over", true, 3, true},
    };
    // Every case empties enemy record 2 and expects the box to hand over item 9 directly with the
    // score left at 0, including the score-attack case.
    for (const Case& c : cases) {
        SetUp();
        gameState.currentStage = static_cast<uint16_t>(c.stage);
        if (c.scoreAttack) stageTable[c.stage].areaCode = kScoreAttackArea;
        if (c.areaOver) fieldState.flags |= kFieldAreaOver;
        stageEnemyList[2] = EnemyEntry{};
        const int b = PlaceFieldObject(kObjectItemBox, 9, 10, 10);
        OpenItemBox(b);
        EXPECT_EQ(ItemsOfKind(9), 1) << c.what;
        EXPECT_EQ(gameState.score, 0u) << c.what;
    }
}

TEST_F(FieldObjectsTest, GuardianCarriesTheBoxItem) {
    ASSERT_GT(ResetFormation(), 0);
    sideRoots[0] = 1;
    sideRoots[1] = 2;
    stageEnemyList[2] = EnemyEntry{12, 4, 1};
    // Find a generator state whose first draw picks the guardian.
    for (uint32_t seed = 1;; ++seed) {
        SeedRand(randState, seed);
        RandState probe = randState;
        if (RandNext(probe) % 300 / 100 == 1) break;
    }
    const int b = PlaceFieldObject(kObjectItemBox, 9, 10, 10);
    OpenItemBox(b);
    EXPECT_EQ(ItemsOfKind(9), 0);
    const CChr* guardian = nullptr;
    // Takes the last occupied enemy slot as the guardian.
    for (int i = kFirstEnemyUnit; i <= kLastEnemyUnit; ++i)
        if (gameState.chrTable[i].index != 0) guardian = &gameState.chrTable[i];
    ASSERT_NE(guardian, nullptr);
    // The guardian keeps the box's item instead of the player getting it. It appears at level 7 in
    // rage with full hp and stands on the box's cell, and T600 is logged.
    EXPECT_EQ(guardian->carriedItemKind, 9);
    EXPECT_EQ(guardian->level, 7);
    EXPECT_EQ(guardian->status, kStatusRage);
    EXPECT_EQ(guardian->hp, guardian->maxHp);
    EXPECT_EQ(FieldCellAt(10, 10).unit, guardian->index);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "T600");
}

// A box opened while the area goes on: an ambush of record 2's squad when an enemy squad stands
// empty, else a guardian of record 2's type; either carries the box's item. In the score-attack
// world an odd sum of item, area seed and area always ambushes, an even one only when the leader's
// type springs ambushes.
TEST_F(FieldObjectsTest, ItemBoxAmbushAndItsFallBack) {
    int ambusher = 0, guardian = 0; // monster types with and without the ambush flag
    // Scans types from 10 upward and stops once one type with flag 0x100 and one without have been
    // found.
    for (int t = 10; t < kChrTypeCount && (ambusher == 0 || guardian == 0); ++t) {
        int& slot = (GetChrType(t).flags & 0x100) ? ambusher : guardian;
        if (slot == 0) slot = t;
    }
    ASSERT_NE(ambusher, 0);
    ASSERT_NE(guardian, 0);
    struct Case {
        const char* what;
        bool scoreAttack;
        // Item 9 plus seed 0 plus area 2 gives 11, which is odd and forces an ambush. Area 1 gives
        // 10, which is even.
        int areaNumber; // with the item (9) and area seed 0, its parity decides in the score world
        int leaderType;
        bool squadsTaken; // every enemy squad already has a member
        bool ambush;
    } cases[] = {
        {"an empty squad: ambush", false, 1, guardian, false, true},
        {"every squad taken: the guardian", false, 1, guardian, true, false},
        {"score world, odd sum: ambush", true, 2, guardian, false, true},
        {"score world, even sum, an ambushing type", true, 1, ambusher, false, true},
        {"score world, even sum, another type: the guardian", true, 1, guardian, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_GT(ResetFormation(), 0);
        sideRoots[0] = 1;
        sideRoots[1] = 2;
        gameState.areaNumber = static_cast<uint16_t>(c.areaNumber);
        if (c.scoreAttack) stageTable[3].areaCode = kScoreAttackArea;
        stageEnemyList[2] = EnemyEntry{static_cast<uint16_t>(c.leaderType), 4, 1};
        // Records 3 and 4 are the squads the ambush can draw from. The ambush expects exactly
        // record 3's two members beside the leader.
        stageEnemyList[3] = EnemyEntry{static_cast<uint16_t>(guardian), 2, 2};
        stageEnemyList[4] = EnemyEntry{static_cast<uint16_t>(guardian), 3, 0};
        const CPlaNode* parent = LiveNodeAt(GetEnemySquadParent());
        ASSERT_NE(parent, nullptr) << c.what;
        // Places one guardian-type unit in each live child squad of the enemy parent, so no squad
        // is left empty.
        if (c.squadsTaken)
            for (uint16_t squad : parent->children) {
                if (!LiveNodeAt(squad)) continue;
                CChr* taken = LiveUnitAt(CreateChr(true, guardian, 0, 1, false, 0, 0));
                ASSERT_NE(taken, nullptr) << c.what;
                ASSERT_GE(AttachUnitToNode(squad, taken), 0) << c.what;
            }
        // Outside the score world a first draw of 200..299 (of 300) asks for the ambush.
        for (uint32_t seed = 1;; ++seed) {
            SeedRand(randState, seed);
            RandState probe = randState;
            if (RandNext(probe) % 300 / 100 == 2) break;
        }
        const int box = PlaceFieldObject(kObjectItemBox, 9, 10, 10);
        OpenItemBox(box);
        EXPECT_EQ(ItemsOfKind(9), 0) << c.what << ": the item is carried, not given";
        // Every case sets kFieldRebuildOrder and leaves the item with a deployed enemy within
        // three cells of (10, 10).
        EXPECT_TRUE(fieldState.flags & kFieldRebuildOrder) << c.what;
        const CChr* carrier = nullptr;
        for (int i = kFirstEnemyUnit; i <= kLastEnemyUnit; ++i)
            if (gameState.chrTable[i].index != 0 && gameState.chrTable[i].carriedItemKind == 9)
                carrier = &gameState.chrTable[i];
        ASSERT_NE(carrier, nullptr) << c.what;
        EXPECT_TRUE(carrier->flags & kChrDeployed) << c.what;
        EXPECT_LE(std::abs(static_cast<int>(carrier->x) / 16 - 10), 3) << c.what << ": at the box";
        EXPECT_LE(std::abs(static_cast<int>(carrier->y) / 16 - 10), 3) << c.what << ": at the box";
        ASSERT_FALSE(lines.empty()) << c.what;
        // An ambush logs T599 and puts the carrier at the head of a deployed squad of three. The
        // fallback logs T600 and raises a raging guardian at level 7.
        if (c.ambush) {
            EXPECT_EQ(lines.front(), "T599") << c.what;
            const CPlaNode* squad = LiveNodeAt(carrier->node);
            ASSERT_NE(squad, nullptr) << c.what;
            EXPECT_EQ(squad->children[0], carrier->index) << c.what << ": the leader carries it";
            EXPECT_EQ(carrier->type, c.leaderType) << c.what;
            EXPECT_EQ(NodeChildCount(*squad), 3) << c.what << ": the leader and record 3's two";
            EXPECT_TRUE(squad->lineFlags & kNodeDeployed) << c.what;
        } else {
            EXPECT_EQ(lines.front(), "T600") << c.what;
            EXPECT_EQ(carrier->type, c.leaderType) << c.what;
            EXPECT_EQ(carrier->level, 7) << c.what;
            EXPECT_EQ(carrier->status, kStatusRage) << c.what;
        }
        TearDown();
    }
}

TEST_F(FieldObjectsTest, SplitMonsterHpStaysWithinItsMaximumAndTheMessageShowsOnce) {
    ASSERT_GT(ResetFormation(), 0);
    sideRoots[0] = 1;
    sideRoots[1] = 2;
    // Wall edges are computed before splitting, because placing the new unit needs them.
    ComputeAllWallEdges();
    CChr& slime = gameState.chrTable[kFirstEnemyUnit];
    slime.index = kFirstEnemyUnit;
    slime.flags = kChrEnemy | kChrDeployed;
    slime.x = slime.y = 40 * 16 + 8;
    std::strcpy(slime.name, "Slime");
    // An hp of 30000 must stay below the requested value, and -5 must be raised to 1. Both splits
    // come from the same slime.
    for (const int hp : {30000, -5}) {
        ASSERT_EQ(SplitOffMonster(slime, 38, 3, hp), 1);
        const CChr* split = nullptr;
        // Starts past the slime's own slot and takes the last deployed enemy at full hp. That is
        // the newest split, since the one from the first pass is also at full hp.
        for (int i = kFirstEnemyUnit + 1; i <= kLastEnemyUnit; ++i)
            if (gameState.chrTable[i].index != 0 && gameState.chrTable[i].hp == gameState.chrTable[i].maxHp &&
                (gameState.chrTable[i].flags & kChrDeployed))
                split = &gameState.chrTable[i];
        ASSERT_NE(split, nullptr);
        EXPECT_GE(split->hp, 1);
        if (hp < 0) {
            EXPECT_EQ(split->hp, 1);
        } else {
            EXPECT_LT(split->hp, hp) << "never above its own maximum";
        }
        EXPECT_TRUE(split->flags & kChrEnemy);
        EXPECT_EQ(FieldCellAt(static_cast<int>(split->x) >> 4, static_cast<int>(split->y) >> 4).unit,
                  split->index);
    }
    // The 612 format gives "split Slime". Across two splits the line is logged only once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("split Slime")), 1);
}

TEST_F(FieldObjectsTest, ScoreAttackBoxAddsScore) {
    // Record 2 is empty, so no enemy appears, and in the score-attack world the box adds 250
    // points and logs the score line.
    stageTable[3].areaCode = kScoreAttackArea;
    gameState.areaNumber = 4;
    stageEnemyList[2] = EnemyEntry{};
    OpenItemBox(PlaceFieldObject(kObjectItemBox, 9, 10, 10));
    EXPECT_EQ(gameState.score, 250u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Score $0+250$-");
}

class PopulateMapTest : public FieldObjectsTest {
  protected:
    void SetUp() override {
        FieldObjectsTest::SetUp();
        // Five grid points at (5,7), (30,32), (20,22), (12,14) and (25,27). AtPoint scales them by
        // 3 to field cells, so point 1 is cell (90, 96).
        const int16_t gx[5] = {5, 30, 20, 12, 25};
        for (int p = 0; p < 5; ++p)
            terrain.grid.points[p] = GridPoint{gx[p], static_cast<int16_t>(gx[p] + 2)};
        // Stage 1 gets three areas, 100 percent chances for treasures and boxes, and no shrines or
        // goal item.
        StageRow& row = stageTable[1];
        row.areaCount = 3;
        row.treasureCount = 3;
        row.treasureChance = 100;
        row.treasureGrade = 2;
        row.boxCount = 2;
        row.boxChance = 100;
        row.boxGradeMin = 0;
        row.shrineCount = 0;
        row.goalItemKind = 0;
        row.kind = 0;
        row.areaCode = 1;
        gameState.currentStage = 1;
    }
    static int AtPoint(int p) {
        return FieldCellAt(3 * terrain.grid.points[p].x, 3 * terrain.grid.points[p].y).object;
    }
    static int Count(int type) {
        int n = 0;
        // Slot 0 is never an object, so counting starts at 1.
        for (int i = 1; i < kFieldObjectSlots; ++i)
            n += fieldObjects[i].type == type;
        return n;
    }
};

// In an uncleared stage, area 1 gets no exit and no treasure. Point 1 gets a closed gate and point
// 2 a box, with two boxes in all.
TEST_F(PopulateMapTest, FirstStageBeforeItsClearHasNoExitAndNoTreasureInAreaOne) {
    gameState.areaNumber = 1;
    PopulateMap();
    EXPECT_EQ(Count(kObjectExit), 0);
    EXPECT_EQ(Count(kObjectTreasure), 0);
    EXPECT_EQ(fieldObjects[AtPoint(1)].type, kObjectClosedGate) << "best area 0 is below area 1";
    EXPECT_EQ(fieldObjects[AtPoint(2)].type, kObjectItemBox);
    EXPECT_EQ(Count(kObjectItemBox), 2);
}

// A cleared stage with best area 3 opens the gate at point 1, puts the exit at point 0 and places
// all three treasures.
TEST_F(PopulateMapTest, ClearedStagePlacesExitOpenGateTreasuresAndGoalBox) {
    gameState.stageProgress[1].flags = kStageCleared;
    gameState.stageProgress[1].bestArea = 3;
    gameState.areaNumber = 2;
    PopulateMap();
    EXPECT_EQ(fieldObjects[AtPoint(0)].type, kObjectExit);
    EXPECT_EQ(fieldObjects[AtPoint(1)].type, kObjectGate);
    EXPECT_EQ(fieldObjects[AtPoint(3)].type, kObjectTreasure);
    EXPECT_EQ(Count(kObjectTreasure), 3);

    // The last area: no gate, and the goal box at point 2 when the goal is not found yet.
    SetUp();
    gameState.stageProgress[1].flags = kStageCleared;
    stageTable[1].goalItemKind = 33;
    gameState.areaNumber = 3;
    PopulateMap();
    EXPECT_EQ(Count(kObjectGate) + Count(kObjectClosedGate), 0);
    EXPECT_EQ(fieldObjects[AtPoint(2)].param, 33);
    EXPECT_EQ(Count(kObjectItemBox), 2) << "the box loop starts at 1 after the goal box";
}

TEST_F(PopulateMapTest, ShrinesAndVersusBattles) {
    gameState.stageProgress[1].flags = kStageCleared;
    stageTable[1].shrineCount = 3;
    stageTable[1].healShrineChance = 100;
    stageTable[1].boxCount = 0;
    stageTable[1].treasureCount = 0;
    PopulateMap();
    // Three shrine places at 100 percent heal chance produce between 2 and 4 heal shrines and no
    // SP shrine.
    const int n = Count(kObjectHealShrine);
    EXPECT_GE(n, 2);
    EXPECT_LE(n, 4);
    EXPECT_EQ(Count(kObjectSpShrine), 0);

    SetUp();
    versusState.flags = kVersusBattle;
    PopulateMap();
    // A versus battle places nothing: an objectCount of 1 means no slot is used.
    EXPECT_EQ(fieldState.objectCount, 1);
}

TEST_F(PopulateMapTest, GriskRestartsItsDrawsFromTwiceTheMapSeedModuloTwoToThe32) {
    // A map seed takes up to 31 bits, so twice it passes the int range; seeds that double to the
    // same 32 bits place the same objects.
    struct Placed {
        int type, param, x, y;
        bool operator==(const Placed&) const = default;
    };
    // Each call resets the fixture and fills a score-attack stage from the given map seed. It
    // returns the type, param and cell of every placed object in slot order.
    auto populate = [&](int32_t seed) {
        SetUp();
        stageTable[1].areaCode = kScoreAttackArea;
        stageTable[1].shrineCount = 4;
        gameState.stageProgress[1].flags = kStageCleared;
        gameState.areaNumber = 2;
        fieldState.mapSeed = seed;
        PopulateMap();
        std::vector<Placed> placed;
        for (int i = 1; i < kFieldObjectSlots; ++i)
            if (fieldObjects[i].type != 0)
                placed.push_back({fieldObjects[i].type, fieldObjects[i].param, fieldObjects[i].cellX,
                                  fieldObjects[i].cellY});
        return placed;
    };
    const std::vector<Placed> largest = populate(0x7FFFFFF0);
    EXPECT_GT(largest.size(), 4u);
    // 0x7FFFFFF0 * 2 is 0xFFFFFFE0, and -16 * 2 is -32, which has the same 32 bits. 0x7FFFFFEF
    // doubles to 0xFFFFFFDE instead.
    EXPECT_TRUE(largest == populate(-16)) << "0x7FFFFFF0 and -16 both double to 0xFFFFFFE0";
    EXPECT_FALSE(largest == populate(0x7FFFFFEF));
}

TEST_F(FieldObjectsTest, StageNames) {
    char out[64];
    stageTable[3].areaCode = 2;
    gameState.areaNumber = 4;
    FormatStageName(out, sizeof out, 3);
    // A stage name is the area name followed by the area number. In a versus battle the number is
    // left out.
    EXPECT_EQ(std::string(out), std::string(AreaName(2)) + "4");
    versusState.flags = kVersusBattle;
    FormatStageName(out, sizeof out, 3);
    EXPECT_EQ(std::string(out), AreaName(2));
}

TEST_F(FieldObjectsTest, ShrineBannersNameTheHerosSquad) {
    ASSERT_GT(ResetFormation(), 0);
    sideRoots[0] = 1;
    sideRoots[1] = 2;
    // The hero joins child 1 of the player squad parent. The hook then writes that node's index
    // into the banner.
    const int parent = GetPlayerSquadParent();
    ASSERT_NE(parent, 0);
    const int squad = NodeAt(parent)->children[1];
    CChr& hero = Hero(1, 168, 190);
    ASSERT_GE(AttachUnitToNode(squad, &hero), 0);
    fieldHudHooks.formatSquadName = [](char* out, size_t cap, const CPlaNode* node) {
        std::snprintf(out, cap, "squad %d", node ? static_cast<int>(node->index) : -1);
    };
    const std::string expected = "squad " + std::to_string(squad);
    struct Case {
        int type;
        const char* banner;
    } cases[] = {{kObjectHealShrine, "T602 "}, {kObjectSpShrine, "T603 "}};
    for (const Case& c : cases) {
        banners.clear();
        const int s = PlaceFieldObject(c.type, 0, 10, 10);
        ASSERT_GE(s, 1);
        // Strength 1 means one blow breaks the shrine, and the banner appears when it breaks.
        fieldObjects[s].strength = 1;
        HitFieldObject(hero, s);
        EXPECT_EQ(fieldObjects[s].type, 0) << c.banner << "broken";
        ASSERT_EQ(banners.size(), 1u) << c.banner;
        EXPECT_EQ(banners[0], c.banner + expected);
    }
    // Without the screens' name the banner still shows, with an empty name.
    fieldHudHooks.formatSquadName = nullptr;
    banners.clear();
    const int s = PlaceFieldObject(kObjectHealShrine, 0, 12, 12);
    fieldObjects[s].strength = 1;
    HitFieldObject(hero, s);
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0], "T602 ");
}

} // namespace
