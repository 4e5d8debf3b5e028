// The program entry: the game keeps no command-line options.
#include "army/army_setup.h"
#include "engine/app/startup.h"
#include "engine/app/system_data.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/scene_behind.h"
#include "screens/scene_redraw.h"

int main() {
    InstallSystemData();
    InstallArmyHooks();
    // UI toolkit: the battle log's buffers (a start-up step) and its EndFrame hooks.
    InstallBattleLog();
    // The engine's popups (list menu, name dialog) draw over the current scene.
    drawSceneBehindHook = DrawSceneBackground;
    if (WinMain("") == 0) return 0;
    // The game's own -1 (its start-up failed) leaves the process with status 255; a platform
    // that could not start at all (no window, an unreadable input script) with status 1.
    return StartUpReached() ? 255 : 1;
}
