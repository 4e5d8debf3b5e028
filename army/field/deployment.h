// Putting squads onto the battle field and taking them off, the formation of a squad, the order
// in which the deployed units act, and the squad-wide heal and reset of the area end.
#pragma once
#include <cstdint>

#include "army/game_state.h"
#include "engine/data/sort_list.h"

// Formation facing octant of a squad (bits 7-9 of CPlaNode::order).
int SquadFacing(const CPlaNode& squad);

// Puts the squad's living members onto the field around cell (x, y), players facing `angle`.
// 0, or -1 for no squad.
int DeploySquad(int squad, int x, int y, float angle);
// Takes the living members off the field; the number taken.
int WithdrawSquad(int squad);
// The first of the cell and its 8 neighbours that is no wall and unoccupied: 1 with the cell
// written back, else 0.
int FindFreeCellNear(const CChr& unit, int* x, int* y);
// Formation offsets of the members for a squad facing `octant`.
void LayOutFormation(int squad, int octant);
// Turns the offsets of a soldier squad to the quarter of `octant`.
void TurnFormation(int squad, int octant);
// The deployed units in a new random order (battleObject.battleOrder, owner[1] the count).
void BuildBattleOrder();
// Entries 0 .. count - 1 by descending key: a stable sort by key, then reversed, so entries with
// equal keys come out in the reverse of their order before.
void SortBattleOrder(CSortList& order, int count);
// Heals the living deployed members by amount plus a draw of 0..2 (never past the maximum); with
// rest above 0 they also stop and wait at least that many ticks. How many there are.
int HealSquad(int squad, int amount, int rest);
// Ends every member's status and clears its fight state. How many had a status.
int ResetSquadBattleState(int squad);
// The warp effect at the unit's feet.
void ChrSpawnWarpEffect(const CChr& unit);
