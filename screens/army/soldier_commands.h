// The small modal choices the status page and the squads screens open for one unit: the
// soldier's command menu, the dismissal with its confirmations, the mark picker, the formation
// picker, the spirit name, a message over the scene and the face picture picker.
#pragma once
#include "army/game_state.h"
#include "engine/render/surface_view.h"
#include "engine/ui/buttons.h"
#include "engine/ui/menu_list.h"

// The face picker's grid (faceGridCount, faceGridColumnHeight): entries 0..29 stand in columns of
// 10; entry 30 is the back button.
constexpr int kFaceEntries = 31;
constexpr int kFaceBackEntry = 30;
// Results of ChooseFacePicture besides an entry.
constexpr int kFaceCancelled = -2;

// Move, leave the squad or dismiss. 1 when the status page must close, 0, -1 window closing.
int ShowSoldierCommandMenu(CChr& unit);
// 1 dismissed, 0 refused or cancelled, -1 window closing.
int DismissSoldier(CChr& unit);
// 0 / -1.
int ChooseSoldierMark(CChr& unit);
int ChooseSoldierFormation(CChr& unit);
// The text of the unit's spirit.
const char* GetSpiritName(const CChr& unit);
// The text in a message box over the blurred, darkened scene until a click. 0 / -1.
int ShowMessageOverScene(const char* text);
// The face picture picker: the entry chosen 0..30 (0 "Default", 30 back), kFaceCancelled, or -1
// when the window is closing.
int ChooseFacePicture(int current);
// The face picker's 31 entries set up and drawn into the page (entries[31] ends the list).
void DrawFacePickerEntries(const SurfaceView& page, ButtonEntry* entries);
// The neighbours of a face entry (up, down, left, right).
void FaceEntryNeighbours(int entry, uint8_t* up, uint8_t* down, uint8_t* left, uint8_t* right);

// The mark picker: rows 0..9 (0 no mark) and the back row.
class CMenuChrMk : public CMenuList {
  public:
    void DrawItem(const SurfaceView& view, int x, int y, int row) override;
};
