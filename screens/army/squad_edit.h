// The squad editor (sub-view 4 of the base phase): the members of one player squad, or the
// soldiers in no squad, on the list-screen loop, where soldiers are moved between squads,
// reordered, taken in from the volunteers or the reserve, and given their commands; and the
// squads panel's click handler that leads there.
#pragma once
#include <cstdint>

#include "army/game_state.h"
#include "engine/render/surface_view.h"

class CScreenJob;

// The squad open in the squad editor; null for the soldiers in no squad.
extern CPlaNode* editSquad;
// The empty row's last keyboard choice: 0 volunteers, 1 reserve soldiers.
extern uint8_t emptyRowChoice;
// Members a player squad may hold.
constexpr int kPlayerSquadSize = 5;
// The squad rows' member columns: from x 522, 70 pixels wide.
constexpr int kMemberColumnX = 522;
constexpr int kMemberColumnWidth = 70;

// The squads panel's click handler for a row; 0 / -1.
int SquadMemberMenu(int row);
// The member standing in the 70-pixel column under pointer x (columns from x 522), or null.
CChr* SquadMemberAt(const CPlaNode* squad, int pointerX);
// armyList := the squad's members in slot order (null: the reserve), and the empty row when
// withEmptyRow and there is room; listView laid out from scroll 0.
void FillSquadEditList(const CPlaNode* squad, bool withEmptyRow);
// armyList := the soldiers in no squad (units 3..109), strongest first; returns how many.
int CollectReserveUnits();
// Switches the base phase to the squad editor for that squad; 0 / -1.
int OpenSquadEdit(CPlaNode* squad, bool noIntro);
// The editor's modal run; 0 / -1.
int SquadEditScreen(CPlaNode* squad);
// The editor's row callback (0 stays, -1 the window is closing).
int SquadEditRowAction(int row, CScreenJob& job);
// Moves a unit into a squad (null: the reserve), with its log line and voice.
void AssignUnitToSquad(CChr& unit, CPlaNode* squad);
// A soldier's command menu on the squads screens: 1 when the list must change, 0, -1.
int ShowSoldierActionMenu(CChr& unit, int row, bool quiet);
// The editor's picture: workSurface (restore), the rows, and withCursors the cursors, the
// reorder arrows and the drag marks.
void DrawSquadEditScreen(const SurfaceView& view, bool restore, bool withCursors);
