// The weapon abilities in the phases of a hit, each with its chance put on both sides of its
// threshold by chosen draws: what the ability does, to whom, and what shows and sounds.
#include <gtest/gtest.h>

#include "army/field/ability_phases.h"
#include "army/field/combat.h"
#include "army/field/effects.h"
#include "army/field/unit_status.h"
#include "field_fixture.h"
#include "../scripted_draws.h"

namespace weapon_abilities_test {

class WeaponAbilities : public FieldTest {
  protected:
    // The striker (a Warrior facing right) and its target one cell to the right.
    CChr* a = nullptr;
    CChr* t = nullptr;
    void Stage(int targetType, bool targetEnemy = true) {
        std::memset(effectPool, 0, sizeof effectPool);
        gameState.effectCount = 0;
        std::memset(gameState.itemTable, 0, sizeof gameState.itemTable);
        ClearSounds();
        LoadMap({});
        a = &Place(3, 10, 10, false, 0.0f);
        a->sp = 5;
        a->attackRecovery = 16;
        a->actionDelay = 10;
        t = &Place(110, 11, 10, targetEnemy, 0.0f, targetType);
        t->speed = 2.0f;
        t->routeLeft = 5;
        t->targetX = 40;
    }
    // Live effects of a type whose picture is centred dx pixels right of the unit.
    static int EffectsOver(int type, const CChr& u, int dx = 0) {
        int n = 0;
        for (int i = 0; i < gameState.effectCount && i < kEffectPoolSize; ++i) {
            const FieldEffect& e = effectPool[i];
            if (e.life != 0 && e.type == type && e.x + 64 == static_cast<int>(u.x) + dx) ++n;
        }
        return n;
    }
    static int WithAbility(int kind, int ability, int level) {
        const int item = CreateItem(kind);
        EXPECT_NE(item, 0);
        gameState.itemTable[item].ability = static_cast<uint8_t>(ability);
        gameState.itemTable[item].abilityLevel = static_cast<uint8_t>(level);
        return item;
    }
};

// Effect pictures named by the rules.
constexpr int kDeathPicture = 204, kCriticalPicture = 216, kSlayPicture = 224, kBlastPicture = 328;
constexpr int kIconPicture = 352; // status icon 0: blocked or resisted

enum class Saver { None, LifeDoll, DeathGuard };

struct DamageAbilityCase {
    const char* name;
    int ability, level;
    int targetType; // 3 Warrior (size 1), 10 Golem (size 2), 52 Lord Morvel dragon (size 3)
    bool leader;
    Saver saver;
    std::initializer_list<uint32_t> draws;
    int acted, damage;
    int picture, pictureDx; // on the target, 0 none
    uint32_t sound;
};

TEST_F(WeaponAbilities, DamageAbilitiesOnAHit) {
    ASSERT_EQ(GetChrType(52).sizeClass, 3);
    ASSERT_EQ(GetChrType(10).sizeClass, 2);
    ASSERT_EQ(GetChrType(3).sizeClass, 1);
    // The hit brings 10 damage; the target has 30 HP. Death: 5L + 10 %; Critical: 20 %, + 10L + 20;
    // Critical LT 30 %, + 5L + 10; Critical S 20 %, + 15L + 30; Dragon kill and Hell grisk 50 %
    // against size 2 and up, + 15L + 30. Life doll saves with 80 + 10L %, Death Guard with its value
    // 80 + 2L.
    const DamageAbilityCase cases[] = {
        {"Death kills", 4, 2, 3, false, Saver::None, {19}, 1, 30, kDeathPicture, 0, 0x4000000},
        {"Death misses", 4, 2, 3, false, Saver::None, {20}, 0, 10, 0, 0, 0},
        {"Death spares a leader", 4, 2, 3, true, Saver::None, {0}, 1, 10, kIconPicture, 0, 0x2000000},
        {"Death kills a large one", 4, 2, 10, false, Saver::None, {0}, 1, 30, kDeathPicture, 0, 0x4000000},
        {"Death spares the largest", 4, 2, 52, false, Saver::None, {0}, 1, 10, kIconPicture, 0, 0x2000000},
        {"Life doll saves", 4, 2, 3, false, Saver::LifeDoll, {0, 79}, 1, 10, kIconPicture, 0, 0x2000000},
        {"Life doll fails", 4, 2, 3, false, Saver::LifeDoll, {0, 80}, 1, 30, kDeathPicture, 0, 0x4000000},
        {"Death Guard saves", 4, 2, 3, false, Saver::DeathGuard, {0, 79}, 1, 10, kIconPicture, 0, 0x2000000},
        {"Death Guard fails", 4, 2, 3, false, Saver::DeathGuard, {0, 80}, 1, 30, kDeathPicture, 0, 0x4000000},
        {"Critical", 8, 1, 3, false, Saver::None, {19}, 1, 40, kCriticalPicture, 1, 2048},
        {"Critical misses", 8, 1, 3, false, Saver::None, {20}, 0, 10, 0, 0, 0},
        {"Critical LT", 39, 2, 3, false, Saver::None, {29}, 1, 30, kCriticalPicture, 1, 2048},
        {"Critical LT misses", 39, 2, 3, false, Saver::None, {30}, 0, 10, 0, 0, 0},
        {"Critical S", 40, 1, 3, false, Saver::None, {19}, 1, 55, kCriticalPicture, 1, 2048},
        {"Critical S misses", 40, 1, 3, false, Saver::None, {20}, 0, 10, 0, 0, 0},
        {"Dragon kill", 20, 2, 10, false, Saver::None, {49}, 1, 70, kSlayPicture, 0, 0},
        {"Dragon kill misses", 20, 2, 10, false, Saver::None, {50}, 0, 10, 0, 0, 0},
        {"Dragon kill passes a small one by", 20, 2, 3, false, Saver::None, {0}, 0, 10, 0, 0, 0},
        {"Hell grisk slays", 22, 1, 10, false, Saver::None, {49}, 1, 55, kSlayPicture, 0, 0},
        {"Hell grisk passes a small one by", 22, 1, 3, false, Saver::None, {0}, 0, 10, 0, 0, 0},
    };
    for (const DamageAbilityCase& k : cases) {
        SCOPED_TRACE(k.name);
        Stage(k.targetType);
        if (k.leader) t->flags |= kChrLeaderMark;
        if (k.saver == Saver::LifeDoll)
            t->weapon = static_cast<uint16_t>(WithAbility(1, kAbilityLifeDoll, 0));
        if (k.saver == Saver::DeathGuard) GiveSkill(*t, 0, 60, 0);
        const int guardSp = t->sp;
        HitContext hit{a, t, 10, 0, 0};
        scripted_draws::Script(k.draws);
        EXPECT_EQ(ApplyDamageAbility(hit, k.ability, k.level), k.acted);
        EXPECT_EQ(hit.damage, k.damage);
        for (int picture : {kDeathPicture, kCriticalPicture, kSlayPicture, kIconPicture}) {
            const bool shown = picture == k.picture;
            EXPECT_EQ(EffectsOver(picture, *t, shown ? k.pictureDx : 0), shown ? 1 : 0) << picture;
        }
        EXPECT_EQ(soundRequests[0], k.sound);
        const bool killed = k.picture == kDeathPicture;
        EXPECT_EQ(t->routeLeft == 0 && t->targetX == 0, killed); // a killed target stops in place
        if (k.saver == Saver::DeathGuard) {
            EXPECT_EQ(t->sp, guardSp - (k.damage == 10 ? 1 : 0));
        }
        ChrLeaveCell(*a);
        ChrLeaveCell(*t);
    }
}

struct StatusAbilityCase {
    int ability, chance, status;
};

TEST_F(WeaponAbilities, StatusAbilitiesAfterAHitTheTargetSurvives) {
    const StatusAbilityCase cases[] = {
        {1, 45, kStatusPoison}, {2, 40, kStatusBurn},   {3, 35, kStatusFreeze},    {5, 35, kStatusDarkness},
        {6, 35, kStatusShock},  {27, 35, kStatusSleep}, {7, 30, kStatusConfusion},
    };
    for (const StatusAbilityCase& k : cases) {
        for (int draw : {k.chance - 1, k.chance}) {
            SCOPED_TRACE(k.ability * 1000 + draw);
            Stage(3);
            HitContext hit{a, t, 10, 0, 0};
            scripted_draws::Script({static_cast<uint32_t>(draw)});
            const bool takes = draw < k.chance;
            EXPECT_EQ(ApplyOnHitAbility(hit, k.ability, 2), takes ? 1 : 0);
            EXPECT_EQ(t->status, takes ? k.status : kStatusNone);
            ChrLeaveCell(*a);
            ChrLeaveCell(*t);
        }
    }
}

enum class After { Nothing, Halved, Bolt, Blast4, Dispel, DispelSp, DispelSpBlast3, Pushed };

struct OnHitCase {
    const char* name;
    int ability, level;
    bool knockPhase; // the push phase of a blow rather than the phase after the hit
    bool rage;       // the target has a rage to lose
    uint32_t draw;
    int acted;
    After after;
    uint32_t sound;
    int picture; // 0 none; on the attacker for Motion fast, else on the target
    // The field camera's x: 233 puts the striker (x 168) just left of the seen window and its
    // target (x 184) inside; -452 puts the target just right of it and the striker inside.
    int cameraX = 0;
};

TEST_F(WeaponAbilities, AbilitiesAfterAHitAndPushes) {
    // Motion fast 5L + 25 %; Magic bolt 50 %; Hades and Hell grisk 35 %; Force break, Wraith and
    // Hell wraith 10L + 30 %; Blast and Hell grisk pushes 10L + 60 %. Level 1 throughout.
    const OnHitCase cases[] = {
        {"Motion fast", 16, 1, false, false, 29, 1, After::Halved, 0, 376},
        {"Motion fast misses", 16, 1, false, false, 30, 0, After::Nothing, 0, 0},
        {"Magic bolt", 18, 1, false, false, 49, 1, After::Bolt, 0, 0},
        {"Magic bolt misses", 18, 1, false, false, 50, 0, After::Nothing, 0, 0},
        {"Hades", 21, 1, false, false, 34, 1, After::Blast4, 4096, kBlastPicture},
        {"Hades misses", 21, 1, false, false, 35, 0, After::Nothing, 0, 0},
        {"Hell grisk arms a blast", 22, 1, false, false, 34, 1, After::Blast4, 4096, kBlastPicture},
        {"Force break", 45, 1, false, true, 39, 1, After::Dispel, 0, 0},
        {"Force break misses", 45, 1, false, true, 40, 0, After::Nothing, 0, 0},
        {"Wraith", 46, 1, false, true, 39, 1, After::DispelSp, 0, 0},
        {"Wraith with nothing to dispel", 46, 1, false, false, 39, 1, After::Nothing, 0, 0},
        {"Wraith misses", 46, 1, false, true, 40, 0, After::Nothing, 0, 0},
        {"Hell wraith", 47, 1, false, true, 39, 1, After::DispelSpBlast3, 2048, 316},
        {"Hell wraith misses", 47, 1, false, true, 40, 0, After::Nothing, 0, 0},
        {"Blast pushes", 14, 1, true, false, 69, 1, After::Pushed, 8192, 0},
        {"Blast misses", 14, 1, true, false, 70, 0, After::Nothing, 0, 0},
        {"Hell grisk pushes quietly", 22, 1, true, false, 69, 1, After::Pushed, 0, 0},
        // The sounds are the striker's (Blast) or the target's (Hades, Hell grisk), and so are the
        // pictures (Motion fast the striker's, the blasts the target's): each only while that unit
        // is seen; the blast is armed all the same.
        {"Blast pushes, its striker unseen", 14, 1, true, false, 69, 1, After::Pushed, 0, 0, 233},
        {"Blast pushes, its target unseen", 14, 1, true, false, 69, 1, After::Pushed, 8192, 0, -452},
        {"Hades on an unseen target", 21, 1, false, false, 34, 1, After::Blast4, 0, 0, -452},
        {"Hades, its striker unseen", 21, 1, false, false, 34, 1, After::Blast4, 4096, kBlastPicture, 233},
        {"Hell grisk on an unseen target", 22, 1, false, false, 34, 1, After::Blast4, 0, 0, -452},
        {"Hell wraith on an unseen target", 47, 1, false, true, 39, 1, After::DispelSpBlast3, 0, 0, -452},
        {"Motion fast, its striker unseen", 16, 1, false, false, 29, 1, After::Halved, 0, 0, 233},
        {"Motion fast on an unseen target", 16, 1, false, false, 29, 1, After::Halved, 0, 376, -452},
    };
    for (const OnHitCase& k : cases) {
        SCOPED_TRACE(k.name);
        Stage(3);
        fieldCamera = FieldCamera{k.cameraX, 0};
        if (k.rage) {
            t->status = kStatusRage;
            t->statusTimer = 50;
        }
        HitContext hit{a, t, 10, 0, 12};
        scripted_draws::Script({k.draw});
        const int acted = k.knockPhase ? ApplyKnockbackAbility(hit, k.ability, k.level)
                                       : ApplyOnHitAbility(hit, k.ability, k.level);
        EXPECT_EQ(acted, k.acted); // a roll that passes acts even with nothing to dispel
        EXPECT_EQ(a->attackRecovery, k.after == After::Halved ? 8 : 16);
        EXPECT_EQ(a->actionDelay, k.after == After::Halved ? 5 : 10);
        EXPECT_EQ(t->dotTicks, k.after == After::Bolt ? 2 : 0);
        EXPECT_EQ(t->dotDamage, k.after == After::Bolt ? 5 : 0);
        const bool blast4 = k.after == After::Blast4, blast3 = k.after == After::DispelSpBlast3;
        EXPECT_EQ(BlastKind(*t), blast4 ? 4 : blast3 ? 3 : 0);
        EXPECT_EQ(BlastPower(*t), blast4 ? 30 : blast3 ? 10 : 0);
        if (blast4 || blast3) {
            EXPECT_EQ(BlastCountdown(*t), 4);
            EXPECT_EQ(t->blastArmer, a->index);
        }
        const bool dispelled = k.after == After::Dispel || k.after == After::DispelSp || blast3;
        EXPECT_EQ(t->status == kStatusRage, k.rage && !dispelled);
        EXPECT_EQ(a->sp, 5 + (k.after == After::DispelSp || blast3 ? 1 : 0));
        EXPECT_EQ(hit.push, k.after == After::Pushed ? 24 : 12);
        EXPECT_EQ(soundRequests[0] & (4096u | 2048u | 8192u), k.sound);
        if (k.picture) {
            EXPECT_EQ(EffectsOver(k.picture, k.picture == 376 ? *a : *t), 1);
        } else {
            EXPECT_EQ(EffectsOver(kBlastPicture, *t) + EffectsOver(316, *t) + EffectsOver(376, *a), 0);
        }
        ChrLeaveCell(*a);
        ChrLeaveCell(*t);
    }
}

TEST_F(WeaponAbilities, JobsUseWeaponThenMagicWeaponAndMonstersTheirType) {
    // A Warrior with Critical on its weapon and Critical S on its magic weapon: both roll, in
    // that order.
    Stage(3);
    a->weapon = static_cast<uint16_t>(WithAbility(1, kAbilityCritical, 1));
    a->magicWeapon = static_cast<uint16_t>(WithAbility(kBasicKindByClass[kClassMagic], kAbilityCriticalS, 1));
    HitContext hit{a, t, 10, 0, 0};
    scripted_draws::Script({19, 20});
    EXPECT_EQ(ApplyUnitAbilities(*a, hit, ApplyDamageAbility), 1);
    EXPECT_EQ(hit.damage, 40); // the weapon's Critical only: the magic weapon's roll of 20 missed
    scripted_draws::Script({20, 19});
    hit.damage = 10;
    EXPECT_EQ(ApplyUnitAbilities(*a, hit, ApplyDamageAbility), 1);
    EXPECT_EQ(hit.damage, 55);
    ChrLeaveCell(*a);
    ChrLeaveCell(*t);
    // A monster uses its type's ability and level, whatever it holds.
    Stage(3);
    CChr& m = Place(111, 12, 10, true, kPi, 20);
    chrTypeTable[20].ability = kAbilityCritical;
    chrTypeTable[20].abilityLevel = 3;
    m.weapon = static_cast<uint16_t>(WithAbility(1, kAbilityCriticalS, 9));
    HitContext monster{&m, a, 10, 0, 0};
    scripted_draws::Script({19});
    EXPECT_EQ(ApplyUnitAbilities(m, monster, ApplyDamageAbility), 1);
    EXPECT_EQ(monster.damage, 10 + 50);
    RestoreGameTables();
    ChrLeaveCell(m);
    ChrLeaveCell(*a);
    ChrLeaveCell(*t);
}

} // namespace weapon_abilities_test
