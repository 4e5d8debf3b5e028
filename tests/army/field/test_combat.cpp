#include "army/field/combat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "army/field/area_setup.h"
#include "army/field/deployment.h"
#include "army/field/field_ambient.h"
#include "army/field/field_hud.h"
#include "army/field/field_objects.h"
#include "army/field/unit_ai.h"
#include "army/terrain/terrain.h"
#include "army/unit_stats.h"
#include "engine/render/ellipse.h"
#include "field_fixture.h"

namespace {

class CombatTest : public FieldTest {
  protected:
    void SetUp() override {
        FieldTest::SetUp();
        sideForce[0] = sideForce[1] = 100; // both sides on the field: units may fall
    }
    static int NewSquad() {
        const int n = AllocNode(0, 0, kSquadLevel);
        EXPECT_NE(n, 0);
        return n;
    }
    static CChr& InSquad(CChr& c, int squad) {
        EXPECT_GE(AttachUnitToNode(squad, &c), 0);
        return c;
    }
};

// Ticks the attacker until the target's HP changes; the tick of each change.
std::vector<int> BlowTicks(CChr& attacker, const CChr& target, int ticks) {
    std::vector<int> at;
    int hp = target.hp;
    for (int t = 1; t <= ticks; ++t) {
        ++fieldTickCount;
        ChrTick(attacker);
        if (target.hp != hp) at.push_back(t);
        hp = target.hp;
    }
    return at;
}

TEST_F(CombatTest, AMeleeBlowLandsOnceAtTickFourOrThreeAfterQuickAttack) {
    for (bool quick : {false, true}) {
        SCOPED_TRACE(quick);
        CChr& a = Place(3, 10, 10, false, 0.0f);
        CChr& t = Place(110, 11, 10, true, 0.0f);
        t.hp = t.maxHp = 500;
        t.status = kStatusSleep; // no evasion roll
        t.statusTimer = 200;
        if (quick) GiveSkill(a, 0, 23, 30);
        ChrBeginAttack(a, t, false, false);
        EXPECT_EQ(a.attackRecovery, quick ? 8 : 16);
        EXPECT_EQ(BlowTicks(a, t, 20), std::vector<int>{quick ? 3 : 4});
        EXPECT_FALSE(a.flags & kChrAttacking);
        ChrLeaveCell(a);
        ChrLeaveCell(t);
    }
}

// A ranged attack lets go of one thing: a type of shot kind 24 a shot when its animation ends
// (tick 8), any other kind a thrown object when its blow would land (tick 4), with no shot after.
TEST_F(CombatTest, ARangedAttackShootsAtItsEndOrThrowsAtTheLandingTick) {
    struct Case {
        int type;
        bool thrown;
        int tick; // when the thing leaves the unit
    };
    const Case cases[] = {{5, false, 8}, {12, true, 4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        std::memset(effectPool, 0, sizeof effectPool);
        gameState.effectCount = 0;
        CChr& u = Place(110, 10, 10, true, 0.0f, k.type);
        u.reach = GetChrType(k.type).reach;
        u.sp = 1;
        CChr& foe = Place(3, 15, 10);
        ASSERT_EQ(ChrTryRangedAttack(u), 1);
        // The ticks on which a new thing of the unit's appears (nothing moves: no effect update).
        std::vector<int> at;
        int last = -1;
        for (int t = 1; t <= 40; ++t) {
            ++fieldTickCount;
            ChrTick(u);
            for (int i = last + 1; i < gameState.effectCount; ++i)
                if (effectPool[i].life != 0 && effectPool[i].owner == u.index) {
                    at.push_back(t);
                    last = i;
                }
        }
        EXPECT_EQ(at, std::vector<int>{k.tick});
        ASSERT_GE(last, 0);
        const FieldEffect* thing = &effectPool[last];
        EXPECT_EQ((thing->flags & kEffectShot) != 0, !k.thrown);
        EXPECT_EQ(thing->flags & (kEffectMoving | kEffectHits), kEffectMoving | kEffectHits);
        if (k.thrown) {
            EXPECT_EQ(thing->speed, 20); // an enemy's throw
        }
        EXPECT_FALSE(u.flags & (kChrAttacking | kChrShooting | kChrThrowing));
        ChrLeaveCell(u);
        ChrLeaveCell(foe);
    }
}

TEST_F(CombatTest, BeginAttackFacesTheTargetAndSetsTheTimers) {
    CChr& a = Place(3, 10, 10, false, 1.0f);
    CChr& t = Place(110, 12, 10, true);
    a.status = kStatusShock;
    ChrBeginAttack(a, t, true, false);
    EXPECT_FLOAT_EQ(a.angle, 0.0f); // straight right: 0, not 2 pi
    EXPECT_EQ(a.octant, 2);
    EXPECT_EQ(a.actionDelay, kRangedActionDelay);
    EXPECT_EQ(a.attackRecovery, kShockedRecoveryBase + 16);
    EXPECT_TRUE(a.flags & kChrShooting);
    EXPECT_TRUE(t.flags & kChrEngaged);

    CChr& b = Place(4, 10, 12);
    b.actionDelay = 3;
    ChrBeginAttack(b, t, false, false);
    EXPECT_EQ(b.actionDelay, 2);
    EXPECT_EQ(b.attackTarget, 0);
}

// A status tick that makes the unit flinch or stop still lets the action delay run down in the
// same tick, so poison costs one tick, burn two and shock stops one tick in three.
TEST_F(CombatTest, AStatusFlinchLetsTheActionDelayRunDownInTheSameTick) {
    struct Case {
        int status, timer, delayBefore;
        int delayAfter, hitTimerAfter;
    };
    const Case cases[] = {
        {kStatusPoison, 16, 0, 0, 1}, // raised to 1, lowered to 0
        {kStatusBurn, 7, 0, 1, 2},    // raised to 2, lowered to 1
        {kStatusShock, 4, 0, 0, 0},   // raised to 1, lowered to 0
        {kStatusPoison, 16, 5, 4, 1}, // a longer wait only runs on
        {kStatusShock, 5, 3, 2, 0},   // no stop this tick: the plain count-down
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.status * 100 + k.timer);
        CChr& c = Place(3, 10, 10);
        c.status = static_cast<uint8_t>(k.status);
        c.statusTimer = static_cast<uint16_t>(k.timer);
        c.actionDelay = static_cast<uint8_t>(k.delayBefore);
        EXPECT_EQ(ChrTick(c), 1);
        EXPECT_EQ(c.actionDelay, k.delayAfter);
        EXPECT_EQ(c.hitTimer, k.hitTimerAfter);
        ChrLeaveCell(c);
    }
    // Over nine ticks of shock the unit is free to act on six.
    CChr& s = Place(4, 12, 12);
    s.status = kStatusShock;
    s.statusTimer = 100;
    int free = 0;
    for (int t = 0; t < 9; ++t)
        if (ChrTick(s) == 0) ++free;
    EXPECT_EQ(free, 6);
}

TEST_F(CombatTest, ABlowFromBehindOnASleeperSkipsTheRollAndDoublesTheDamage) {
    CChr& a = Place(3, 10, 10, false, 0.0f);
    CChr& t = Place(110, 11, 10, true, 0.0f); // same facing: struck from behind
    a.batAtk = 30;
    a.batHit = 10;
    t.batEva = 0;
    t.batDef = 0;
    t.hp = t.maxHp = 500;
    t.status = kStatusSleep;
    t.statusTimer = 100;
    Seed(77);
    RandState script = randState;
    // P = 30 + 30/3 = 40; H >= 2E gives 40 + 40/3 = 53; v in [17, 53]; asleep: twice v.
    const int v = RandRangeOf(script, 53 / 3, 53);
    EXPECT_EQ(ExchangeBlows(a, 110, false), 0);
    EXPECT_EQ(t.hp, 500 - 2 * v);
    EXPECT_EQ(t.statusTimer, 1); // wakes next tick
    EXPECT_GE(t.actionDelay, 4);
    EXPECT_EQ(t.hitTimer, 4);
}

TEST_F(CombatTest, NegativeEvasionAndHitCountAsZero) {
    CChr& a = Place(3, 10, 10, false, 0.0f);
    CChr& t = Place(110, 11, 10, true, kPi);
    a.batHit = 50;
    t.batEva = -50;
    t.hp = t.maxHp = 30000;
    int hits = 0;
    for (int i = 0; i < 200; ++i) {
        const int hp = t.hp;
        ExchangeBlows(a, 110, false);
        if (t.hp < hp) ++hits;
    }
    EXPECT_GT(hits, 180);
    a.batHit = -10; // no accuracy at all: every roll misses
    t.batEva = 5;
    const int hp = t.hp;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(ExchangeBlows(a, 110, true), 2);
    EXPECT_EQ(t.hp, hp);
}

TEST_F(CombatTest, GuardsHeroFloorFallAndDecidedArea) {
    CChr& hero = Place(1, 5, 5);
    hero.hp = 10;
    EXPECT_EQ(ResolveDamage(100, 0, nullptr, hero), 0);
    EXPECT_EQ(hero.hp, 1);
    CChr& enemy = Place(110, 20, 20, true);
    enemy.hp = 5;
    fieldState.flags |= kFieldAreaOver;
    EXPECT_EQ(ResolveDamage(50, 0, nullptr, enemy), 0);
    EXPECT_EQ(enemy.hp, 1);
    fieldState.flags = 0;
    EXPECT_EQ(ResolveDamage(50, 0, nullptr, enemy), 1);
    EXPECT_EQ(enemy.hp, 0);
    EXPECT_EQ(gameState.sideLosses[1], 1u);
    // It leaves the field when its hit timer runs out.
    for (int i = 0; i < 4; ++i)
        ChrTick(enemy);
    EXPECT_FALSE(enemy.flags & kChrDeployed);
    EXPECT_EQ(FieldCellAt(20, 20).unit, 0);
}

// A monster of a splitting kind splits off a smaller one when the blow leaves it above the floor;
// a blow that would have felled it splits nothing, also when the monster is kept with 1 HP
// because no enemy force stands or the area is decided.
TEST_F(CombatTest, ASplittingMonsterSplitsOnlyWhenTheBlowLeavesItAboveTheFloor) {
    struct Case {
        const char* name;
        int damage;
        int level;
        bool frozen;
        bool noEnemyForce;
        bool areaOver;
        int hpAfter;
        int childHp; // 0: nothing split off
    } const cases[] = {
        {"a blow it survives", 4, 3, false, false, false, 6, 3},
        {"a blow that leaves 1 HP", 9, 3, false, false, false, 1, 1},
        {"kept with 1 HP: no enemy force", 50, 3, false, true, false, 1, 0},
        {"kept with 1 HP: the area is decided", 50, 3, false, false, true, 1, 0},
        {"a blow that fells it", 50, 3, false, false, false, 0, 0},
        {"frozen", 8, 3, true, false, false, 6, 0},
        {"level 1", 4, 1, false, false, false, 6, 0},
    };
    constexpr int kSlime = 38;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_GT(ResetFormation(), 0);
        sideRoots[0] = 1;
        sideRoots[1] = 2;
        Place(1, 5, 5); // a hero on the field: a monster may fall
        CChr& slime = Place(kFirstEnemyUnit, 20, 20, true, 0.0f, kSlime);
        slime.hp = 10;
        slime.level = static_cast<uint8_t>(c.level);
        if (c.frozen) {
            slime.status = kStatusFreeze;
            slime.statusTimer = 30;
        }
        if (c.noEnemyForce) sideForce[1] = 0;
        if (c.areaOver) fieldState.flags |= kFieldAreaOver;
        ResolveDamage(c.damage, 0, nullptr, slime);
        EXPECT_EQ(slime.hp, c.hpAfter);
        const CChr* child = nullptr;
        int others = 0;
        for (int i = kFirstEnemyUnit + 1; i <= kLastEnemyUnit; ++i)
            if (gameState.chrTable[i].index != 0) {
                child = &gameState.chrTable[i];
                ++others;
            }
        EXPECT_EQ(others, c.childHp ? 1 : 0);
        if (child && c.childHp) {
            EXPECT_EQ(child->type, kSlime);
            EXPECT_EQ(child->level, c.level - 1);
            EXPECT_EQ(child->hp, c.childHp);
        }
        TearDown();
    }
}

// A fallen unit brings a burst of ambient motes in a square round the spot where it fell, as the
// layer stands (camera and layer offset); none without an ambient effect or out of the layer.
TEST_F(CombatTest, AFallBurstsAmbientMotesRoundTheFallenUnit) {
    struct Case {
        const char* name;
        int type;     // the fallen unit's kind
        int cameraX;  // field camera
        uint8_t kind; // ambient kind of the area (255 none)
        bool burst;
    };
    const Case cases[] = {
        {"small monster in view", 10, 0, 0, true},
        {"large monster in view", 0, 0, 0, true}, // type 0: the first kind of size class 2 or more
        {"camera moved", 10, 64, 0, true},
        {"no ambient effect", 10, 0, 255, false},
        {"far out of the layer", 10, 4000, 0, false},
    };
    int bigType = 0;
    for (int t = 10; t < 87 && bigType == 0; ++t)
        if (GetChrType(t).sizeClass >= 2) bigType = t;
    ASSERT_NE(bigType, 0);
    Place(1, 5, 5); // a standing hero: monsters may fall
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(ambientLayer.Resize(636, 456), 0);
        ASSERT_EQ(ambientLayer.ReservePool(32000), 0);
        ambientLayer.RandomizeWind(35, 12);
        fieldState.ambientKind = k.kind;
        ambientSettings = AmbientSettings{20, -32, -24};
        fieldCamera = FieldCamera{k.cameraX, 0};
        const int type = k.type ? k.type : bigType;
        CChr& victim = Place(110, 20, 12, true, 0.0f, type);
        victim.hp = 5;
        const int before = ambientLayer.particleCount;
        ASSERT_EQ(ResolveDamage(50, 0, nullptr, victim), 1);
        const int spawned = ambientLayer.particleCount - before;
        if (!k.burst) {
            EXPECT_EQ(spawned, 0);
        } else {
            const int size = GetChrType(type).sizeClass;
            EXPECT_GE(spawned, 70 + 40 * size);
            EXPECT_LE(spawned, 100 + 40 * size);
            // The layer point of the unit: field point less camera less layer offset (no lift on
            // flat ground), in thirtieths of a pixel; the square is 16 + 4 x size pixels wide.
            const int cx = (20 * 16 + 8 - k.cameraX + 32) * 30, cy = (12 * 16 + 8 + 24) * 30;
            const int half = (16 + 4 * size) / 2 * 30;
            for (int i = before; i < ambientLayer.particleCount; ++i) {
                const AmbientParticle& p = ambientLayer.Particles()[i];
                ASSERT_GE(p.x, cx - half);
                ASSERT_LT(p.x, cx + half);
                ASSERT_GE(p.y, cy - half);
                ASSERT_LT(p.y, cy + half);
            }
        }
        ReleaseChr(&victim);
        FieldCellAt(20, 12).unit = 0;
    }
    fieldState.ambientKind = 255;
    ambientLayer.ReleaseLightMap();
}

// A crater's ground sinks 1 pixel deeper for every pixel toward the middle of each of its rows,
// never below 1, over holes not at all; the rows above and below the ellipse keep their heights.
TEST_F(CombatTest, ACraterSinksOnePixelPerPixelTowardTheMiddleOfEachRow) {
    InitFieldMapSize();
    {
        auto maps = terrain.WriteMaps();
        std::fill_n(maps.Heights(), terrain.width * terrain.height, int16_t{60});
        maps.Heights()[100 * terrain.width + 97] = 3;
        maps.Heights()[100 * terrain.width + 101] = -20;
    }
    DigCrater(100, 100, 6, 4, -1);
    struct Case {
        const char* what;
        int x, y, height;
    } cases[] = {
        {"left of the row", 93, 100, 60},
        {"the row's first pixel", 94, 100, 59},
        {"one further in", 95, 100, 58},
        {"low ground stops at 1", 97, 100, 1},
        {"the middle", 99, 100, 54},
        {"past the middle it rises again", 100, 100, 55},
        {"a hole stays a hole", 101, 100, -20},
        {"near the row's end", 104, 100, 59},
        {"right of the row", 106, 100, 60},
        {"the ellipse's top row, 96 to 103", 100, 96, 57},
        {"above the ellipse", 100, 95, 60},
        {"the ellipse's bottom row, as the top", 100, 103, 57},
        {"below the ellipse", 100, 104, 60},
    };
    for (const Case& c : cases)
        EXPECT_EQ(terrain.HeightAt(c.x, c.y), c.height) << c.what;
    std::fill_n(terrain.WriteMaps().Heights(), terrain.width * terrain.height, int16_t{0});
}

// The objects standing in the cells a crater covers settle onto the new ground; objects outside
// keep their height.
TEST_F(CombatTest, ACraterLowersTheObjectsOnIt) {
    InitFieldMapSize();
    std::fill_n(terrain.WriteMaps().Heights(), terrain.width * terrain.height, int16_t{60});
    ClearFieldObjects();
    const int inside = PlaceFieldObject(kObjectTreasure, 0, 10, 10);
    const int edge = PlaceFieldObject(kObjectTreasure, 0, 12, 10); // covered cell, shallow ground
    const int outside = PlaceFieldObject(kObjectTreasure, 0, 30, 30);
    ASSERT_NE(inside, 0);
    ASSERT_NE(outside, 0);
    ASSERT_EQ(fieldObjects[inside].height, 10);
    const int x = 10 * 16 + 8, y = 10 * 16 + 8;
    DigCrater(x, y, 40, 37, -1);
    ASSERT_LT(terrain.HeightAt(x, y), 60 - 30) << "deep at the centre";
    EXPECT_EQ(fieldObjects[inside].height, terrain.HeightAt(x, y) / 6);
    EXPECT_EQ(fieldObjects[edge].height, terrain.HeightAt(12 * 16 + 8, y) / 6);
    EXPECT_LT(fieldObjects[edge].height, 10);
    EXPECT_EQ(fieldObjects[outside].height, 10);
    ClearFieldObjects();
    std::fill_n(terrain.WriteMaps().Heights(), terrain.width * terrain.height, int16_t{0});
}

// A crater on a field with a colour table of its own (entry h of row r: every channel above 0),
// which is given back afterwards.
class CraterColourTest : public CombatTest {
  protected:
    void SetUp() override {
        CombatTest::SetUp();
        InitFieldMapSize();
        CSurface& table = terrain.colourTable;
        keptWidth_ = table.width;
        keptHeight_ = table.height;
        kept_.assign(table.pixels, table.pixels + (table.pixels ? table.height * table.RowStride() : 0));
        ASSERT_EQ(table.Alloc(256, 60), 0);
        for (int row = 0; row < 60; ++row)
            for (int h = 0; h < 256; ++h)
                table.pixels[row * table.RowStride() + h] = Entry(row, h);
    }
    void TearDown() override {
        std::fill_n(terrain.WriteMaps().Heights(), terrain.width * terrain.height, int16_t{0});
        CSurface& table = terrain.colourTable;
        table.Free();
        if (!kept_.empty()) {
            ASSERT_EQ(table.Alloc(keptWidth_, keptHeight_), 0);
            std::copy(kept_.begin(), kept_.end(), table.pixels);
        }
        CombatTest::TearDown();
    }
    static uint16_t Entry(int row, int h) {
        return Pack15(20, static_cast<uint32_t>(10 + row % 2), static_cast<uint32_t>(h % 30 + 1));
    }
    // The ground colour of pixel (x, y) at height h, kind 0.
    static uint16_t Ground(int x, int y, int h) { return Entry((x ^ y) & 1, h); }
    // A colour blended toward turned earth, the ground keeping 192/256 of itself.
    static uint16_t Earthed(uint16_t c) {
        auto channel = [](uint32_t earth8, uint32_t c5) { return (earth8 * 64 + (c5 << 3) * 192) >> 11; };
        return Pack15(channel(kCraterRed, (c >> 10) & 31), channel(kCraterGreen, (c >> 5) & 31),
                      channel(kCraterBlue, c & 31));
    }
    static uint16_t Colour(int x, int y) { return terrain.ColourMap()[y * terrain.width + x]; }
    static int Height(int x, int y) { return terrain.HeightAt(x, y); }

  private:
    int keptWidth_ = 0, keptHeight_ = 0;
    std::vector<uint16_t> kept_;
};

// The pixels of the ellipse the field's ellipse walker covers around (cx, cy).
std::vector<std::pair<int, int>> CraterEllipsePixels(int cx, int cy, int rx, int ry) {
    std::vector<std::pair<int, int>> pixels;
    uint16_t unused = 0;
    const SurfaceView target{&unused, 0, 0, 1, 1, 2};
    const SurfaceView clip{nullptr, 0, 0, kFieldPixels, kFieldPixels, 0};
    SpanState state;
    state.user = &pixels;
    FillEllipseSpans(
        target, clip, cx, cy, rx, ry,
        [](SpanState& s, int x0, int x1, int y0, int y1) {
            auto* out = static_cast<std::vector<std::pair<int, int>>*>(s.user);
            for (int x = x0; x <= x1; ++x) {
                out->emplace_back(x, y0);
                out->emplace_back(x, y1);
            }
        },
        state);
    return pixels;
}

// Over the crater the ground takes the colour of its new height; the crater's floor, the ellipse
// one pixel smaller, is then blended toward turned earth, while its rim keeps the plain ground
// colour and everything around it keeps what it had.
TEST_F(CraterColourTest, ACratersFloorIsBlendedTowardTurnedEarthInsideItsRim) {
    constexpr uint16_t kOld = 0x1234;
    constexpr int kX = 300, kY = 400, kRx = 12, kRy = 8;
    {
        auto maps = terrain.WriteMaps();
        for (int y = kY - 20; y < kY + 20; ++y)
            for (int x = kX - 20; x < kX + 20; ++x) {
                maps.Heights()[y * terrain.width + x] = 60;
                maps.Colours()[y * terrain.width + x] = kOld;
                maps.Kinds()[y * terrain.width + x] = 0;
            }
    }
    DigCrater(kX, kY, kRx, kRy, -1);
    std::vector<int> part(40 * 40, 0); // 0 outside, 1 the rim, 2 the floor
    for (auto [x, y] : CraterEllipsePixels(kX, kY, kRx, kRy))
        part[(y - kY + 20) * 40 + x - kX + 20] = 1;
    for (auto [x, y] : CraterEllipsePixels(kX, kY, kRx - 1, kRy - 1))
        part[(y - kY + 20) * 40 + x - kX + 20] = 2;
    int rim = 0, floor = 0;
    for (int y = kY - 20; y < kY + 20; ++y)
        for (int x = kX - 20; x < kX + 20; ++x) {
            const int p = part[(y - kY + 20) * 40 + x - kX + 20];
            const uint16_t ground = Ground(x, y, Height(x, y));
            const uint16_t want = p == 0 ? kOld : p == 1 ? ground : Earthed(ground);
            ASSERT_EQ(Colour(x, y), want) << "(" << x << ", " << y << ") part " << p;
            rim += p == 1;
            floor += p == 2;
        }
    EXPECT_GT(rim, 2 * (kRx + kRy)) << "a rim all round";
    EXPECT_GT(floor, 4 * (kRx - 2) * (kRy - 2)) << "a floor inside it";
}

// The dug ground takes its colour from the colour table by its new height, and a pixel whose left
// neighbour stands more than 6 higher keeps 253/256 of each channel, as the map's relief has it,
// before the floor is blended toward turned earth.
TEST_F(CraterColourTest, ACraterRecoloursItsGroundWithTheCliffShadow) {
    constexpr uint16_t kOld = 0x1234;
    {
        auto maps = terrain.WriteMaps();
        for (int y = 280; y < 320; ++y)
            for (int x = 180; x < 220; ++x) {
                // A step down at column 200: 100 to its left, 20 from it on.
                maps.Heights()[y * terrain.width + x] = static_cast<int16_t>(x < 200 ? 100 : 20);
                maps.Colours()[y * terrain.width + x] = kOld;
                maps.Kinds()[y * terrain.width + x] = 0;
            }
    }
    DigCrater(200, 300, 10, 10, -1);
    auto shaded = [](uint16_t c) {
        return Pack15(((c >> 10) & 31) * 253 >> 8, ((c >> 5) & 31) * 253 >> 8, (c & 31) * 253 >> 8);
    };
    struct Case {
        const char* what;
        int x, y;
        bool shadow;
    } cases[] = {
        {"the centre, below the dug high ground", 200, 300, true},
        {"under the step, higher up the crater", 200, 294, true},
        {"one pixel on, its left neighbour as low", 201, 300, false},
        {"the low side's slope", 205, 303, false},
        {"the high side's slope", 195, 300, false},
    };
    for (const Case& c : cases) {
        const int h = Height(c.x, c.y);
        ASSERT_LT(h, c.x < 200 ? 100 : 20) << c.what << ": dug";
        ASSERT_EQ(Height(c.x - 1, c.y) > h + 6, c.shadow) << c.what;
        const uint16_t plain = Ground(c.x, c.y, h);
        ASSERT_NE(Earthed(shaded(plain)), Earthed(plain)) << c.what << ": the shadow shows through";
        EXPECT_EQ(Colour(c.x, c.y), Earthed(c.shadow ? shaded(plain) : plain)) << c.what;
    }
    EXPECT_EQ(Colour(211, 300), kOld) << "outside the crater";
    EXPECT_EQ(Colour(200, 311), kOld) << "outside the crater";
}

TEST_F(CombatTest, ABlowOnADormantLeaderWakesTheSquadWithoutDamage) {
    const int squad = NewSquad();
    CChr& leader = InSquad(Place(110, 10, 10, true, 0, 20), squad);
    CChr& mate = InSquad(Place(111, 11, 10, true, 0, 20), squad);
    CChr& awake = InSquad(Place(112, 12, 10, true, 0, 20), squad);
    leader.markDormancy = mate.markDormancy = 0xF0;
    const int hp = leader.hp;
    EXPECT_EQ(ResolveDamage(20, 0, nullptr, leader), 0);
    EXPECT_EQ(leader.hp, hp);
    EXPECT_EQ(ChrDormancy(leader), 0xE);
    EXPECT_EQ(ChrDormancy(mate), 0xE);
    EXPECT_EQ(ChrDormancy(awake), 0);
}

TEST_F(CombatTest, KillExperienceCases) {
    struct Case {
        int g, h, level;
        bool doubled;
        int seals;
        int expect;
    };
    const Case cases[] = {
        {100, 100, 5, false, 0, 516},              // base 50: 50 x 310 / 30
        {200, 40, 10, false, 0, 1},                // base -60: at least 1
        {100, 100, 5, true, 0, 1032},              // double-experience type
        {100, 100, 5, false, 6, 516 + 258},        // all six seals
        {100, 300, 20, false, 0, 350 * 310 / 405}, // (h - g) + g/2 + (h - g)/2
    };
    for (const Case& c : cases) {
        gameState.sealCount = static_cast<uint8_t>(c.seals);
        EXPECT_EQ(KillExperience(c.g, c.h, c.level, c.doubled), c.expect) << c.g << " " << c.h;
    }
    gameState.sealCount = 0;
    versusState.flags = kVersusBattle;
    EXPECT_EQ(KillExperience(100, 100, 5, false), 516 / 5);
}

TEST_F(CombatTest, AKillCreditsScoreExperienceAndTheSquadShare) {
    const int squad = NewSquad();
    CChr& killer = InSquad(Place(3, 10, 10), squad);
    CChr& mate = InSquad(Place(4, 10, 11), squad);
    CChr& low = InSquad(Place(5, 10, 12), squad);
    gameState.sealCount = 2; // level cap 24
    killer.level = mate.level = 20;
    low.level = 1;
    CChr& victim = Place(110, 11, 10, true, 0, 20);
    victim.cachedForce = 250;
    const int m = KillExperience(ChrComputeForce(killer, 0), ChrComputeForce(victim, 0), 20, false);
    CreditKill(&killer, victim);
    EXPECT_EQ(gameState.score, 25u);
    EXPECT_EQ(killer.kills, 1);
    EXPECT_EQ(killer.monsterKills, 1);
    EXPECT_EQ(gameState.monsterKillTotal, 1u);
    EXPECT_EQ(killer.battleExp, std::min(m, 30000));
    const int t = m / 10;
    EXPECT_EQ(mate.battleExp, t);
    EXPECT_EQ(low.battleExp, t * 7); // 19 levels below the killer
}

// A kill by a job unit, a hero included, opens its next skill slot (pending for the battle
// result); hero 1 opening its third slot gets no pending slot, and a monster's kill opens none.
TEST_F(CombatTest, AKillByAJobUnitHeroesIncludedOpensItsNextSkillSlot) {
    struct Case {
        const char* what;
        int slot, type;
        bool third; // slots 0 and 1 hold skills, so the kill opens slot 2
        bool pending;
    };
    const Case cases[] = {
        {"a soldier", 3, 3, false, true},     {"hero 2", 2, 2, false, true},
        {"hero 1", 1, 1, false, true},        {"hero 1 opening its third slot", 1, 1, true, false},
        {"a monster", 111, 20, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CChr& hero1 = Place(1, 5, 5, false, 0.0f, 1);
        CChr& hero2 = Place(2, 5, 7, false, 0.0f, 2);
        CChr& killer = k.slot == 1   ? hero1
                       : k.slot == 2 ? hero2
                                     : Place(k.slot, 10, 10, k.type >= 10, 0.0f, k.type);
        InSquad(killer, NewSquad());
        for (int i = 0; i < 4; ++i)
            killer.skillId[i] = killer.skillLevel[i] = 0;
        SetChrOpenSlots(killer, 0);
        if (k.third) {
            GiveSkill(killer, 0, 1, 5);
            GiveSkill(killer, 1, 52, 1);
            SetChrOpenSlots(killer, 2);
        }
        CChr& victim = Place(k.type >= 10 ? 4 : 112, 11, 10, k.type < 10, 0.0f, k.type >= 10 ? 3 : 20);
        victim.hp = 5;
        EXPECT_EQ(ResolveDamage(50, 0, &killer, victim), 1);
        EXPECT_EQ((killer.flags & kChrSlotWaiting) != 0, k.pending);
        for (CChr* c : {&hero1, &hero2, &killer, &victim})
            ChrLeaveCell(*c);
    }
}

TEST_F(CombatTest, StatSlotsPastTheLastAreNone) {
    const int squad = NewSquad();
    InSquad(Place(1, 1, 1), squad);
    for (int i = 0; i < 4; ++i)
        InSquad(Place(3 + i, 2 + i, 1), squad);
    int counter = 20;
    AssignStatSlots(&counter, squad);
    EXPECT_EQ(gameState.chrTable[3].statsSlot, 20);
    EXPECT_EQ(gameState.chrTable[4].statsSlot, 21);
    EXPECT_EQ(gameState.chrTable[5].statsSlot, kNoStatsSlot);
    EXPECT_EQ(gameState.chrTable[6].statsSlot, kNoStatsSlot);
    EXPECT_EQ(UnitStats(gameState.chrTable[5]), nullptr);
    EXPECT_EQ(ValidateUnitFields(gameState.chrTable[5]), nullptr);
    // A unit without a slot adds nothing to slot 0's numbers.
    gameState.damageStats[0] = DamageStats{};
    CChr& t = Place(110, 30, 30, true);
    t.hp = 500;
    ResolveDamage(7, 0, &gameState.chrTable[5], t);
    EXPECT_EQ(gameState.damageStats[0].dealt, 0u);
}

TEST_F(CombatTest, PushedIntoAWallGivesDamageOverTime) {
    LoadMap({
        "#######",
        "#....##",
        "#######",
    });
    const int squad = NewSquad();
    CChr& a = InSquad(Place(3, 3, 1, false, 0.0f), squad);
    CChr& t = Place(110, 4, 1, true, 0.0f);
    t.hp = 100;
    ResolveDamage(5, 0, &a, t);
    EXPECT_EQ(t.hp, 95);
    EXPECT_EQ(t.dotDamage, 3);
    EXPECT_EQ(t.dotTicks, 1);
    EXPECT_EQ(CellX(t), 4);
    // In the open the target is pushed 12 pixels along the attacker's facing.
    LoadMap({});
    CChr& b = Place(111, 20, 20, true, 0.0f);
    CChr& c = InSquad(Place(4, 19, 20, false, 0.0f), squad);
    (void)c;
    const float x = b.x;
    ResolveDamage(5, 0, &c, b);
    EXPECT_FLOAT_EQ(b.x, x + 12.0f);
}

TEST_F(CombatTest, TheStageBossFallingEndsEveryEnemyWithinFourTicks) {
    Place(1, 50, 50); // a hero with HP: enemies may fall
    CChr& boss = Place(110, 10, 10, true, 0, 20);
    boss.flags |= kChrBossMark;
    boss.hp = 5;
    CChr& e1 = Place(111, 20, 20, true, 0, 20);
    CChr& e2 = Place(112, 30, 30, true, 0, 20);
    CChr& downed = Place(3, 40, 40);
    downed.hp = 0;
    downed.hitTimer = 3;
    EXPECT_EQ(ResolveDamage(50, 0, nullptr, boss), 1);
    EXPECT_TRUE(fieldState.flags & kFieldBossBeaten);
    EXPECT_EQ(e1.hp, 0);
    EXPECT_EQ(downed.hp, 1); // revived at once
    for (int i = 0; i < 4; ++i) {
        ChrTick(e1);
        ChrTick(e2);
    }
    EXPECT_FALSE(e1.flags & kChrDeployed);
    EXPECT_FALSE(e2.flags & kChrDeployed);
}

TEST_F(CombatTest, VersusKnockOutLineStripsColourMarks) {
    versusState.flags = kVersusBattle;
    CChr& u = Place(3, 5, 5);
    std::strcpy(u.name, "A$1B%s");
    ChrKnockOut(u);
    ASSERT_EQ(hookLog.lines.size(), 1u);
    EXPECT_EQ(hookLog.lines[0], "[$2OUT$-] A1B%s");
    EXPECT_FALSE(u.flags & kChrDeployed);
    EXPECT_TRUE(fieldState.flags & kFieldRebuildOrder);
}

// A fallen hero takes its squad off the field, and the log names that squad through the
// screens' squad names.
TEST_F(CombatTest, AFallenHerosWithdrawalNamesItsSquadInTheLog) {
    const int squad = NewSquad();
    CChr& hero = InSquad(Place(1, 5, 5), squad);
    InSquad(Place(3, 6, 5), squad);
    Place(2, 20, 20); // the other hero stands
    fieldHooks.langText = [](int n) -> const char* { return n == 590 ? "%s withdraws." : "%s fell."; };
    fieldHudHooks.formatSquadName = [](char* out, size_t cap, const CPlaNode* node) {
        std::snprintf(out, cap, "Squad %d", node ? int(node->index) : -1);
    };
    hero.hp = 0;
    ChrKnockOut(hero);
    fieldHudHooks.formatSquadName = nullptr;
    ASSERT_EQ(hookLog.lines.size(), 2u);
    EXPECT_EQ(hookLog.lines[1], "Squad " + std::to_string(squad) + " withdraws.");
    EXPECT_EQ(hookLog.systemSounds, std::vector<int>{20});
}

} // namespace
