// What skills do in a battle: active skills switched on, and the skill effects of each combat phase.
#pragma once

#include "army/field/ability_phases.h"
#include "army/skills.h"

// Switches a slot's active skill on: 1 an own buff, 2 a squad buff, 0 nothing (no SP, not an
// active skill, or a skill that acts at once).
int ChrUseActiveSkill(CChr& unit, int slot);
// The same slot's active skill for every active member of a squad; the sum of the results.
int UseSquadActiveSkills(int squad, int slot);
int ApplyAttackSkills(HitContext& hit);
int ApplyHitSkills(HitContext& hit);
int ApplyKillSkills(HitContext& hit);
int ApplyCounterSkills(HitContext& hit);
int ApplyMateDownSkills(int squad);
