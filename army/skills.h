// Skills: picking, thresholds, skill values and force, opening skill slots, and squad buffs.
// Paying and levelling by use are army/skill_growth.h. Active skills and
// the skill effects of each combat phase are combat's (army/field/skill_phases.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "engine/app/random.h"

enum SkillId : int {
    kSkillDragonSlayer = 1,
    kSkillShineKiss = 2,
    kSkillDarkMorvel = 3,
    kSkillGodSlayer = 5,
    kSkillAngelOfDeath = 6,
    kSkillChrisHerb = 7,
    kSkillSpirit = 9,
    kSkillHawk = 12,
    kSkillSniper = 14,
    kSkillSwordMaster = 16,
    kSkillCritical = 25,
    kSkillCriticalS = 26,
    kSkillWizard = 27,
    kSkillWizardS = 28,
    kSkillMorvel = 29,
    kSkillMorvelS = 30,
    kSkillMagicArrow = 31,
    kSkillFairyBlood = 33,
    kSkillDevilHand = 37,
    kSkillInfinityBlue = 38,
    kSkillAngelHeart = 39,
    kSkillOgreLord = 40,
    kSkillOgreLordS = 41,
    kSkillDragforce = 42,
    kSkillDragforceS = 43,
    kSkillDeadGrisk = 45,
    kSkillForceBreak = 50,
    kSkillDeathGuard = 60,
    kSkillShineBlood = 61,
    kSkillMaxHp = 62,
    kSkillMaxSp = 63,
    kSkillMoonLight = 64,
    kSkillBackPlus = 65,
    kSkillHeightPlus = 66,
    kSkillThornArmor = 67,
    kSkillDeadHeal = 68,
    kSkillForceBreakS = 69,
    kSkillAngelHeartS = 80,
    kSkillDemonSoul = 81,
    kSkillGodMorvel = 82,
};

// Skill force: value times the skill's factor, multiplied in single precision and truncated.
int SkillForce(int skill, int level);
// The value of the skill in a slot at its level (0 for an empty slot).
int ChrSkillValue(const CChr& c, int slot);
int PickRandomSkill(const CChr& unit, int slot, bool noStrongSkills);
int SkillUseThreshold(const CChr& unit, int slot);
// The threshold for a slot from the skill's threshold base and level alone.
int SkillUseThresholdFor(int slot, int thresholdBase, int level, bool empty);
int ChrOpenSkillSlot(CChr& unit);
void RecalcSquadBuffs(int squad);
int SumPassiveValue(const CChr& unit);
