// The enemies of an area: a boss squad at the goal point and ordinary squads at the start of the
// enemy's side, made from the area's five enemy records.
//
// Records of stageEnemyList: 0 the boss squad's leader; 1 the boss squad's member type (count:
// its members); 2 the ordinary squads' leader (count: how many squads); 3 the first member type
// (count: members per squad); 4 the second member type.
#pragma once

#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/terrain/terrain.h"

constexpr int kEnemySquadMembers = 11;

// Makes every squad of the area from stageEnemyList and recounts the army. 0.
int SpawnStageEnemies();
// Fills a squad node: the enemy side's bit, the leader, and up to 11 members drawn between types
// A and B.
void SpawnSquadUnits(const EnemyEntry& leader, const EnemyEntry& a, const EnemyEntry& b, int squad,
                     bool isBoss);
// Makes squad i (the boss squad when isBoss) and gives the field cell it is deployed at. The
// squad node, or 0 when there is none (an index past the eleventh ordinary squad).
int SpawnEnemySquad(const EnemyEntry& leader, const EnemyEntry& a, const EnemyEntry& b, bool isBoss, int i,
                    int* cellX, int* cellY);
// The field cell of the boss squad (point 2) or of ordinary squad i: point 3, point 1, then a
// random spawn cell (near point 3 when none is free). Draws from randState2 for i >= 2.
void EnemySquadCell(bool isBoss, int i, int* x, int* y);
// The first enemy squad with room, and its first empty member slot. 1 when both exist, else 0.
int FindFreeEnemySquad(int* squad, int* slot);

// The weapon ability of demon types 17, 32 and 33 for this area, from one draw.
void SetDemonAbilities(uint32_t draw);
