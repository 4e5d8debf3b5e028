// Attacks, blows and the resolution of damage.
#include "army/field/combat.h"

#include <algorithm>
#include <cmath>

#include "army/field/effects.h"
#include "army/field/field_ambient.h"
#include "army/field/field_objects.h"
#include "army/field/field_state.h"
#include "army/field/unit_movement.h"
#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/items.h"
#include "army/field/ability_phases.h"
#include "army/field/skill_phases.h"
#include "army/skills.h"
#include "army/field/unit_status.h"
#include "army/terrain/field_grid.h"
#include "army/unit_rules.h"
#include "army/skill_growth.h"
#include "engine/render/geometry.h"

namespace {

// Skill ids are matched against the unit's skillId slots; kAbilityStarShine is matched against an
// item's ability.
constexpr int kSkillStarMaiden = 4;
constexpr int kSkillQuickAttack = 23;
constexpr int kSkillZweiSchwert = 24;
constexpr int kSkillReiken = 32;
constexpr int kSkillFirstTail = 34;
constexpr int kSkillHalfTail = 35;
constexpr int kSkillLastTail = 36;
constexpr int kSkillAuraShield = 51;
constexpr int kSkillAuraShieldS = 52;
constexpr int kAbilityStarShine = 29;

// Effect picture numbers for the spawn helpers; ChrSpawnStatusEffect adds 12 per status kind to
// kEffectStatusFrame.
constexpr int kEffectWindUp = 376;
constexpr int kEffectAreaHit = 304;
constexpr int kEffectBigFall = 469;
constexpr int kEffectJobFall = 614;
constexpr int kEffectBlastFrame = 328;
constexpr int kEffectCriticalFrame = 216;
constexpr int kEffectStatusFrame = 352;
constexpr int kEffectSlayFrame = 224;

// One step of the attack-phase counter held in flags under kChrAttackPhaseMask; ChrTick subtracts
// it on odd field ticks while any masked bit is set.
constexpr uint32_t kAttackPhaseUnit = 0x200;

// Frozen or sleeping targets skip the evasion roll in ExchangeBlows and take altered damage in
// ResolveDamage.
bool IsFrozenOrAsleep(const CChr& c) {
    return c.status == kStatusFreeze || c.status == kStatusSleep;
}

int SizeClass(const CChr& c) {
    return GetChrType(c.type).sizeClass;
}

void StatusIcon(const CChr& c, int icon) {
    ChrSpawnStatusEffect(c, icon);
}

// Pays a skill slot's cost and counts the use toward its next level (soldiers).
void PaySkill(CChr& c, int slot) {
    // Monsters pay the SP too, but only soldiers count the use toward the slot's next level.
    ChrPaySkillCost(c, GetSkill(c.skillId[slot]).spCost);
    if (IsSoldier(c)) CountSkillUse(c, slot);
}

// Only checks that the cost is affordable; the SP is taken by PaySkill once the skill actually
// fires.
bool CanPaySkill(const CChr& c, int slot) {
    return c.sp >= GetSkill(c.skillId[slot]).spCost;
}

// Whether the unit leads its squad (slot 0 of its node).
bool LeadsSquad(const CChr& c) {
    // A unit whose node is not live never leads.
    const CPlaNode* n = LiveNodeAt(c.node);
    return n && n->children[0] == c.index;
}

// Only the high nibble of markDormancy is rewritten (to 0xE) and the low nibble is kept; a sound
// and status icon 1 mark the waking.
void Wake(CChr& c) {
    c.markDormancy = static_cast<uint8_t>((c.markDormancy & 0x0F) | 0xE0);
    QueueSoundIfVisible(c, 0x2000000, 0);
    StatusIcon(c, 1);
}

} // namespace

// A statsSlot at or past kDamageStatSlots has no record, so this returns null and every caller
// here checks for it.
DamageStats* UnitStats(const CChr& unit) {
    return unit.statsSlot < kDamageStatSlots ? &gameState.damageStats[unit.statsSlot] : nullptr;
}

// In the campaign only non-enemy units are counted; in a versus battle both sides are.
bool KeepsStats(const CChr& unit) {
    return IsVersusBattle() || !(unit.flags & kChrEnemy);
}

// Each of the four spawners below returns without an effect when the unit is off screen.
void ChrSpawnBlastEffect(const CChr& unit) {
    if (!UnitOnScreen(unit)) return;
    SpawnEffectAtUnit(unit, kEffectBlastFrame, kEffectDrawAlpha, 19, 0, 0, 100, 100, 100, false);
}

void ChrSpawnCriticalEffect(const CChr& unit) {
    if (!UnitOnScreen(unit)) return;
    SpawnEffectAtUnit(unit, kEffectCriticalFrame, kEffectDrawAdd, 10, 1, -6, 100, 100, 100, false);
}

void ChrSpawnStatusEffect(const CChr& unit, int kind) {
    if (!UnitOnScreen(unit)) return;
    // kind picks a run of 12 frames: kind 1 starts at 352 + 12 = 364, kind 2 at 376.
    SpawnEffectAtUnit(unit, kEffectStatusFrame + 12 * kind, kEffectDrawAdd, 12, 0, -2, 100, 100, 100, false);
}

void ChrSpawnSlayEffect(const CChr& unit) {
    if (!UnitOnScreen(unit)) return;
    SpawnEffectAtUnit(unit, kEffectSlayFrame, kEffectDrawAdd, 10, 0, -6, 100, 100, 100, false);
}

void ChrBeginAttack(CChr& unit, CChr& target, bool ranged, bool thrown) {
    // A dead target is ignored and the attacker's delay is left alone.
    if (target.hp <= 0) return;
    // While actionDelay is pending, a call only spends one tick of it and begins nothing.
    if (unit.actionDelay > 0) {
        --unit.actionDelay;
        return;
    }
    // A unit in darkness loses the swing: it waits 16 ticks and no attack is begun.
    if (unit.status == kStatusDarkness) {
        unit.actionDelay = 16;
        return;
    }
    // The unit turns to face the target and stops; the octant is recomputed from the new angle.
    unit.angle = WrapAngle(AngleBetween(unit.x, unit.y, target.x, target.y));
    ChrRefreshOctant(unit);
    unit.speed = 0.0f;
    unit.attackTarget = target.index;

    // Recovery starts from the shocked or the plain base; a throw adds 10 and a shot 16 ticks,
    // melee keeps the base.
    const int base = unit.status == kStatusShock ? kShockedRecoveryBase : kRecoveryBase;
    int recovery = base;
    if (thrown) {
        unit.actionDelay = kThrownActionDelay;
        recovery = base + 10;
        // Setting every phase bit starts the throw's phase countdown, which ChrTick runs down one
        // step on odd ticks.
        unit.flags |= kChrThrowing | kChrAttackPhaseMask;
    } else if (ranged) {
        unit.actionDelay = kRangedActionDelay;
        recovery = base + 16;
    } else {
        unit.actionDelay = kMeleeActionDelay;
    }
    unit.animCounter = 0;
    // rangedCooldown is only raised, to at least 16, never lowered; routeLeft = 0 drops any walk
    // in progress.
    unit.rangedCooldown = std::max<uint8_t>(unit.rangedCooldown, 16);
    unit.routeLeft = 0;
    unit.flags |= kChrAttacking | kChrEngaged;
    // A throw is ranged too; its flags are cleared when the thing leaves the unit, so no shot
    // follows at the end of its animation.
    if (ranged)
        unit.flags |= kChrShooting;
    else
        unit.flags &= ~kChrShooting;
    target.flags |= kChrEngaged;

    // Wind-up skills: the first success halves the recovery; every success is paid.
    bool quick = false;
    // Every matching slot rolls on its own and is paid when it succeeds, but only the first
    // success halves the recovery: a recovery of, say, 30 becomes 15 once, even if both skills
    // fire.
    const int open = ChrOpenSlots(unit);
    for (int i = 0; i < open; ++i) {
        const int skill = unit.skillId[i];
        if (skill != kSkillQuickAttack && skill != kSkillZweiSchwert) continue;
        if (!CanPaySkill(unit, i) || target.barrier > 0) continue;
        if (Percent() >= ChrSkillValue(unit, i)) continue;
        if (!quick) {
            quick = true;
            recovery /= 2;
            // Starting the animation at 2 instead of 0 brings the blow's frame a tick sooner in
            // ChrTick.
            unit.animCounter = 2;
            unit.actionDelay = static_cast<uint8_t>(recovery);
            if (UnitOnScreen(unit))
                SpawnEffectAtUnit(unit, kEffectWindUp, kEffectDrawAdd, 12, 0, -20, 100, 100, 100, false);
        }
        PaySkill(unit, i);
    }
    // ChrTick counts attackRecovery down and advances the attack animation only while it is above
    // 0.
    unit.attackRecovery = static_cast<uint8_t>(recovery);
}

int ChrTick(CChr& unit) {
    // animCounter wraps at 16, so it always stays in 0..15.
    unit.animCounter = static_cast<uint8_t>((unit.animCounter + 1) & 15);
    // With the subtraction only on odd ticks, a full phase counter runs down at half the tick
    // rate.
    if ((fieldTickCount & 1) && (unit.flags & kChrAttackPhaseMask)) unit.flags -= kAttackPhaseUnit;

    // A blow that leaves a unit at 0 HP sets hitTimer; the knock-out happens here when the timer
    // runs out, and the rest of this function is skipped.
    if (unit.hitTimer > 0) {
        if (--unit.hitTimer == 0 && unit.hp <= 0) {
            ChrKnockOut(unit);
            return 1;
        }
    }
    if (unit.rangedCooldown > 0) --unit.rangedCooldown;

    // The attack animation advances only while recovery remains, so a recovery that ends before
    // frame 14 leaves the attack unfinished until the next one.
    if (unit.attackRecovery > 0) {
        --unit.attackRecovery;
        if (unit.flags & kChrAttacking) {
            // The counter rises twice in such a tick: the blow is read between the two rises, so
            // it meets 7 exactly once (tick 4 of a plain attack, tick 3 after a wind-up skill).
            const int was = unit.animCounter;
            unit.animCounter = static_cast<uint8_t>(was + 1);
            // The blow frame decides by kind: a throw releases its object, melee deals damage, and
            // a shot waits for the end of the animation.
            if (was == kBlowLandsAt) {
                // The object is thrown only if the target is still live and above 0 HP, but the
                // throw and shot flags clear either way, so a dead target also cancels the shot.
                if (unit.flags & kChrThrowing) {
                    const CChr* target = LiveUnitAt(unit.attackTarget);
                    if (target && target->hp > 0) {
                        // The type's two range factors give the throw its life and picture.
                        const ChrTypeRow& type = GetChrType(unit.type);
                        ChrThrowObject(unit, target->x, target->y, (unit.flags & kChrEnemy) ? 20 : 16,
                                       std::max<int>(1, type.rangeA), type.rangeB);
                    }
                    unit.flags &= ~(kChrThrowing | kChrShooting);
                } else if (!(unit.flags & kChrShooting)) {
                    ExchangeBlows(unit, unit.attackTarget, false);
                }
            }
            // Past frame 14 the attack ends: a shot fires its projectile now if the target is
            // still live, then the flags and counter reset so the next attack starts at frame 0.
            if (unit.animCounter > 14) {
                if (unit.flags & kChrShooting)
                    if (const CChr* target = LiveUnitAt(unit.attackTarget)) SpawnProjectile(unit, *target);
                unit.flags &= ~(kChrAttacking | kChrShooting);
                unit.animCounter = 0;
            }
        }
    }

    // Each tick with a countdown above 1 takes 0x10 off blast; at 1 the packed power, kind and
    // source are read before blast is cleared, since clearing erases them.
    if (unit.blast != 0) {
        const int countdown = BlastCountdown(unit);
        if (countdown > 1) {
            unit.blast = static_cast<uint16_t>(unit.blast - 0x10);
        } else if (countdown == 1) {
            // The side handed on is 1 minus the carrier's side, and AreaAttack skips units of that
            // side.
            const int power = BlastPower(unit), kind = BlastKind(unit), source = unit.blastArmer;
            unit.blast = 0;
            ChrDetonatePendingBlast(unit, power, kind, 1 - ChrSide(unit), source);
        }
    }

    if (unit.hp > 0) {
        TickActiveStates(unit, fieldTickCount);
        // The first tick of damage over time waits out dotCountdown; each later one follows 6
        // ticks after the previous, until dotTicks reaches 0.
        if (unit.dotTicks > 0) {
            if (unit.dotCountdown > 1) {
                --unit.dotCountdown;
            } else {
                // A barrier blocks the damage of a tick, but the tick is still used up below.
                if (unit.barrier <= 0) {
                    QueueSoundIfVisible(unit, 1024, 0);
                    const int number =
                        ((unit.flags & kChrEnemy) ? 498 : 508) + static_cast<int>(fieldTickCount % 3);
                    // The number's spot is drawn whether or not it shows, so where the camera
                    // looks never changes the battle's draws.
                    const float nx = unit.x + static_cast<float>(RandRange(-7, 7));
                    const float ny = unit.y + static_cast<float>(RandRange(-7, 7));
                    if (UnitOnScreen(unit))
                        SpawnEffect(nx, ny - static_cast<float>(GetTerrainLift(unit.x, unit.y)), number,
                                    kEffectDrawAdd, 12, 100, 100, 100, false);
                    // Damage over time never kills: HP stays at 1 or more, and the unit is stopped
                    // for the tick.
                    unit.hp = static_cast<int16_t>(std::max(1, unit.hp - unit.dotDamage));
                    unit.speed = 0.0f;
                }
                if (--unit.dotTicks > 0) unit.dotCountdown = 6;
            }
        }
        // Monsters (type 10 and up) regain one SP every 240 ticks; adding the index staggers the
        // tick on which each unit regains it.
        if (unit.type >= 10 && unit.sp < unit.maxSp && (unit.index + fieldTickCount) % 240 == 0) ++unit.sp;
        if (unit.status != kStatusNone) {
            // The status is saved first because ChrTickStatus may change it; the reaction below
            // follows the status held at the start of the tick.
            const int s = unit.status;
            const int result = ChrTickStatus(unit);
            if (!(result & kStatusTickEnded)) {
                if (result & kStatusTickFlinch) {
                    // A burn flinch holds the unit 2 ticks, any other flinch 1; the same value
                    // becomes its hitTimer.
                    const int wait = s == kStatusBurn ? 2 : 1;
                    unit.hitTimer = static_cast<uint8_t>(wait);
                    unit.actionDelay = std::max<uint8_t>(unit.actionDelay, static_cast<uint8_t>(wait));
                    unit.speed = 0.1f;
                } else if (s == kStatusFreeze || s == kStatusSleep) {
                    // A frozen or sleeping unit gets a delay of 2 only when none is pending, and
                    // never moves.
                    if (unit.actionDelay == 0) unit.actionDelay = 2;
                    unit.speed = 0.0f;
                } else if (result & kStatusTickStop) {
                    unit.actionDelay = std::max<uint8_t>(unit.actionDelay, 1);
                    unit.speed = 0.1f;
                }
            }
        }
    }
    // A flinch or stop above has raised the delay to at least 1, and it runs down in this same
    // tick: a poison or burn tick costs the unit one or two ticks and shock stops it one tick in
    // three.
    if (unit.actionDelay == 0) return unit.hitTimer > 0 ? 1 : 0;
    // 1 means the unit spent this tick waiting; 0 is returned only with no delay and no running
    // hit timer.
    --unit.actionDelay;
    return 1;
}

int ExchangeBlows(CChr& attacker, int targetIndex, bool ranged) {
    CChr* targetPtr = LiveUnitAt(targetIndex);
    if (!targetPtr) {
        // No unit: the blow falls on the field object the attacker is striking, if any.
        if (attacker.objectTarget != 0) HitFieldObject(attacker, attacker.objectTarget);
        return 0;
    }
    CChr& target = *targetPtr;
    // Both units must be deployed and alive; otherwise nothing is done and 0 is returned.
    if (!(attacker.flags & kChrDeployed) || !(target.flags & kChrDeployed) || attacker.hp <= 0 ||
        target.hp <= 0)
        return 0;

    uint32_t flags = ranged ? kHitRanged : 0;
    // Behind means the raw octant numbers differ by at most 2, for example 1 and 3.
    const bool behind = std::abs(static_cast<int>(attacker.octant) - static_cast<int>(target.octant)) <= 2;
    if (behind) flags |= kHitFromBehind;
    int power = std::max<int>(0, attacker.batAtk);
    // Negative battle stats would make the rolls below meaningless: they count as 0.
    int hit = std::max<int>(0, attacker.batHit);
    int evasion = std::max<int>(0, target.batEva);
    // From the front the target's height is its terrain lift plus 4 (16 flying) and the attacker's
    // its lift plus 12 when flying; on flat ground a flying attacker (12) beats a walking target
    // (4) and strikes from above with a quarter more power and a fifth more hit.
    if (!behind) {
        const int t = GetTerrainLift(target.x, target.y) + ((target.flags & kChrFlying) ? 16 : 4);
        const int a = GetTerrainLift(attacker.x, attacker.y) + ((attacker.flags & kChrFlying) ? 12 : 0);
        if (t < a) {
            flags |= kHitFromAbove;
            power += power / 4;
            hit += hit / 5;
        }
    } else if (ranged) {
        evasion -= evasion / 4;
        power += power / 5;
    } else {
        evasion /= 2;
        power += power / 3;
    }
    if (target.status == kStatusDarkness) evasion /= 2;

    // A frozen or sleeping target is always hit; otherwise the blow misses when the evasion roll
    // is at least the hit roll.
    if (!IsFrozenOrAsleep(target)) {
        const uint32_t m = RandBelow(static_cast<uint32_t>(evasion));
        const uint32_t o = RandBelow(static_cast<uint32_t>(hit));
        // A miss counts an attack for the attacker and an evasion for the target; a ranged miss
        // returns 2, every other result here is 0.
        if (m >= o) {
            if (KeepsStats(attacker))
                if (DamageStats* s = UnitStats(attacker)) AddSaturating(s->attacks, 1);
            if (KeepsStats(target))
                if (DamageStats* s = UnitStats(target)) {
                    AddSaturating(s->attacked, 1);
                    AddSaturating(s->evaded, 1);
                }
            QueueSoundIfVisible(target, (attacker.flags & kChrEnemy) ? 8 : 4, 0);
            return ranged ? 2 : 0;
        }
    }

    uint32_t sound;
    if (attacker.flags & kChrEnemy) {
        const int size = SizeClass(attacker);
        sound = size < 2 ? 2 : 0x20000000;
        if (size > 2) sound |= 2048;
    } else {
        sound = attacker.type == 3 ? 64 : attacker.type == 4 ? 128 : attacker.type == 5 ? 256 : 1;
    }
    QueueSoundIfVisible(target, sound, 0);

    // Worked example: power 30, hit 20, evasion 8 gives u = 30 + 10 = 40 (hit is at least twice
    // evasion), and v is drawn between 13 and 40.
    int u = power;
    if (attacker.status == kStatusShock) u /= 2;
    if (evasion >= 2 * hit)
        u -= u / 3;
    else if (hit >= 2 * evasion)
        u += u / 3;
    const int v = RandRange(u / 3, u);
    // The target's stun is 2 ticks, one more from behind and one less for a shot, and only
    // replaces a shorter pending delay.
    const int wait = 2 + (behind ? 1 : 0) - (ranged ? 1 : 0);
    target.actionDelay = std::max<uint8_t>(target.actionDelay, static_cast<uint8_t>(wait));
    target.hitTimer = static_cast<uint8_t>(2 + (behind ? 1 : 0));
    // Defence takes half batDef plus a random part below that half: batDef 10 gives b = 5, so v =
    // 20 leaves 11 to 15.
    const int b = std::max<int>(0, target.batDef) / 2;
    int damage = v - b - static_cast<int>(RandBelow(static_cast<uint32_t>(b)));
    // A blow that lands always does at least 1, or 3 from behind.
    if (damage < 1) damage = behind ? 3 : 1;
    ResolveDamage(damage, flags, &attacker, target);
    return 0;
}

void ReduceDamageByDefender(CChr& defender, int& damage, bool area, bool ranged) {
    // Shield abilities run first; then the damage-cut skills of the open slots, in slot order,
    // until damage falls below 1.
    HitContext hit;
    hit.target = &defender;
    hit.damage = damage;
    hit.hitFlags = (area ? kHitArea : 0) | (ranged ? kHitRanged : 0);
    ApplyUnitAbilities(defender, hit, ApplyShieldAbility);
    damage = hit.damage;
    const int open = ChrOpenSlots(defender);
    // Several cut skills can fire on one blow, each working on what the earlier ones left.
    for (int i = 0; i < open && damage >= 1; ++i) {
        const int skill = defender.skillId[i];
        if (skill == 0 || !(GetSkill(skill).triggerFlags & kTrigDamageCut) || !CanPaySkill(defender, i))
            continue;
        const int value = ChrSkillValue(defender, i);
        bool used = false;
        switch (skill) {
        case kSkillFirstTail:
        case kSkillHalfTail:
            // First Tail works only at full HP, Half Tail at any HP; each halves the damage on a
            // successful roll.
            if (skill == kSkillFirstTail && defender.hp < defender.maxHp) break;
            if (Percent() < value) {
                damage /= 2;
                used = true;
            }
            break;
        case kSkillLastTail:
            // Last Tail needs at least 2 HP and a killing blow, and leaves exactly 1 HP: HP 5
            // against 9 damage becomes 4 damage.
            if (defender.hp >= 2 && damage >= defender.hp && Percent() < value) {
                damage = defender.hp - 1;
                used = true;
            }
            break;
        case kSkillAuraShield:
        case kSkillAuraShieldS:
            // Aura Shield cancels area hits only, ranged or not.
            if (area && Percent() < value) {
                damage = 0;
                StatusIcon(defender, 0);
                QueueSoundIfVisible(defender, 0x2000000, 0);
                used = true;
            }
            break;
        default:
            break;
        }
        // A skill is paid only when it fires, so an unaffordable slot or a failed roll costs
        // nothing.
        if (used) PaySkill(defender, i);
    }
}

void StrikeBarrier(CChr* attacker, CChr& target) {
    // Blows with no attacker or from a non-soldier leave the barrier untouched.
    if (!attacker || !IsSoldier(*attacker)) return;
    CChr& a = *attacker;
    int sum = 0;
    const int open = ChrOpenSlots(a);
    // Every affordable Star Maiden or Reiken slot adds its value and is paid, with no roll.
    for (int i = 0; i < open; ++i) {
        const int skill = a.skillId[i];
        if ((skill == kSkillStarMaiden || skill == kSkillReiken) && CanPaySkill(a, i)) {
            sum += ChrSkillValue(a, i);
            PaySkill(a, i);
        }
    }
    sum += a.batFourth;
    // At full HP, a Star Shine magic weapon adds 4 per upgrade of both weapons plus 8, else a Star
    // Shine weapon adds 4 per its own upgrade plus 8: weapon +2 with a shining magic weapon +1
    // gives 8 + 4 + 8 = 20.
    if (a.hp >= a.maxHp) {
        const CItem& weapon = ItemAt(a.weapon);
        const CItem& magic = ItemAt(a.magicWeapon);
        const bool weaponShines = a.weapon != 0 && weapon.ability == kAbilityStarShine;
        const bool magicShines = a.magicWeapon != 0 && magic.ability == kAbilityStarShine;
        if (magicShines)
            sum += 4 * weapon.upgrade + 4 * magic.upgrade + 8;
        else if (weaponShines)
            sum += 4 * weapon.upgrade + 8;
    }
    // The barrier breaks when less than 1 would remain, with its own sound.
    if (target.barrier - sum < 1) {
        target.barrier = 0;
        QueueSoundIfVisible(target, 0x40000000, 0);
    } else {
        target.barrier = static_cast<int16_t>(target.barrier - sum);
        QueueSoundIfVisible(target, 0x2000000, 0);
    }
    StatusIcon(target, 1);
    // Striking a barrier costs the attacker 20 more recovery ticks and 8 more delay ticks, each
    // capped at 255.
    a.attackRecovery = static_cast<uint8_t>(std::min(255, a.attackRecovery + 20));
    a.actionDelay = static_cast<uint8_t>(std::min(255, a.actionDelay + 8));
    const ChrTypeRow& type = GetChrType(a.type);
    // A melee type (rangeA 0) whose strike took nothing off the barrier is pushed back by the
    // target.
    if (sum <= 0 && type.rangeA == 0) ChrKnockBack(a, target, 12, 14, 4);
}

void ChrKnockBack(CChr& unit, const CChr& pusher, int a, int b, int c) {
    // The distance is a, or b against a large pusher, plus c when the unit's size class is below
    // the pusher's; the push follows the pusher's facing.
    const int distance = ((pusher.flags & kChrLarge) ? b : a) + (SizeClass(unit) < SizeClass(pusher) ? c : 0);
    const float nx = unit.x + std::cos(pusher.angle) * static_cast<float>(distance);
    const float ny = unit.y + std::sin(pusher.angle) * static_cast<float>(distance);
    // The unit moves only when the check returns 0; it leaves its old cell before its coordinates
    // change and is then placed in the new cell.
    if (ChrCheckMoveTarget(unit, nx, ny) == 0) {
        ChrLeaveCell(unit);
        unit.x = nx;
        unit.y = ny;
        ChrHalt(unit);
        int cx, cy;
        ChrGridCell(unit, &cx, &cy);
        PlaceUnitInCell(&FieldCellAt(cx, cy), &unit);
    }
    // The controlled hero re-picks its contact object even when the push was refused.
    if (unit.index == GetControlledHeroIndex()) PickHeroContactObject(true);
}

int ResolveDamage(int damage, uint32_t hitFlags, CChr* attacker, CChr& target) {
    // A fully dormant target is woken instead of hurt; when it leads its squad, every active
    // dormant mate wakes too, and 0 is returned.
    if (ChrDormancy(target) == 0xF) {
        Wake(target);
        if (LeadsSquad(target)) {
            if (const CPlaNode* n = LiveNodeAt(target.node)) {
                for (int i = 1; i < kNodeMaxChildren; ++i) {
                    CChr* mate = LiveUnitAt(n->children[i]);
                    if (!ChrIsActive(mate) || ChrDormancy(*mate) != 0xF) continue;
                    Wake(*mate);
                    StatusIcon(target, 0);
                }
            }
        }
        return 0;
    }
    // Damage below 1, or an undeployed or downed target, does nothing.
    if (damage < 1 || !(target.flags & kChrDeployed) || target.hp <= 0) return 0;

    // Freeze halves damage (at least 1) and, one time in five, sets statusTimer to 1; sleep
    // doubles damage and always does; either change also sets a delay of at least 4 ticks.
    if (target.status == kStatusFreeze) {
        damage = std::max(1, damage / 2);
        if (Percent() < 20) {
            target.statusTimer = 1;
            target.actionDelay = std::max<uint8_t>(target.actionDelay, 4);
        }
    } else if (target.status == kStatusSleep) {
        damage *= 2;
        target.statusTimer = 1;
        target.actionDelay = std::max<uint8_t>(target.actionDelay, 4);
    }
    // A barrier takes the whole blow through StrikeBarrier and the target's HP is untouched.
    if (target.barrier > 0) {
        StrikeBarrier(attacker, target);
        return 0;
    }
    // An attacker with no node counts as none from here on: no attack skills, stats, kill credit
    // or push.
    if (attacker && attacker->node == 0) attacker = nullptr;
    // Area hits that are not ranged skip the attacker's damage skills, damage abilities and
    // knock-back.
    const bool blast = (hitFlags & kHitArea) && !(hitFlags & kHitRanged);
    HitContext hit;
    hit.attacker = attacker;
    hit.target = &target;
    hit.damage = damage;
    hit.hitFlags = hitFlags;
    if (attacker && !blast) {
        ApplyAttackSkills(hit);
        ApplyUnitAbilities(*attacker, hit, ApplyDamageAbility);
    }
    damage = hit.damage;
    // The defender's reductions see the area and ranged bits apart, so a ranged area hit can still
    // be cut by Aura Shield.
    ReduceDamageByDefender(target, damage, (hitFlags & kHitArea) != 0, (hitFlags & kHitRanged) != 0);
    damage = std::max(0, damage);
    // A hero above 1 HP cannot be taken below 1 by one blow; a hero at 1 HP, and every other unit,
    // can reach 0.
    const int floor = (ChrIsHero(target) && target.hp > 1) ? 1 : 0;

    // Dealt and taken are the damage after all reductions, so a cancelled blow still counts as a
    // hit of 0.
    if (attacker && KeepsStats(*attacker))
        if (DamageStats* s = UnitStats(*attacker)) {
            AddSaturating(s->attacks, 1);
            AddSaturating(s->hits, 1);
            AddSaturating(s->dealt, static_cast<uint32_t>(damage));
        }
    if (KeepsStats(target))
        if (DamageStats* s = UnitStats(target)) {
            AddSaturating(s->attacked, 1);
            AddSaturating(s->taken, static_cast<uint32_t>(damage));
        }
    target.lastDamage = static_cast<uint8_t>(damage);
    // Clamping at -32768 keeps the cast to 16 bits from wrapping.
    target.hp = static_cast<int16_t>(std::max(-32768, target.hp - damage));
    // ChrTick knocks a unit out when this timer runs out at 0 HP or less.
    target.hitTimer = 4;

    // A splitting kind splits when the blow itself left it above the floor; one that is only kept
    // alive (no enemy force, a decided area, no hero standing) does not.
    if (target.hp > floor && (GetChrType(target.type).flags & kTypeSplits) && target.level > 1 &&
        target.status != kStatusFreeze)
        SplitOffMonster(target, target.type, target.level - 1, target.hp / 2);
    bool fell = false;
    // Only a target that reaches exactly 0 can fall; a hero stopped at 1 by the floor never enters
    // this test.
    if (target.hp <= floor) {
        target.hp = static_cast<int16_t>(floor);
        if (target.hp == 0) {
            const bool noEnemies = sideForce[1] == 0;
            const bool decided = (fieldState.flags & kFieldAreaOver) != 0;
            // The heroes guard the campaign's fights only: a versus battle is fought by its platoons.
            const bool heroesDown =
                !IsVersusBattle() && gameState.chrTable[1].hp <= 0 && gameState.chrTable[2].hp <= 0;
            if (noEnemies || decided || (heroesDown && !ChrIsHero(target))) {
                target.hp = 1;
            } else {
                fell = true;
            }
        }
    }
    // Leaders get one of two battle sounds by the boss mark; other monsters get a sound by size
    // class; other units by flag bits.
    if (fell) {
        CreditKill(attacker, target);
        const bool monster = target.type >= 10;
        if (monster && (target.flags & kChrLeaderMask)) {
            fieldHooks.playBattleSound((target.flags & kChrBossMark) ? 84 : 83);
        } else if (monster) {
            const int size = SizeClass(target);
            QueueSoundIfVisible(target, 0, size == 0 ? 4u : size == 1 ? 8u : 16u);
        } else {
            QueueSoundIfVisible(target, 0, (target.flags & 0x18000) ? 2u : 1u);
        }
        // Every job unit's kill may open its next skill slot, the heroes' included.
        if (attacker && IsSoldier(*attacker)) ChrUnlockSkillSlot(*attacker, false);
        // A carried item is given to the player once and the carrier's kind is cleared.
        if (target.carriedItemKind != 0) {
            fieldHooks.logLine(RulesLangText(601));
            fieldHooks.playBattleSound(98);
            GiveItem(target.carriedItemKind, true);
            target.carriedItemKind = 0;
        }
        if (monster) {
            PaintKillStain(target, attacker);
            if (SizeClass(target) > 2 && UnitOnScreen(target))
                SpawnEffectAtUnit(target, kEffectBigFall, kEffectDrawAdd, 12, 0, 0, 100, 100, 100, false);
        } else if (UnitOnScreen(target)) {
            SpawnEffectAtUnit(target, kEffectJobFall, kEffectDrawAddBias, 12, 0, 0, 160, 30, 30, false);
        }
        // A puff of motes where it fell, larger for larger kinds.
        if (FieldHasAmbient()) {
            // The burst is 70 to 100 motes plus 40 per size class, spread 16 plus 4 per class:
            // size 2 gives 150 to 180 motes over 24.
            const int size = SizeClass(target);
            const int count = RandRange(70, 100) + 40 * size;
            SpawnAmbientBurstAt(target.x, target.y, count, 16 + 4 * size);
        }
    }
    // Every blow that gets this far, fatal or not, stops the target and drops its route and move
    // target.
    SetChrStraightMoves(target, 0);
    target.speed = 0.0f;
    target.routeLeft = 0;
    target.routeSteps[0] = target.routeSteps[1] = 0;
    target.targetX = target.targetY = 0;

    // The push is 16, or 20 from a large attacker, when the target is of a smaller size class,
    // else 12 or 16; knock-back abilities may raise it and a ranged hit moves a quarter, so 16
    // becomes 4.
    if (attacker && !blast && !(target.flags & kChrLarge)) {
        const bool bigger = SizeClass(target) < SizeClass(*attacker);
        const bool large = (attacker->flags & kChrLarge) != 0;
        hit.push = bigger ? (large ? 20 : 16) : (large ? 16 : 12);
        const int fired = ApplyUnitAbilities(*attacker, hit, ApplyKnockbackAbility);
        int w = hit.push;
        if (hitFlags & kHitRanged) w /= 4;
        const float nx = target.x + std::cos(attacker->angle) * static_cast<float>(w);
        const float ny = target.y + std::sin(attacker->angle) * static_cast<float>(w);
        const int there = ChrCheckMoveTarget(target, nx, ny);
        if (there == 0) {
            ChrLeaveCell(target);
            target.x = nx;
            target.y = ny;
            int cx, cy;
            ChrGridCell(target, &cx, &cy);
            PlaceUnitInCell(&FieldCellAt(cx, cy), &target);
        } else if (there < 0 && target.hp > 0) {
            AddDamageOverTime(attacker, target, 3 * fired + 3, 1);
        }
        if (target.index == GetControlledHeroIndex()) PickHeroContactObject(true);
    }

    // A kill runs the kill skills and on-kill abilities and, for a soldier, records it as the
    // area's last killer with a 60-tick display; a survived blow runs the hit skills and on-hit
    // abilities.
    if (attacker) {
        if (fell) {
            ApplyKillSkills(hit);
            ApplyUnitAbilities(*attacker, hit, ApplyOnKillAbility);
            if (IsSoldier(*attacker)) {
                fieldState.lastKill = attacker->index;
                attacker->killDisplayTimer = 60;
            }
        } else {
            ApplyHitSkills(hit);
            ApplyUnitAbilities(*attacker, hit, ApplyOnHitAbility);
        }
    }
    // Counter skills run for every landed blow, even with no attacker; mate-down skills run on the
    // fallen unit's node.
    ApplyCounterSkills(hit);
    if (fell) ApplyMateDownSkills(target.node);
    if (UnitOnScreen(target)) ChrSpawnHitEffect(target);
    // 1 only for a target at 0 HP; one kept alive at 1 returns 0.
    return target.hp == 0 ? 1 : 0;
}

void AreaAttack(int origin, float x, float y, int radius, int power, int kind, int side, bool ranged) {
    const uint32_t flags = kHitArea | (ranged ? kHitRanged : 0);
    CChr* attacker = LiveUnitAt(origin);
    uint16_t found[kChrSlots];
    // Units are gathered around (x, y) by radius, up to kChrSlots; each found unit that is down or
    // of side & 1 is skipped.
    const int n =
        FindUnitsInRect(static_cast<int>(x), static_cast<int>(y), radius, side & 1, found, kChrSlots);
    for (int i = 0; i < n; ++i) {
        CChr* target = LiveUnitAt(found[i]);
        if (!target || target->hp <= 0 || ChrSide(*target) == (side & 1)) continue;
        // A unit standing exactly at the centre gets no per-target effect or crater for kinds 1,
        // 2, 3 and 5; kind 4 always gets both.
        const bool centre = target->x == x && target->y == y;
        const bool seen = UnitOnScreen(*target);
        const int tx = static_cast<int>(target->x), ty = static_cast<int>(target->y);
        switch (kind) {
        case 1:
            if (!centre) {
                if (seen)
                    SpawnEffectAtUnit(*target, kEffectAreaHit, kEffectDrawAdd, 12, 0, 0, 100, 100, 100,
                                      false);
                DigCrater(tx, ty, 24, 16, -1);
            }
            break;
        case 3:
            if (!centre) {
                if (seen)
                    SpawnEffectAtUnit(*target, kEffectHellWraith, kEffectDrawAlpha, 12, 0, 0, 100, 100, 100,
                                      false);
                DigCrater(tx, ty, 24, 16, -1);
            }
            // Kind 3 also dispels a buff, giving the attacker one SP for each dispel when the
            // origin unit is live.
            if (ChrDispelBuff(*target) && attacker) ChrAddOneSp(*attacker);
            break;
        case 4:
            ChrSpawnBlastEffect(*target);
            DigCrater(tx, ty, 40, 37, 15);
            break;
        case 2:
        case 5:
            if (!centre) {
                if (seen)
                    SpawnEffectAtUnit(*target, kEffectAreaHit, kEffectDrawBlueBias, 12, 0, 0, 100, 100, 100,
                                      false);
                DigCrater(tx, ty, 24, 16, -1);
            }
            break;
        // Any other kind shows the critical effect at power 20 or more, else the plain hit effect.
        default:
            if (power >= 20)
                ChrSpawnCriticalEffect(*target);
            else if (seen)
                ChrSpawnHitEffect(*target);
            break;
        }
        QueueSoundIfVisible(*target, 0x400, 0);
        // Every target takes the full power: the hit has no falloff by distance from the centre.
        ResolveDamage(power, flags, attacker, *target);
    }
}

void ChrDetonatePendingBlast(CChr& unit, int power, int kind, int side, int source) {
    if (!(unit.flags & kChrDeployed)) return;
    const int x = static_cast<int>(unit.x), y = static_cast<int>(unit.y);
    int radius;
    // Kinds 1 to 3 dig the smaller crater and reach 56; kinds 4 and 5 dig the larger one and reach
    // 64, kind 5 also spreading an area status; any other kind does nothing.
    if (kind >= 1 && kind <= 3) {
        DigCrater(x, y, 48, 32, -1);
        radius = 56;
    } else if (kind == 4 || kind == 5) {
        DigCrater(x, y, 56, 48, 14);
        if (kind == 5) ApplyAreaStatus(unit, 1, 36, 40);
        radius = 64;
    } else {
        return;
    }
    // When source is not a live unit, AreaAttack resolves the damage with no attacker.
    AreaAttack(source, unit.x, unit.y, radius, power, kind, side, false);
}
