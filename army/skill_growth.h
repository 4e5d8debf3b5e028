// Skills growing by use: paying a skill's SP (with "Spirit" waiving it), trying a skill, counting
// uses up to the next level and opening the next skill slot, with their banners and sounds.
#pragma once

#include "army/game_state.h"

// Tries the unit's skill: it must hold it in an open slot, afford it and win the draw. The slot
// + 1 when it acted (the cost paid and the use counted), else 0.
int TrySkill(CChr& unit, int skill);
void ChrPaySkillCost(CChr& unit, int cost);
void CountSkillUse(CChr& unit, int slot);
int ChrUnlockSkillSlot(CChr& unit, bool announce);
// The unit has the SP a slot's skill costs.
bool ChrCanAffordSkill(const CChr& unit, int slot);
// Pays a slot's skill cost and counts the use for a soldier.
void ChrSpendSkill(CChr& unit, int slot);
