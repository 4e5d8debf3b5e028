// The program entry: the game keeps no command-line options.
#include <cstdio>
#include <string>

#include "army/army_setup.h"
#include "army/field/field_commands.h"
#include "army/field/field_scene_hooks.h"
#include "army/new_game.h"
#include "engine/app/game_loop.h"
#include "engine/app/startup.h"
#include "engine/app/system_data.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/scene_behind.h"
#include "screens/scene_redraw.h"

namespace {

// Scenes not built yet: each shows a plain screen that says so, until its own code lands and
// sets its hook instead.
void InstallPlaceholderScenes() {
    gameLoopHooks.runBasePhase = [](int) { return RunPlaceholderScene("base phase"); };
    gameLoopHooks.runAreaMap = [] { return RunPlaceholderScene("area map"); };
    gameLoopHooks.runFieldBattle = [](int) { return RunPlaceholderScene("battle field"); };
}

// The battle field's calls into the screens (the rest follow as their screens land).
void InstallFieldSceneHooks() {
    fieldSceneHooks.drawScene = DrawSceneBackground;
    fieldSceneHooks.refreshSceneHud = RefreshSceneHud;
    fieldSceneHooks.backdropView = &backdropView;
}

// Exit status of a game built with an engine hook left unset.
constexpr int kUnwiredStatus = 2;

} // namespace

int main() {
    InstallSystemData();
    InstallArmyHooks();
    // UI toolkit: the battle log's buffers (a start-up step) and its EndFrame hooks.
    InstallBattleLog();
    // The engine's popups (list menu, name dialog) draw over the current scene.
    drawSceneBehindHook = DrawSceneBackground;
    InstallPlaceholderScenes();
    // The battle field's commands reach the scenes' menu tabs; its pause menu is the field's
    // menu tab 1.
    fieldCommandHooks.runMenuTab = RunMenuTab;
    sceneRedrawHooks.runFieldPauseMenu = RunFieldPauseMenu;
    InstallFieldSceneHooks();

    // Every hook the engine calls must lead somewhere: a gap is a build fault, named here
    // before anything starts.
    auto missing = MissingEngineHooks();
    // The army's hooks that the battle field fills.
    if (!resetFieldStateHook) missing.emplace_back("resetFieldStateHook");
    for (const std::string& name : missing)
        std::fprintf(stderr, "morvelgrisk3: start-up check: %s is not set\n", name.c_str());
    if (!missing.empty()) return kUnwiredStatus;

    if (WinMain("") == 0) return 0;
    // The game's own -1 (its start-up failed) leaves the process with status 255; a platform
    // that could not start at all (no window, an unreadable input script) with status 1.
    return StartUpReached() ? 255 : 1;
}
