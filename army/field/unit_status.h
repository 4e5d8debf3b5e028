// Statuses: inflicting, resisting and shortening them, rage, dispelling buffs, area statuses, and the
// per-tick run of a unit's status and skill active states.
#pragma once

#include <cstdint>

#include "army/game_state.h"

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
