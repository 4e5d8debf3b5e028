// How a squad is shown: its display name, the squad list panel of the map scenes with its
// squad rows and the reserve row, the stats panel of a row, one member standing in a row, and
// the read-only window of a squad's members.
#pragma once
#include <cstddef>

#include "army/game_state.h"
#include "engine/render/surface_view.h"

// Squad rows in the list rectangle; member figures stand in 70-pixel columns from x 522.
constexpr int kSquadRowHeight = 74;

// The labels of the reserve row's three job groups.
extern const char* const messageTitles[3];

// The squad's display name into out (cap bytes, always terminated): the reserve's name for no
// squad or node 0, "Monster" for an enemy node, else the name of its slot in the parent.
void FormatSquadName(char* out, size_t cap, const CPlaNode* squad);
template <size_t N> void FormatSquadName(char (&out)[N], const CPlaNode* squad) {
    FormatSquadName(out, N, squad);
}

// The squads panel: the rows of armyList (squad node indices, plus the reserve row when
// showHeroSquads is 0), their cursors and the scroll bar. showHeroSquads 1 or 2 marks the
// heroes' squads (the area map and the hub).
void DrawSquadListPanel(const SurfaceView& view, int showHeroSquads);
// One squad row at (x, y): badge, five member places and the stats panel. heroSquad 0, 1 or 2.
void DrawSquadRow(const SurfaceView& view, int x, int y, const CPlaNode& squad, bool highlighted,
                  int heroSquad);
// The row of the soldiers in no squad, from the army summary of the last RecountArmy.
void DrawReserveRow(const SurfaceView& view, int x, int y);
// The title, the count (force) and two values with their gauges of a row, clipped to the list.
void DrawSquadStatsPanel(const SurfaceView& view, int x, int y, const char* title, int count, int value,
                         int max, int value2, int max2);
// One member standing on its pedestal with its mark and gauges; a fallen one shows only the
// empty place.
void DrawMemberFigure(const SurfaceView& view, const SurfaceView& clip, int x, int y, CChr& unit,
                      bool animate);
// The read-only window with a squad's members over the current screen, until a click. dim
// darkens and blurs what lies behind. 0, or -1 when the window is closing.
int ShowSquadMembers(const CPlaNode& squad, bool dim, int xOffset, int icon);
