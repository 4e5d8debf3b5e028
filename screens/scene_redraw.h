// The redraw of the current scene behind every popup, the rebuild of a scene's static HUD, the
// four menu tabs every map scene offers, and the enabling rules of the base phase's command
// buttons.
//
// The scenes themselves (base phase, area map, battle field, hub) and the screens the tabs open
// are reached through hooks that the program entry points at them, so this file builds and
// tests before they exist.
#pragma once
#include <cstdint>

#include "engine/render/surface.h"
#include "engine/render/surface_view.h"
#include "engine/ui/buttons.h"

// What SetBaseMenuStates reads of the army screens' shared record.
struct BaseMenuInputs {
    int subView = 0;    // 0 base map, 1 plain HUD copy, 2 list screen, 3 status page, 4 squad editor
    int panelTab = -1;  // -1 none, 3 records, 4..7 panel tabs, 8 close, 9 end turn
    int listKind = 0;   // 0..5 of the list screen
    uint32_t flags = 0; // bit 3: item compare
};
constexpr uint32_t kArmyFlagItemCompare = 1u << 3;

struct SceneRedrawHooks {
    // Scene drawing into a target and HUD rebuilds.
    void (*drawBasePhase)(const SurfaceView& target, int copyHud, int noList, int withCursor) = nullptr;
    void (*drawAreaMap)(const SurfaceView& target, int withButtons) = nullptr;
    void (*drawFieldScreen)(const SurfaceView& target, int withHud) = nullptr;
    void (*drawHub)(const SurfaceView& target) = nullptr;
    void (*refreshBasePhaseHud)(CSurface& surface, int animate) = nullptr;
    void (*refreshAreaMapHud)() = nullptr;
    void (*buildFieldHud)() = nullptr;
    void (*refreshHubHud)() = nullptr;
    // The screens of the menu tabs; each returns -1 when the window is closing.
    int (*runSettings)(int fromTitle) = nullptr;
    int (*runFieldPauseMenu)() = nullptr; // 1 leave the field, 0 go on
    int (*runHubHelpMenu)() = nullptr;
    int (*runHelpMenu)() = nullptr; // 1: the system menu left the scene
    int (*chooseListSortOrder)() = nullptr;
    int (*runBaseListTab)() = nullptr;
    int (*runMonsterInfoMenu)() = nullptr;
    int (*runRecordsScreen)() = nullptr;
    // HP of the hero the player controls on the battle field.
    int (*controlledHeroHp)() = nullptr;
    // The base phase's sub-view, panel tab, list kind and flags.
    BaseMenuInputs (*baseMenuInputs)() = nullptr;
};
extern SceneRedrawHooks sceneRedrawHooks;
// The names of the hooks above that are not set (the game checks them at start).
const char* const* MissingSceneRedrawHooks(int* count);

// The picture a popup is drawn over while no scene runs (sceneMode 0); null pixels: none.
extern SurfaceView backdropView;

constexpr int kBaseButtonCount = 12;
// The base phase's twelve command buttons and the end entry.
extern ButtonEntry baseButtons[kBaseButtonCount + 1];

// Paints the current scene into the target; refreshHud rebuilds its static HUD first.
void DrawSceneBackground(const SurfaceView& target, int refreshHud);
// The backdrop of a menu or a question: the scene redrawn into the screen (refreshHud as above),
// blurred twice and darkened through shade table `shade`, the darkening first with darkenFirst.
void DimScene(int shade, bool darkenFirst = false, int refreshHud = 0);
void RefreshSceneHud();
// Menu tab 0 settings, 1 help (the pause menu on the battle field), 2 list, 3 records (monster
// info on the battle field). 0 stay, 1 or 2 the caller leaves its scene, -1 window closing.
int RunMenuTab(int tab);
// The states of the twelve entries for the base phase's current view; baseButtons becomes the
// active set with nothing hovered or chosen.
void SetBaseMenuStates();
void SetBaseMenuStates(const BaseMenuInputs& in);
// Turn 20 or later, or a seal placed.
bool IsLateGame();
// "a/b" of the soldier status page around x.
void DrawValuePair(const SurfaceView& view, int x, int a, int b);
