// Skills: picking new ones, paying and counting uses, opening slots, active skills and squad buffs,
// and the skill effects of each combat phase.
#include "army/skills.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "army/field/deployment.h"
#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/unit_rules.h"
#include "engine/data/text_format.h"

namespace {

constexpr int kStrongSkills[] = {kSkillSwordMaster, kSkillAngelHeart, kSkillDragforce, kSkillDeadGrisk};

bool HoldsSkill(const CChr& c, int skill) {
    const int open = ChrOpenSlots(c);
    for (int i = 0; i < open; ++i)
        if (c.skillId[i] == skill) return true;
    return false;
}

bool RarityAccepts(int candidate, int slot, int w) {
    if (slot <= 1) return w < 2 || RandBelow(static_cast<uint32_t>(w + 1)) <= 1;
    if (candidate == kSkillAngelHeartS) return RandBelow(static_cast<uint32_t>(w + 1)) <= 1;
    int wide = w + 1;
    if (w <= 1) {
        if (Percent() < 20) return false;
        wide = 15 - 3 * w;
    }
    return RandBelow(static_cast<uint32_t>(wide / 2)) <= 1;
}

// Pays the skill's SP and counts a use for a soldier.
void Spend(CChr& c, int slot) {
    ChrPaySkillCost(c, GetSkill(c.skillId[slot]).spCost);
    if (IsSoldier(c)) CountSkillUse(c, slot);
}

bool CanAfford(const CChr& c, int slot) {
    return c.sp >= GetSkill(c.skillId[slot]).spCost;
}

void AnnounceWithName(const CChr& c, int textNumber, const char* second) {
    char name[64];
    ChrFitName(c, name, sizeof(name), 260, 0);
    char text[512];
    if (second)
        FormatText(text, sizeof(text), RulesLangText(textNumber), {name, second});
    else
        FormatText(text, sizeof(text), RulesLangText(textNumber), {name});
    fieldHooks.banner(text, 19);
}

void RageWithState(CChr& c, int slot, int ticks, int state) {
    ChrStartRage(c, ticks);
    c.skillActive[slot] = static_cast<uint8_t>(state);
    ChrRecalcStats(c, true);
}

} // namespace

void FormatSkillLevel(int skill, int level, char* dst, size_t cap) {
    if (!dst || cap == 0) return;
    if (level != 0)
        std::snprintf(dst, cap, "%.17s+%d", GetSkill(skill).name, level);
    else
        std::snprintf(dst, cap, "%.17s", GetSkill(skill).name);
}

int PickRandomSkill(const CChr& unit, int slot, bool noStrongSkills) {
    if (slot >= 1 && slot <= 2) {
        if (unit.index == 1 || unit.index == 2) return kHeroSkills[unit.index - 1][slot - 1];
        if (unit.id >= 50 && unit.id <= 52 && unit.type >= 3 && unit.type <= 5)
            return kStarterSkills[unit.type - 3][slot - 1];
    }
    for (int draw = 0; draw < 500; ++draw) {
        int c = 7 + static_cast<int>(RandNext(randState) % 76);
        const SkillRow& row = GetSkill(c);
        if (row.rarity < 0) continue;
        if ((row.slotRule == 1 && slot != 0) || (row.slotRule == 2 && slot < 1) ||
            (row.slotRule == 3 && slot < 2))
            continue;
        if (!RarityAccepts(c, slot, row.rarity)) continue;
        if (row.jobRule == 1 && unit.type == 5) c = kSkillSniper;
        if (row.jobRule == 2 && unit.type != 5) c = kSkillHawk;
        if (noStrongSkills &&
            std::find(std::begin(kStrongSkills), std::end(kStrongSkills), c) != std::end(kStrongSkills))
            continue;
        if (HoldsSkill(unit, c) || unit.skillId[slot & 3] == c) continue;
        if (c == kSkillAngelHeartS &&
            (unit.skillId[0] == kSkillAngelHeart || unit.skillId[1] == kSkillAngelHeart))
            continue;
        return c;
    }
    return kSkillChrisHerb;
}

void ChrPaySkillCost(CChr& unit, int cost) {
    // Every open "Spirit" slot draws, even once the cost is waived or when it is 0, so the main
    // generator advances the same way whatever the cost.
    const int open = ChrOpenSlots(unit);
    for (int i = 0; i < open; ++i) {
        if (unit.skillId[i] != kSkillSpirit) continue;
        if (Percent() < ChrSkillValue(unit, i)) {
            cost = 0;
            if (IsSoldier(unit)) CountSkillUse(unit, i);
        }
    }
    if (cost > 0) unit.sp = static_cast<int16_t>(std::max(unit.sp - cost, -32768));
}

int TrySkill(CChr& unit, int skill) {
    if (skill <= 0) return 0;
    const int open = ChrOpenSlots(unit);
    for (int i = 0; i < open; ++i) {
        if (unit.skillId[i] != skill) continue;
        if (!CanAfford(unit, i)) return 0;
        if (Percent() >= ChrSkillValue(unit, i)) return 0;
        Spend(unit, i);
        return i + 1;
    }
    return 0;
}

int SkillUseThresholdFor(int slot, int b, int level, bool empty) {
    if (empty) return 1;
    int64_t t;
    const int64_t L = level;
    if (slot == 0) {
        t = L == 0 ? 1 : L == 1 ? std::max(2, b / 4) : b + (L - 1) * (L - 1) * b / 5;
    } else if (slot == 1) {
        t = L == 0 ? std::max(2, b / 4) : b + b * L * L / 4;
    } else {
        t = b + b * L * L / 2;
    }
    return static_cast<int>(std::clamp<int64_t>(t, 0, 65535));
}

int SkillUseThreshold(const CChr& unit, int slot) {
    if (slot < 0 || slot > 3) return 1;
    const int skill = unit.skillId[slot];
    return SkillUseThresholdFor(slot, GetSkill(skill).threshold, unit.skillLevel[slot], skill == 0);
}

void CountSkillUse(CChr& unit, int slot) {
    if (slot < 0 || slot > 3 || unit.skillId[slot] == 0) return;
    if (unit.skillLevel[slot] >= unit.skillCap[slot]) return;
    if (unit.skillUse[slot] < 0xFFFF) ++unit.skillUse[slot];
    if (unit.skillUse[slot] < SkillUseThreshold(unit, slot)) return;
    unit.skillUse[slot] = 0;
    ++unit.skillLevel[slot];
    fieldHooks.playSystemSound(26);
    fieldHooks.playBattleSound(71);
    char level[48];
    FormatSkillLevel(unit.skillId[slot], unit.skillLevel[slot], level, sizeof(level));
    AnnounceWithName(unit, 604, level);
    const int open = ChrOpenSlots(unit);
    for (int i = 0; i < open; ++i) {
        if (unit.skillId[i] == kSkillMaxHp)
            unit.maxHp = static_cast<int16_t>(std::min(unit.maxHp + 1, 32767));
        if (unit.skillId[i] == kSkillMaxSp)
            unit.maxSp = static_cast<int16_t>(std::min(unit.maxSp + 1, 32767));
    }
    ChrRecalcStats(unit, true);
    ChrUnlockSkillSlot(unit, true);
}

int ChrOpenSkillSlot(CChr& unit) {
    if (unit.skillId[0] == 0 && (unit.monsterKills != 0 || unit.arenaKills != 0)) {
        SetChrOpenSlots(unit, 1);
        return 0;
    }
    if (unit.skillId[1] != 0 || unit.skillLevel[0] < 2) {
        if (unit.skillId[2] != 0 || unit.skillLevel[1] == 0) return -1;
        SetChrOpenSlots(unit, 3);
        return 2;
    }
    SetChrOpenSlots(unit, 2);
    return 1;
}

int ChrUnlockSkillSlot(CChr& unit, bool announce) {
    if (unit.flags & kChrSlotWaiting) return 0;
    const int slot = ChrOpenSkillSlot(unit);
    if (slot < 0) return -1;
    if (unit.index == 1 && ChrOpenSlots(unit) == 3) {
        if (announce) fieldHooks.banner(RulesLangText(110), 19);
        return slot;
    }
    unit.flags |= kChrSlotWaiting;
    fieldHooks.playSystemSound(26);
    fieldHooks.playBattleSound(70);
    AnnounceWithName(unit, 605, nullptr);
    return slot;
}

int ChrUseActiveSkill(CChr& unit, int slot) {
    if (slot < 0 || slot >= ChrOpenSlots(unit) || unit.skillId[slot] == 0) return 0;
    const int skill = unit.skillId[slot];
    const SkillRow& row = GetSkill(skill);
    if (unit.sp < row.spCost) return 0;
    if (!(row.triggerFlags & 0x400)) {
        if (skill == kSkillGodSlayer) {
            fieldHooks.unitEffect(kEffectGodSlayer, unit.index, 0);
            fieldHooks.playSystemSound(18);
        }
        return 0;
    }
    if (skill == kSkillShineKiss) {
        CChr* hero = LiveUnitAt(1);
        if (!hero || hero->hp <= 0 || hero->sp >= hero->maxSp) return 0;
        const int before = hero->sp;
        hero->sp = static_cast<int16_t>(std::min<int>(hero->maxSp, hero->sp + ChrSkillValue(unit, slot)));
        fieldHooks.unitEffect(kEffectRecovery, hero->index, 0);
        fieldHooks.playSystemSound(24);
        fieldHooks.playBattleSound(108);
        char text[512];
        FormatText(text, sizeof(text), RulesLangText(607), {row.name, hero->sp - before});
        fieldHooks.logLine(text);
        Spend(unit, slot);
        return 0;
    }
    unit.skillActive[slot] = 255;
    const int result = (row.triggerFlags & 0x800) ? 2 : 1;
    Spend(unit, slot);
    if (result == 1) {
        fieldHooks.unitEffect(kEffectPowerUp, unit.index, 0);
        ChrRecalcStats(unit, true);
    } else {
        if (const CPlaNode* squad = LiveNodeAt(unit.node)) {
            for (int i = 0; i < kNodeMaxChildren; ++i) {
                const CChr* m = LiveUnitAt(squad->children[i]);
                if (ChrIsActive(m)) fieldHooks.unitEffect(kEffectPowerUp, m->index, 0);
            }
        } else {
            fieldHooks.unitEffect(kEffectPowerUp, unit.index, 0);
        }
        RecountArmy();
    }
    return result;
}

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

void RecalcSquadBuffs(int squad) {
    CPlaNode* n = LiveNodeAt(squad);
    if (!n) return;
    int buff[4] = {0, 0, 0, 0};
    if (NodeLevel(*n) == kSquadLevel) {
        for (int i = 0; i < kNodeMaxChildren; ++i) {
            const CChr* m = LiveUnitAt(n->children[i]);
            if (!ChrIsActive(m)) continue;
            const int open = ChrOpenSlots(*m);
            for (int s = 0; s < open; ++s) {
                if (m->skillActive[s] == 0 || m->skillId[s] == 0) continue;
                const SkillRow& row = GetSkill(m->skillId[s]);
                if (row.triggerFlags != 0x1C00) continue;
                const int v = ChrSkillValue(*m, s);
                if (row.statBits & 0x1) buff[0] += v;
                if (row.statBits & 0x2) buff[1] += v;
                if (row.statBits & 0x10) buff[2] += v;
                if (row.statBits & 0x20) buff[3] += v;
            }
        }
    }
    for (int i = 0; i < 4; ++i)
        n->buffs[i] = static_cast<int16_t>(std::clamp(buff[i], -32768, 32767));
}

int SumPassiveValue(const CChr& unit) {
    int sum = 0;
    for (int i = 0; i < 4 && unit.skillId[i] != 0; ++i)
        if (GetSkill(unit.skillId[i]).triggerFlags & 0x8000) sum += ChrSkillValue(unit, i);
    return sum;
}

// Runs `use`(skill, slot) for each open skill of the unit whose trigger bit is set and whose
// cost it can pay; a skill that acted (use returned true) pays its cost. Returns how many acted.
template <class Use> int RunTriggeredSkills(CChr& a, uint32_t trigger, Use use) {
    int acted = 0;
    const int open = ChrOpenSlots(a);
    for (int i = 0; i < open; ++i) {
        const int skill = a.skillId[i];
        if (skill == 0 || !(GetSkill(skill).triggerFlags & trigger) || !CanAfford(a, i)) continue;
        if (use(skill, i)) {
            Spend(a, i);
            ++acted;
        }
    }
    return acted;
}

int ApplyAttackSkills(HitContext& hit) {
    if (!hit.attacker || !hit.target) return 0;
    CChr& a = *hit.attacker;
    CChr& t = *hit.target;
    return RunTriggeredSkills(a, 0x2, [&](int skill, int i) {
        const int value = ChrSkillValue(a, i);
        bool used = false;
        switch (skill) {
        case kSkillDragonSlayer:
            if (GetChrType(t.type).sizeClass >= 2 && Percent() < 50) {
                hit.damage += value;
                fieldHooks.unitEffect(kEffectSlayer, t.index, 0);
                fieldHooks.requestSound(0, 2048);
                used = true;
            }
            break;
        case kSkillGodSlayer:
            if ((t.flags & kChrFlying) && Percent() < 50) {
                hit.damage += value;
                fieldHooks.unitEffect(kEffectSlayer, t.index, 0);
                fieldHooks.requestSound(0, 2048);
                if (a.status != 0) {
                    a.status = 0;
                    a.statusTimer = 0;
                }
                fieldHooks.unitEffect(kEffectGodSlayer, a.index, 0);
                fieldHooks.requestSound(1, 64);
                used = true;
            }
            break;
        case kSkillAngelOfDeath:
            if (a.cachedForce >= t.cachedForce && Percent() < value) {
                if (!(t.flags & kChrLeaderMask) && !TrySkill(t, kSkillDeathGuard)) {
                    fieldHooks.unitEffect(kEffectDeath, t.index, 0);
                    hit.damage = t.hp;
                    ChrStopMoving(t);
                    fieldHooks.requestSound(0, 0x4000000);
                    used = true;
                } else {
                    fieldHooks.unitEffect(kEffectStatusIcon, t.index, 0);
                    fieldHooks.requestSound(0, 0x2000000);
                }
            }
            break;
        case kSkillCritical:
        case kSkillCriticalS:
            if (Percent() < (skill == kSkillCritical ? 20 : 30)) {
                hit.damage += value;
                fieldHooks.unitEffect(kEffectCritical, t.index, 0);
                fieldHooks.requestSound(0, 2048);
                used = true;
            }
            break;
        case kSkillBackPlus:
        case kSkillHeightPlus:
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
    return RunTriggeredSkills(a, 0x4, [&](int skill, int i) {
        const int value = ChrSkillValue(a, i);
        bool used = false;
        switch (skill) {
        case kSkillDarkMorvel:
        case kSkillMorvel:
        case kSkillMorvelS: {
            const int chance = skill == kSkillDarkMorvel ? 40 : skill == kSkillMorvel ? 35 : 40;
            if (Percent() < chance) {
                fieldHooks.requestSound(0, 0x800000);
                ChrSetPendingBlast(t, value, skill == kSkillDarkMorvel ? 2 : 1, a.index);
                fieldHooks.unitEffect(kEffectDarkBlast, t.index, 0);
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
            if (Percent() < value) used = ChrDispelBuff(t) != 0;
            break;
        case kSkillGodMorvel:
            if (Percent() < 50) {
                fieldHooks.requestSound(0, 4096);
                ChrSetPendingBlast(t, value, 5, a.index);
                fieldHooks.unitEffect(kEffectBlast, t.index, 0);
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
            if (a.hp < a.maxHp) {
                a.hp = static_cast<int16_t>(std::min<int>(a.maxHp, a.hp + ChrSkillValue(a, i)));
                fieldHooks.requestSound(0, 0x4000);
                fieldHooks.unitEffect(kEffectRecovery, a.index, 0);
                a.speed = 0.0f;
                a.actionDelay = std::max<uint8_t>(a.actionDelay, 5);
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

int ApplyCounterSkills(HitContext& hit) {
    if (!hit.target) return 0;
    CChr& d = *hit.target;
    CChr* a = hit.attacker;
    int acted = 0;
    const int open = ChrOpenSlots(d);
    for (int i = 0; i < open; ++i) {
        const int skill = d.skillId[i];
        if (skill == 0 || !(GetSkill(skill).triggerFlags & 0x4000) || !CanAfford(d, i)) continue;
        const int value = ChrSkillValue(d, i);
        const bool alive = d.hp > 0;
        bool used = false;
        switch (skill) {
        case kSkillOgreLord:
        case kSkillOgreLordS:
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
                fieldHooks.requestSound(0, 4096);
                fieldHooks.unitEffect(kEffectBlast, d.index, 0);
                if (d.flags & kChrDeployed) {
                    fieldHooks.digCrater(d.index, 56, 48, 14);
                    fieldHooks.areaAttack(d.index, d.x, d.y, 64, value, 4, ChrSide(d));
                }
                used = true;
            }
            break;
        case kSkillThornArmor:
            if (a && a->index != 0 && a->hp > 0 && !(hit.hitFlags & (kHitRanged | kHitArea))) {
                AddDamageOverTime(&d, *a, value, 1);
                int distance = (d.flags & kChrLarge) ? 10 : 8;
                if (GetChrType(a->type).sizeClass < GetChrType(d.type).sizeClass) distance += 3;
                fieldHooks.knockBack(a->index, d.index, distance);
                used = true;
            }
            break;
        case kSkillDeadHeal:
            if (!alive) {
                if (HealSquad(d.node, value, 1) > 0) fieldHooks.requestSound(0, 0x4000);
                used = true;
            }
            break;
        default:
            break;
        }
        if (used) {
            Spend(d, i);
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
        for (int want : {static_cast<int>(kSkillAngelHeart), static_cast<int>(kSkillAngelHeartS)}) {
            for (int i = 0; i < open && slot < 0; ++i)
                if (c->skillId[i] == want) slot = i;
            if (slot >= 0) break;
        }
        if (slot < 0 || !CanAfford(*c, slot)) continue;
        Spend(*c, slot);
        RageWithState(*c, slot, 180, 90);
        ++count;
    }
    return count;
}
