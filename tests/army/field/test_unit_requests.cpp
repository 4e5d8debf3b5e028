// The sounds, effects and status icons that combat, the weapon abilities, the skills and the
// statuses make on a unit: each is requested only while its unit lies inside the field window,
// and where the camera looks never changes what the rules do or the random numbers they draw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <set>

#include "army/field/ability_phases.h"
#include "army/field/combat.h"
#include "army/field/effects.h"
#include "army/field/skill_phases.h"
#include "army/field/unit_status.h"
#include "army/formation.h"
#include "army/items.h"
#include "army/session_state.h"
#include "army/skills.h"
#include "field_fixture.h"
#include "../scripted_draws.h"

namespace unit_requests_test {

// What a case asks for on one unit: sound bits of the two words and effect pictures made only
// while the unit is seen, and pictures made wherever it stands.
struct OnUnit {
    // Bits this unit is expected to set in soundRequests[0] and [1]. They are counted only while
    // the unit is seen.
    uint32_t sound0 = 0, sound1 = 0;
    // Effect types that are expected only while the unit is in view.
    std::initializer_list<int> seenEffects = {};
    // Effect types that are expected in every view.
    std::initializer_list<int> keptEffects = {};
};

// One rule to exercise, given with what both units should request when they are seen.
struct RequestCase {
    const char* name;
    // Sets the two units up and runs the rule: the striker (a Warrior of the player at x 168) and
    // its target (an enemy one cell to the right, x 184); both at y 168.
    void (*run)(CChr& striker, CChr& target);
    OnUnit onStriker, onTarget;
};

// What the rules leave behind, which must not depend on the camera.
struct Outcome {
    // The four words of the random state are compared one by one, so a single extra or missing
    // draw changes the outcome.
    RandState rand;
    int strikerHp, strikerSp, targetHp, targetSp, targetStatus, targetBlast;
    float targetX;
    // targetX is compared exactly, because the same rules run in every view and must give
    // identical results.
    bool operator==(const Outcome& o) const {
        return rand.x == o.rand.x && rand.y == o.rand.y && rand.z == o.rand.z && rand.w == o.rand.w &&
               strikerHp == o.strikerHp && strikerSp == o.strikerSp && targetHp == o.targetHp &&
               targetSp == o.targetSp && targetStatus == o.targetStatus && targetBlast == o.targetBlast &&
               targetX == o.targetX;
    }
};

class UnitRequests : public FieldTest {
  protected:
    void SetUp() override {
        // The base setup runs first, and the lines below change its field state.
        FieldTest::SetUp();
        sideForce[0] = sideForce[1] = 100; // both sides on the field: units may fall
        MakeUnit(1);                       // a standing hero, off the field
        fieldState.ambientKind = 255;      // no motes where a unit falls
    }
    // Pictures of the live effects centred near the unit (within 48 pixels across, 90 up or down)
    // and nearer to it across than to the other unit.
    static std::set<int> EffectsOn(const CChr& u, const CChr& other) {
        std::set<int> types;
        // The loop is bounded by both effectCount and the pool size, so a count above the pool
        // never reads past it.
        for (int i = 0; i < gameState.effectCount && i < kEffectPoolSize; ++i) {
            const FieldEffect& e = effectPool[i];
            if (e.life == 0) continue;
            // Effect positions are stored 64 pixels off unit coordinates, so 64 is added before
            // comparing.
            const float x = static_cast<float>(e.x + 64), y = static_cast<float>(e.y + 64);
            if (std::fabs(x - u.x) > 48.0f || std::fabs(y - u.y) > 90.0f) continue;
            // Only an effect strictly nearer the other unit is skipped. An effect at x 176,
            // halfway between the striker at 168 and the target at 184, counts for both.
            if (std::fabs(x - u.x) > std::fabs(x - other.x)) continue;
            types.insert(e.type);
        }
        return types;
    }
    // Expected effects for a view: the kept ones always, plus the seen ones when the unit is in
    // view.
    static std::set<int> Expected(const OnUnit& on, bool seen) {
        std::set<int> types(on.keptEffects);
        if (seen) types.insert(on.seenEffects.begin(), on.seenEffects.end());
        return types;
    }
};

// Effect picture types the cases expect to find in the pool.
constexpr int kDeath = 204, kCritical = 216, kSlay = 224, kBlast = 328, kIconBlocked = 352,
              kIconGuarded = 364;
constexpr int kFreeze = 192, kDispel = 108, kDarkBlast = 304, kWindUp = 376, kHellWraith = 316;
constexpr int kGodSlayer = 486, kSparkle = 602, kEnemyFlash = 498, kJobFall = 614, kBigFall = 469;
// Skill ids that are passed to GiveSkill.
constexpr int kQuickAttack = 23, kAuraShield = 51, kClaw = 10;

// Every case starts from the same hit between the two units, and only the flags argument changes.
HitContext Blow(CChr& a, CChr& t, uint32_t flags = 0) {
    return HitContext{&a, &t, 10, flags, 12};
}

TEST_F(UnitRequests, AreMadeOnlyWhileTheirUnitIsSeen) {
    // Each case lists what a seen unit requests. The loop below masks out whatever an unseen unit
    // should not request. The area attacks are centred 8 pixels left of the target, at the
    // midpoint between the two units.
    const RequestCase cases[] = {
        // Weapon abilities.
        {"Arrow shield blocks a shot",
         [](CChr& a, CChr& t) {
             HitContext hit = Blow(a, t, kHitRanged);
             // A scripted draw of 0 fixes the rule's random roll, so every view takes the same
             // branch.
             scripted_draws::Script({0});
             EXPECT_EQ(ApplyShieldAbility(hit, kAbilityArrowShield, 8), 1);
         },
         {},
         {0x2000000, 0, {kIconBlocked}}},
        {"SP wall takes the damage",
         [](CChr& a, CChr& t) {
             HitContext hit = Blow(a, t);
             scripted_draws::Script({0});
             EXPECT_EQ(ApplyShieldAbility(hit, kAbilitySpWall, 8), 1);
         },
         {},
         {0x40000000, 0, {kIconGuarded}}},
        {"Death kills outright",
         [](CChr& a, CChr& t) {
             HitContext hit = Blow(a, t);
             scripted_draws::Script({0});
             EXPECT_EQ(ApplyDamageAbility(hit, kAbilityDeath, 2), 1);
             // Death turns the hit into the target's full hp.
             EXPECT_EQ(hit.damage, t.hp);
         },
         {},
         {0x4000000, 0, {kDeath}}},
        {"Death spares a leader",
         [](CChr& a, CChr& t) {
             // With the leader mark, the same Death roll is blocked: a blocked icon replaces the
             // death picture.
             t.flags |= kChrLeaderMark;
             HitContext hit = Blow(a, t);
             scripted_draws::Script({0});
             EXPECT_EQ(ApplyDamageAbility(hit, kAbilityDeath, 2), 1);
         },
         {},
         {0x2000000, 0, {kIconBlocked}}},
        {"Critical",
         [](CChr& a, CChr& t) {
             HitContext hit = Blow(a, t);
             scripted_draws::Script({0});
             EXPECT_EQ(ApplyDamageAbility(hit, kAbilityCritical, 1), 1);
         },
         {},
         {2048, 0, {kCritical}}},
        {"Dragon kill on a large one",
         [](CChr& a, CChr& t) {
             // Type 10 makes the target one that dragon kill applies to.
             t.type = 10;
             HitContext hit = Blow(a, t);
             scripted_draws::Script({0});
             EXPECT_EQ(ApplyDamageAbility(hit, kAbilityDragonKill, 1), 1);
         },
         {},
         {0, 0, {kSlay}}},
        {"Wing kill on a flier",
         [](CChr& a, CChr& t) {
             t.flags |= kChrFlying;
             HitContext hit = Blow(a, t);
             EXPECT_EQ(ApplyDamageAbility(hit, kAbilityWingKill, 1), 1);
         },
         {},
         {0, 0, {kCritical}}},
        {"Motion fast",
         [](CChr& a, CChr& t) {
             HitContext hit = Blow(a, t);
             scripted_draws::Script({0});
             EXPECT_EQ(ApplyOnHitAbility(hit, kAbilityMotionFast, 1), 1);
         },
         {0, 0, {kWindUp}},
         {}},
        {"Hades arms a blast",
         [](CChr& a, CChr& t) {
             HitContext hit = Blow(a, t);
             scripted_draws::Script({0});
             EXPECT_EQ(ApplyOnHitAbility(hit, kAbilityHades, 1), 1);
         },
         {},
         {4096, 0, {kBlast}}},
        {"Hell wraith ends a rage, gives an SP and arms a blast",
         [](CChr& a, CChr& t) {
             // The timer keeps the rage running, so the wraith has a rage to end.
             t.status = kStatusRage;
             t.statusTimer = 50;
             HitContext hit = Blow(a, t);
             scripted_draws::Script({0});
             // The dispel picture on the target is expected even when the target is unseen. The
             // wraith picture, the target's sounds and the striker's sparkle need their unit in
             // view.
             EXPECT_EQ(ApplyOnHitAbility(hit, kAbilityHellWraith, 1), 1);
             EXPECT_EQ(t.status, kStatusNone);
         },
         {0x4000, 0, {kSparkle}},
         {0x8000000 | 2048, 0, {kHellWraith}, {kDispel}}},
        {"Vampire heals the striker",
         [](CChr& a, CChr& t) {
             a.hp = 20;
             HitContext hit = Blow(a, t);
             EXPECT_EQ(ApplyOnKillAbility(hit, kAbilityVampire, 1), 1);
         },
         {0x4000, 0, {kSparkle}},
         {}},
        {"Freeze takes hold",
         [](CChr& a, CChr& t) {
             HitContext hit = Blow(a, t);
             scripted_draws::Script({0});
             EXPECT_EQ(ApplyOnHitAbility(hit, kAbilityFreeze, 1), 1);
             EXPECT_EQ(t.status, kStatusFreeze);
         },
         {},
         {0x20000, 0, {kFreeze}}},
        {"Poison on a raging target is blocked",
         [](CChr& a, CChr& t) {
             t.status = kStatusRage;
             t.statusTimer = 50;
             HitContext hit = Blow(a, t);
             scripted_draws::Script({0});
             EXPECT_EQ(ApplyOnHitAbility(hit, kAbilityPoison, 1), 1);
         },
         {},
         {0x2000000, 0, {kIconBlocked}}},
        {"A rage starts: its sound waits for the unit to be seen, its glow does not",
         [](CChr&, CChr& t) {
             // Only the glow from kEffectPowerUp is kept for an unseen target. Its sound bit is
             // masked like any other.
             ChrStartRage(t, 100);
             EXPECT_EQ(t.status, kStatusRage);
         },
         {},
         {0x1000000, 0, {}, {kEffectPowerUp}}},
        // Skills.
        {"Dragon Slayer",
         [](CChr& a, CChr& t) {
             t.type = 10;
             GiveSkill(a, 0, kSkillDragonSlayer, 1);
             HitContext hit = Blow(a, t);
             scripted_draws::Script({0});
             EXPECT_EQ(ApplyAttackSkills(hit), 1);
         },
         {},
         {2048, 0, {kSlay}}},
        {"God Slayer on a flier",
         [](CChr& a, CChr& t) {
             // God Slayer puts a picture on the striker with no sound, and on the target both
             // sound words are set.
             t.flags |= kChrFlying;
             GiveSkill(a, 0, kSkillGodSlayer, 1);
             HitContext hit = Blow(a, t);
             scripted_draws::Script({0});
             EXPECT_EQ(ApplyAttackSkills(hit), 1);
         },
         {0, 0, {kGodSlayer}},
         {2048, 64, {kSlay}}},
        {"Angel of Death",
         [](CChr& a, CChr& t) {
             GiveSkill(a, 0, kSkillAngelOfDeath, 1);
             HitContext hit = Blow(a, t);
             scripted_draws::Script({0});
             EXPECT_EQ(ApplyAttackSkills(hit), 1);
             EXPECT_EQ(hit.damage, t.hp);
         },
         {},
         {0x4000000, 0, {kDeath}}},
        {"Angel of Death spares a leader",
         [](CChr& a, CChr& t) {
             t.flags |= kChrLeaderMark;
             GiveSkill(a, 0, kSkillAngelOfDeath, 1);
             HitContext hit = Blow(a, t);
             scripted_draws::Script({0});
             EXPECT_EQ(ApplyAttackSkills(hit), 0);
         },
         {},
         {0x2000000, 0, {kIconBlocked}}},
        {"Critical skill",
         [](CChr& a, CChr& t) {
             GiveSkill(a, 0, kSkillCritical, 1);
             HitContext hit = Blow(a, t);
             scripted_draws::Script({0});
             EXPECT_EQ(ApplyAttackSkills(hit), 1);
         },
         {},
         {2048, 0, {kCritical}}},
        {"Morvel",
         [](CChr& a, CChr& t) {
             GiveSkill(a, 0, kSkillMorvel, 1);
             HitContext hit = Blow(a, t);
             scripted_draws::Script({0});
             EXPECT_EQ(ApplyHitSkills(hit), 1);
         },
         {},
         {0x800000, 0, {kDarkBlast}}},
        {"God Morvel",
         [](CChr& a, CChr& t) {
             GiveSkill(a, 0, kSkillGodMorvel, 1);
             HitContext hit = Blow(a, t);
             scripted_draws::Script({0});
             EXPECT_EQ(ApplyHitSkills(hit), 1);
         },
         {},
         {4096, 0, {kBlast}}},
        {"Devil Hand heals the striker",
         [](CChr& a, CChr& t) {
             a.hp = 20;
             GiveSkill(a, 0, kSkillDevilHand, 1);
             HitContext hit = Blow(a, t);
             EXPECT_EQ(ApplyKillSkills(hit), 1);
         },
         {0x4000, 0, {kSparkle}},
         {}},
        {"Dead Grisk as the target falls",
         [](CChr& a, CChr& t) {
             GiveSkill(t, 0, kSkillDeadGrisk, 1);
             // The target has already fallen when the counter skill runs.
             t.hp = 0;
             t.flags &= ~kChrDeployed; // no blast round it: only its own requests
             HitContext hit = Blow(a, t);
             EXPECT_EQ(ApplyCounterSkills(hit), 1);
         },
         {},
         {4096, 0, {kBlast}}},
        {"Dead Heal as the striker falls",
         [](CChr& a, CChr& t) {
             // The formation must be reset before the squad node can be looked up.
             ASSERT_EQ(ResetFormation(), 34);
             const int squad = gameState.plaNodeTable[FindSquadParent(1)].children[0];
             // Row 30 is 320 pixels below the pair, well beyond the 90 pixels EffectsOn looks up
             // and down, so the mate's sparkle is not counted on either unit.
             CChr& mate = Place(4, 10, 30); // far below: its sparkle is its own
             ASSERT_GE(AttachUnitToNode(squad, &a), 0);
             ASSERT_GE(AttachUnitToNode(squad, &mate), 0);
             GiveSkill(a, 0, kSkillDeadHeal, 1);
             a.hp = 0;
             // The roles are swapped: the target strikes, and it is the striker that falls.
             HitContext hit = Blow(t, a);
             EXPECT_EQ(ApplyCounterSkills(hit), 1);
             // The mate's cell is freed so the next view starts from the same grid.
             ChrLeaveCell(mate);
         },
         {0x4000, 0, {}},
         {}},
        {"A soldier loses a skill buff",
         [](CChr& a, CChr&) {
             GiveSkill(a, 0, kClaw, 1);
             a.skillActive[0] = 255;
             EXPECT_EQ(ChrDispelBuff(a), 1);
         },
         {0x8000000 | 0x10000000, 0, {}, {kDispel}},
         {}},
        // Combat.
        {"Quick Attack winds up",
         [](CChr& a, CChr& t) {
             GiveSkill(a, 0, kQuickAttack, 1);
             scripted_draws::Script({0});
             ChrBeginAttack(a, t, false, false);
             // The wind-up leaves 8 ticks of attack recovery.
             EXPECT_EQ(a.attackRecovery, 8);
         },
         {0, 0, {kWindUp}},
         {}},
        {"Damage over time shows its number",
         [](CChr&, CChr& t) {
             t.dotTicks = 2;
             t.dotCountdown = 1;
             t.dotDamage = 3;
             // With the countdown at 1, this tick deals the 3 damage, taking the target from 30 hp
             // to 27.
             ChrTick(t);
             EXPECT_EQ(t.hp, 27);
         },
         {},
         {1024, 0, {kEnemyFlash}}},
        {"A dormant unit wakes",
         [](CChr& a, CChr& t) {
             // The hit returns 0: it wakes the target rather than harming it.
             t.markDormancy = 0xF0;
             EXPECT_EQ(ResolveDamage(10, 0, &a, t), 0);
         },
         {},
         {0x2000000, 0, {kIconGuarded}}},
        {"Aura Shield stops an area attack",
         [](CChr&, CChr& t) {
             GiveSkill(t, 0, kAuraShield, 1);
             int damage = 10;
             scripted_draws::Script({0});
             ReduceDamageByDefender(t, damage, true, false);
             EXPECT_EQ(damage, 0);
         },
         {},
         {0x2000000, 0, {kIconBlocked}}},
        {"A barrier is dented",
         [](CChr& a, CChr& t) {
             // A 10-damage hit with batFourth 5 takes the barrier from 30 to 25, and the unit does
             // not fall.
             t.barrier = 30;
             a.batFourth = 5;
             EXPECT_EQ(ResolveDamage(10, 0, &a, t), 0);
             EXPECT_EQ(t.barrier, 25);
         },
         {},
         {0x2000000, 0, {kIconGuarded}}},
        {"A job falls",
         [](CChr& a, CChr& t) {
             // At 5 hp, the 50-damage hit makes the target fall, so the call returns 1.
             t.hp = 5;
             EXPECT_EQ(ResolveDamage(50, 0, &a, t), 1);
         },
         {},
         {0, 1, {kJobFall, kEnemyFlash}}},
        {"A large monster falls",
         [](CChr& a, CChr& t) {
             // Type 52 sets bit 16 of the second sound word and uses kBigFall, where the job fall
             // sets bit 1 and uses kJobFall.
             t.type = 52;
             t.hp = 5;
             EXPECT_EQ(ResolveDamage(50, 0, &a, t), 1);
         },
         {},
         {0, 16, {kBigFall, kEnemyFlash}}},
        {"An area attack of kind 1",
         [](CChr& a, CChr& t) { AreaAttack(a.index, t.x - 8, t.y, 32, 10, 1, 0, false); },
         {},
         {0x400, 0, {kDarkBlast, kEnemyFlash}}},
        {"An area attack of kind 2",
         [](CChr& a, CChr& t) { AreaAttack(a.index, t.x - 8, t.y, 32, 10, 2, 0, false); },
         {},
         {0x400, 0, {kDarkBlast, kEnemyFlash}}},
        {"An area attack of kind 3",
         [](CChr& a, CChr& t) { AreaAttack(a.index, t.x - 8, t.y, 32, 10, 3, 0, false); },
         {},
         {0x400, 0, {kHellWraith, kEnemyFlash}}},
        {"An area attack of kind 4",
         [](CChr& a, CChr& t) { AreaAttack(a.index, t.x - 8, t.y, 32, 10, 4, 0, false); },
         {},
         {0x400, 0, {kBlast, kEnemyFlash}}},
        {"A weak area attack of another kind",
         [](CChr& a, CChr& t) { AreaAttack(a.index, t.x - 8, t.y, 32, 10, 0, 0, false); },
         {},
         {0x400, 0, {kEnemyFlash}}},
        {"A strong area attack of another kind",
         [](CChr& a, CChr& t) { AreaAttack(a.index, t.x - 8, t.y, 32, 25, 0, 0, false); },
         {},
         {0x400, 0, {kCritical, kEnemyFlash}}},
    };
    // The field camera: both units seen; the striker just left of the window and the target
    // inside; the target just right of it and the striker inside.
    struct View {
        const char* name;
        // The horizontal camera offset used for this view.
        int cameraX;
        bool strikerSeen, targetSeen;
    };
    // The first view is the baseline, and the other two views must reproduce its outcome.
    const View views[] = {{"both seen", 0, true, true},
                          {"striker unseen", 233, false, true},
                          {"target unseen", -452, true, false}};
    for (const RequestCase& k : cases) {
        SCOPED_TRACE(k.name);
        // The baseline is taken from the first view and filled in on the first pass.
        Outcome first{};
        for (const View& v : views) {
            SCOPED_TRACE(v.name);
            // The effects, sounds, camera and seed are all reset so every view starts from the
            // same state.
            std::memset(effectPool, 0, sizeof effectPool);
            gameState.effectCount = 0;
            ClearSounds();
            fieldCamera = FieldCamera{v.cameraX, 0};
            Seed(77);
            CChr& a = Place(3, 10, 10);
            CChr& t = Place(110, 11, 10, true);
            // The camera offset has to give the intended visibility before any expectation means
            // anything.
            ASSERT_EQ(UnitOnScreen(a.index), v.strikerSeen);
            ASSERT_EQ(UnitOnScreen(t.index), v.targetSeen);
            k.run(a, t);
            // s and g are 0 or 1, so multiplying a mask by them drops an unseen unit's sounds. For
            // the wraith with the striker unseen, only the target's 0x8000000|2048 remains in word
            // 0.
            const uint32_t s = v.strikerSeen, g = v.targetSeen;
            EXPECT_EQ(soundRequests[0], (k.onStriker.sound0 * s) | (k.onTarget.sound0 * g));
            EXPECT_EQ(soundRequests[1], (k.onStriker.sound1 * s) | (k.onTarget.sound1 * g));
            EXPECT_EQ(EffectsOn(a, t), Expected(k.onStriker, v.strikerSeen));
            EXPECT_EQ(EffectsOn(t, a), Expected(k.onTarget, v.targetSeen));
            // Snapshot of what the rules did, including the random state after all their draws.
            const Outcome now{randState, a.hp, a.sp, t.hp, t.sp, t.status, t.blast, t.x};
            if (&v == &views[0])
                first = now;
            else
                EXPECT_TRUE(now == first) << "the camera changed what the rules did";
            // Both cells are freed so the next view can place the units in the same cells again.
            ChrLeaveCell(a);
            ChrLeaveCell(t);
        }
    }
}

} // namespace unit_requests_test
