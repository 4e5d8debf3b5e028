// The area map, scene 2 of the turn cycle: the player picks the next stage on the stage grid,
// chooses the squads the heroes lead, opens the arena, or goes back to the base. Also the modal
// squad pick the arena runs on this screen, the scene's HUD and drawing, and the drifting motes
// and smoke of the map picture.
#pragma once
#include <cstdint>

#include "engine/render/surface.h"
#include "engine/render/surface_view.h"
#include "engine/ui/buttons.h"

// The map's right-hand panel.
enum AreaMapMode : uint8_t {
    kAreaMapNone = 0,      // before set-up, and after a cancelled return to the base
    kAreaMapStages = 1,    // the stage grid
    kAreaMapPlatoons = 2,  // the leading-platoon list
    kAreaMapNotice = 3,    // the arena notice
    kAreaMapSquadPick = 4, // PickSquads
};

struct AreaMapState {
    uint8_t mode = kAreaMapNone;
    uint8_t listFocus = 0;    // 1 while the keyboard works in the right panel
    int8_t keyButton = -1;    // the left-column entry under the keyboard cursor
    uint8_t cursorColumn = 0; // the stage grid's cell cursor
    uint8_t cursorRow = 0;
    int32_t savedScroll = 0; // the grid's scroll, kept while the platoon list is shown
    uint16_t chosenStage = 0;
};
extern AreaMapState areaMapState;

// An entry of a map scene's buttons, normal, with its neighbours for Up and Down.
ButtonEntry MapButton(int x, int y, int w, int h, uint8_t up = kNoNeighbour, uint8_t down = kNoNeighbour);

// The nine entries and the end entry, and the set that drives them.
constexpr int kAreaMapButtonCount = 9;
extern ButtonEntry areaMapButtons[kAreaMapButtonCount + 1];
extern CButtonSet areaMapButtonSet;

// The arena of the area map (the arena screens set it); 0, 1 back to the base, -1 window
// closing. While it is unset the arena button stays disabled from turn 6; the game's start-up
// names it when it is unset.
extern int (*areaMapArenaHook)();
// The names of the area map's hooks that are not set (the game checks them at start).
const char* const* MissingAreaMapHooks(int* count);

// The scene: 0 with areaMapResult set (1 a stage was chosen, 6 back to the base; 0 a menu tab
// left the scene), -1 when the window is closing or the map picture cannot be loaded.
int RunAreaMap();
// The modal pick of `count` distinct squads under a prompt (the arena's platoon building): out
// gets the picks in order, zeros where nothing was picked. 0, or -1 when the window is closing.
int PickSquads(uint16_t* out, int count, const char* prompt);
// While PickSquads runs: the squads picked so far (its out array, zeros after the last pick) and
// the array's room, so the squad rows can show the pick order; null and 0 otherwise.
extern const uint16_t* pickedSquads;
extern int pickedSquadRoom;
// A squad's place (0 first) among the picks of the running PickSquads; -1 when not picked.
int PickedSquadPlace(int squad);
// Adds or takes out one squad of the picks (taken out when already picked; the others keep their
// order). Returns 1 added, 0 taken out, -1 no room.
int TogglePickedSquad(uint16_t* picks, int count, uint16_t squad);

// Up and Down over the left column (a wheel step left of the list counts as one): the keyboard
// button reached, which the caller runs at once; -1 when it did not move.
int StepAreaMapColumn();

void InitAreaMapMenu();
void SetAreaMapMode(int mode);
void RefreshAreaMapHud();
void DrawAreaMap(const SurfaceView& target, int withButtons);
void DrawAreaMapTabCursor(const SurfaceView& view, const ButtonEntry& entry, bool hovered);

// The bracket cursors of the map scenes' buttons, by the look each entry takes.
enum MapCursorKind : uint8_t { kCursorSmall, kCursorWide, kCursorLarge, kCursorGlow, kCursorButton };
void DrawMapSceneCursor(const SurfaceView& view, const ButtonEntry& entry, MapCursorKind kind, bool animate);
// The scene's picture copied into the target (their overlap).
void CopyScenePicture(const SurfaceView& target, const CSurface& source);

// The motes and smoke of the map picture, once a frame.
void UpdateAreaMapEffects();
// The frame callback of the scene's entry show: in scene 2 the effects, and the layer drawn on
// the screen. Always 0.
int AreaMapFrameCallback(int frame);
// One burst of motes (drawn from randState): in 90 of 100 a small patch, else a wide sheet; the
// hub's patches range over its wider picture and its sheets hold twice the motes.
void SpawnMapMotes(bool hub);
// The end of a frame's effects: the stir under the pointer, the motes moved, the light faded and
// gathered.
void SettleMapEffects();
// Wind stamps into the ambient layer's grid (layer coordinates).
void StirWindAt(int x, int y, int strength);
void RaiseSmokePlume(int x, int y);

// The confirmation of a chosen stage: areaMapResult 1 and the area seed (the stage's fixed seed
// while it was never cleared, else a fresh draw). Always 0.
int ConfirmChosenStage(int stage);
