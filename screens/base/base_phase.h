// The base phase, scene 1 of the turn cycle: the turn's entry work (unit cap, resets, volunteers,
// duplicate unique items), the command loop with its keys and buttons, the end-of-turn checks,
// the automatic save, the scene entry shared with the area map, the list tab of the menu, and
// the drawing of the scene with its bracket cursors.
#pragma once
#include <cstdint>

#include "army/game_state.h"
#include "engine/render/surface.h"
#include "engine/render/surface_view.h"

struct ButtonEntry;

// The whole scene: 0 when the turn's base phase ends or the scene must be left, -1 when the
// window is closing. resume: the game loop comes back into a saved base phase (the volunteers
// are left as they are).
int RunBasePhase(int resume);
// The entry show of the base phase (scene 1) or the area map (scene 2). 0 / -1.
int EnterMapScene(int scene);
// Menu tab 2 of the base phase and of the battle field: the open panel tab's sort keys and
// actions. 0 / -1.
int RunBaseListTab();

// The turn's entry work that changes the army, apart from the scene: item slot 0 cleared, the
// unit cap, every player unit reset for battle, the player squads' orders cleared and the heroes
// out of their nodes, the volunteers refreshed (unless resume), the ranking rebuilt.
void PrepareBaseTurn(int resume);
// Of each unique item kind, only the best item (grade and experience; the later one on a tie)
// keeps its kind; the others go back to their basic kind. Whether anything was turned back.
bool RevertDuplicateUniqueItems();
// Missions done on a game whose achievements were never stored on this machine (a save brought
// over from elsewhere: nothing marked as sent) are passed to Steam again, lowest mission first,
// each over a fresh picture of the scene. 0, or -1 when the window is closing.
int ResendDoneMissions();
// The end-of-turn checks, in order: too many items, no list screen opened since turn 1, no squad
// formed while volunteers wait, then the confirmation. 0 the turn ends, 1 it goes on, -1 the
// window is closing.
int RunEndOfTurnChecks();
// The automatic save of the base phase: when the unsaved-changes bit is set and no failed save
// is waiting for the next action, saves to the current slot. The bit stays set when the save
// fails. 0 nothing to do or saved, 1 the save failed.
int AutoSaveBasePhase();
// Lets a failed automatic save be tried again (a new action, a scene entry).
void AllowAutoSaveRetry();
// The command of the keys this frame: Tab 0 (settings), Esc 1 (help), D 3 (records), Z 2 while
// its button is enabled, the right button 4 (soldiers) while the cursor is on the end-turn
// button; -1 none.
int BaseKeyCommand();
// The left column's keyboard cursor moved by Up or Down: from none to the records (Up) or the
// soldiers tab (Down), else one step, wrapping between 3 and 9 and passing disabled buttons; both
// or neither leave it where it is.
int StepPanelCursor(int tab, bool up, bool down);
// The game-state flags the checks read.
constexpr uint32_t kGameFlagListScreenSeen = 0x2000;
constexpr uint32_t kGameFlagWeaponsHint = 0x400000;
// More weapons and magic weapons than this and the turn may not end.
constexpr int kItemLimit = 500;

// Drawing of scene 1.
void DrawBasePhase(const SurfaceView& target, int copyHud, int noList, int withCursor);
void RefreshBasePhaseHud(CSurface& surface, int animate);
void DrawHudHeroNames(const SurfaceView& view);
void DrawSealMarks(const SurfaceView& view);
void DrawSquadCard(const SurfaceView& view, int x, int y, int squad);
void DrawBackButton(const SurfaceView& view);
// Tab 4..7's back icon; returns the tab's anchor (tab 4's for any other tab, drawing nothing).
void DrawTabBackIcon(const SurfaceView& view, int tab, int* anchorX, int* anchorY);
void DrawBasePhaseCursors(const SurfaceView& view, int hovered);
// The open panel's list rows (nothing while no panel tab is open).
void DrawBasePanelList(const SurfaceView& target);
// The panel tabs' screen anchors (tab 4..7).
void PanelTabAnchor(int tab, int* x, int* y);

// The bracket cursors (also used by the hub, the area map, the field HUD and the status page).
void DrawCursorLarge(const SurfaceView& view, int animate);
void DrawCursorSmall(const SurfaceView& view, const ButtonEntry& entry);
void DrawButtonCursor(const SurfaceView& view, const ButtonEntry& entry);
void DrawCursorWide(const SurfaceView& view, int x, int y, int w, int h);
void DrawCursorCorners(const SurfaceView& view, int x0, int y0, int x1, int y1, int biasRedGreen,
                       int biasBlue);
// Frame A counts up each call and wraps to 0 after maxA; frame B counts up on odd frames and
// wraps to 0 after maxB, and on even frames only wraps when above maxB.
void StepCursorAnimation(int maxA, int maxB);

// What the scene redraw reads of the army screens' record.
struct BaseMenuInputs;
BaseMenuInputs CurrentBaseMenuInputs();
