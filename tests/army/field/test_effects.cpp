#include "army/field/effects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "army/field/field_state.h"
#include "army/field/unit_movement.h"
#include "army/game_tables.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "engine/app/image_globals.h"
#include "engine/app/random.h"
#include "engine/render/image_sheet.h"
#include "engine/render/screen_image.h"
#include "tools/mkdata/image_encode.h"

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

// The effect pictures for the drawing tests: 240 frames of 8 x 8, each a square of its own
// palette entry with a transparent corner, so a wrong frame or a wrong place shows.
void MakeEffectSheet() {
    V12Sheet sheet;
    V12Palette palette{};
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<uint8_t>(i * 37);
        palette[3 * i + 1] = static_cast<uint8_t>(255 - i * 11);
        palette[3 * i + 2] = static_cast<uint8_t>(i * 5 + 40);
    }
    sheet.palettes.push_back(palette);
    for (int f = 0; f < 240; ++f) {
        V12Frame frame;
        frame.width = 8;
        frame.height = 8;
        frame.pixels.assign(64, static_cast<int16_t>(f % 250 + 1));
        frame.pixels[0] = -1;
        sheet.frames.push_back(std::move(frame));
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeV12(sheet, bytes));
    ASSERT_EQ(effectImage.LoadFromMemory(bytes.data(), bytes.size()), 0);
}

// Every live effect is drawn where the camera puts it, clipped to the field window: a shot as
// its own picture, opaque whatever its mode; a thrown object as a trail of five darkened
// pictures behind it along its flight and then itself in its mode; a standing effect as the
// picture of its style and age in its mode (additive, blended at 0.8, biased by its colour,
// multiplied by its colour's divisors, or in the blue tint). Modes 5-7, a style's end and a
// freed slot draw nothing.
TEST_F(EffectsTest, EffectsDrawTheirPicturesWhereTheCameraPutsThem) {
    MakeEffectSheet();
    fieldCamera = FieldCamera{100, 50};
    const int ox = 194 - 100, oy = 99 - 50; // field pixels - 64 to the screen
    struct Case {
        const char* what;
        FieldEffect e;
        void (*expect)(const SurfaceView& view, const FieldEffect& e, int ox, int oy);
    };
    auto shot = [] {
        FieldEffect e{};
        e.type = 30;
        e.x = 300;
        e.y = 200;
        e.life = 5;
        e.age = 2;
        e.speed = 6;
        e.flags = kEffectMoving | kEffectHits | kEffectShot | (kEffectDrawAlpha << kEffectModeShift);
        return e;
    };
    // Thrown toward the right (the flight's angle is 0, so the trail's places are whole pixels).
    auto thrown = [](int targetDy) {
        FieldEffect e{};
        e.type = 8;
        e.startX = 200;
        e.startY = 150;
        e.targetX = static_cast<int16_t>(targetDy == 0 ? 400 : 200);
        e.targetY = static_cast<int16_t>(150 + targetDy);
        e.x = 240;
        e.y = 140;
        e.life = 9;
        e.age = 3;
        e.speed = 8;
        e.flags = kEffectMoving | kEffectHits | (kEffectDrawAlpha << kEffectModeShift);
        return e;
    };
    auto still = [](int mode, int style, int age) {
        FieldEffect e{};
        e.type = 100;
        e.x = 260;
        e.y = 180;
        e.life = 4;
        e.age = static_cast<uint8_t>(age);
        e.style = static_cast<uint8_t>(style);
        e.r = 30;
        e.g = 90;
        e.b = 120;
        e.flags = static_cast<uint8_t>(mode << kEffectModeShift);
        return e;
    };
    const Case cases[] = {
        {"a shot", shot(),
         [](const SurfaceView& v, const FieldEffect& e, int x0, int y0) {
             effectImage.Draw(v, fieldView, e.x + x0, e.y + y0, e.type);
         }},
        {"a thrown object flying right", thrown(0),
         [](const SurfaceView& v, const FieldEffect& e, int x0, int y0) {
             for (int i = 0; i < 5; ++i)
                 DrawEffectMultiply(effectImage, v, fieldView, e.startX + x0 + (8 * 3 - 10 + 3 * i),
                                    e.startY + y0, e.type + (3 + i) % 4, 110, 110, 110);
             effectImage.DrawAlpha(v, fieldView, e.x + x0, e.y + y0, e.type + 3, 0.8f);
         }},
        {"a thrown object falling", thrown(100),
         [](const SurfaceView& v, const FieldEffect& e, int x0, int y0) {
             for (int i = 0; i < 5; ++i)
                 DrawEffectMultiply(effectImage, v, fieldView, e.startX + x0,
                                    e.startY + y0 + (8 * 3 - 10 + 3 * i), e.type + (3 + i) % 4, 110, 110,
                                    110);
             effectImage.DrawAlpha(v, fieldView, e.x + x0, e.y + y0, e.type + 3, 0.8f);
         }},
        {"additive, style 0", still(kEffectDrawAdd, 0, 5),
         [](const SurfaceView& v, const FieldEffect& e, int x0, int y0) {
             effectImage.DrawAdd(v, fieldView, e.x + x0, e.y + y0, e.type + 5);
         }},
        {"blended, style 2", still(kEffectDrawAlpha, 2, 3),
         [](const SurfaceView& v, const FieldEffect& e, int x0, int y0) {
             effectImage.DrawAlpha(v, fieldView, e.x + x0, e.y + y0, e.type + 2, 0.8f);
         }},
        {"biased by its colour, style 1", still(kEffectDrawAddBias, 1, 6),
         [](const SurfaceView& v, const FieldEffect& e, int x0, int y0) {
             effectImage.DrawAddBias(v, fieldView, e.x + x0, e.y + y0, e.type + 4, 30, 90, 120);
         }},
        {"multiplied, style 3", still(kEffectDrawMultiply, 3, 4),
         [](const SurfaceView& v, const FieldEffect& e, int x0, int y0) {
             DrawEffectMultiply(effectImage, v, fieldView, e.x + x0, e.y + y0, e.type + 2, 30, 90, 120);
         }},
        {"the blue tint", still(kEffectDrawBlueBias, 0, 0),
         [](const SurfaceView& v, const FieldEffect& e, int x0, int y0) {
             effectImage.DrawAddBias(v, fieldView, e.x + x0, e.y + y0, e.type, -15, -5, 60);
         }},
        {"mode 5", still(5, 0, 0), nullptr},
        {"mode 7", still(7, 0, 0), nullptr},
        {"past its style's end", still(kEffectDrawAdd, 1, 19), nullptr},
        {"cut at the field window's left edge",
         [&still] {
             FieldEffect e = still(kEffectDrawAdd, 0, 0);
             e.x = 96; // screen x 190: four of its columns left of the window
             return e;
         }(),
         [](const SurfaceView& v, const FieldEffect& e, int x0, int y0) {
             effectImage.DrawAdd(v, fieldView, e.x + x0, e.y + y0, e.type);
         }},
    };
    auto background = [] {
        std::vector<uint16_t> p(960 * 540);
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = static_cast<uint16_t>((i * 2654435761u >> 7) & 0x7fff);
        return p;
    };
    const std::vector<uint16_t> blank = background();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint16_t> drawn = background(), expected = background();
        const SurfaceView view{drawn.data(), 0, 0, 960, 540, 1920};
        const SurfaceView want{expected.data(), 0, 0, 960, 540, 1920};
        std::memset(effectPool, 0, sizeof effectPool);
        effectPool[0] = c.e;
        effectPool[1] = c.e; // a freed slot draws nothing
        effectPool[1].life = 0;
        effectPool[1].x = static_cast<int16_t>(c.e.x + 20);
        gameState.effectCount = 2;
        DrawEffects(view);
        if (c.expect) {
            c.expect(want, c.e, ox, oy);
            ASSERT_NE(expected, blank) << "the expected picture shows the effect";
        }
        EXPECT_TRUE(drawn == expected);
        // Nothing left of the field window.
        for (int y = 0; y < 540; y += 3)
            for (int x = 0; x < 194; ++x)
                ASSERT_EQ(drawn[static_cast<size_t>(y) * 960 + x], blank[static_cast<size_t>(y) * 960 + x]);
    }
    effectImage.Release();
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
