// The army organisation tree: side roots, a chain of inner nodes and the squads whose children are
// units. Nodes live in plaNodeTable and refer to each other and to units by index only.
#pragma once

#include <cstdint>

#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "engine/app/random.h"

// Recounting the army after the tree changes is army_totals.h's; callers of the tree find it here.
#include "army/army_totals.h"

constexpr int kSquadLevel = 6;
// A player squad stops at six members wherever units join it: its formation rows have six places
// (the leader's and five), so a seventh member would have no place of its own and would stand on its
// leader. Enemy squads take the tree's full twelve.
constexpr int kPlayerSquadLimit = 6;
constexpr int kEnemySquadLimit = 12;

// Squad deployed on the battle field (lineFlags).
constexpr uint32_t kNodeDeployed = 0x800;

// The node of each side's root (0 player, 1 enemy), part of the session records.
extern uint16_t sideRoots[2];

// The node at an index of 1..43, or nullptr.
CPlaNode* NodeAt(int index);
// The node at an index of 1..43 when it is in use, or nullptr.
CPlaNode* LiveNodeAt(int index);
int NodeFirstLine(const CPlaNode& n);
// Members a squad may hold: six on the player side, twelve on the enemy side.
int SquadMemberLimit(const CPlaNode& squad);

// The cell offset of place `index` of formation table `table` (0..2); false, with (0, 0), past the
// table's six places, so a squad larger than a formation row never reads beyond it.
bool FormationSlotOffset(int table, int index, int* x, int* y);

int AllocNode(int parent, int index, int level);
int BuildNodeTree(int parent, int level);
int ResetFormation();
int FindChildWithRoom(int node, int maximum);
int FindSquadParent(int node);
// The level-5 node that holds the squads of the player side or of the enemy side: four
// first-child steps down from the side's root. 0 when the tree does not reach that far.
int GetPlayerSquadParent();
int GetEnemySquadParent();
int GetFirstMember(int node);
int AttachUnitToNode(int node, CChr* unit);
int InsertUnitFirst(int squad, CChr* unit);
int ChrLeaveNode(CChr& unit);
void MoveUnitToNode(int node, CChr* unit);
void SwapUnitSlots(CChr* a, CChr* b);
int ChrJoinFreeSquad(CChr& unit);
void DetachAllUnits(int node);
void SetNodeSide(int side, int node);
int CountUnitsInNode(int node);
int CountLivingUnitsInNode(int node);
int SumSquadForce(int squad);
int SumArmyForce();
void SumSquadHpSp(int squad, int* hp, int* sp);
// The level-5 node under a side root, down through first children (0 none).
int SquadParentOfSide(int root);
