// The defences of combat and the blows that reach many at once: barriers, the defender's skills,
// knock-back, area attacks, pending blasts going off, and who may fall while the heroes are down.
#include <gtest/gtest.h>

#include <algorithm>

#include "army/field/ability_phases.h"
#include "army/field/combat.h"
#include "army/field/effects.h"
#include "army/field/unit_status.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "field_fixture.h"
#include "../scripted_draws.h"

namespace combat_defences_test {

class Defences : public FieldTest {
  protected:
    void SetUp() override {
        FieldTest::SetUp();
        sideForce[0] = sideForce[1] = 100; // both sides on the field: units may fall
    }
    void TearDown() override {
        // The raised ground goes with the test: a later battle would fight over its craters.
        terrain.Release();
        FieldTest::TearDown();
    }
    // Ground 200 high everywhere, so craters show as lowered heights.
    static void RaiseGround() {
        InitFieldMapSize();
        std::fill_n(terrain.WriteMaps().Heights(), terrain.width * terrain.height, int16_t{200});
    }
    static int GroundAt(float x, float y) {
        return terrain.HeightAt(static_cast<int>(x), static_cast<int>(y));
    }
    // Live effects of a type and draw mode spawned over the pixel column x.
    static int EffectsAt(int type, int mode, float x) {
        int n = 0;
        for (int i = 0; i < gameState.effectCount && i < kEffectPoolSize; ++i) {
            const FieldEffect& e = effectPool[i];
            if (e.life != 0 && e.type == type && ((e.flags & kEffectModeMask) >> kEffectModeShift) == mode &&
                e.x + 64 == static_cast<int>(x))
                ++n;
        }
        return n;
    }
    static int MakeItemWith(int kind, int ability, int upgrade) {
        const int item = CreateItem(kind);
        EXPECT_NE(item, 0);
        gameState.itemTable[item].ability = static_cast<uint8_t>(ability);
        gameState.itemTable[item].upgrade = static_cast<uint8_t>(upgrade);
        return item;
    }
};

constexpr int kStarShine = 29;

struct BarrierCase {
    const char* name;
    int attackerType;
    int fourth;
    int skill, skillLevel, sp;
    int weaponShine, weaponUpgrade; // weaponShine: the weapon carries "Star shine"
    int magicShine, magicUpgrade;   // magicShine -1: no magic weapon
    bool hurt;
    int barrier;   // left on the target
    int spLeft;    // the attacker's SP afterwards
    bool broken;   // sound of a broken barrier rather than a dented one
    float pushedX; // the attacker's move along the target's facing (left)
};

TEST_F(Defences, BarrierPointsFallByTheStrikersBarrierSum) {
    // The target's barrier is 30; it faces left, toward the striker, which stands one cell left.
    // The Warrior (size 1) is smaller than the Golem (size 2): a push is 12 + 4 pixels.
    const BarrierCase cases[] = {
        {"a monster strikes nothing off", 20, 9, 0, 0, 10, 0, 0, -1, 0, false, 30, 10, false, 0},
        {"the fourth stat", 3, 5, 0, 0, 10, 0, 0, -1, 0, false, 25, 10, false, 0},
        {"Star Maiden, free", 3, 0, 4, 3, 10, 0, 0, -1, 0, false, 25, 10, false, 0},
        {"REIKEN costs 1", 3, 1, 32, 2, 10, 0, 0, -1, 0, false, 25, 9, false, 0},
        {"REIKEN without SP: nothing, pushed back", 3, 0, 32, 2, 0, 0, 0, -1, 0, false, 30, 0, false, 16},
        {"Star shine on the weapon", 3, 0, 0, 0, 10, 1, 2, -1, 0, false, 14, 10, false, 0},
        {"Star shine only at full HP", 3, 0, 0, 0, 10, 1, 2, -1, 0, true, 30, 10, false, 16},
        {"Star shine on the magic weapon", 3, 0, 0, 0, 10, 0, 2, 1, 1, false, 10, 10, false, 0},
        {"both shine: counted once", 3, 0, 0, 0, 10, 1, 1, 1, 1, false, 14, 10, false, 0},
        {"a barrier left at 1 stands", 3, 29, 0, 0, 10, 0, 0, -1, 0, false, 1, 10, false, 0},
        {"a barrier brought below 1 breaks", 3, 30, 0, 0, 10, 0, 0, -1, 0, false, 0, 10, true, 0},
        {"a shooter is not pushed", 5, 0, 0, 0, 10, 0, 0, -1, 0, false, 30, 10, false, 0},
    };
    for (const BarrierCase& k : cases) {
        SCOPED_TRACE(k.name);
        std::memset(gameState.itemTable, 0, sizeof gameState.itemTable);
        LoadMap({});
        ClearSounds();
        CChr& a = Place(3, 10, 10, false, 0.0f, k.attackerType);
        CChr& t = Place(110, 11, 10, true, kPi, 10);
        t.barrier = 30;
        a.batFourth = static_cast<int16_t>(k.fourth);
        a.sp = static_cast<int16_t>(k.sp);
        if (k.skill) GiveSkill(a, 0, k.skill, k.skillLevel);
        if (k.weaponUpgrade || k.weaponShine)
            a.weapon =
                static_cast<uint16_t>(MakeItemWith(1, k.weaponShine ? kStarShine : 0, k.weaponUpgrade));
        if (k.magicShine >= 0)
            a.magicWeapon = static_cast<uint16_t>(
                MakeItemWith(kBasicKindByClass[kClassMagic], k.magicShine ? kStarShine : 0, k.magicUpgrade));
        if (k.hurt) a.hp = static_cast<int16_t>(a.maxHp - 1);
        const float x = a.x;
        const bool job = k.attackerType < 10;
        StrikeBarrier(&a, t);
        EXPECT_EQ(t.barrier, k.barrier);
        EXPECT_EQ(a.sp, k.spLeft);
        EXPECT_NEAR(x - a.x, k.pushedX, 0.01f);
        EXPECT_EQ(a.attackRecovery, job ? 20 : 0);
        EXPECT_EQ(a.actionDelay, job ? 8 : 0);
        if (job) {
            EXPECT_TRUE(HasSound(0, k.broken ? 0x40000000u : 0x2000000u));
            EXPECT_FALSE(HasSound(0, k.broken ? 0x2000000u : 0x40000000u));
        }
        ChrLeaveCell(a);
        ChrLeaveCell(t);
    }
}

struct GuardSkillCase {
    const char* name;
    int skills[2];
    int levels[2];
    int hp, sp, damage;
    bool area;
    std::initializer_list<uint32_t> draws;
    int after;  // damage left
    int spLeft; // the defender's SP afterwards
};

TEST_F(Defences, DefenceSkillsCutTheDamage) {
    // Values: First Tail 80 + 2L, Half Tail 6 + 3L (cost 1), Last Tail 80 + 2L, Aura Shield
    // 35 + 4L (cost 1), Aura Shield S 50 + 5L (cost 1). A draw below the value succeeds.
    const GuardSkillCase cases[] = {
        {"First Tail at full HP", {34, 0}, {1, 0}, 30, 10, 20, false, {81}, 10, 10},
        {"First Tail misses", {34, 0}, {1, 0}, 30, 10, 20, false, {82}, 20, 10},
        {"First Tail needs full HP", {34, 0}, {1, 0}, 29, 10, 20, false, {0}, 20, 10},
        {"Half Tail", {35, 0}, {10, 0}, 10, 10, 20, false, {35}, 10, 9},
        {"Half Tail misses", {35, 0}, {10, 0}, 10, 10, 20, false, {36}, 20, 10},
        {"Half Tail without SP", {35, 0}, {10, 0}, 10, 0, 20, false, {0}, 20, 0},
        {"Last Tail leaves 1 HP", {36, 0}, {1, 0}, 15, 10, 20, false, {81}, 14, 10},
        {"Last Tail only against a killing blow", {36, 0}, {1, 0}, 15, 10, 14, false, {0}, 14, 10},
        {"Last Tail needs 2 HP", {36, 0}, {1, 0}, 1, 10, 20, false, {0}, 20, 10},
        {"Aura Shield stops an area attack", {51, 0}, {1, 0}, 30, 10, 20, true, {38}, 0, 9},
        {"Aura Shield misses", {51, 0}, {1, 0}, 30, 10, 20, true, {39}, 20, 10},
        {"Aura Shield ignores a blow", {51, 0}, {1, 0}, 30, 10, 20, false, {0}, 20, 10},
        {"Aura Shield S", {52, 0}, {1, 0}, 30, 10, 20, true, {54}, 0, 9},
        {"nothing left to cut: the next skill is not tried",
         {51, 35},
         {1, 10},
         30,
         10,
         20,
         true,
         {0, 0},
         0,
         9},
        {"two cuts in a row", {34, 35}, {1, 10}, 30, 10, 20, false, {0, 0}, 5, 9},
    };
    for (const GuardSkillCase& k : cases) {
        SCOPED_TRACE(k.name);
        ClearSounds();
        gameState.effectCount = 0;
        std::memset(effectPool, 0, sizeof effectPool);
        CChr& d = Place(110, 20, 20, true);
        d.hp = static_cast<int16_t>(k.hp);
        d.sp = static_cast<int16_t>(k.sp);
        for (int i = 0; i < 2; ++i)
            if (k.skills[i]) GiveSkill(d, i, k.skills[i], k.levels[i]);
        int damage = k.damage;
        scripted_draws::Script(k.draws);
        ReduceDamageByDefender(d, damage, k.area, false);
        EXPECT_EQ(damage, k.after);
        EXPECT_EQ(d.sp, k.spLeft);
        const bool shielded = k.area && k.after == 0;
        EXPECT_EQ(HasSound(0, 0x2000000), shielded);
        EXPECT_EQ(EffectsAt(352, kEffectDrawAdd, d.x), shielded ? 1 : 0); // status icon 0
        ChrLeaveCell(d);
    }
}

struct PushCase {
    const char* name;
    bool pusherLarge;
    int unitType; // the pusher is a Warrior (size 1); a Valkyrie is size 0
    bool wall;
    float moved;
};

TEST_F(Defences, KnockBackDistances) {
    // KnockBack(unit, pusher, 8, 10, 3): 8, or 10 from a large pusher, and 3 more for a smaller
    // unit; along the pusher's facing (right).
    const PushCase cases[] = {
        {"plain", false, 3, false, 8},           {"a large pusher", true, 3, false, 10},
        {"a smaller unit", false, 4, false, 11}, {"both", true, 4, false, 13},
        {"a wall behind", false, 3, true, 0},
    };
    for (const PushCase& k : cases) {
        SCOPED_TRACE(k.name);
        LoadMap(k.wall ? std::vector<std::string>{"#####", "#..##", "#####"} : std::vector<std::string>{});
        CChr& p = Place(3, 1, 1, false, 0.0f, 3);
        if (k.pusherLarge) p.flags |= kChrLarge;
        CChr& u = Place(110, 2, 1, true, 0.0f, k.unitType);
        u.speed = 2.0f;
        const float x = u.x, y = u.y;
        ChrKnockBack(u, p, 8, 10, 3);
        EXPECT_FLOAT_EQ(u.x - x, k.moved);
        EXPECT_FLOAT_EQ(u.y, y);
        if (k.moved > 0) {
            EXPECT_EQ(u.speed, 0.0f);
            EXPECT_EQ(FieldCellAt(CellX(u), CellY(u)).unit, u.index);
        }
        ChrLeaveCell(u);
        ChrLeaveCell(p);
    }
}

struct AreaKindCase {
    int kind, power;
    int effect, mode, dx; // the kind's effect over a struck unit, dx pixels right of it
    int crater;           // depth of the crater under it: its middle row sinks one more per pixel inward
    bool atCentreToo;     // the unit exactly at the centre gets them as well
};

TEST_F(Defences, AreaAttackKindsMarkTheStruck) {
    const AreaKindCase cases[] = {
        {1, 10, 304, kEffectDrawAdd, 0, 23, false},      {2, 10, 304, kEffectDrawBlueBias, 0, 23, false},
        {3, 10, 316, kEffectDrawAlpha, 0, 23, false},    {4, 10, 328, kEffectDrawAlpha, 0, 39, true},
        {5, 10, 304, kEffectDrawBlueBias, 0, 23, false}, {0, 25, 216, kEffectDrawAdd, 1, 0, true},
    };
    for (const AreaKindCase& k : cases) {
        SCOPED_TRACE(k.kind);
        RaiseGround();
        ClearSounds();
        gameState.effectCount = 0;
        std::memset(effectPool, 0, sizeof effectPool);
        CChr& origin = Place(3, 20, 10);
        origin.sp = 4;
        CChr& centre = Place(110, 30, 20, true); // inside the field window: the sound is heard
        CChr& other = Place(111, 33, 20, true);
        CChr& friendly = Place(4, 31, 20);
        ChrStartRage(centre, 50);
        ChrStartRage(other, 50);
        AreaAttack(origin.index, centre.x, centre.y, 64, k.power, k.kind, 0, false);
        for (const CChr* u : {&centre, &other}) {
            const bool marked = u == &other || k.atCentreToo;
            EXPECT_EQ(u->hp, u->maxHp - k.power);
            EXPECT_EQ(EffectsAt(k.effect, k.mode, u->x + static_cast<float>(k.dx)), marked ? 1 : 0)
                << u->index;
            EXPECT_EQ(GroundAt(u->x, u->y), 200 - (marked ? k.crater : 0)) << u->index;
            // Only the dispelling kind ends a rage, at the centre too.
            EXPECT_EQ(u->status == kStatusRage, k.kind != 3) << u->index;
        }
        EXPECT_EQ(friendly.hp, friendly.maxHp);
        EXPECT_EQ(origin.sp, k.kind == 3 ? 6 : 4); // one SP for each buff dispelled
        EXPECT_TRUE(HasSound(0, 0x400));
        for (const CChr* u : {&origin, &centre, &other, &friendly})
            ChrLeaveCell(*u);
    }
}

struct BlastCase {
    int kind;
    bool deployed;
    bool reachesFar; // radius 64 rather than 56
    int probe;       // ground 40 pixels left of the blast: a 48 x 32 crater or a 56 x 48 one (kind 4's
                     // strike digs a 40 x 37 one more under the unit, whose middle row starts there)
    bool shocks;     // kind 5 shocks the unit's allies within 40 pixels
};

TEST_F(Defences, PendingBlastsStrikeTheUnitAndItsAllies) {
    const BlastCase cases[] = {
        {1, true, false, 191, false},  {2, true, false, 191, false}, {3, true, false, 191, false},
        {4, true, true, 182, false},   {5, true, true, 183, true},   {6, true, false, 200, false},
        {1, false, false, 200, false},
    };
    for (const BlastCase& k : cases) {
        SCOPED_TRACE(k.kind * 10 + k.deployed);
        RaiseGround();
        CChr& source = Place(3, 10, 10);
        CChr& u = Place(110, 30, 30, true);
        CChr& close = Place(111, 31, 31, true); // within 40 pixels
        CChr& mid = Place(112, 30, 33, true);   // 48 pixels below
        CChr& far = Place(113, 30, 26, true);   // 64 pixels above: only the wider blasts
        CChr& foe = Place(4, 29, 30);
        if (!k.deployed) u.flags &= ~kChrDeployed;
        const bool goesOff = k.deployed && k.kind >= 1 && k.kind <= 5;
        ChrDetonatePendingBlast(u, 10, k.kind, 0, source.index);
        EXPECT_EQ(u.hp, u.maxHp - (goesOff ? 10 : 0));
        EXPECT_EQ(close.hp, close.maxHp - (goesOff ? 10 : 0));
        EXPECT_EQ(mid.hp, mid.maxHp - (goesOff ? 10 : 0));
        EXPECT_EQ(far.hp, far.maxHp - (goesOff && k.reachesFar ? 10 : 0));
        EXPECT_EQ(foe.hp, foe.maxHp);
        EXPECT_EQ(GroundAt(u.x - 40, u.y), k.probe);
        EXPECT_EQ(u.status == kStatusShock, k.shocks);
        EXPECT_EQ(close.status == kStatusShock, k.shocks);
        EXPECT_NE(far.status, kStatusShock);
        for (const CChr* c : {&source, &u, &close, &mid, &far, &foe})
            ChrLeaveCell(*c);
    }
}

struct HeroesDownCase {
    const char* name;
    bool versus;
    int hero1Hp, hero2Hp;
    bool targetIsHero; // the blow falls on hero 1 itself
    bool falls;
};

TEST_F(Defences, WithBothHeroesDownOnlyAHeroFallsOutsideVersus) {
    // A campaign area ends when both heroes are down, so no one else falls meanwhile. A versus
    // battle goes on when its heroes fall (and is fought without them when their squads are not
    // picked), so the guard would leave nobody able to fall there: it keeps to the campaign.
    const HeroesDownCase cases[] = {
        {"campaign, both heroes down", false, 0, 0, false, false},
        {"campaign, one hero up", false, 5, 0, false, true},
        {"campaign, the last hero falls itself", false, 1, 0, true, true},
        {"versus, both heroes down", true, 0, 0, false, true},
        {"versus, heroes up", true, 5, 5, false, true},
    };
    for (const HeroesDownCase& k : cases) {
        SCOPED_TRACE(k.name);
        versusState.flags = k.versus ? static_cast<uint32_t>(kVersusBattle) : 0u;
        CChr& h1 = Place(1, 5, 5);
        CChr& h2 = Place(2, 6, 5);
        h1.hp = static_cast<int16_t>(k.hero1Hp);
        h2.hp = static_cast<int16_t>(k.hero2Hp);
        CChr& target = k.targetIsHero ? h1 : Place(110, 20, 20, true);
        if (!k.targetIsHero) target.hp = 5;
        EXPECT_EQ(ResolveDamage(50, 0, nullptr, target), k.falls ? 1 : 0);
        EXPECT_EQ(target.hp, k.falls ? 0 : 1);
        ChrLeaveCell(h1);
        ChrLeaveCell(h2);
        if (!k.targetIsHero) ChrLeaveCell(target);
    }
    versusState.flags = 0;
}

} // namespace combat_defences_test
