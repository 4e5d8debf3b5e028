// What skills do in a battle: active skills switched on, and the skill effects of each combat phase
// (on the attack, after a hit, after a kill, on the defender's side, when a squad mate falls).
#include "army/field/skill_phases.h"

#include <algorithm>

#include "army/field/ability_phases.h"
#include "army/field/combat.h"
#include "army/field/deployment.h"
#include "army/field/effects.h"
#include "army/field/field_state.h"
#include "army/field/unit_status.h"
#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/unit_rules.h"
#include "army/skill_growth.h"
#include "army/army_totals.h"
#include "engine/data/text_format.h"

namespace {

void SoundOn(const CChr& c, uint32_t bits) {
    QueueSoundIfVisible(c, bits, 0);
}

// Stores `state` in the slot so later checks can see it is in use (Demon Soul only acts while the
// slot holds 0), then recomputes the stats under the new status.
void RageWithState(CChr& c, int slot, int ticks, int state) {
    ChrStartRage(c, ticks);
    c.skillActive[slot] = static_cast<uint8_t>(state);
    ChrRecalcStats(c, true);
}

} // namespace

int ChrUseActiveSkill(CChr& unit, int slot) {
    // Out-of-range or empty slots and too little SP refuse the skill without spending anything.
    if (slot < 0 || slot >= ChrOpenSlots(unit) || unit.skillId[slot] == 0) return 0;
    const int skill = unit.skillId[slot];
    const SkillRow& row = GetSkill(skill);
    if (unit.sp < row.spCost) return 0;
    // Without trigger bit 0x400 the skill is not an active one. God Slayer still shows its effect
    // and plays its sound, but nothing is spent and the result is 0.
    if (!(row.triggerFlags & 0x400)) {
        if (skill == kSkillGodSlayer) {
            UnitEffect(kEffectGodSlayer, unit.index, 0);
            fieldHooks.playSystemSound(18);
        }
        return 0;
    }
    // Shine Kiss acts at once on unit 1 and is spent, but returns 0 because no buff stays on. A
    // fallen hero, or one already at full SP, refuses it unspent.
    if (skill == kSkillShineKiss) {
        CChr* hero = LiveUnitAt(1);
        if (!hero || hero->hp <= 0 || hero->sp >= hero->maxSp) return 0;
        const int before = hero->sp;
        // The gain is capped at maxSp. With sp 10, maxSp 30 and a skill value of 25, SP becomes 30
        // and the logged gain is 20.
        hero->sp = static_cast<int16_t>(std::min<int>(hero->maxSp, hero->sp + ChrSkillValue(unit, slot)));
        UnitEffect(kEffectRecovery, hero->index, 0);
        fieldHooks.playSystemSound(24);
        fieldHooks.playBattleSound(108);
        char text[512];
        FormatText(text, sizeof(text), RulesLangText(607), {row.name, hero->sp - before});
        fieldHooks.logLine(text);
        ChrSpendSkill(unit, slot);
        return 0;
    }
    unit.skillActive[slot] = 255;
    // Trigger bit 0x800 makes the buff cover the squad (2); without it the buff covers the unit
    // itself (1).
    const int result = (row.triggerFlags & 0x800) ? 2 : 1;
    ChrSpendSkill(unit, slot);
    if (result == 1) {
        UnitEffect(kEffectPowerUp, unit.index, 0);
        ChrRecalcStats(unit, true);
    } else {
        // The squad case shows the effect on every active member, or on the unit alone if it has
        // no live node. It recounts the army instead of recomputing one unit's stats.
        if (const CPlaNode* squad = LiveNodeAt(unit.node)) {
            for (int i = 0; i < kNodeMaxChildren; ++i) {
                const CChr* m = LiveUnitAt(squad->children[i]);
                if (ChrIsActive(m)) UnitEffect(kEffectPowerUp, m->index, 0);
            }
        } else {
            UnitEffect(kEffectPowerUp, unit.index, 0);
        }
        RecountArmy();
    }
    return result;
}

// Adds each active member's own result for the same slot. Two members with own buffs and one with
// a squad buff give 1 + 1 + 2 = 4. A node that is not a squad gives 0.
int UseSquadActiveSkills(int squad, int slot) {
    const CPlaNode* n = LiveNodeAt(squad);
    if (!n || NodeLevel(*n) != kSquadLevel) return 0;
    int sum = 0;
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        CChr* m = LiveUnitAt(n->children[i]);
        if (ChrIsActive(m)) sum += ChrUseActiveSkill(*m, slot);
    }
    return sum;
}

// Runs `use`(skill, slot) for each open skill of the unit whose trigger bit is set and whose
// cost it can pay; a skill that acted (use returned true) pays its cost. Returns how many acted.
template <class Use> int RunTriggeredSkills(CChr& a, uint32_t trigger, Use use) {
    int acted = 0;
    const int open = ChrOpenSlots(a);
    for (int i = 0; i < open; ++i) {
        const int skill = a.skillId[i];
        if (skill == 0 || !(GetSkill(skill).triggerFlags & trigger) || !ChrCanAffordSkill(a, i)) continue;
        if (use(skill, i)) {
            ChrSpendSkill(a, i);
            ++acted;
        }
    }
    return acted;
}

int ApplyAttackSkills(HitContext& hit) {
    // Both sides of the hit are needed; without them no skill is tried and nothing is spent.
    if (!hit.attacker || !hit.target) return 0;
    CChr& a = *hit.attacker;
    CChr& t = *hit.target;
    return RunTriggeredSkills(a, 0x2, [&](int skill, int i) {
        const int value = ChrSkillValue(a, i);
        bool used = false;
        switch (skill) {
        case kSkillDragonSlayer:
            // The chance roll follows the size test, so a small target uses up no random draw.
            // Reordering the test would shift the random sequence.
            if (GetChrType(t.type).sizeClass >= 2 && Percent() < 50) {
                hit.damage += value;
                ChrSpawnSlayEffect(t);
                SoundOn(t, 2048);
                used = true;
            }
            break;
        case kSkillGodSlayer:
            if ((t.flags & kChrFlying) && Percent() < 50) {
                hit.damage += value;
                ChrSpawnSlayEffect(t);
                SoundOn(t, 2048);
                // God Slayer also clears the attacker's own status and its timer when it fires.
                if (a.status != 0) {
                    a.status = 0;
                    a.statusTimer = 0;
                }
                if (UnitOnScreen(a)) UnitEffect(kEffectGodSlayer, a.index, 0);
                QueueSoundIfVisible(t, 0, 64);
                used = true;
            }
            break;
        case kSkillAngelOfDeath:
            // Needs the attacker's cached force to be at least the target's, with value as the
            // percent chance. Leaders and Death Guard holders survive; they only show a status
            // effect, and the slot is not spent.
            if (a.cachedForce >= t.cachedForce && Percent() < value) {
                if (!(t.flags & kChrLeaderMask) && !TrySkill(t, kSkillDeathGuard)) {
                    KillOutright(hit);
                    used = true;
                } else {
                    ChrSpawnStatusEffect(t, 0);
                    SoundOn(t, 0x2000000);
                }
            }
            break;
        case kSkillCritical:
        case kSkillCriticalS:
            if (Percent() < (skill == kSkillCritical ? 20 : 30)) {
                hit.damage += value;
                ChrSpawnCriticalEffect(t);
                SoundOn(t, 2048);
                used = true;
            }
            break;
        case kSkillBackPlus:
        case kSkillHeightPlus:
            // Back Plus needs the from-behind hit flag, Height Plus the from-above flag. Either
            // adds value as damage over time with no chance roll.
            if (hit.hitFlags & (skill == kSkillBackPlus ? kHitFromBehind : kHitFromAbove)) {
                AddDamageOverTime(&a, t, value, 1);
                used = true;
            }
            break;
        default:
            break;
        }
        return used;
    });
}

int ApplyHitSkills(HitContext& hit) {
    if (!hit.attacker || !hit.target) return 0;
    CChr& a = *hit.attacker;
    CChr& t = *hit.target;
    // Runs after a hit landed, on trigger bit 0x4.
    return RunTriggeredSkills(a, 0x4, [&](int skill, int i) {
        const int value = ChrSkillValue(a, i);
        bool used = false;
        switch (skill) {
        case kSkillDarkMorvel:
        case kSkillMorvel:
        case kSkillMorvelS: {
            // Dark Morvel and Morvel S fire at 40%, Morvel at 35%. Dark Morvel's blast is kind 2,
            // the others kind 1.
            const int chance = skill == kSkillDarkMorvel ? 40 : skill == kSkillMorvel ? 35 : 40;
            if (Percent() < chance) {
                SoundOn(t, 0x800000);
                ChrSetPendingBlast(t, value, skill == kSkillDarkMorvel ? 2 : 1, a.index);
                // "Dark Morvel" shows the blast picture in the blue tint, the others plainly.
                if (UnitOnScreen(t)) UnitEffect(kEffectDarkBlast, t.index, skill == kSkillDarkMorvel ? 1 : 0);
                used = true;
            }
            break;
        }
        case kSkillWizard:
        case kSkillWizardS:
        case kSkillMagicArrow:
            if (Percent() < (skill == kSkillWizardS ? 60 : 50)) {
                AddDamageOverTime(&a, t, value, 1);
                used = true;
            }
            break;
        case kSkillForceBreak:
        case kSkillForceBreakS:
            // Force Break counts as used only when a buff was actually dispelled, so a failed
            // dispel costs nothing.
            if (Percent() < value) used = ChrDispelBuff(t) != 0;
            break;
        case kSkillGodMorvel:
            if (Percent() < 50) {
                SoundOn(t, 4096);
                // God Morvel's blast is kind 5 and fires at 50%.
                ChrSetPendingBlast(t, value, 5, a.index);
                ChrSpawnBlastEffect(t);
                used = true;
            }
            break;
        default:
            break;
        }
        return used;
    });
}

int ApplyKillSkills(HitContext& hit) {
    if (!hit.attacker) return 0;
    CChr& a = *hit.attacker;
    return RunTriggeredSkills(a, 0x8, [&](int skill, int i) {
        bool used = false;
        switch (skill) {
        case kSkillDevilHand:
            // Devil Hand heals only a wounded attacker, so it is never spent at full HP.
            if (a.hp < a.maxHp) {
                HealBy(a, ChrSkillValue(a, i));
                used = true;
            }
            break;
        case kSkillInfinityBlue:
            if (Percent() < ChrSkillValue(a, i)) {
                ChrAddOneSp(a);
                used = true;
            }
            break;
        case kSkillDemonSoul:
            // Demon Soul fires only while its slot holds 0. RageWithState then sets the slot to
            // 90, so it cannot fire again until something resets it.
            if (a.skillActive[i] == 0) {
                RageWithState(a, i, 180, 90);
                used = true;
            }
            break;
        default:
            // Skills that grow by kills only count the use.
            if (IsSoldier(a)) CountSkillUse(a, i);
            return false;
        }
        return used;
    });
}

// Works on the defender's slots with trigger bit 0x4000. It runs both while the defender lives and
// after it fell. `alive` is re-read for each slot, so a skill that changes HP affects the slots
// after it.
int ApplyCounterSkills(HitContext& hit) {
    if (!hit.target) return 0;
    CChr& d = *hit.target;
    CChr* a = hit.attacker;
    int acted = 0;
    const int open = ChrOpenSlots(d);
    for (int i = 0; i < open; ++i) {
        const int skill = d.skillId[i];
        if (skill == 0 || !(GetSkill(skill).triggerFlags & 0x4000) || !ChrCanAffordSkill(d, i)) continue;
        const int value = ChrSkillValue(d, i);
        const bool alive = d.hp > 0;
        bool used = false;
        switch (skill) {
        case kSkillOgreLord:
        case kSkillOgreLordS:
            // Ogre Lord needs HP at most half of max: with maxHp 101 the limit is 50, so 50
            // qualifies and 51 does not. A unit already raging is skipped.
            if (alive && d.hp <= d.maxHp / 2 && d.status != kStatusRage &&
                Percent() < (skill == kSkillOgreLord ? 50 : 60)) {
                RageWithState(d, i, 180, 90);
                used = true;
            }
            break;
        case kSkillDragforce:
        case kSkillDragforceS:
            if (alive && d.status != kStatusRage && Percent() < (skill == kSkillDragforce ? 40 : 50)) {
                RageWithState(d, i, 150, 75);
                used = true;
            }
            break;
        case kSkillDeadGrisk:
            if (!alive) {
                SoundOn(d, 4096);
                ChrSpawnBlastEffect(d);
                // The crater and area attack need a deployed unit, but Dead Grisk is spent either
                // way once the defender has fallen.
                if (d.flags & kChrDeployed) {
                    DigCrater(static_cast<int>(d.x), static_cast<int>(d.y), 56, 48, 14);
                    AreaAttack(d.index, d.x, d.y, 64, value, 4, ChrSide(d), false);
                }
                used = true;
            }
            break;
        case kSkillThornArmor:
            // Only melee, non-area hits from a live attacker with a nonzero index are answered.
            if (a && a->index != 0 && a->hp > 0 && !(hit.hitFlags & (kHitRanged | kHitArea))) {
                AddDamageOverTime(&d, *a, value, 1);
                int distance = (d.flags & kChrLarge) ? 10 : 8;
                // A large defender pushes 10 instead of 8, and 3 more against a smaller attacker.
                // A large defender of size class 2 against a class 1 attacker pushes 13.
                if (GetChrType(a->type).sizeClass < GetChrType(d.type).sizeClass) distance += 3;
                ChrKnockBack(*a, d, distance, distance, 0);
                used = true;
            }
            break;
        case kSkillDeadHeal:
            if (!alive) {
                // Dead Heal is spent even when nobody was healed; the sound plays only if someone
                // was.
                if (HealSquad(d.node, value, 1) > 0) SoundOn(d, 0x4000);
                used = true;
            }
            break;
        default:
            break;
        }
        if (used) {
            ChrSpendSkill(d, i);
            ++acted;
        }
    }
    return acted;
}

int ApplyMateDownSkills(int squad) {
    const CPlaNode* n = LiveNodeAt(squad);
    if (!n || NodeLevel(*n) != kSquadLevel) return 0;
    int count = 0;
    for (int m = 0; m < kNodeMaxChildren; ++m) {
        CChr* c = LiveUnitAt(n->children[m]);
        if (!ChrIsActive(c)) continue;
        int slot = -1;
        const int open = ChrOpenSlots(*c);
        // Angel Heart is looked for first and Angel Heart S only if the unit has none, so a unit
        // holding both uses Angel Heart.
        for (int want : {static_cast<int>(kSkillAngelHeart), static_cast<int>(kSkillAngelHeartS)}) {
            for (int i = 0; i < open && slot < 0; ++i)
                if (c->skillId[i] == want) slot = i;
            if (slot >= 0) break;
        }
        if (slot < 0 || !ChrCanAffordSkill(*c, slot)) continue;
        // The cost is paid before the rage starts. Each active member with an affordable slot
        // rages, and the count of them is returned.
        ChrSpendSkill(*c, slot);
        RageWithState(*c, slot, 180, 90);
        ++count;
    }
    return count;
}
