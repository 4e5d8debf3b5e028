// Skills and statuses: picking, paying, levelling and opening skill slots, active skills and squad
// buffs, the skill effects of each combat phase, and inflicting, resisting and shortening statuses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "army/items.h"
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

int PickRandomSkill(const CChr& unit, int slot, bool noStrongSkills);
void FormatSkillLevel(int skill, int level, char* dst, size_t cap);
int TrySkill(CChr& unit, int skill);
void ChrPaySkillCost(CChr& unit, int cost);
int SkillUseThreshold(const CChr& unit, int slot);
// The threshold for a slot from the skill's threshold base and level alone.
int SkillUseThresholdFor(int slot, int thresholdBase, int level, bool empty);
void CountSkillUse(CChr& unit, int slot);
int ChrOpenSkillSlot(CChr& unit);
int ChrUnlockSkillSlot(CChr& unit, bool announce);
int ChrUseActiveSkill(CChr& unit, int slot);
int UseSquadActiveSkills(int squad, int slot);
void RecalcSquadBuffs(int squad);
int SumPassiveValue(const CChr& unit);
void ChrStartRage(CChr& unit, int ticks);
int ChrDispelBuff(CChr& unit);
void ChrAddOneSp(CChr& unit);
void ChrShortenStatus(CChr& unit);
int ChrResistStatus(CChr& unit, int guardSkill);
int ApplyAreaStatus(CChr& source, int level, int kind, int radius);
void ChrInflictPoison(CChr& unit, int level);
void ChrInflictBurn(CChr& unit, int level);
void ChrInflictFreeze(CChr& unit, int level);
void ChrInflictConfusion(CChr& unit, int level);
void ChrInflictDarkness(CChr& unit, int level);
void ChrInflictSleep(CChr& unit, int level);
void ChrInflictShock(CChr& unit, int level);
// Stops a unit where it stands: straight-move counter, route and move target cleared.
void ChrStopMoving(CChr& unit);
// What a status tick asks of the field: the unit flinches (poison, burn), stops (shock), or its
// status has just ended.
enum StatusTick : int { kStatusTickFlinch = 1, kStatusTickStop = 2, kStatusTickEnded = 4 };
// One field tick of a unit's status: the timer runs down, poison and burn cost 1 HP (never the
// last) every 15 and 6 ticks, shock stops the unit every third tick. Returns StatusTick bits.
int ChrTickStatus(CChr& unit);
// The buff effect over a unit.
void ChrSpawnPowerUpEffect(const CChr& unit);
// Counts the active state of every open slot down on alternate field ticks.
void TickActiveStates(CChr& unit, uint32_t fieldTick);

int ApplyAttackSkills(HitContext& hit);
int ApplyHitSkills(HitContext& hit);
int ApplyKillSkills(HitContext& hit);
int ApplyCounterSkills(HitContext& hit);
int ApplyMateDownSkills(int squad);

// Heals the living deployed members of a squad by amount plus a draw of 0..2 (never past the
// maximum); with rest above 0 they also stop and wait at least that many ticks. Returns how many
// living deployed members there are.
int HealSquad(int squad, int amount, int rest);
