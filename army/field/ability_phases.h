// The weapon and monster abilities that act while combat resolves a hit, by phase, and the damage
// over time and pending blasts they leave on units.
#pragma once

#include <cstdint>

#include "army/items.h"

// Hit flags the combat code passes to the phases.
constexpr uint32_t kHitFromBehind = 0x1;
constexpr uint32_t kHitFromAbove = 0x2;
constexpr uint32_t kHitRanged = 0x4;
constexpr uint32_t kHitArea = 0x8;

// One hit being resolved: who strikes whom, the damage so far and the push distance of a blow.
struct HitContext {
    CChr* attacker = nullptr;
    CChr* target = nullptr;
    int damage = 0;
    uint32_t hitFlags = 0;
    int push = 0;
};

// The target dies outright: the death picture, the whole of its HP as the damage, its move
// stopped and the death sound. 1.
int KillOutright(HitContext& hit);
// Heals the unit by amount up to its maximum, with the recovery picture and sound, and holds it
// still for a moment (also at full HP).
void HealBy(CChr& c, int amount);

int ApplyShieldAbility(HitContext& hit, int ability, int level);
int ApplyDamageAbility(HitContext& hit, int ability, int level);
int ApplyKnockbackAbility(HitContext& hit, int ability, int level);
int ApplyOnHitAbility(HitContext& hit, int ability, int level);
int ApplyOnKillAbility(HitContext& hit, int ability, int level);
// Runs a phase for every ability the unit carries: a monster's own, or its weapon's then its magic
// weapon's. Returns how many acted.
int ApplyUnitAbilities(const CChr& owner, HitContext& hit, int (*phase)(HitContext&, int, int));

int AddDamageOverTime(CChr* attacker, CChr& target, int amount, int ticks);
void ChrSetPendingBlast(CChr& unit, int power, int kind, int source);
