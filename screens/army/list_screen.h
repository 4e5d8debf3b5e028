// The army list screens of the base phase (sub-view 2): full-screen lists of volunteers, reserve
// soldiers, soldiers able to carry an item, or items to equip or to feed to another item, with
// the row action of each kind. Their modal loop also drives the squad editor.
#pragma once
#include <cstdint>

#include "army/game_state.h"
#include "engine/render/surface.h"
#include "engine/render/surface_view.h"

class CScreenJob;

// List kinds of ArmyScreenState::listKind.
enum : uint8_t {
    kListVolunteers = 1,  // hire a volunteer
    kListReserve = 2,     // put a soldier in no squad into editSquad
    kListItemHolders = 3, // give the item in focus to a soldier
    kListWeapons = 4,     // equip an item of one weapon class, or enhance with it
    kListMagic = 5,       // the same for magic weapons
};

// A row callback of ListScreenLoop: gets the row and the screen job; 0 stays in the loop, 1 leaves
// it, -1 the window is closing.
using ListRowCallback = int (*)(int row, CScreenJob& job);

// Runs a list screen of kind 1..5 to its end: 0, or -1 when the window is closing.
int OpenListScreen(int kind);
// The modal loop of the list screens and the squad editor (callback may be null): 0 or -1.
int ListScreenLoop(ListRowCallback callback, CScreenJob& job);
// The row action of OpenListScreen, by the open list kind.
int ListScreenRowAction(int row, CScreenJob& job);
// Restores the view the list screen was opened from (kSubView*); 0 / -1.
int CloseListScreen(int previousSubView);
// The empty-list notice over the job's page until a click; 0 / -1.
int ShowEmptyListNotice(CScreenJob& job);
// Fills armyList for a kind and lays out listView.
void FillArmyListByKind(int kind);
// The list screen's fixed picture into a 960 x 540 surface (nothing without pixels).
void DrawListScreenBackground(CSurface& surface);
// restore copies workSurface into the view; then the rows and, withCursors, the HUD cursors.
void RedrawListScreen(const SurfaceView& view, bool restore, bool withCursors);
// The open list kind is one of the item lists (4 or 5).
bool IsItemListKind();
// A 34 x 34 check box at (x, y), ticked or not.
void DrawCheckBox(const SurfaceView& view, const SurfaceView& clip, int x, int y, bool ticked);
// Exchanges the units of two rows of armyList (and their places in their squads).
void SwapListedUnits(int rowA, int rowB);
// Rows of the list view: armyList's entries, or up to the squad editor's empty row, which has
// no entry of its own.
int ListScreenRowCount();
// The unit of an armyList row; null past the entries or for a free slot.
CChr* ListedUnit(int row);
// The list row the left button went down on (-1 none), for the squad editor's drag and drop.
extern int32_t listPressedRow;
// The voice of a unit with a special appearance 1..4; nothing for null or any other unit.
void PlaySpecialVoice(const CChr* unit);
