// Skills: picking new ones, paying and counting uses, opening slots, squad buffs. What skills do
// in a battle is combat's (army/field/skill_phases.h).
#include "army/skills.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "army/formation.h"
#include "engine/data/text_format.h"

namespace {

// PickRandomSkill rejects these candidates when it is called with noStrongSkills.
constexpr int kStrongSkills[] = {kSkillSwordMaster, kSkillAngelHeart, kSkillDragforce, kSkillDeadGrisk};

// Only open slots count, so a skill left in a slot beyond ChrOpenSlots does not block picking it
// again.
bool HoldsSkill(const CChr& c, int skill) {
    const int open = ChrOpenSlots(c);
    for (int i = 0; i < open; ++i)
        if (c.skillId[i] == skill) return true;
    return false;
}

bool RarityAccepts(int candidate, int slot, int w) {
    // For slots 0 and 1, a rarity below 2 always passes; otherwise RandBelow(w + 1) must come out
    // at most 1.
    if (slot <= 1) return w < 2 || RandBelow(static_cast<uint32_t>(w + 1)) <= 1;
    if (candidate == kSkillAngelHeartS) return RandBelow(static_cast<uint32_t>(w + 1)) <= 1;
    int wide = w + 1;
    // For a rarity of 0 or 1 in slot 2 or 3, 20 percent of draws are refused outright, and the
    // rest use 15 - 3w: 15 for w 0, 12 for w 1. The test below then uses RandBelow(7) or
    // RandBelow(6); rarity 4 gives RandBelow(2).
    if (w <= 1) {
        if (Percent() < 20) return false;
        wide = 15 - 3 * w;
    }
    return RandBelow(static_cast<uint32_t>(wide / 2)) <= 1;
}

} // namespace

int SkillForce(int skill, int level) {
    const int value = SkillValueAt(skill, level);
    // Single precision on purpose: it decides a few (skill, level) pairs by one point.
    const float product = static_cast<float>(value) * GetSkill(skill).forceFactor;
    return static_cast<int>(product);
}

int ChrSkillValue(const CChr& c, int slot) {
    if (slot < 0 || slot > 3 || c.skillId[slot] == 0) return 0;
    return SkillValueAt(c.skillId[slot], c.skillLevel[slot]);
}

int PickRandomSkill(const CChr& unit, int slot, bool noStrongSkills) {
    if (slot >= 1 && slot <= 2) {
        // Slots 1 and 2 are fixed for the units with index 1 and 2 and for ids 50-52 of types 3-5;
        // slot 0 and slot 3 always go through the draws.
        if (unit.index == 1 || unit.index == 2) return kHeroSkills[unit.index - 1][slot - 1];
        if (unit.id >= 50 && unit.id <= 52 && unit.type >= 3 && unit.type <= 5)
            return kStarterSkills[unit.type - 3][slot - 1];
    }
    for (int draw = 0; draw < 500; ++draw) {
        // Candidates are 7 through 82, since the remainder is 0 to 75.
        int c = 7 + static_cast<int>(RandNext(randState) % 76);
        const SkillRow& row = GetSkill(c);
        if (row.rarity < 0) continue;
        // slotRule 1 allows only slot 0, rule 2 slot 1 or later, rule 3 slot 2 or later.
        if ((row.slotRule == 1 && slot != 0) || (row.slotRule == 2 && slot < 1) ||
            (row.slotRule == 3 && slot < 2))
            continue;
        if (!RarityAccepts(c, slot, row.rarity)) continue;
        // The job swap comes after the rarity test, so the substitute can still be refused below
        // as a strong skill or one already held.
        if (row.jobRule == 1 && unit.type == 5) c = kSkillSniper;
        if (row.jobRule == 2 && unit.type != 5) c = kSkillHawk;
        if (noStrongSkills &&
            std::find(std::begin(kStrongSkills), std::end(kStrongSkills), c) != std::end(kStrongSkills))
            continue;
        if (HoldsSkill(unit, c)) continue;
        if (c == kSkillAngelHeartS &&
            (unit.skillId[0] == kSkillAngelHeart || unit.skillId[1] == kSkillAngelHeart))
            continue;
        return c;
    }
    // After 500 refused draws Chris Herb is returned even if the unit already holds it.
    return kSkillChrisHerb;
}

int SkillUseThresholdFor(int slot, int b, int level, bool empty) {
    if (empty) return 1;
    int64_t t;
    const int64_t L = level;
    if (slot == 0) {
        // With base b = 20, slot 0 needs 1, 5, 24 and 36 uses at levels 0 to 3. Slot 1 needs 5, 25
        // and 40 at levels 0 to 2. Slot 2 and later need 30 at level 1. The 64-bit math keeps a
        // large base or level from overflowing before the clamp to 65535.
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

int ChrOpenSkillSlot(CChr& unit) {
    // Slot 0 opens only while it is empty and the unit has a monster or arena kill.
    if (unit.skillId[0] == 0 && (unit.monsterKills != 0 || unit.arenaKills != 0)) {
        SetChrOpenSlots(unit, 1);
        return 0;
    }
    // Slot 1 opens once skillId[1] is empty and slot 0 has reached level 2. Failing that, slot 2
    // opens once skillId[2] is empty and slot 1 has a level; otherwise -1.
    if (unit.skillId[1] != 0 || unit.skillLevel[0] < 2) {
        if (unit.skillId[2] != 0 || unit.skillLevel[1] == 0) return -1;
        SetChrOpenSlots(unit, 3);
        return 2;
    }
    SetChrOpenSlots(unit, 2);
    return 1;
}

void RecalcSquadBuffs(int squad) {
    CPlaNode* n = LiveNodeAt(squad);
    if (!n) return;
    int buff[4] = {0, 0, 0, 0};
    // A node that is not at squad level gets its four buffs written as 0.
    if (NodeLevel(*n) == kSquadLevel) {
        for (int i = 0; i < kNodeMaxChildren; ++i) {
            const CChr* m = LiveUnitAt(n->children[i]);
            if (!ChrIsActive(m)) continue;
            const int open = ChrOpenSlots(*m);
            for (int s = 0; s < open; ++s) {
                if (m->skillActive[s] == 0 || m->skillId[s] == 0) continue;
                const SkillRow& row = GetSkill(m->skillId[s]);
                // Only skills whose triggerFlags equal 0x1C00 exactly add to the buffs, and only
                // while the slot's skillActive is set.
                if (row.triggerFlags != 0x1C00) continue;
                const int v = ChrSkillValue(*m, s);
                // One skill can add its value to several buffs at once, one for each statBits bit
                // it holds.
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
    // The scan stops at the first empty slot and does not consult ChrOpenSlots.
    for (int i = 0; i < 4 && unit.skillId[i] != 0; ++i)
        if (GetSkill(unit.skillId[i]).triggerFlags & 0x8000) sum += ChrSkillValue(unit, i);
    return sum;
}
