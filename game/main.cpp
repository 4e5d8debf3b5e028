// The program entry: the game keeps no command-line options.
#include <cstdio>
#include <string>
#include <vector>

#include "army/army_setup.h"
#include "army/field/field_commands.h"
#include "army/field/field_scene_hooks.h"
#include "army/field/field_hud.h"
#include "army/field/field_draw.h"
#include "army/field/field_loop.h"
#include "army/field/field_tick.h"
#include "army/terrain/field_grid.h"
#include "screens/army/soldier_commands.h"
#include "screens/army/soldier_rows.h"
#include "screens/army/squad_rows.h"
#include "screens/army/status_rows.h"
#include "screens/campaign/messages.h"
#include "screens/campaign/story_events.h"
#include "army/new_game.h"
#include "engine/app/game_loop.h"
#include "engine/app/startup.h"
#include "engine/app/system_data.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/message_box.h"
#include "engine/ui/scene_behind.h"
#include "screens/base/army_panel.h"
#include "screens/base/base_phase.h"
#include "screens/campaign/records.h"
#include "screens/campaign/system_menu.h"
#include "screens/campaign/treasure_missions.h"
#include "screens/map/area_map.h"
#include "screens/map/battle_result.h"
#include "screens/map/hub.h"
#include "screens/scene_redraw.h"
#include "screens/settings.h"
// Online services.
#include "online/ranked_battle.h"
#include "online/transfer_ids.h"
#include "screens/arena/arena_menu.h"
#include "screens/online/ranked_entry.h"
#include "screens/online/score_ranking.h"
#include "screens/title.h"
#include "screens/arena/arena_run.h"
#include "screens/arena/arena_state.h"

namespace {

// The battle field: scene 3 (and 4, a game saved in the hub) runs the real field loop.
void InstallBattleScene() {
    gameLoopHooks.runFieldBattle = [](int viaHub) { return RunFieldBattle(viaHub); };
    SceneRedrawHooks& h = sceneRedrawHooks;
    h.drawFieldScreen = DrawFieldScreen;
    h.buildFieldHud = BuildFieldHud;
    h.controlledHeroHp = [] {
        const int hero = GetControlledHeroIndex();
        return hero > 0 && hero < kChrSlots ? static_cast<int>(gameState.chrTable[hero].hp) : 0;
    };
}

// Names of the scenes' and the battle field's hooks left unset, from each table's own check. The
// versus knock-out (the arena's) and the score exchange (the online services') are skipped by the
// field while unset, so their absence does not stop the game.
std::vector<std::string> MissingSceneHooks() {
    std::vector<std::string> names;
    auto add = [&](const char* const* list, int count) {
        for (int i = 0; i < count; ++i) {
            const std::string name = list[i];
            if (name != "fieldSceneHooks.knockOutSquad" && name != "areaEndHooks.sendScoreRanking")
                names.push_back(name);
        }
    };
    using Check = const char* const* (*)(int*);
    for (Check check :
         {Check{MissingSceneRedrawHooks}, Check{MissingFieldSceneHooks}, Check{MissingFieldHudHooks},
          Check{MissingAreaEndHooks}, Check{MissingAreaMapHooks}}) {
        int n = 0;
        const char* const* list = check(&n);
        add(list, n);
    }
    const char* commands[8];
    add(commands, MissingFieldCommandHooks(commands, 8));
    return names;
}

// The title, the settings and the base phase with its army list panel.
void InstallBaseScenes() {
    gameLoopHooks.runTitle = RunTitle;
    gameLoopHooks.runBasePhase = RunBasePhase;
    SceneRedrawHooks& h = sceneRedrawHooks;
    h.drawBasePhase = DrawBasePhase;
    h.refreshBasePhaseHud = RefreshBasePhaseHud;
    h.runSettings = RunSettings;
    h.runBaseListTab = RunBaseListTab;
    h.baseMenuInputs = CurrentBaseMenuInputs;
}

// The battle field's calls into the screens (the rest follow as their screens land).
void InstallFieldSceneHooks() {
    fieldSceneHooks.drawScene = DrawSceneBackground;
    fieldSceneHooks.refreshSceneHud = RefreshSceneHud;
    fieldSceneHooks.backdropView = &backdropView;
}

// The area map with its stage grid, the hub and the battle result; the field reaches the hub and
// the result through its scene hooks.
void InstallMapScenes() {
    gameLoopHooks.runAreaMap = RunAreaMap;
    SceneRedrawHooks& h = sceneRedrawHooks;
    h.drawAreaMap = DrawAreaMap;
    h.refreshAreaMapHud = RefreshAreaMapHud;
    h.drawHub = DrawHub;
    h.refreshHubHud = RefreshHubHud;
    h.runHubHelpMenu = RunHubHelpMenu;
    h.chooseListSortOrder = ChooseListSortOrder;
    fieldSceneHooks.runHub = RunHub;
    fieldSceneHooks.runBattleResult = RunBattleResult;
}

// The screens' pieces the battle field shows: the HUD's badges, marks, gauges and cursors, the
// story steps and messages of an area's start and end, and the squad windows.
void InstallFieldScreenPieces() {
    FieldHudHooks& hud = fieldHudHooks;
    hud.drawPlatoonBadge = DrawPlatoonBadge;
    hud.drawSealMarks = DrawSealMarks;
    hud.getSpiritName = GetSpiritName;
    hud.drawHpSpGauges = DrawHpSpGauges;
    hud.drawCursorSmall = DrawCursorSmall;
    hud.drawCursorLarge = DrawCursorLarge;
    hud.drawGlowFrame = DrawGlowFrame;
    fieldCommandHooks.showSquadComparison = ShowSquadComparison;
    areaEndHooks.runSealEvent = RunSealEvent;
    areaEndHooks.runEndingMessage = RunEndingMessage;
    areaEndHooks.showSquadMembers = [](CPlaNode* platoon, int dim, int xOffset, int icon) {
        return platoon ? ShowSquadMembers(*platoon, dim != 0, xOffset, icon) : 0;
    };
    // Online services: the score ranking's exchange and the ranked battle's end report.
    areaEndHooks.sendScoreRanking = [](uint32_t highScore) {
        char rankId[kTransferIdBuffer];
        MakeRankId(rankId);
        return SendScoreRanking(gameState.playerId, int32_t(highScore), rankId);
    };
    areaEndHooks.startOnlineReport = StartOnlineReport;
    areaEndHooks.giveOnlineRewards = GiveOnlineRewards;
    // The exit wakes a report waiting on the server instead of waiting out its deadlines.
    startupHooks.stopOnlineWorker = AbortOnlineReport;
    // The arena's ranked battle (its choice gives the platoons per side) and the opponent's
    // platoon brought in as the enemy side.
    arenaRankedBattleHook = [](int squad, int platoons, int second) {
        return RankedBattleEntry(squad, platoons == 2 ? 1 : 0, second);
    };
    importRankedOpponent = [](const PlaRecord& record) {
        ClearEnemyUnits();
        return ImportPlatoon(1, record);
    };
    if (!fieldSceneHooks.runAreaStartEvents) fieldSceneHooks.runAreaStartEvents = RunAreaStartEvents;
    if (!fieldSceneHooks.showMessage) fieldSceneHooks.showMessage = ShowMessage;
    if (!fieldSceneHooks.showMessagePage) fieldSceneHooks.showMessagePage = ShowMessagePage;
    if (!fieldSceneHooks.waitClickFrame) fieldSceneHooks.waitClickFrame = WaitClickFrame;
    if (!fieldSceneHooks.waitClickBlurFrame) fieldSceneHooks.waitClickBlurFrame = WaitClickBlurFrame;
    // The shrines' banners name the squad they served.
    hud.formatSquadName = [](char* out, size_t cap, const CPlaNode* squad) {
        FormatSquadName(out, cap, squad);
    };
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
    InstallBattleScene();
    InstallBaseScenes();
    // Treasure missions (also completed by the help pages) and the records tab's screens.
    unlockTreasureMissionHook = UnlockTreasureMission;
    sceneRedrawHooks.runRecordsScreen = RunRecordsScreen;
    sceneRedrawHooks.runMonsterInfoMenu = RunMonsterInfoMenu;
    sceneRedrawHooks.runHelpMenu = RunHelpMenu;
    // The battle field's commands reach the scenes' menu tabs; its pause menu is the field's
    // menu tab 1.
    fieldCommandHooks.runMenuTab = RunMenuTab;
    sceneRedrawHooks.runFieldPauseMenu = RunFieldPauseMenu;
    InstallFieldSceneHooks();
    InstallMapScenes();
    InstallFieldScreenPieces();
    // The arena: the area map's arena button, and the versus countdown's knock-out.
    areaMapArenaHook = RunArena;
    fieldSceneHooks.knockOutSquad = KnockOutSquad;

    // Every hook the engine calls must lead somewhere: a gap is a build fault, named here
    // before anything starts.
    auto missing = MissingEngineHooks();
    // The army's hooks that the battle field fills.
    if (!resetFieldStateHook) missing.emplace_back("resetFieldStateHook");
    // The scenes' redraw, the battle field's screens and its HUD pieces.
    for (std::string& name : MissingSceneHooks())
        missing.push_back(std::move(name));
    for (const std::string& name : missing)
        std::fprintf(stderr, "morvelgrisk3: start-up check: %s is not set\n", name.c_str());
    if (!missing.empty()) return kUnwiredStatus;

    if (WinMain("") == 0) return 0;
    // The game's own -1 (its start-up failed) leaves the process with status 255; a platform
    // that could not start at all (no window, an unreadable input script) with status 1.
    return StartUpReached() ? 255 : 1;
}
