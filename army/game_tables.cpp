// Look-ups and restoring of the static game tables.
#include "army/game_tables.h"

#include <cstdio>
#include <cstring>

// Copies each built const table over its live table as whole arrays, undoing every run-time
// rewrite of rows.
void RestoreGameTables() {
    chrTypeTable = kChrTypeRows;
    itemKindTable = kItemKindRows;
    abilityTable = kAbilityRows;
    skillTable = kSkillRows;
    stageTable = kStageRows;
}

const ChrTypeRow& GetChrType(int type) {
    // An index outside 0..86 reads row 0, e.g. GetChrType(87) or GetChrType(-1).
    return chrTypeTable[type >= 0 && type < kChrTypeCount ? type : 0];
}

const ItemKindRow& GetItemKind(int kind) {
    return itemKindTable[kind >= 0 && kind < kItemKindCount ? kind : 0];
}

const AbilityRow& GetAbility(int ability) {
    return abilityTable[ability >= 0 && ability < kAbilityCount ? ability : 0];
}

const SkillRow& GetSkill(int skill) {
    return skillTable[skill >= 0 && skill < kSkillCount ? skill : 0];
}

const StageRow& GetStage(int stage) {
    return stageTable[stage >= 0 && stage < kStageCount ? stage : 0];
}

int SkillValueAt(int skill, int level) {
    // Skill 0 returns 0 here, while GetSkill(0) still reads row 0. Example: base 5 and perLevel 3
    // at level 4 give 17.
    if (skill <= 0 || skill >= kSkillCount) return 0;
    const SkillRow& row = skillTable[skill];
    return level * row.perLevel + row.base;
}

char* FormatSkillName(char* out, int size, int skill, int level) {
    if (!out || size <= 0) return out;
    // An out-of-range skill prints row 0's name; snprintf cuts the text to size bytes including
    // the NUL.
    const char* name = GetSkill(skill).name;
    if (level > 0)
        std::snprintf(out, size_t(size), "%s+%d", name, level);
    else
        std::snprintf(out, size_t(size), "%s", name);
    return out;
}
