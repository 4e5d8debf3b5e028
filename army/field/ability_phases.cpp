// The weapon and monster abilities that act while combat resolves a hit: shields, extra damage,
// pushes, statuses and blasts on a hit, healing on a kill; damage over time and pending blasts.
#include "army/field/ability_phases.h"

#include <algorithm>

#include "army/field/combat.h"
#include "army/field/effects.h"
#include "army/field/field_state.h"
#include "army/field/skill_phases.h"
#include "army/field/unit_status.h"
#include "army/skills.h"
#include "army/unit_rules.h"
#include "army/skill_growth.h"

namespace {

void SoundOn(const CChr& c, uint32_t bits) {
    QueueSoundIfVisible(c, bits, 0);
}

void StatusIcon(const CChr& c, int icon) {
    ChrSpawnStatusEffect(c, icon);
}

bool IsLeader(const CChr& c) {
    return (c.flags & kChrLeaderMask) != 0;
}

} // namespace

int KillOutright(HitContext& hit) {
    CChr& t = *hit.target;
    if (UnitOnScreen(t)) UnitEffect(kEffectDeath, t.index, 0);
    hit.damage = t.hp;
    ChrStopMoving(t);
    SoundOn(t, 0x4000000);
    return 1;
}

void HealBy(CChr& c, int amount) {
    // HP is raised only when below the maximum, and is capped there. For example, hp 95 and max
    // 100 healed by 10 gives 100.
    if (c.hp < c.maxHp) c.hp = static_cast<int16_t>(std::min<int>(c.maxHp, c.hp + amount));
    SoundOn(c, 0x4000);
    if (UnitOnScreen(c)) UnitEffect(kEffectRecovery, c.index, 0);
    c.speed = 0.0f;
    // The action delay becomes at least 5 and is never shortened.
    c.actionDelay = std::max<uint8_t>(c.actionDelay, 5);
}

// A hit counts as ranged only when it has the ranged flag without the area flag; the area flag
// alone makes it an area hit. A chance of -1 means the shield does not apply to this kind of hit.
// For example, Arrow Shield at level 1 blocks a ranged hit 30% of the time and sets its damage to
// 0.
int ApplyShieldAbility(HitContext& hit, int ability, int level) {
    if (!hit.target) return 0;
    CChr& t = *hit.target;
    const bool ranged = (hit.hitFlags & kHitRanged) && !(hit.hitFlags & kHitArea);
    const bool area = (hit.hitFlags & kHitArea) != 0;
    int chance = -1;
    switch (ability) {
    case kAbilityArrowShield:
        chance = ranged ? (level + 2) * 10 : -1;
        break;
    case kAbilityArrowShieldS:
        chance = ranged ? (level + 4) * 10 : -1;
        break;
    case kAbilityAuraShield:
        chance = area ? (level + 5) * 10 : -1;
        break;
    case kAbilityAuraShieldS:
        chance = area ? (level + 7) * 10 : -1;
        break;
    case kAbilitySpWall:
    case kAbilitySpWallS: {
        if (t.sp <= 0) return 0;
        // SP Wall succeeds with (level+2)*10 percent and the S form with (level+4)*10. It takes
        // the damage out of SP, up to what is left: sp 4 against damage 10 leaves sp 0 and damage
        // 6.
        if (Percent() >= (level + (ability == kAbilitySpWall ? 2 : 4)) * 10) return 0;
        const int absorbed = std::min<int>(t.sp, hit.damage);
        t.sp = static_cast<int16_t>(t.sp - absorbed);
        hit.damage -= absorbed;
        StatusIcon(t, 1);
        SoundOn(t, 0x40000000);
        return 1;
    }
    default:
        return 0;
    }
    if (chance < 0 || Percent() >= chance) return 0;
    hit.damage = 0;
    StatusIcon(t, 0);
    SoundOn(t, 0x2000000);
    return 1;
}

int ApplyDamageAbility(HitContext& hit, int ability, int level) {
    if (!hit.target) return 0;
    CChr& t = *hit.target;
    const ChrTypeRow& type = GetChrType(t.type);
    switch (ability) {
    case kAbilityDeath:
        // Death procs at 5*level+10 percent. Leaders, targets of size class 3 or more, and targets
        // saved by Life Doll (80) or Death Guard still return 1, showing the blocked icon and
        // sound without changing the damage.
        if (Percent() >= 5 * level + 10) return 0;
        if (!IsLeader(t) && type.sizeClass < 3 && !RollEquippedAbility(t, kAbilityLifeDoll, 80) &&
            !TrySkill(t, kSkillDeathGuard))
            return KillOutright(hit);
        StatusIcon(t, 0);
        SoundOn(t, 0x2000000);
        return 1;
    case kAbilityCritical:
    case kAbilityCriticalLT:
    case kAbilityCriticalS: {
        const int chance = ability == kAbilityCriticalLT ? 30 : 20;
        if (Percent() >= chance) return 0;
        // Critical LT rolls at 30%, and Critical and Critical S roll at 20%. At level 2 the bonus
        // is +40 for Critical, +20 for LT and +60 for S.
        hit.damage += ability == kAbilityCritical     ? 10 * level + 20
                      : ability == kAbilityCriticalLT ? 5 * level + 10
                                                      : 15 * level + 30;
        ChrSpawnCriticalEffect(t);
        SoundOn(t, 2048);
        return 1;
    }
    case kAbilityMinimumDamage:
        // Always returns 1, raising the damage to at least 3*level+5; at level 2 the floor is 11.
        hit.damage = std::max(hit.damage, 3 * level + 5);
        return 1;
    case kAbilityDragonKill:
    case kAbilityHellGrisk:
        // These apply only to targets of size class 2 or more, with a 50% roll. The bonus is
        // 15*level+30, e.g. +60 at level 2. Hell Grisk also acts in the knockback and on-hit
        // phases.
        if (type.sizeClass <= 1 || Percent() >= 50) return 0;
        hit.damage += 15 * level + 30;
        ChrSpawnSlayEffect(t);
        return 1;
    case kAbilityWingKill:
    case kAbilityWingKillS:
        // Flying targets only, with no roll: +6*level+12, or +8*level+16 for the S form.
        if (!(t.flags & kChrFlying)) return 0;
        hit.damage += ability == kAbilityWingKill ? 6 * level + 12 : 8 * level + 16;
        ChrSpawnCriticalEffect(t);
        return 1;
    default:
        return 0;
    }
}

int ApplyKnockbackAbility(HitContext& hit, int ability, int level) {
    if (ability != kAbilityBlast && ability != kAbilityHellGrisk) return 0;
    // Succeeds with 10*level+60 percent, e.g. 90 at level 3. The push adds 12 to any push already
    // on the hit.
    if (Percent() >= 10 * level + 60) return 0;
    // The push's sound is the striker's: heard only while the striker is seen.
    if (ability == kAbilityBlast && hit.attacker) QueueSoundIfVisible(*hit.attacker, 8192, 0);
    hit.push += 12;
    return 1;
}

int ApplyOnHitAbility(HitContext& hit, int ability, int level) {
    if (!hit.target) return 0;
    CChr& t = *hit.target;
    CChr* a = hit.attacker;
    // Each status ability has a fixed chance, independent of level; the level is passed on to the
    // inflict function.
    auto inflict = [&](int chance, void (*fn)(CChr&, int)) {
        if (Percent() >= chance) return 0;
        fn(t, level);
        return 1;
    };
    switch (ability) {
    case kAbilityPoison:
        return inflict(45, ChrInflictPoison);
    case kAbilityFlame:
        return inflict(40, ChrInflictBurn);
    case kAbilityFreeze:
        return inflict(35, ChrInflictFreeze);
    case kAbilityDarkness:
        return inflict(35, ChrInflictDarkness);
    case kAbilityLightning:
        return inflict(35, ChrInflictShock);
    case kAbilitySleep:
        return inflict(35, ChrInflictSleep);
    case kAbilityConfuse:
        return inflict(30, ChrInflictConfusion);
    case kAbilityMotionFast:
        if (!a || Percent() >= 5 * level + 25) return 0;
        // Halves the attacker's attack recovery and action delay, so it acts sooner.
        a->attackRecovery = static_cast<uint8_t>(a->attackRecovery / 2);
        a->actionDelay = static_cast<uint8_t>(a->actionDelay / 2);
        if (UnitOnScreen(*a)) UnitEffect(kEffectMotionFast, a->index, 0);
        return 1;
    case kAbilityMagicBolt:
        if (Percent() >= 50) return 0;
        // Adds 5 damage per tick for level+1 ticks, merged with any damage over time already on
        // the target.
        AddDamageOverTime(a, t, 5, level + 1);
        return 1;
    case kAbilityHades:
    case kAbilityHellGrisk:
        if (Percent() >= 35) return 0;
        QueueSoundIfVisible(t, 4096, 0);
        // Arms a pending blast of power 10*level+20 and kind 4 on the target. The attacker's index
        // is recorded as the source, or 0 when there is no attacker.
        ChrSetPendingBlast(t, 10 * level + 20, 4, a ? a->index : 0);
        ChrSpawnBlastEffect(t);
        return 1;
    case kAbilityForceBreak:
        if (Percent() >= 10 * level + 30) return 0;
        ChrDispelBuff(t);
        return 1;
    case kAbilityWraith:
    case kAbilityHellWraith:
        if (Percent() >= 10 * level + 30) return 0;
        // The attacker gains one SP only when a buff was actually dispelled.
        if (ChrDispelBuff(t) && a) ChrAddOneSp(*a);
        if (ability == kAbilityHellWraith) {
            SoundOn(t, 2048);
            // Hell Wraith also arms a blast of power 10 and kind 3, whether or not a buff was
            // dispelled.
            ChrSetPendingBlast(t, 10, 3, a ? a->index : 0);
            if (UnitOnScreen(t)) UnitEffect(kEffectHellWraith, t.index, 0);
        }
        return 1;
    default:
        if (ability >= kAbilityPoisonMist && ability <= kAbilityNightmare) {
            // k is 0 for Poison Mist and selects that ability's chance and radius from the
            // per-ability area tables.
            const int k = ability - kAbilityPoisonMist;
            if (Percent() >= kAreaStatusChance[k]) return 0;
            ApplyAreaStatus(t, level, ability, kAreaStatusRadius[k]);
            return 1;
        }
        return 0;
    }
}

int ApplyOnKillAbility(HitContext& hit, int ability, int level) {
    if (!hit.attacker || (ability != kAbilityVampire && ability != kAbilityVampireS)) return 0;
    // Heals the attacker by 4+2*level for Vampire and 6+3*level for Vampire S; at level 3 that is
    // 10 and 15.
    HealBy(*hit.attacker, ability == kAbilityVampire ? 4 + 2 * level : 6 + 3 * level);
    return 1;
}

int ApplyUnitAbilities(const CChr& owner, HitContext& hit, int (*phase)(HitContext&, int, int)) {
    // Types from 10 up use their type row's single ability and level. Lower types use their
    // equipped items.
    if (owner.type >= 10) {
        const ChrTypeRow& row = GetChrType(owner.type);
        return row.ability ? phase(hit, row.ability, row.abilityLevel) : 0;
    }
    int acted = 0;
    for (int slot : {static_cast<int>(owner.weapon), static_cast<int>(owner.magicWeapon)}) {
        const CItem& it = ItemAt(slot);
        // Empty slots and abilities outside 1..52 are skipped. The result sums what each phase
        // returned.
        if (slot != 0 && it.ability >= 1 && it.ability <= 52)
            acted += phase(hit, it.ability, it.abilityLevel);
    }
    return acted;
}

int AddDamageOverTime(CChr* attacker, CChr& target, int amount, int ticks) {
    // The total is computed in 64 bits so that amount times ticks cannot overflow. It is credited
    // to the attacker's dealt figure (saturating at 32 bits) and the target's taken figure
    // (saturating at 16 bits). Outside a versus battle, enemy units are not booked.
    ticks = std::clamp(ticks, 0, 255);
    const bool versus = IsVersusBattle();
    const int64_t booked = static_cast<int64_t>(amount) * ticks;
    if (booked > 0) {
        // A unit without a statistics slot (22 or more) books nothing.
        if (attacker && (versus || !(attacker->flags & kChrEnemy)) &&
            attacker->statsSlot < kDamageStatSlots) {
            DamageStats& s = gameState.damageStats[attacker->statsSlot];
            s.dealt = static_cast<uint32_t>(std::min<int64_t>(0xFFFFFFFFll, s.dealt + booked));
        }
        if ((versus || !(target.flags & kChrEnemy)) && target.statsSlot < kDamageStatSlots) {
            DamageStats& s = gameState.damageStats[target.statsSlot];
            s.taken = static_cast<uint16_t>(std::min<int64_t>(0xFFFF, s.taken + booked));
        }
    }
    int newAmount;
    // With no damage over time running, the new one is taken as given.
    if (target.dotTicks == 0) {
        target.dotTicks = static_cast<uint8_t>(ticks);
        newAmount = amount;
    } else {
        const int e = target.dotTicks;
        // The longer run wins its tick count, and the other run's per-tick damage is added,
        // divided by the tick difference plus one. For example, 3 ticks running at 6, then 5 new
        // ticks at 4, gives 4 + 6/3 = 6 over 5 ticks. With 5 ticks running at 6 and 3 new at 4,
        // the result is 6 + 4/3 = 7, with the ticks staying at 5.
        if (e < ticks) {
            newAmount = amount + target.dotDamage / (ticks - e + 1);
            target.dotTicks = static_cast<uint8_t>(ticks);
        } else {
            newAmount = target.dotDamage + amount / (e - ticks + 1);
        }
    }
    newAmount = std::clamp(newAmount, 0, 255);
    target.dotDamage = static_cast<uint8_t>(newAmount);
    // Each new dose restarts the countdown to the next tick at 6. The function returns the stored
    // per-tick amount, clamped to 0..255.
    target.dotCountdown = 6;
    return newAmount;
}

// blast packs the kind in bits 0-3, a countdown in bits 4-7 and the power in bits 8-15.
void ChrSetPendingBlast(CChr& unit, int power, int kind, int source) {
    const int oldKind = unit.blast & 0xF;
    const int countdown = (unit.blast >> 4) & 0xF;
    const int oldPower = unit.blast >> 8;
    // While a blast is pending, the powers add up (capped at 255) and the larger kind wins. The
    // countdown and source stay as they were. For example, kind 3, countdown 2 and power 10,
    // joined by power 40 of kind 4, gives kind 4, countdown 2 and power 50.
    if (countdown != 0) {
        const int p = std::clamp(oldPower + power, 0, 255);
        const int k = std::max(oldKind, kind & 0xF);
        unit.blast = static_cast<uint16_t>(k | (countdown << 4) | (p << 8));
        return;
    }
    // A new blast starts its countdown at 4 and records its source.
    unit.blast = static_cast<uint16_t>((kind & 0xF) | (4 << 4) | (std::clamp(power, 0, 255) << 8));
    unit.blastArmer = static_cast<uint16_t>(source);
}
