// The army panel of the base phase: the shared record of the army screens, the turn's unit
// cap, and the list of the open panel tab (soldiers, squads, weapons, magic weapons) kept in
// battleObject.armyList and shown through listView. The hub, the area map and the army screens
// reuse the same list and view.
#pragma once
#include <cstdint>

#include "screens/army/army_screen_state.h"

struct CButtonSet;

constexpr int kPanelTabSoldiers = 4;
constexpr int kPanelTabSquads = 5;
constexpr int kPanelTabWeapons = 6;
constexpr int kPanelTabMagic = 7;

// Soldiers allowed this turn (heroes not counted, 45..100), armySizeLimit = unitCap + 2, and the
// volunteers waiting among units 3..109; set each turn by the base phase.
extern int32_t unitCap;
extern int32_t armySizeLimit;
extern int32_t volunteerCount;
// 45 + 5 per seal (low nibble), +5 with a high score, +5 more once the score-attack world's
// stage has bit 1; raised to the current soldier count and held to 100.
int ComputeUnitCap();

// The list rectangle and row heights.
constexpr int kArmyListX = 266;
constexpr int kArmyListY = 103;
constexpr int kArmyListWidth = 612;
constexpr int kArmyListHeight = 398;
constexpr int kArmyRowHeight = 74;
constexpr int kArmyItemRowHeight = 88;
// Item slots taken into the item lists.
constexpr int kArmyListLastItem = 700;

// The rows of the open panel tab rebuilt, sorted by the tab's stored key and laid out.
void FillArmyList();
// Stores key k as the tab's setting, computes every row's key and sort order, sorts and puts the
// list view back at the top.
void SortArmyList(int tab, int key);
// Scroll 0, click and drag states reset, no rows, the empty, reserve and hovered rows -1.
void ClearArmyList();
// listView set up for n rows from the given scroll offset.
void LayoutArmyList(int scroll, int rows);
// The number of rows (last index + 1).
int ArmyListRows();
// Opens another panel tab (0 / -1).
int SwitchArmyTab(int tab, int keepScroll);
// Acts on a row (0 / -1).
int ClickArmyList(int row);
// The row clicked this frame, or -1 (the hover sound when the hovered row changes).
int HitTestArmyList(CButtonSet& set);
// Ranks the player's soldiers by force: each one's 1-based rank byte.
void BuildSoldierRanking();
// grade * 10000 + experience of an item; 0 for none.
int64_t GetItemSortValue(int item);
// 1 + first byte + the sum of all bytes (signed) of the kind's name; 1 outside 1..187.
int32_t GetItemNameSortKey(int kind);
bool HasPendingArmySelection();
void CancelArmySelection(int refill);
