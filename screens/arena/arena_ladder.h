// The arena's two ladders of 20 places: the player holds one place in each, the built-in arena
// platoons of the data set the other 19. The rank menu picks a page of a ladder, the ladder page
// an opponent; the opponent's platoon then becomes the enemy side's squads.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/ui/menu_list.h"

constexpr int kLadderPlatoons = 19;
extern const char* const arenaPlatoonNames[2][kLadderPlatoons + 1];
extern const char* const arenaUnitPrefixes[2][kLadderPlatoons + 1];
extern const char* const arenaRankLabels[3];
// Per ladder the first place that can be challenged; a place above it is not open yet.
extern const uint8_t ladderFirstOpenRow[2];

// The built-in platoon shown at `place` with the player at `playerPlace` (the player is inserted
// at his place): place below the player's -> place, above -> place - 1; 0 on the player's own.
int LadderPlatoonAt(int place, int playerPlace);
// The name shown at a place of a ladder (2 or more counts as ladder 1): the first hero's name on
// the player's own place, else the built-in platoon's.
const char* GetArenaPlatoonName(int ladder, int place);
// The place label: "$01st$-", "$02nd$-", "$03rd$-", else "<place>th".
void FormatLadderPlace(char* out, size_t size, int place);
// The data-set entry of built-in platoon n of a ladder: "DATA\arena%02d.pla%d".
void FormatArenaPlatoonEntry(char* out, size_t size, int n, int ladder);

// Rows of the rank menu that are disabled: row 0 while the player is at place 12 or below in
// ladder 0, row 2 likewise in ladder 1.
uint32_t RankMenuDisabledRows();
// Rows of a ladder page (rank-menu row 0..3) that are disabled: the places more than one above
// the player's.
uint32_t LadderPageDisabledRows(int rankRow);

// Loads the built-in platoon at `place` of ladder (perSide - 1) into the enemy side: its squads
// go into the selections perSide.., the members are renamed "<prefix> <nn>", marked and their
// items renamed. 0, or -1 when the entry cannot be read or imported (nothing is left made).
int LoadArenaPlatoonList(int perSide, int place);

// The rank menu: pages of the two ladders and BACK.
class CMenuRank : public CMenuList {
  public:
    int OnDecide(const SurfaceView& view, int row) override;
    void DrawItem(const SurfaceView& view, int x, int y, int row) override;
    void Draw(const SurfaceView& view) override;
    void Redraw(const SurfaceView& view, int animate) override;
};
extern CMenuRank menuRank;

// One page of a ladder: ten places and BACK.
class CMenuTekiPla : public CMenuList {
  public:
    int OnDecide(const SurfaceView& view, int row) override;
    void DrawItem(const SurfaceView& view, int x, int y, int row) override;
    void Redraw(const SurfaceView& view, int animate) override;

    uint8_t ladder = 0;
    int16_t firstPlace = 1;
};

// Sets up menuRank for the arena menu (rows, rectangle, disabled rows).
void SetUpRankMenu();
// The page of rank-menu row 0..3: 0 decided (the opponent is loaded and the squads picked),
// 1 back, -1 window closing.
int RunTekiPlaMenu(int rankRow);
