// Statuses: inflicting, resisting and shortening them, rage, dispelling buffs, area statuses.
#include "army/field/unit_status.h"

#include <algorithm>
#include <cstring>

#include "army/field/combat.h"
#include "army/field/effects.h"
#include "army/field/field_state.h"
#include "army/terrain/field_grid.h"
#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/items.h"
#include "army/skills.h"
#include "army/unit_rules.h"
#include "army/skill_growth.h"
#include "army/army_totals.h"
#include "engine/data/text_format.h"

namespace {

// One row per inflictable status: the status id, the guard skill ChrResistStatus tries, the timer
// as perLevel ticks per level plus base, whether the hit halts the unit through ChrStopMoving, and
// the sound mask played when the unit is on screen.
struct StatusRule {
    int status;
    int guard;
    int perLevel;
    int base;
    bool stops;
    uint32_t sound;
};

// Poison at level 2 lasts 60 * 2 + 154 = 274 ticks. Poison and burn leave the unit moving; the
// five other rows stop it.
constexpr StatusRule kPoison{kStatusPoison, 57, 60, 154, false, 0x80000};
constexpr StatusRule kBurn{kStatusBurn, 58, 30, 74, false, 0x10000};
constexpr StatusRule kFreeze{kStatusFreeze, 59, 30, 90, true, 0x20000};
constexpr StatusRule kSleep{kStatusSleep, 56, 30, 150, true, 0x100000};
constexpr StatusRule kDarkness{kStatusDarkness, 54, 30, 150, true, 0x200000};
constexpr StatusRule kShock{kStatusShock, 55, 30, 90, true, 0x40000};
constexpr StatusRule kConfusion{kStatusConfusion, 53, 30, 120, true, 0x400000};

// A unit already under the same status keeps its timer, except under poison or burn, which restart
// it. Rage blocks any new status outright with the resist puff and no roll. Any other status is
// overwritten. After a failed resist roll the timer is set, and then the herb skill shortens it.
void Inflict(CChr& c, int level, const StatusRule& rule) {
    const bool restarts = rule.status == kStatusPoison || rule.status == kStatusBurn;
    if (c.status == rule.status && !restarts) return;
    if (c.status == kStatusRage) {
        ChrSpawnStatusEffect(c, 0);
        if (UnitOnScreen(c)) RequestFieldSound(0, 0x2000000);
        return;
    }
    if (ChrResistStatus(c, rule.guard)) return;
    c.status = static_cast<uint8_t>(rule.status);
    // Shock at level 3 gives 30 * 3 + 90 = 180 ticks. The clamp keeps a zero or negative level at
    // 1 tick and a huge level within the 16-bit timer.
    c.statusTimer = static_cast<uint16_t>(std::clamp(rule.perLevel * level + rule.base, 1, 65535));
    if (rule.stops) ChrStopMoving(c);
    if (UnitOnScreen(c)) {
        if (rule.status == kStatusFreeze) UnitEffect(kEffectFreeze, c.index, 0);
        RequestFieldSound(0, rule.sound);
    }
    // This runs after the timer is set so that herbs cut the fresh value.
    ChrShortenStatus(c);
    if (rule.status == kStatusDarkness && c.index == GetControlledHeroIndex() && !IsVersusBattle())
        fieldHooks.banner(RulesLangText(611), 19);
}

} // namespace

// Only the high nibble of spiritBits is cleared; the low four bits survive. Speed is left as it
// is; ChrTickStatus zeroes it separately.
void ChrStopMoving(CChr& unit) {
    unit.spiritBits &= 0x0F;
    unit.routeSteps[0] = unit.routeSteps[1] = 0;
    unit.routeLeft = 0;
    unit.targetX = unit.targetY = 0;
}

void ChrInflictPoison(CChr& unit, int level) {
    Inflict(unit, level, kPoison);
}
void ChrInflictBurn(CChr& unit, int level) {
    Inflict(unit, level, kBurn);
}
void ChrInflictFreeze(CChr& unit, int level) {
    Inflict(unit, level, kFreeze);
}
void ChrInflictConfusion(CChr& unit, int level) {
    Inflict(unit, level, kConfusion);
}
void ChrInflictDarkness(CChr& unit, int level) {
    Inflict(unit, level, kDarkness);
}
void ChrInflictSleep(CChr& unit, int level) {
    Inflict(unit, level, kSleep);
}
void ChrInflictShock(CChr& unit, int level) {
    Inflict(unit, level, kShock);
}

// Each open slot holding the herb skill subtracts its skill value, so two herb slots stack. For
// example, 180 - 50 gives 130. The floor of 1 lets ChrTickStatus end the status on its next tick.
void ChrShortenStatus(CChr& unit) {
    const int open = ChrOpenSlots(unit);
    for (int i = 0; i < open; ++i) {
        if (unit.skillId[i] != kSkillChrisHerb) continue;
        const int left = unit.statusTimer - ChrSkillValue(unit, i);
        unit.statusTimer = static_cast<uint16_t>(std::max(left, 1));
        if (IsSoldier(unit)) CountSkillUse(unit, i);
    }
}

// The rolls short-circuit in this order, so after the first success the later abilities and skills
// are not tried at all. Returns 1 when resisted, with the puff and sound only when the unit is on
// screen.
int ChrResistStatus(CChr& unit, int guardSkill) {
    const bool resisted = RollEquippedAbility(unit, kAbilityFairyShield, 30) ||
                          RollEquippedAbility(unit, kAbilityFairyShieldS, 40) || TrySkill(unit, guardSkill) ||
                          TrySkill(unit, kSkillFairyBlood) || TrySkill(unit, kSkillShineBlood);
    if (!resisted) return 0;
    if (UnitOnScreen(unit)) {
        ChrSpawnStatusEffect(unit, 0);
        RequestFieldSound(0, 0x2000000);
    }
    return 1;
}

// Kinds 32 to 37 map to poison, burn, freeze, darkness, shock and confusion, and 38 to sleep. Any
// other kind returns 0 at once. The targets are units of the source's own side in the rect around
// the source.
int ApplyAreaStatus(CChr& source, int level, int kind, int radius) {
    if (kind < 32 || kind > 38) return 0;
    uint16_t found[kChrSlots];
    // The clamp keeps a negative or oversized count from the query inside the found buffer.
    const int n = std::clamp(UnitsOfSideInRect(ChrSide(source), source.x, source.y, radius, found, kChrSlots),
                             0, kChrSlots);
    int reached = 0;
    for (int i = 0; i < n; ++i) {
        CChr* c = LiveUnitAt(found[i]);
        // Entries that are not live, have no HP or are on another side are skipped and not
        // counted.
        if (!c || c->hp <= 0 || ChrSide(*c) != ChrSide(source)) continue;
        switch (kind) {
        case 32:
            ChrInflictPoison(*c, level);
            break;
        case 33:
            ChrInflictBurn(*c, level);
            break;
        case 34:
            ChrInflictFreeze(*c, level);
            break;
        case 35:
            ChrInflictDarkness(*c, level);
            break;
        case 36:
            ChrInflictShock(*c, level);
            break;
        case 37:
            ChrInflictConfusion(*c, level);
            break;
        default:
            ChrInflictSleep(*c, level);
            break;
        }
        // Counted even when the target resisted or was in rage.
        ++reached;
    }
    if (reached > 0 && UnitOnScreen(source)) {
        RequestFieldSound(1, 0x20);
        // Each kind's effect id sits 12 above the one before, so kind 34 gives kEffectAreaPoison +
        // 24.
        UnitEffect(kEffectAreaPoison + 12 * (kind - 32), source.index, 0);
    }
    return reached;
}

// Rage replaces any current status. A tick count of 0 or less stores 0, which ChrTickStatus ends
// on its next call.
void ChrStartRage(CChr& unit, int ticks) {
    unit.status = kStatusRage;
    unit.statusTimer = static_cast<uint16_t>(std::clamp(ticks, 0, 65535));
    if (UnitOnScreen(unit)) RequestFieldSound(0, 0x1000000);
    // Only the sound waits for the unit to be seen; the glow is made wherever it stands.
    ChrSpawnPowerUpEffect(unit);
}

// Ends the first open slot's active skill whose row has flag 0x1000. If no slot has one, the call
// ends a rage instead. Otherwise it returns 0 with no effect or sound. Rows with flag 0x800
// recount the whole army rather than the single unit.
int ChrDispelBuff(CChr& unit) {
    const int open = ChrOpenSlots(unit);
    int ended = -1;
    for (int i = 0; i < open; ++i) {
        if (unit.skillActive[i] != 0 && unit.skillId[i] != 0 &&
            (GetSkill(unit.skillId[i]).triggerFlags & 0x1000)) {
            ended = i;
            break;
        }
    }
    if (ended >= 0) {
        const SkillRow& row = GetSkill(unit.skillId[ended]);
        unit.skillActive[ended] = 0;
        if (row.triggerFlags & 0x800)
            RecountArmy();
        else
            ChrRecalcStats(unit, true);
        // Such a buff also ends a rage and clears the straight-move nibble, as ChrStopMoving does.
        if ((row.triggerFlags & 0x6000) && unit.status == kStatusRage) {
            unit.status = 0;
            unit.statusTimer = 0;
            unit.spiritBits &= 0x0F;
        }
    } else if (unit.status == kStatusRage) {
        unit.status = 0;
        unit.statusTimer = 0;
        unit.spiritBits &= 0x0F;
    } else {
        return 0;
    }
    if (UnitOnScreen(unit)) RequestFieldSound(0, 0x8000000);
    // As with a rage's glow, only the sounds wait for the unit to be seen; the puff is made
    // wherever it stands.
    UnitEffect(kEffectDispel, unit.index, 0);
    // Soldiers alone get the extra sound and the log line, which is language text 608 filled with
    // the fitted name and the ended skill's name.
    if (ended >= 0 && IsSoldier(unit)) {
        if (UnitOnScreen(unit)) RequestFieldSound(0, 0x10000000);
        char name[64];
        ChrFitName(unit, name, sizeof(name), 260, 0);
        char text[512];
        FormatText(text, sizeof(text), RulesLangText(608), {name, GetSkill(unit.skillId[ended]).name});
        fieldHooks.logLine(text);
    }
    return 1;
}

// SP never passes maxSp, but the effect, sound and halt happen even when SP was already full. An
// actionDelay longer than 5 is kept.
void ChrAddOneSp(CChr& unit) {
    if (unit.sp < unit.maxSp) ++unit.sp;
    if (UnitOnScreen(unit)) {
        UnitEffect(kEffectRecovery, unit.index, 0);
        if (IsSoldier(unit)) RequestFieldSound(0, 0x4000);
    }
    unit.speed = 0.0f;
    unit.actionDelay = std::max<uint8_t>(unit.actionDelay, 5);
}

// Parity of index plus tick splits units between even and odd ticks, so a state of n lasts about
// 2n field ticks. State 255 is skipped and never counts down. Reaching 0 recalculates the unit's
// stats.
void TickActiveStates(CChr& unit, uint32_t fieldTick) {
    if (((unit.index + fieldTick) & 1) == 0) return;
    const int open = ChrOpenSlots(unit);
    for (int i = 0; i < open; ++i) {
        uint8_t& state = unit.skillActive[i];
        if (state == 0 || state == 255) continue;
        if (--state == 0) ChrRecalcStats(unit, true);
    }
}

void ChrSpawnPowerUpEffect(const CChr& unit) {
    UnitEffect(kEffectPowerUp, unit.index, 0);
}

// The timer is decremented before the checks, so a timer of 1 ends this tick and returns only
// kStatusTickEnded. The modulo tests use the value after the decrement. For example, a poison
// timer at 31 becomes 30 and costs HP.
int ChrTickStatus(CChr& unit) {
    if (unit.status == kStatusNone) return 0;
    if (unit.statusTimer > 0) --unit.statusTimer;
    if (unit.statusTimer == 0) {
        unit.status = kStatusNone;
        return kStatusTickEnded;
    }
    const int left = unit.statusTimer;
    int result = 0;
    const bool poisonTick = unit.status == kStatusPoison && left % 15 == 0;
    const bool burnTick = unit.status == kStatusBurn && left % 6 == 0;
    if (poisonTick || burnTick) {
        if (unit.hp > 1) --unit.hp;
        result |= kStatusTickFlinch;
    }
    if (unit.status == kStatusShock && left % 3 == 0) {
        ChrStopMoving(unit);
        unit.speed = 0.0f;
        result |= kStatusTickStop;
    }
    return result;
}
