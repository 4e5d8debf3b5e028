// The player's commands on the battle field: the HUD's button set with its key bindings, the
// choice of a command from the keys, its execution inside the field tick, and the field's pause
// menu.
#pragma once
#include <cstdint>

#include "engine/app/input.h"
#include "engine/render/surface_view.h"
#include "engine/ui/buttons.h"

// Commands, by their HUD entry.
enum FieldCommand : int {
    kCommandSettings = 0,
    kCommandPauseMenu = 1,
    kCommandListTab = 2,
    kCommandMonsterInfo = 3,
    kCommandCompareSquads = 4,
    kCommandAutoControl = 5,
    kCommandSwitchHero = 6,
    kCommandHero1Order = 7,
    kCommandHero2Order = 8,
    kCommandGoOn = 19,
    kCommandUnused = 20,
};
constexpr int kFieldHudButtonCount = 21;
// The 21 entries and the end entry.
extern ButtonEntry fieldHudButtons[kFieldHudButtonCount + 1];

// Screens above the battle field that its commands open; the program entry points them at the
// scenes' own functions.
struct FieldCommandHooks {
    // The scenes' menu tabs: 0 stay, 1 or 2 leave the scene, -1 window closing.
    int (*runMenuTab)(int tab) = nullptr;
    // The line-up comparison of the two squads: 0, or -1.
    int (*showSquadComparison)() = nullptr;
};
extern FieldCommandHooks fieldCommandHooks;
// Names of the hooks above not set (the game checks them when the field scene is wired).
int MissingFieldCommandHooks(const char** names, int cap);

// The HUD set made the active one with nothing hovered and no command chosen.
void SetupFieldHudButtons();
// The command the newly pressed keys give, by priority, or -1.
int FieldCommandFromKeys(const InputState& in);
// Runs a command inside the field tick: -1 quit, 0 go on, 1 leave the field, 2 end this frame's
// ticks (the screen changed).
int RunFieldCommand(int command);

// The field's pause menu (its menu tab 1): 1 leave the field, 0 go on, -1 quit.
int RunFieldPauseMenu();
// Icons of the pause menu's two entries; returns the extra row height.
int DrawPauseMenuIcon(const SurfaceView& view, int entry, int x, int y);
