/*
 * Spends and grows a unit's skills by use. TrySkill looks for the first open slot holding the
 * skill, needs the SP and a percent draw under the slot's value, then calls ChrSpendSkill, which
 * pays through ChrPaySkillCost and counts the use for a soldier. Each counted use moves
 * CountSkillUse toward the slot's threshold. Reaching the threshold raises the level and then asks
 * ChrUnlockSkillSlot for the next slot.
 */
#include "army/skill_growth.h"

#include <algorithm>

#include "army/field_hooks.h"
#include "army/skills.h"
#include "army/unit_rules.h"
#include "engine/data/text_format.h"

namespace {

// The name is fitted by ChrFitName and passed as the text's first argument; the optional second
// argument, such as the new skill level, follows it.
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

} // namespace

void ChrSpendSkill(CChr& c, int slot) {
    ChrPaySkillCost(c, GetSkill(c.skillId[slot]).spCost);
    if (IsSoldier(c)) CountSkillUse(c, slot);
}

bool ChrCanAffordSkill(const CChr& c, int slot) {
    return c.sp >= GetSkill(c.skillId[slot]).spCost;
}

void ChrPaySkillCost(CChr& unit, int cost) {
    // Every open "Spirit" slot draws, even once the cost is waived or when it is 0, so the main
    // generator advances the same way whatever the cost.
    const int open = ChrOpenSlots(unit);
    // A Spirit slot that wins its draw waives the cost and, for a soldier, counts a use of the
    // Spirit slot itself.
    for (int i = 0; i < open; ++i) {
        if (unit.skillId[i] != kSkillSpirit) continue;
        if (Percent() < ChrSkillValue(unit, i)) {
            cost = 0;
            if (IsSoldier(unit)) CountSkillUse(unit, i);
        }
    }
    // The drop is clamped to the int16 range, so SP can go negative: sp 10 paying 15 leaves -5.
    if (cost > 0) unit.sp = static_cast<int16_t>(std::max(unit.sp - cost, -32768));
}

int TrySkill(CChr& unit, int skill) {
    // A skill id of 0 or less is never searched, so no draw is made for it.
    if (skill <= 0) return 0;
    const int open = ChrOpenSlots(unit);
    for (int i = 0; i < open; ++i) {
        if (unit.skillId[i] != skill) continue;
        // Only the first slot holding the skill decides; failing its SP or draw returns 0 even if
        // a later slot held the same id.
        if (!ChrCanAffordSkill(unit, i)) return 0;
        if (Percent() >= ChrSkillValue(unit, i)) return 0;
        // Paying draws again for each open Spirit slot, after the draw that made the skill act.
        ChrSpendSkill(unit, i);
        return i + 1;
    }
    return 0;
}

void CountSkillUse(CChr& unit, int slot) {
    if (slot < 0 || slot > 3 || unit.skillId[slot] == 0) return;
    // A slot at its cap counts no more uses. The counter also stops at 0xFFFF, the top of
    // SkillUseThreshold's clamp.
    if (unit.skillLevel[slot] >= unit.skillCap[slot]) return;
    if (unit.skillUse[slot] < 0xFFFF) ++unit.skillUse[slot];
    if (unit.skillUse[slot] < SkillUseThreshold(unit, slot)) return;
    unit.skillUse[slot] = 0;
    ++unit.skillLevel[slot];
    fieldHooks.playSystemSound(26);
    fieldHooks.playBattleSound(71);
    char level[48];
    FormatSkillName(level, sizeof level, unit.skillId[slot], unit.skillLevel[slot]);
    AnnounceWithName(unit, 604, level);
    const int open = ChrOpenSlots(unit);
    // Every open MaxHp or MaxSp slot adds 1 on any slot's level-up, capped at 32767.
    for (int i = 0; i < open; ++i) {
        if (unit.skillId[i] == kSkillMaxHp)
            unit.maxHp = static_cast<int16_t>(std::min(unit.maxHp + 1, 32767));
        if (unit.skillId[i] == kSkillMaxSp)
            unit.maxSp = static_cast<int16_t>(std::min(unit.maxSp + 1, 32767));
    }
    ChrRecalcStats(unit, true);
    ChrUnlockSkillSlot(unit, true);
}

int ChrUnlockSkillSlot(CChr& unit, bool announce) {
    // While the waiting flag is set no slot is offered and 0 is returned, which a caller cannot
    // tell from slot 0.
    if (unit.flags & kChrSlotWaiting) return 0;
    const int slot = ChrOpenSkillSlot(unit);
    if (slot < 0) return -1;
    // Unit index 1 at three open slots only gets text 110 and the slot; the waiting flag stays
    // clear.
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
