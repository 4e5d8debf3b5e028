// The hub, scene 4: the pause between two areas of a stage. The player picks the squads the
// heroes lead, looks at a squad's members, rotates the leading squads, opens the menu tabs, and
// goes on or leaves the stage. Also the platoon list the area map shares, the hub's pause and
// help menus, the list tab of both map scenes and the framed scene buttons.
#pragma once
#include <cstdint>

#include "engine/render/surface_view.h"
#include "engine/ui/buttons.h"

struct HubState {
    uint8_t listShown = 0; // 1 once the platoon list is up
    uint8_t listFocus = 0; // 1 while the keyboard works in the list
    int8_t keyButton = 0;  // the left column's entry under the keyboard cursor, 3 or 5; 0 none
                           // until the first key of the hub's keyboard play
};
extern HubState hubState;

constexpr int kHubButtonCount = 6;
extern ButtonEntry hubButtons[kHubButtonCount + 1];
// The hub's set, published for its drawing.
extern CButtonSet* hubButtonSet;

// The scene: 0 go on with the next area (sceneMode back to 3), 1 leave the stage (fieldState
// flag 0x100), -1 window closing.
int RunHub();
void InitHubMenu(CButtonSet& set);
// The platoon list: the four squads of the field platoon in armyList, sorted by the squad tab's
// setting, and the list view over them (in the hub the menu states again).
void FillHubPlatoonList(CButtonSet& set);
// List view scroll 0, its pointer states reset, no rows.
void ResetButtonSetList(CButtonSet& set);
// A row of the platoon list was chosen (hub and area map). 0 / -1.
int PickHubPlatoon(CButtonSet& set, int row);
// From turn 30, with at least four squads of the field platoon holding units.
bool CanChangePlatoons();
// CHANGE: the leading squads move to the platoon's squads that were not leading.
void RotateHeroSquads();
// Hero h (0 or 1) takes the squad; when it was the other hero's, the two swap.
void AssignHeroSquad(int hero, uint16_t squad);

// 0 stay, 1 go on, 2 leave, -1.
int RunHubPauseMenu();
// 0 stay, 1 leave, -1.
int RunHubHelpMenu();
// Menu tab 2 of the area map and the hub: the squad sort keys. 0 / -1.
int ChooseListSortOrder();

void RefreshHubHud();
// In sceneMode 2 the area map instead.
void DrawHub(const SurfaceView& target);
void UpdateHubEffects();
void DrawButtonPanel(const SurfaceView& view, const SurfaceView& clip, int x, int y, int w, int h,
                     const char* caption);
int DrawHubPlatoonIcon(const SurfaceView& view, int entry, int x, int y);
int DrawHubMenuIcon(const SurfaceView& view, int entry, int x, int y);
