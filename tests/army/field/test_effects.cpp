#include "army/field/effects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "army/field/field_state.h"
#include "army/field/unit_movement.h"
#include "army/game_tables.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "engine/app/random.h"

namespace {

class EffectsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&gameState, 0, sizeof gameState);
        std::memset(effectPool, 0, sizeof effectPool);
        std::memset(fieldGrid, 0, sizeof fieldGrid);
        RestoreGameTables();
        InitFieldMapSize();
        std::memset(terrain.WriteMaps().Heights(), 0, sizeof(int16_t) * terrain.width * terrain.height);
        versusState = VersusState{};
        fieldCamera = FieldCamera{0, 0};
        soundRequests[0] = soundRequests[1] = 0;
        SeedRand(randState, 7);
    }

    // A deployed unit standing at pixel (x, y), registered in its cell.
    static CChr& Unit(int index, float x, float y, bool enemy, uint32_t id) {
        CChr& c = gameState.chrTable[index];
        c.index = static_cast<uint16_t>(index);
        c.id = id;
        c.x = x;
        c.y = y;
        c.hp = c.maxHp = 50;
        c.flags = kChrDeployed | (enemy ? uint32_t{kChrEnemy} : 0u);
        c.type = enemy ? 12 : 3;
        FieldCellAt(static_cast<int>(x) >> 4, static_cast<int>(y) >> 4).unit = static_cast<uint16_t>(index);
        return c;
    }

    static int LiveCount() {
        int n = 0;
        for (int i = 0; i < gameState.effectCount; ++i)
            n += effectPool[i].life != 0;
        return n;
    }
};

TEST_F(EffectsTest, FullPoolStartsOverAndTheSpawnThatHitTheLimitDoesNothing) {
    for (int i = 0; i < kEffectPoolSize; ++i)
        ASSERT_EQ(SpawnEffect(100, 100, 1, 0, 5, 0, 0, 0, false), i);
    EXPECT_EQ(gameState.effectCount, kEffectPoolSize);
    EXPECT_EQ(SpawnEffect(100, 100, 1, 0, 5, 0, 0, 0, false), -1);
    EXPECT_EQ(gameState.effectCount, 0);
    EXPECT_EQ(LiveCount(), 0); // the old entries are no longer seen
    EXPECT_EQ(SpawnEffect(100, 100, 1, 0, 5, 0, 0, 0, false), 0);
    EXPECT_EQ(gameState.effectCount, 1);
}

TEST_F(EffectsTest, FreeSlotsBelowTheCountAreReusedAndTheCountShrinksFromTheTop) {
    for (int i = 0; i < 4; ++i)
        SpawnEffect(100, 100, 1, 0, i == 1 ? 1 : 5, 0, 0, 0, false);
    UpdateEffects(); // slot 1 ends
    EXPECT_EQ(effectPool[1].life, 0);
    EXPECT_EQ(gameState.effectCount, 4);
    EXPECT_EQ(AllocEffect(), 1);
    effectPool[3].life = 1;
    effectPool[2].life = 1;
    UpdateEffects();
    EXPECT_EQ(gameState.effectCount, 1) << "slot 1 was allocated but never given a life";
}

TEST_F(EffectsTest, UniqueSpawnsAtOneIntegerPositionGiveOneEffect) {
    EXPECT_GE(SpawnEffect(200.2f, 300.7f, 352, 0, 12, 100, 100, 100, true), 0);
    EXPECT_EQ(SpawnEffect(200.9f, 300.1f, 352, 0, 12, 100, 100, 100, true), -1);
    EXPECT_GE(SpawnEffect(201.0f, 300.0f, 352, 0, 12, 100, 100, 100, true), 0);  // another pixel
    EXPECT_GE(SpawnEffect(200.0f, 300.0f, 353, 0, 12, 100, 100, 100, true), 0);  // another type
    EXPECT_GE(SpawnEffect(200.0f, 300.0f, 352, 0, 12, 100, 100, 100, false), 0); // not unique
    EXPECT_EQ(LiveCount(), 4);
}

TEST_F(EffectsTest, SpawnFieldsStylesAndKeptFlagBits) {
    struct Case {
        int type, style;
    } cases[] = {{216, 2}, {224, 3}, {328, 1}, {508, 0}};
    for (const Case& c : cases) {
        const int s = SpawnEffect(300, 200, c.type, 3, 9, 1, 2, 3, false);
        ASSERT_GE(s, 0);
        EXPECT_EQ(effectPool[s].style, c.style) << c.type;
        EXPECT_EQ(effectPool[s].x, 236);
        EXPECT_EQ(effectPool[s].y, 136);
        EXPECT_EQ(effectPool[s].flags, 3 << 1);
    }
    effectPool[0].life = 0;
    effectPool[0].flags = 0xFF;
    ASSERT_EQ(SpawnEffect(300, 200, 1, 2, 9, 0, 0, 0, false), 0);
    EXPECT_EQ(effectPool[0].flags, 0xE0 | (2 << 1)) << "bits 5-7 stay, a plain effect neither moves nor hits";
}

TEST_F(EffectsTest, StyleTables) {
    EXPECT_EQ(EffectStyleOffset(0, 17), 17);
    EXPECT_EQ(EffectStyleOffset(1, 4), 3);
    EXPECT_EQ(EffectStyleOffset(1, 18), 12);
    EXPECT_EQ(EffectStyleOffset(1, 19), -128);
    EXPECT_EQ(EffectStyleOffset(2, 1), 2);
    EXPECT_EQ(EffectStyleOffset(2, 10), -128);
    EXPECT_EQ(EffectStyleOffset(3, 4), 2);
}

// A position off the terrain, too large for an integer or not a number has no lift (it used to
// be turned into an integer before it was checked); the map's last pixel still has its own.
TEST_F(EffectsTest, TerrainLiftOffTheMapOrNotANumberIsZero) {
    const int w = terrain.width, h = terrain.height;
    terrain.WriteMaps().Heights()[(h - 1) * w + (w - 1)] = 60;
    terrain.WriteMaps().Heights()[0] = 12;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float x, y;
        int lift;
    } cases[] = {
        {0.0f, 0.0f, 2},
        {static_cast<float>(w) - 0.5f, static_cast<float>(h) - 0.5f, 10},
        {static_cast<float>(w), 0.0f, 0},
        {0.0f, static_cast<float>(h), 0},
        {-0.5f, 0.0f, 0},
        {3e9f, 0.0f, 0},
        {0.0f, -3e9f, 0},
        {nan, 0.0f, 0},
        {0.0f, nan, 0},
        {inf, 0.0f, 0},
        {-inf, -inf, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTerrainLift(c.x, c.y), c.lift) << c.x << "," << c.y;
}

TEST_F(EffectsTest, HitAndRecoveryEffectsByTheUnitsSideAndLift) {
    CChr& hero = Unit(1, 400, 400, false, 1);
    CChr& monster = Unit(200, 500, 400, true, 9000);
    terrain.WriteMaps().Heights()[400 * terrain.width + 500] = 60; // lift 10
    ChrSpawnHitEffect(hero);
    ChrSpawnHitEffect(monster);
    ChrSpawnRecoveryEffect(monster);
    EXPECT_EQ(effectPool[0].type, 508);
    EXPECT_EQ(effectPool[0].y, 400 - 10 - 64);
    EXPECT_EQ(effectPool[0].life, 10);
    EXPECT_EQ(effectPool[1].type, 498);
    EXPECT_EQ(effectPool[1].y, 400 - 10 - 10 - 64);
    EXPECT_EQ(effectPool[2].type, 602);
    EXPECT_EQ(effectPool[2].y, 400 - 10 - 6 - 64);
    EXPECT_EQ(effectPool[2].life, 12);
}

TEST_F(EffectsTest, ShotAimsAtItsTargetAndTheShooterFacesIt) {
    CChr& shooter = Unit(3, 300, 300, false, 77);
    CChr& target = Unit(200, 300, 500, true, 9000); // straight down
    SpawnProjectile(shooter, target);
    ASSERT_EQ(gameState.effectCount, 1);
    const FieldEffect& e = effectPool[0];
    const ChrTypeRow& row = GetChrType(shooter.type);
    EXPECT_EQ(e.owner, 3);
    EXPECT_EQ(e.flags, kEffectMoving | kEffectHits | kEffectShot);
    EXPECT_EQ(e.speed, row.rangeA);
    EXPECT_EQ(e.life, row.rangeB);
    EXPECT_EQ(e.type, 24 + 18); // pointing down: direction 18 of 36
    EXPECT_EQ(shooter.octant, 4);
    EXPECT_EQ(e.targetX, 300 - 64);
    EXPECT_EQ(e.targetY, 500 - 64);

    target.hp = 0;
    SpawnProjectile(shooter, target);
    EXPECT_EQ(gameState.effectCount, 1) << "no shot at a fallen target";
}

// A shot is set up by hand so its range and path are fixed.
int PlaceShot(int owner, uint32_t ownerId, int x, int y, int tx, int ty, int speed, int life) {
    const int s = AllocEffect();
    FieldEffect& e = effectPool[s];
    e = FieldEffect{};
    e.owner = static_cast<uint16_t>(owner);
    e.ownerId = ownerId;
    e.x = e.startX = static_cast<int16_t>(x - 64);
    e.y = e.startY = static_cast<int16_t>(y - 64);
    e.targetX = static_cast<int16_t>(tx - 64);
    e.targetY = static_cast<int16_t>(ty - 64);
    e.speed = static_cast<uint8_t>(speed);
    e.life = static_cast<uint8_t>(life);
    e.flags = kEffectMoving | kEffectHits | kEffectShot;
    return s;
}

TEST_F(EffectsTest, ShotFliesOverWallsAndEndsAtTheEndOfItsRangeWithoutDamage) {
    Unit(3, 200, 200, false, 77);
    CChr& far = Unit(200, 600, 200, true, 9000);
    for (int cx = 15; cx <= 17; ++cx)
        for (int cy = 10; cy <= 14; ++cy)
            FieldCellAt(cx, cy).flags |= kCellWall;
    PlaceShot(3, 77, 200, 200, 600, 200, 10, 20); // reaches 390 at most
    int ticks = 0;
    while (effectPool[0].life != 0 && ticks < 50) {
        UpdateEffects();
        ++ticks;
    }
    EXPECT_EQ(ticks, 20) << "the walls did not stop it";
    EXPECT_EQ(far.hp, 50);
    EXPECT_EQ(gameState.effectCount, 0);
}

TEST_F(EffectsTest, ShotEndsOnAUnitOfTheOtherSideOnly) {
    Unit(3, 200, 200, false, 77);
    Unit(4, 250, 200, false, 78); // same side: flown through
    Unit(200, 300, 200, true, 9000);
    PlaceShot(3, 77, 200, 200, 600, 200, 10, 40);
    int ticks = 0;
    while (effectPool[0].life != 0 && ticks < 50) {
        UpdateEffects();
        ++ticks;
    }
    // It reaches x 290 after nine ticks and is found there on the tenth.
    EXPECT_EQ(ticks, 10);
}

TEST_F(EffectsTest, ShotHitsForItsOwnerButNotForAUnitThatTookTheOwnersSlot) {
    for (const bool reused : {false, true}) {
        SetUp();
        CChr& shooter = Unit(3, 200, 200, false, 77);
        shooter.batAtk = 40;
        shooter.batHit = 10000;
        shooter.octant = 2;
        CChr& target = Unit(200, 240, 200, true, 9000);
        target.octant = 6; // facing the shooter
        PlaceShot(3, reused ? 76 : 77, 200, 200, 600, 200, 10, 40);
        auto shotFlies = [] { return effectPool[0].life != 0 && (effectPool[0].flags & kEffectHits); };
        for (int i = 0; i < 10 && shotFlies(); ++i)
            UpdateEffects();
        // The shot is gone (a hit leaves its flash, which may take the freed slot).
        EXPECT_FALSE(shotFlies());
        if (reused)
            EXPECT_EQ(target.hp, 50);
        else
            EXPECT_LT(target.hp, 50);
    }
}

TEST_F(EffectsTest, ThrownObjectBurstsWhereItsLifeEnds) {
    CChr& thrower = Unit(3, 200, 200, false, 77);
    thrower.batFourth = 0;
    ChrThrowObject(thrower, 400, 190, 5, 4, 60); // level with its start 10 pixels above the feet
    EXPECT_EQ(thrower.actionDelay, 20);
    EXPECT_EQ(thrower.attackRecovery, 30);
    EXPECT_EQ(thrower.rangedCooldown, 50);
    EXPECT_EQ(thrower.flags & kChrAttackPhaseMask, kChrAttackPhaseMask);
    EXPECT_EQ(effectPool[0].flags, kEffectMoving | kEffectHits);
    for (int i = 0; i < 4; ++i)
        UpdateEffects();
    // Fourth stat 0: the small explosion, in the slot the object left, after three steps of 5.
    ASSERT_EQ(gameState.effectCount, 1);
    EXPECT_EQ(effectPool[0].type, 96);
    EXPECT_EQ(effectPool[0].flags & kEffectMoving, 0);
    EXPECT_EQ(effectPool[0].x + 64, 200 + 15);
    EXPECT_EQ(effectPool[0].y + 64, 190 + 2);
    EXPECT_EQ(soundRequests[0] & 0x8000u, 0x8000u);
}

TEST_F(EffectsTest, MovingEffectLeavingTheFieldEndsInsteadOfWrapping) {
    Unit(3, 2000, 200, false, 77);
    PlaceShot(3, 77, 2000, 200, 2070, 200, 255, 250);
    UpdateEffects();
    EXPECT_EQ(effectPool[0].life, 0);
    EXPECT_EQ(gameState.effectCount, 0);
}

TEST_F(EffectsTest, FindUnitsInRectTakesLivingUnitsOfTheOtherSideNearThePoint) {
    Unit(3, 100, 94, false, 1); // the cell above
    Unit(200, 106, 100, true, 2);
    CChr& down = Unit(201, 100, 116, true, 3);
    down.hp = 0;
    Unit(202, 117, 117, true, 4); // 17 pixels off: beyond half + 8 = 16
    uint16_t out[8];
    ASSERT_EQ(FindUnitsInRect(100, 100, 8, 0, out, 8), 1);
    EXPECT_EQ(out[0], 200);
    ASSERT_EQ(FindUnitsInRect(100, 100, 8, 1, out, 8), 1);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(FindUnitsInRect(5, 5, 4, 1, out, 8), 0) << "clipped to the field's inner pixels";
}

// The square is 2 x half pixels wide, from x - half up to x + half - 1, and the cells under it
// are scanned: a blast of half size 56 on a cell's centre reaches three cells every way and
// not a fourth, above as below, left as right. Off a cell's centre the cells reach past the
// square, and there the half + 8 limit cuts.
TEST_F(EffectsTest, FindUnitsInRectReachesAsFarEveryWay) {
    struct Case {
        const char* what;
        int cx, cy; // the square's centre
        float ux, uy;
        bool found;
    } cases[] = {
        {"three cells above", 1000, 1000, 1000, 952, true},
        {"three cells below", 1000, 1000, 1000, 1048, true},
        {"three cells left", 1000, 1000, 952, 1000, true},
        {"three cells right", 1000, 1000, 1048, 1000, true},
        {"four cells above", 1000, 1000, 1000, 936, false},
        {"four cells below", 1000, 1000, 1000, 1064, false},
        {"four cells left", 1000, 1000, 936, 1000, false},
        {"four cells right", 1000, 1000, 1064, 1000, false},
        {"three cells off on both axes", 1000, 1000, 1048, 952, true},
        {"on the square's top row", 1000, 1000, 1000, 944, true},
        {"one above the square", 1000, 1000, 1000, 943, false},
        {"on the square's bottom row", 1000, 1000, 1000, 1055, true},
        {"one below the square", 1000, 1000, 1000, 1056, false},
        {"on the square's left column", 1000, 1000, 944, 1000, true},
        {"right of the square", 1000, 1000, 1056, 1000, false},
        {"in a cell past the square, within half + 8", 1004, 1000, 1068, 1000, true},
        {"in a cell past the square, beyond half + 8", 1004, 1000, 1069, 1000, false},
    };
    for (const Case& c : cases) {
        std::memset(fieldGrid, 0, sizeof fieldGrid);
        Unit(200, c.ux, c.uy, true, 9);
        uint16_t out[4] = {};
        EXPECT_EQ(FindUnitsInRect(c.cx, c.cy, 56, 0, out, 4), c.found ? 1 : 0) << c.what;
    }
}

// Every kind of unit effect shows its own picture where, how and as long as it is named: the
// slayer, critical and blast effects and the two status icons are not plain hit flashes. The
// unit stands on ground of height 60 (a lift of 10).
TEST_F(EffectsTest, UnitEffectsShowTheirOwnPictures) {
    {
        auto maps = terrain.WriteMaps();
        for (int y = 380; y < 420; ++y)
            for (int x = 280; x < 320; ++x)
                maps.Heights()[y * terrain.width + x] = 60;
    }
    struct Case {
        const char* what;
        int effect, param;
        int type, mode, life, dx, dy;
    } cases[] = {
        {"recovery", kEffectRecovery, 0, 602, kEffectDrawAdd, 12, 0, -6},
        {"slayer", kEffectSlayer, 0, 224, kEffectDrawAdd, 10, 0, -6},
        {"critical", kEffectCritical, 0, 216, kEffectDrawAdd, 10, 1, -6},
        {"blast", kEffectBlast, 0, 328, kEffectDrawAlpha, 19, 0, 0},
        {"status icon 0, blocked or resisted", kEffectStatusIcon, 0, 352, kEffectDrawAdd, 12, 0, -2},
        {"status icon 1, guarded", kEffectStatusIcon, 1, 364, kEffectDrawAdd, 12, 0, -2},
        {"dispel", kEffectDispel, 0, 108, kEffectDrawAddBias, 12, 0, 0},
        {"dark blast in the blue tint", kEffectDarkBlast, 1, 304, kEffectDrawBlueBias, 12, 0, 0},
    };
    for (const Case& c : cases) {
        std::memset(effectPool, 0, sizeof effectPool);
        gameState.effectCount = 0;
        const CChr& u = Unit(3, 300, 400, true, 5);
        UnitEffect(c.effect, u.index, c.param);
        ASSERT_EQ(gameState.effectCount, 1) << c.what;
        const FieldEffect& e = effectPool[0];
        EXPECT_EQ(e.type, c.type) << c.what;
        EXPECT_EQ((e.flags & kEffectModeMask) >> kEffectModeShift, c.mode) << c.what;
        EXPECT_EQ(e.life, c.life) << c.what;
        EXPECT_EQ(e.x + 64, 300 + c.dx) << c.what;
        EXPECT_EQ(e.y + 64, 400 - 10 + c.dy) << c.what;
    }
}

TEST_F(EffectsTest, SoundsQueueOnlyForUnitsOnScreen) {
    fieldCamera = FieldCamera{1000, 1000};
    struct Case {
        float x, y;
        int queued;
    } cases[] = {{936, 936, 1}, {935, 1000, 0}, {1635, 1455, 1}, {1636, 1000, 0}, {1000, 1456, 0}};
    for (const Case& c : cases) {
        soundRequests[0] = soundRequests[1] = 0;
        CChr& u = Unit(3, c.x, c.y, false, 1);
        EXPECT_EQ(QueueSoundIfVisible(u, 4, 8), c.queued) << c.x << "," << c.y;
        EXPECT_EQ(soundRequests[1], c.queued ? 8u : 0u);
    }
}

} // namespace
