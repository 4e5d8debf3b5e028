// Skill effects with their chances put on both sides of the threshold by chosen draws: the rage of
// "Ogre Lord" and "Dragforce", "God Slayer" on a hit and when used, "Shine Kiss", and the blasts of
// the "Morvel" skills.
#include <gtest/gtest.h>

#include <string>

#include "army/field/ability_phases.h"
#include "army/field/combat.h"
#include "army/field/effects.h"
#include "army/field/skill_phases.h"
#include "field_fixture.h"
#include "../scripted_draws.h"

namespace skill_effects_test {

enum class Phase { Counter, Attack, AfterHit, Use };

struct SkillEffectCase {
    const char* name;
    Phase phase;
    int skill, level;
    int holderHp;     // the skill holder's HP of 30
    bool holderRage;  // already in rage (or, for "God Slayer", any running status)
    bool targetFlies; // the other unit flies
    int heroSp;       // hero 1's SP of 10 (-1: hero 1 is down)
    uint32_t draw;    // the chance's draw (none is taken where the case has no chance)
    int result;       // of the phase function
    int rageTicks;    // 0: no new rage
    int activeState;  // the slot's active state afterwards
    int damage;       // the hit's damage afterwards (10 before)
    int blastKind;    // armed on the other unit, with the skill's value as power
    int spSpent;      // by the holder
    int heroSpAfter;  // hero 1's SP afterwards
    uint32_t sound0, sound1;
    // The field camera's x: 233 puts the holder (x 168) just left of the seen window and the
    // other unit (x 184) inside; -452 puts the other unit just right of it and the holder inside.
    int cameraX = 0;
};

class SkillEffects : public FieldTest {
  protected:
    static int EffectsOver(int type, const CChr& u, int dx = 0, int mode = -1) {
        int n = 0;
        for (int i = 0; i < gameState.effectCount && i < kEffectPoolSize; ++i) {
            const FieldEffect& e = effectPool[i];
            const int m = (e.flags & kEffectModeMask) >> kEffectModeShift;
            if (e.life != 0 && e.type == type && e.x + 64 == static_cast<int>(u.x) + dx &&
                (mode < 0 || m == mode))
                ++n;
        }
        return n;
    }
};

constexpr int kPowerUp = 280, kSlay = 224, kGodSlayer = 486, kDarkBlast = 304, kBlast = 328, kSparkle = 602;

TEST_F(SkillEffects, SkillEffectsByPhase) {
    // Values at level 1: Ogre Lord 11 (50 %), Ogre Lord S 14 (60 %), Dragforce 8 (40 %), Dragforce
    // S 11 (50 %); God Slayer 25 (50 %, flying targets); Dark Morvel 8 (40 %, kind 2), Morvel 6
    // (35 %, kind 1), Morvel S 7 (40 %, kind 1), God Morvel 30 (50 %, kind 5). Shine Kiss at level
    // 3 gives 5 SP. Costs: 2, 3, 2, 3; 1; 1, 1, 2, 2; 1.
    const SkillEffectCase cases[] = {
        {"Ogre Lord", Phase::Counter, 40, 1, 15, false, false, 3, 49, 1, 180, 90, 10, 0, 2, 3, 0x1000000, 0},
        {"Ogre Lord misses", Phase::Counter, 40, 1, 15, false, false, 3, 50, 0, 0, 0, 10, 0, 0, 3, 0, 0},
        {"Ogre Lord above half HP", Phase::Counter, 40, 1, 16, false, false, 3, 0, 0, 0, 0, 10, 0, 0, 3, 0,
         0},
        {"Ogre Lord in rage already", Phase::Counter, 40, 1, 15, true, false, 3, 0, 0, 0, 0, 10, 0, 0, 3, 0,
         0},
        {"Ogre Lord fallen", Phase::Counter, 40, 1, 0, false, false, 3, 0, 0, 0, 0, 10, 0, 0, 3, 0, 0},
        {"Ogre Lord S", Phase::Counter, 41, 1, 15, false, false, 3, 59, 1, 180, 90, 10, 0, 3, 3, 0x1000000,
         0},
        {"Ogre Lord S misses", Phase::Counter, 41, 1, 15, false, false, 3, 60, 0, 0, 0, 10, 0, 0, 3, 0, 0},
        {"Dragforce at any HP", Phase::Counter, 42, 1, 30, false, false, 3, 39, 1, 150, 75, 10, 0, 2, 3,
         0x1000000, 0},
        {"Dragforce misses", Phase::Counter, 42, 1, 30, false, false, 3, 40, 0, 0, 0, 10, 0, 0, 3, 0, 0},
        {"Dragforce in rage already", Phase::Counter, 42, 1, 30, true, false, 3, 0, 0, 0, 0, 10, 0, 0, 3, 0,
         0},
        {"Dragforce S", Phase::Counter, 43, 1, 30, false, false, 3, 49, 1, 150, 75, 10, 0, 3, 3, 0x1000000,
         0},
        {"Dragforce S misses", Phase::Counter, 43, 1, 30, false, false, 3, 50, 0, 0, 0, 10, 0, 0, 3, 0, 0},
        {"God Slayer on a flier", Phase::Attack, 5, 1, 30, true, true, 3, 49, 1, 0, 0, 35, 0, 1, 3, 2048, 64},
        {"God Slayer misses", Phase::Attack, 5, 1, 30, true, true, 3, 50, 0, 0, 0, 10, 0, 0, 3, 0, 0},
        // The sounds and the slaying picture are the target's, the God Slayer picture the
        // holder's: each only while its unit is seen.
        {"God Slayer on an unseen flier", Phase::Attack, 5, 1, 30, true, true, 3, 49, 1, 0, 0, 35, 0, 1, 3, 0,
         0, -452},
        {"God Slayer by an unseen holder", Phase::Attack, 5, 1, 30, true, true, 3, 49, 1, 0, 0, 35, 0, 1, 3,
         2048, 64, 233},
        {"God Slayer on a walker", Phase::Attack, 5, 1, 30, false, false, 3, 0, 0, 0, 0, 10, 0, 0, 3, 0, 0},
        {"God Slayer used", Phase::Use, 5, 1, 30, false, false, 3, 0, 0, 0, 0, 10, 0, 0, 3, 0, 0},
        {"Shine Kiss", Phase::Use, 2, 3, 30, false, false, 3, 0, 0, 0, 0, 10, 0, 1, 8, 0, 0},
        {"Shine Kiss up to the maximum", Phase::Use, 2, 3, 30, false, false, 8, 0, 0, 0, 0, 10, 0, 1, 10, 0,
         0},
        {"Shine Kiss on a full hero", Phase::Use, 2, 3, 30, false, false, 10, 0, 0, 0, 0, 10, 0, 0, 10, 0, 0},
        {"Shine Kiss on a fallen hero", Phase::Use, 2, 3, 30, false, false, -1, 0, 0, 0, 0, 10, 0, 0, -1, 0,
         0},
        {"Dark Morvel", Phase::AfterHit, 3, 1, 30, false, false, 3, 39, 1, 0, 0, 10, 2, 1, 3, 0x800000, 0},
        {"Dark Morvel misses", Phase::AfterHit, 3, 1, 30, false, false, 3, 40, 0, 0, 0, 10, 0, 0, 3, 0, 0},
        {"Morvel", Phase::AfterHit, 29, 1, 30, false, false, 3, 34, 1, 0, 0, 10, 1, 1, 3, 0x800000, 0},
        {"Morvel misses", Phase::AfterHit, 29, 1, 30, false, false, 3, 35, 0, 0, 0, 10, 0, 0, 3, 0, 0},
        {"Morvel S", Phase::AfterHit, 30, 1, 30, false, false, 3, 39, 1, 0, 0, 10, 1, 2, 3, 0x800000, 0},
        {"Morvel S misses", Phase::AfterHit, 30, 1, 30, false, false, 3, 40, 0, 0, 0, 10, 0, 0, 3, 0, 0},
        {"God Morvel", Phase::AfterHit, 82, 1, 30, false, false, 3, 49, 1, 0, 0, 10, 5, 2, 3, 4096, 0},
        {"God Morvel misses", Phase::AfterHit, 82, 1, 30, false, false, 3, 50, 0, 0, 0, 10, 0, 0, 3, 0, 0},
    };
    fieldHooks.langText = [](int n) -> const char* { return n == 607 ? "%s: %d SP" : " "; };
    for (const SkillEffectCase& k : cases) {
        SCOPED_TRACE(k.name);
        std::memset(effectPool, 0, sizeof effectPool);
        gameState.effectCount = 0;
        ClearSounds();
        fieldCamera = FieldCamera{k.cameraX, 0};
        hookLog = HookLog{};
        CChr& hero1 = Place(1, 5, 5);
        hero1.sp = static_cast<int16_t>(k.heroSp < 0 ? 0 : k.heroSp);
        if (k.heroSp < 0) hero1.hp = 0;
        CChr& h = Place(2, 10, 10); // the holder: the second hero, who may give SP to the first
        CChr& o = Place(110, 11, 10, true);
        if (k.targetFlies) o.flags |= kChrFlying;
        GiveSkill(h, 0, k.skill, k.level);
        h.hp = static_cast<int16_t>(k.holderHp);
        if (k.holderRage) {
            h.status = kStatusRage;
            h.statusTimer = 7;
        }
        const int value = ChrSkillValue(h, 0);
        const int atk = h.batAtk;
        scripted_draws::Script({k.draw});
        int result = 0, damage = 10;
        switch (k.phase) {
        case Phase::Counter: {
            HitContext hit{&o, &h, 10, 0, 0};
            result = ApplyCounterSkills(hit);
            break;
        }
        case Phase::Attack: {
            HitContext hit{&h, &o, 10, 0, 0};
            result = ApplyAttackSkills(hit);
            damage = hit.damage;
            break;
        }
        case Phase::AfterHit: {
            HitContext hit{&h, &o, 10, 0, 0};
            result = ApplyHitSkills(hit);
            break;
        }
        case Phase::Use:
            result = ChrUseActiveSkill(h, 0);
            break;
        }
        EXPECT_EQ(result, k.result);
        EXPECT_EQ(damage, k.damage);
        EXPECT_EQ(h.sp, 10 - k.spSpent);
        EXPECT_EQ(hero1.sp, k.heroSp < 0 ? 0 : k.heroSpAfter);
        EXPECT_EQ(soundRequests[0], k.sound0);
        EXPECT_EQ(soundRequests[1], k.sound1);
        const bool slays = k.skill == 5 && k.result == 1;
        // A new rage: its ticks, the slot switched on, the skill's boost in the battle stats.
        if (k.rageTicks) {
            EXPECT_EQ(h.status, kStatusRage);
            EXPECT_EQ(h.statusTimer, k.rageTicks);
            EXPECT_EQ(h.batAtk, h.atk + value);
            EXPECT_EQ(h.batDef, h.def + value);
            EXPECT_EQ(EffectsOver(kPowerUp, h), 1);
        } else {
            EXPECT_EQ(h.statusTimer, k.holderRage && !slays ? 7 : 0);
            EXPECT_EQ(h.batAtk, atk);
        }
        EXPECT_EQ(h.skillActive[0], k.activeState);
        // Blasts armed on the other unit, with the holder as their source.
        EXPECT_EQ(BlastKind(o), k.blastKind);
        if (k.blastKind) {
            EXPECT_EQ(BlastPower(o), value);
            EXPECT_EQ(o.blastArmer, h.index);
            // Only "Dark Morvel" (kind 2) shows its picture in the blue tint; "Morvel" and
            // "Morvel S" (kind 1) show the plain one.
            const bool morvel = k.blastKind != 5;
            const bool dark = k.blastKind == 2;
            EXPECT_EQ(EffectsOver(kDarkBlast, o, 0, kEffectDrawBlueBias), dark ? 1 : 0);
            EXPECT_EQ(EffectsOver(kDarkBlast, o, 0, kEffectDrawAdd), morvel && !dark ? 1 : 0);
            EXPECT_EQ(EffectsOver(kBlast, o), morvel ? 0 : 1);
        }
        // "God Slayer": the slaying hit on the target and its own picture by the holder, which
        // also loses a running status; used as an active skill it only shows that picture.
        const bool holderSeen = k.cameraX != 233, otherSeen = k.cameraX != -452;
        EXPECT_EQ(EffectsOver(kSlay, o), slays && otherSeen ? 1 : 0);
        const bool godPicture = (slays && holderSeen) || (k.phase == Phase::Use && k.skill == 5);
        EXPECT_EQ(EffectsOver(kGodSlayer, h, -36), godPicture ? 1 : 0);
        if (slays) {
            EXPECT_EQ(h.status, kStatusNone);
        }
        // "Shine Kiss": the first hero shows the sparkle, two sounds play and the log says how much.
        const bool kissed = k.skill == 2 && k.spSpent == 1;
        EXPECT_EQ(EffectsOver(kSparkle, hero1), kissed ? 1 : 0);
        if (kissed) {
            EXPECT_EQ(hookLog.systemSounds, std::vector<int>{24});
            EXPECT_EQ(hookLog.battleSounds, std::vector<int>{108});
            ASSERT_EQ(hookLog.lines.size(), 1u);
            EXPECT_EQ(hookLog.lines[0], "Shine Kiss: " + std::to_string(k.heroSpAfter - k.heroSp) + " SP");
        } else if (k.phase == Phase::Use && k.skill == 5) {
            EXPECT_EQ(hookLog.systemSounds, std::vector<int>{18});
        }
        for (const CChr* c : {&hero1, &h, &o})
            ChrLeaveCell(*c);
    }
}

} // namespace skill_effects_test
