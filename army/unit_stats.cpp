/*
 * Derives a unit's stats in three layers and then its force. Base stats come first. Equipment
 * stats are the base plus each item's stats and stat-ability bonuses. Battle stats are the
 * equipment stats plus active skill boosts and the squad node's buffs. ChrRecalcStats rebuilds
 * every layer in that order, calling ChrApplyItemStats per item and ChrComputeForce in mode 2, and
 * caches the force. With updateTotals it also moves sideForce for the unit's side. ChrComputeForce
 * can also be called alone for the base or equipment layer.
 */
#include "army/unit_stats.h"

#include <algorithm>

#include "army/formation.h"
#include "army/items.h"
#include "army/skills.h"

void ChrApplyItemStats(CChr& c, int itemSlot) {
    // A slot outside 0..1000, such as -3 or 1500, is handled like slot 0, so it never indexes
    // itemTable.
    if (itemSlot < 0 || itemSlot > 1000) itemSlot = 0;
    if (itemSlot == 0) {
        // Example: a type-10+ unit at level 7 with hitBonus 3 and evaBonus 2 gains hit 10 and
        // evasion 5 (7/2 = 3). ChrRecalcStats skips a zero magic weapon, so this bonus comes only
        // from the weapon call.
        if (c.type >= 10) {
            const ChrTypeRow& row = GetChrType(c.type);
            c.equHit = SatAdd16(c.equHit, c.level + row.hitBonus);
            c.equEva = SatAdd16(c.equEva, c.level / 2 + row.evaBonus);
        }
        return;
    }
    const CItem& it = gameState.itemTable[itemSlot];
    c.equAtk = SatAdd16(c.equAtk, it.atk);
    c.equDef = SatAdd16(c.equDef, it.def);
    c.equHit = SatAdd16(c.equHit, it.hit);
    c.equEva = SatAdd16(c.equEva, it.eva);
    c.equFourth = SatAdd16(c.equFourth, it.fourth);
    // Abilities outside 1..52, or whose phaseFlags lack 0x10, add nothing beyond the item's own
    // stats. The range check runs before GetAbility is reached.
    if (it.ability == 0 || it.ability > 52 || !(GetAbility(it.ability).phaseFlags & 0x10)) return;
    const int lv = it.abilityLevel;
    // Level 2 of a stat-up ability adds 7 (3*2+1). Barrier attack at level 2 adds 5 to the fourth
    // stat.
    switch (it.ability) {
    case kAbilityAtkUp:
        c.equAtk = SatAdd16(c.equAtk, 3 * lv + 1);
        break;
    case kAbilityDefUp:
        c.equDef = SatAdd16(c.equDef, 3 * lv + 1);
        break;
    case kAbilityHitUp:
        c.equHit = SatAdd16(c.equHit, 3 * lv + 1);
        break;
    case kAbilityEvaUp:
        c.equEva = SatAdd16(c.equEva, 3 * lv + 1);
        break;
    case kAbilityBarrierAttack:
        c.equFourth = SatAdd16(c.equFourth, 2 * lv + 1);
        break;
    default:
        break;
    }
}

int ChrComputeForce(const CChr& c, int mode) {
    int atk = c.atk, def = c.def, tec = c.tec, fourth = c.fourth;
    if (mode == 1) {
        atk = c.equAtk, def = c.equDef, tec = c.equTec, fourth = c.equFourth;
    } else if (mode == 2) {
        atk = c.batAtk, def = c.batDef, tec = c.batTec, fourth = c.batFourth;
    }
    // Example in mode 0: wp 3, atk 10, def 8, tec 5, fourth 2, maxSp 30 and maxHp 120, with no
    // skills or bonus, give 3 + 2*(10+8+10+2) + 30 + 120 = 213.
    int f = c.wp + 2 * (atk + def + 2 * tec + fourth) + c.maxSp + c.maxHp;
    const int open = ChrOpenSlots(c);
    for (int i = 0; i < open; ++i)
        if (c.skillId[i] != 0) f += SkillForce(c.skillId[i], c.skillLevel[i]);
    f += 2 * c.forceBonus;
    // Mode 0 leaves out item force and the type bonus.
    if (mode == 0) return f;
    f += GetItemForce(c.weapon, false, true) + GetItemForce(c.magicWeapon, false, true);
    if (c.type >= 10) {
        const ChrTypeRow& row = GetChrType(c.type);
        f += row.hitBonus + row.evaBonus;
    }
    // Adds twice the hit and evasion that skills and buffs add over the equipment stats. batHit 12
    // over equHit 10 adds 4, and a negative buff lowers force.
    if (mode == 2) f += 2 * (c.batHit + c.batEva - c.equHit - c.equEva);
    return f;
}

// Each layer restarts from the one below, so repeated calls never stack boosts, but the steps must
// keep this order.
int ChrRecalcStats(CChr& c, bool updateTotals) {
    c.baseHit = c.baseEva = c.tec;
    int reach = GetChrType(c.type).reach;
    const int open = ChrOpenSlots(c);
    // Each MoonLight skill in an open slot adds its level to the type's reach. The result is held
    // at 255 at most.
    for (int i = 0; i < open; ++i)
        if (c.skillId[i] == kSkillMoonLight) reach += c.skillLevel[i];
    c.reach = static_cast<uint8_t>(std::min(reach, 255));

    c.equAtk = c.atk;
    c.equDef = c.def;
    c.equTec = c.tec;
    c.equFourth = c.fourth;
    c.equHit = c.baseHit;
    c.equEva = c.baseEva;
    ChrApplyItemStats(c, c.weapon);
    if (c.magicWeapon != 0) ChrApplyItemStats(c, c.magicWeapon);

    c.batAtk = c.equAtk;
    c.batDef = c.equDef;
    c.batTec = c.equTec;
    c.batFourth = c.equFourth;
    c.batHit = c.equHit;
    c.batEva = c.equEva;
    // An inactive unit keeps battle stats equal to its equipment stats.
    if (ChrIsActive(&c)) {
        // Skill boosts stop at 999; the squad's buffs come on top of that.
        auto boost = [](int16_t& stat, int value) {
            stat = ClampI16(std::min(stat + value, 999), -32768, 32767);
        };
        for (int i = 0; i < open; ++i) {
            // A skill's value goes to every stat whose bit is set. Bits 0x11 boost attack and hit
            // by the same value.
            if (c.skillActive[i] == 0 || c.skillId[i] == 0) continue;
            const int bits = GetSkill(c.skillId[i]).statBits;
            const int value = ChrSkillValue(c, i);
            if (bits & 0x1) boost(c.batAtk, value);
            if (bits & 0x2) boost(c.batDef, value);
            if (bits & 0x10) boost(c.batHit, value);
            if (bits & 0x20) boost(c.batEva, value);
        }
        // Buffs use SatAdd16, so they can carry a stat past the skills' 999 stop.
        if (const CPlaNode* node = LiveNodeAt(c.node)) {
            c.batAtk = SatAdd16(c.batAtk, node->buffs[0]);
            c.batDef = SatAdd16(c.batDef, node->buffs[1]);
            c.batHit = SatAdd16(c.batHit, node->buffs[2]);
            c.batEva = SatAdd16(c.batEva, node->buffs[3]);
        }
    }

    // The old force must be read before it is overwritten, because the side total moves by the
    // difference. Example: total 1000, old 200, new 250 gives 1050.
    const int old = c.cachedForce;
    c.cachedForce = static_cast<uint16_t>(ChrComputeForce(c, 2));
    if (updateTotals) {
        // The side's total moves by the change of this unit's force. A total that would go below
        // zero (the old force was never counted in it) stops at zero instead of wrapping round to
        // a huge force that would keep every unit from falling.
        uint32_t& total = sideForce[ChrSide(c)];
        // Example: total 100, old 300, new 50 gives -150, which is stored as 0.
        const int64_t moved = static_cast<int64_t>(total) - old + c.cachedForce;
        total = static_cast<uint32_t>(std::clamp<int64_t>(moved, 0, 0xFFFFFFFFll));
    }
    return c.cachedForce;
}
