// The unit AI of the battle field: every deployed unit but the hero the player steers makes one
// decision per field tick, in the battle order: attack, shoot, flee, follow its route, keep its
// formation or wander.
#pragma once
#include "army/game_state.h"

// Set when a unit asked for a long route search in this tick (one request per tick).
extern bool routeRequestedThisTick;

// 0..100: how keen the unit is to fight now.
int ChrAggression(const CChr& unit);
// A unit of the other side in sight, or 0.
int ChrFindTarget(const CChr& unit);
// Whether the unit may shoot now: no delay, recovery or cooldown, HP, and a ranged attack.
bool ChrCanShoot(const CChr& unit);
// 1 when a shot was started.
int ChrTryRangedAttack(CChr& unit);
// Moves away from the nearest unit of the other side within radius cells; 0 when nobody is near.
int ChrFleeFromNearest(CChr& unit, int radius);
// Heads from cell `from` toward cell `to`. 1 when the unit acted, 0 when it did nothing.
int ChrMoveTowardCell(CChr& unit, int fromX, int fromY, int toX, int toY);
// Keeps the unit at its formation slot beside the anchor. 0 when within the slack, else 1.
int ChrKeepFormation(const CChr& anchor, CChr& unit, int cellX, int cellY, int slack);
// A random step or turn. 1 when the area was decided meanwhile.
int ChrWander(CChr& unit);
// One decision for every deployed unit. 1 when the area was decided during the step.
int StepBattleUnits();
